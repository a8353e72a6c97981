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
// The selection after an arrow key (codes 72, 75, 77, 80) on the given page.
int BrowserMove(int code, int selection, int page, int itemCount);
// The 18 characters drawn for an entry.
std::string BrowserEntryText(const std::string& entry, bool hideExtensions);
// "1 Of 2 Pages  73 Files": the page line behind "Page ".
std::string BrowserPageLine(int page, int itemCount);

void FileBrowser(ProgramState& s, Services& sv, int16_t& selection, const MenuData& menuData,
                 bool& deleteRequested, bool& escaped, bool fileMode, bool hideExtensions);

}  // namespace tavir
