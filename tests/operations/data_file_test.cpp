// The EPROM data file: loading the image from it and writing the image into it.
#include "operations/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;

// Bytes that tell every position and origin apart.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // 7 is odd, so i * 7 alone repeats only after 256 bytes, but 32768 is a multiple of 256 and both
  // halves of a 64 KiB file would then be equal. The i / 251 term tells them apart: with seed 3,
  // byte 0 is 3 and byte 32768 is 0 + 130 + 3 = 133.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 251 + seed) & 0xFF);
  return v;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t n) {
  // There is no range check: from + n must not exceed v.size(), so callers assert the size first
  // where the code under test decides it.
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n)};
}

class DataFile : public ::testing::Test {
 protected:
  DataFile() { h.PrepareState(Radio7370); }
  fs::path C(const std::string& name) const { return h.DriveRoot('C') / name; }
  std::vector<uint8_t> ImageHead() const { return Slice(h.state.eprom.image, 0, 32768); }
  void SetImage(uint8_t seed) {
    // Only the first 32768 bytes are replaced; a seed unlike the file's shows whether a later load
    // or write really moved the bytes.
    const auto p = Pattern(32768, seed);
    std::copy(p.begin(), p.end(), h.state.eprom.image.begin());
  }
  test::Harness h;
};

TEST_F(DataFile, LoadTakesTheImageFromTheStartOrFromTheUpperHalf) {
  struct Case {
    size_t size;
    size_t from;
  };
  // Up to 127 bytes of excess still count as a single image. The upper half is counted from the
  // start of the file, not back from its end: 65636 bytes load from 32768, not from 32868.
  const Case cases[] = {{32768, 0}, {32768 + 127, 0}, {65536, 32768}, {65536 + 100, 32768}};
  for (const auto& c : cases) {
    const auto file = Pattern(c.size, 3);
    test::WriteFile(C("eprom.dat"), file);
    // The first two files begin with the same 32768 bytes, so without this a load that did nothing
    // would pass on the image left by the case before.
    SetImage(99);
    EXPECT_TRUE(LoadImageFromDataFile(h.state, h.sv())) << c.size;
    EXPECT_EQ(ImageHead(), Slice(file, c.from, 32768)) << c.size;
    EXPECT_EQ(h.keys.ReadCount(), 0) << "no notice for a good file";
  }
}

TEST_F(DataFile, AShortFileIsNoImageAndLeavesTheImageAlone) {
  // Short of one image from the start, and short of one in the upper half.
  for (size_t size : {size_t{0}, size_t{128}, size_t{32767}, size_t{32896}, size_t{65535}}) {
    // A fresh screen and key queue for each size, so that a notice left from the previous size
    // cannot satisfy the check.
    test::Harness hh;
    hh.PrepareState(Radio7370);
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", Pattern(size, 5));
    const auto before = Pattern(32768, 42);
    std::copy(before.begin(), before.end(), hh.state.eprom.image.begin());
    bool noticed = false;
    // The screen is examined at the moment the key is asked for, while the notice is up.
    hh.keys.OnRead([&](int) {
      noticed = hh.ScreenHas(" Read past end of file - possible incompatible file, hit a key");
    });
    hh.keys.Key(' ');
    EXPECT_FALSE(LoadImageFromDataFile(hh.state, hh.sv())) << size;
    EXPECT_TRUE(noticed) << size << "\n" << hh.Dump();
    EXPECT_EQ(Slice(hh.state.eprom.image, 0, 32768), before) << size;
  }
}

TEST_F(DataFile, AMissingFileIsReportedWithItsName) {
  h.state.startup.epromDataFileName = "A:PROM.BIN";
  h.AddDrive('A');
  bool noticed = false;
  h.keys.OnRead([&](int) {
    noticed = h.Text(2, 12, 50) == Fit(" No file A:PROM.BIN found, hit a key to continue.. ", 50);
  });
  h.keys.Key(' ');
  EXPECT_FALSE(LoadImageFromDataFile(h.state, h.sv()));
  EXPECT_TRUE(noticed) << h.Dump();
}

TEST_F(DataFile, WriteKeepsTheLowerHalfOfAWholeDevice) {
  struct Case {
    size_t before;
    size_t after;
    bool keepsLower;
  };
  // The same limit as in loading decides, 128 bytes over one image. At 32896 the old upper half is
  // incomplete, which a load refuses, but a write needs only the lower half. 70000 bytes are cut
  // to 65536.
  const Case cases[] = {
      {32768, 32768, false}, {32768 + 127, 32768, false}, {32768 + 128, 65536, true},
      {65536, 65536, true},  {70000, 65536, true},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    hh.PrepareState(Radio7370);
    const fs::path data = hh.DriveRoot('C') / "eprom.dat";
    const auto old = Pattern(c.before, 11);
    test::WriteFile(data, old);
    const auto image = Pattern(32768, 77);
    std::copy(image.begin(), image.end(), hh.state.eprom.image.begin());
    EXPECT_TRUE(WriteDataFile(hh.state, hh.sv())) << c.before;
    const auto written = test::ReadFile(data);
    // Must stop the test on a wrong size, since the slices below would read past the end of a
    // shorter file.
    ASSERT_EQ(written.size(), c.after) << c.before;
    if (c.keepsLower) {
      EXPECT_EQ(Slice(written, 0, 32768), Slice(old, 0, 32768)) << c.before;
      EXPECT_EQ(Slice(written, 32768, 32768), image) << c.before;
    } else {
      EXPECT_EQ(written, image) << c.before;
    }
    EXPECT_EQ(Slice(hh.state.eprom.image, 0, 32768), image) << "the image stays the new one";
    EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / "tmpedata.$$$"));
    EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / "final.$$$"));
    EXPECT_EQ(hh.keys.ReadCount(), 0);
  }
}

TEST_F(DataFile, TheNameFromTheCommandLineIsUsedThroughout) {
  const fs::path a = h.AddDrive('A');
  h.state.startup.epromDataFileName = "A:MYPROM.BIN";
  const auto old = Pattern(65536, 1);
  test::WriteFile(a / "MYPROM.BIN", old);
  ASSERT_TRUE(LoadImageFromDataFile(h.state, h.sv()));
  EXPECT_EQ(ImageHead(), Slice(old, 32768, 32768));
  // The image now differs from what was just loaded, so the upper half checked below can only come
  // from the write.
  SetImage(8);
  ASSERT_TRUE(WriteDataFile(h.state, h.sv()));
  const auto written = test::ReadFile(a / "MYPROM.BIN");
  EXPECT_EQ(Slice(written, 0, 32768), Slice(old, 0, 32768));
  EXPECT_EQ(Slice(written, 32768, 32768), Pattern(32768, 8));
  EXPECT_FALSE(fs::exists(C("eprom.dat")));
}

TEST_F(DataFile, AWholeDeviceOnAnotherFileSystemIsRewrittenInPlace) {
  // The data file's directory is on another file system than the working directory, where a
  // rename from the one to the other cannot work.
  std::error_code ec;
  const fs::path shm = "/dev/shm";
  if (!fs::is_directory(shm, ec)) GTEST_SKIP() << "no /dev/shm";
  test::TempDir unused;
  // The temporary directory serves only for its unique name, which keeps runs side by side from
  // sharing a directory here.
  const fs::path other = shm / ("tavir-link-" + unused.path().filename().string());
  fs::create_directory(other, ec);
  ASSERT_FALSE(ec);
  struct Cleanup {
    fs::path p;
    // Runs also when an ASSERT leaves the test early. The error_code form is used because an
    // exception out of a destructor would end the program.
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(p, e);
    }
  } cleanup{other};
  const fs::path a = h.AddDrive('A');
  // The link lets a path on drive A lead to the other file system.
  fs::create_directory_symlink(other, a / "MNT", ec);
  ASSERT_FALSE(ec);
  h.state.startup.epromDataFileName = "A:\\MNT\\EPROM.DAT";
  const auto old = Pattern(65536, 17);
  test::WriteFile(other / "EPROM.DAT", old);
  SetImage(18);
  EXPECT_TRUE(WriteDataFile(h.state, h.sv())) << h.Dump();
  const auto written = test::ReadFile(other / "EPROM.DAT");
  ASSERT_EQ(written.size(), 65536u);
  EXPECT_EQ(Slice(written, 0, 32768), Slice(old, 0, 32768));
  EXPECT_EQ(Slice(written, 32768, 32768), Pattern(32768, 18));
  EXPECT_FALSE(fs::exists(other / "final.$$$"));
  EXPECT_FALSE(fs::exists(C("final.$$$")));
}

TEST_F(DataFile, AVanishedDataFileIsReportedAndWrittenAnew) {
  SetImage(21);
  bool noticed = false;
  h.keys.OnRead([&](int) { noticed = h.ScreenHas(" No file eprom.dat found"); });
  h.keys.Key(' ');
  // The missing file costs a notice and one key but is no failure; with no lower half to keep, the
  // new file is the 32768-byte image alone.
  EXPECT_TRUE(WriteDataFile(h.state, h.sv()));
  EXPECT_TRUE(noticed) << h.Dump();
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), Pattern(32768, 21));
}

TEST_F(DataFile, AFailedRewriteLeavesTheDataFileAsItWas) {
  // A step of the rewrite that cannot be done: the working file is in the way as a directory.
  for (const char* blocker : {"tmpedata.$$$", "final.$$$"}) {
    test::Harness hh;
    hh.PrepareState(Radio7370);
    const fs::path data = hh.DriveRoot('C') / "eprom.dat";
    // A whole device, because only that rewrite has a lower half to carry over.
    const auto old = Pattern(65536, 31);
    test::WriteFile(data, old);
    fs::create_directory(hh.DriveRoot('C') / blocker);
    const auto image = Pattern(32768, 9);
    std::copy(image.begin(), image.end(), hh.state.eprom.image.begin());
    // Just one key is queued, matching the single notice expected below.
    hh.keys.Key(' ');
    EXPECT_FALSE(WriteDataFile(hh.state, hh.sv())) << blocker;
    EXPECT_EQ(hh.keys.ReadCount(), 1) << "one notice, " << blocker;
    EXPECT_EQ(test::ReadFile(data), old) << blocker;
    EXPECT_EQ(Slice(hh.state.eprom.image, 0, 32768), image) << blocker;
  }
}

TEST_F(DataFile, AnImageFileIsTheImageAlone) {
  SetImage(4);
  // A longer file already under this name: its lower half must not be kept, as WriteDataFile
  // would, nor its tail left behind.
  test::WriteFile(C("tempy"), Pattern(65536, 0));
  ASSERT_TRUE(WriteImageFile(h.state, h.sv(), kWindowImageFile));
  EXPECT_EQ(test::ReadFile(C("tempy")), Pattern(32768, 4));
}

}  // namespace
}  // namespace tavir
