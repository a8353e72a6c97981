// Channels in memory: a doubly linked list behind a head node that holds no channel
// (channel number 0). After every sort, channel numbers ascend (unsigned) from the head,
// so blank numbers sort last; FindChannel relies on that order.
//
// A list keeps its nodes in a few blocks of its own storage, each as large as all the ones
// before it (32, 32, 64, 128, 256 nodes: 512 for the largest model's 501 channels and the
// head), and reuses the nodes it removes: a full list costs five allocations, not one per
// channel, and a list cleared and filled again none. A node stays where it is until it is
// removed, so pointers to nodes hold as they always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "channels/channel_record.h"

namespace tavir {

class ChannelList;

struct ChannelNode {
  ChannelRecord record;
  ChannelNode* prev = nullptr;
  ChannelNode* next = nullptr;
  ChannelList* list = nullptr;  // the list whose storage holds the node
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
  friend void InsertAfter(ChannelNode*& ref, RadioType type);
  friend void RemoveNode(ChannelNode*& ref, bool& movedForward);

  // A node of the list's storage, made from record, prev and next.
  ChannelNode* Take(const ChannelRecord& record, ChannelNode* prev, ChannelNode* next);
  // A node unlinked from the list goes back to its storage.
  void Give(ChannelNode* node);
  // The nodes of all blocks.
  size_t Capacity() const;

  struct Block {
    ChannelNode* nodes;
    size_t size;
  };
  std::vector<Block> blocks_;
  size_t used_ = 0;               // nodes ever taken from the last block
  ChannelNode* spare_ = nullptr;  // nodes given back, linked by next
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
// channel of that number, or holds one that the model's part keeps otherwise (SameInPart:
// what the part cannot keep is not compared).
bool ChangedSinceEprom(const ChannelList& eprom, uint16_t number, const ChannelRecord& record,
                       RadioType type);

// The records of working that a programming run must write, in the order of working: those
// for which ChangedSinceEprom(eprom, ..., type) is true. One walk through both lists when they are
// sorted, as they are after a decode, a file load or the editor; a step down in working
// searches eprom from the head again, and an eprom list out of order is read through a
// sorted copy, so the answer is always the one of the sorted part.
std::vector<ChannelRecord> ChangedChannels(const ChannelList& working, const ChannelList& eprom,
                                           RadioType type);

}  // namespace tavir
