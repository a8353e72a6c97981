// The listing of an archive directory.
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

TEST_F(ToolTest, ArchiveListsTheImagesNewestFirstWithWhatTheyHold) {
  std::filesystem::create_directories(Path("arc"));
  std::filesystem::copy_file(Image(Radio7370, "a.bin", 4, 0),
                             Path("arc/20261224-193005-7370-read.bin"));
  std::filesystem::copy_file(Image(Radio7370, "b.bin", 6, 2),
                             Path("arc/20261224-194510-7370-burn.bin"));
  std::filesystem::copy_file(Image(Radio7340S, "c.bin", 3, 1),
                             Path("arc/20251101-080000-7340S-read.bin"));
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
  EXPECT_EQ(first.rfind("2026-12-24 19:45:10  7370   burn  52-83417-1XX         6     2", 0), 0u)
      << r.out;
  EXPECT_EQ(second.rfind("2026-12-24 19:30:05  7370   read  52-83417-1XX         4     0", 0), 0u)
      << r.out;
  EXPECT_EQ(third.rfind("2025-11-01 08:00:00  7340S  read  52-83417-XXX         3     1", 0), 0u)
      << r.out;
}

}  // namespace
}  // namespace tavir::tool::testing
