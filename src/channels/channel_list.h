// Channels in memory: a doubly linked list behind a head node that holds no channel
// (channel number 0). After every sort, channel numbers ascend (unsigned) from the head,
// so blank numbers sort last; FindChannel relies on that order.
#pragma once

#include <cstdint>

#include "channels/channel_record.h"

namespace tavir {

struct ChannelNode {
  ChannelRecord record;
  ChannelNode* prev = nullptr;
  ChannelNode* next = nullptr;
};

class ChannelList {
 public:
  ChannelList();
  ~ChannelList();
  ChannelList(const ChannelList&) = delete;
  ChannelList& operator=(const ChannelList&) = delete;

  ChannelNode* head() const { return head_; }
  ChannelNode* first() const { return head_->next; }
  bool empty() const { return head_->next == nullptr; }

  // Removes every channel node and gives the list a new empty head.
  void NewList();
  // Removes every channel node; the head stays.
  void ClearList();
  // Sorts by channel number (unsigned), exchanging records between nodes.
  void SortList();

 private:
  ChannelNode* head_;
};

// A new node with the model's defaults, linked right after ref; ref moves to it.
void InsertAfter(ChannelNode*& ref, RadioType type);
// Unlinks and frees ref (never the head). ref moves to the next node (movedForward true)
// or, for the last node, to the previous one (movedForward false).
void RemoveNode(ChannelNode*& ref, bool& movedForward);
// Walks from ref towards target; on return ref is the stop node: the node found, or the
// node after which a channel of that number belongs.
void FindChannel(int16_t target, ChannelNode*& ref, bool& found);
// Number of channel nodes in the list of any node (the head is not counted).
int CountChannels(const ChannelNode* node);

// True when a programming run must write record as channel number: eprom (sorted) holds no
// channel of that number, or holds one that differs by the bytes an EPROM keeps.
bool ChangedSinceEprom(const ChannelList& eprom, uint16_t number, const ChannelRecord& record);

}  // namespace tavir
