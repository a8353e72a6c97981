#include "channels/channel_fields.h"

#include <cstdio>

namespace tavir {
namespace {

// The text of a blank frequency cell. The checkers compare whole strings with it, so it must stay
// as wide as that cell.
const std::string kEightSpaces(8, ' ');

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBlank(uint16_t kHz) {
  return kHz == kBlankKHz;
}

// Blanks both parts together: IsBlank looks at the kHz alone, but HasNoFrequency tests the
// fraction byte too.
void SetBlank(uint16_t& kHz, uint8_t& tenHz) {
  kHz = kBlankKHz;
  tenHz = kBlankTenHz;
}

bool IsInhibitWord(const std::string& trimmed) {
  return trimmed == "INHIBIT" || trimmed == "inhibit";
}

// Removes the first occurrence of what from text; false when it is not there.
bool TakeFirst(std::string& text, std::string_view what) {
  const size_t pos = text.find(what);
  if (pos == std::string::npos) return false;
  text.erase(pos, what.size());
  return true;
}

bool Contains(const std::string& text, std::string_view what) {
  return text.find(what) != std::string::npos;
}

FieldCheck Fail(int cursor, bool outOfRange = false) {
  return FieldCheck{false, cursor, outOfRange};
}

FieldCheck CheckChan(std::string_view text, ChannelRecord& record) {
  const std::string t = TrimSpaces(text);
  // At most four characters, sign included: "+12" reads as 12, while "-5" and "0" fail the range
  // test. The model's own maximum is left to WithinModelLimits.
  if (t.empty() || t.size() > 4) return Fail(1);
  const auto n = ReadWholeNumber(t);
  if (!n || *n < 1 || *n > 9999) return Fail(1);
  record.channelNumber = static_cast<uint16_t>(*n);
  return FieldCheck{true, 1, false};
}

FieldCheck CheckTxRx(std::string_view text, ChannelRecord& record, const RadioLimits& limits) {
  std::string t = TrimSpaces(text);
  if (t.size() > 8) return Fail(8);
  const bool empty = t.empty() || IsInhibitWord(t);
  FrequencyReading f;
  if (!empty) {
    f = ParseFrequency(t, TxRxField, limits);
    if (!f.ok) return Fail(8, f.outOfRange);
  }
  // Taken before any field changes, since RxText depends on the values about to be overwritten. It
  // is false for a single-frequency or blank channel.
  const bool rxShown = RxText(record) != kEightSpaces;
  if (rxShown) {
    // A separate receive frequency stays; this field is the transmit frequency.
    if (empty) {
      SetBlank(record.txKHz, record.txTenHz);
    } else {
      record.txKHz = f.kHz;
      record.txTenHz = f.hundredths;
    }
  } else {
    if (empty) {
      SetBlank(record.rxKHz, record.rxTenHz);
    } else {
      record.rxKHz = f.kHz;
      record.rxTenHz = f.hundredths;
    }
    // A single frequency lives in rx alone: with rx at 5000 kHz, entering 6000 gives rx 6000 and
    // tx blank, so the Rx cell stays empty.
    SetBlank(record.txKHz, record.txTenHz);
  }
  record.txEnabled = empty ? 0 : 1;
  return FieldCheck{true, 1, false};
}

FieldCheck CheckRx(std::string_view text, ChannelRecord& record, const RadioLimits& limits) {
  const std::string t = TrimSpaces(text);
  if (t.size() > 8) return Fail(8);
  const bool empty = t.empty();
  FrequencyReading f;
  if (!empty) {
    f = ParseFrequency(t, RxField, limits);
    if (!f.ok) return Fail(8, f.outOfRange);
  }
  // " INHIBIT", with its leading space, is exactly what TxRxText returns while txEnabled is 0.
  const std::string txrx = TxRxText(record);
  const bool txrxGiven = txrx != kEightSpaces && txrx != " INHIBIT";
  // The frequency the TxRxFreq cell shows.
  uint16_t tKHz = record.rxKHz;
  uint8_t tTenHz = record.rxTenHz;
  if (!IsBlank(record.txKHz)) {
    tKHz = record.txKHz;
    tTenHz = record.txTenHz;
  }
  if (!empty) {
    record.rxKHz = f.kHz;
    record.rxTenHz = f.hundredths;
    if (txrxGiven) {
      record.txKHz = tKHz;
      record.txTenHz = tTenHz;
    } else {
      SetBlank(record.txKHz, record.txTenHz);
    }
  } else {
    // Clearing the Rx cell folds a split channel back: rx 6000 and tx 5000 become rx 5000 with tx
    // blank.
    if (txrxGiven) {
      record.rxKHz = tKHz;
      record.rxTenHz = tTenHz;
    } else {
      SetBlank(record.rxKHz, record.rxTenHz);
    }
    SetBlank(record.txKHz, record.txTenHz);
  }
  record.txEnabled = txrxGiven ? 1 : 0;
  return FieldCheck{true, 1, false};
}

// Takes each option it accepts out of a working copy; anything left over at the end is an error.
FieldCheck CheckOptions(std::string_view text, ChannelRecord& record, const FieldRules& rules) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  // work shrinks as options are taken, while upper keeps the typed positions for placing the
  // cursor.
  std::string work = upper;
  const bool txOn = record.txEnabled != 0;
  const bool marine = IsMarine(rules.radioType);

  // With transmit off the E is not taken, so it stays in work and is refused below instead of
  // being dropped silently.
  record.optE = (txOn && TakeFirst(work, "E")) ? 0 : 1;
  record.optW = TakeFirst(work, "W") ? 0 : 1;
  record.optO = (txOn && !marine && TakeFirst(work, "O")) ? 0 : 1;
  record.optS = (txOn && TakeFirst(work, "S")) ? 0 : 1;

  record.twoToneOff = 1;
  record.optBit18 = 0;
  record.twoTonePair = 3;
  // A tone pair needs transmit on and neither S nor E, which were decided above; otherwise the T
  // stays in work and fails.
  if (Contains(work, "T") && txOn && record.optS == 1 && record.optE == 1) {
    for (int n = 1; n <= 4; ++n) {
      const std::string pair = "T" + std::to_string(n);
      if (!Contains(work, pair)) continue;
      if (rules.tonePairOk && rules.tonePairOk(n)) {
        // Stored in reverse: T1 gives 3 and T4 gives 0. OptionsText turns this back with 3 -
        // twoTonePair.
        record.twoTonePair = static_cast<uint8_t>(4 - n);
        TakeFirst(work, pair);
        record.twoToneOff = 0;
        record.optBit18 = 0;
      }
      // Stops at the lowest-numbered pair present, so tonePairOk is asked at most once per check.
      // A pair it turns down stays in work and fails.
      break;
    }
  }

  record.sideband = 2;
  // LU must be tried before L, or taking the L would leave a U behind. That is what happens on a
  // marine type: "LU" fails with the cursor on the U.
  if (!marine && TakeFirst(work, "LU")) {
    record.sideband = 0;
  } else if (TakeFirst(work, "L")) {
    record.sideband = 1;
  }

  const std::string rest = TrimSpaces(work);
  if (!rest.empty()) {
    // For "W X" the rest is "X", found at index 2, so the cursor goes to 3.
    const size_t pos = upper.find(rest[0]);
    int cursor = pos == std::string::npos ? 1 : static_cast<int>(pos) + 1;
    // The text may be up to 20 characters long, but the cell has only 16 positions.
    if (cursor > 16) cursor = 16;
    return Fail(cursor);
  }
  // Option A cannot be entered here; a text without it clears it, so that a channel read
  // with option A can be corrected instead of being stuck on its Options field.
  record.optA = 1;
  return FieldCheck{true, 1, false};
}

}  // namespace

int CellWidth(EntryField field) {
  switch (field) {
    case ChanField:
      return 4;
    case TxRxField:
    case RxField:
      return 8;
    case OptionsField:
      return 16;
  }
  return 4;
}

int TypingWidth(EntryField field, RadioType type) {
  if (field == ChanField) return (type == Radio7370 || type == Radio7370S) ? 4 : 2;
  return CellWidth(field);
}

// In a two-digit channel field the cursor may rest at 3, just past the text; in the other fields
// it stops on the last character.
int MaxCursor(EntryField field, RadioType type) {
  if (field == ChanField) return TypingWidth(field, type) == 2 ? 3 : 4;
  return CellWidth(field);
}

// Compares whole kHz only. 0xFFFF passes the upper tests and 0 the lower ones, while the channel
// number has just an upper bound.
bool WithinModelLimits(const ChannelRecord& r, const RadioLimits& l) {
  return r.channelNumber <= l.maxChannelNumber && (r.rxKHz <= l.rxMaxKHz || r.rxKHz == 0xFFFF) &&
         (r.txKHz <= l.txMaxKHz || r.txKHz == 0xFFFF) && (r.rxKHz >= l.rxMinKHz || r.rxKHz == 0) &&
         (r.txKHz >= l.txMinKHz || r.txKHz == 0);
}

bool HasMarineRefusedOptions(const ChannelRecord& r, RadioType type) {
  return IsMarine(type) && (r.sideband == 0 || r.optO == 0);
}

bool HasNoFrequency(const ChannelRecord& r) {
  return r.rxKHz == kBlankKHz && r.rxTenHz == kBlankTenHz && r.txKHz == kBlankKHz &&
         r.txTenHz == kBlankTenHz;
}

// Five places for kHz, the point and two for the fraction, whose second digit is blank when zero:
// 5000 and 50 give " 5000.5 ", 5000 and 5 give " 5000.05".
std::string FrequencyText(int kHz, int hundredths) {
  char whole[16];
  std::snprintf(whole, sizeof whole, "%5d", kHz);
  std::string text = whole;
  text += '.';
  if (hundredths > 99 || hundredths < 0) {
    text += "##";
  } else {
    text += static_cast<char>('0' + hundredths / 10);
    text += hundredths % 10 == 0 ? ' ' : static_cast<char>('0' + hundredths % 10);
  }
  // Every 16-bit kHz value fits; the cell is never wider than eight characters.
  text.resize(8, ' ');
  return text;
}

std::string ChanText(const ChannelRecord& r, RadioType type, const RadioLimits& limits) {
  const unsigned n = r.channelNumber;
  if (HasShortChannelNumbers(type)) {
    // The blank number is tested first, because 255 also exceeds a limit such as 99 and would show
    // as "##".
    if (n == 255) return "    ";
    if (n > limits.maxChannels) return "##  ";
  } else {
    if (n == 0xFFFF) return "    ";
    if (n > limits.maxChannelNumber) return "####";
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4u", n);
  return buf;
}

std::string TxRxText(const ChannelRecord& r) {
  if (r.txEnabled == 0) return " INHIBIT";
  if (IsBlank(r.rxKHz)) return kEightSpaces;
  if (IsBlank(r.txKHz)) return FrequencyText(r.rxKHz, r.rxTenHz);
  return FrequencyText(r.txKHz, r.txTenHz);
}

std::string RxText(const ChannelRecord& r) {
  if (IsBlank(r.rxKHz)) return kEightSpaces;
  if (!IsBlank(r.txKHz)) return FrequencyText(r.rxKHz, r.rxTenHz);
  // With tx blank and transmit on, the TxRx cell already shows this frequency, so repeating it
  // here would look like a split channel.
  return r.txEnabled != 0 ? kEightSpaces : FrequencyText(r.rxKHz, r.rxTenHz);
}

std::string CellText(const ChannelRecord& r, EntryField field, RadioType type,
                     const RadioLimits& limits) {
  switch (field) {
    case ChanField:
      return ChanText(r, type, limits);
    case TxRxField:
      return TxRxText(r);
    case RxField:
      return RxText(r);
    case OptionsField:
      return OptionsText(r);
  }
  return {};
}

std::string TrimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::optional<long> ReadWholeNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Refuses an empty text and a lone sign. Eighteen digits fit a 64-bit long, so the sum below
  // cannot overflow there.
  if (i == text.size() || text.size() - i > 18) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// When ok and outOfRange both come back false, the text could not be read as a frequency at all.
FrequencyReading ParseFrequency(std::string_view text, uint16_t minKHz, uint16_t maxKHz) {
  FrequencyReading r;
  if (text.find(' ') != std::string_view::npos) return r;
  const size_t point = text.find('.');
  std::string whole(text.substr(0, point));
  // Without a point the fraction is "0"; a trailing point as in "5000." leaves it empty, which
  // also ends as 0 hundredths.
  std::string fraction =
      point == std::string_view::npos ? "0" : std::string(text.substr(point + 1));
  if (fraction.size() > 2) {
    // Further decimals are accepted only as a run of zeros.
    if (fraction.find_first_not_of('0', 2) != std::string::npos) return r;
    fraction.resize(2);
  }
  // A single decimal means tenths: 5000.5 must become 50 hundredths, not 5.
  if (fraction.size() == 1) fraction += '0';
  if (whole.empty()) {
    r.outOfRange = true;
    return r;
  }
  const auto kHz = ReadWholeNumber(whole);
  if (!kHz) return r;
  long hundredths = 0;
  if (!fraction.empty()) {
    const auto f = ReadWholeNumber(fraction);
    if (!f) return r;
    hundredths = *f;
  }
  // With a maximum of 18000, both 17999.99 and 18000.00 pass but 18000.01 does not. The test below
  // zero catches "5000.-5", as ReadWholeNumber accepts a sign.
  if (*kHz < minKHz || *kHz > maxKHz || (*kHz == maxKHz && hundredths != 0) || hundredths < 0 ||
      hundredths > 99) {
    r.outOfRange = true;
    return r;
  }
  r.ok = true;
  r.kHz = static_cast<uint16_t>(*kHz);
  r.hundredths = static_cast<uint8_t>(hundredths);
  return r;
}

FrequencyReading ParseFrequency(std::string_view text, EntryField field,
                                const RadioLimits& limits) {
  // The TxRx field is held to the transmit limits even when CheckTxRx goes on to store the value
  // in rx.
  if (field == RxField) return ParseFrequency(text, limits.rxMinKHz, limits.rxMaxKHz);
  return ParseFrequency(text, limits.txMinKHz, limits.txMaxKHz);
}

FieldCheck CheckFieldText(std::string_view text, EntryField field, ChannelRecord& record,
                          const FieldRules& rules) {
  const std::string_view t = text.substr(0, 20);
  switch (field) {
    case ChanField:
      return CheckChan(t, record);
    case TxRxField:
      return CheckTxRx(t, record, rules.limits);
    case RxField:
      return CheckRx(t, record, rules.limits);
    case OptionsField:
      return CheckOptions(t, record, rules);
  }
  return Fail(1);
}

void TypeIntoField(std::string& buffer, int& cursor, char c, EntryField field, RadioType type) {
  // The first digit typed over the inhibit word clears it, so none of its letters remain around
  // the number.
  if (IsDigit(c) && IsInhibitWord(TrimSpaces(buffer))) buffer = kEightSpaces;
  const int width = TypingWidth(field, type);
  buffer.resize(width, ' ');
  if (cursor < 1) cursor = 1;
  // In a two-digit field a third digit arrives with the cursor at 3 and is dropped; in an
  // eight-character field a key at 8 overwrites the last character.
  if (cursor <= width) buffer[cursor - 1] = c;
  if (cursor < MaxCursor(field, type)) ++cursor;
}

void BackspaceInField(std::string& buffer, int& cursor, EntryField field, RadioType type) {
  const int width = TypingWidth(field, type);
  buffer.resize(width, ' ');
  if (cursor < 1) cursor = 1;
  const bool hasLastPosition = field != ChanField || width == 4;
  // On a filled last position the cursor already stands on the character to erase, so it stays:
  // "1234" at 4 becomes "123 ", and the next backspace moves to 3 and clears the 3.
  if (hasLastPosition && cursor == MaxCursor(field, type) && buffer[width - 1] != ' ') {
    buffer[width - 1] = ' ';
    return;
  }
  if (cursor > 1) --cursor;
  if (cursor <= width) buffer[cursor - 1] = ' ';
}

}  // namespace tavir
