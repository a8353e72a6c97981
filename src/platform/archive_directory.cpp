#include "platform/archive_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/removal_on_signal.h"

namespace tavir {

namespace {

// write may accept only part of the data, so the loop goes on from what is done. A call broken by
// a signal is repeated, and a result of zero ends as ENOSPC instead of looping forever.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Gives the complete file at from the name to, unless to exists. A file system without the
// no-replace rename gets a hard link instead, which refuses an existing name the same way.
int PlaceWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two errors mean the flag or the call is not supported; others, such as EEXIST, are
  // final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  // The file already has its final name here, so a failed unlink is not reported.
  unlink(from.c_str());
  return 0;
}

// A new file under an unused temporary name, with the permissions the umask gives new files
// (mkstemp would make it private to its owner). The descriptor, or -1 with errno set.
int CreateTemporary(const std::string& dir, std::string& temp) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = dir + "/.incoming-";
    // The subtraction leaves out the string's closing zero byte, so the index runs from 0 to 61.
    for (int i = 0; i < 8; ++i) temp += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name in use; only that error earns another attempt.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The new name reaches the disk along with the file's contents.
void SyncDirectory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is ignored: the file is already in place.
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

HostArchiveDirectory::HostArchiveDirectory(std::string path) : path_(std::move(path)) {
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

// Unset and empty both give the default, and "OFF" counts as "off". Should the absolute form fail,
// the path is used as given.
std::optional<std::string> HostArchiveDirectory::PathFromSetting(const char* value) {
  std::string path = value == nullptr || *value == '\0' ? "archive" : value;
  if (strcasecmp(path.c_str(), "off") == 0) return std::nullopt;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

std::unique_ptr<HostArchiveDirectory> HostArchiveDirectory::FromEnvironment() {
  const auto path = PathFromSetting(std::getenv("PROGRAMMER_ARCHIVE"));
  if (!path) return nullptr;
  return std::make_unique<HostArchiveDirectory>(*path);
}

int HostArchiveDirectory::List(std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(path_.c_str());
  if (dir == nullptr && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    if (ec) return ec.value();
    dir = opendir(path_.c_str());
  }
  if (dir == nullptr) return errno;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is zeroed before each call.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  // Saved before closedir can change it.
  const int err = errno;
  closedir(dir);
  return err;
}

int HostArchiveDirectory::Read(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const int fd = open((path_ + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    // Tested before the buffer is sized, so an oversized file costs no memory; exactly limit bytes
    // still passes.
    err = EFBIG;
  } else {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (err == 0 && done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : EIO;  // shorter than it said: changing under us
      } else {
        done += static_cast<size_t>(n);
      }
    }
  }
  close(fd);
  if (err != 0) bytes.clear();
  return err;
}

int HostArchiveDirectory::Create(const std::string& name, std::span<const uint8_t> bytes) {
  std::string temp;
  RemovalOnSignal removal;
  int fd = -1;
  int created = 0;
  {
    const SignalsHeld held;  // no signal between the file's making and its registration
    fd = CreateTemporary(path_, temp);
    created = fd >= 0 ? 0 : errno;
    if (fd >= 0) removal = RemovalOnSignal(temp, RemovalOnSignal::Kind::File);
  }
  if (fd < 0) return created;
  int err = WriteAll(fd, bytes);
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0) err = PlaceWithoutReplacing(temp, path_ + "/" + name);
  if (err != 0) {
    unlink(temp.c_str());
    return err;
  }
  SyncDirectory(path_);
  return 0;
}

}  // namespace tavir
