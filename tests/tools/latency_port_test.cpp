// The simulator's USB adapter latency on an in-memory line and a virtual clock.
#include "latency_port.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/memory_line.h"

namespace tavir::sim {
namespace {

using tavir::testing::MemoryLine;

std::string Arrived(MemoryLine::End& host) {
  return {host.inbox.begin(), host.inbox.end()};
}

TEST(LatencyPort, WhatTheDeviceSendsArrivesTheLatencyLaterWhileTheHostsBytesPassAtOnce) {
  for (const int latency : {16, 1}) {
    SCOPED_TRACE(latency);
    VirtualClock clock;
    MemoryLine line(clock);
    LatencyPort device(
        line.b, [&clock] { return clock.NowMs(); }, latency);
    const uint8_t answer[] = {'.', '+'};
    ASSERT_EQ(device.Write(answer, 2), 0);
    EXPECT_EQ(Arrived(line.a), "");
    EXPECT_EQ(device.Held(), 2u);
    // The device waits on the line: nothing from the host, the answer goes when it is due.
    EXPECT_FALSE(device.WaitReadable(latency - 1));
    EXPECT_EQ(Arrived(line.a), "");
    EXPECT_FALSE(device.WaitReadable(1));
    EXPECT_EQ(clock.NowMs(), static_cast<uint64_t>(latency));
    EXPECT_EQ(Arrived(line.a), ".+");
    EXPECT_EQ(device.Held(), 0u);
    // A byte of the host's during the hold is read at once; the held answer keeps its time.
    const uint8_t echo = 'D';
    ASSERT_EQ(device.Write(&echo, 1), 0);
    line.b.Inject({'B'});
    uint8_t got = 0;
    ASSERT_TRUE(device.WaitReadable(100));
    ASSERT_TRUE(device.ReadByte(got));
    EXPECT_EQ(got, 'B');
    EXPECT_EQ(Arrived(line.a), ".+");
    EXPECT_FALSE(device.WaitReadable(100));
    EXPECT_EQ(Arrived(line.a), ".+D");
  }
}

TEST(LatencyPort, NoLatencyPassesEveryByteAtOnce) {
  VirtualClock clock;
  MemoryLine line(clock);
  LatencyPort device(
      line.b, [&clock] { return clock.NowMs(); }, 0);
  const uint8_t answer[] = {'.', '+'};
  ASSERT_EQ(device.Write(answer, 2), 0);
  EXPECT_EQ(Arrived(line.a), ".+");
  EXPECT_EQ(clock.NowMs(), 0u);
}

}  // namespace
}  // namespace tavir::sim
