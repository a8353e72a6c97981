/*
 * Builds the eleven help topics as one MenuData, fitted to the transceiver model, and runs a key
 * loop that shows them either as a grid or as the text of one topic. EntryHelp joins the two
 * halves: the content is built afresh for each call and handed to the browser, which reads the
 * titles and lines without knowing what they say. One topic number, counted from 1, serves both
 * views, so a move made among the texts shows as the highlight when the grid comes back.
 */
#include "screens/entry/entry_help.h"

#include <string>
#include <vector>

namespace tavir {
namespace {

const char* const kGridPrompt = "Use ARROWS, ESCape exits";
const char* const kTextPrompt = "Use ARROWS for more help,ESCape to go back";

// Where the help draws: a topic's name on the first row of the work area, its lines below.
constexpr int kWorkAreaRow = 3;
constexpr int kTopicTextRow = 4;
constexpr int kLineStart = 1;

// Starts below the title and prompt lines, so those two stay on the screen and have to be cleared
// separately.
void ClearFromRow3(Ui& ui) {
  ui.GotoStyled(kLineStart, kWorkAreaRow, false);
  ui.ClearToBottom();
}

// Topics count from 1, so topic 3 reads items[2] and helpLines[2]. The area is cleared before the
// range check, so a number outside 1 to itemCount leaves it blank instead of reading past the
// lists.
void ShowTopicText(Ui& ui, const MenuData& content, int topic) {
  ClearFromRow3(ui);
  if (topic < 1 || topic > content.itemCount) return;
  ui.ShowAt(content.items[topic - 1] + " :", kLineStart, kWorkAreaRow, false);
  const auto& lines = content.helpLines[topic - 1];
  // At most eight lines are drawn, on rows 4 to 11; a ninth line of a topic would be dropped
  // without notice.
  for (size_t j = 0; j < lines.size() && j < 8; ++j)
    ui.ShowAt(lines[j], kLineStart, kTopicTextRow + static_cast<int>(j), false);
}

// The highlighted item goes on last because it is drawn over its place in the finished grid.
void ShowGrid(Ui& ui, const MenuData& content, int topic) {
  DrawAllItems(ui, content);
  DrawItem(ui, content, topic, true);
}

}  // namespace

// The order of the Add calls gives each topic its number, and startTopic refers to that number, so
// inserting or moving a topic changes what callers open. Odd numbers are the subjects (1
// introduction, 3 channel number, 5 TxRxFreq, 7 RxFreq, 9 and 11 options) and even numbers are the
// key pages.
MenuData EntryHelpData(RadioType type, bool optionH) {
  const RadioModel& model = Model(type);
  const bool family40 = model.shortNumbers;
  const std::string keysHeading = "__K_E_Y_S__           ____K_E_Y___F_U_N_C_T_I_O_N_";
  MenuData m;
  m.mode = 1;
  m.title = "SELECT TYPE OF HELP (USE F1 KEY)";
  m.Add(" Introduction",
        {"Channels are composed of the four fields called Chan, TxRxFreq,RxFreq and",
         "Options Enabled.  The field in which the data is entered appears as a dark ",
         "block. Inside  the  block  a  flashing  cursor indicates the position of ",
         "the next key entry. ESC (escape) key exits from channel entry."});
  m.Add(" Usable keys", {"__K_E_Y_S_            ____K_E_Y___F_U_N_C_T_I_O_N_",
                         "0 to 9                Channel and frequency entry.",
                         "Decimal               Used for frequency entry.", "  point",
                         "Hit down arrow for more key explanations"});
  m.Add(" Chan number entry",
        {"Use the numeric keys 0 to 9 to enter a channel number in the range 1 to " +
             std::to_string(model.limits.maxChannelNumber),
         "inclusive. Duplicate channel numbers are not allowed. The channels are",
         "sorted after CHANNEL ENTRY is exited."});
  m.Add(" Usable keys cont.1", {keysHeading, "BS                    Backspaces within a field.",
                                "SPACE BAR             Blanks on out a key entry.", " ",
                                "Hit down arrow for more key explanations"});
  // The family test comes first, so option H makes no difference to those models: they show
  // 18000.00kHz either way. For the others the upper end is 24000.00kHz, or 23000.00kHz with
  // option H. These ranges are fixed text, unlike the channel number above, which follows
  // model.limits.
  std::string txRange;
  if (family40)
    txRange = "range 2000.00kHz to 18000.00kHz inclusive. If this field is left blank";
  else if (optionH)
    txRange = "range 2000.00kHz to 23000.00kHz inc. (Opt H). If this field is left blank";
  else
    txRange = "range 2000.00kHz to 24000.00kHz inclusive. If this field is left blank";
  m.Add(" TxRxFreq entry",
        {"Use the numeric keys 0 to 9 and decimal point to enter a frequency in the", txRange,
         "then the transmitter is inhibited on this channel."});
  m.Add(" Usable keys cont.2", {keysHeading, "<- arrow              Moves left through fields.",
                                "-> arrow              Moves right through fields.",
                                "TAB                   Moves right through fields.",
                                "Hit down arrow for more key explanations"});
  m.Add(" RxFreq entry",
        {"Use the numeric keys 0 to 9 and decimal point to enter a frequency in the",
         family40 ? "range 1600.00kHz to 18000.00kHz inclusive. If this field is left blank"
                  : "range 250.00kHz to 30000.00kHz inclusive. If this field is left blank",
         "then the Rx frequency is the same as the TxRx freq."});
  m.Add(" Usable keys cont.3", {keysHeading, "UP arrow              Scrolls up through channels.",
                                "DOWN arrow            Scrolls down thru  channels.",
                                "Page Up               Scrolls up 20 channels.",
                                "Page Down             Scrolls down 20 channels.", " ",
                                "Hit down arrow for more key explanations"});
  // Either branch gives three lines and the two common ones follow, so the topic has five lines,
  // within the eight that ShowTopicText draws.
  std::vector<std::string> options;
  if (model.marine) {
    options = {"Available options are E, S, W, L, T1, T2, T3 & T4. If L is not",
               "enabled the default is upper sideband. LU & O are not available",
               "in marine Tcvrs. Only one of the two tone pairs may be enabled on one channel."};
  } else {
    options = {"Available options are E, S, O, W, L, LU, T1, T2, T3 & T4. If L or LU aren`t ",
               "enabled the default is upper sideband. Both L & LU may not be enabled.",
               "Only one of the two tone pairs may be enabled on one channel."};
  }
  options.push_back("Only S OR Two Tone (T1 to T4) are allowed per channel.");
  options.push_back("Lower case input is allowed.");
  m.Add(" Option Enabling", options);
  m.Add(" Usable keys cont.4",
        {"RETURN      Starts a new channel ", "INS         Starts a new channel.",
         "DEL         Deletes a channel.", "ESC         Exits from channel entry.",
         "End of key explanations. "});
  m.Add(" Option Descriptns",
        {"T1, T2, T3, T4 two tone calls with programmable frequencies",
         "Defaults: T1:360Hz, T2:440Hz difference frequencies, T3 & T4 are not set.",
         "LU = Side band is front panel selectable.", "L  = Side band set to lower side band.",
         "S  = Selective Call   E = Emergency 2-tone call",
         "W  = Whistle option   O = Transmit clarifier"});
  return m;
}

// Keeps its whole state in selected, textView and promptShown. Each pass reads one key, removes a
// prompt still showing and lets the key's branch decide whether a prompt returns.
void HelpBrowser(Ui& ui, const MenuData& content, int topic) {
  const int n = content.itemCount;
  // A start topic out of range, such as 0 or 12 with eleven topics, falls back to the first.
  int selected = (topic >= 1 && topic <= n) ? topic : 1;
  bool textView = false;

  ui.CursorOff();
  ui.ClearPromptLine();
  ui.ClearTitleLine();
  ShowGrid(ui, content, selected);
  ui.ShowTitle(content.title);
  ui.ShowPrompt(kGridPrompt, true);
  // Tells the next key that there is a prompt to blank. The arrow branch does not set it again, so
  // the prompt line stays empty while the operator moves about.
  bool promptShown = true;

  for (;;) {
    int code = 0;
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    if (promptShown) {
      ui.ClearPromptLine();
      promptShown = false;
    }
    // The code alone counts, the program's rule: H, P, K, M and ; act as the arrows and F1.
    if (IsArrow(code)) {
      // The new number is held apart from selected because the grid branch must first redraw the
      // old item without highlight; changing selected earlier would leave two items highlighted.
      const int next = MoveChoice(code, selected, n);
      if (textView) {
        selected = next;
        ShowTopicText(ui, content, selected);
      } else {
        DrawItem(ui, content, selected, false);
        selected = next;
        DrawItem(ui, content, selected, true);
      }
    } else if (code == scan::F1) {
      // Within a text F1 changes neither view nor topic and only brings the prompt back.
      if (!textView) {
        textView = true;
        ClearFromRow3(ui);
        ui.ClearPromptLine();
        ShowTopicText(ui, content, selected);
      }
      ui.ShowPrompt(kTextPrompt, true);
      promptShown = true;
    } else if (code == scan::Esc) {
      // ESC steps back one level: from a text to the grid, with the topic last read highlighted,
      // and from the grid out of the loop. This break is the loop's only exit, so the restoring
      // steps below it run on every normal return.
      if (!textView) break;
      textView = false;
      ClearFromRow3(ui);
      ui.ClearPromptLine();
      ui.ShowPrompt(kGridPrompt, true);
      promptShown = true;
      ShowGrid(ui, content, selected);
    } else if (code == scan::Return) {
      ui.ShowPrompt(kTextPrompt, true);
      promptShown = true;
    } else {
      // A key without a meaning here just repeats the prompt that belongs to the current view.
      ui.ShowPrompt(textView ? kTextPrompt : kGridPrompt, true);
      promptShown = true;
    }
  }

  ui.CursorOn();
  ClearFromRow3(ui);
  ui.ClearPromptLine();
  ui.ClearTitleLine();
}

void EntryHelp(Ui& ui, RadioType type, bool optionH, int startTopic) {
  HelpBrowser(ui, EntryHelpData(type, optionH), startTopic);
}

}  // namespace tavir
