#include "operations/eprom_operations.h"

#include <cctype>
#include <cstring>

#include "eprom/image_archive.h"
#include "link/agreed_read.h"
#include "link/programming_run.h"
#include "operations/data_file.h"
#include "screens/files/file_notices.h"
#include "screens/link/link_screens.h"
#include "screens/link/programmer_link.h"

namespace tavir {

namespace {

// A data file of more than one image is a whole device read from the programmer: its lower
// half is the part's own. One of a single image knows only the upper window.
bool DataFileIsWholeDevice(ProgramState& s, Services& sv) {
  uint64_t size = 0;
  return sv.drives.FileSize(s.epromDataFileName, size) == 0 &&
         size / kRecordSize > static_cast<uint64_t>(kImageRecords);
}

// A blank 64 KiB part takes the whole device: with only the window known, its image would
// land in the lower half, where the radio never looks.
void ShowWholeDeviceNeeded(Ui& ui) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(" A blank 64k EPROM needs the whole device read first ! ", 12, 10, true);
  ui.ShowAt(" Nothing was programmed. Hit a key to continue...      ", 12, 11, true);
  ui.WaitKey();
}

// The screens of a programming run around the device steps they share with eprom-tool.
class ProgramDeviceScreens : public ProgrammingRunHooks {
 public:
  ProgramDeviceScreens(ProgramState& s, Services& sv, ProgrammerLink& link)
      : s_(s), sv_(sv), link_(link) {}
  bool SelectType(bool& linkOk) override { return link_.SelectEpromType(linkOk, false); }
  void TypeSettled() override { sv_.ui.ShowPleaseWait(); }
  void WholeDeviceNeeded() override { ShowWholeDeviceNeeded(sv_.ui); }
  bool BeforeWrite(bool wholeDevice) override {
    if (!wholeDevice && !WriteImageFile(s_, sv_, kWindowImageFile)) {
      fileFailed = true;
      return false;
    }
    if (sv_.archive != nullptr) sv_.archive->Keep(s_.image, s_.radioType, ArchiveKind::Burn);
    return true;
  }
  void Sending(bool wholeDevice) override {
    sv_.ui.CursorOff();
    sv_.ui.ShowAt(
        wholeDevice ? "  Sending 64k data to MA1000...   " : "  Sending 32k data to MA1000...   ",
        12, 10, true);
  }
  bool Send(LineSession&, Drives&, const std::string& fileName, int sizeKiB,
            std::string& reply) override {
    bool linkOk = true;
    link_.SendFile(fileName, sizeKiB, linkOk, reply);
    return linkOk;
  }
  void AfterSend() override { sv_.ui.CursorOn(); }
  void BeforeProgram() override {
    sv_.ui.ClearWindow();
    sv_.ui.ShowAt("       Programming EPROM...     ", 12, 10, true);
    // From here on the part may change, whatever the programmer answers, and the
    // programmer's answer is always waited for.
    s_.partReached = true;
    link_.AllowEscape(false);
  }

  bool fileFailed = false;  // "tempy" could not be written: its notice was shown

 private:
  ProgramState& s_;
  Services& sv_;
  ProgrammerLink& link_;
};

}  // namespace

void ReadEprom(ProgramState& s, Services& sv, bool force) {
  Ui& ui = sv.ui;
  s.linkOk = true;
  if (s.imageLoaded && !force) return;
  ui.ClearWindow();
  ui.ShowAt(" Reading EPROM ! ", 30, 12, true);
  ShowInsertionPicture(ui);

  std::string reply;
  {
    ProgrammerLink link(s, sv);
    link.OpenLink();
    link.WakeProgrammer(s.linkOk);
    if (s.linkOk) link.SelectEpromType(s.linkOk, false);
    bool fileNoticeShown = false;
    // One load and transfer of the part; the data file of the last read stays whole until
    // a read has been taken.
    auto readOnce = [&]() {
      PartRead read;
      ui.ClearWindow();
      ui.CursorOff();
      ui.ShowAt(" Reading EPROM ! ", 30, 12, true);
      ui.ShowAt(" Loading EPROM  !  ", 30, 20, true);
      link.SendCommand("LB", s.linkOk);
      link.WaitReply(s.linkOk, reply, reply_timeout::kLoadForRead);
      ui.ShowAt("   Downloading  !  ", 30, 20, true);
      link.SendCommand("R", s.linkOk);
      if (s.linkOk)
        link.ReceiveFile(ReceivedDataFileName(s.epromDataFileName), 32, s.linkOk, reply);
      read.clean = link.LastTransferClean();
      if (s.linkOk && !ReadReceivedDataFile(s, sv, read.bytes)) {
        fileNoticeShown = true;
        s.linkOk = false;
      }
      read.ok = s.linkOk;
      return read;
    };
    // A transfer that had to try again may hold a block whose check passed wrongly: it is
    // taken only when another read agrees with it.
    const AgreedRead agreed = ReadUntilAgreed(readOnce);
    if (agreed.outcome == AgreedOutcome::Disagreed) {
      s.linkOk = false;
      ShowLinkError(ui, "", link.OpenReport());
    } else if (!s.linkOk && !fileNoticeShown) {
      // A disk that refused the data is reported as such, not as trouble with the cable.
      if (link.FileError() != 0)
        ShowFileError(ui, s.epromDataFileName, link.FileError());
      else
        ShowLinkError(ui, reply, link.OpenReport());
    }
    link.CloseLink();
    ui.CursorOn();
  }
  if (s.linkOk)
    s.linkOk = TakeReceivedDataFile(s, sv);
  else
    DiscardReceivedDataFile(s, sv);
  if (s.linkOk) s.linkOk = LoadImageFromDataFile(s, sv);
  if (s.linkOk && sv.archive != nullptr) sv.archive->Keep(s.image, s.radioType, ArchiveKind::Read);
  s.imageLoaded = s.linkOk;
  // Whatever sits in the socket now is unknown: nothing decoded from an earlier EPROM may
  // stand for it.
  if (!s.linkOk) s.epromVerified = false;
}

void ProgramDevice(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  s.partReached = false;
  // The image is now the one the run built, not the one verified.
  s.chainStart.reset();
  // The data file and "tempy" are what the programmer receives: one that could not be
  // written whole is never sent.
  if (!WriteDataFile(s, sv)) {
    s.operationFailed = true;
    return;
  }
  ShowInsertionPicture(ui);
  ui.ShowPleaseWait();

  ProgrammerLink link(s, sv);
  link.OpenLink();
  ProgramDeviceScreens screens(s, sv, link);
  LineSession line = link.Session();
  const ProgrammingRunInput input{
      Is64KiBClass(s.radioType) ? 64 : 32, kWindowImageFile,
      Is64KiBClass(s.radioType) && DataFileIsWholeDevice(s, sv) ? s.epromDataFileName : "",
      s.epromTypeSet};
  const ProgrammingRunResult run = RunProgramming(line, sv.drives, input, screens);
  link.CloseLink();
  // Leaving the type menu with ESC is the operator's own choice, not a fault of the link; a
  // file that could not be made and a blank part refused have had their own notices.
  if (!run.ok && !run.typeLeft && !screens.fileFailed && !run.wholeDeviceNeeded) {
    s.epromTypeSet = false;
    ShowLinkError(ui, run.reply, link.OpenReport());
  }
  s.operationFailed = !run.ok;
}

void CopyEprom(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  ui.ClearWindow();
  ui.ShowAt("       Insert the master EPROM to COPY       ", 12, 10, true);
  ui.ShowAt("    Hit a key to continue ESCape to exit...  ", 12, 11, true);
  int first = 0;
  bool firstExtended = false;
  ui.ReadKeyCode(first, firstExtended);
  std::string reply;
  if (first == 27 && !firstExtended) return;

  bool linkOk = true;
  ProgrammerLink link(s, sv);
  link.OpenLink();
  link.WakeProgrammer(linkOk);
  bool escaped = false;
  if (linkOk) {
    ui.ClearWindow();
    bool typeOk = true;
    // The operator's ESC in the menu; an abandoned wait fails the loading below instead.
    escaped = link.SelectEpromType(typeOk, true);
  }
  if (!escaped) {
    ui.ClearWindow();
    ui.ShowAt("       Loading EPROM to copy...   ", 12, 10, true);
    link.SendCommand("LB", linkOk);
    link.WaitReply(linkOk, reply, reply_timeout::kLoadForCopy);
    if (linkOk) {
      link.SendCommand("Y96,F5", linkOk);
      link.WaitReply(linkOk, reply, reply_timeout::kCopySetting);
    }
    if (linkOk) {
      ShowCopyInstructions(ui);
      // Only keys pressed while the copies run count here; the key that started the copy
      // is not taken for a request to change the EPROM type. An extended key is read whole
      // and means nothing here.
      int key = 0;
      while (key != 27 && !link.Abandoned()) {
        // One wait on the keyboard and the line together, with no time-out: the monitor
        // sleeps until either has something, as the menus do.
        if (link.port() != nullptr)
          ui.keyboard().WaitKeyOrLine(*link.port(), kWaitWithoutLimit);
        else
          sv.clock.Pause(kCopyIdleWaitMs / 10);
        if (ui.KeyPressed()) {
          bool extended = false;
          ui.ReadKeyCode(key, extended);
          if (extended) key = 0;
        }
        if (std::toupper(key) == 'C') {
          key = '~';
          link.SelectEpromType(linkOk, true);
          ShowCopyInstructions(ui);
        }
        CopyMonitorStep(link.port(), sv.clock, ui);
      }
    }
    if (!linkOk) ShowLinkError(ui, reply, link.OpenReport());
  }
  link.CloseLink();
  // The master and the copies have been through the socket, and the programmer was set for
  // copies, without a window: PROGRAM EPROM reads whatever part sits there now again, its
  // type and window set, before it programs anything into it. The image, the lists and the
  // operator's work stay for the functions that work on what is in memory.
  s.copiedSinceRead = true;
  s.epromTypeSet = false;
  s.partReached = false;
}

}  // namespace tavir
