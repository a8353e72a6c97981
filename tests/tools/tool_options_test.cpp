// mkimage and ma1000-sim as programs: --help and --version answer on standard output and
// exit 0, as programmer, update and eprom-tool do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pty_pair.h"
#include "support/harness.h"

namespace tavir {
namespace {

// Reads the whole file as bytes. A path that cannot be opened gives an empty string, the same as
// an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Standard output goes to a file opened here and standard error to one named by path, so the two
// are checked apart: the answer must be in the first and the second must be empty.
TEST(ToolOptions, HelpAndVersionAnswerOnStandardOutput) {
  test::TempDir dir;
  struct Case {
    const char* program;
    const char* option;
    std::string stdoutStart;
    // Empty means stdoutStart is the entire output; otherwise stdoutStart is just its beginning
    // and mustName has to occur somewhere in the text.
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
    // The cases share one path, so O_TRUNC clears the previous answer; without it a shorter answer
    // would keep the tail of a longer one.
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
      // The block ends the life of child before the descriptor is closed and the files are read.
      testing::Child child({c.program, c.option}, fd, err);
      EXPECT_EQ(child.Wait(5000), 0) << shown;
    }
    ::close(fd);
    const std::string text = ReadText(out);
    if (c.mustName.empty()) {
      EXPECT_EQ(text, c.stdoutStart) << shown;
    } else {
      // substr shortens to what is there, so output shorter than the expected start fails the
      // comparison instead of throwing.
      EXPECT_EQ(text.substr(0, c.stdoutStart.size()), c.stdoutStart) << shown;
      EXPECT_NE(text.find(c.mustName), std::string::npos) << shown;
    }
    EXPECT_EQ(ReadText(err), "") << shown << ": nothing on standard error";
  }
}

// Installed as tavir-mkimage and tavir-ma1000-sim (beside u-boot-tools' mkimage), each
// calls itself by the name it was started by in its usage, version and errors.
TEST(ToolOptions, EachNamesItselfAsItWasStarted) {
  test::TempDir dir;
  struct Case {
    const char* program;
    // Name of the symbolic link the program is started through.
    const char* installed;
    std::vector<std::string> args;
    bool toOut;  // else standard error
    std::string says;
  };
  const Case cases[] = {
      {MKIMAGE_PROGRAM,
       "tavir-mkimage",
       {"--version"},
       true,
       std::string("tavir-mkimage ") + TOOLS_VERSION + "\n"},
      {MKIMAGE_PROGRAM,
       "tavir-mkimage",
       {"--help"},
       true,
       "Usage: tavir-mkimage --model MODEL --out FILE"},
      {MKIMAGE_PROGRAM,
       "tavir-mkimage",
       {"--frobnicate", "1"},
       false,
       "tavir-mkimage: unknown option --frobnicate\n(see tavir-mkimage --help)\n"},
      {MKIMAGE_PROGRAM,
       "tavir-mkimage",
       {"--out", "x.bin"},
       false,
       "tavir-mkimage: --model is required"},
      {MA1000_SIM_PROGRAM,
       "tavir-ma1000-sim",
       {"--version"},
       true,
       std::string("tavir-ma1000-sim ") + TOOLS_VERSION + "\n"},
      {MA1000_SIM_PROGRAM,
       "tavir-ma1000-sim",
       {"--help"},
       true,
       "usage: tavir-ma1000-sim --eprom FILE --link PATH [options]\n"
       "       tavir-ma1000-sim --help | --version\n"},
      {MA1000_SIM_PROGRAM,
       "tavir-ma1000-sim",
       {"--frobnicate"},
       false,
       "tavir-ma1000-sim: unknown option --frobnicate\nusage: tavir-ma1000-sim --eprom"},
      {MA1000_SIM_PROGRAM,
       "tavir-ma1000-sim",
       {"--seed"},
       false,
       "tavir-ma1000-sim: --seed needs a value\n"},
  };
  for (const Case& c : cases) {
    const std::string installed = (dir.path() / c.installed).string();
    // The directory outlives the loop, so a link made by an earlier case of the same program is
    // reused; creating it again would throw.
    if (!std::filesystem::exists(installed)) std::filesystem::create_symlink(c.program, installed);
    std::string shown = c.installed;
    for (const std::string& a : c.args) shown += " " + a;
    const std::string out = (dir.path() / "out.txt").string();
    const std::string err = (dir.path() / "err.txt").string();
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The link's path goes first in the argument list, the place where a program finds the name it
    // was started by.
    std::vector<std::string> argv = {installed};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    {
      testing::Child child(argv, fd, err);
      // A refused command line has to end with status 2, and its message is then looked for on
      // standard error.
      EXPECT_EQ(child.Wait(5000), c.toOut ? 0 : 2) << shown;
    }
    ::close(fd);
    const std::string text = ReadText(c.toOut ? out : err);
    EXPECT_EQ(text.substr(0, c.says.size()), c.says) << shown << "\n" << text;
    // The build tree's name is nowhere in what it said.
    const std::string built = c.program == std::string(MKIMAGE_PROGRAM) ? "mkimage" : "ma1000-sim";
    // The installed names contain the built ones, so they are taken out first: "tavir-mkimage:
    // --model is required" leaves ": --model is required", in which "mkimage:" no longer occurs.
    // Each pass shortens the text, so the loop ends.
    std::string rest = text;
    for (size_t at = rest.find(c.installed); at != std::string::npos; at = rest.find(c.installed))
      rest.erase(at, std::strlen(c.installed));
    EXPECT_EQ(rest.find(built + " "), std::string::npos) << shown << "\n" << text;
    EXPECT_EQ(rest.find(built + ":"), std::string::npos) << shown << "\n" << text;
  }
}

}  // namespace
}  // namespace tavir
