/*
 * Builds the channel record sheet as one string and cuts such a string into printer lines.
 * WriteReport writes the header with the help of ToneTexts and IssueText, then passes pointers to
 * the list's records to SmallSheetRows or PagedRows, which join the cells from ChannelCell.
 * ReportLines does the cutting for both PaperSheet and SendSheet, so the two agree on the lines of
 * a report. Nothing is kept between calls. Columns line up only because the texts have fixed
 * widths, so changing one width shifts what stands after it.
 */
#include "channels/record_sheet.h"

#include <cstdio>
#include <vector>

#include "channels/configuration.h"
#include "channels/tones.h"

namespace tavir {

namespace {

constexpr char kLineEnd[] = "\r\n";

// The width is a minimum: 250 in 5 columns gives "  250", while a longer number is written in full
// and pushes the rest of its line to the right.
std::string RightAligned(unsigned value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*u", width, value);
  return buf;
}

std::string ModelLine(RadioType type) {
  return std::string(Model(type).sheetLabel) + " OPTION 437HX EPROM PROGRAMMER";
}

// Removes the first two consecutive blanks of a text, if it has any.
void RemoveDoubleBlank(std::string& text) {
  const size_t at = text.find("  ");
  if (at != std::string::npos) text.erase(at, 2);
}

std::string Heading() {
  return std::string(kReportHeading) + kReportHeading;
}

// Channel rows of a sheet of fewer than 100 channels.
void SmallSheetRows(const std::vector<const ChannelRecord*>& ch, std::string& out) {
  // Rows 1 to 20 pair channels 1-20 with 21-40. Once 40 are printed, left moves from 20 to 40 and
  // right from 40 to 70, so 75 channels give 30 more rows, the first five with a right cell. With
  // more than 100 channels left would reach 70 and repeat the right column.
  const size_t n = ch.size();
  size_t left = 0, right = 20, rightStart = 20, printed = 0, row = 0;
  while (printed < n) {
    if (left < n) {
      out += ChannelCell(*ch[left++]);
      ++printed;
    }
    out += ' ';
    if (n > rightStart && right < n) {
      out += ChannelCell(*ch[right++]);
      ++printed;
    }
    ++row;
    if (n > 40 && printed == 40) {
      left += 20;
      right += 30;
      rightStart = 70;
      out += "\r\n\n";
    }
    out += kLineEnd;
    if (row % 10 == 0) out += std::string(" ") + kLineEnd;
  }
}

// Channel rows of a sheet of 100 channels or more, in pages of 80.
void PagedRows(const std::vector<const ChannelRecord*>& ch, std::string& out) {
  const size_t n = ch.size();
  size_t p = 0;
  while (p < n) {
    // Of 130 channels the second page has r = 50: 40 rows, the first ten with a right cell. Of 110
    // it has r = 30, a single column.
    const size_t r = n - p;
    if (r > 40) {
      // 40 rows: the next 40 channels on the left, the following ones (up to 40) beside.
      const size_t rightCount = r >= 80 ? 40 : r - 40;
      for (size_t i = 0; i < 40; ++i) {
        out += ChannelCell(*ch[p + i]);
        if (i < rightCount) out += ' ' + ChannelCell(*ch[p + 40 + i]);
        out += kLineEnd;
        if ((i + 1) % 10 == 0) out += kLineEnd;
      }
      p += 40 + rightCount;
    } else {
      for (size_t i = 0; i < r; ++i) {
        if (i > 0) out += kLineEnd;
        out += ChannelCell(*ch[p + i]);
      }
      p = n;
    }
    // This is no CR LF, so ReportLines keeps both bytes at the start of the next page's heading
    // line. That line is then 82 characters long, and the cut to 80 costs only the heading's two
    // closing blanks.
    out += "\r\f";
    if (p < n) out += Heading() + kLineEnd + kLineEnd;
  }
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    // Where char is signed, bytes from 128 up would compare as negative and be blanked too without
    // this cast.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = ' ';
  }
  return s;
}

std::string ReportFrequencyText(uint16_t kHz, uint8_t hundredths) {
  std::string s = RightAligned(kHz, 5) + ".";
  const unsigned h = hundredths;
  // Every branch adds two characters, which keeps the text 8 wide. A closing zero becomes a blank:
  // 50 gives "5 ", 5 gives "05".
  if (h > 99) return s + "##";
  if (h == 0) return s + "0 ";
  if (h < 10) return s + "0" + static_cast<char>('0' + h);
  s += static_cast<char>('0' + h / 10);
  s += h % 10 == 0 ? ' ' : static_cast<char>('0' + h % 10);
  return s;
}

std::string ChannelCell(const ChannelRecord& r) {
  const std::string rx = ReportFrequencyText(r.rxKHz, r.rxTenHz);
  std::string freqs;
  // Each branch makes 17 characters, so the options start in the same column. The inhibit test
  // comes first and wins over a transmit value of 0xFFFF, which puts the receive frequency in the
  // first column and leaves the second blank.
  if (r.txEnabled == 0)
    freqs = " INHIBIT " + rx;
  else if (r.txKHz == 0xFFFF)
    freqs = rx + std::string(9, ' ');
  else
    freqs = ReportFrequencyText(r.txKHz, r.txTenHz) + " " + rx;
  return RightAligned(r.channelNumber, 4) + " " + freqs + " " + OptionsText(r);
}

std::array<std::string, 4> ToneTexts(const ChannelList& channels, const TwoTonePairs& pairs) {
  std::array<std::string, 4> t;
  for (int p = 0; p < 4; ++p) {
    const TonePair& pair = pairs[static_cast<size_t>(p)];
    const int lower = DivisorToHz(pair.toneB);
    const int higher = DivisorToHz(pair.toneA);
    if ((lower == 0 && higher == 0) || !PairInUse(channels, p)) continue;
    t[p] = "T" + std::to_string(p + 1) + ":" + RightAligned(static_cast<unsigned>(lower), 4) + "/" +
           RightAligned(static_cast<unsigned>(higher), 4);
    // T1 and T2 are followed by T3 and T4 on their lines, so they carry the gap between the two.
    if (p < 2) t[p] += "  ";
  }
  if (t[2].empty()) RemoveDoubleBlank(t[0]);
  if (t[3].empty()) RemoveDoubleBlank(t[1]);
  return t;
}

std::string IssueText(std::string_view epromVersion) {
  std::string v(epromVersion);
  const size_t at = v.find('V');
  // Without a "V" the whole text is used. "X V1.2 A" gives "1.2A" and two blanks; a longer issue
  // may take up to 8 characters.
  if (at != std::string::npos) v = v.substr(at + 1);
  std::string issue;
  for (char c : v)
    if (c != ' ') issue += c;
  if (issue.size() > 8) issue.resize(8);
  if (issue.size() < 6) issue.resize(6, ' ');
  return issue;
}

std::vector<std::string> ReportLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find("\r\n");
    const std::string_view line = bytes.substr(0, end);
    lines.emplace_back(line.substr(0, 80));
    // The last line may lack its CR LF; stopping here also keeps npos + 2 from wrapping round. A
    // report that ends in CR LF gives no extra empty line.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

std::string WriteReport(const SheetSource& source) {
  const ConfigurationRecords& c = source.configuration;
  const bool longId = !HasShortChannelNumbers(source.radioType);
  std::vector<const ChannelRecord*> channels;
  for (const ChannelNode* node = source.channels.first(); node != nullptr; node = node->next)
    channels.push_back(&node->record);

  std::string out;
  auto line = [&out](const std::string& text) { out += text + kLineEnd; };

  line("");
  line(ModelLine(source.radioType) + "     Selective call option");
  line(std::string(13, ' ') + PrintableText(source.epromId.substr(0, 8)) +
       (longId ? EpromIdSuffix(c) : "") + " Iss " + PrintableText(IssueText(source.epromVersion)) +
       (longId ? "           Self ident:" : "               Self ident:"));
  line("Tcvr Serial No : " + PrintableText(c.serialNumber) + "                    Called Address:");
  line("Order Number   : " + PrintableText(c.orderNumber) +
       (c.optionSN ? "          SN: Enabled" : ""));

  const std::array<std::string, 4> t = ToneTexts(source.channels, c.twoTonePairs);
  std::string first =
      t[0].empty() ? std::string(24, ' ') + t[2] : std::string(47, ' ') + t[0] + t[2];
  if (!(t[0] + t[2]).empty()) first += " Hz";
  line(first);
  // The 16 blanks replace the two blanks and the 14 characters of T2, so T4 starts after 61
  // characters either way while tones have at most four digits.
  std::string second =
      std::string(45, ' ') + (t[1].empty() ? std::string(16, ' ') : "  " + t[1]) + t[3];
  if (!(t[1] + t[3]).empty()) second += " Hz";
  line(second);

  line(Heading());
  if (channels.empty()) line("****     NO CHANNELS ENTERED      ****  ");
  if (channels.size() < 100)
    SmallSheetRows(channels, out);
  else
    PagedRows(channels, out);
  out += "\f";
  out += kLineEnd;
  return out;
}

std::string PaperSheet(std::string_view report) {
  std::string paper;
  for (const std::string& line : ReportLines(report)) paper += line + kLineEnd;
  return paper;
}

SheetSent SendSheet(Printer& printer, std::string_view report) {
  SheetSent sent;
  for (const std::string& line : ReportLines(report)) {
    // A refused line is not counted, and EndOfJob is still called after the break, so the print
    // job is ended on both paths.
    if (!printer.Write(line + kLineEnd)) {
      sent.printerFailed = true;
      break;
    }
    ++sent.linesSent;
  }
  if (!printer.EndOfJob()) sent.printerFailed = true;
  return sent;
}

}  // namespace tavir
