#include "screens/link/link_screens.h"

#include <string_view>
#include <vector>

namespace tavir {

namespace {

// The picture is kept in readable box-drawing characters and turned into the console's
// CP437 codes once.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view ch = utf8.substr(i, len);
    char code = '?';
    if (len == 1) {
      code = static_cast<char>(lead);
    } else {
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

}  // namespace

void ShowInsertionPicture(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("Make sure EPROM is correctly inserted into the Microcontrol MA1000", 4, 2, false);
  ui.ShowAt("as shown below.", 4, 3, false);
  const auto& rows = InsertionPicture();
  for (size_t i = 0; i < rows.size(); ++i) ui.ShowAt(rows[i], 14, 4 + static_cast<int>(i), true);
  ui.ShowAt(" Hit Return when ready.. ", 26, 23, true);
  ui.CursorOff();
  ui.ReadLine();
  ui.CursorOn();
  ui.ClearWindow();
}

void ShowLinkError(Ui& ui, const std::string& reply, const std::string& openReport) {
  ui.ClearWindow();
  if (reply.size() > 1) {
    ui.ShowAt("MA1000 Error message :-", 2, 19, false);
    // The programmer's own bytes: drawn as glyphs, never acted upon by the terminal.
    ui.ShowDataAt(reply, 2, 20, true);
  }
  ui.ShowAt(" Reset MA1000, check cables and try again.   ", 12, 10, true);
  ui.ShowAt("           Hit a key to continue...          ", 12, 11, true);
  if (!openReport.empty()) ui.ShowAt(openReport, 12, 13, false);
  ui.WaitKey();
}

void ShowCopyInstructions(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("  You may now insert the copy EPROM to program. ", 3, 4, false);
  ui.ShowAt("  When the EPROM is in place, press the GO button ", 3, 5, false);
  ui.ShowAt("  The red LED should flash quickly for 5-10 seconds ", 3, 6, false);
  ui.ShowAt("  then remain on for 20-180 seconds (depending on ", 3, 7, false);
  ui.ShowAt("  EPROM size) on successful completion the MA1000 ", 3, 8, false);
  ui.ShowAt("  will emit a short \"peep\". If a long \"chirp\" sound ", 3, 9, false);
  ui.ShowAt("  is heard an error has ocurred - details of the error ", 3, 10, false);
  ui.ShowAt("  will be shown below. ", 3, 11, false);
  ui.ShowAt("  Repeat the process of replacing the EPROMs with another", 3, 13, false);
  ui.ShowAt("  blank EPROM and push the GO button when ready to make another", 3, 14, false);
  ui.ShowAt("  copy.", 3, 15, false);
  ui.ShowAt("  NOTE: To change EPROM type hit \"C\" ! ", 3, 16, false);
  ui.ShowAt("                 To EXIT hit ESCape...                 ", 3, 18, true);
}

void ShowCopyMessage(Ui& ui, const std::string& text) {
  ui.ShowAt(std::string(71, ' '), 2, 20, false);
  ui.ShowDataAt(text, 2, 20, true);
}

}  // namespace tavir
