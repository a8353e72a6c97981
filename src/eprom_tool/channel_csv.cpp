#include "eprom_tool/channel_csv.h"

#include <algorithm>
#include <cstdio>

#include "channels/channel_fields.h"
#include "channels/tones.h"
#include "platform/text.h"

namespace tavir::tool {

const std::vector<std::string> kCsvColumns = {"channel",  "tx_khz",  "rx_khz",   "inhibited",
                                              "sideband", "options", "two_tone", "reserved"};

namespace {

enum Column { kChannel, kTx, kRx, kInhibited, kSideband, kOptions, kTwoTone, kReserved };

// The record bytes no other column shows (channel record byte offsets), option A among
// them: it cannot be entered, only kept.
constexpr int kReservedBytes[] = {0, 1, 2, 11, 14, 18, 19, 21, 22, 24, 25, 26};
constexpr int kTwoTonePairByte = 19;

std::string Kilohertz(uint16_t kHz, uint8_t hundredths) {
  if (kHz == kBlankKHz) return "";
  char buf[24];
  std::snprintf(buf, sizeof buf, "%u.%02u", static_cast<unsigned>(kHz),
                static_cast<unsigned>(hundredths));
  return buf;
}

std::string Quoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string q = "\"";
  for (char c : field) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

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

}  // namespace

std::vector<std::string> ChannelFields(const ChannelRecord& r) {
  const bool inhibited = r.txEnabled == 0;
  // A simplex channel keeps its one frequency in the receive words.
  const bool simplex = r.txKHz == kBlankKHz;
  const std::string rx = Kilohertz(r.rxKHz, r.rxTenHz);
  const std::string tx = inhibited ? "" : simplex ? rx : Kilohertz(r.txKHz, r.txTenHz);
  std::string options;
  for (char c : OptionsText(r))
    if (c == 'E' || c == 'S' || c == 'O' || c == 'W') options += c;
  const char* sideband = r.sideband == 0 ? "LU" : r.sideband == 1 ? "L" : "U";
  std::string twoTone;
  if (r.twoToneOff == 0 && r.twoTonePair <= 3) twoTone = "T" + std::to_string(4 - r.twoTonePair);
  const ChannelBytes bytes = r.ToBytes();
  std::string reserved;
  for (int b : kReservedBytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", bytes[b]);
    reserved += hex;
  }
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

bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, int& badLine) {
  rows.clear();
  int line = 1;
  // The byte order mark a spreadsheet's "CSV UTF-8" puts at the start is no part of a field.
  size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < text.size()) {
    CsvRow row;
    row.line = line;
    std::string field;
    bool rowDone = false;
    while (!rowDone) {
      if (i < text.size() && text[i] == '"') {
        const int start = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            badLine = start;
            return false;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
      }
      while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
        field += text[i++];
      if (i < text.size() && text[i] == ',') {
        row.fields.push_back(field);
        field.clear();
        ++i;
        continue;
      }
      row.fields.push_back(field);
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      rowDone = true;
    }
    // An empty line, or one of empty fields only (a spreadsheet's formatted empty row).
    const bool blank = std::all_of(row.fields.begin(), row.fields.end(),
                                   [](const std::string& f) { return Trim(f).empty(); });
    if (!blank) rows.push_back(std::move(row));
  }
  return true;
}

RowReading ReadChannelRow(const std::vector<std::string>& fields, const std::vector<int>& columnOf,
                          RadioType type, bool optionH, const TwoTonePairs& pairs) {
  auto field = [&](int column) -> std::string {
    const int at = columnOf[column];
    return at >= 0 && at < static_cast<int>(fields.size()) ? Trim(fields[at]) : std::string();
  };
  RowReading out;
  FieldRules rules;
  rules.radioType = type;
  rules.limits = LimitsFor(type, optionH);
  rules.tonePairOk = [&pairs](int n) { return PairHasTones(pairs[n - 1]); };
  const RadioLimits& l = rules.limits;
  ChannelRecord r = ChannelRecord::Default(type);

  const std::string number = field(kChannel);
  if (!CheckFieldText(number, ChanField, r, rules).ok || r.channelNumber > l.maxChannelNumber) {
    out.reason = "channel \"" + number + "\" is not a channel number from 1 to " +
                 std::to_string(l.maxChannelNumber);
    return out;
  }
  const std::string inhibitedText = Upper(field(kInhibited));
  if (inhibitedText != "" && inhibitedText != "YES" && inhibitedText != "NO") {
    out.reason = "inhibited \"" + field(kInhibited) + "\" is not yes or no";
    return out;
  }
  const bool inhibited = inhibitedText == "YES";
  const std::string tx = field(kTx);
  const std::string rx = field(kRx);
  auto range = [](const char* what, const std::string& text, uint16_t lo, uint16_t hi) {
    return std::string(what) + " frequency \"" + text + "\" is not a frequency from " +
           std::to_string(lo) + " to " + std::to_string(hi) + " kHz";
  };
  if (inhibited && !tx.empty()) {
    out.reason = "an inhibited channel has no transmit frequency";
    return out;
  }
  if (!inhibited && tx.empty()) {
    out.reason = "no transmit frequency (or inhibited yes)";
    return out;
  }
  if (!CheckFieldText(inhibited ? "INHIBIT" : tx, TxRxField, r, rules).ok) {
    out.reason = range("transmit", tx, l.txMinKHz, l.txMaxKHz);
    return out;
  }
  // A simplex channel gives its one frequency in both columns.
  if (inhibited || rx != tx) {
    if (inhibited && rx.empty()) {
      out.reason = "an inhibited channel needs its receive frequency";
      return out;
    }
    if (!CheckFieldText(rx, RxField, r, rules).ok) {
      out.reason = range("receive", rx, l.rxMinKHz, l.rxMaxKHz);
      return out;
    }
  }
  const std::string sideband = Upper(field(kSideband));
  // The letters may be separated by blanks or commas, as a spreadsheet user types them.
  std::string letters;
  for (char c : Upper(field(kOptions)))
    if (c != ' ' && c != ',') letters += c;
  if (sideband == "L" || sideband == "LU") {
    letters += sideband;
  } else if (sideband != "U" && !sideband.empty()) {
    out.reason = "sideband \"" + field(kSideband) + "\" is not U, L or LU";
    return out;
  }
  const std::string twoTone = Upper(field(kTwoTone));
  letters += twoTone;
  const FieldCheck options = CheckFieldText(letters, OptionsField, r, rules);
  if (!options.ok) {
    const char bad = options.cursor >= 1 && options.cursor <= static_cast<int>(letters.size())
                         ? letters[options.cursor - 1]
                         : '?';
    if (!twoTone.empty() && bad == 'T') {
      out.reason = "channel " + std::to_string(r.channelNumber) + ": two-tone pair " + twoTone +
                   " has no tone frequencies in the configuration (or E or S is set)";
    } else if (IsMarine(type) && (bad == 'O' || letters.find("LU") != std::string::npos)) {
      out.reason = "options LU and O are not available on marine transceivers";
    } else {
      out.reason =
          std::string("option letter ") + bad + " is not allowed here (\"" + letters + "\")";
    }
    return out;
  }
  const std::string reserved = field(kReserved);
  if (!reserved.empty()) {
    constexpr size_t kBytes = sizeof kReservedBytes / sizeof kReservedBytes[0];
    if (reserved.size() != 2 * kBytes) {
      out.reason =
          "reserved \"" + reserved + "\" is not " + std::to_string(2 * kBytes) + " hex digits";
      return out;
    }
    ChannelBytes bytes = r.ToBytes();
    for (size_t i = 0; i < kBytes; ++i) {
      const int hi = HexDigit(reserved[2 * i]);
      const int lo = HexDigit(reserved[2 * i + 1]);
      if (hi < 0 || lo < 0) {
        out.reason = "reserved \"" + reserved + "\" is not hex";
        return out;
      }
      const int at = kReservedBytes[i];
      // The pair a channel selects is its two-tone column's.
      if (at == kTwoTonePairByte && r.twoToneOff == 0) continue;
      bytes[at] = static_cast<uint8_t>(hi << 4 | lo);
    }
    r = ChannelRecord::FromBytes(bytes.data());
  }
  out.ok = true;
  out.record = r;
  return out;
}

}  // namespace tavir::tool
