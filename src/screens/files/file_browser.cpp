/*
 * Shows a menu as pages of 72 entries and lets the operator pick one by key. The free functions
 * work out placement and movement from 1-based item numbers counted over all pages; the class
 * holds the page, the current item and the item drawn in reverse. Run draws the first page, then
 * passes one key at a time to Key until that returns true, and hands back the result. The menu is
 * held by reference, so it must outlive the browser.
 */
#include "screens/files/file_browser.h"

#include <algorithm>

#include "screens/files/directory.h"

namespace tavir {
namespace {

const char* const kPromptEscape = " Use ARROWS to select,ESC to exit.";
const char* const kPromptReturn = " Use ARROWS, RETURN exits";
const char* const kPromptHelp = " Use ESCape to go back.";
const char* const kPromptDelete = " DELETE this File ? (HIT the DEL key again to delete) ";

// Where the browser draws besides the grid (BrowserColumn, BrowserRow): the work area, a
// help text in it, and the title line's page line, free space and current file name.
constexpr int kWorkAreaRow = 3;
constexpr int kHelpTextRow = 4;  // under the item's name
constexpr int kLineStart = 1;
constexpr int kTitleRow = 1;
constexpr int kPageLabelColumn = 25;
constexpr int kPageLineColumn = 30;  // after "Page "
constexpr int kSpaceLabelColumn = 54;
constexpr int kSpaceColumn = 66;
constexpr int kFileLabelColumn = 40;
constexpr int kFileNameColumn = 59;

// Page 1 starts at item 1 and page 2 at 2 * 72 - 71 = 73.
int FirstOnPage(int page) {
  return page * kBrowserPageItems - (kBrowserPageItems - 1);
}
int LastOnPage(int page, int itemCount) {
  return std::min(itemCount, page * kBrowserPageItems);
}

// Cuts at the first dot; a name without one is returned whole.
std::string BaseName(const std::string& fileName) {
  if (fileName.empty() || fileName == " ") return "No Name";
  return fileName.substr(0, fileName.find('.'));
}

}  // namespace

// Four items fill a row, and as 72 is a multiple of 4, each page starts again in column 1.
int BrowserColumn(int n) {
  switch (n % 4) {
    case 1:
      return 1;
    case 2:
      return 19;
    case 3:
      return 37;
    default:
      return 55;
  }
}

// Items 1 to 4 get (1 + 3) / 4 + 2 = 3, and items 69 to 72 get row 20; item 72 needs the separate
// case because its remainder is 0. Below 299 entries the grid sits one row lower, on rows 4 to 21.
int BrowserRow(int n, int itemCount) {
  const int m = n % kBrowserPageItems;
  const int row = m == 0 ? 20 : (m + 3) / 4 + 2;
  return itemCount < 299 ? row + 1 : row;
}

// An empty list still has one page; 72 entries give 71 / 72 + 1 = 1 page and 73 give 2.
int BrowserPages(int itemCount) {
  return itemCount <= 0 ? 1 : (itemCount - 1) / kBrowserPageItems + 1;
}

// Moves wrap within the page and never turn it. An empty page returns the selection unchanged.
int BrowserMove(int code, int selection, int page, int itemCount) {
  const int first = FirstOnPage(page);
  const int last = LastOnPage(page, itemCount);
  if (last < first) return selection;
  switch (code) {
    case scan::Left:
      return selection <= first ? last : selection - 1;
    case scan::Right:
      return selection >= last ? first : selection + 1;
    case scan::Up: {
      if (selection - 4 >= first) return selection - 4;
      // From the top row, Up steps down the same column to its last item. With 10 items, Up from 2
      // goes by 6 to 10, and Down from 10 comes back to 1 + 9 % 4 = 2.
      int bottom = selection;
      while (bottom + 4 <= last) bottom += 4;
      return bottom;
    }
    case scan::Down:
      return selection + 4 <= last ? selection + 4 : first + (selection - first) % 4;
    default:
      return selection;
  }
}

std::string BrowserEntryText(const std::string& entry, bool hideExtensions) {
  std::string text = Fit(entry, 18);
  // Takes out the dot and the three places after it, so whatever follows the extension moves left.
  if (hideExtensions && text[11] == '.') text.erase(11, 4);
  return text;
}

std::string BrowserPageLine(int page, int itemCount) {
  const int pages = BrowserPages(itemCount);
  return std::to_string(page) + " Of " + std::to_string(pages) +
         (pages == 1 ? " Page  " : " Pages  ") + std::to_string(itemCount) + " Files";
}

FileBrowser::FileBrowser(ProgramState& s, Services& sv, const MenuData& menuData, bool fileMode,
                         bool hideExtensions)
    : s_(s),
      sv_(sv),
      ui_(sv.ui),
      menu_(menuData),
      fileMode_(fileMode),
      hideExtensions_(hideExtensions),
      count_(std::clamp(std::min(menuData.itemCount, static_cast<int>(menuData.items.size())), 0,
                        kMaxListedFiles)),
      modePrompt_(menuData.mode == 1 ? kPromptReturn : kPromptEscape) {}

void FileBrowser::DrawItem(int n, bool reverse) {
  ui_.ShowDataAt(BrowserEntryText(menu_.items[n - 1], hideExtensions_), BrowserColumn(n),
                 BrowserRow(n, count_), reverse);
}

void FileBrowser::DrawPage() {
  ui_.GotoStyled(kLineStart, kWorkAreaRow, false);
  ui_.ClearToBottom();
  for (int n = FirstOnPage(page_); n <= LastOnPage(page_, count_); ++n) DrawItem(n, false);
  // A fresh page has no item in reverse, so Highlight must not redraw an old one that may belong
  // to another page.
  highlighted_ = 0;
}

// Redraws at most two items, the one that loses the highlight and the one that gets it, instead of
// the whole page.
void FileBrowser::Highlight() {
  if (current_ == 0) return;
  if (highlighted_ != 0 && highlighted_ != current_) DrawItem(highlighted_, false);
  DrawItem(current_, true);
  highlighted_ = current_;
}

void FileBrowser::ShowHelp() {
  ui_.GotoStyled(kLineStart, kWorkAreaRow, false);
  ui_.ClearToBottom();
  // In file mode one text, the first, serves the whole list. Otherwise each item has its own,
  // shown under its name.
  if (fileMode_) {
    if (!menu_.helpLines.empty()) {
      int row = kWorkAreaRow;
      for (const auto& line : menu_.helpLines[0]) ui_.ShowAt(line, kLineStart, row++, false);
    }
    return;
  }
  if (current_ == 0) return;
  ui_.ShowDataAt(menu_.items[current_ - 1] + " :", kLineStart, kWorkAreaRow, false);
  if (static_cast<size_t>(current_) <= menu_.helpLines.size()) {
    int row = kHelpTextRow;
    for (const auto& line : menu_.helpLines[current_ - 1])
      ui_.ShowAt(line, kLineStart, row++, false);
  }
}

void FileBrowser::ShowPrompt(const char* text) {
  ui_.ShowPrompt(text, true);
  promptShown_ = true;
}

void FileBrowser::ShowPageLine() {
  ui_.ShowAt("Page ", kPageLabelColumn, kTitleRow, false);
  ui_.Write(BrowserPageLine(page_, count_));
  ui_.ShowAt("Space Left ", kSpaceLabelColumn, kTitleRow, false);
  ui_.ShowAt(std::to_string(freeKiB_), kSpaceColumn, kTitleRow, false);
  ui_.Write(" K ");
}

void FileBrowser::ShowTitleLine() {
  if (fileMode_) {
    ui_.ShowAt(BrowserPageLine(page_, count_), kPageLineColumn, kTitleRow, false);
    ui_.ShowAt(std::to_string(freeKiB_), kSpaceColumn, kTitleRow, false);
    ui_.Write(" K ");
  } else {
    ui_.ShowAt("Current filename : ", kFileLabelColumn, kTitleRow, false);
    ui_.ShowDataAt(BaseName(s_.work.currentFileName), kFileNameColumn, kTitleRow, false);
  }
}

void FileBrowser::TurnPage(int page) {
  page_ = page;
  current_ = FirstOnPage(page_);
  DrawPage();
  Highlight();
}

// ESC ends the browser only outside help. In help it draws the page again, since the help text
// took its place, and keeps the selection.
bool FileBrowser::LeaveHelpOrEscape() {
  if (!helpMode_) {
    result_.escaped = true;
    return true;
  }
  helpMode_ = false;
  ui_.GotoStyled(kLineStart, kWorkAreaRow, false);
  ui_.ClearToBottom();
  ui_.ClearPromptLine();
  ShowPrompt(modePrompt_);
  DrawPage();
  Highlight();
  return false;
}

// Only a second DEL confirms and ends the browser. After another key the browser goes on, and that
// key is used up without acting.
bool FileBrowser::AskDelete() {
  ui_.ErrorBeep();
  ui_.ErrorBeep();
  ui_.ClearPromptLine();
  ui_.ShowPrompt(kPromptDelete, true);
  int again = 0;
  bool extended = false;
  ui_.ReadKeyCode(again, extended);
  ui_.ClearPromptLine();
  result_.deleteRequested = again == scan::Del;
  return result_.deleteRequested;
}

// The code alone counts, the program's rule: H, P, K, M, I, Q, ';' and S act as the arrows,
// Page Up and Down, F1 and Del.
bool FileBrowser::Key(int code) {
  switch (code) {
    case scan::Up:
    case scan::Left:
    case scan::Right:
    case scan::Down:
      if (current_ == 0) break;
      current_ = BrowserMove(code, current_, page_, count_);
      if (helpMode_)
        ShowHelp();
      else
        Highlight();
      break;
    case scan::PgUp:
      if (page_ > 1) TurnPage(page_ - 1);
      break;
    case scan::PgDn:
      // With 73 entries page 1 can turn, as 72 < 73, but page 2 cannot, as 144 is not.
      if (page_ * kBrowserPageItems < count_) TurnPage(page_ + 1);
      break;
    case scan::F1:
      if (!helpMode_) {
        helpMode_ = true;
        ui_.ClearPromptLine();
        ShowHelp();
      } else {
        ShowPrompt(kPromptHelp);
      }
      break;
    case scan::Esc:
      return LeaveHelpOrEscape();
    case scan::Return:
      if (!helpMode_) return true;
      ShowPrompt(kPromptHelp);
      break;
    case scan::Del:
      return AskDelete();
    default:
      ShowPrompt(helpMode_ ? kPromptHelp : modePrompt_);
      break;
  }
  return false;
}

BrowserResult FileBrowser::Run(int16_t selection) {
  result_ = BrowserResult{selection, false, false};
  // This mode returns before any key is read, so the caller has to hold the picture on the screen
  // itself.
  if (menu_.mode == 2) {
    ui_.GotoStyled(kLineStart, kWorkAreaRow, false);
    ui_.ClearToBottom();
    DrawPage();
    return result_;
  }
  ui_.CursorOff();
  ui_.ClearPromptLine();
  ui_.ClearTitleLine();
  DrawPage();
  ui_.ShowTitle(menu_.title);

  // The start is kept on page 1, the page just drawn; 0 stands for an empty list, which Highlight
  // and the arrow keys skip.
  current_ = count_ == 0 ? 0 : std::clamp<int>(selection, 1, std::min(count_, kBrowserPageItems));
  if (current_ > 0 && current_ < count_ && menu_.items[current_ - 1] == std::string(18, ' '))
    ++current_;
  Highlight();
  ShowPrompt(modePrompt_);

  // Read once, before the first key, and not again while the browser runs. The -1 of a missing
  // drive becomes 0 in the whole-number division.
  freeKiB_ = fileMode_ ? FreeDiskBytes(s_.startup, sv_) / 1024 : 0;
  if (fileMode_) ShowPageLine();

  for (bool done = false; !done;) {
    ShowTitleLine();
    int code = 0;
    bool extended = false;
    ui_.ReadKeyCode(code, extended);
    // A prompt lasts until the next key; it goes before Key runs, because Key may show a new one.
    if (promptShown_) {
      ui_.ClearPromptLine();
      promptShown_ = false;
    }
    done = Key(code);
  }

  // The selection is filled in after ESC and DEL too, so callers must look at those flags before
  // they use it.
  result_.selection = static_cast<int16_t>(current_);
  ui_.CursorOn();
  ui_.GotoStyled(kLineStart, kWorkAreaRow, false);
  ui_.ClearToBottom();
  ui_.ClearPromptLine();
  ui_.ClearTitleLine();
  return result_;
}

}  // namespace tavir
