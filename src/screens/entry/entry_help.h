// The help of CHANNEL ENTRY: eleven topics on a two-column grid, each with a few lines of
// text. Some lines follow the transceiver model and option H.
//
// HelpBrowser shows the grid with a topic highlighted; the arrow keys move the highlight, F1
// opens the topic's text, the arrows then move from text to text, ESC goes back to the grid
// and ESC on the grid ends the help. Only the key code counts, so the plain characters M, K,
// H, P and ";" act like Right, Left, Up, Down and F1.
#pragma once

#include "channels/radio.h"
#include "screen/menu.h"
#include "screen/ui.h"

namespace tavir {

inline constexpr int kHelpTopicCount = 11;

// The topics and their lines for a model, with or without option H.
MenuData EntryHelpData(RadioType type, bool optionH);

// Runs the browser from topic; returns with the cursor on, lines 1 and 2 blanked and the
// work area cleared.
void HelpBrowser(Ui& ui, const MenuData& content, int topic);

// Builds the content for the model and runs the browser from startTopic.
void EntryHelp(Ui& ui, RadioType type, bool optionH, int startTopic);

}  // namespace tavir
