// The file browser: a paged chooser of up to 300 entries in four columns of 18 rows
// (72 a page), moved through with the arrow keys and Page Up/Down, with a help mode on F1
// and a delete request on DEL pressed twice. The key code alone decides, so the capital
// letters H, P, K, M, I, Q, S and ";" act as the keys whose scan codes they share. With
// fileMode the title line shows the page and the free space of the channel-file drive;
// without it, the current file name. Mode 2 only draws the first page.
#pragma once

#include <cstdint>
#include <string>

#include "screen/menu.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

inline constexpr int kBrowserPageItems = 72;

// Placement of item n (counted over all pages) on its page.
int BrowserColumn(int n);
int BrowserRow(int n, int itemCount);
int BrowserPages(int itemCount);
// The selection after an arrow key on the given page.
int BrowserMove(int code, int selection, int page, int itemCount);
// The 18 characters drawn for an entry.
std::string BrowserEntryText(const std::string& entry, bool hideExtensions);
// "1 Of 2 Pages  73 Files": the page line behind "Page ".
std::string BrowserPageLine(int page, int itemCount);

// What the operator chose: the entry (1-based, 0 when the list is empty), the delete
// request, or ESC.
struct BrowserResult {
  int16_t selection = 0;
  bool deleteRequested = false;
  bool escaped = false;
};

class FileBrowser {
 public:
  FileBrowser(ProgramState& s, Services& sv, const MenuData& menuData, bool fileMode,
              bool hideExtensions);

  // Runs the browser with entry `selection` highlighted first (on the first page). A menu of
  // mode 2 is only drawn and gives back `selection`.
  BrowserResult Run(int16_t selection);

 private:
  void DrawItem(int n, bool reverse);
  void DrawPage();
  void Highlight();
  void ShowHelp();
  void ShowPrompt(const char* text);
  void ShowPageLine();
  void ShowTitleLine();
  void TurnPage(int page);
  // One key; true when it ends the browser.
  bool Key(int code);
  bool LeaveHelpOrEscape();
  bool AskDelete();

  ProgramState& s_;
  Services& sv_;
  Ui& ui_;
  const MenuData& menu_;
  const bool fileMode_;
  const bool hideExtensions_;
  const int count_;
  const char* modePrompt_;
  int page_ = 1;
  int highlighted_ = 0;
  int current_ = 0;
  bool helpMode_ = false;
  bool promptShown_ = false;
  int64_t freeKiB_ = 0;
  BrowserResult result_;
};

}  // namespace tavir
