// The planning of a programming run on its own, without a screen: which channels, deletion
// marks and configuration records a run writes, and when it stops.
#include "eprom/programming_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/eprom_fixtures.h"

namespace tavir {
namespace {

using test::Numbers;
using test::Records;
using test::View;

// UsedPart adds channels and plans with this model, so the factory plan handed to it must be of
// the same type.
constexpr RadioType kType = Radio7370;

// A part as the verification and the decode leave it, and the operator's work on it.
struct UsedPart {
  // Must stay declared before verified and decoded: members are initialised in declaration order,
  // and both are built from this image.
  EpromImage image;
  // Taken once, at construction. A case that alters image afterwards still plans with the
  // descriptors and write position found before the change.
  test::Verified verified;
  test::Decoded decoded;  // working: the operator's list; eprom: the part's
  // Reaches the planner just when useGlobalFile is set; otherwise Plan passes a null pointer
  // whatever this holds.
  std::vector<uint8_t> globalFile;
  bool useGlobalFile = false;

  explicit UsedPart(const mkimage::FactoryPlan& factory)
      : image(mkimage::BuildFactoryImage(factory)),
        verified(image, factory.type),
        decoded(image, factory.type) {}

  // The reference points into the working list, so a change through it is an edit by the operator.
  // No flag needs setting: the planner notices a changed channel without one. An unknown number
  // throws, which fails the test.
  ChannelRecord& Channel(uint16_t number) {
    for (ChannelNode* n = decoded.working.first(); n != nullptr; n = n->next)
      if (n->record.channelNumber == number) return n->record;
    throw std::runtime_error("no such channel");
  }
  // An existing channel is overwritten in place, so a number never appears twice in the list. For
  // a new one, the search from the head leaves at where the node is to be inserted, and after the
  // insertion at is the node to fill.
  void Add(const ChannelRecord& r) {
    ChannelNode* at = decoded.working.head();
    bool found = false;
    FindChannel(static_cast<int16_t>(r.channelNumber), at, found);
    if (!found) InsertAfter(at, kType);
    at->record = r;
  }
  // Leaves the three traces of a deletion: the node gone from the working list, the number noted,
  // and the flag set that makes the run ask its deletion question. The number is noted even if no
  // node had it.
  void Delete(uint16_t number) {
    for (ChannelNode* n = decoded.working.first(); n != nullptr; n = n->next) {
      if (n->record.channelNumber != number) continue;
      bool forward = false;
      // The loop has to end here, since n is out of the list and its next pointer must not be
      // followed.
      RemoveNode(n, forward);
      break;
    }
    decoded.configuration.deletedChannels.push_back(number);
    decoded.configuration.channelsDeleted = true;
  }
  // The date is fixed so that the test can look for the same one in the decoded image. The model
  // id is the word sum the planned image has to reach.
  ProgrammingPlan Plan() const {
    return PlanProgramming(ProgrammingInput{
        .image = image,
        .descriptors = verified.descriptors,
        .writePos = verified.writePos,
        .lastHeaderPos = verified.lastHeaderPos,
        .workingList = decoded.working,
        .epromList = decoded.eprom,
        .configuration = decoded.configuration,
        .radioType = kType,
        .modelId = ModelIdOf(kType),
        .globalFile = useGlobalFile ? &globalFile : nullptr,
        .now = DateTime{2026, 12, 24, 22, 30, 15},
        .runBefore = nullptr,
    });
  }
};

// Builds seven header bytes and then the data. An id of 6 with length 4 gives 16 16 16 16 06 04 00
// 40 41 42 43, eleven bytes. The length must fit in one byte.
std::vector<uint8_t> GlobalRecord(uint8_t id, int length) {
  std::vector<uint8_t> r = {0x16, 0x16, 0x16, 0x16, id, static_cast<uint8_t>(length), 0x00};
  for (int i = 0; i < length; ++i) r.push_back(static_cast<uint8_t>(0x40 + i));
  return r;
}

ChannelRecord NewChannel(uint16_t number) {
  return mkimage::SampleChannels(kType, 1, 21, number).front();
}

// A planned step cut down to what the table compares. The defaulted equality lets whole vectors be
// compared, and the stream operator lets a failure print them.
struct Step {
  PlanStepKind kind;
  int what;  // the block of MissingBlock, the record id of RecordNotFound
  bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Step& s) {
  return o << "{" << static_cast<int>(s.kind) << ", " << s.what << "}";
}
std::vector<Step> StepsOf(const ProgrammingPlan& p) {
  std::vector<Step> out;
  // Each kind other than MissingBlock reports its recordId, which is why the deletion question is
  // expected as {Q, 0}.
  for (const PlanStep& s : p.steps)
    out.push_back({s.kind, s.kind == PlanStepKind::MissingBlock ? int(s.block) : int(s.recordId)});
  return out;
}

// Where the run stops short of an image to burn.
struct Stop {
  std::optional<BlockType> missing;  // a block to copy is missing
  bool full = false;                 // EPROM FULL
};

struct Case {
  const char* name;
  // Applied to the factory plan before the image is built, whereas edit works on the part after it
  // has been verified and decoded.
  std::function<void(mkimage::FactoryPlan&)> factory;  // the part
  std::function<void(UsedPart&)> edit;                 // the operator's work
  Stop stop;
  std::vector<Step> steps;
  // Compared even when the run stops, unlike written and records below.
  std::vector<uint16_t> marked;
  std::vector<uint16_t> written;
  std::vector<BlockType> records;
};

TEST(ProgrammingPlan, WritesWhatChangedMarksWhatWasDeletedAndStopsWhereTheRunCannotGoOn) {
  constexpr auto Q = PlanStepKind::DeletionQuestion;
  constexpr auto R = PlanStepKind::RecordNotFound;
  constexpr auto M = PlanStepKind::MissingBlock;
  const auto part = [](mkimage::FactoryPlan&) {};
  // Left at its defaults it means no stop: the plan must be burnable.
  const Stop on;
  const Case cases[] = {
      {"nothing changed", part, [](UsedPart&) {}, on, {}, {}, {}, {}},
      {"a new channel", part, [](UsedPart& p) { p.Add(NewChannel(40)); }, on, {}, {}, {40}, {}},
      {"a changed channel",
       part,
       [](UsedPart& p) { p.Channel(3).rxKHz = 5000; },
       on,
       {},
       {},
       {3},
       {}},
      {"a deleted channel", part, [](UsedPart& p) { p.Delete(2); }, on, {{Q, 0}}, {2}, {}, {}},
      {"a deleted channel entered again as it was",
       part,
       [](UsedPart& p) {
         // Copied, not referenced, because Delete removes the node that holds it.
         const ChannelRecord r = p.Channel(2);
         p.Delete(2);
         p.Add(r);
       },
       on,
       {{Q, 0}},
       {},
       {},
       {}},
      {"a deleted channel entered again changed",
       part,
       [](UsedPart& p) {
         // Channel 2 is in the working list again, so it gets no deletion mark; it differs from
         // the part's record, so it is written anew.
         ChannelRecord r = p.Channel(2);
         p.Delete(2);
         r.txKHz = 7000;
         p.Add(r);
       },
       on,
       {{Q, 0}},
       {},
       {2},
       {}},
      {"a blank row inserted and deleted again",
       part,
       [](UsedPart& p) { p.decoded.configuration.channelsDeleted = true; },
       on,
       {{Q, 0}},
       {},
       {},
       {}},
      {"a deletion beside a deleted channel not on the part",
       part,
       [](UsedPart& p) {
         // Both numbers are noted as deleted, but 77 has no record on the part to mark, so 4 alone
         // is expected.
         p.Delete(4);
         p.decoded.configuration.deletedChannels.push_back(77);
       },
       on,
       {{Q, 0}},
       {4},
       {},
       {}},
      {"the general record changed",
       part,
       [](UsedPart& p) { p.decoded.configuration.generalChanged = true; },
       on,
       {},
       {},
       {},
       {BlockGeneral}},
      {"the two-tone pairs changed",
       part,
       [](UsedPart& p) { p.decoded.configuration.twoToneChanged = true; },
       on,
       {},
       {},
       {},
       {BlockTwoTone}},
      {"a part not decoded",
       part,
       [](UsedPart& p) { p.decoded.configuration.epromDecoded = false; },
       on,
       {},
       {},
       {},
       {BlockGeneral, BlockTwoTone, BlockSelcall, BlockSelresp}},
      {"a global file with a NAC record and none of response",
       part,
       [](UsedPart& p) {
         // Four records of 11 bytes each. Id 7 is left out: the plan reports it twice and still
         // writes a BlockSelresp record.
         for (uint8_t id : {2, 4, 5, 6})
           for (uint8_t b : GlobalRecord(id, 4)) p.globalFile.push_back(b);
         p.useGlobalFile = true;
         p.decoded.configuration.configFromFile = true;
       },
       on,
       {{R, 7}, {R, 7}},
       {},
       {},
       {BlockGeneral, BlockTwoTone, BlockSelcall, BlockNac, BlockSelresp}},
      {"no history block",
       [](mkimage::FactoryPlan& s) { s.omit = {BlockHistory}; },
       [](UsedPart& p) { p.Add(NewChannel(40)); },
       Stop{BlockHistory},
       {{M, BlockHistory}},
       {},
       {},
       {}},
      {"no NAC block for the file's NAC record",
       [](mkimage::FactoryPlan& s) { s.omit = {BlockNac}; },
       [](UsedPart& p) {
         // The deletion is dealt with first, so its question and mark are in the plan although the
         // run stops later. Ids 2, 4 and 5 are reported as not found, then 6 is found but has no
         // block to go to. Id 7 is not reached.
         p.Delete(2);
         p.globalFile = GlobalRecord(6, 4);
         p.useGlobalFile = true;
         p.decoded.configuration.configFromFile = true;
       },
       Stop{BlockNac},
       {{Q, 0}, {R, 2}, {R, 4}, {R, 5}, {M, BlockNac}},
       {2},
       {},
       {}},
      {"EPROM FULL: the run passes the image end",
       [](mkimage::FactoryPlan& s) { s.chainStart = 0x7A00; },
       [](UsedPart& p) {
         // A chain starting at 0x7A00 has 0x600 = 1536 bytes up to the image end at 0x8000, and
         // 100 further channels do not fit in what is left.
         for (const ChannelRecord& r : mkimage::SampleChannels(kType, 100, 6, 100)) p.Add(r);
       },
       Stop{std::nullopt, true},
       {},
       {},
       {},
       {}},
      {"EPROM FULL: the terminator over a programmed byte",
       part,
       [](UsedPart& p) {
         // The changed byte lies where byte 9 of the terminator record belongs. That byte is 0xFF,
         // and burning can clear bits but not set them, so it cannot go over 0x7F.
         const int terminator =
             p.verified.writePos + kHistorySlots * p.verified[BlockHistory].itemSize;
         p.image[terminator + kHeaderSize + 9] = 0x7F;
       },
       Stop{std::nullopt, true},
       {},
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case, so no edit carries over to the next.
    mkimage::FactoryPlan factory = test::FactoryOf(kType, mkimage::SampleChannels(kType, 8, 3));
    c.factory(factory);
    UsedPart part(factory);
    // The altered parts must pass verification too, or the plan would rest on meaningless
    // descriptors. A failed assertion ends the whole test, not just this case.
    ASSERT_EQ(part.verified.result.failedStep, 0);
    c.edit(part);
    const ProgrammingPlan plan = part.Plan();

    EXPECT_EQ(StepsOf(plan), c.steps);
    EXPECT_EQ(plan.missingBlock, c.stop.missing);
    EXPECT_EQ(plan.full, c.stop.full);
    EXPECT_EQ(plan.channelsMarked, c.marked);
    // A stopped run has no image to examine, so the checks below are skipped.
    if (c.stop.missing || c.stop.full) {
      EXPECT_FALSE(plan.Burnable());
      continue;
    }
    std::vector<uint16_t> written;
    for (const ChannelRecord& r : plan.channelsWritten) written.push_back(r.channelNumber);
    EXPECT_EQ(written, c.written);
    std::vector<BlockType> records;
    for (const PlannedRecord& r : plan.records) records.push_back(r.type);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(plan.marksDeletions, !c.marked.empty());
    ASSERT_TRUE(plan.Burnable());

    // The image as the next READ EPROM sees it: burnable over the part, verified, and it
    // decodes to the operator's channels (those deleted gone), dated by the run.
    EpromImage after = plan.build.image;
    // An EPROM cell can be programmed from 1 to 0 but goes back to 1 only by erasing the whole
    // part.
    EXPECT_TRUE(OnlyClearsBits(View(part.image), View(after)));
    EXPECT_EQ(ImageWordSum(View(after)), ModelIdOf(kType));
    const test::Verified again(after, kType);
    EXPECT_EQ(again.result.failedStep, 0);
    // The write position the planner predicts must be the one a fresh verification finds, because
    // the next run starts from it.
    EXPECT_EQ(again.writePos, plan.build.writePos);
    test::Decoded read(after, kType);
    EXPECT_EQ(Records(read.working), Records(part.decoded.working));
    ASSERT_FALSE(read.out.info.dates.empty());
    // The run's date is the newest entry and therefore the last.
    EXPECT_EQ(read.out.info.dates.back(), DateText(DateTime{2026, 12, 24, 22, 30, 15}));
    // Only what the run writes changed: behind the old write position, the deletion marks,
    // the history's count byte and slot, and the link of the last header.
    for (int i = 0; i < part.verified.writePos; ++i) {
      if (part.image[i] == after[i]) continue;
      // A deletion mark clears the top bit and nothing else: channel 2, stored as 80 02, becomes
      // 00 02.
      const bool mark = (part.image[i] & 0x80) != 0 && after[i] == (part.image[i] & 0x7F);
      // Allowed from the start of the history block to the end of the slot used, which is the date
      // and the two bytes of the compensation word.
      const bool history =
          i >= part.verified[BlockHistory].blockPos && i < plan.historySlot + kDateBytes + 2;
      const bool link =
          i == part.verified.lastHeaderPos + 1 || i == part.verified.lastHeaderPos + 2;
      EXPECT_TRUE(mark || history || link) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace tavir

namespace tavir {
namespace {

// The radio's order and serial numbers through a run that writes the general record for a
// reason of its own, on every model: numbers never typed are the ones the part's last
// general record holds; typed numbers, blanks too, are written as typed; a part whose
// general block holds no record has none to give, and its record gets the dashes.
TEST(ProgrammingPlan, AGeneralRecordWrittenForAnotherReasonKeepsThePartsNumbers) {
  // Exactly 20 characters, and the serial number exactly 10, so both fill their fields and compare
  // without padding.
  const std::string partOrder = "ORDER 4711 RADIO 2/9";
  const std::string partSerial = "SN 0815-AB";
  struct Case {
    const char* name;
    std::function<void(ConfigurationRecords&)> edit;
    bool useGlobalFile = false;
    bool generalWithoutRecord = false;
    // The word "part" is a marker, replaced by partOrder or partSerial at the comparison.
    std::string order, serial;  // in the record written; "part": the part's
  };
  const Case cases[] = {
      {"option SN switched",
       [](ConfigurationRecords& c) {
         // Switching the option gives the run a reason to write the general record while both
         // numbers stay untyped.
         c.optionSN = !c.optionSN;
         c.generalChanged = true;
       },
       false, false, "part", "part"},
      {"a global configuration file", [](ConfigurationRecords&) {}, true, false, "part", "part"},
      {"the order number typed",
       [](ConfigurationRecords& c) {
         c.orderNumber = Fit("NEW ORDER", 20);
         c.generalChanged = true;
       },
       false, false, "NEW ORDER           ", "part"},
      {"both typed blank",
       [](ConfigurationRecords& c) {
         // Spaces are a typed value, distinct from the untyped placeholder, so they replace the
         // part's numbers.
         c.orderNumber = std::string(20, ' ');
         c.serialNumber = std::string(10, ' ');
         c.optionSN = !c.optionSN;
         c.generalChanged = true;
       },
       false, false, std::string(20, ' '), std::string(10, ' ')},
      {"the serial number typed",
       [](ConfigurationRecords& c) {
         c.serialNumber = Fit("R77", 10);
         c.generalChanged = true;
       },
       false, false, "part", "R77       "},
      {"a part without a general record", [](ConfigurationRecords&) {}, false, true,
       kUntypedOrderNumber, kUntypedSerialNumber},
  };
  for (RadioType type : test::kAllModels) {
    for (const Case& c : cases) {
      const std::string where = std::string(ModelName(type)) + ", " + c.name;
      mkimage::FactoryPlan factory = test::FactoryOf(type, mkimage::SampleChannels(type, 3, 5));
      factory.configuration.orderNumber = partOrder;
      factory.configuration.serialNumber = partSerial;
      mkimage::FactoryLayout layout;
      EpromImage image = mkimage::BuildFactoryImage(factory, &layout);
      // Zeroing this byte of the last general block leaves it with no record. The word sum is kept
      // because the part must still pass verification below.
      if (c.generalWithoutRecord)
        test::SetKeepingSum(image, layout.lastBlock.at(BlockGeneral) + 5, 0);
      const test::Verified verified(image, type);
      ASSERT_EQ(verified.result.failedStep, 0) << where;
      test::Decoded decoded(image, type);
      // Without a general record the part does not count as decoded. That alone makes the run
      // write one, which is why this case needs no edit.
      ASSERT_EQ(decoded.configuration.epromDecoded, !c.generalWithoutRecord) << where;
      c.edit(decoded.configuration);
      // The data runs 0x40, 0x41 and so on, unlike either number of the part, so copying the
      // file's bytes into the number fields would be caught.
      const std::vector<uint8_t> global = GlobalRecord(2, 34);
      if (c.useGlobalFile) decoded.configuration.configFromFile = true;
      const ProgrammingPlan plan = PlanProgramming(ProgrammingInput{
          .image = image,
          .descriptors = verified.descriptors,
          .writePos = verified.writePos,
          .lastHeaderPos = verified.lastHeaderPos,
          .workingList = decoded.working,
          .epromList = decoded.eprom,
          .configuration = decoded.configuration,
          .radioType = type,
          .modelId = ModelIdOf(type),
          .globalFile = c.useGlobalFile ? &global : nullptr,
          .now = DateTime{2027, 1, 3, 10, 0, 0},
          .runBefore = nullptr,
      });
      ASSERT_TRUE(plan.Burnable()) << where;
      // Points into plan.records, so it is valid only as long as plan is.
      const PlannedRecord* general = nullptr;
      for (const PlannedRecord& r : plan.records)
        if (r.type == BlockGeneral) general = &r;
      ASSERT_NE(general, nullptr) << where;
      // The record opens with the order number at 0 to 19, followed by the serial number at 20 to
      // 29.
      const auto at = plan.build.image.begin() + general->offset;
      EXPECT_EQ(std::string(at, at + 20), c.order == "part" ? partOrder : c.order) << where;
      EXPECT_EQ(std::string(at + 20, at + 30), c.serial == "part" ? partSerial : c.serial) << where;
    }
  }
}

}  // namespace
}  // namespace tavir
