// Bytes from a terminal in raw mode to the DOS key codes the program reads (see keyboard.h).
//
// Every escape sequence is taken whole: CSI (ESC [ parameters, intermediates, final byte),
// SS3 (ESC O, optional parameters, one byte) and ESC followed by one character (Alt and that
// key). The known ones of the xterm, VTE, konsole, rxvt, Linux console, screen/tmux and PuTTY
// keyboards become DOS codes; a sequence that means nothing to a PC keyboard is dropped whole,
// never delivered as ESC. A lone ESC is the ESC key only when nothing follows it within the
// escape delay: the reader waits at most that long while Unfinished() holds and then calls
// Expire(). A multi-byte UTF-8 character is one key with no DOS code and is dropped.
//
// The decoder keeps no time itself, so every case can be fed without a clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tavir {

class KeyDecoder {
 public:
  // How long an unfinished sequence waits for its next byte before Expire().
  static constexpr int kEscapeDelayMs = 25;

  void Feed(uint8_t byte);
  void Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<uint8_t>(c));
  }
  // An escape sequence or a UTF-8 character is not complete yet.
  bool Unfinished() const { return state_ != State::Ground; }
  // Nothing came within the escape delay: a lone ESC becomes the ESC key, any other
  // unfinished sequence is dropped.
  void Expire();

  bool HasCode() const { return !codes_.empty(); }
  int TakeCode();
  // Forgets the decoded codes and any unfinished sequence.
  void Clear();

 private:
  enum class State { Ground, Escape, Csi, CsiLinuxF, Ss3, Utf8 };
  void Plain(uint8_t byte);
  void Extended(int scan);
  void AltKey(uint8_t byte);
  void FinishCsi(uint8_t final);
  void FinishSs3(uint8_t final);
  void Named(int key, int modifiers);

  State state_ = State::Ground;
  bool alt_ = false;    // an ESC before the sequence (rxvt and the Linux console send Alt so)
  std::string params_;  // parameter bytes of a CSI or SS3
  std::string inters_;  // intermediate bytes of a CSI
  int utf8Left_ = 0;    // continuation bytes still expected
  std::deque<int> codes_;
};

}  // namespace tavir
