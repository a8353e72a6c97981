/*
 * Writes channel records as a CSV table and reads such a table back into records. On import the
 * header line decides the separator, the text is split into rows, the header names are matched to
 * columns, and each data row is checked into a record of its own. The separator also decides
 * whether a comma in a frequency is a decimal mark. An unclosed quote or a bad header ends the
 * import at once, while a bad row is noted with its reasons and the rows after it are still read.
 */
#include "eprom_tool/channel_csv.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "channels/channel_fields.h"
#include "channels/tones.h"
#include "platform/text.h"

namespace tavir::tool {

// The order is shared with the Column enum and with the list ChannelFields returns, so the three
// change together. The names stay in lower case because the import lowers a header name before
// looking it up here.
const std::vector<std::string> kCsvColumns = {"channel",  "tx_khz",  "rx_khz",   "inhibited",
                                              "sideband", "options", "two_tone", "reserved"};

namespace {

// Each value is an index into kCsvColumns and into the columnOf table made from the header.
enum Column { kChannel, kTx, kRx, kInhibited, kSideband, kOptions, kTwoTone, kReserved };

// The record bytes no other column shows (channel record byte offsets), option A among
// them: it cannot be entered, only kept.
constexpr int kReservedBytes[] = {0, 1, 2, 11, 14, 18, 19, 21, 22, 24, 25, 26};
// This byte is in kReservedBytes too, so it is exported twice over: as the two_tone text when a
// pair is selected, and in the reserved hex in either case. TakeReserved settles which one counts.
constexpr int kTwoTonePairByte = 19;

// The second number counts steps of 10 Hz and is padded to two digits: 4125 and 5 give "4125.05",
// not "4125.5". A blank frequency gives an empty field.
std::string Kilohertz(uint16_t kHz, uint8_t hundredths) {
  if (kHz == kBlankKHz) return "";
  char buf[24];
  std::snprintf(buf, sizeof buf, "%u.%02u", static_cast<unsigned>(kHz),
                static_cast<unsigned>(hundredths));
  return buf;
}

// A field holding a"b comes out as "a""b". A semicolon needs no quotes, because the export
// separates its fields with commas.
std::string Quoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string q = "\"";
  for (char c : field) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Text of blanks alone has to return early, since substr throws when it starts at npos.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a decimal comma in a ','-separated table is told.
const char kDecimalPointAdvice[] =
    " in a table separated by ',' a frequency takes a decimal point (4125.50), or save the "
    "table with ';' between the fields";

// Empty text is refused, so two neighbouring empty fields do not pass for a split frequency.
bool AllDigits(const std::string& s, size_t most) {
  return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a row of more fields than its header reads as a frequency with a decimal comma
// split in two: a number and then one or two digits.
bool LooksSplitAtADecimalComma(const std::vector<std::string>& fields) {
  // Written as i + 1 < size so that an empty row does not wrap the unsigned size. In the row
  // 1,4125,50 the fields 1 and 4125 do not match, as the second has four digits, but 4125 and 50
  // do. The answer only adds advice to a row already refused for its field count.
  for (size_t i = 0; i + 1 < fields.size(); ++i)
    if (AllDigits(Trim(fields[i]), 5) && AllDigits(Trim(fields[i + 1]), 2)) return true;
  return false;
}

}  // namespace

// Builds the texts that ReadChannelRow takes back. What the readable columns cannot express goes
// out in the reserved hex.
std::vector<std::string> ChannelFields(const ChannelRecord& r) {
  const bool inhibited = r.txEnabled == 0;
  // A simplex channel keeps its one frequency in the receive words.
  const bool simplex = r.txKHz == kBlankKHz;
  const std::string rx = Kilohertz(r.rxKHz, r.rxTenHz);
  // Inhibited is tested before simplex: an inhibited channel whose transmit words are blank would
  // otherwise show its receive frequency as a transmit frequency.
  const std::string tx = inhibited ? "" : simplex ? rx : Kilohertz(r.txKHz, r.txTenHz);
  std::string options;
  for (char c : OptionsText(r))
    if (c == 'E' || c == 'S' || c == 'O' || c == 'W') options += c;
  const char* sideband = r.sideband == 0 ? "LU" : r.sideband == 1 ? "L" : "U";
  std::string twoTone;
  // The stored pair counts backwards from the name: 3 is T1 and 0 is T4. A stored value above 3
  // leaves the column empty.
  if (r.twoToneOff == 0 && r.twoTonePair <= 3) twoTone = "T" + std::to_string(4 - r.twoTonePair);
  const ChannelBytes bytes = r.ToBytes();
  std::string reserved;
  // Twelve bytes at two digits each make 24 hex digits, the exact length TakeReserved asks for.
  // The order of kReservedBytes is the order of the digits.
  for (int b : kReservedBytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", bytes[b]);
    reserved += hex;
  }
  // Same order as kCsvColumns.
  return {std::to_string(r.channelNumber),
          tx,
          rx,
          inhibited ? "yes" : "no",
          sideband,
          options,
          twoTone,
          reserved};
}

std::string ChannelsCsv(const std::vector<ChannelRecord>& records, RadioType type) {
  (void)type;
  std::string csv;
  for (size_t i = 0; i < kCsvColumns.size(); ++i) csv += (i ? "," : "") + kCsvColumns[i];
  csv += "\r\n";
  for (const ChannelRecord& r : records) {
    const std::vector<std::string> fields = ChannelFields(r);
    for (size_t i = 0; i < fields.size(); ++i) csv += (i ? "," : "") + Quoted(fields[i]);
    csv += "\r\n";
  }
  return csv;
}

// Counts separators in the first line only, since later lines may hold decimal commas. A doubled
// quote flips the state twice and so leaves it unchanged. A tie, such as a header of one field,
// counts as a comma.
char CsvSeparator(const std::string& text) {
  int commas = 0, semicolons = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size() && (quoted || (text[i] != '\n' && text[i] != '\r')); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted) continue;
    commas += text[i] == ',';
    semicolons += text[i] == ';';
  }
  return semicolons > commas ? ';' : ',';
}

// Moves once through the text with i, taking one field on each turn of the inner loop. On false,
// badLine is set and rows holds just the rows before the broken one.
bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, int& badLine, char separator) {
  rows.clear();
  int line = 1;
  // The byte order mark a spreadsheet's "CSV UTF-8" puts at the start is no part of a field.
  size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < text.size()) {
    CsvRow row;
    // Taken before any field is read, because a quoted line end inside the row moves the count on.
    row.line = line;
    std::string field;
    bool rowDone = false;
    // The loop ends on rowDone and not on the end of the text, so that "a," at the very end still
    // gives its second, empty field.
    while (!rowDone) {
      if (i < text.size() && text[i] == '"') {
        // An unclosed quote runs to the end of the text, so the line where it opened is the useful
        // one to report.
        const int start = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            badLine = start;
            return false;
          }
          if (text[i] == '"') {
            // Two quotes inside a quoted field stand for one; a single quote closes it.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // Only the line feed is counted, so a quoted CRLF moves the line number by one and not
          // by two.
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
      }
      // Reads an unquoted field, and also whatever follows a closing quote: "ab"c is read as abc.
      while (i < text.size() && text[i] != separator && text[i] != '\n' && text[i] != '\r')
        field += text[i++];
      if (i < text.size() && text[i] == separator) {
        row.fields.push_back(field);
        field.clear();
        ++i;
        continue;
      }
      row.fields.push_back(field);
      // CR, LF and CRLF each end one row. A last row without a line end is taken as well.
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      rowDone = true;
    }
    // An empty line, or one of empty fields only (a spreadsheet's formatted empty row).
    const bool blank = std::all_of(row.fields.begin(), row.fields.end(),
                                   [](const std::string& f) { return Trim(f).empty(); });
    // A dropped row has already been counted in line, so the rows after it keep their true line
    // numbers.
    if (!blank) rows.push_back(std::move(row));
  }
  return true;
}

namespace {

// What is wrong with a frequency's text, or nothing.
std::optional<std::string> FrequencyProblem(const char* what, const std::string& text, uint16_t lo,
                                            uint16_t hi) {
  // Left here only in a ','-separated table (a ';' table's decimal commas are points now).
  if (text.find(',') != std::string::npos && !ParseFrequency(text, lo, hi).ok) {
    // Tried again with a point, to tell a decimal comma from other bad text: "4125,50" becomes
    // "4125.50", and if that is in range the user is told about the comma.
    std::string pointed = text;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    // Eight characters hold five digits, the point and two decimals.
    if (pointed.size() <= 8 && ParseFrequency(pointed, lo, hi).ok)
      return std::string(what) + " frequency \"" + text +
             "\" has a decimal comma:" + kDecimalPointAdvice;
  }
  // Catches digits that would be lost: "4125.505" is refused here, while "4125.500" has only a
  // zero too many and goes on to the check below.
  const size_t point = text.find('.');
  if (point != std::string::npos && text.size() - point - 1 > 2 &&
      text.find_first_not_of("0123456789", point + 1) == std::string::npos &&
      text.find_first_not_of('0', point + 3) != std::string::npos)
    return std::string(what) + " frequency \"" + text +
           "\" has more than the two decimals the field takes (10 Hz steps)";
  if (text.size() <= 8 && ParseFrequency(text, lo, hi).ok) return std::nullopt;
  return std::string(what) + " frequency \"" + text + "\" is not a frequency from " +
         std::to_string(lo) + " to " + std::to_string(hi) + " kHz";
}

// The texts of a row's sideband, options and two_tone columns.
struct OptionColumns {
  // These are references, so the struct must not outlive the strings it was made from.
  const std::string& sideband;
  const std::string& options;
  const std::string& twoTone;
};

// The sideband, options and two_tone columns, read as the Options field of CHANNEL ENTRY.
void TakeOptions(const OptionColumns& columns, RadioType type, const FieldRules& rules,
                 ChannelRecord& r, std::vector<std::string>& reasons) {
  // Joins the three columns into the one text the field check reads. Options "e, o", sideband "LU"
  // and two_tone "T2" become "EOLUT2". Upper sideband adds no letter, and a sideband that is not
  // known is reported and left out.
  const std::string& sidebandText = columns.sideband;
  const std::string& optionsText = columns.options;
  const std::string& twoToneText = columns.twoTone;
  const std::string sideband = Upper(sidebandText);
  // The letters may be separated by blanks or commas, as a spreadsheet user types them.
  std::string letters;
  for (char c : Upper(optionsText))
    if (c != ' ' && c != ',') letters += c;
  if (sideband == "L" || sideband == "LU") {
    letters += sideband;
  } else if (sideband != "U" && !sideband.empty()) {
    reasons.push_back("sideband \"" + sidebandText + "\" is not U, L or LU");
  }
  const std::string twoTone = Upper(twoToneText);
  letters += twoTone;
  const FieldCheck options = CheckFieldText(letters, OptionsField, r, rules);
  if (!options.ok) {
    // The cursor counts from 1. Outside the text there is no letter to show, and the '?' put in
    // its place also skips the UTF-8 step below, which indexes with the cursor.
    const char bad = options.cursor >= 1 && options.cursor <= static_cast<int>(letters.size())
                         ? letters[options.cursor - 1]
                         : '?';
    // The letter as typed: a character outside ASCII is all of its UTF-8 bytes.
    std::string badText(1, bad);
    if ((bad & 0x80) != 0) {
      // Steps back over continuation bytes (binary 10xxxxxx) to the first byte of the character,
      // then forward to its end, so that the message does not show half a character.
      size_t at = static_cast<size_t>(options.cursor - 1);
      while (at > 0 && (static_cast<unsigned char>(letters[at]) & 0xC0) == 0x80) --at;
      size_t end = at + 1;
      while (end < letters.size() && (static_cast<unsigned char>(letters[end]) & 0xC0) == 0x80)
        ++end;
      badText = letters.substr(at, end - at);
    }
    // A refused T is put down to the pair only when the two_tone column gave one. A T typed in the
    // options column alone ends in the general message.
    if (!twoTone.empty() && bad == 'T') {
      reasons.push_back("channel " + std::to_string(r.channelNumber) + ": two-tone pair " +
                        twoTone +
                        " has no tone frequencies in the configuration (or E or S is set)");
    } else if (IsMarine(type) && (bad == 'O' || letters.find("LU") != std::string::npos)) {
      reasons.push_back("options LU and O are not available on marine transceivers");
    } else {
      reasons.push_back("option letter " + badText + " is not allowed here (\"" + letters + "\")");
    }
  }
}

// The record bytes of the reserved column, over those the other columns gave.
void TakeReserved(const std::string& reserved, ChannelRecord& r,
                  std::vector<std::string>& reasons) {
  constexpr size_t kBytes = sizeof kReservedBytes / sizeof kReservedBytes[0];
  // Starts from the record as the other columns filled it, so the bytes outside kReservedBytes
  // keep those values.
  ChannelBytes bytes = r.ToBytes();
  bool hex = reserved.size() == 2 * kBytes;
  if (!hex)
    reasons.push_back("reserved \"" + reserved + "\" is not " + std::to_string(2 * kBytes) +
                      " hex digits");
  for (size_t i = 0; hex && i < kBytes; ++i) {
    const int hi = HexDigit(reserved[2 * i]);
    const int lo = HexDigit(reserved[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      reasons.push_back("reserved \"" + reserved + "\" is not hex");
      hex = false;
      break;
    }
    // With T2 in the two_tone column, the hex for byte 19 is passed over. Without a selected pair
    // the hex is taken, so the stored byte survives an export and import.
    const int at = kReservedBytes[i];
    // The pair a channel selects is its two-tone column's.
    if (at == kTwoTonePairByte && r.twoToneOff == 0) continue;
    bytes[at] = static_cast<uint8_t>(hi << 4 | lo);
  }
  // The record is replaced only when every digit was good; bad hex leaves it as it was.
  if (hex) r = ChannelRecord::FromBytes(bytes.data());
}

// The inhibited column: yes or no, as the export writes it, or TRUE and FALSE, as a
// spreadsheet writes a truth; empty is neither, and known.
struct InhibitedColumn {
  bool yes = false, no = false, known = false;
};
// Case does not matter. An unknown text sets neither yes nor no, and the caller then holds back
// the checks that depend on the answer.
InhibitedColumn ReadInhibited(const std::string& given, std::vector<std::string>& reasons) {
  const std::string text = Upper(given);
  InhibitedColumn c;
  c.yes = text == "YES" || text == "TRUE";
  c.no = text == "NO" || text == "FALSE";
  c.known = text.empty() || c.yes || c.no;
  if (!c.known) reasons.push_back("inhibited \"" + given + "\" is not yes or no");
  return c;
}

}  // namespace

// Fills one record in a fixed order: number, frequencies, options, reserved bytes. Checks go on
// after a fault so that the user sees the reasons together.
RowReading ReadChannelRow(const std::vector<std::string>& fields, const std::vector<int>& columnOf,
                          RadioType type, bool optionH, const TwoTonePairs& pairs,
                          bool decimalComma) {
  // An absent column and a row too short for it both read as empty text.
  auto field = [&](int column) -> std::string {
    const int at = columnOf[column];
    return at >= 0 && at < static_cast<int>(fields.size()) ? Trim(fields[at]) : std::string();
  };
  auto frequency = [&](int column) {
    std::string text = field(column);
    if (decimalComma) std::replace(text.begin(), text.end(), ',', '.');
    return text;
  };
  RowReading out;
  std::vector<std::string>& reasons = out.reasons;
  FieldRules rules;
  rules.radioType = type;
  rules.limits = LimitsFor(type, optionH);
  // The check numbers pairs from 1 and the array from 0, so T2 looks at pairs[1]. The lambda holds
  // pairs by reference and must not be used after this call.
  rules.tonePairOk = [&pairs](int n) { return PairHasTones(pairs[n - 1]); };
  const RadioLimits& l = rules.limits;
  // Starting from the model's defaults gives a value to bytes that no column of the row sets, as
  // when reserved is absent.
  ChannelRecord r = ChannelRecord::Default(type);

  const std::string number = field(kChannel);
  // The number is compared only after the field check has passed, since that check is what puts it
  // into r.
  if (!CheckFieldText(number, ChanField, r, rules).ok || r.channelNumber > l.maxChannelNumber)
    reasons.push_back("channel \"" + number + "\" is not a channel number from 1 to " +
                      std::to_string(l.maxChannelNumber));

  const InhibitedColumn inhibitedColumn = ReadInhibited(field(kInhibited), reasons);
  const bool inhibitedYes = inhibitedColumn.yes, inhibitedNo = inhibitedColumn.no;
  const bool inhibitedKnown = inhibitedColumn.known;
  std::string tx = frequency(kTx);
  const std::string rx = frequency(kRx);
  // INHIBIT in the transmit column, as the record sheet shows an inhibited channel.
  const bool txInhibit = Upper(tx) == "INHIBIT";
  if (txInhibit) {
    if (inhibitedNo)
      reasons.push_back("tx_khz INHIBIT with inhibited \"" + field(kInhibited) + "\"");
    // Cleared so that the checks below see the same as for inhibited yes with an empty transmit
    // column.
    tx.clear();
  }
  const bool inhibited = inhibitedYes || txInhibit;
  bool frequenciesOk = true;
  // Clearing frequenciesOk keeps the field check further down from reporting the same text a
  // second time.
  auto problem = [&](std::optional<std::string> p) {
    if (!p) return;
    reasons.push_back(*p);
    frequenciesOk = false;
  };
  // With an unreadable inhibited column, a missing transmit frequency is not reported too, because
  // it may be intended.
  if (inhibited && !tx.empty()) {
    problem("an inhibited channel has no transmit frequency");
  } else if (!inhibited && tx.empty() && inhibitedKnown && !txInhibit) {
    problem("no transmit frequency (or inhibited yes)");
  } else if (!tx.empty()) {
    problem(FrequencyProblem("transmit", tx, l.txMinKHz, l.txMaxKHz));
  }
  // A simplex channel gives its one frequency in both columns ("2182.0" is "2182.00").
  const FrequencyReading txValue = ParseFrequency(tx, 0, 0xFFFF);
  // Read over the full 16-bit range, as these values serve only to compare the two columns. The
  // model's limits are applied by FrequencyProblem.
  const FrequencyReading rxValue = ParseFrequency(rx, 0, 0xFFFF);
  const bool sameFrequency = rx == tx || (txValue.ok && rxValue.ok && txValue.kHz == rxValue.kHz &&
                                          txValue.hundredths == rxValue.hundredths);
  // For a simplex channel the receive text is neither checked nor entered, and the transmit entry
  // alone fills the record. An inhibited channel has only its receive frequency, so there it
  // counts as given.
  const bool rxGiven = inhibited || !sameFrequency;
  if (inhibited && rx.empty()) {
    problem("an inhibited channel needs its receive frequency");
  } else if (rxGiven && !rx.empty()) {
    problem(FrequencyProblem("receive", rx, l.rxMinKHz, l.rxMaxKHz));
  }
  if (frequenciesOk && inhibitedKnown) {
    // Transmit is entered before receive, and receive is not tried once transmit has failed.
    const bool txOk = CheckFieldText(inhibited ? "INHIBIT" : tx, TxRxField, r, rules).ok;
    if (!txOk || (rxGiven && !CheckFieldText(rx, RxField, r, rules).ok))
      reasons.push_back("the frequencies \"" + tx + "\" and \"" + rx + "\" are not taken");
  }

  TakeOptions(OptionColumns{field(kSideband), field(kOptions), field(kTwoTone)}, type, rules, r,
              reasons);
  const std::string reserved = field(kReserved);
  // Comes after TakeOptions, because it looks at twoToneOff to decide on the pair byte.
  if (!reserved.empty()) TakeReserved(reserved, r, reasons);
  out.ok = reasons.empty();
  if (out.ok) out.record = r;
  return out;
}

// Records holds the good rows even when others were refused, so a caller has to ask ok() before
// using it as the whole table.
CsvImport ImportChannelsCsv(const std::string& text, RadioType type, bool optionH,
                            const TwoTonePairs& pairs) {
  CsvImport result;
  const char separator = CsvSeparator(text);
  std::vector<CsvRow> rows;
  int badLine = 0;
  if (!ParseCsv(text, rows, badLine, separator)) {
    result.fileFault = CsvProblem{badLine, "a quoted field is not closed"};
    return result;
  }
  if (rows.empty()) {
    result.fileFault = CsvProblem{1, "no header row"};
    return result;
  }
  const CsvRow& header = rows[0];
  // -1 marks a column the header does not name; ReadChannelRow reads it as empty.
  std::vector<int> columnOf(kCsvColumns.size(), -1);
  for (size_t i = 0; i < header.fields.size(); ++i) {
    std::string name = Trim(header.fields[i]);
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto it = std::find(kCsvColumns.begin(), kCsvColumns.end(), name);
    if (it == kCsvColumns.end()) continue;  // a column of the user's own: not read
    // A reference into columnOf: a value already set means the name came up before, and it would
    // be unclear which column counts.
    int& at = columnOf[it - kCsvColumns.begin()];
    if (at >= 0) {
      result.fileFault = CsvProblem{header.line, "the header names column " + name + " twice"};
      return result;
    }
    at = static_cast<int>(i);
  }
  for (const char* needed : {"channel", "tx_khz", "rx_khz"}) {
    // The result is used without a test against end(), so the needed names must stay in
    // kCsvColumns.
    const auto it = std::find(kCsvColumns.begin(), kCsvColumns.end(), needed);
    if (columnOf[it - kCsvColumns.begin()] < 0) {
      result.fileFault = CsvProblem{header.line, std::string("the header has no column ") + needed};
      return result;
    }
  }

  const RadioLimits limits = LimitsFor(type, optionH);
  // The first line to give each channel number. Rows refused by ReadChannelRow do not enter
  // theirs, so a corrected copy further down is not called a duplicate.
  std::map<uint16_t, int> lineOfNumber;
  for (size_t i = 1; i < rows.size(); ++i) {
    const CsvRow& row = rows[i];
    RowReading reading;
    // The count must match exactly, as one field too many or too few would shift the values after
    // it into the wrong columns.
    if (row.fields.size() != header.fields.size()) {
      reading.reasons.push_back(std::to_string(row.fields.size()) + " field" +
                                (row.fields.size() == 1 ? "" : "s") + " where the header has " +
                                std::to_string(header.fields.size()) +
                                (separator == ',' && row.fields.size() > header.fields.size() &&
                                         LooksSplitAtADecimalComma(row.fields)
                                     ? std::string(": a decimal comma?") + kDecimalPointAdvice
                                     : std::string()));
    } else {
      reading = ReadChannelRow(row.fields, columnOf, type, optionH, pairs, separator == ';');
    }
    if (reading.ok) {
      const auto [it, fresh] = lineOfNumber.emplace(reading.record.channelNumber, row.line);
      if (!fresh) {
        reading.ok = false;
        reading.reasons.push_back("channel " + std::to_string(reading.record.channelNumber) +
                                  " is already on line " + std::to_string(it->second));
      } else if (result.records.size() + 1 > limits.maxChannels) {
        // Only accepted rows count towards the limit, so refused rows take no place.
        reading.ok = false;
        reading.reasons.push_back("more than the " + std::to_string(limits.maxChannels) +
                                  " channels a " + ModelName(type) + " holds");
      }
    }
    if (!reading.ok) {
      // Counts rows, not reasons: a row with three faults adds one here and three entries to
      // problems.
      ++result.badRows;
      for (const std::string& reason : reading.reasons)
        result.problems.push_back(CsvProblem{row.line, reason});
      continue;
    }
    result.records.push_back(reading.record);
  }
  return result;
}

}  // namespace tavir::tool
