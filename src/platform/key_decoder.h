// Bytes from a terminal in raw mode to the DOS key codes the program reads (see keyboard.h).
//
// The key strings of the terminal's terminfo entry come first: a sequence that is one of them
// is that key (the table is built by the platform code from terminfo at start, see
// TerminfoKeyStrings in terminal.h, and handed in). What the entry does not list is read by
// the grammar of the common keyboards: CSI (ESC [ parameters, intermediates, final byte),
// SS3 (ESC O, optional parameters, one byte) and ESC followed by one printable character
// (Alt and that key). The known ones of the xterm, VTE, konsole, rxvt, st, Linux console,
// screen/tmux and PuTTY keyboards become DOS codes; a sequence that means nothing to a PC
// keyboard is dropped whole, never delivered as ESC.
//
// An ESC followed by anything but a printable character or the rest of a sequence is the ESC
// key and then that key: tmux and screen hold an ESC for their escape time and pass it on in
// one read with the key that followed, so ESC ESC [ B is ESC and Down, ESC ESC two ESCs.
// A lone ESC is the ESC key only when nothing follows it within the escape delay: the reader
// waits at most MsToExpiry() and then calls ExpireIfDue() (or Expire()). A two-byte UTF-8
// character from U+00A0 to U+00FF is how xterm and others send Alt with a key in 8-bit
// mode (U+00E6 is Alt+f): it is read as Alt and that key; any other multi-byte UTF-8
// character has no DOS code and is dropped.
//
// The decoder keeps no clock itself, so every case can be fed without one.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tavir {

// One key string of a terminfo entry and the DOS codes of its key (none: dropped whole).
// keypadCorner: the string is one of the entry's keypad corners or middle (ka1, ka3, kb2,
// kc1, kc3).
struct KeyString {
  std::string bytes;
  std::vector<int> codes;
  bool keypadCorner = false;
};
using KeyStrings = std::vector<KeyString>;

class KeyDecoder {
 public:
  // How long an unfinished sequence waits for its next byte before it expires.
  static constexpr int kEscapeDelayMs = 25;

  KeyDecoder() = default;
  explicit KeyDecoder(KeyStrings keys) { SetKeyStrings(std::move(keys)); }
  // The terminal's own key strings, taken before the grammar. Strings that do not begin with
  // ESC are left to the grammar, and so is a keypad corner that is one of the keypad's own
  // forms ESC O j .. ESC O y: the terminal sends those for the keypad's keys (ESC O q for
  // 1 / End, whichever corner the entry names it), so they are the keys printed on the
  // keypad (mlterm's and putty's entries name ESC O q ka1, the upper left key).
  void SetKeyStrings(KeyStrings keys);
  // Whether the keypad is in transmit mode (smkx), as it is while the program runs on an
  // entry that has the capability; on unless told otherwise. Out of it, ESC O A .. ESC O D
  // are not the entry's cursor keys but PuTTY's Ctrl with a cursor key (PuTTY swaps the
  // two forms when Ctrl is held).
  void SetKeypadTransmit(bool on) { keypadTransmit_ = on; }

  void Feed(uint8_t byte);
  void Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<uint8_t>(c));
  }
  // Bytes that came at nowMs (any clock in milliseconds): the escape delay runs from them.
  void Feed(std::string_view bytes, uint64_t nowMs) {
    if (bytes.empty()) return;  // no bytes: the delay runs on from the last ones
    lastByteMs_ = nowMs;
    Feed(bytes);
  }
  // An escape sequence or a UTF-8 character is not complete yet.
  bool Unfinished() const { return state_ != State::Ground; }
  // How long, from nowMs, the reader may wait for more bytes before ExpireIfDue must decide:
  // -1 when nothing is unfinished, 0 when the delay is over.
  int MsToExpiry(uint64_t nowMs) const;
  // Expire() once the escape delay since the last bytes is over; true when it did.
  bool ExpireIfDue(uint64_t nowMs);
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
  // Feed's byte in each state but the ground.
  void AfterEscape(uint8_t byte);
  void InCsi(uint8_t byte);
  void InUtf8(uint8_t byte);
  void Extended(int scan);
  void AltKey(uint8_t byte);
  void FinishCsi(uint8_t final);
  void FinishSs3(uint8_t final);
  void Named(int key, int modifiers);
  bool FromKeyStrings();

  State state_ = State::Ground;
  KeyStrings keys_;
  bool keypadTransmit_ = true;
  std::string seq_;      // the bytes of the sequence since its ESC
  std::string params_;   // parameter bytes of a CSI or SS3
  std::string inters_;   // intermediate bytes of a CSI
  int utf8Left_ = 0;     // continuation bytes still expected
  uint32_t utf8Cp_ = 0;  // the code point so far
  uint64_t lastByteMs_ = 0;
  std::deque<int> codes_;
};

}  // namespace tavir
