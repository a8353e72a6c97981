/*
 * Checks DevicePrinter against the kinds of path it can be given: a regular file, a missing one, a
 * directory, a character device and a FIFO, and BiosPrinterStatus against a table of port bytes.
 * The tests ask Status() first where readiness matters, then write and read the result back, from
 * the file through Slurp or from the FIFO through Drain. In the FIFO tests a reader must be open
 * before a write can succeed, and EndOfJob() is what closes the writing end.
 */
#include "platform/printer_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/harness.h"

namespace tavir {
namespace {

std::string Slurp(const std::filesystem::path& p) {
  const std::vector<uint8_t> b = test::ReadFile(p);
  return std::string(b.begin(), b.end());
}

// Reads what is waiting in a non-blocking FIFO reader.
std::string Drain(int fd) {
  // Needs a descriptor opened with O_NONBLOCK: an empty FIFO whose writer is still open then gives
  // -1 instead of blocking. A closed writer gives 0, and both end the loop, so a caller that must
  // tell them apart has to call read itself.
  std::string got;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

bool SigpipePending() {
  // A SIGPIPE raised while blocked stays pending and would strike once unblocked, so surviving a
  // failed write does not prove that the signal was consumed.
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

TEST(BiosPrinterStatus, PortStatusMapsToTheBiosByte) {
  struct Case {
    int port;
    int bios;
    const char* what;
  };
  const int idle = LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP;  // not busy, no ack, no error
  // The expected bytes equal the port's upper five bits with acknowledge and error (0x48)
  // inverted: idle is 0xD8, giving 0x90, and 0x00 gives 0x48. With the low bits set, 0xDF still
  // gives 0x90.
  const Case cases[] = {
      {idle, 0x90, "ready"},
      {idle & ~LP_PBUSY, 0x10, "busy"},
      {idle & ~LP_PSELECD, 0x80, "offline"},
      {idle | LP_POUTPA, 0xB0, "out of paper"},
      {idle & ~LP_PERRORP, 0x98, "error"},
      {idle & ~LP_PACK, 0xD0, "acknowledging"},
      {idle | 0x07, 0x90, "reserved low bits"},
      {0x00, 0x48, "nothing connected"},
  };
  for (const auto& c : cases) EXPECT_EQ(BiosPrinterStatus(c.port), c.bios) << c.what;
}

TEST(DevicePrinter, RegularFileIsReadyAndAppendedRaw) {
  test::TempDir dir;
  const auto path = dir.path() / "sheet.prn";
  test::WriteFile(path, {'o', 'l', 'd', '\r', '\n'});
  DevicePrinter printer(path.string());
  EXPECT_EQ(printer.Status(), 0x90);
  EXPECT_TRUE(PrinterReady(printer));
  EXPECT_TRUE(printer.Write("line one\r\n"));
  EXPECT_TRUE(printer.Write(std::string("\f\r\n\x1b", 4)));
  // The length is 5 old bytes, 10 of the line and 4 of the tail, 19 in all; the old bytes show
  // that opening does not truncate.
  EXPECT_EQ(Slurp(path), std::string("old\r\nline one\r\n\f\r\n\x1b", 19));
}

TEST(DevicePrinter, FileAppendedByTwoPrintersInTurn) {
  test::TempDir dir;
  const auto path = dir.path() / "sheet.prn";
  test::WriteFile(path, {});
  {
    DevicePrinter a(path.string());
    EXPECT_TRUE(a.Write("first\r\n"));
  }
  DevicePrinter b(path.string());
  EXPECT_TRUE(b.Write("second\r\n"));
  EXPECT_EQ(Slurp(path), "first\r\nsecond\r\n");
}

TEST(DevicePrinter, MissingFileIsCreatedAtTheFirstWrite) {
  test::TempDir dir;
  const auto path = dir.path() / "sheets.prn";
  DevicePrinter printer(path.string());
  EXPECT_EQ(printer.Status(), 0x90);
  EXPECT_FALSE(std::filesystem::exists(path));  // asking the status creates nothing
  EXPECT_TRUE(printer.Write("sheet\r\n"));
  // Ending the job between the writes shows that the next one appends to the file just created.
  printer.EndOfJob();
  EXPECT_TRUE(printer.Write("next\r\n"));
  EXPECT_EQ(Slurp(path), "sheet\r\nnext\r\n");
}

TEST(DevicePrinter, MissingDeviceOrDirectoryIsNotReadyAndNothingIsCreated) {
  test::TempDir dir;
  const std::string cases[] = {"/dev/tavir-no-such-printer", "/dev/../dev/tavir-no-such-lp",
                               (dir.path() / "no-dir" / "sheet.prn").string()};
  for (const std::string& path : cases) {
    DevicePrinter printer(path);
    EXPECT_NE(printer.Status(), 0x90) << path;
    EXPECT_FALSE(printer.Write("x")) << path;
    // A creating open with enough rights would leave a plain file under /dev, hiding that the
    // device is absent.
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
}

TEST(DevicePrinter, DirectoryIsNotAPrinter) {
  test::TempDir dir;
  DevicePrinter printer(dir.str());
  EXPECT_NE(printer.Status(), 0x90);
  EXPECT_FALSE(printer.Write("x"));
}

TEST(DevicePrinter, CharacterDeviceWithoutPortStatusIsReady) {
  DevicePrinter printer("/dev/null");
  EXPECT_EQ(printer.Status(), 0x90);
  EXPECT_TRUE(printer.Write("discarded\r\n"));
}

class FifoPrinterTest : public ::testing::Test {
 protected:
  FifoPrinterTest() : path_((dir_.path() / "spool").string()) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  }
  // Without O_NONBLOCK this open would wait for a writer, which does not exist yet.
  int OpenReader() { return ::open(path_.c_str(), O_RDONLY | O_NONBLOCK); }

  // Must stay declared before path_, whose initialiser uses it.
  test::TempDir dir_;
  std::string path_;
};

TEST_F(FifoPrinterTest, ReaderGetsTheBytesUnchanged) {
  const int reader = OpenReader();
  ASSERT_GE(reader, 0);
  DevicePrinter printer(path_);
  EXPECT_EQ(printer.Status(), 0x90);
  const std::string page = std::string("Chan TxRxFreq\r\n") + "\r\f" + "\f\r\n";
  EXPECT_TRUE(printer.Write(page));
  EXPECT_TRUE(printer.Write("more\r\n"));
  EXPECT_EQ(Drain(reader), page + "more\r\n");
  ::close(reader);
}

TEST_F(FifoPrinterTest, EachPrintoutEndsWithTheWriterClosed) {
  const int reader = OpenReader();
  ASSERT_GE(reader, 0);
  DevicePrinter printer(path_);
  ASSERT_TRUE(printer.Write("sheet\r\n\f\r\n"));
  EXPECT_EQ(Drain(reader), "sheet\r\n\f\r\n");
  char byte = 0;
  // A direct read, because here -1 (empty, writer open) must differ from 0 (writer closed).
  EXPECT_EQ(::read(reader, &byte, 1), -1);  // the writer is still there: nothing yet
  printer.EndOfJob();
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // end of file: the spooler has its job
  ::close(reader);
}

TEST_F(FifoPrinterTest, NoReaderFailsAtOnceThenWorksWhenOneComes) {
  DevicePrinter printer(path_);
  EXPECT_EQ(printer.Status(), 0x90);  // a FIFO always counts as ready
  EXPECT_FALSE(printer.Write("lost\r\n"));
  const int reader = OpenReader();
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(printer.Write("kept\r\n"));
  // Only the second text arrives: the failed write left nothing queued for a later reader.
  EXPECT_EQ(Drain(reader), "kept\r\n");
  ::close(reader);
}

TEST_F(FifoPrinterTest, ReaderGoingAwayFailsTheWriteWithoutSigpipe) {
  int reader = OpenReader();
  ASSERT_GE(reader, 0);
  DevicePrinter printer(path_);
  ASSERT_TRUE(printer.Write("one\r\n"));
  ::close(reader);
  // Without care this write would end the test program with SIGPIPE.
  EXPECT_FALSE(printer.Write("two\r\n"));
  EXPECT_FALSE(SigpipePending());
  reader = OpenReader();
  ASSERT_GE(reader, 0);
  // The same printer object recovers here with no EndOfJob() after the failure.
  EXPECT_TRUE(printer.Write("three\r\n"));
  EXPECT_EQ(Drain(reader), "three\r\n");
  ::close(reader);
}

}  // namespace
}  // namespace tavir
