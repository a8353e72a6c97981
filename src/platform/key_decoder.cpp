#include "platform/key_decoder.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace tavir {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;  // longer ones are no key and are dropped

enum Modifier { kShift = 1, kAlt = 2, kCtrl = 4 };

enum NamedKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kNoKey
};

// DOS scan codes of each key alone, with Shift, with Ctrl and with Alt.
struct ScanCodes {
  int plain, shift, ctrl, alt;
};
constexpr ScanCodes kScans[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},  {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151},   {79, 79, 117, 159},  {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},  {59, 84, 94, 104},  {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},   {63, 88, 98, 108},  {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},  {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}};

// The key of the VT220 form ESC [ n ~ (also the rxvt forms ending in ^, $ and @).
NamedKey TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;  // VT220 Find, rxvt Home
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;  // VT220 Select, rxvt End
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<NamedKey>(kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<NamedKey>(kF6 + (n - 17));
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return kNoKey;  // 200 and 201 (paste markers) among them
  }
}

// Cursor and function keys named by a final letter (CSI and SS3 alike).
NamedKey LetterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return kNoKey;
  }
}

// The parameters of a sequence; an empty or missing one counts as 1.
std::vector<int> Numbers(const std::string& params) {
  std::vector<int> out;
  int value = 0;
  bool any = false, skip = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(any ? value : 1);
      value = 0;
      any = skip = false;
    } else if (c == ':') {
      skip = true;  // sub-parameters (key event types) do not change the key
    } else if (!skip && c >= '0' && c <= '9' && value < 100000) {
      value = value * 10 + (c - '0');
      any = true;
    }
  }
  out.push_back(any ? value : 1);
  return out;
}

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt).
int ModifierBits(int parameter) {
  if (parameter <= 1) return 0;
  const int bits = parameter - 1;
  return (bits & 7) | ((bits & 8) != 0 ? kAlt : 0);
}

// Alt and a character: the DOS scan code, or 0 when DOS had none.
int AltScan(uint8_t c) {
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirst[] = {16, 30, 44};
  const int lower = std::tolower(c);
  for (int r = 0; r < 3; ++r)
    if (lower >= 'a' && lower <= 'z')
      if (const char* at = std::strchr(kRows[r], lower))
        return kFirst[r] + static_cast<int>(at - kRows[r]);
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  switch (c) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case '[':
      return 26;
    // Alt+] (0,27) is left out: the screens that read the code alone would take it for ESC.
    case ';':
      return 39;
    case '\'':
      return 40;
    case '`':
      return 41;
    case '\\':
      return 43;
    case ',':
      return 51;
    case '.':
      return 52;
    case '/':
      return 53;
    case 0x7F:
    case 0x08:
      return 14;  // Alt+Backspace
    case 0x0D:
      return 28;  // Alt+Enter
    case 0x09:
      return 165;  // Alt+Tab
    default:
      return 0;
  }
}

// ESC O j .. ESC O y: a key of the keypad in transmit mode (see FinishSs3).
bool IsKeypadForm(const std::string& bytes) {
  return bytes.size() == 3 && static_cast<uint8_t>(bytes[0]) == kEsc && bytes[1] == 'O' &&
         bytes[2] >= 'j' && bytes[2] <= 'y';
}

}  // namespace

void KeyDecoder::Extended(int scan) {
  codes_.push_back(0);
  codes_.push_back(scan);
}

void KeyDecoder::Named(int key, int modifiers) {
  if (key == kNoKey) return;
  const ScanCodes& s = kScans[key];
  int scan = s.plain;
  if ((modifiers & kCtrl) != 0)
    scan = s.ctrl;
  else if ((modifiers & kAlt) != 0)
    scan = s.alt;
  else if ((modifiers & kShift) != 0)
    scan = s.shift;
  Extended(scan);
}

void KeyDecoder::Plain(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::Escape;
    seq_.assign(1, static_cast<char>(kEsc));
    return;
  }
  if (byte >= 0x80) {
    // The first byte of a UTF-8 character: the whole character is read (see Feed). A byte
    // that cannot begin one is dropped alone.
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8Left_ = 1;
      utf8Cp_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8Left_ = 2;
      utf8Cp_ = byte & 0x0Fu;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8Left_ = 3;
      utf8Cp_ = byte & 0x07u;
    } else {
      return;
    }
    state_ = State::Utf8;
    return;
  }
  switch (byte) {
    case 0x00:
      Extended(3);  // Ctrl+Space, Ctrl+@
      return;
    case 0x7F:
      codes_.push_back(8);  // the Backspace key of most terminals
      return;
    case '\n':
      codes_.push_back(13);
      return;
    default:
      codes_.push_back(byte);
  }
}

void KeyDecoder::AltKey(uint8_t byte) {
  if (byte == ' ') {
    codes_.push_back(' ');  // Alt+Space is a space, as DOS gave it
    return;
  }
  const int scan = AltScan(byte);
  if (scan != 0) Extended(scan);
}

void KeyDecoder::SetKeyStrings(KeyStrings keys) {
  keys_.clear();
  for (KeyString& k : keys) {
    if (k.bytes.size() < 2 || static_cast<uint8_t>(k.bytes[0]) != kEsc) continue;
    if (k.keypadCorner && IsKeypadForm(k.bytes)) continue;  // see SetKeyStrings
    keys_.push_back(std::move(k));
  }
}

bool KeyDecoder::FromKeyStrings() {
  if (!keypadTransmit_ && seq_.size() == 3 && seq_[1] == 'O' && seq_[2] >= 'A' && seq_[2] <= 'D')
    return false;  // see SetKeypadTransmit
  for (const KeyString& k : keys_) {
    if (k.bytes != seq_) continue;
    codes_.insert(codes_.end(), k.codes.begin(), k.codes.end());
    state_ = State::Ground;
    seq_.clear();
    return true;
  }
  return false;
}

void KeyDecoder::Feed(uint8_t byte) {
  if (state_ != State::Ground && state_ != State::Utf8) {
    if (seq_.size() < kLongestSequence + 2) seq_.push_back(static_cast<char>(byte));
    if (!keys_.empty() && FromKeyStrings()) return;
  }
  switch (state_) {
    case State::Ground:
      return Plain(byte);
    case State::Escape:
      return AfterEscape(byte);
    case State::Csi:
      return InCsi(byte);
    case State::CsiLinuxF:
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E') {
        Named(kF1 + (byte - 'A'), 0);
      } else if (byte < 0x40 || byte > 0x7E) {
        Feed(byte);
      }
      return;
    case State::Ss3:
      if (byte >= 0x30 && byte <= 0x3F) {
        if (params_.size() < kLongestSequence) params_.push_back(static_cast<char>(byte));
      } else if (byte >= 0x20 && byte <= 0x7E) {
        FinishSs3(byte);
      } else {
        state_ = State::Ground;
        Feed(byte);
      }
      return;
    case State::Utf8:
      return InUtf8(byte);
  }
}

void KeyDecoder::AfterEscape(uint8_t byte) {
  if (byte == kEsc) {
    // ESC ESC: the first is the ESC key (pressed twice, or passed on by tmux or screen
    // together with the key that followed it); the second starts anew.
    codes_.push_back(kEsc);
    seq_.assign(1, static_cast<char>(kEsc));
    return;
  }
  params_.clear();
  inters_.clear();
  if (byte == '[') {
    state_ = State::Csi;
    return;
  }
  if (byte == 'O') {
    state_ = State::Ss3;
    return;
  }
  state_ = State::Ground;
  if (byte >= 0x20 && byte < 0x7F) {
    AltKey(byte);  // Alt and a printable character
  } else {
    // ESC and then a key that is no printable character (Enter, Tab, a control key, a
    // UTF-8 character): two keys.
    codes_.push_back(kEsc);
    Plain(byte);
  }
}

void KeyDecoder::InCsi(uint8_t byte) {
  if (byte >= 0x30 && byte <= 0x3F) {
    (inters_.empty() ? params_ : inters_).push_back(static_cast<char>(byte));
  } else if (byte == '$' && inters_.empty()) {
    FinishCsi(byte);  // rxvt's Shift forms end in $, which is no final byte elsewhere
  } else if (byte >= 0x20 && byte <= 0x2F) {
    inters_.push_back(static_cast<char>(byte));
  } else if (byte == '[' && params_.empty() && inters_.empty()) {
    state_ = State::CsiLinuxF;  // the Linux console's F1 to F5: ESC [ [ A .. E
  } else if (byte >= 0x40 && byte <= 0x7E) {
    FinishCsi(byte);
  } else {
    // A byte no sequence can hold: the sequence is dropped and the byte read anew.
    state_ = State::Ground;
    Feed(byte);
  }
  if (params_.size() > kLongestSequence) {
    params_.resize(kLongestSequence);
    inters_.assign(1, '!');  // far too long for a key: it is dropped at its final byte
  }
  if (inters_.size() > kLongestSequence) inters_.resize(kLongestSequence);
}

void KeyDecoder::InUtf8(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0xBF) {
    utf8Cp_ = (utf8Cp_ << 6) | (byte & 0x3Fu);
    if (--utf8Left_ == 0) {
      state_ = State::Ground;
      // U+00A0 to U+00FF: a key with the eighth bit set by Alt (xterm's eightBitInput,
      // sent as UTF-8). Every other character has no DOS code.
      if (utf8Cp_ >= 0xA0 && utf8Cp_ <= 0xFF) AltKey(static_cast<uint8_t>(utf8Cp_ - 0x80));
    }
    return;
  }
  state_ = State::Ground;  // a character cut short: what came of it is dropped
  Feed(byte);
}

void KeyDecoder::FinishCsi(uint8_t final) {
  state_ = State::Ground;
  if (!inters_.empty()) return;  // no key has intermediates (or a sequence too long)
  if (!params_.empty() && std::strchr("<=>?", params_[0]) != nullptr) return;  // private
  const std::vector<int> n = Numbers(params_);
  int modifiers = ModifierBits(n.size() > 1 ? n[1] : 1);
  // st's keys with the keypad out of transmit mode: the editing sequences of its screen.
  if (params_.empty() || params_ == "2" || params_ == "4") {
    const std::string form = params_ + static_cast<char>(final);
    if (form == "P") return Named(kDel, 0);         // Delete
    if (form == "2K") return Named(kDel, kShift);   // Shift+Delete
    if (form == "4h") return Named(kIns, 0);        // Insert
    if (form == "4l") return Named(kIns, kShift);   // Shift+Insert
    if (form == "L") return Named(kIns, kCtrl);     // Ctrl+Insert
    if (form == "J") return Named(kEnd, kCtrl);     // Ctrl+End
    if (form == "K") return Named(kEnd, kShift);    // Shift+End
    if (form == "2J") return Named(kHome, kShift);  // Shift+Home
  }
  switch (final) {
    case 'Z':
      Extended(15);  // Shift+Tab
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      Named(LetterKey(static_cast<uint8_t>(final - 'a' + 'A')), modifiers | kShift);  // rxvt
      return;
    case '~':
    case '^':
    case '$':
    case '@':
      if (final == '^' || final == '@') modifiers |= kCtrl;
      if (final == '$' || final == '@') modifiers |= kShift;
      Named(TildeKey(n[0]), modifiers);
      return;
    default:
      break;
  }
  // Letters: ESC [ 1 ; m A, and ESC [ m A of older terminals.
  if (n.size() == 1 && n[0] > 1) modifiers |= ModifierBits(n[0]);
  Named(LetterKey(final), modifiers);
}

void KeyDecoder::FinishSs3(uint8_t final) {
  state_ = State::Ground;
  const std::vector<int> n = Numbers(params_);
  const int modifiers = ModifierBits(n.back());
  // The keypad in transmit mode, ESC O j .. ESC O y. With NumLock on every terminal sends
  // the digits themselves; these forms come with NumLock off, where the keys are the
  // cursor keys printed on them (terminfo's ka1, ka3, kb2, kc1 and kc3 say the same).
  static const int kKeypad[] = {'*',   '+',   ',',   '-', kDel,   '/',   kIns, kEnd,
                                kDown, kPgDn, kLeft, -1,  kRight, kHome, kUp,  kPgUp};
  if (final >= 'j' && final <= 'y') {
    const int k = kKeypad[final - 'j'];
    if (k == -1) return;  // the middle key has no cursor meaning
    if (k >= 0x20)
      codes_.push_back(k);
    else
      Named(k, modifiers);
    return;
  }
  switch (final) {
    case 'M':
      codes_.push_back(13);  // keypad Enter
      return;
    case 'I':
      codes_.push_back(9);  // keypad Tab
      return;
    case ' ':
      codes_.push_back(' ');
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      Named(LetterKey(static_cast<uint8_t>(final - 'a' + 'A')), modifiers | kCtrl);  // rxvt
      return;
    case 'T':
    case 'U':
    case 'V':
    case 'W':
    case 'X':
    case 'Y':
    case 'Z':
    case '[':
      // PuTTY's VT100+ function keys F5 to F12
      Named(kF5 + (final == '[' ? 7 : final - 'T'), modifiers);
      return;
    default:
      if (!keypadTransmit_ && params_.empty() && final >= 'A' && final <= 'D')
        Named(LetterKey(final), kCtrl);  // see SetKeypadTransmit
      else
        Named(LetterKey(final), modifiers);
  }
}

void KeyDecoder::Expire() {
  switch (state_) {
    case State::Escape:
      codes_.push_back(kEsc);  // a lone ESC
      break;
    case State::Csi:
      if (params_.empty() && inters_.empty()) AltKey('[');
      break;
    case State::Ss3:
      if (params_.empty()) AltKey('O');
      break;
    default:
      break;  // a sequence or character cut short is dropped
  }
  state_ = State::Ground;
  seq_.clear();
}

int KeyDecoder::MsToExpiry(uint64_t nowMs) const {
  if (!Unfinished()) return -1;
  const uint64_t due = lastByteMs_ + kEscapeDelayMs;
  return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

bool KeyDecoder::ExpireIfDue(uint64_t nowMs) {
  if (MsToExpiry(nowMs) != 0) return false;
  Expire();
  return true;
}

int KeyDecoder::TakeCode() {
  const int code = codes_.front();
  codes_.pop_front();
  return code;
}

void KeyDecoder::Clear() {
  codes_.clear();
  state_ = State::Ground;
  seq_.clear();
}

}  // namespace tavir
