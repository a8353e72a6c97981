#include "channels/channel_list.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include "channels/record_layout.h"

namespace tavir {
namespace {

// Nodes are made in raw storage and never destroyed one by one.
static_assert(std::is_trivially_destructible_v<ChannelNode>);

constexpr size_t kFirstBlockNodes = 32;

}  // namespace

ChannelList::ChannelList() : head_(Take(ChannelRecord::Head(), nullptr, nullptr)) {}

ChannelList::~ChannelList() {
  std::allocator<ChannelNode> storage;
  for (const Block& b : blocks_) storage.deallocate(b.nodes, b.size);
}

ChannelNode* ChannelList::Take(const ChannelRecord& record, ChannelNode* prev, ChannelNode* next) {
  ChannelNode* slot = spare_;
  if (slot != nullptr) {
    spare_ = slot->next;
  } else {
    if (blocks_.empty() || used_ == blocks_.back().size) {
      const size_t size = blocks_.empty() ? kFirstBlockNodes : Capacity();
      blocks_.reserve(blocks_.size() + 1);  // so that the block, once allocated, is kept
      blocks_.push_back(Block{std::allocator<ChannelNode>().allocate(size), size});
      used_ = 0;
    }
    slot = blocks_.back().nodes + used_++;
  }
  return std::construct_at(slot, ChannelNode{record, prev, next, this});
}

size_t ChannelList::Capacity() const {
  size_t nodes = 0;
  for (const Block& b : blocks_) nodes += b.size;
  return nodes;
}

void ChannelList::Give(ChannelNode* node) {
  node->prev = nullptr;
  node->next = spare_;
  node->list = nullptr;
  spare_ = node;
}

void ChannelList::NewList() {
  ClearList();
  head_->record = ChannelRecord::Head();
}

void ChannelList::ClearList() {
  ChannelNode* n = head_->next;
  while (n != nullptr) {
    ChannelNode* next = n->next;
    Give(n);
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
  ChannelNode* node = ref->list->Take(ChannelRecord::Default(type), ref, ref->next);
  if (ref->next != nullptr) ref->next->prev = node;
  ref->next = node;
  ref = node;
}

void RemoveNode(ChannelNode*& ref, bool& movedForward) {
  ChannelNode* n = ref;
  movedForward = false;
  if (n == nullptr || n->prev == nullptr) return;
  if (n->next != nullptr) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    ref = n->next;
    movedForward = true;
  } else {
    n->prev->next = nullptr;
    ref = n->prev;
  }
  n->list->Give(n);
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

bool ChangedSinceEprom(const ChannelList& eprom, uint16_t number, const ChannelRecord& record,
                       RadioType type) {
  ChannelNode* inEprom = eprom.head();
  bool found = false;
  FindChannel(static_cast<int16_t>(number), inEprom, found);
  return !found || !SameInPart(record, inEprom->record, type);
}

std::vector<ChannelRecord> ChangedChannels(const ChannelList& working, const ChannelList& eprom,
                                           RadioType type) {
  // The part's nodes from the head on, in ascending order of number as ChangedSinceEprom's
  // search from the head sees a sorted list (a stable sort, as SortList is).
  std::vector<const ChannelNode*> part;
  for (const ChannelNode* n = eprom.head(); n != nullptr; n = n->next) part.push_back(n);
  auto byNumber = [](const ChannelNode* a, const ChannelNode* b) {
    return a->record.channelNumber < b->record.channelNumber;
  };
  if (!std::is_sorted(part.begin(), part.end(), byNumber))
    std::stable_sort(part.begin(), part.end(), byNumber);

  std::vector<ChannelRecord> changed;
  size_t at = 0;  // the first node of part whose number is not below the last one looked up
  int last = -1;
  for (const ChannelNode* n = working.first(); n != nullptr; n = n->next) {
    const uint16_t number = n->record.channelNumber;
    // The search takes numbers as signed: one above 7FFFh is never found (and a record of
    // the part has only 15 bits for it).
    if (number > 0x7FFF) {
      changed.push_back(n->record);
      continue;
    }
    if (number < last) at = 0;
    last = number;
    while (at + 1 < part.size() && part[at]->record.channelNumber < number) ++at;
    const ChannelRecord& held = part[at]->record;
    if (held.channelNumber != number || !SameInPart(n->record, held, type))
      changed.push_back(n->record);
  }
  return changed;
}

}  // namespace tavir
