// The MA1000 conversation against the in-process peer on the virtual clock.
#include <gtest/gtest.h>

#include "screens/link/programmer_link.h"
#include "support/fake_serial.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::ErrorText;
using test::FakeMa1000;
using test::NoAcknowledge;
using test::NoPrompt;
using test::PeerReply;
using test::Prompt;

// Runs a programmer link against a fake MA1000 that answers over the harness's fake serial kit, so
// the exchange needs no hardware. A test first sets the peer's replies and queues keys, then opens
// the link and runs a step; it judges the outcome by the commands the peer recorded, the text on
// the screen and the state of the socket. The constructor installs the peer but leaves the port
// closed, so a test can still change serial settings or make the open fail. The members depend on
// their order: the peer takes the harness's clock, and the link its state and services. Tests that
// loop over radio types build their own harness, peer and link instead.
class Conversation : public ::testing::Test {
 protected:
  Conversation() {
    peer.Install(h.serial);
    h.PrepareState(Radio7370);
  }
  // A link opened on the peer with linkOk true, as after a wake-up.
  ProgrammerLink& Opened() {
    link.OpenLink();
    return link;
  }
  uint64_t Ms() const { return h.clock.NowMs(); }

  test::Harness h;
  FakeMa1000 peer{h.clock};
  ProgrammerLink link{h.state, h.sv()};
};

TEST_F(Conversation, OpenSetsTheLineOfTheSerialSettings) {
  h.state.startup.serial.baudRate = 19200;
  // The peer starts with parity, data bits and a switch unlike those expected below, so the test
  // passes only if opening the port sets each of them.
  peer.options.parity = 2;
  peer.options.dataBits = 7;
  peer.options.switches[3] = true;
  link.OpenLink();
  ASSERT_TRUE(link.IsOpen());
  EXPECT_EQ(peer.options.baudRate, 19200);
  EXPECT_EQ(peer.options.parity, 0);
  EXPECT_EQ(peer.options.dataBits, 8);
  EXPECT_EQ(peer.options.stopBits, 1);
  for (bool sw : peer.options.switches) EXPECT_FALSE(sw);
  link.CloseLink();
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Conversation, APortThatCannotOpenIsWrittenAndTheWakeUpFails) {
  peer.openError = 13;
  link.OpenLink();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_TRUE(h.ScreenHas("Error in OpenA2 = 13")) << h.Dump();
  // The link stays usable as an object after the failed open: a wake-up reports Port as its
  // result.
  EXPECT_EQ(link.Device().Wake().how, LineResult::Port);
}

TEST(FakeProgrammer, AcknowledgesWithADotOrAnEqualsSignOnly) {
  VirtualClock clock;
  FakeMa1000 p{clock};
  EXPECT_THROW(p.On("DS", PeerReply{true, 'x', "+", 20}), std::invalid_argument);
  // A '+' is refused as the acknowledge character, though the same sign is accepted as the reply's
  // text; On and Once both make the check.
  EXPECT_THROW(p.Once("DS", PeerReply{true, '+', "+", 20}), std::invalid_argument);
  EXPECT_NO_THROW(p.On("DS", PeerReply{true, '=', "+", 20}));
}

TEST(Progress, CellsFollowTheBlockNumber) {
  struct Case {
    int block, total, cells;
    bool due;
  };
  // The cases agree with a cell being due while block * 60 / total exceeds the cells drawn, up to
  // 60 cells. With 256 blocks, block 4 gives 0.94, so the second cell waits for block 5 at 1.17.
  // The {600, 256, 60} case holds the cap: a block past the total adds no cell to a full bar.
  const Case cases[] = {
      {0, 256, 0, false},   {1, 256, 0, true},     {1, 512, 0, true},    {4, 256, 1, false},
      {5, 256, 1, true},    {251, 256, 59, false}, {252, 256, 59, true}, {503, 512, 59, false},
      {504, 512, 59, true}, {600, 256, 60, false}, {256, 256, 59, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressCellDue(c.block, c.total, c.cells), c.due)
        << c.block << "/" << c.total << " with " << c.cells;
}

TEST(Progress, ABarFillsAtItsLastCell) {
  for (int total : {256, 512}) {
    int cells = 0;
    int fullAt = 0;
    // At most one cell is added per block, and only when it is due, because && skips the increment
    // otherwise. The last cell comes at the first block past 59/60 of the total: 251.7 gives 252
    // of 256, and 503.5 gives 504 of 512.
    for (int block = 1; block <= total; ++block)
      if (ProgressCellDue(block, total, cells) && ++cells == kProgressCells) fullAt = block;
    EXPECT_EQ(cells, kProgressCells);
    EXPECT_EQ(fullAt, total == 256 ? 252 : 504);
  }
}

// SELECT EPROM TYPE

class TypeSelection : public Conversation {
 protected:
  // Opens the link itself, so replies and keys must be set up before the call. It keeps Esc apart
  // from the result, since a failed command and a menu left with Esc both return false.
  bool Select(bool forCopy) {
    link.OpenLink();
    const TypeChoice choice = link.SelectEpromType(forCopy);
    escaped = choice.left;
    selectOk = choice.Set();
    return selectOk;
  }
  bool selectOk = false;
  bool escaped = false;
};

TEST_F(TypeSelection, ASignatureTheProgrammerReadsNeedsNoMenu) {
  struct Case {
    RadioType type;
    bool forCopy;
    const char* trail;
  };
  const Case cases[] = {
      {Radio7370, false, "DS I2 8000 I5 7FFF"},
      {Radio7340B, false, "DS I2 8000 I5 7FFF"},
      {Radio7370S, true, "DS"},
      {Radio7340, false, "DS"},
      {Radio7340S, true, "DS"},
  };
  for (const auto& c : cases) {
    // A fresh harness and peer for each case keep the command trail and the socket state from
    // carrying over.
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    EXPECT_TRUE(l.SelectEpromType(c.forCopy).Set()) << ModelName(c.type);
    EXPECT_TRUE(hh.state.socket.epromTypeSet());
    EXPECT_EQ(p.CommandTrail(), c.trail) << ModelName(c.type);
    EXPECT_FALSE(hh.ScreenHas("SELECT EPROM TYPE")) << hh.Dump();
  }
}

TEST_F(TypeSelection, EscInTheMenuEndsWithoutAWindow) {
  // Marks the type as set beforehand, so the false expected below shows that the selection cleared
  // it and is not just a starting value.
  h.state.socket.TypeSelected(true);
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Esc();
  EXPECT_FALSE(Select(false));
  EXPECT_TRUE(escaped);
  EXPECT_FALSE(h.state.socket.epromTypeSet());
  EXPECT_EQ(peer.CommandTrail(), "DS");
}

TEST_F(TypeSelection, EveryRowSendsItsCommands) {
  struct Case {
    RadioType type;
    std::vector<int> keys;  // after "DS" failed; the menu opens on item 3
    const char* trail;      // after "DS"
  };
  // A letter moves the bar and Enter takes the item, so a lone 13 picks the third one. For
  // Radio7370 that sends "27512 IA NS", while 'g' first moves to the generic row and sends "27512
  // IA QP".
  const Case cases[] = {
      {Radio7370, {'g', 13}, "I1 27512 IA QP I2 8000 I5 7FFF"},
      {Radio7370, {13}, "I1 27512 IA NS I2 8000 I5 7FFF"},
      {Radio7370, {'f', 13}, "I1 MBM27C512 I2 8000 I5 7FFF"},
      {Radio7370, {'a', 13}, "I1 AM27C512 I2 8000 I5 7FFF"},
      {Radio7370, {'n', 13}, "I1 UPD27C512 I2 8000 I5 7FFF"},
      {Radio7340, {'g', 13}, "I1 27256 IA QP"},
      {Radio7340, {13}, "I1 NMC27C256"},
      {Radio7340, {'h', 13}, "I1 HN27C256"},
      {Radio7340, {'n', 13}, "I1 UPD27C256"},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.InsertPart(std::vector<uint8_t>(PartBytes(c.type), 0xFF));
    p.On("DS", ErrorText("NO SIGNATURE"));
    hh.PrepareState(c.type);
    for (int k : c.keys) hh.keys.Key(k);
    ProgrammerLink l(hh.state, hh.sv());
    l.OpenLink();
    EXPECT_TRUE(l.SelectEpromType(false).Set()) << c.trail;
    EXPECT_TRUE(hh.state.socket.epromTypeSet());
    // Skips the first command, the "DS" that each case makes fail.
    EXPECT_EQ(p.CommandTrail(1), c.trail);
  }
}

TEST_F(TypeSelection, AFailedDeviceTypeShowsTheMenuAgainOnTheSameItem) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  // Only the first "27512" gets this reply; the second attempt is answered normally, while "DS"
  // keeps failing.
  peer.Once("27512", ErrorText("UNKNOWN DEVICE"));
  const int genericCol = ItemColumn(2), genericRow = ItemRow(2, 6);
  bool secondOpenedOnGeneric = false;
  h.keys.OnRead([&](int readSoFar) {
    // The hook runs before a key is taken, with the number already read. After 'g' and Enter that
    // number is 2, so this is the moment the second menu waits for its key.
    if (readSoFar == 2) secondOpenedOnGeneric = h.IsReverse(genericCol + 3, genericRow);
  });
  h.keys.Type("g\r\r");
  EXPECT_TRUE(Select(false));
  EXPECT_TRUE(secondOpenedOnGeneric) << h.Dump();
  // The first "27512" failed, so its "IA" was not sent; the second went through.
  EXPECT_EQ(peer.CommandTrail(1), "I1 27512 I1 27512 IA QP I2 8000 I5 7FFF");
}

TEST_F(TypeSelection, TheMenuFirstOpensOnItsThirdItem) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  bool onThird = false;
  h.keys.OnRead([&](int readSoFar) {
    // Looks before the first key is taken, while the bar is still where the menu put it.
    if (readSoFar == 0)
      onThird = h.IsReverse(ItemColumn(3) + 3, ItemRow(3, 6)) &&
                h.Text(ItemColumn(3), ItemRow(3, 6), 18) == " [ NAT NMC27C512 ]";
  });
  h.keys.Esc();
  Select(false);
  EXPECT_TRUE(onThird) << h.Dump();
}

TEST_F(TypeSelection, ReadTypeThatFailsSaysSoAndShowsTheMenuAgain) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  bool told = false;
  h.keys.OnRead([&](int readSoFar) {
    // 'r' and Enter have been read, so the notice is now waiting for its key. The space answers
    // it, and Esc then leaves the menu that comes back.
    if (readSoFar == 2)
      told = h.Text(12, 10, 39) == "   Not able to recognise EPROM type.   " &&
             h.IsReverse(12, 10) && h.Text(12, 11, 39) == "       press a key to continue...      ";
  });
  h.keys.Type("r\r");
  h.keys.Key(' ');
  h.keys.Esc();
  EXPECT_FALSE(Select(true));
  EXPECT_TRUE(told) << h.Dump();
  // The second "DS" comes from the read-type item; no device type is sent after it fails.
  EXPECT_EQ(peer.CommandTrail(), "DS DS");
}

TEST_F(TypeSelection, AFailedWindowFailsTheSelection) {
  // The signature is accepted and only the last command of the window fails. The type must still
  // end up unset, and escaped stays false because no menu was left.
  peer.On("7FFF", ErrorText("ADDRESS"));
  EXPECT_FALSE(Select(false));
  EXPECT_FALSE(escaped);
  EXPECT_FALSE(h.state.socket.epromTypeSet());
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF");
}

TEST(EpromTypeMenus, LabelsAndTitle) {
  const MenuData big = EpromTypeMenu(Radio7340B);
  const MenuData small = EpromTypeMenu(Radio7340S);
  EXPECT_EQ(big.title, "SELECT EPROM TYPE ");
  ASSERT_EQ(big.itemCount, 6);
  ASSERT_EQ(small.itemCount, 5);
  EXPECT_EQ(big.items[2], " [ NAT NMC27C512 ]");
  EXPECT_EQ(small.items[3], " [ HI HN27C256   ]");
  EXPECT_EQ(small.helpLines[2][0], "National Semiconductor EPROM type NMC27C256Q 12.5volt");
  // Captions of one width keep the reverse bar the same length on each item; the screen tests
  // above also read 18 characters.
  for (const auto& m : {big, small})
    for (const auto& caption : m.items) EXPECT_EQ(caption.size(), 18u) << caption;
}

// The captions are the screen's and the commands the link's: each row has one of each.
TEST(EpromTypeMenus, OneCaptionForEachRowOfCommands) {
  // A caption too many would offer a choice with no commands, and one too few would leave a row
  // that cannot be picked.
  for (const RadioModel& model : AllModels())
    EXPECT_EQ(EpromTypeMenu(model.type).itemCount,
              static_cast<int>(EpromTypeRows(model.type).size()))
        << model.name;
}

}  // namespace
}  // namespace tavir
