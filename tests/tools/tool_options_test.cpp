// mkimage and ma1000-sim as programs: --help and --version answer on standard output and
// exit 0, as programmer, update and eprom-tool do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pty_pair.h"
#include "support/harness.h"

namespace tavir {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ToolOptions, HelpAndVersionAnswerOnStandardOutput) {
  test::TempDir dir;
  struct Case {
    const char* program;
    const char* option;
    std::string stdoutStart;
    std::string mustName;
  };
  const Case cases[] = {
      {MKIMAGE_PROGRAM, "--version", std::string("mkimage ") + TOOLS_VERSION + "\n", ""},
      {MKIMAGE_PROGRAM, "--help", "Usage: mkimage --model MODEL --out FILE", "--version"},
      {MA1000_SIM_PROGRAM, "--version", std::string("ma1000-sim ") + TOOLS_VERSION + "\n", ""},
      {MA1000_SIM_PROGRAM, "--help", "usage: ma1000-sim --eprom FILE --link PATH", "--version"},
  };
  for (const Case& c : cases) {
    const std::string shown = std::string(c.program) + " " + c.option;
    const std::string out = (dir.path() / "out.txt").string();
    const std::string err = (dir.path() / "err.txt").string();
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
      testing::Child child({c.program, c.option}, fd, err);
      EXPECT_EQ(child.Wait(5000), 0) << shown;
    }
    ::close(fd);
    const std::string text = ReadText(out);
    if (c.mustName.empty()) {
      EXPECT_EQ(text, c.stdoutStart) << shown;
    } else {
      EXPECT_EQ(text.substr(0, c.stdoutStart.size()), c.stdoutStart) << shown;
      EXPECT_NE(text.find(c.mustName), std::string::npos) << shown;
    }
    EXPECT_EQ(ReadText(err), "") << shown << ": nothing on standard error";
  }
}

}  // namespace
}  // namespace tavir
