// `update` under a file-size limit: the write fails and is reported; the program is not
// killed half way through its new file.
#include <gtest/gtest.h>

#include <algorithm>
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
  // Forty old 23-byte records: the new file (27 bytes each, 1080 bytes) passes a one-block
  // file-size limit.
  std::vector<uint8_t> old;
  for (uint8_t chan = 1; chan <= 40; ++chan) {
    const uint8_t head[7] = {chan, 0x86, 0x08, 0x00, 0xFF, 0xFF, 0xFF};
    old.insert(old.end(), head, head + 7);
    old.insert(old.end(), 16, 1);
  }
  WriteFile(work.path() / "BIG.ISO", old);
  const std::vector<uint8_t> config = {'G', 'L', 'O', 0x00, 0x7F};
  WriteFile(work.path() / "BIG.GLO", config);
  const std::string command = "cd '" + work.str() + "' && (ulimit -f 1; exec '" + BuildDir() +
                              "/update' BIG) > update.out 2>&1; echo $? > status";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const int status = std::atoi(ReadText(work.str() + "/status").c_str());
  const std::string out = ReadText(work.str() + "/update.out");
  EXPECT_NE(status, 0) << out;
  EXPECT_LT(status, 128) << "killed by signal " << status - 128;  // not SIGXFSZ
  // The banner, then one line that names the file that could not be written; the
  // conversion never reaches the configuration file.
  const std::string banner =
      "TAVIR 437HX Channel File Updater from V2.0\n"
      "==========================================\n"
      "\n";
  ASSERT_EQ(out.substr(0, banner.size()), banner) << out;
  const std::string rest = out.substr(banner.size());
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << out;
  EXPECT_EQ(rest.back(), '\n') << out;
  EXPECT_NE(rest.find("BIG.40"), std::string::npos) << out;
  EXPECT_EQ(rest.find("Finished Conversion."), std::string::npos) << out;
  EXPECT_EQ(rest.find("Global file not found."), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(work.str() + "/BIG.ISO"), old);
  EXPECT_EQ(ReadBytes(work.str() + "/BIG.GLO"), config);
  EXPECT_FALSE(std::filesystem::exists(work.path() / "BIG.GL0"));
  // Nothing half-written is left behind: no BIG.40 and no temporary file beside it.
  EXPECT_FALSE(std::filesystem::exists(work.path() / "BIG.40"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(work.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BIG.GLO", "BIG.ISO", "status", "update.out"}));
}

}  // namespace
}  // namespace tavir::test
