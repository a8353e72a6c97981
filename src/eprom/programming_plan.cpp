#include "eprom/programming_plan.h"

#include <algorithm>
#include <string>

#include "eprom/image_decoder.h"

namespace tavir {
namespace {

// The channel numbers with a live record in the image.
std::vector<uint16_t> LiveChannels(const EpromImage& image, RadioType type) {
  EpromImage copy(image.begin(), image.begin() + kImageSize);
  ChannelList working, eprom;
  ConfigurationRecords configuration;
  std::string id;
  DecodeImage(ImageSpan(copy.data(), kImageSize), type, false,
              DecodeTarget{working, eprom, configuration, id});
  std::vector<uint16_t> numbers;
  for (const ChannelNode* n = eprom.first(); n != nullptr; n = n->next)
    numbers.push_back(n->record.channelNumber);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

class Planner {
 public:
  Planner(const ProgrammingInput& in, ProgrammingPlan& plan) : in_(in), p_(plan), b_(plan.build) {}

  void Run() {
    const ConfigurationRecords& c = in_.configuration;
    partTookRun_ = in_.runBefore != nullptr && PartHoldsRun(in_.image, *in_.runBefore);
    b_ = StartBuild(in_.image, in_.descriptors, in_.writePos, in_.lastHeaderPos);
    // A record asked for only by its change flag that the part holds already, byte for
    // byte, is not written again (a run that completed although its reply was lost).
    const bool forced = !c.epromDecoded || c.configFromFile;
    const bool generalHeld = PartHolds(BlockGeneral, GeneralBytes());
    const bool twoToneHeld = PartHolds(BlockTwoTone, TwoToneRecord(c.twoTonePairs));
    const bool general = forced || (c.generalChanged && !generalHeld);
    const bool twoTone = forced || (c.twoToneChanged && !twoToneHeld);
    const bool selcall = !c.epromDecoded || c.configFromFile;
    if (!HasBlock(BlockChannels) || !HasBlock(BlockHistory) ||
        (general && !HasBlock(BlockGeneral)) || (twoTone && !HasBlock(BlockTwoTone)) ||
        (selcall && (!HasBlock(BlockSelcall) || !HasBlock(BlockSelresp))))
      return;

    if (c.channelsDeleted) {
      p_.steps.push_back(PlanStep{PlanStepKind::DeletionQuestion, BlockChannels, 0});
      MarkDeletedChannels();
    }

    // The changed channels in ascending order, in blocks of at most 255 records.
    p_.channelsWritten = ChangedChannels(in_.workingList, in_.epromList, in_.radioType);
    BlockDescriptor& channels = b_.descriptors[DescriptorIndex(BlockChannels)];
    for (size_t from = 0; from < p_.channelsWritten.size(); from += 255) {
      const size_t chunk = std::min<size_t>(255, p_.channelsWritten.size() - from);
      channels.count = static_cast<uint8_t>(chunk);
      AppendBlock(b_, channels);
      for (size_t i = from; i < from + chunk; ++i) {
        const EncodedChannel record = EncodeChannel(p_.channelsWritten[i], in_.radioType);
        WriteImage(b_, b_.writePos, record.data(), kChannelRecordBytes, false);
        b_.writePos += kChannelRecordBytes;
      }
    }

    if (general) WriteRecord(BlockGeneral, 1, GeneralBytes(), 2, 31);
    if (twoTone) WriteRecord(BlockTwoTone, 1, TwoToneRecord(c.twoTonePairs), 4, 17);
    if (selcall) {
      WriteRecord(BlockSelcall, 1, SelcallRecord(in_.radioType), 5, 1);
      int nac = 0;
      if (!LookUp(6, 1, nullptr, nac)) nac = 0;
      if (nac != 0) {
        if (!HasBlock(BlockNac)) return;
        WriteRecord(BlockNac, static_cast<uint8_t>(nac / 2),
                    std::vector<uint8_t>(static_cast<size_t>(nac), 0xFF), 6, 1);
      }
    }

    p_.stepsBeforeHistory = p_.steps.size();
    if (partTookRun_ && p_.channelsWritten.empty() && p_.records.empty() && !p_.marksDeletions) {
      p_.partHoldsRun = true;
      return;
    }
    const int compensation = UseHistorySlot(b_, in_.now);
    p_.historyDate = in_.now;
    p_.historySlot = compensation - kCompensationOffset;

    if (selcall) {
      int length = 0;
      if (!LookUp(7, 1, nullptr, length)) length = 6;
      WriteRecord(BlockSelresp, static_cast<uint8_t>(length / 2), SelrespRecord(), 7, 1);
    }

    channels.count = 1;
    AppendBlock(b_, channels);
    p_.terminatorOffset = b_.writePos;
    const EncodedChannel terminator = TerminatorRecord();
    WriteImage(b_, b_.writePos, terminator.data(), kChannelRecordBytes, true);
    b_.writePos += kChannelRecordBytes;

    WriteCompensation(b_, compensation, in_.modelId);
    p_.full = b_.epromFull || b_.overrun;
    if (p_.full) return;

    // A burnt part cannot be taken back: only an image the part can take (bits that go
    // from 1 to 0) whose sum is the model's may be sent.
    const ImageView before(in_.image.data(), kImageSize);
    const ImageView after(b_.image.data(), kImageSize);
    p_.checkPassed = OnlyClearsBits(before, after) && ImageWordSum(after) == in_.modelId;
  }

 private:
  // A chain without a block of a type the run appends gives no size reference to copy:
  // such an EPROM is not programmed.
  bool HasBlock(BlockType t) {
    if (b_.descriptors[DescriptorIndex(t)].present) return true;
    p_.steps.push_back(PlanStep{PlanStepKind::MissingBlock, t, 0});
    p_.missingBlock = t;
    return false;
  }

  // The deleted channels not entered again get their live records marked dead in the image
  // being built. Only the image changes: the lists and the configuration are the
  // operator's.
  void MarkDeletedChannels() {
    ConfigurationRecords marking = in_.configuration;
    marking.deletedChannels = ChannelsToKill(in_.configuration, in_.workingList);
    if (marking.deletedChannels.empty()) return;
    const EpromImage unmarked(b_.image.begin(), b_.image.begin() + kImageSize);
    ChannelList working, eprom;
    std::string id;
    DecodeImage(ImageSpan(b_.image.data(), kImageSize), in_.radioType, true,
                DecodeTarget{working, eprom, marking, id});
    if (std::equal(unmarked.begin(), unmarked.end(), b_.image.begin())) return;
    p_.marksDeletions = true;
    const std::vector<uint16_t> live = LiveChannels(unmarked, in_.radioType);
    const std::vector<uint16_t> still = LiveChannels(b_.image, in_.radioType);
    std::set_difference(live.begin(), live.end(), still.begin(), still.end(),
                        std::back_inserter(p_.channelsMarked));
  }

  // The general record of the run. An order or serial number never typed (still its reset
  // value) is the one the part's last general record holds: a run that writes the record
  // for another reason (option SN, a global configuration file, a part without one decoded)
  // keeps the radio's numbers. A part without a general record keeps the dashes.
  std::vector<uint8_t> GeneralBytes() const {
    const ConfigurationRecords& c = in_.configuration;
    std::vector<uint8_t> record = GeneralRecord(c, in_.radioType);
    const BlockDescriptor& d = in_.descriptors[DescriptorIndex(BlockGeneral)];
    if (!d.present || d.count == 0) return record;
    const long at =
        static_cast<long>(d.blockPos) + kHeaderSize + static_cast<long>(d.count - 1) * d.itemSize;
    if (d.itemSize < 30 || !InImage(at, 30)) return record;
    const auto held = in_.image.begin() + at;
    if (c.orderNumber == kUntypedOrderNumber) std::copy(held, held + 20, record.begin());
    if (c.serialNumber == kUntypedSerialNumber)
      std::copy(held + 20, held + 30, record.begin() + 20);
    return record;
  }

  // Whether the last record of the type in the part's image is record, byte for byte, on a
  // part read again after a run that reached it.
  bool PartHolds(BlockType t, const std::vector<uint8_t>& record) const {
    if (!partTookRun_) return false;
    const BlockDescriptor& d = in_.descriptors[DescriptorIndex(t)];
    if (!d.present || d.count == 0) return false;
    const long at =
        static_cast<long>(d.blockPos) + kHeaderSize + static_cast<long>(d.count - 1) * d.itemSize;
    if (!InImage(at, static_cast<long>(record.size()))) return false;
    return std::equal(record.begin(), record.end(), in_.image.begin() + at);
  }

  // The global file's first record of the id, into record from startByte (counting from
  // 1). A file that holds none is a notice of the run; no file is none found, silently.
  bool LookUp(uint8_t id, int startByte, EpromRecord* record, int& length) {
    length = 0;
    if (in_.globalFile == nullptr) return false;
    EpromRecord scratch{};
    if (ScanGlobalRecord(*in_.globalFile, id, record ? *record : scratch, startByte, length))
      return true;
    length = 0;
    p_.steps.push_back(PlanStep{PlanStepKind::RecordNotFound, BlockChannels, id});
    return false;
  }

  // A configuration record: its defaults, then the global file's record of the id from
  // startByte on when the file holds one.
  void WriteRecord(BlockType type, uint8_t count, const std::vector<uint8_t>& defaults, uint8_t id,
                   int startByte) {
    EpromRecord record;
    record.fill(0xFF);
    std::copy(defaults.begin(), defaults.end(), record.begin());
    int length = 0;
    const bool found = LookUp(id, startByte, &record, length);
    if (!found) length = static_cast<int>(defaults.size());
    BlockDescriptor& d = b_.descriptors[DescriptorIndex(type)];
    d.count = count;
    AppendBlock(b_, d);
    p_.records.push_back(PlannedRecord{type, b_.writePos, length, found});
    WriteImage(b_, b_.writePos, record.data(), length, false);
    b_.writePos += length;
  }

  const ProgrammingInput& in_;
  ProgrammingPlan& p_;
  ImageBuild& b_;
  bool partTookRun_ = false;
};

}  // namespace

bool PartHoldsRun(const EpromImage& part, const RunSent& run) {
  const size_t n = static_cast<size_t>(kImageSize);
  if (part.size() < n || run.before.size() < n || run.sent.size() < n) return false;
  bool took = false;
  for (size_t i = 0; i < n; ++i) {
    took = took || part[i] != run.before[i];
    if (run.sent[i] != run.before[i] && part[i] != run.sent[i]) return false;
  }
  return took;
}

std::vector<uint16_t> ChannelsToKill(const ConfigurationRecords& c, const ChannelList& working) {
  // One entered again stays alive and is written only when it differs from the part, as
  // any other channel; so a run repeated on a part that holds it already kills and writes
  // nothing twice.
  std::vector<uint16_t> kill;
  for (uint16_t number : c.deletedChannels) {
    bool entered = false;
    for (const ChannelNode* n = working.first(); n != nullptr && !entered; n = n->next)
      entered = n->record.channelNumber == number;
    if (!entered) kill.push_back(number);
  }
  return kill;
}

ProgrammingPlan PlanProgramming(const ProgrammingInput& in) {
  ProgrammingPlan plan;
  Planner(in, plan).Run();
  return plan;
}

const char* BlockName(BlockType t) {
  switch (t) {
    case BlockChannels:
      return "channel";
    case BlockGeneral:
      return "general";
    case BlockHistory:
      return "history";
    case BlockTwoTone:
      return "two-tone";
    case BlockSelcall:
      return "selective call";
    case BlockNac:
      return "NAC";
    case BlockSelresp:
      return "response";
    default:
      return "";
  }
}

}  // namespace tavir
