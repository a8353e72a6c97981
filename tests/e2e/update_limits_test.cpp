// `update` under a file-size limit: the write fails and is reported; the program is not
// killed half way through its new file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

TEST(UpdateUnderAFileSizeLimit, TheFailedWriteIsReportedAndTheOldFileStays) {
  TempDir work;
  // Forty old 23-byte records: the new file (27 bytes each) passes a 512-byte limit.
  std::vector<uint8_t> old;
  for (uint8_t chan = 1; chan <= 40; ++chan) {
    const uint8_t head[7] = {chan, 0x86, 0x08, 0x00, 0xFF, 0xFF, 0xFF};
    old.insert(old.end(), head, head + 7);
    old.insert(old.end(), 16, 1);
  }
  WriteFile(work.path() / "BIG.ISO", old);
  const std::string command = "cd '" + work.str() + "' && (ulimit -f 1; exec '" + BuildDir() +
                              "/update' BIG) > update.out 2>&1; echo $? > status";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const int status = std::atoi(ReadText(work.str() + "/status").c_str());
  EXPECT_NE(status, 0) << ReadText(work.str() + "/update.out");
  EXPECT_LT(status, 128) << "killed by signal " << status - 128;  // not SIGXFSZ
  EXPECT_FALSE(ReadText(work.str() + "/update.out").empty());
  EXPECT_EQ(ReadBytes(work.str() + "/BIG.ISO"), old);
}

}  // namespace
}  // namespace tavir::test
