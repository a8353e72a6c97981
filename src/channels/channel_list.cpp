/*
 * Keeps channels in a doubly linked list whose head node exists as long as the list does, so
 * inserting and removing need no empty-list case. The free functions move a caller's node pointer
 * along the list. FindChannel needs ascending numbers, so SortList has to run after numbers change
 * and before a search.
 */
#include "channels/channel_list.h"

#include <utility>

namespace tavir {

ChannelList::ChannelList() : head_(new ChannelNode{ChannelRecord::Head(), nullptr, nullptr}) {}

ChannelList::~ChannelList() {
  ClearList();
  delete head_;
}

void ChannelList::NewList() {
  ClearList();
  head_->record = ChannelRecord::Head();
}

void ChannelList::ClearList() {
  ChannelNode* n = head_->next;
  while (n != nullptr) {
    ChannelNode* next = n->next;
    delete n;
    n = next;
  }
  head_->next = nullptr;
}

// Bubble sort that swaps records, not nodes: a node pointer stays valid but may hold another
// channel afterwards. The strict comparison leaves equal numbers alone, without which the loop
// would never end.
void ChannelList::SortList() {
  if (head_->next == nullptr || head_->next->next == nullptr) return;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (ChannelNode* n = head_->next; n->next != nullptr; n = n->next) {
      if (n->next->record.channelNumber < n->record.channelNumber) {
        std::swap(n->record, n->next->record);
        exchanged = true;
      }
    }
  }
}

void InsertAfter(ChannelNode*& ref, RadioType type) {
  auto* node = new ChannelNode{ChannelRecord::Default(type), ref, ref->next};
  // The old neighbour must be relinked before ref->next is overwritten.
  if (ref->next != nullptr) ref->next->prev = node;
  ref->next = node;
  ref = node;
}

void RemoveNode(ChannelNode*& ref, bool& movedForward) {
  ChannelNode* n = ref;
  movedForward = false;
  // A node without prev is the head, which must stay.
  if (n == nullptr || n->prev == nullptr) return;
  if (n->next != nullptr) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    ref = n->next;
    movedForward = true;
  } else {
    n->prev->next = nullptr;
    // Removing the only channel leaves ref on the head.
    ref = n->prev;
  }
  delete n;
}

void FindChannel(int16_t target, ChannelNode*& ref, bool& found) {
  enum class Dir { None, Forward, Backward } dir = Dir::None;
  found = false;
  ChannelNode* c = ref;
  for (;;) {
    const int number = c->record.channelNumber;  // unsigned 16-bit value
    if (target > number) {
      if (c->next == nullptr || dir == Dir::Backward) break;
      c = c->next;
      dir = Dir::Forward;
    } else if (target == number) {
      found = true;
      break;
    } else {
      if (c->prev == nullptr) break;
      // Remembering the direction stops the walk from bouncing between two neighbours. With 10,
      // 20, 30 and target 25, a start at 10 reaches 30 and steps back to 20; a start at 30 stops
      // at 20 too.
      if (dir == Dir::Forward) {
        c = c->prev;
        break;
      }
      c = c->prev;
      dir = Dir::Backward;
    }
  }
  ref = c;
}

int CountChannels(const ChannelNode* node) {
  if (node == nullptr) return 0;
  while (node->prev != nullptr) node = node->prev;
  int count = 0;
  for (const ChannelNode* n = node->next; n != nullptr; n = n->next) ++count;
  return count;
}

bool ChangedSinceEprom(const ChannelList& eprom, uint16_t number, const ChannelRecord& record) {
  ChannelNode* inEprom = eprom.head();
  bool found = false;
  FindChannel(static_cast<int16_t>(number), inEprom, found);
  // When nothing was found, inEprom is only a neighbour, so it must not be compared.
  return !found || !RecordsEqual(record, inEprom->record);
}

}  // namespace tavir
