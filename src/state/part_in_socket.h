// What the program knows of the part in the MA1000's socket and of the image read from it.
// The flags change only through the events named below, and one rule is drawn from them:
// which function of the main menu reads the part first.
#pragma once

#include <optional>

#include "eprom/programming_plan.h"
#include "state/main_menu_items.h"

namespace tavir {

class PartInSocket {
 public:
  // The image in memory is the part as last read.
  bool imageLoaded() const { return imageLoaded_; }
  // The image passed the last verification (the EPROM is known; no read is needed).
  bool epromVerified() const { return epromVerified_; }
  // The image in memory has been decoded since it was read, so the preamble need not decode
  // it again (a decode resets the nodes of the EPROM's channels and would lose edits).
  bool imageDecoded() const { return imageDecoded_; }
  // The last programming run got as far as the program command (PB): the part in the socket
  // may have changed, so the next operation that needs it reads it again.
  bool partReached() const { return partReached_; }
  // The image is the part as read again, with the operator's work kept, after a run that
  // reached the program command and did not end in success (no copy between; a failed read
  // between keeps it): PROGRAM EPROM writes nothing the part holds already when the part
  // took that run (PartHoldsRun), and the whole run when it did not. False after a full
  // decode.
  bool partReadAfterRun() const { return partReadAfterRun_; }
  // That run: the image read before it and the image sent. Kept through a failed read
  // (whatever part is read next, its bytes tell whether it took the run); dropped by a copy,
  // a full decode and the reset. Null when there is none.
  const RunSent* runSent() const { return runSent_ ? &*runSent_ : nullptr; }
  // COPY EPROM ran since the part was read: other parts have been through the socket and
  // the programmer was set for copies. PROGRAM EPROM reads the part again first; the
  // functions that work on what is in memory do not.
  bool copiedSinceRead() const { return copiedSinceRead_; }
  // The MA1000 knows the type of the part in its socket (and its window).
  bool epromTypeSet() const { return epromTypeSet_; }

  // A new start (the program's, a new model, a finished programming): nothing is known.
  void Reset() { *this = PartInSocket{}; }
  // The part was read: with ok the image is the part as it is now; a read that failed leaves
  // it unknown (another part may sit there when it is read again), and nothing decoded from
  // an earlier EPROM stands for it.
  void Read(bool ok);
  // The verification of the image in memory passed (ok) or failed.
  void Verified(bool ok) { epromVerified_ = ok; }
  // The whole image was decoded into the operator's work.
  void Decoded();
  // Only the part's own description was taken from the image, the operator's work kept: the
  // part may hold some of it when a run reached the program command before.
  void PartDecoded() { partReadAfterRun_ = runSent_.has_value(); }
  // A programming run begins: the program command has not gone out.
  void RunStarts() { partReached_ = false; }
  // The program command went out: from here on the part may change.
  void ProgramCommandSent() { partReached_ = true; }
  // The run from the image before to the image sent failed: after the program command the
  // part and the image are unknown, and the run is kept for the next read to be judged by.
  void RunFailed(const EpromImage& before, const EpromImage& sent);
  // The image cannot take the run: what is in memory is not taken for the part again.
  void FoundFull() { imageLoaded_ = false; }
  // The type selection on the programmer went through (ok) or not.
  void TypeSelected(bool ok) { epromTypeSet_ = ok; }
  // The link failed during a run: the programmer's setting is not trusted.
  void LinkLost() { epromTypeSet_ = false; }
  // COPY EPROM ran: other parts have been through the socket, the programmer set for copies.
  void Copied();

  // Whether the function of the main menu reads the part before it does its work.
  bool MustReadFirst(MainMenuItem item) const;

 private:
  bool imageLoaded_ = false;
  bool epromVerified_ = false;
  bool imageDecoded_ = false;
  bool partReached_ = false;
  bool partReadAfterRun_ = false;
  bool copiedSinceRead_ = false;
  bool epromTypeSet_ = false;
  std::optional<RunSent> runSent_;
};

}  // namespace tavir
