// eprom-tool diff of an image and a pair against the programmer itself: the image diff
// plans is, byte for byte, what SELECT FILE of the pair and PROGRAM EPROM then burn into the
// part of the in-process MA1000.
#include <gtest/gtest.h>

#include <algorithm>

#include "channels/channel_list.h"
#include "operations/encoder.h"
#include "screens/files/channel_file.h"
#include "shell/shell.h"
#include "support/fake_serial.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

void WritePair(const std::filesystem::path& channelFile, const std::vector<ChannelRecord>& records,
               RadioType type, const ConfigurationRecords& c) {
  ChannelList list;
  ChannelNode* last = list.head();
  for (const ChannelRecord& r : records) {
    InsertAfter(last, type);
    last->record = r;
  }
  WriteBytes(channelFile, EncodeChannelFile(list));
  const auto companion = EncodeCompanion(c);
  WriteBytes(channelFile.parent_path() / *CompanionName(channelFile.filename().string()),
             std::vector<uint8_t>(companion.begin(), companion.end()));
}

// The addresses where two images differ, for a short failure message.
std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::string out;
  int count = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    if (++count <= 8) out += " " + std::to_string(i);
  }
  return std::to_string(count) + " bytes differ:" + out;
}

TEST_F(ToolTest, DiffPlansExactlyTheBytesProgramEpromThenBurns) {
  for (const RadioType type : {Radio7370, Radio7340, Radio7370S}) {
    SCOPED_TRACE(ModelName(type));
    test::Harness h;
    h.PrepareState(type);
    test::FakeMa1000 programmer{h.clock};
    programmer.Install(h.serial);
    programmer.On("DB", test::ErrorText("NOT BLANK"));  // a used part
    mkimage::FactorySpec spec;
    spec.type = type;
    spec.channels = mkimage::SampleChannels(type, 8, 21);
    const EpromImage image = mkimage::BuildFactoryImage(spec);
    programmer.eprom.assign(image.begin(), image.begin() + kImageSize);
    WriteBytes(Path("part.bin"), mkimage::DataFile(image, EpromSizeKiB(type)));

    // The pair: channel 3 retuned, channel 5 left out, a new channel 60, another tone pair
    // and option SN.
    std::vector<ChannelRecord> records;
    for (const ChannelRecord& r : spec.channels)
      if (r.channelNumber != 5) records.push_back(mkimage::Canonical(r, type));
    records[2].rxKHz = 5432;
    records.push_back(mkimage::SampleChannels(type, 1, 77, 60)[0]);
    ConfigurationRecords c;
    c.twoTonePairs[1] = TonePair{0x0600, 0x0700};
    c.optionSN = true;
    const std::string name = std::string("EDIT.") + ModelExtension(type);
    WritePair(Path(name), records, type, c);
    WritePair(h.DriveRoot('C') / name, records, type, c);

    const ToolRun d = Run({"diff", Path("part.bin"), Path(name), "-o", Path("planned.bin")});
    ASSERT_EQ(d.status, 1) << d.err;
    EXPECT_NE(d.out.find("PROGRAM EPROM would write 2 channel records: 3 60, mark 0 deleted, a "
                         "new general record, a new two-tone record and the programming date\n"),
              std::string::npos)
        << d.out;
    EXPECT_EQ(Run({"diff", Path(name), Path("part.bin"), "-o", Path("other.bin")}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(Path("other.bin")));
    const std::vector<uint8_t> planned = ReadBytes(Path("planned.bin"));
    ASSERT_EQ(planned.size(), static_cast<size_t>(kImageSize));

    // The programmer: the read PROGRAM EPROM starts with, SELECT FILE of the pair, the run.
    h.keys.Enter();  // the insertion picture of the read
    EnsureEpromKnown(h.state, h.sv());
    ASSERT_TRUE(h.state.epromVerified);
    ReadChannelFile(h.state, h.sv(), name);
    h.state.workingList.SortList();
    h.keys.Enter();  // the insertion picture of the programming
    ProgramEprom(h.state, h.sv());
    ASSERT_FALSE(h.state.operationFailed) << h.Dump();
    EXPECT_EQ(h.keys.Remaining(), 0u);
    // What the programmer took over the line and was told to burn.
    EXPECT_NE(std::find(programmer.commands.begin(), programmer.commands.end(), "PB"),
              programmer.commands.end());
    ASSERT_TRUE(programmer.receiveCompleted);
    EXPECT_TRUE(programmer.received == planned) << Differences(programmer.received, planned) << "\n"
                                                << d.out;
  }
}

}  // namespace
}  // namespace tavir::tool::testing
