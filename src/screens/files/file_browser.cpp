/*
 * Runs a chooser over a list of entries, one page at a time. The small functions at the top turn
 * an item number into a place on the screen or a key into a new item number, and touch no state.
 * FileBrowser keeps the current item, the page and the help mode, and its local lambdas redraw
 * from these after each key. Items count from 1 over all pages, and 0 means that nothing can be
 * selected. The result goes back through selection, escaped and deleteRequested; deleting the file
 * is left to the caller.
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

// Page 2 starts at 2 * 72 - 71 = 73.
int FirstOnPage(int page) {
  return page * kBrowserPageItems - (kBrowserPageItems - 1);
}
int LastOnPage(int page, int itemCount) {
  return std::min(itemCount, page * kBrowserPageItems);
}

// A name without a dot comes back whole, since find then returns npos.
std::string BaseName(const std::string& fileName) {
  if (fileName.empty() || fileName == " ") return "No Name";
  return fileName.substr(0, fileName.find('.'));
}

}  // namespace

// The columns lie 18 apart, exactly the width of an entry, so neighbouring cells touch without
// overlapping.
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

// Item 5 gives (5 + 3) / 4 + 2 = 4, the second row. The last item of a page has remainder 0, which
// the formula would put on row 2, so it is set to 20. Lists under 299 entries sit one row lower,
// on rows 4 to 21.
int BrowserRow(int n, int itemCount) {
  const int m = n % kBrowserPageItems;
  const int row = m == 0 ? 20 : (m + 3) / 4 + 2;
  return itemCount < 299 ? row + 1 : row;
}

int BrowserPages(int itemCount) {
  return itemCount <= 0 ? 1 : (itemCount - 1) / kBrowserPageItems + 1;
}

// Moves wrap within the page and never leave it. With 10 items, Up from 3 finds the lowest item in
// its column, 7, because 11 is past the end; Down from 7 returns to 1 + (7 - 1) % 4 = 3.
int BrowserMove(int code, int selection, int page, int itemCount) {
  const int first = FirstOnPage(page);
  const int last = LastOnPage(page, itemCount);
  if (last < first) return selection;
  switch (code) {
    case 75:
      return selection <= first ? last : selection - 1;
    case 77:
      return selection >= last ? first : selection + 1;
    case 72: {
      if (selection - 4 >= first) return selection - 4;
      int bottom = selection;
      while (bottom + 4 <= last) bottom += 4;
      return bottom;
    }
    case 80:
      return selection + 4 <= last ? selection + 4 : first + (selection - first) % 4;
    default:
      return selection;
  }
}

std::string BrowserEntryText(const std::string& entry, bool hideExtensions) {
  std::string text = Fit(entry, 18);
  // A dot at index 11 marks the extension, which is cut out together with its three letters; the
  // text behind it moves left.
  if (hideExtensions && text[11] == '.') text.erase(11, 4);
  return text;
}

std::string BrowserPageLine(int page, int itemCount) {
  const int pages = BrowserPages(itemCount);
  return std::to_string(page) + " Of " + std::to_string(pages) +
         (pages == 1 ? " Page  " : " Pages  ") + std::to_string(itemCount) + " Files";
}

void FileBrowser(ProgramState& s, Services& sv, int16_t& selection, const MenuData& menuData,
                 bool& deleteRequested, bool& escaped, bool fileMode, bool hideExtensions) {
  Ui& ui = sv.ui;
  // Bounds the count by the vector as well as by itemCount, so that drawItem never indexes past
  // the items.
  const int count = std::clamp(
      std::min(menuData.itemCount, static_cast<int>(menuData.items.size())), 0, kMaxListedFiles);
  int page = 1;
  int highlighted = 0;

  auto drawItem = [&](int n, bool reverse) {
    ui.ShowDataAt(BrowserEntryText(menuData.items[n - 1], hideExtensions), BrowserColumn(n),
                  BrowserRow(n, count), reverse);
  };
  auto drawPage = [&] {
    ui.GotoStyled(1, 3, false);
    ui.ClearToBottom();
    for (int n = FirstOnPage(page); n <= LastOnPage(page, count); ++n) drawItem(n, false);
    // After a full redraw no item is highlighted. Without this reset, highlight() would repaint an
    // item of the previous page over the new one.
    highlighted = 0;
  };

  // This mode returns before the selection and both flags are touched, so the caller finds them
  // unchanged.
  if (menuData.mode == 2) {
    ui.GotoStyled(1, 3, false);
    ui.ClearToBottom();
    drawPage();
    return;
  }

  deleteRequested = false;
  escaped = false;
  ui.CursorOff();
  ui.ClearPromptLine();
  ui.ClearTitleLine();
  drawPage();
  ui.ShowTitle(menuData.title);

  // Browsing starts on page 1, so a selection of 80 among 100 files is pulled back to 72.
  int current = count == 0 ? 0 : std::clamp<int>(selection, 1, std::min(count, kBrowserPageItems));
  if (current > 0 && current < count && menuData.items[current - 1] == std::string(18, ' '))
    ++current;

  auto highlight = [&] {
    if (current == 0) return;
    if (highlighted != 0 && highlighted != current) drawItem(highlighted, false);
    drawItem(current, true);
    highlighted = current;
  };
  // In file mode one help text serves the whole list. Otherwise the text belongs to the current
  // item, and the size check allows for fewer help entries than items.
  auto showHelp = [&] {
    ui.GotoStyled(1, 3, false);
    ui.ClearToBottom();
    if (fileMode) {
      if (!menuData.helpLines.empty()) {
        int row = 3;
        for (const auto& line : menuData.helpLines[0]) ui.ShowAt(line, 1, row++, false);
      }
      return;
    }
    if (current == 0) return;
    ui.ShowDataAt(menuData.items[current - 1] + " :", 1, 3, false);
    if (static_cast<size_t>(current) <= menuData.helpLines.size()) {
      int row = 4;
      for (const auto& line : menuData.helpLines[current - 1]) ui.ShowAt(line, 1, row++, false);
    }
  };

  highlight();
  const char* const modePrompt = menuData.mode == 1 ? kPromptReturn : kPromptEscape;
  ui.ShowPrompt(modePrompt, true);
  bool promptShown = true;
  bool helpMode = false;

  // Read once before the loop, so the figure stays the same while browsing. A missing drive
  // reports -1, and -1 / 1024 truncates to 0.
  const int64_t freeKiB = fileMode ? FreeDiskBytes(s, sv) / 1024 : 0;
  if (fileMode) {
    ui.ShowAt("Page ", 25, 1, false);
    ui.Write(BrowserPageLine(page, count));
    ui.ShowAt("Space Left ", 54, 1, false);
    ui.ShowAt(std::to_string(freeKiB), 66, 1, false);
    ui.Write(" K ");
  }

  auto showPrompt = [&](const char* text) {
    ui.ShowPrompt(text, true);
    promptShown = true;
  };

  // A flag ends the loop because a break inside the switch leaves only the switch.
  for (bool done = false; !done;) {
    if (fileMode) {
      ui.ShowAt(BrowserPageLine(page, count), 30, 1, false);
      ui.ShowAt(std::to_string(freeKiB), 66, 1, false);
      ui.Write(" K ");
    } else {
      ui.ShowAt("Current filename : ", 40, 1, false);
      ui.ShowDataAt(BaseName(s.currentFileName), 59, 1, false);
    }
    int code = 0;
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    if (promptShown) {
      ui.ClearPromptLine();
      promptShown = false;
    }
    switch (code) {
      case 72:
      case 75:
      case 77:
      case 80:
        if (current == 0) break;
        current = BrowserMove(code, current, page, count);
        if (helpMode)
          showHelp();
        else
          highlight();
        break;
      case 73:
        if (page > 1) {
          --page;
          current = FirstOnPage(page);
          drawPage();
          highlight();
        }
        break;
      case 81:
        // Exactly 72 files fail this test, so no empty second page can be reached.
        if (page * kBrowserPageItems < count) {
          ++page;
          current = FirstOnPage(page);
          drawPage();
          highlight();
        }
        break;
      case 59:
        if (!helpMode) {
          helpMode = true;
          ui.ClearPromptLine();
          showHelp();
        } else {
          showPrompt(kPromptHelp);
        }
        break;
      case 27:
        if (helpMode) {
          helpMode = false;
          ui.GotoStyled(1, 3, false);
          ui.ClearToBottom();
          ui.ClearPromptLine();
          showPrompt(modePrompt);
          // The page must be drawn before the highlight, as drawPage paints all items plain.
          drawPage();
          highlight();
        } else {
          escaped = true;
          done = true;
        }
        break;
      case 13:
        if (helpMode)
          showPrompt(kPromptHelp);
        else
          done = true;
        break;
      // The second key is read here and used up: anything but the same code cancels the request
      // and has no other effect.
      case 83: {
        ui.ErrorBeep();
        ui.ErrorBeep();
        ui.ClearPromptLine();
        ui.ShowPrompt(kPromptDelete, true);
        int again = 0;
        ui.ReadKeyCode(again, extended);
        ui.ClearPromptLine();
        if (again == 83) {
          deleteRequested = true;
          done = true;
        }
        break;
      }
      default:
        showPrompt(helpMode ? kPromptHelp : modePrompt);
        break;
    }
  }

  // The current item is handed back on ESC as well. For an empty list it is 0, whichever key ended
  // the loop, so the caller must not use it as an item number unchecked.
  selection = static_cast<int16_t>(current);
  ui.CursorOn();
  ui.GotoStyled(1, 3, false);
  ui.ClearToBottom();
  ui.ClearPromptLine();
  ui.ClearTitleLine();
}

}  // namespace tavir
