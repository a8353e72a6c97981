// The lock on a directory: one holder at a time, who is named to the next; given up when
// its holder ends, with the file left in place.
#include "platform/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/harness.h"

namespace tavir {
namespace {

std::string Text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DirectoryLock, OneHolderAtATimeNamedToTheNextAndTheFileStays) {
  test::TempDir dir;
  const std::string path = (dir.path() / "programmer.lck").string();
  {
    DirectoryLock first;
    ASSERT_EQ(first.Take(path), DirectoryLock::Outcome::Held);
    EXPECT_EQ(Text(path), std::to_string(getpid()) + "\n");
    // A second open of the file is a second holder, in this process as in another.
    DirectoryLock second;
    EXPECT_EQ(second.Take(path), DirectoryLock::Outcome::Busy);
    EXPECT_EQ(second.Holder(), getpid());
    EXPECT_EQ(Text(path), std::to_string(getpid()) + "\n") << "the refused one wrote nothing";
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  DirectoryLock again;
  EXPECT_EQ(again.Take(path), DirectoryLock::Outcome::Held);
}

// A holder that ends however it ends (here killed) gives the lock up; one that could not
// write its number (a read-only file) is still named, from the kernel's list of locks.
TEST(DirectoryLock, GivenUpWhenItsHolderIsKilledAndNamedWithoutItsNumberInTheFile) {
  test::TempDir dir;
  const std::string path = (dir.path() / "programmer.lck").string();
  { std::ofstream(path) << "stale\n"; }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    DirectoryLock lock;
    const char held = lock.Take(path) == DirectoryLock::Outcome::Held ? 'y' : 'n';
    // The number it wrote goes again: only the kernel can tell the holder now.
    std::ofstream(path, std::ios::trunc).flush();
    (void)!write(ready[1], &held, 1);
    pause();
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  DirectoryLock second;
  EXPECT_EQ(second.Take(path), DirectoryLock::Outcome::Busy);
  EXPECT_EQ(second.Holder(), child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(second.Take(path), DirectoryLock::Outcome::Held);
  close(ready[0]);
  close(ready[1]);
}

// Where no lock file can be made the programmer works unlocked: it is told apart from Busy.
TEST(DirectoryLock, APlaceThatTakesNoFileIsNoLock) {
  test::TempDir dir;
  DirectoryLock lock;
  EXPECT_EQ(lock.Take((dir.path() / "gone" / "programmer.lck").string()),
            DirectoryLock::Outcome::NotPossible);
  EXPECT_EQ(lock.Holder(), 0);
}

}  // namespace
}  // namespace tavir
