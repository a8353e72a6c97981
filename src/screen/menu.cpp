/*
 * Draws a numbered menu in two columns and runs its key loop until RETURN or ESC. RunMenu owns the
 * state: the item the keys have moved to and the one last drawn in reverse. Each move goes through
 * one refresh that rewrites the help area, redraws the old item plain and the new one reversed.
 * Item numbers count from 1, so the vectors are read at i - 1.
 */
#include "screen/menu.h"

#include <algorithm>
#include <cctype>

namespace tavir {
namespace {

const char* const kPromptReturn = " Use ARROWS & RETURN to select item.";
const char* const kPromptEscape = " Use ARROWS, ESCape exits";

// Where a menu draws: the work area from its first row, the channel count, the help area
// (the highlighted item's name, then up to eight lines), the model label.
constexpr int kWorkAreaRow = 3;
constexpr int kLineStart = 1;
constexpr int kCountRow = 11;
constexpr int kHelpNameRow = 14;
constexpr int kHelpFirstRow = 15;
constexpr int kHelpLastRow = 22;
constexpr int kHelpColumn = 2;
constexpr int kModelLabelColumn = 64;
constexpr int kModelLabelRow = 3;

// Only the prompt depends on the mode here: RunMenu's loop takes ESC in mode 0 as well.
const char* ModePrompt(const MenuData& data) {
  return data.mode == 1 ? kPromptEscape : kPromptReturn;
}

void ShowHelp(Ui& ui, const MenuData& data, int h, const ChannelList& workingList) {
  ui.ShowAt("Channels:", kHelpColumn, kCountRow, false);
  ui.Write(std::to_string(CountChannels(workingList.head())));
  ui.ShowAt(std::string(29, ' '), kLineStart, kHelpNameRow, false);
  // An item number outside the list leaves the name row blank and the help rows as they were.
  if (h < 1 || h > static_cast<int>(data.items.size())) return;
  const auto& lines = data.helpLines[h - 1];
  const int count = std::min<int>(static_cast<int>(lines.size()), 8);
  if (count > 0)
    for (int r = kHelpFirstRow; r <= kHelpLastRow; ++r)
      ui.ShowAt(std::string(78, ' '), kLineStart, r, false);
  const std::string& caption = data.items[h - 1];
  // Drops the first three characters and the last one: "ab[Load]" has 8, so 4 are taken from index
  // 3, giving "Load".
  if (caption.size() > 4)
    ui.ShowAt(caption.substr(3, caption.size() - 4), kHelpColumn, kHelpNameRow, false);
  for (int i = 0; i < count; ++i) ui.ShowAt(lines[i], kHelpColumn, kHelpFirstRow + i, false);
}

}  // namespace

int ItemColumn(int i) {
  return i % 2 == 1 ? 1 : 21;
}

// Two items share a row. In a short menu items 1 and 2 are on row 4 and item 5 on row 6; from 299
// items on, the list starts one row higher, on row 3.
int ItemRow(int i, int itemCount) {
  return (i + 1) / 2 + 2 + (itemCount < 299 ? 1 : 0);
}

// Up and Down step by two to stay in the column and change column when they wrap. With n = 5, Up
// from 1 gives 4 and Up from 2 gives 5; Down from 5 gives 2 and Down from 4 gives 1.
int MoveChoice(int code, int choice, int n) {
  switch (code) {
    case scan::Right:
      return choice < n ? choice + 1 : 1;
    case scan::Left:
      return choice == 1 ? n : choice - 1;
    case scan::Up:
      if (choice == 1) return n != 1 ? (n / 2) * 2 : 1;
      if (choice == 2) return n % 2 == 0 ? n - 1 : n;
      return choice - 2;
    case scan::Down:
      if (choice + 1 < n) return choice + 2;
      if (choice % 2 == 1) return n >= 2 ? 2 : 1;
      return 1;
    default:
      return choice;
  }
}

void DrawItem(Ui& ui, const MenuData& data, int i, bool reverse) {
  if (i < 1 || i > static_cast<int>(data.items.size())) return;
  std::string text = data.items[i - 1];
  // Every caption becomes exactly 19 characters, so the reverse bar has one width, a redraw covers
  // the old text, and column 20 stays free between the columns.
  if (text.size() < 19) text.resize(19, ' ');
  if (text.size() >= 20) text.resize(19);
  ui.ShowAt(text, ItemColumn(i), ItemRow(i, data.itemCount), reverse);
}

void DrawAllItems(Ui& ui, const MenuData& data) {
  ui.GotoStyled(kLineStart, kWorkAreaRow, false);
  ui.ClearToBottom();
  const int n = std::min(data.itemCount, 300);
  for (int i = 1; i <= n; ++i) DrawItem(ui, data, i, false);
}

std::string ModelLabel(int radioType) {
  const RadioModel* model = FindModel(radioType);
  return model != nullptr ? model->menuLabel : "";
}

MenuAnswer RunMenu(Ui& ui, int16_t first, const MenuData& data, int radioType,
                   const ChannelList& workingList) {
  // Draw-only returns before the cursor, the prompt and title lines or the keyboard are touched.
  if (data.mode == 2) {
    DrawAllItems(ui, data);
    return MenuAnswer{first, false};
  }
  const int n = data.itemCount;
  ui.CursorOff();
  ui.ClearPromptLine();
  ui.ClearTitleLine();
  DrawAllItems(ui, data);
  ui.ShowTitle(data.title);

  int current = first;
  // 0 means no item is drawn in reverse yet, so the first refresh has none to restore.
  int highlighted = 0;
  auto refresh = [&] {
    ShowHelp(ui, data, current, workingList);
    if (highlighted != current && highlighted != 0) DrawItem(ui, data, highlighted, false);
    DrawItem(ui, data, current, true);
    highlighted = current;
  };
  refresh();
  ui.ShowPrompt(ModePrompt(data), true);
  bool promptShown = true;
  // Keys typed before the menu was up must not choose an item.
  ui.DiscardTypedKeys();

  bool escaped = false;
  int code = 0;
  do {
    const std::string label = ModelLabel(radioType);
    if (!label.empty()) ui.ShowAt(label, kModelLabelColumn, kModelLabelRow, true);
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    if (promptShown) {
      ui.ClearPromptLine();
      promptShown = false;
    }
    // The code alone counts, the program's rule: H, P, K and M move as the arrows do.
    if (IsArrow(code)) {
      current = MoveChoice(code, current, n);
      refresh();
    } else if (code == scan::Esc) {
      ui.ShowPrompt(kPromptReturn, true);
      escaped = true;
      // ESC leaves through the same loop exit as RETURN; only the escaped flag tells them apart.
      code = scan::Return;
    } else if (code == scan::Return) {
      // ends the loop with the highlighted item
    } else if (std::isalpha(code) && code < 128) {
      const char key = static_cast<char>(std::toupper(code));
      // The loop runs to the end, so the last item with the letter wins: if items 2 and 5 share
      // it, 5 is highlighted. A letter only moves the highlight; RETURN still has to choose.
      for (int i = 1; i <= n; ++i)
        if (KeyLetter(data.items[i - 1]) == key) current = i;
      refresh();
    } else {
      ui.ShowPrompt(ModePrompt(data), true);
      promptShown = true;
    }
  } while (code != scan::Return);

  ui.CursorOn();
  ui.GotoStyled(kLineStart, kWorkAreaRow, false);
  ui.ClearToBottom();
  ui.ClearPromptLine();
  ui.ClearTitleLine();
  return MenuAnswer{static_cast<int16_t>(highlighted), escaped};
}

}  // namespace tavir
