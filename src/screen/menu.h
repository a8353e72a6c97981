// The menu: a two-column list of bracketed captions, moved through with the arrow keys
// or an item's key letter (character 4 of its caption), with a help area of up to eight
// lines for the highlighted item, the channel count and the model label.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/radio.h"
#include "screen/ui.h"

namespace tavir {

struct MenuData {
  uint8_t mode = 0;  // 0 RETURN selects, 1 same with the ESC prompt, 2 draw only
  int itemCount = 0;
  std::vector<std::string> items;  // items[0] is item 1
  std::string title;
  std::vector<std::vector<std::string>> helpLines;  // helpLines[0] are item 1's lines

  void Add(std::string caption, std::vector<std::string> help = {}) {
    items.push_back(std::move(caption));
    helpLines.push_back(std::move(help));
    itemCount = static_cast<int>(items.size());
  }
};

// The key letter of a caption: its fourth character.
inline char KeyLetter(const std::string& caption) {
  return caption.size() >= 4 ? caption[3] : 0;
}

// Placement of item i (1-based) in a menu of itemCount items.
int ItemColumn(int i);
int ItemRow(int i, int itemCount);
// The next choice after an arrow key, or choice itself.
int MoveChoice(int code, int choice, int itemCount);

void DrawItem(Ui& ui, const MenuData& data, int i, bool reverse);
void DrawAllItems(Ui& ui, const MenuData& data);
// " RADIO 7340 " ... by model; empty for any other value.
std::string ModelLabel(int radioType);

// What a menu ended with: the item chosen with RETURN, or ESC (item is then the one that was
// highlighted).
struct MenuAnswer {
  int16_t item = 1;
  bool escaped = false;
};

// Runs the menu from the item first highlighted. workingList gives the channel count of the
// help area. A draw-only menu (mode 2) answers first.
MenuAnswer RunMenu(Ui& ui, int16_t first, const MenuData& data, int radioType,
                   const ChannelList& workingList);

// One item of a menu built from data: its number (its place in the menu, from 1), its caption
// and help lines, and what choosing it does.
template <typename Handler>
struct MenuEntry {
  int16_t item;
  std::string caption;
  std::vector<std::string> help;
  Handler handler;
};

// The menu of the entries, in their order.
template <typename Handler>
MenuData MenuDataOf(const std::vector<MenuEntry<Handler>>& entries, std::string title,
                    uint8_t mode = 0) {
  MenuData m;
  m.mode = mode;
  m.title = std::move(title);
  for (const MenuEntry<Handler>& e : entries) m.Add(e.caption, e.help);
  return m;
}

// The entry an answer chose: none after ESC.
template <typename Handler>
const MenuEntry<Handler>* ChosenEntry(const std::vector<MenuEntry<Handler>>& entries,
                                      const MenuAnswer& answer) {
  if (answer.escaped) return nullptr;
  for (const MenuEntry<Handler>& e : entries)
    if (e.item == answer.item) return &e;
  return nullptr;
}

}  // namespace tavir
