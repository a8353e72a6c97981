// The field layer of CHANNEL ENTRY: what each of the four cells of a channel row shows for a
// record, how a field's text is edited key by key, and how it is read back into the record.
//
// Everything here is pure: texts in, texts and record fields out. The editor (channel_editor.h)
// draws the results and shows the messages. A frequency is whole kHz plus hundredths of a kHz;
// a blank frequency is 0xFFFF with 0xFF. Option flags are active-low (0 = enabled).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "channels/channel_record.h"
#include "channels/radio.h"

namespace tavir {

enum EntryField : uint8_t { ChanField = 0, TxRxField = 1, RxField = 2, OptionsField = 3 };

inline constexpr uint16_t kBlankKHz = 0xFFFF;
inline constexpr uint8_t kBlankTenHz = 0xFF;

// The width of a field's cell text, and how much of it typing fills and the cursor reaches.
int CellWidth(EntryField field);                    // 4, 8, 8, 16
int TypingWidth(EntryField field, RadioType type);  // Chan 2 (7340 family) or 4; 8, 8, 16
int MaxCursor(EntryField field, RadioType type);    // Chan 3 or 4; 8, 8, 16

// True when all four frequency parts are blank.
bool HasNoFrequency(const ChannelRecord& r);

// The validation before programming: the channel number and frequencies within the
// model's limits (a blank frequency passes).
bool WithinModelLimits(const ChannelRecord& r, const RadioLimits& l);
// Options LU or O on a marine transceiver, which has neither.
bool HasMarineRefusedOptions(const ChannelRecord& r, RadioType type);

// Cell texts: exactly what the cells show and what a field's edit text starts from.
std::string FrequencyText(int kHz, int hundredths);  // 8 characters
std::string ChanText(const ChannelRecord& r, RadioType type, const RadioLimits& limits);
std::string TxRxText(const ChannelRecord& r);
std::string RxText(const ChannelRecord& r);
std::string CellText(const ChannelRecord& r, EntryField field, RadioType type,
                     const RadioLimits& limits);

// Leading spaces, then trailing spaces removed.
std::string TrimSpaces(std::string_view text);

// A whole number: an optional sign and one or more decimal digits, nothing else.
std::optional<long> ReadWholeNumber(std::string_view text);

struct FrequencyReading {
  bool ok = false;
  bool outOfRange = false;  // "Freq out of range." is to be shown
  uint16_t kHz = 0;
  uint8_t hundredths = 0;
};

// Reads a trimmed, non-empty frequency text against an inclusive whole-kHz range; the
// maximum itself is accepted only with a zero fraction.
FrequencyReading ParseFrequency(std::string_view text, uint16_t minKHz, uint16_t maxKHz);
FrequencyReading ParseFrequency(std::string_view text, EntryField field, const RadioLimits& limits);

// What the field checks need beyond the text and the record. tonePairOk(n), n = 1..4, tells
// whether two-tone pair Tn has frequencies (the editor asks the operator to acknowledge when
// it has none).
struct FieldRules {
  RadioType radioType = Radio7340;
  RadioLimits limits;
  std::function<bool(int)> tonePairOk;
};

struct FieldCheck {
  bool ok = false;
  int cursor = 1;           // where the cursor goes in the field on failure (1-based)
  bool outOfRange = false;  // "Freq out of range." is to be shown
};

// Reads a field's text into the record. On failure the record keeps its values, except the
// option flags, which the option letters set as they are taken.
FieldCheck CheckFieldText(std::string_view text, EntryField field, ChannelRecord& record,
                          const FieldRules& rules);

// Typing a printable character and backspace: the edit text and the position in the field.
void TypeIntoField(std::string& buffer, int& cursor, char c, EntryField field, RadioType type);
void BackspaceInField(std::string& buffer, int& cursor, EntryField field, RadioType type);

}  // namespace tavir
