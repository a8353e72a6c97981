// eprom-tool run in process: the arguments in, the exit status and both outputs back, on a
// temporary directory, a virtual clock and the scripted MA1000 of the link tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "chanfile/channel_file_format.h"
#include "eprom_tool/tool.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir::tool::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}
inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

class ToolTest : public ::testing::Test {
 public:
  ToolTest() { peer.Install(kit); }

  ToolRun Run(std::vector<std::string> args, Clock* clock = nullptr) {
    std::ostringstream out, err;
    ToolContext context{out,      err,        kit,        clock ? *clock : vclock,
                        terminal, openDevice, archiveDir, dir.path().string(),
                        &input};
    context.catchInterrupt = [this] { ++interruptsCaught; };
    context.interrupted = interrupted;
    ToolRun r;
    r.status = tavir::tool::Run(args, context);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }

  // The data file of a factory image of the model, as the part holds it (32 or 64 KiB).
  std::string Image(RadioType type, const std::string& name, int channels = 6, int runs = 2) {
    mkimage::FactoryPlan plan;
    plan.type = type;
    plan.channels = mkimage::SampleChannels(type, channels, 3);
    for (int i = 0; i < runs; ++i) {
      mkimage::ProgrammingRun run;
      run.channels = mkimage::SampleChannels(type, 1, 10 + i, 1 + i);
      run.date = DateTime{1995 + i, 6, 1, 9, 0, 0};
      plan.runs.push_back(run);
    }
    const EpromImage image = mkimage::BuildFactoryImage(plan);
    WriteBytes(Path(name), mkimage::DataFile(image, EpromSizeKiB(type)));
    return Path(name);
  }

  test::TempDir dir;
  VirtualClock vclock;
  test::TestSerialKit kit;
  test::FakeMa1000 peer{vclock};
  std::function<std::unique_ptr<SerialPort>(const std::string&, int&)> openDevice;
  std::string archiveDir = "off";
  bool terminal = false;     // standard output is a terminal
  std::istringstream input;  // standard input
  // Ctrl+C: asked by the commands that run until it, and how often they began to catch it.
  std::function<bool()> interrupted;
  int interruptsCaught = 0;
};

}  // namespace tavir::tool::testing
