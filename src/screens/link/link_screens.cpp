/*
 * Draws the full-window screens around the work with the MA1000, and the one-line message shown
 * while copying. The insertion picture is written as UTF-8 in the source and converted to CP437 on
 * first use. The picture and the error screen wait for the operator; the copy instructions return
 * at once, so that ShowCopyMessage can write below them while the copying goes on.
 */
#include "screens/link/link_screens.h"

#include <string_view>
#include <vector>

namespace tavir {

namespace {

// The picture is kept in readable box-drawing characters and turned into the console's
// CP437 codes once.
std::string ToCp437(std::string_view utf8) {
  // Expects well-formed UTF-8 and gives one byte for each character, so the columns of the picture
  // stay aligned.
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // The lead byte tells the length of the sequence: the corner "╔" begins with 0xE2, which is
    // below 0xF0, so three bytes are taken and i moves on by 3.
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view ch = utf8.substr(i, len);
    // Stays in place when no CP437 code matches, so an unknown character still fills its column.
    char code = '?';
    if (len == 1) {
      code = static_cast<char>(lead);
    } else {
      // Searches the upper half backwards through Cp437ToUtf8, which spares a second table that
      // would have to agree with it. "╔" is found at code 201. The search is slow but runs only
      // while the picture is built.
      for (int c = 128; c < 256; ++c)
        if (ch == Cp437ToUtf8(static_cast<uint8_t>(c))) {
          code = static_cast<char>(c);
          break;
        }
    }
    out.push_back(code);
    i += len;
  }
  return out;
}

// The lambda runs on the first call only; later calls return the same converted rows.
const std::vector<std::string>& InsertionPicture() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> r = {
        "╔══════════════════════════════════════════════════╗",
        "║                              MA1000 PROGRAMMER   ║",
        "║          █                                       ║",
        "║          GO                  █        █          ║",
        "║                              ▌┌───────────────┐  ║",
        "║ NB: The top two pin positions▌├───────────────┤  ║",
        "║     are not used.            ▀┼─────┬───┬─────┼  ║",
        "║                               ┤     └───┘     ├  ║",
        "║                               ┤   52-83XXX    ├  ║",
    };
    // The bounds are screen rows: the nine lines above fill rows 4 to 12 and these seven fill 13
    // to 19. Only their number matters to the loop.
    for (int i = 13; i <= 19; ++i)
      r.push_back("║                               ┤               ├  ║");
    r.push_back("║       microcontrol            └───────────────┘  ║");
    r.push_back("║                                                  ║");
    r.push_back("╚══════════════════════════════════════════════════╝");
    for (auto& row : r) row = ToCp437(row);
    return r;
  }();
  return rows;
}

// Where the link's screens draw: the insertion picture with its two lines above and its
// prompt below; the notice of a link error, the report of the port's opening below it; the
// copy instructions (a column of steps, then the lines of the next copy, then the exit); the
// line of the MA1000's own words, with its label above it on an error.
constexpr int kInsertTextColumn = 4, kInsertTextRow = 2;
constexpr int kPictureColumn = 14, kPictureRow = 4;
// The picture has 19 lines and starts at row 4, so it ends at row 22, right above this prompt. A
// longer picture needs the prompt moved as well.
constexpr int kReadyColumn = 26, kReadyRow = 23;
constexpr int kLinkNoticeColumn = 12, kLinkNoticeRow = 10, kOpenReportRow = 13;
constexpr int kCopyTextColumn = 3, kCopyStepsRow = 4, kNextCopyRow = 13, kCopyExitRow = 18;
constexpr int kMa1000WordsColumn = 2, kMa1000WordsRow = 20;

}  // namespace

void ShowInsertionPicture(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("Make sure EPROM is correctly inserted into the Microcontrol MA1000", kInsertTextColumn,
            kInsertTextRow, false);
  ui.ShowAt("as shown below.", kInsertTextColumn, kInsertTextRow + 1, false);
  const auto& rows = InsertionPicture();
  for (size_t i = 0; i < rows.size(); ++i)
    ui.ShowAt(rows[i], kPictureColumn, kPictureRow + static_cast<int>(i), true);
  ui.ShowAt(" Hit Return when ready.. ", kReadyColumn, kReadyRow, true);
  ui.CursorOff();
  // Only the RETURN counts; whatever is typed before it is dropped. The cursor is hidden for the
  // wait and must come back afterwards.
  ui.ReadLine();
  ui.CursorOn();
  ui.ClearWindow();
}

void ShowLinkError(Ui& ui, const std::string& reply, const std::string& openReport) {
  ui.ClearWindow();
  // An empty or one-character reply is not shown as a message; the operator then sees only the
  // advice to reset and check the cables.
  if (reply.size() > 1) {
    ui.ShowAt("MA1000 Error message :-", kMa1000WordsColumn, kMa1000WordsRow - 1, false);
    // The programmer's own bytes: drawn as glyphs, never acted upon by the terminal.
    ui.ShowDataAt(reply, kMa1000WordsColumn, kMa1000WordsRow, true);
  }
  ui.ShowAt(" Reset MA1000, check cables and try again.   ", kLinkNoticeColumn, kLinkNoticeRow,
            true);
  ui.ShowAt("           Hit a key to continue...          ", kLinkNoticeColumn, kLinkNoticeRow + 1,
            true);
  // Rows 10 and 11 hold the notice, so the report on row 13 leaves one blank row between them.
  if (!openReport.empty()) ui.ShowAt(openReport, kLinkNoticeColumn, kOpenReportRow, false);
  ui.WaitKey();
}

// Fills rows 4 to 18 and does not wait for a key. Row 20 stays free for ShowCopyMessage.
void ShowCopyInstructions(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("  You may now insert the copy EPROM to program. ", kCopyTextColumn, kCopyStepsRow,
            false);
  ui.ShowAt("  When the EPROM is in place, press the GO button ", kCopyTextColumn,
            kCopyStepsRow + 1, false);
  ui.ShowAt("  The red LED should flash quickly for 5-10 seconds ", kCopyTextColumn,
            kCopyStepsRow + 2, false);
  ui.ShowAt("  then remain on for 20-180 seconds (depending on ", kCopyTextColumn,
            kCopyStepsRow + 3, false);
  ui.ShowAt("  EPROM size) on successful completion the MA1000 ", kCopyTextColumn,
            kCopyStepsRow + 4, false);
  ui.ShowAt("  will emit a short \"peep\". If a long \"chirp\" sound ", kCopyTextColumn,
            kCopyStepsRow + 5, false);
  ui.ShowAt("  is heard an error has ocurred - details of the error ", kCopyTextColumn,
            kCopyStepsRow + 6, false);
  ui.ShowAt("  will be shown below. ", kCopyTextColumn, kCopyStepsRow + 7, false);
  ui.ShowAt("  Repeat the process of replacing the EPROMs with another", kCopyTextColumn,
            kNextCopyRow, false);
  ui.ShowAt("  blank EPROM and push the GO button when ready to make another", kCopyTextColumn,
            kNextCopyRow + 1, false);
  ui.ShowAt("  copy.", kCopyTextColumn, kNextCopyRow + 2, false);
  ui.ShowAt("  NOTE: To change EPROM type hit \"C\" ! ", kCopyTextColumn, kNextCopyRow + 3, false);
  ui.ShowAt("                 To EXIT hit ESCape...                 ", kCopyTextColumn,
            kCopyExitRow, true);
}

void ShowCopyMessage(Ui& ui, const std::string& text) {
  // Blanks columns 2 to 72 first, since a short message would otherwise leave the end of a longer
  // one standing. The window is not cleared, which keeps the copy instructions in view.
  ui.ShowAt(std::string(71, ' '), kMa1000WordsColumn, kMa1000WordsRow, false);
  ui.ShowDataAt(text, kMa1000WordsColumn, kMa1000WordsRow, true);
}

}  // namespace tavir
