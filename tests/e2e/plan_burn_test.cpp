// eprom-tool diff of an image and a pair against the programmer itself: the image diff
// plans is, byte for byte, what SELECT FILE of the pair and PROGRAM EPROM then burn into the
// part of the in-process MA1000.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "channels/channel_list.h"
#include "eprom_tool/tool_fixture.h"
#include "operations/program_eprom.h"
#include "screens/channels/channel_validation.h"
#include "screens/files/channel_file.h"
#include "shell/shell.h"
#include "support/fake_serial.h"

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

struct BurnCase {
  const char* name;
  RadioType type;
  // The pair, made from the part's channels (numbers 1 to 8).
  std::function<void(std::vector<ChannelRecord>&, ConfigurationRecords&)> edit;
  int warnings;  // notices SELECT FILE and the validation show, a key each
  bool burns;
  std::function<std::string(const std::vector<ChannelRecord>&)> says;  // diff's line
};

// The usual edit: channel 3 retuned, channel 5 left out, a new channel 60, another tone
// pair and option SN.
void Retune(std::vector<ChannelRecord>& records, ConfigurationRecords& c) {
  std::erase_if(records, [](const ChannelRecord& r) { return r.channelNumber == 5; });
  records[2].rxKHz = 5432;
  records.push_back(mkimage::SampleChannels(Radio7370, 1, 77, 60)[0]);
  c.twoTonePairs[1] = TonePair{0x0600, 0x0700};
  c.optionSN = true;
}

TEST_F(ToolTest, DiffPlansExactlyTheBytesProgramEpromThenBurns) {
  const auto retuned = [](const std::vector<ChannelRecord>&) {
    return std::string(
        "PROGRAM EPROM would write 2 channel records: 3 60, mark 0 deleted, a new general "
        "record, a new two-tone record and the programming date\n");
  };
  const int capacity = LimitsFor(Radio7370, false).maxChannels;
  const BurnCase cases[] = {
      {"7370", Radio7370, Retune, 0, true, retuned},
      {"7340", Radio7340,
       [](std::vector<ChannelRecord>& r, ConfigurationRecords& c) {
         Retune(r, c);
         r.back() = mkimage::SampleChannels(Radio7340, 1, 77, 60)[0];
       },
       0, true, retuned},
      {"7370S", Radio7370S,
       [](std::vector<ChannelRecord>& r, ConfigurationRecords& c) {
         Retune(r, c);
         r.back() = mkimage::SampleChannels(Radio7370S, 1, 77, 60)[0];
       },
       0, true, retuned},
      {"more channels than the model holds", Radio7370,
       [&](std::vector<ChannelRecord>& r, ConfigurationRecords&) {
         r = mkimage::SampleChannels(Radio7370, capacity, 5, 100);
       },
       1, true,
       [&](const std::vector<ChannelRecord>& r) {
         // The part's 8 channels and the pair's first ones up to the capacity.
         return "SELECT FILE would stop before channel " +
                std::to_string(r[static_cast<size_t>(capacity - 8)].channelNumber) +
                ": a 7370 holds " + std::to_string(capacity) + " channels\n";
       }},
      {"a channel outside the model's limits", Radio7370,
       [](std::vector<ChannelRecord>& r, ConfigurationRecords&) { r[3].rxKHz = 31000; }, 1, false,
       [](const std::vector<ChannelRecord>&) {
         return std::string(
             "PROGRAM EPROM would refuse channel 4: its number or a frequency lies "
             "outside the limits of a 7370\n");
       }},
  };
  for (const BurnCase& k : cases) {
    SCOPED_TRACE(k.name);
    const RadioType type = k.type;
    test::Harness h;
    h.PrepareState(type);
    test::FakeMa1000 programmer{h.clock};
    programmer.Install(h.serial);
    programmer.On("DB", test::ErrorText("NOT BLANK"));  // a used part
    mkimage::FactoryPlan plan;
    plan.type = type;
    plan.channels = mkimage::SampleChannels(type, 8, 21);
    const EpromImage image = mkimage::BuildFactoryImage(plan);
    programmer.InsertPart(mkimage::DataFile(image, EpromSizeKiB(type)));
    WriteBytes(Path("part.bin"), mkimage::DataFile(image, EpromSizeKiB(type)));

    std::vector<ChannelRecord> records;
    for (const ChannelRecord& r : plan.channels) records.push_back(mkimage::Canonical(r, type));
    ConfigurationRecords c;
    k.edit(records, c);
    const std::string name = std::string("EDIT.") + ModelExtension(type);
    WritePair(Path(name), records, type, c);
    WritePair(h.DriveRoot('C') / name, records, type, c);

    std::filesystem::remove(Path("planned.bin"));
    const ToolRun d = Run({"diff", Path("part.bin"), Path(name), "-o", Path("planned.bin")});
    EXPECT_EQ(d.status, 1) << d.err;
    EXPECT_NE(d.out.find(k.says(records)), std::string::npos) << k.says(records) << d.out;
    EXPECT_EQ(Run({"diff", Path(name), Path("part.bin"), "-o", Path("other.bin")}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(Path("other.bin")));

    // The programmer as the main loop runs PROGRAM EPROM after SELECT FILE of the pair: the
    // read, the loading, the validation, the run.
    h.keys.Enter();  // the insertion picture of the read
    EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
    ASSERT_TRUE(h.state.socket.epromVerified());
    for (int i = 0; i < k.warnings; ++i) h.keys.Key(' ');
    ReadChannelFile(h.state, h.sv(), name);
    h.state.work.workingList.SortList();
    const bool refused = ChannelsFailValidation(h.state.work, h.sv(), h.state.work.workingList);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_EQ(refused, !k.burns);
    EXPECT_EQ(std::filesystem::exists(Path("planned.bin")), k.burns);
    if (refused) continue;
    const std::vector<uint8_t> planned = ReadBytes(Path("planned.bin"));
    ASSERT_EQ(planned.size(), static_cast<size_t>(kImageSize));
    h.keys.Enter();  // the insertion picture of the programming
    ProgramEprom(h.state, h.sv());
    ASSERT_FALSE(h.state.flow.operationFailed) << h.Dump();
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
