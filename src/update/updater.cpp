#include "update/updater.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "files/channel_file_format.h"

namespace tavir {
namespace {

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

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

// A rename that never replaces an existing file. 0, or the errno of the failure.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a new link fails on an existing name as well.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) return errno;
  return 0;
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
  FILE* in = oldPath ? std::fopen(oldPath->c_str(), "rb") : nullptr;
  if (in == nullptr) {
    out << '"' << Printable(argument) << '"' << " File not found.\n";
    return 0;
  }
  const std::string newPath = FindExisting(names.newChannel).value_or(names.newChannel);
  struct stat oldStat {
  }, newStat{};
  if (fstat(fileno(in), &oldStat) == 0 && stat(newPath.c_str(), &newStat) == 0 &&
      oldStat.st_dev == newStat.st_dev && oldStat.st_ino == newStat.st_ino) {
    std::fclose(in);
    err << "update: " << Printable(newPath) << " is the file to be converted; nothing written.\n";
    return 1;
  }
  FILE* outFile = std::fopen(newPath.c_str(), "wb");
  if (outFile == nullptr) {
    const int e = errno;
    std::fclose(in);
    err << "update: cannot create " << Printable(newPath) << ": " << ErrorText(e) << "\n";
    return 1;
  }

  int failure = 0;
  uint8_t record[kOldRecordSize];
  for (;;) {
    const size_t got = std::fread(record, 1, sizeof record, in);
    if (got == 0 && !std::ferror(in)) break;
    if (std::ferror(in)) {
      err << "update: cannot read " << Printable(*oldPath) << ": "
          << ErrorText(errno != 0 ? errno : EIO) << "\n";
      failure = 1;
      break;
    }
    if (got < sizeof record) {
      err << "update: " << Printable(*oldPath) << " ends in a partial record of " << got
          << " bytes; it is not a channel file of the old format.\n";
      failure = 1;
      break;
    }
    const ChannelBytes converted = ConvertOldRecord(record);
    if (std::fwrite(converted.data(), 1, converted.size(), outFile) != converted.size()) {
      err << "update: cannot write " << Printable(newPath) << ": "
          << ErrorText(errno != 0 ? errno : ENOSPC) << "\n";
      failure = 1;
      break;
    }
  }
  std::fclose(in);
  if (std::fclose(outFile) != 0 && failure == 0) {
    err << "update: cannot write " << Printable(newPath) << ": " << ErrorText(errno) << "\n";
    failure = 1;
  }
  if (failure != 0) return failure;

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
