/*
 * Edits a local copy of the four tone pairs in hertz, one key at a time, and writes it back to the
 * configuration only when ESC is accepted. Each pass of the loop redraws the values, places the
 * cursor on the current one and acts on one key. The arrow keys refuse to leave a value that is
 * not valid. ESC also looks through the working list for channels that use a pair without tones.
 */
#include "screens/config/two_tone_editor.h"

#include <string>
#include <utility>

#include "channels/tones.h"
#include "screen/menu.h"

namespace tavir {

ToneValues DefaultToneValues() {
  return {{{880, 1240}, {880, 1320}, {0, 0}, {0, 0}}};
}

// Places the cursor behind the last digit up to three digits, so 88 gives 2 and 880 gives 3. A
// fourth digit does not move it further: 1240 also gives 3, which puts the cursor on the final 0.
int ToneCursorOffset(int hz) {
  if (hz <= 0) return 0;
  if (hz < 10) return 1;
  if (hz < 100) return 2;
  return 3;
}

namespace {

// Where the editor draws besides the values (kToneFirstRow and the value columns): the title,
// the two lines of instructions, the table's heading and labels, the warning lines of ESC.
constexpr int kLineStart = 1;
constexpr int kTitleRow = 1;
constexpr int kInstructionRow = 3;
constexpr int kTableHeadingColumn = 15;
constexpr int kTableHeadingRow = 6;
constexpr int kLabelColumn = 17;
constexpr int kWarningFirstRow = 18;
constexpr int kWarningLastRow = 20;

void ShowHeading(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("TWO TONE EDIT", kLineStart, kTitleRow, true);
  ui.ShowAt(" Use the arrow keys to change fields, D to restore default frequecies", kLineStart,
            kInstructionRow, false);
  ui.ShowAt(" and ESCape to exit, F1 for help.", kLineStart, kInstructionRow + 1, false);
  ui.ShowAt(" Two Tone Frequency Pairs ", kTableHeadingColumn, kTableHeadingRow, true);
}

// The cells are blanked first because a shorter number does not cover a longer one: after a
// backspace turns 1240 into 124, the old 0 would remain on the screen.
void ShowValues(Ui& ui, const ToneValues& values) {
  for (int p = 0; p < 4; ++p) {
    ui.ShowAt("    ", kToneLowerColumn, kToneFirstRow + p, true);
    ui.ShowAt("    ", kToneHigherColumn, kToneFirstRow + p, true);
  }
  static const char* const kLabels[] = {" T1 = ", " T2 = ", " T3 = ", " T4 = "};
  for (int p = 0; p < 4; ++p) {
    const int row = kToneFirstRow + p;
    ui.ShowAt(kLabels[p], kLabelColumn, row, false);
    // Written in full: a value read from a damaged EPROM may be wider than 16 bits.
    ui.ShowAt(std::to_string(values[p][0]), kToneLowerColumn, row, true);
    ui.ShowAt(std::to_string(values[p][1]), kToneHigherColumn, row, true);
  }
}

void ShowHelp(ProgramState& s, Services& sv) {
  MenuData m;
  m.mode = 1;
  m.title = "SELECT TYPE OF HELP";
  m.Add(" [ ALLOWED FREQ ]",
        {"The Frequencies entered for each Two Tone pair must be between 300 Hz and",
         "2800 Hz. If a single tone is required set the other frequency to zero.",
         "NB: You will not be able to leave a field (using the cursor keys) until",
         "it contains a valid frequency.", "ie. From 300 to 2800 Hz or zero.",
         "Some round off error may occur when EPROMs are read or channel data printed!"});
  m.Add(" [ USABLE KEYS  ]",
        {"The arrow keys are used to select which frequency in which Two Tone pair",
         "is to be edited. The backspace key is used to change an entry.",
         "The letter \"D\" is used to reset all entries to the default frequencies."});
  // The help is read in the menu: neither the item nor ESC asks for more.
  RunMenu(sv.ui, 1, m, s.work.radioType, s.work.workingList);
  // This leaves the work area empty, so the caller has to draw the heading again. The values
  // return with the next pass of the editor's loop.
  sv.ui.ClearWorkArea();
}

// The checks of ESC: true when the editor may end.
bool ExitAllowed(ProgramState& s, Services& sv, const ToneValues& values, int current) {
  Ui& ui = sv.ui;
  // Only the value under the cursor is tested here, since the arrow keys do not let the cursor
  // leave an invalid one.
  bool allowed = IsValidTone(current);
  for (int p = 0; p < 4; ++p) {
    // A pair matters only when both its values are zero and a channel uses it. One tone is enough:
    // 880 and 0 pass without a warning.
    if (values[p][0] != 0 || values[p][1] != 0 || !PairInUse(s.work.workingList, p)) continue;
    const std::string t = "T" + std::to_string(p + 1);
    ui.ErrorBeep();
    ui.ShowAt(
        "   WARNING ! " + t + " is assigned to channel(s) but has no frequencies assigned !  ",
        kLineStart, kWarningFirstRow, true);
    ui.ShowAt(
        " PLEASE correct this by assigning frequencies or remove " + t + " from all channels.",
        kLineStart, kWarningFirstRow + 1, true);
    ui.ShowAt("        HIT ESCape to exit two tone or any other key to continue.            ",
              kLineStart, kWarningLastRow, true);
    int code = 0;
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    // ESC accepts this one warning but does not lift an earlier refusal. Any other key refuses the
    // exit, yet the remaining pairs are still examined and reported.
    if (code != scan::Esc) allowed = false;
  }
  for (int row = kWarningFirstRow; row <= kWarningLastRow; ++row)
    ui.ShowAt(std::string(77, ' '), kLineStart, row, false);
  return allowed;
}

}  // namespace

void TwoToneEditor(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  ShowHeading(ui);
  ToneValues values = LoadToneValues(s.work.configuration.twoTonePairs);
  int pair = 0;   // T1..T4
  int place = 0;  // 0 lower, 1 higher
  for (;;) {
    ShowValues(ui, values);
    // A reference into values, so digits and backspace edit the array in place. It is bound again
    // on each pass, after the arrow keys have changed pair or place.
    int& current = values[pair][place];
    const int column = place == 0 ? kToneLowerColumn : kToneHigherColumn;
    // ShowValues leaves the cursor behind the last text it wrote, so it is placed only after the
    // drawing.
    ui.GotoXY(column + ToneCursorOffset(current), kToneFirstRow + pair);

    int code = 0;
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    if (code != scan::Esc && code != scan::F1 && code != scan::Down && code != scan::Up &&
        code != scan::Left && code != scan::Right)
      s.work.configuration.twoToneChanged = true;

    // The code alone counts, the program's rule: F10 acts as D, and H, P, K, M and ; as the
    // arrows and F1.
    const bool valid = IsValidTone(current);
    switch (code) {
      case 'D':
      case 'd':
        values = DefaultToneValues();
        break;
      case scan::Esc:
        if (ExitAllowed(s, sv, values, current)) {
          // The only place where the edited values reach the configuration. Until then they exist
          // just in the local copy.
          s.work.configuration.twoTonePairs = StoreToneValues(values);
          return;
        }
        break;
      case scan::F1:
        ShowHelp(s, sv);
        ShowHeading(ui);
        break;
      case scan::Up:
      case scan::Down:
        if (!valid) {
          ui.ErrorBeep();
          break;
        }
        // Adding 3 modulo 4 steps back by one without a negative index: from T1 (0) Up goes to T4
        // (3), and from T4 Down goes to T1.
        pair = (pair + (code == scan::Up ? 3 : 1)) % 4;
        break;
      case scan::Right:
        if (!valid) {
          ui.ErrorBeep();
          break;
        }
        // Right runs through the fields in reading order, lower then higher, then the next pair.
        // From the higher value of T4 it wraps to the lower value of T1, and Left goes the same
        // way in reverse.
        if (place == 0) {
          place = 1;
        } else {
          place = 0;
          pair = (pair + 1) % 4;
        }
        break;
      case scan::Left:
        if (!valid) {
          ui.ErrorBeep();
          break;
        }
        if (place == 1) {
          place = 0;
        } else {
          place = 1;
          pair = (pair + 3) % 4;
        }
        break;
      case scan::Backspace:
        // Integer division drops the last digit: 1240 becomes 124, and a single digit becomes 0,
        // which is a valid value.
        current /= 10;
        break;
      default:
        // A digit is appended on the right, so 124 and the key 0 give 1240. From 1000 on further
        // digits are ignored, which keeps typed values at 9999 or below.
        if (code >= '0' && code <= '9' && current < 1000) current = current * 10 + (code - '0');
        break;
    }
  }
}

}  // namespace tavir
