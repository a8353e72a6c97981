#include "update/updater.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "chanfile/channel_file_format.h"
#include "platform/text.h"

namespace tavir {
namespace {

// Directory part (up to and including the last '/') and file-name part of a path.
void SplitPath(const std::string& path, std::string& dir, std::string& file) {
  const auto slash = path.rfind('/');
  dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  file = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The existing entry of this name in its directory: the exact name, else one that
// differs only in case.
std::optional<std::string> FindExisting(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return path;
  std::string dir, file;
  SplitPath(path, dir, file);
  if (file.empty()) return std::nullopt;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> hit;
  const std::string wanted = Upper(file);
  while (dirent* e = readdir(d)) {
    if (Upper(e->d_name) == wanted) {
      hit = dir + e->d_name;
      break;
    }
  }
  closedir(d);
  return hit;
}

// Text from the command line, written so that it cannot act on the terminal.
std::string Printable(const std::string& text) {
  std::string s = text;
  for (auto& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return s;
}

std::string ErrorText(int err) {
  return std::strerror(err);
}

// Why an entry that is no regular file cannot serve as a channel file.
std::string NotAFile(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? ErrorText(EISDIR) : "not a regular file";
}

// A rename that never replaces an existing file. 0, or the errno of the failure.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a new link fails on an existing name as well.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) return errno;
  return 0;
}

// All bytes to the file; false with the errno (ENOSPC for a write that takes nothing).
bool WriteAllBytes(int fd, const uint8_t* bytes, size_t count, int& e) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      e = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes one 27-byte record for each 23-byte record of the open old file into a new file
// beside target and, once all of it is written and on disk, puts it in the place of target
// (whose permissions it takes over when it exists). 0, or 1 with the message of the
// failure; then target is as it was and no new file is left behind.
int WriteConverted(int in, const std::string& oldPath, const std::string& target,
                   const struct stat* existing, std::string& failure) {
  std::string dir, file;
  SplitPath(target, dir, file);
  std::random_device random;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = dir + ".~update-" + std::to_string(random()) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    failure = "cannot create " + target + ": " + ErrorText(errno);
    return 1;
  }
  int e = 0;
  if (existing != nullptr && fchmod(fd, existing->st_mode & 07777) != 0) {
    e = errno;
    failure = "cannot create " + target + ": " + ErrorText(e);
  }
  uint8_t record[kOldRecordSize];
  while (e == 0) {
    size_t got = 0;
    while (got < sizeof record) {
      const ssize_t n = read(in, record + got, sizeof record - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        e = errno;
        failure = "cannot read " + oldPath + ": " + ErrorText(e);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (e != 0 || got == 0) break;
    if (got < sizeof record) {
      failure = oldPath + " ends in a partial record of " + std::to_string(got) +
                " bytes; it is not a channel file of the old format";
      e = EINVAL;
      break;
    }
    const ChannelBytes converted = ConvertOldRecord(record);
    if (!WriteAllBytes(fd, converted.data(), converted.size(), e)) {
      failure = "cannot write " + target + ": " + ErrorText(e);
      break;
    }
  }
  if (e == 0 && fsync(fd) != 0 && errno != EINVAL) {
    e = errno;
    failure = "cannot write " + target + ": " + ErrorText(e);
  }
  if (close(fd) != 0 && e == 0) {
    e = errno;
    failure = "cannot write " + target + ": " + ErrorText(e);
  }
  if (e == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
    e = errno;
    failure = "cannot create " + target + ": " + ErrorText(e);
  }
  if (e == 0) return 0;
  unlink(temporary.c_str());
  return 1;
}

void Usage(std::ostream& out) {
  out << "Useage: UPDATE oldfilename\n"
      << "\n"
      << "Run the update program from the channel file directory and it will\n"
      << "translate the filename.iso file to the new filename.40 format.\n"
      << "\n"
      << "NB: Although the filename.40 format is specifically for the 7340\n"
      << "    radio type, the 437HX software will allow those files to be\n"
      << "    used for all radio types if you select to display all files\n"
      << "    after choosing SELECT FILE from the main menu.\n";
}

}  // namespace

UpdateNames UpdateNamesFor(const std::string& argument) {
  std::string dir, file;
  SplitPath(argument, dir, file);
  UpdateNames n;
  const auto dot = file.find('.');
  n.oldChannel = dot == std::string::npos ? argument + ".iso" : argument;
  n.base = dir + file.substr(0, dot);
  const std::string fileBase = file.substr(0, dot);
  n.newChannel = n.base + ".40";
  n.oldConfig = n.base + ".GLO";
  n.newCompanion = dir + CompanionName(fileBase + ".40").value_or(fileBase + ".GL0");
  return n;
}

ChannelBytes ConvertOldRecord(const uint8_t* old) {
  ChannelRecord r;
  r.spare0 = 0;
  r.spare1 = old[0];
  r.channelNumber = old[0];
  r.rxKHz = static_cast<uint16_t>(old[1] | (old[2] << 8));
  r.rxTenHz = old[3];
  r.txKHz = static_cast<uint16_t>(old[4] | (old[5] << 8));
  r.txTenHz = old[6];
  ChannelBytes b = r.ToBytes();
  for (int i = 0; i < 16; ++i) b[11 + i] = old[7 + i];
  return b;
}

int RunUpdate(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  out << "TAVIR 437HX Channel File Updater from V2.0\n"
      << "==========================================\n"
      << "\n";
  if (arguments.empty()) {
    Usage(out);
    return 0;
  }
  const std::string& argument = arguments[0];
  const UpdateNames names = UpdateNamesFor(argument);

  const auto oldPath = FindExisting(names.oldChannel);
  // Opened without waiting, so that a FIFO of the name cannot hold the program.
  int in = oldPath ? open(oldPath->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  // A name that is no regular file (a directory, a FIFO, a device) is no old channel file
  // either: it is not found, and nothing is created.
  struct stat oldStat {};
  if (in >= 0 && (fstat(in, &oldStat) != 0 || !S_ISREG(oldStat.st_mode))) {
    close(in);
    in = -1;
  }
  if (in < 0) {
    out << '"' << Printable(argument) << '"' << " File not found.\n";
    return 0;
  }
  // Everything that can be known before the new file exists is checked first: a failure
  // here creates and truncates nothing.
  const std::string newPath = FindExisting(names.newChannel).value_or(names.newChannel);
  struct stat newStat {};
  const bool newExists = stat(newPath.c_str(), &newStat) == 0;
  if (newExists && oldStat.st_dev == newStat.st_dev && oldStat.st_ino == newStat.st_ino) {
    close(in);
    err << "update: " << Printable(newPath) << " is the file to be converted; nothing written.\n";
    return 1;
  }
  if (newExists && !S_ISREG(newStat.st_mode)) {
    close(in);
    err << "update: cannot create " << Printable(newPath) << ": " << NotAFile(newStat) << "\n";
    return 1;
  }
  std::string failure;
  const int written =
      WriteConverted(in, *oldPath, newPath, newExists ? &newStat : nullptr, failure);
  close(in);
  if (written != 0) {
    err << "update: " << Printable(failure) << "\n";
    return written;
  }

  const auto config = FindExisting(names.oldConfig);
  if (!config) {
    std::string dir, file;
    SplitPath(names.oldConfig, dir, file);
    struct stat st {};
    const bool dirThere = dir.empty() || (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    out << (dirThere ? "Global file not found.\n" : "Path not found.\n");
    return 0;
  }
  // A companion of that name in any case is never replaced: such a rename ends silently.
  if (FindExisting(names.newCompanion)) return 0;
  switch (RenameNoReplace(*config, names.newCompanion)) {
    case 0:
      out << "Finished Conversion.\n";
      break;
    case ENOENT:
      out << "Global file not found.\n";
      break;
    case ENOTDIR:
      out << "Path not found.\n";
      break;
    case EXDEV:
      out << "Cannot Rename across drives. Run UPDATE on same drive as files.\n";
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace tavir
