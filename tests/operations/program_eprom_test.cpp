/*
 * Runs the EPROM programming operation without a device and checks the image it would burn. The
 * fixture builds a factory image, decodes it into a working list, lets a test edit that list, and
 * captures the image passed to a fake device call. Load has to come before Program, because it
 * takes the snapshot from which expected block positions and changed bytes are measured. New
 * blocks are expected from the old write position on, linked behind the header that used to be
 * last. Runs that are refused or fail must leave the image in the state equal to the snapshot.
 */
#include "operations/program_eprom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "eprom/image_builder.h"
#include "operations/decode_eprom.h"
#include "operations/verified_image.h"
#include "operations/verify.h"
#include "screens/channels/channel_validation.h"
#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::FactoryOf;
using test::Numbers;
using test::Records;
using test::View;

// What the tests compare of a six byte block header: its offset, type byte and count byte. The
// count is a number of records for most block types, but for the history block (type 3) it is a
// bit mask of free slots. The defaulted comparison lets whole chains be checked as vectors.
struct Block {
  int pos;
  int type;
  int count;
  bool operator==(const Block&) const = default;
};
// Found by gtest when a comparison fails, so that a wrong chain is printed as readable positions
// instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Block& b) {
  return o << "{" << b.pos << ", type " << b.type << ", count " << b.count << "}";
}

// The blocks linked behind the header that was the last before the run.
std::vector<Block> BlocksAfter(const EpromImage& image, int lastHeader) {
  std::vector<Block> out;
  int p = WordAt(View(image), lastHeader + 1);
  // Header byte 0 is the type, bytes 1 and 2 the link to the next header and byte 5 the count; a
  // link of 0xFFFF ends the chain. The limit of 20 blocks keeps a chain that links back to itself
  // from looping forever, and InImage stops a link that leads outside before its header is read.
  while (p != 0xFFFF && out.size() < 20 && InImage(p, 6)) {
    out.push_back({p, image[p], image[p + 5]});
    p = WordAt(View(image), p + 1);
  }
  return out;
}

// Fixture for one programming run at a time: Load, edit h.state, Program, then look at sent and at
// the state. Tests that run several cases in one body mostly call Fresh before each Load.
class Encoding : public ::testing::Test {
 protected:
  test::Harness h;
  mkimage::FactoryLayout layout;
  // One copy of the image per device call, taken before the call reports its result. An empty
  // vector therefore proves that the run stopped before anything was handed over.
  std::vector<EpromImage> sent;
  bool deviceFails = false;
  bool deviceReachesPart = false;  // the failing device got as far as the program command
  int dialogs = 0;
  std::string chosenFile;  // what CHOOSE FILE picks, if anything
  // Snapshot of the image as loaded. A test that alters the image after Load has to take it again,
  // or the later comparisons would count the test's own edit as a change.
  EpromImage before;
  uint16_t writePosBefore = 0, lastHeaderBefore = 0;

  // Back to a state as after start-up, for tests that run several cases.
  void Fresh() {
    // Leaves chosenFile, the device flags, the dialog count and the keyboard as they are, so a
    // loop that varies one of these has to set it in every pass. The working list is left to Load.
    sent.clear();
    ProgramState& s = h.state;
    s.work.configuration = ConfigurationRecords{};
    s.flow.operationFailed = s.link.linkOk = false;
    s.socket.Reset();
    s.eprom.epromFull = false;
    s.eprom.descriptors = BlockDescriptors{};
  }
  void Load(const mkimage::FactoryPlan& plan) {
    h.PrepareState(plan.type);
    h.state.eprom.image = mkimage::BuildFactoryImage(plan, &layout);
    h.state.socket.Read(true);
    h.state.link.linkOk = true;
    // Decoding fills in writePos, lastHeaderPos and the block descriptors, so the snapshots below
    // can only be taken after it.
    ops_test::VerifiedAndDecoded(h.state, h.sv());
    ApplyLimits(h.state.work);
    ASSERT_TRUE(h.state.socket.epromVerified());
    before = h.state.eprom.image;
    writePosBefore = h.state.eprom.writePos;
    lastHeaderBefore = h.state.eprom.lastHeaderPos;
  }
  // Runs the operation with two fake calls, one for the file dialog and one for the device. The
  // failure flag is cleared first, since a run that starts with it set does nothing.
  void Program() {
    h.state.flow.operationFailed = false;
    ProgramEpromWith(h.state, h.sv(),
                     ProgrammingCalls{[this](ProgramState& s, Services&) {
                                        ++dialogs;
                                        EXPECT_EQ(s.flow.fileDialogMode, DialogChooseFile);
                                        // The fake dialog leaves the mode changed, as a real
                                        // choice would; configFromFile is set only when a name was
                                        // chosen, so an empty chosenFile stands for no
                                        // configuration file.
                                        s.flow.fileDialogMode = DialogSelectFile;
                                        s.work.configuration.globalConfigName = chosenFile;
                                        if (!chosenFile.empty())
                                          s.work.configuration.configFromFile = true;
                                      },
                                      [this](ProgramState& s, Services&) {
                                        sent.push_back(s.eprom.image);
                                        s.flow.operationFailed = deviceFails;
                                        // Tells the socket that the part itself was reached.
                                        // Combined with deviceFails this gives a failure after
                                        // which the EPROM contents are no longer known.
                                        if (deviceReachesPart) s.socket.ProgramCommandSent();
                                      }});
  }
  // Returns a reference into the list node, so an assignment through it edits the working list
  // directly. It stops being valid once that node is removed.
  ChannelRecord& Channel(uint16_t number) {
    for (ChannelNode* n = h.state.work.workingList.first(); n != nullptr; n = n->next)
      if (n->record.channelNumber == number) return n->record;
    throw std::runtime_error("no such channel");
  }
  // Leaves the three traces the run works from: the node is gone, the number is listed and the
  // flag is set. The flag raises the question to the operator, the list says which records to mark
  // dead. The loop must end after RemoveNode, because the node it stood on is no longer in the
  // list.
  void Delete(uint16_t number) {
    for (ChannelNode* n = h.state.work.workingList.first(); n != nullptr; n = n->next) {
      if (n->record.channelNumber != number) continue;
      bool forward = false;
      RemoveNode(n, forward);
      h.state.work.configuration.deletedChannels.push_back(number);
      h.state.work.configuration.channelsDeleted = true;
      return;
    }
  }
  // The sent image as the next READ EPROM would see it.
  test::Decoded DecodeSent() { return test::Decoded(sent.back(), h.state.work.radioType); }
  // The conditions for an image that can be burnt over the old one: bits go only from 1 to 0, the
  // word sum equals the model's id, and verification finds no failed step. The bytes of the buffer
  // behind the image proper must stay untouched too.
  void ExpectBurnable() {
    ASSERT_FALSE(sent.empty());
    const EpromImage& img = sent.back();
    EXPECT_TRUE(OnlyClearsBits(View(before), View(img)));
    EXPECT_EQ(ImageWordSum(View(img)), h.state.work.limits.modelId);
    EXPECT_EQ(test::Verified(img, h.state.work.radioType).result.failedStep, 0);
    for (int i = kImageSize; i < kImageBufferSize; ++i) ASSERT_EQ(img[i], before[i]) << i;
  }
  // Bytes in one history slot, taken from the decoded descriptor. Eight such slots make up the
  // space that a run sets aside, whether or not it opens a new history block.
  int HistorySize() const { return h.state.eprom.descriptors[BlockHistory].itemSize; }
};

TEST_F(Encoding, NothingChangedWritesOnlyTheHistorySlotAndTheTerminator) {
  Load(FactoryOf(Radio7370, mkimage::SampleChannels(Radio7370, 20, 1)));
  const BlockDescriptor history = h.state.eprom.descriptors[BlockHistory];
  Program();
  ASSERT_FALSE(h.state.flow.operationFailed);
  ASSERT_EQ(sent.size(), 1u);
  ExpectBurnable();
  const EpromImage& img = sent[0];
  // With no changed channel there is no block before the terminator, yet the run still skips room
  // for eight history slots. No header is written for that room, hence no extra 6 here.
  const int terminator = writePosBefore + 8 * HistorySize();
  // The terminator has the header of a channel block with one record, type 1 and count 1. Only the
  // contents of its record, checked next, tell it from a real channel.
  EXPECT_EQ(BlocksAfter(img, lastHeaderBefore), (std::vector<Block>{{terminator, 1, 1}}));
  EXPECT_EQ(test::Hex(&img[terminator + 6], 16), test::Hex(TerminatorRecord().data(), 16));
  // A cleared bit means a used slot. 0xFC is 1111 1100, so slots 0 and 1 are taken: the factory's
  // entry and the one this run added.
  EXPECT_EQ(img[history.blockPos + 5], 0xFC);
  const int slot = history.blockPos + 6 + 1 * history.itemSize;
  EXPECT_EQ(test::Hex(&img[slot], 5), "FC 10 DE A5 1E");  // the test clock: 15/03/1990 10:20:30
  // Only the count byte, the slot and the last header's link changed before the terminator.
  std::vector<int> changed;
  for (int i = 0; i < terminator; ++i)
    if (img[i] != before[i]) changed.push_back(i);
  // Ten bytes in all: the count, the two link bytes, and seven in the slot, which are five of date
  // followed by the two byte compensation word that brings the image to its required sum.
  std::vector<int> want = {history.blockPos + 5, lastHeaderBefore + 1, lastHeaderBefore + 2};
  for (int i = 0; i < 7; ++i) want.push_back(slot + i);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(changed, want);
  test::Decoded d = DecodeSent();
  EXPECT_EQ(Records(d.working), mkimage::SampleChannels(Radio7370, 20, 1));
  EXPECT_EQ(d.out.info.dateCount, 2);
  // The state follows the run once the programmer reported success.
  EXPECT_EQ(h.state.eprom.image, img);
  EXPECT_EQ(h.state.eprom.writePos, terminator + 6 + 16);
  EXPECT_EQ(h.state.eprom.lastHeaderPos, terminator);
  EXPECT_EQ(h.state.eprom.descriptors[BlockHistory].count, 0xFC);
  EXPECT_EQ(dialogs, 1);
}

TEST_F(Encoding, OneChangedChannelGetsABlockOfItsOwn) {
  for (RadioType type : test::kAllModels) {
    Fresh();
    Load(FactoryOf(type, mkimage::SampleChannels(type, 10, 2)));
    Channel(4).rxKHz = 5555;
    Program();
    ASSERT_FALSE(h.state.flow.operationFailed) << ModelName(type);
    ExpectBurnable();
    const int first = writePosBefore;
    // One header of 6 bytes and one record of 16, then the history room. The nine unchanged
    // channels must not be written again, so the chain gains just this block and the terminator.
    const int terminator = first + 6 + 16 + 8 * HistorySize();
    EXPECT_EQ(BlocksAfter(sent[0], lastHeaderBefore),
              (std::vector<Block>{{first, 1, 1}, {terminator, 1, 1}}))
        << ModelName(type);
    EXPECT_EQ(test::Hex(&sent[0][first + 6], 16),
              test::Hex(EncodeChannel(Channel(4), type).data(), 16));
    test::Decoded d = DecodeSent();
    EXPECT_EQ(Records(d.working), Records(h.state.work.workingList));
  }
}

// Builds one record of a global configuration file: four 0x16 bytes, the id, the data length, a
// zero and the data. The length is a single byte, so data may hold at most 255 bytes.
std::vector<uint8_t> GlobalRecord(uint8_t id, std::vector<uint8_t> data) {
  std::vector<uint8_t> r = {0x16, 0x16, 0x16, 0x16, id, static_cast<uint8_t>(data.size()), 0x00};
  for (uint8_t b : data) r.push_back(b);  // (insert trips a false array-bounds warning of GCC 12)
  return r;
}

// Gives n consecutive byte values starting at from, wrapping after 0xFF. Distinct values show
// which part of a file record ended up where in the image.
std::vector<uint8_t> Seq(int n, uint8_t from) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(from + i));
  return v;
}

TEST_F(Encoding, AGlobalConfigurationFileSuppliesTheRecordsInOrder) {
  // These three bytes belong to no record. They lengthen the run of 0x16 before the first record
  // to six, and the reader must still find where that record begins.
  std::vector<uint8_t> file = {0x00, 0x16, 0x16};
  for (auto& r : {GlobalRecord(2, Seq(36, 0xA0)), GlobalRecord(4, Seq(20, 0x00)),
                  GlobalRecord(5, Seq(10, 0x30)), GlobalRecord(6, Seq(4, 0x40)),
                  GlobalRecord(7, Seq(8, 0x50))})
    file.insert(file.end(), r.begin(), r.end());
  test::WriteFile(h.DriveRoot('C') / "SITE.GCF", file);
  chosenFile = "SITE.GCF";
  mkimage::FactoryPlan plan = FactoryOf(Radio7370, mkimage::SampleChannels(Radio7370, 5, 3));
  Load(plan);
  Channel(2).optS ^= 1;
  h.state.work.configuration.orderNumber = "ORDER 77";
  h.state.work.configuration.serialNumber = "S-1";
  // The message about a missing record waits for a key, so any read at all means that one of the
  // five records was not found.
  h.keys.OnRead([&](int) { ADD_FAILURE() << "no record is missing\n" << h.Dump(); });
  Program();
  ASSERT_FALSE(h.state.flow.operationFailed);
  ExpectBurnable();
  const EpromImage& img = sent[0];
  int p = writePosBefore;
  std::vector<Block> want;
  want.push_back({p, 1, 1});
  p += 6 + 16;
  want.push_back({p, 2, 1});
  const int general = p + 6;
  p += 6 + 36;
  want.push_back({p, 4, 1});
  const int twoTone = p + 6;
  p += 6 + 20;
  want.push_back({p, 5, 1});
  const int selcall = p + 6;
  p += 6 + 10;
  want.push_back({p, 6, 2});
  const int nac = p + 6;
  // The history room lies between the NAC block and the response block, not directly before the
  // terminator. Leaving it out would shift each later expected position.
  p += 6 + 4 + 8 * HistorySize();
  want.push_back({p, 7, 4});
  const int response = p + 6;
  p += 6 + 8;
  want.push_back({p, 1, 1});
  EXPECT_EQ(BlocksAfter(img, lastHeaderBefore), want);
  // The first 30 bytes come from the operator's entries, padded with blanks: 20 for the order
  // number and 10 for the serial number. The file supplies the remaining six from the start of its
  // record, A0 to A5.
  EXPECT_EQ(std::string(img.begin() + general, img.begin() + general + 30),
            "ORDER 77            S-1       ");
  EXPECT_EQ(test::Hex(&img[general + 30], 6), "A0 A1 A2 A3 A4 A5");
  // Only the last four of the 20 bytes come from the file, again from the start of its record (00
  // 01 02 03). The 16 before them do not.
  EXPECT_EQ(test::Hex(&img[twoTone], 20),
            "05 40 07 66 04 EE 07 66 FF FF FF FF FF FF FF FF 00 01 02 03");
  EXPECT_EQ(test::Hex(&img[selcall], 10), test::Hex(Seq(10, 0x30).data(), 10));
  EXPECT_EQ(test::Hex(&img[nac], 4), "40 41 42 43");
  EXPECT_EQ(test::Hex(&img[response], 8), test::Hex(Seq(8, 0x50).data(), 8));
  EXPECT_EQ(h.state.flow.fileDialogMode, DialogSelectFile);
}

TEST_F(Encoding, MissingFileRecordsAreReportedAndDefaultsUsed) {
  // The file is well formed but holds only id 9, which the run does not ask for, so each lookup
  // fails.
  test::WriteFile(h.DriveRoot('C') / "EMPTY.GCF", GlobalRecord(9, Seq(4, 1)));
  chosenFile = "EMPTY.GCF";
  Load(FactoryOf(Radio7340));
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) h.keys.Key(' ');
  // The id is at the end of the message, in the last two of the 42 cells read. Collecting it at
  // each key read records the order of the lookups.
  h.keys.OnRead([&](int) { ids.push_back(h.Text(10, 12, 42).substr(40)); });
  Program();
  ASSERT_FALSE(h.state.flow.operationFailed);
  // Id 6 is reported although this model gets no type 6 block below, and id 7 is reported twice.
  // That makes six messages, one for each queued key.
  EXPECT_EQ(ids, (std::vector<std::string>{"2 ", "4 ", "5 ", "6 ", "7 ", "7 "}));
  ExpectBurnable();
  int p = writePosBefore;
  std::vector<Block> want = {{p, 2, 1}};
  p += 6 + 34;
  want.push_back({p, 4, 1});
  p += 6 + 20;
  want.push_back({p, 5, 1});
  p += 6 + 19 + 8 * HistorySize();
  want.push_back({p, 7, 3});
  p += 6 + 6;
  want.push_back({p, 1, 1});
  EXPECT_EQ(BlocksAfter(sent[0], lastHeaderBefore), want);
}

TEST_F(Encoding, ThreeHundredChangedChannelsGoInTwoBlocksInOrder) {
  Load(FactoryOf(Radio7370));
  const std::vector<ChannelRecord> list = mkimage::SampleChannels(Radio7370, 300, 4, 1000);
  ChannelNode* n = h.state.work.workingList.head();
  for (const ChannelRecord& r : list) {
    // InsertAfter moves n on to the new node, so the record is stored there and the next channel
    // goes in behind it, which keeps the list in ascending order.
    InsertAfter(n, Radio7370);
    n->record = r;
  }
  Program();
  ASSERT_FALSE(h.state.flow.operationFailed);
  ExpectBurnable();
  const int first = writePosBefore;
  // The count is a single byte, so a block holds at most 255 records. Of 300 channels the first
  // block takes 255, which is 4080 bytes, and the second the other 45.
  const int second = first + 6 + 255 * 16;
  const int terminator = second + 6 + 45 * 16 + 8 * HistorySize();
  EXPECT_EQ(BlocksAfter(sent[0], lastHeaderBefore),
            (std::vector<Block>{{first, 1, 255}, {second, 1, 45}, {terminator, 1, 1}}));
  test::Decoded d = DecodeSent();
  EXPECT_EQ(Records(d.working), list);
  // Ascending in the image: each record's number is above the one before.
  int previous = -1;
  for (int i = 0; i < 300; ++i) {
    const int at = i < 255 ? first + 6 + 16 * i : second + 6 + 16 * (i - 255);
    // The channel number is 15 bits, high byte first, without the top bit of the first byte. For
    // example, 03 E8 gives 3 * 256 + 232 = 1000.
    const int number = (sent[0][at] & 0x7F) * 256 + sent[0][at + 1];
    EXPECT_GT(number, previous);
    previous = number;
  }
}

TEST_F(Encoding, AFullHistoryStartsANewHistoryBlock) {
  mkimage::FactoryPlan plan = FactoryOf(Radio7340B);
  // The factory's own entry and seven runs fill all eight slots, which leaves no bit set in the
  // count.
  for (int i = 0; i < 7; ++i) plan.runs.push_back(mkimage::ProgrammingRun{});
  Load(plan);
  ASSERT_EQ(h.state.eprom.descriptors[BlockHistory].count, 0x00);
  Program();
  ASSERT_FALSE(h.state.flow.operationFailed);
  ExpectBurnable();
  const int history = writePosBefore;
  // The new block starts with slot 0 used, 0xFE. It fills the room that other runs leave blank,
  // plus its own 6 byte header, so the terminator lies 6 bytes further on than usual.
  EXPECT_EQ(BlocksAfter(sent[0], lastHeaderBefore),
            (std::vector<Block>{{history, 3, 0xFE}, {history + 6 + 8 * HistorySize(), 1, 1}}));
  EXPECT_EQ(test::Hex(&sent[0][history + 6], 5), "FC 10 DE A5 1E");
  EXPECT_EQ(h.state.eprom.descriptors[BlockHistory].blockPos, history);
  EXPECT_EQ(DecodeSent().out.info.dateCount, 9);
}

TEST_F(Encoding, TheLastFreeHistorySlotTakesTheDateInTheBlockItHas) {
  mkimage::FactoryPlan plan = FactoryOf(Radio7340B);
  // One run fewer than in the test above: slots 0 to 6 are used and only bit 7 is left, the
  // boundary just before a new block is needed.
  for (int i = 0; i < 6; ++i) plan.runs.push_back(mkimage::ProgrammingRun{});
  Load(plan);
  const BlockDescriptor history = h.state.eprom.descriptors[BlockHistory];
  ASSERT_EQ(history.count, 0x80) << "only slot 7 free";
  Program();
  ASSERT_FALSE(h.state.flow.operationFailed);
  ExpectBurnable();
  // No new history block: the run's blank space, then the terminator.
  EXPECT_EQ(BlocksAfter(sent[0], lastHeaderBefore),
            (std::vector<Block>{{writePosBefore + 8 * HistorySize(), 1, 1}}));
  EXPECT_EQ(sent[0][history.blockPos + 5], 0x00);
  const int slot7 = history.blockPos + 6 + 7 * history.itemSize;
  EXPECT_EQ(test::Hex(&sent[0][slot7], 5), "FC 10 DE A5 1E");
  EXPECT_EQ(h.state.eprom.descriptors[BlockHistory].blockPos, history.blockPos);
  EXPECT_EQ(DecodeSent().out.info.dateCount, 8);
}

TEST_F(Encoding, CompensationWordAtEvenAndOddOffsets) {
  std::set<int> parities;
  for (int runs = 0; runs < 2; ++runs) {
    Fresh();
    mkimage::FactoryPlan plan = FactoryOf(Radio7370S);
    // With no runs the next free slot is 1, with one run it is 2. The set of parities at the end
    // makes sure that the two cases really cover an even and an odd offset.
    plan.runs.resize(static_cast<size_t>(runs));
    Load(plan);
    // Copied before Program, because a successful run clears the bit of the slot it used, and the
    // search below would then find the following slot.
    const BlockDescriptor history = h.state.eprom.descriptors[BlockHistory];
    Program();
    ASSERT_FALSE(h.state.flow.operationFailed);
    ExpectBurnable();
    int k = 0;
    while ((history.count >> k & 1) == 0) ++k;
    const int p = history.blockPos + 6 + k * history.itemSize + 5;
    parities.insert(p % 2);
    EpromImage blank = sent[0];
    blank[p] = blank[p + 1] = 0xFF;
    // A blank pair adds 0xFFFF to the sum, which is the same as subtracting 1 in 16 bits; the
    // final - 1 makes up for it. If everything else sums to 0x1000, the blank image gives 0x0FFF
    // and v is 0xC370 - 0x0FFF - 1 = 0xB370, and 0x1000 + 0xB370 is 0xC370.
    const uint16_t v = static_cast<uint16_t>(0xC370 - ImageWordSum(View(blank)) - 1);
    // At an odd offset the pair straddles two words of the sum: its first byte is the low half of
    // one, its second the high half of the next. The bytes must therefore be stored swapped to add
    // the same value.
    const uint16_t stored = p % 2 == 0 ? static_cast<uint16_t>(sent[0][p] << 8 | sent[0][p + 1])
                                       : static_cast<uint16_t>(sent[0][p + 1] << 8 | sent[0][p]);
    EXPECT_EQ(stored, v) << "offset " << p;
  }
  EXPECT_EQ(parities, (std::set<int>{0, 1}));
}

TEST_F(Encoding, ATerminatorOnProgrammedBytesIsEpromFull) {
  // A byte of the blank area already programmed, under one of the terminator's bytes
  // (00 20 FF ... FF): any value but FF is full, also one that the terminator byte could
  // still be burnt over.
  struct Case {
    int at;  // within the terminator record
    uint8_t value;
  };
  // In turn: a byte that must stay FF; 00 burnt over 7F, which would be possible; 00 already
  // there; 20 already there; and 20 over A0, also possible since it only clears bits.
  const Case cases[] = {{9, 0x7F}, {0, 0x7F}, {0, 0x00}, {1, 0x20}, {1, 0xA0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << c.at << " = " << int(c.value));
    Fresh();
    // A new keyboard drops the handler and the read count of the previous case; the check for
    // exactly one read depends on it.
    h.keys = test::TestKeyboard{};
    Load(FactoryOf(Radio7370, mkimage::SampleChannels(Radio7370, 3, 5)));
    const int terminator = writePosBefore + 8 * HistorySize();
    h.state.eprom.image[terminator + 6 + c.at] = c.value;
    before = h.state.eprom.image;
    h.keys.Key(' ');
    h.keys.OnRead([&](int) {
      EXPECT_EQ(h.Text(15, 12, 41), "      EPROM FULL !  No channels added.   ");
      EXPECT_EQ(h.Text(15, 13, 41), "           Hit any key to continue.      ");
      EXPECT_TRUE(h.IsReverse(15, 13));
    });
    Program();
    EXPECT_TRUE(h.state.flow.operationFailed);
    EXPECT_TRUE(h.state.eprom.epromFull);
    // A full EPROM drops the loaded state but keeps the verified one, unlike a device failure
    // after the program command, which drops both.
    EXPECT_FALSE(h.state.socket.imageLoaded());
    EXPECT_TRUE(h.state.socket.epromVerified());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(h.state.eprom.image, before);
    EXPECT_EQ(h.state.eprom.writePos, writePosBefore);
    EXPECT_EQ(h.keys.ReadCount(), 1);
  }
}

TEST_F(Encoding, ARunThatWouldPassTheImageEndStopsAsEpromFull) {
  mkimage::FactoryPlan plan = FactoryOf(Radio7370);
  // One hundred records take 1600 bytes (0x640), so from 0x7A00 the records alone would reach at
  // least 0x8040.
  plan.chainStart = 0x7A00;
  Load(plan);
  ChannelNode* n = h.state.work.workingList.head();
  for (const ChannelRecord& r : mkimage::SampleChannels(Radio7370, 100, 6)) {
    InsertAfter(n, Radio7370);
    n->record = r;
  }
  h.keys.Key(' ');
  Program();
  EXPECT_TRUE(h.state.flow.operationFailed);
  EXPECT_FALSE(h.state.socket.imageLoaded());
  EXPECT_TRUE(h.ScreenHas("EPROM FULL !"));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(h.state.eprom.image, before);
}

TEST_F(Encoding, AnsweringNoToTheDeletionLeavesEverythingAsItWas) {
  Load(FactoryOf(Radio7340S, mkimage::SampleChannels(Radio7340S, 6, 7)));
  Delete(2);
  h.keys.Key('x').Key('n');
  std::vector<std::string> rows;
  // Only the first read captures the rows. A second key is queued, and without this condition its
  // read would append the rows again.
  h.keys.OnRead([&](int reads) {
    if (reads == 0)
      for (int r = 12; r <= 14; ++r) rows.push_back(h.Text(15, r, 43));
  });
  Program();
  EXPECT_EQ(rows, (std::vector<std::string>{" This programming will now delete channels ",
                                            "  they will not be able to be recovered !  ",
                                            "        Do you wish to continue ? (Y/N)    "}));
  EXPECT_TRUE(h.state.flow.operationFailed);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(h.state.eprom.image, before);
  EXPECT_TRUE(h.ScreenHas(" Please Wait... "));
}

TEST_F(Encoding, DeletedChannelsAreMarkedDeadAndARenteredOneIsWrittenOnlyWhenItDiffers) {
  const std::vector<ChannelRecord> list = mkimage::SampleChannels(Radio7370, 6, 8);
  for (const bool retuned : {false, true}) {
    SCOPED_TRACE(retuned ? "entered again retuned" : "entered again as it was");
    Fresh();
    mkimage::FactoryPlan plan = FactoryOf(Radio7370, list);
    mkimage::ProgrammingRun run;
    run.channels = {list[4]};  // channel 5 recorded twice
    plan.runs = {run};
    Load(plan);
    Delete(3);
    // Both records of channel 5 have to be marked dead. If only one were, the other would bring
    // the channel back at the next decoding.
    Delete(5);
    // Channel 3 entered again.
    ChannelNode* n = h.state.work.workingList.head();
    bool found = false;
    // The search fails, as channel 3 was just deleted, and leaves n at the node after which the
    // channel belongs.
    FindChannel(3, n, found);
    InsertAfter(n, Radio7370);
    n->record = list[2];
    if (retuned) n->record.rxKHz = 9123;
    h.keys.Key('Y');
    Program();
    ASSERT_FALSE(h.state.flow.operationFailed);
    ExpectBurnable();
    EXPECT_EQ(h.keys.Remaining(), 0u) << "the deletion warning was answered";
    const std::vector<Block> blocks = BlocksAfter(sent[0], lastHeaderBefore);
    // Entered again unchanged, channel 3 keeps its old record and only the terminator is added.
    // Retuned, it needs a new record in a block of its own.
    ASSERT_EQ(blocks.size(), retuned ? 2u : 1u);
    if (retuned) {
      EXPECT_EQ(blocks[0], (Block{writePosBefore, 1, 1}));
      EXPECT_EQ(test::Hex(&sent[0][blocks[0].pos + 6], 16),
                test::Hex(EncodeChannel(n->record, Radio7370).data(), 16));
    }
    test::Decoded d = DecodeSent();
    EXPECT_EQ(Numbers(d.working), (std::vector<uint16_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(Records(d.working), Records(h.state.work.workingList));
  }
}

TEST_F(Encoding, TheHistoryIsDatedWhenTheRunGetsThereAfterTheQuestionBeforeIt) {
  Load(FactoryOf(Radio7370, mkimage::SampleChannels(Radio7370, 5, 1)));
  Delete(2);
  const DateTime answered{2026, 12, 24, 23, 5, 40};
  h.keys.Key('Y');
  // The clock moves on while the question is waiting for its answer, so a date read at the start
  // of the run would show up as the wrong last entry.
  h.keys.OnRead([&](int) { h.clock.SetDate(answered); });  // the operator takes a while
  Program();
  ASSERT_FALSE(h.state.flow.operationFailed);
  ASSERT_EQ(sent.size(), 1u);
  ExpectBurnable();
  test::Decoded d = DecodeSent();
  ASSERT_FALSE(d.out.info.dates.empty());
  EXPECT_EQ(d.out.info.dates.back(), DateText(answered));
}

TEST_F(Encoding, EveryDeletionIsAskedAboutButOnlyLiveChannelsAreMarked) {
  // The part as a run that deleted channel 2 left it, the operator's list still recording
  // the deletion; and a blank row inserted and deleted again, which deletes no channel.
  const std::vector<ChannelRecord> list = mkimage::SampleChannels(Radio7340, 4, 12);
  for (const bool blankRow : {false, true}) {
    SCOPED_TRACE(blankRow ? "a blank row" : "a channel already dead");
    Load(FactoryOf(Radio7340, {list[0], list[2], list[3]}));
    h.state.work.configuration.deletedChannels.clear();
    if (!blankRow) h.state.work.configuration.deletedChannels = {2};
    // The question depends on this flag alone. In the blank row case the list of deleted numbers
    // is empty, and the operator is still asked.
    h.state.work.configuration.channelsDeleted = true;
    bool asked = false;
    h.keys.OnRead([&](int) { asked = h.ScreenHas(" This programming will now delete channels "); });
    h.keys.Key('Y');
    Program();
    EXPECT_TRUE(asked) << h.Dump();
    EXPECT_EQ(h.keys.Remaining(), 0u);
    ASSERT_FALSE(h.state.flow.operationFailed);
    ExpectBurnable();
    EXPECT_EQ(BlocksAfter(sent.back(), lastHeaderBefore).size(), 1u);  // the terminator only
  }
}

TEST_F(Encoding, AChainWithoutABlockToCopyIsNotProgrammed) {
  // The line is compared with its outer blanks, and its length also sets how many screen cells are
  // read.
  struct Case {
    BlockType omitted;
    const char* line;
    std::string file;
  };
  const Case cases[] = {
      {BlockGeneral, " This EPROM has no general block to copy ! ", ""},
      {BlockHistory, " This EPROM has no history block to copy ! ", ""},
      {BlockNac, " This EPROM has no NAC block to copy ! ", "NAC.GCF"},
  };
  for (const Case& c : cases) {
    Fresh();
    mkimage::FactoryPlan plan = FactoryOf(Radio7370);
    plan.omit = {c.omitted};
    test::WriteFile(h.DriveRoot('C') / "NAC.GCF", GlobalRecord(6, Seq(4, 1)));
    chosenFile = c.file;
    h.PrepareState(Radio7370);
    h.state.eprom.image = mkimage::BuildFactoryImage(plan);
    ops_test::VerifiedAndDecoded(h.state, h.sv());
    ASSERT_TRUE(h.state.socket.epromVerified());
    before = h.state.eprom.image;
    // Missing general record messages for ids 2, 4, 5 come first when a file is chosen.
    const int keys = c.file.empty() ? 1 : 4;
    for (int i = 0; i < keys; ++i) h.keys.Key(' ');
    Program();
    EXPECT_TRUE(h.state.flow.operationFailed) << c.line;
    EXPECT_TRUE(sent.empty()) << c.line;
    EXPECT_EQ(h.state.eprom.image, before);
    EXPECT_EQ(h.Text(15, 12, static_cast<int>(strlen(c.line))), c.line);
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
}

TEST_F(Encoding, ALinkFailureRestoresTheImageAndAReadFollowsOnlyWhenThePartWasReached) {
  for (const bool reached : {false, true}) {
    SCOPED_TRACE(reached ? "after the program command" : "before the program command");
    Fresh();
    Load(FactoryOf(Radio7370, mkimage::SampleChannels(Radio7370, 4, 9)));
    Channel(1).rxKHz = 7777;
    const BlockDescriptors descriptors = h.state.eprom.descriptors;
    deviceFails = true;
    deviceReachesPart = reached;
    Program();
    EXPECT_TRUE(h.state.flow.operationFailed);
    ASSERT_EQ(sent.size(), 1u);  // it was handed over
    EXPECT_EQ(h.state.eprom.image, before);
    EXPECT_EQ(h.state.eprom.writePos, writePosBefore);
    EXPECT_EQ(h.state.eprom.lastHeaderPos, lastHeaderBefore);
    EXPECT_EQ(h.state.eprom.descriptors[BlockHistory].count, descriptors[BlockHistory].count);
    // Before the program command the part still matches the restored image, so it counts as loaded
    // and verified. After it the part may be partly burnt, so both states are dropped and it must
    // be read again.
    EXPECT_EQ(h.state.socket.imageLoaded(), !reached);
    EXPECT_EQ(h.state.socket.epromVerified(), !reached);
    EXPECT_TRUE(h.state.socket.imageDecoded());
    EXPECT_EQ(Channel(1).rxKHz, 7777);  // the operator's work stays
  }
}

TEST_F(Encoding, AnImageThatWouldNeedABitSetIsRefused) {
  Load(FactoryOf(Radio7370));
  const BlockDescriptor history = h.state.eprom.descriptors[BlockHistory];
  // The count still calls slot 1 free, but its first byte is already 00. The date written there
  // would have to turn 0 bits back into 1, which programming cannot do.
  h.state.eprom.image[history.blockPos + 6 + history.itemSize] = 0x00;  // slot 1's first byte
  before = h.state.eprom.image;
  h.keys.Key(' ');
  Program();
  EXPECT_TRUE(h.state.flow.operationFailed);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(h.ScreenHas(" The new EPROM contents failed their check ! "));
  EXPECT_EQ(h.state.eprom.image, before);
}

TEST_F(Encoding, NothingHappensWhenTheOperationHasFailedAlready) {
  Load(FactoryOf(Radio7370));
  h.state.flow.operationFailed = true;
  // Called directly, because Program would clear the failure flag. Both calls raise the same
  // counter, so zero shows that neither the dialog nor the device was reached.
  ProgramEpromWith(h.state, h.sv(),
                   ProgrammingCalls{[&](ProgramState&, Services&) { ++dialogs; },
                                    [&](ProgramState&, Services&) { ++dialogs; }});
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(h.state.eprom.image, before);
}

}  // namespace
}  // namespace tavir
