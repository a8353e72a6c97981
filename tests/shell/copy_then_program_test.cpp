// After COPY EPROM the main loop's preamble reads the part again for PROGRAM EPROM only; the
// functions that work on what is in memory go on with it.
#include <gtest/gtest.h>

#include "operations/eprom_operations.h"
#include "operations/operations_fixture.h"
#include "shell/shell.h"

namespace tavir {
namespace {

using namespace ops_test;

class Copying : public Operations {
 protected:
  Copying() { peer.On("Y96,F5", PeerReply{true, '.', "+", 20}); }
};

TEST_F(Copying, OnlyProgrammingReadsThePartAgainAfterACopy) {
  // An EPROM read before the copy: after it a copy (or another part) sits in the socket
  // and the programmer has no window, so PROGRAM EPROM reads the part again, window first.
  // The functions that work on what is in memory (SELECT FILE, CONFIGURATION, CHANNEL
  // ENTRY, PRINT CHANNELS) go on with it, touching no port; the operator's channels stay.
  peer.InsertPart(PartOf(Radio7370, 5));
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_TRUE(h.state.socket.imageLoaded());
  VerifyAndDecode(h.state, h.sv(), false, false);
  ASSERT_TRUE(h.state.socket.epromVerified());
  ChannelNode* at = h.state.work.workingList.head();
  bool found = false;
  FindChannel(12, at, found);
  InsertAfter(at, Radio7370);
  at->record.channelNumber = 12;
  h.state.socket.TypeSelected(true);
  h.keys.Type("x");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_FALSE(h.state.socket.epromTypeSet()) << "the programmer was set for copies";
  EXPECT_TRUE(h.state.socket.imageLoaded());
  EXPECT_TRUE(h.state.socket.epromVerified());
  const int opens = h.serial.opens;
  EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
  EXPECT_EQ(h.serial.opens, opens) << "what is in memory serves";
  EXPECT_TRUE(h.state.link.linkOk && h.state.socket.epromVerified());
  peer.commands.clear();
  h.keys.Enter();
  EnsurePartForProgramming(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF LB R");
  EXPECT_TRUE(h.state.socket.imageLoaded());
  EXPECT_TRUE(h.state.socket.epromVerified());
  ChannelNode* n = h.state.work.workingList.head();
  found = false;
  FindChannel(12, n, found);
  EXPECT_TRUE(found) << "the operator's channel stays";
  // Read once, the part serves the next run as any other.
  peer.commands.clear();
  EnsurePartForProgramming(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "");
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace tavir
