// The listing of an archive directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

// Date, time, model and kind of each line come from the file name; the last two columns match the
// numbers given to Image. The 19:30 file is copied before the 19:45 one but listed after it, so
// copying order does not pass for sorting.
TEST_F(ToolTest, ArchiveListsTheImagesNewestFirstWithWhatTheyHold) {
  std::filesystem::create_directories(Path("arc"));
  std::filesystem::copy_file(Image(Radio7370, "a.bin", 4, 0),
                             Path("arc/20261224-193005-7370-read.bin"));
  std::filesystem::copy_file(Image(Radio7370, "b.bin", 6, 2),
                             Path("arc/20261224-194510-7370-burn.bin"));
  std::filesystem::copy_file(Image(Radio7340S, "c.bin", 3, 1),
                             Path("arc/20251101-080000-7340S-read.bin"));
  // Must not appear: the output is the header and three lines, and a fifth read has to fail.
  WriteText(Path("arc/README"), "not an image");
  const ToolRun r = Run({"archive", Path("arc")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::string header, first, second, third, rest;
  std::getline(in, header);
  std::getline(in, first);
  std::getline(in, second);
  std::getline(in, third);
  EXPECT_FALSE(std::getline(in, rest)) << r.out;
  // rfind from position 0 tests for a prefix, so whatever follows these columns is left open.
  EXPECT_EQ(first.rfind("2026-12-24 19:45:10  7370   burn  52-83417-1XX         6     2", 0), 0u)
      << r.out;
  EXPECT_EQ(second.rfind("2026-12-24 19:30:05  7370   read  52-83417-1XX         4     0", 0), 0u)
      << r.out;
  EXPECT_EQ(third.rfind("2025-11-01 08:00:00  7340S  read  52-83417-XXX         3     1", 0), 0u)
      << r.out;
}

TEST_F(ToolTest, OffInAnyCaseIsTheArchiveOff) {
  // As the programmer and eprom-tool read take it.
  for (const char* off : {"off", "OFF", "Off"}) {
    // The word is taken as the setting, not as a directory to list, and is no error.
    const ToolRun r = Run({"archive", off});
    EXPECT_EQ(r.status, 0) << off << ": " << r.err;
    EXPECT_NE(r.out.find("the archive is off"), std::string::npos) << off << ": " << r.out;
  }
}

TEST_F(ToolTest, OutputThatCannotBeWrittenIsSaid) {
  // The real program with its standard output on a full device: a message, not a silent exit.
  const std::string command =
      std::string("'") + EPROM_TOOL_PROGRAM + "' --help >/dev/full 2>'" + Path("err.txt") + "'";
  // system returns a wait status, so the exit code can be read only once WIFEXITED holds. Writing
  // to /dev/full fails with ENOSPC, whose text ends the expected message.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(Path("err.txt"));
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(err.find("eprom-tool: the output could not be written: No space left on device"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace tavir::tool::testing
