// The MA1000's error messages: a text between apostrophes ('PROG FAIL AT 8123'), followed by
// its '+' prompt. The one reader of them for every place that meets one: the reply waits, the
// transfers (through XMODEM's watch on the bytes outside its protocol), the copy monitor and
// eprom-tool's reports.
#pragma once

#include <cstdint>
#include <string>

#include "platform/xmodem.h"

namespace tavir {

// The longest reply text kept, and the longest command line.
inline constexpr size_t kReplyLimit = 78;

// The apostrophe that opens and closes an error text.
inline constexpr uint8_t kErrorTextMark = '\'';
inline bool IsErrorTextMark(uint8_t byte) {
  return byte == kErrorTextMark;
}

// The programmer's own text in a reply, the one reading of it for every front end: what
// stands from its first apostrophe to the next one (or to the end when the line left the
// text open), without them, printable characters only (an ESC sequence would act on the
// user's terminal, a BEL ring it); empty when the reply holds no apostrophe, for a reply
// without one is no error text of the programmer's.
std::string ErrorTextOf(const std::string& reply);

// The copy monitor's reading of one message: the opening apostrophe is kept as '~', the
// closing one ends the message. Take returns whether the message goes on (it was opened and
// not yet closed).
class ErrorTextReader {
 public:
  bool Take(uint8_t byte);
  // Whether an apostrophe opened a message.
  bool Began() const { return began_; }
  // What was collected ("~TEXT'", at most kReplyLimit bytes).
  const std::string& Collected() const { return collected_; }

 private:
  bool inside_ = false;
  bool began_ = false;
  std::string collected_;
};

// The text of a message as the copy monitor collected it ("~TEXT'"): without the mark of its
// start and without its closing apostrophe.
std::string CopyMessageText(const std::string& collected);

// The XMODEM watch on what the MA1000 sends before the first block: it refuses a W or an R
// with an error text instead of starting. An apostrophe opens the text (at most a few bytes
// of noise before it are kept with it), the closing apostrophe ends the transfer; a text
// that the line leaves open counts when the '+' prompt came in it, and is noise otherwise.
class ErrorTextWatch : public PeerByteWatch {
 public:
  Verdict Take(uint8_t byte) override;
  Verdict Quiet() override;
  void BrokenOff() override { inside_ = false; }
  // What the programmer sent outside the protocol (at most kReplyLimit bytes); when it ended
  // the transfer, the error text with its apostrophes.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  bool inside_ = false;
  int chars_ = 0;
  bool promptSeen_ = false;
};

}  // namespace tavir
