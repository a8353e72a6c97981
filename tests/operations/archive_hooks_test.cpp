// The image archive in READ EPROM and in programming, against the in-process MA1000: what
// is kept and when, and that an archive that cannot be written changes nothing the operator
// sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "eprom/image_archive.h"
#include "link/eprom_types.h"
#include "operations/eprom_operations.h"
#include "platform/archive_directory.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::ErrorText;
using test::FakeMa1000;

std::vector<uint8_t> Image(RadioType type, uint32_t seed) {
  mkimage::FactoryPlan plan;
  plan.type = type;
  plan.seed = seed;
  auto bytes = mkimage::BuildFactoryImage(plan);
  bytes.resize(static_cast<size_t>(kImageSize));
  return bytes;
}

// What a whole 64 KiB part holds (or its data file, once read): a blank lower half and the
// image in the upper one.
std::vector<uint8_t> WholeDevice(const std::vector<uint8_t>& image) {
  return test::PartHolding(image, kWholePartBytes, 0xFF);
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A harness with a peer, and an archive in a directory of its own when asked for.
struct Rig {
  explicit Rig(RadioType type, std::optional<fs::path> archivePath = std::nullopt) {
    h.PrepareState(type);
    peer.Install(h.serial);
    peer.InsertPart(test::PartHolding(Image(type, 7), PartBytes(type)));
    if (archivePath) {
      directory.emplace(archivePath->string());
      archive.emplace(*directory, h.clock);
      h.sv().archive = &*archive;
    }
  }
  test::Harness h;
  FakeMa1000 peer{h.clock};
  std::optional<HostArchiveDirectory> directory;
  std::optional<ImageArchive> archive;
};

TEST(ArchiveHooks, AReadKeepsThePartOnceAndAnotherPartAgain) {
  for (RadioType type : {Radio7340, Radio7370S}) {
    SCOPED_TRACE(ModelName(type));
    test::TempDir tmp;
    const fs::path dir = tmp.path() / "archive";
    Rig r(type, dir);
    const std::string first = std::string("19900315-102030-") + ModelName(type) + "-read.bin";
    r.h.keys.Enter();
    ReadEprom(r.h.state, r.h.sv(), true);
    ASSERT_TRUE(r.h.state.link.linkOk);
    ASSERT_EQ(Entries(dir), std::vector<std::string>{first});
    EXPECT_EQ(test::ReadFile(dir / first), test::ImageIn(r.peer.Part()));

    r.h.keys.Enter();
    ReadEprom(r.h.state, r.h.sv(), true);  // the same part again
    EXPECT_EQ(Entries(dir), std::vector<std::string>{first});

    const std::vector<uint8_t> firstPart = test::ImageIn(r.peer.Part());
    r.peer.InsertPart(test::PartHolding(Image(type, 8), PartBytes(type)));  // another part
    r.h.keys.Enter();
    ReadEprom(r.h.state, r.h.sv(), true);
    const std::string second = std::string("19900315-102030-") + ModelName(type) + "-read-2.bin";
    ASSERT_EQ(Entries(dir), (std::vector<std::string>{second, first}));
    EXPECT_EQ(test::ReadFile(dir / second), test::ImageIn(r.peer.Part()));
    EXPECT_EQ(test::ReadFile(dir / first), firstPart);

    // A read that fails acquires nothing, so nothing is kept, not even the image in memory.
    r.h.state.eprom.image[0x20] ^= 0xFF;
    r.peer.InsertPart(test::PartHolding(Image(type, 9), PartBytes(type)));
    r.peer.silent = true;
    r.h.keys.Enter().Key(' ');
    ReadEprom(r.h.state, r.h.sv(), true);
    EXPECT_FALSE(r.h.state.link.linkOk);
    EXPECT_EQ(Entries(dir).size(), 2u);
    EXPECT_EQ(r.archive->Problem(), "");
  }
}

TEST(ArchiveHooks, AProgrammingKeepsTheImageBeforeTheDataGoesOut) {
  struct Case {
    const char* what;
    RadioType type;
    bool blank;
  };
  for (const Case c :
       {Case{"64k blank, whole device", Radio7370, true},
        Case{"64k used, window", Radio7340B, false}, Case{"32k", Radio7340S, true}}) {
    SCOPED_TRACE(c.what);
    test::TempDir tmp;
    const fs::path dir = tmp.path() / "kept";
    Rig r(c.type, dir);
    const auto image = Image(c.type, 44);
    std::copy(image.begin(), image.end(), r.h.state.eprom.image.begin());
    // A blank 64 KiB part takes the whole device, so its data file holds one.
    const bool whole = c.blank && EpromSizeKiB(c.type) == 64;
    test::WriteFile(r.h.DriveRoot('C') / "eprom.dat",
                    whole ? WholeDevice(Image(c.type, 45)) : Image(c.type, 45));
    // A blank part, or one whose image half is blank (the radio's program in the other).
    r.peer.InsertPart(test::PartHolding(std::vector<uint8_t>(kImageSize, 0xFF), PartBytes(c.type),
                                        c.blank ? 0xFF : 0x00));
    std::optional<std::vector<std::string>> atFirstBlock;
    r.peer.onBlockReceived = [&](int block) {
      if (block == 1) atFirstBlock = Entries(dir);
    };
    r.h.keys.Enter();
    ProgramDevice(r.h.state, r.h.sv());
    ASSERT_FALSE(r.h.state.flow.operationFailed);
    const std::string name = std::string("19900315-102030-") + ModelName(c.type) + "-burn.bin";
    ASSERT_TRUE(atFirstBlock.has_value());
    EXPECT_EQ(*atFirstBlock, std::vector<std::string>{name});
    EXPECT_EQ(test::ReadFile(dir / name), image);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{name});
  }
}

TEST(ArchiveHooks, AProgrammingThatEndsBeforeTheDataKeepsNothing) {
  test::TempDir tmp;
  const fs::path dir = tmp.path() / "archive";
  Rig r(Radio7370, dir);
  r.peer.InsertPart(std::vector<uint8_t>(PartBytes(Radio7370), 0xFF));  // a blank part
  r.h.state.eprom.image[0] ^= 0xFF;
  test::WriteFile(r.h.DriveRoot('C') / "eprom.dat", WholeDevice(Image(Radio7370, 45)));
  r.peer.On("FFFF", ErrorText("RANGE"));  // the whole-device window is refused
  r.h.keys.Enter().Key(' ');
  ProgramDevice(r.h.state, r.h.sv());
  EXPECT_TRUE(r.h.state.flow.operationFailed);
  EXPECT_EQ(r.peer.CommandTrail(), "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF");
  EXPECT_TRUE(Entries(dir).empty());
}

// Everything the operator and the programmer see of a READ EPROM followed by a programming.
struct Observed {
  std::vector<std::vector<Cell>>
      frames;  // the whole screen at every key asked for, after each operation
  std::string trail;
  std::vector<uint8_t> received;
  std::vector<uint8_t> dataFile;
  bool readOk = false, programFailed = true, imageLoaded = false;
  bool operator==(const Observed&) const = default;
};

std::vector<Cell> Frame(const Console& console) {
  std::vector<Cell> cells;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) cells.push_back(console.At(col, row));
  return cells;
}

Observed ReadAndProgram(Rig& r) {
  Observed o;
  // The whole blank-but-for-its-image part is read, so that the data file can program it.
  r.peer.InsertPart(WholeDevice(Image(Radio7370, 7)));
  r.h.keys.OnRead([&](int) { o.frames.push_back(Frame(r.h.console)); });
  r.h.keys.Enter();
  ReadEprom(r.h.state, r.h.sv(), true);
  o.frames.push_back(Frame(r.h.console));
  o.readOk = r.h.state.link.linkOk;
  o.imageLoaded = r.h.state.socket.imageLoaded();
  r.h.state.eprom.image[0x10] = 0x00;  // something to burn
  r.h.keys.Enter();
  ProgramDevice(r.h.state, r.h.sv());
  o.programFailed = r.h.state.flow.operationFailed;
  o.frames.push_back(Frame(r.h.console));
  o.trail = r.peer.CommandTrail();
  o.received = r.peer.received;
  o.dataFile = test::ReadFile(r.h.DriveRoot('C') / "eprom.dat");
  return o;
}

TEST(ArchiveHooks, AnArchiveThatCannotBeWrittenChangesNothingTheOperatorSees) {
  test::TempDir tmp;
  test::WriteFile(tmp.path() / "plain", {0x42});
  Rig without(Radio7370);
  const Observed baseline = ReadAndProgram(without);
  ASSERT_TRUE(baseline.readOk);
  ASSERT_FALSE(baseline.programFailed);
  ASSERT_GT(baseline.frames.size(), 2u);

  for (const fs::path& where : {tmp.path() / "plain", tmp.path() / "plain" / "archive"}) {
    SCOPED_TRACE(where.string());
    Rig with(Radio7370, where);
    EXPECT_TRUE(ReadAndProgram(with) == baseline);
    EXPECT_EQ(with.archive->Problem(), "the image archive " + where.string() +
                                           " could not be written: Not a directory (2 images "
                                           "not kept)");
  }
  EXPECT_EQ(test::ReadFile(tmp.path() / "plain"), std::vector<uint8_t>{0x42});

  // A working archive shows the operator nothing either.
  Rig kept(Radio7370, tmp.path() / "archive");
  EXPECT_TRUE(ReadAndProgram(kept) == baseline);
  EXPECT_EQ(Entries(tmp.path() / "archive").size(), 2u);
}

}  // namespace
}  // namespace tavir
