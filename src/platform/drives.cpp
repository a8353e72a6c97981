#include "platform/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/clock.h"
#include "platform/removal_on_signal.h"
#include "platform/text.h"

namespace tavir {
namespace {

bool SameName(const std::string& a, const std::string& b) {
  return Upper(a) == Upper(b);
}

// Empty components vanish, so leading, doubled and trailing separators do not matter: "\A\\B/"
// gives A and B.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

}  // namespace

// The descriptor belongs to this function until fdopen succeeds; after that f owns it and fclose
// releases it. On failure f stays null and the descriptor is closed.
int OpenRegularFile(const std::string& hostPath, std::FILE*& f) {
  f = nullptr;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return IoCodeFromErrno(errno, true);
  struct stat st {};
  int err = fstat(fd, &st) != 0 ? errno : 0;
  if (err == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    return 5;
  }
  if (err == 0) {
    // O_NONBLOCK served the open alone; the other status flags are kept as they were.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err == 0) {
    f = fdopen(fd, "rb");
    if (f == nullptr) err = errno;
  }
  if (err != 0) {
    close(fd);
    return IoCodeFromErrno(err, true);
  }
  return 0;
}

// The reading flag matters for EIO alone: 154 when reading, 101 when writing.
int IoCodeFromErrno(int err, bool reading) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;
    case EIO:
      return reading ? 154 : 101;
    default:
      // Keeps the host error recoverable: on Linux EINVAL, 22, becomes 1022.
      return 1000 + err;
  }
}

// Splits at the first dot, so a second dot lands in the extension. "A.B.C" has the extension
// "B.C", which passes the length test and is refused by the search for a dot. A trailing dot, as
// in "NAME.", is accepted.
bool IsDosName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  const auto dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string::npos) return false;
  static const std::string kRefused = " \"*+,/:;<=>?[\\]|";
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '.') continue;
    // Admits printable ASCII from 33 to 126, so blanks, control codes and bytes above 127 fail
    // here.
    if (u < 33 || u > 126 || kRefused.find(c) != std::string::npos) return false;
  }
  return true;
}

// Turns the host working directory into the current directory of C:, index 2. With root /data and
// working directory /data/a/b, cwd_[2] becomes "a\b"; a working directory outside the root leaves
// C: at its root.
Drives::Drives(std::array<std::string, 10> roots, std::string cwdOfC) : roots_(std::move(roots)) {
  if (!roots_[2].empty() && !cwdOfC.empty()) {
    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(roots_[2], ec);
    const auto cwd = std::filesystem::weakly_canonical(cwdOfC, ec);
    const auto rel = cwd.lexically_relative(root);
    if (!rel.empty() && *rel.begin() != "..") {
      std::string joined;
      for (const auto& part : rel) {
        // When the two directories are the same the relative path is ".", which must yield an
        // empty string, the form cwd_ uses for the root.
        if (part == ".") continue;
        if (!joined.empty()) joined += '\\';
        joined += part.string();
      }
      cwd_[2] = joined;
    }
  }
}

Drives Drives::FromEnvironment() {
  std::array<std::string, 10> roots;
  for (int i = 0; i < 10; ++i) {
    const std::string var = std::string("PROGRAMMER_DRIVE_") + static_cast<char>('A' + i);
    if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != '\0') roots[i] = v;
  }
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  // Without a root of its own, C: is rooted at the working directory and therefore starts at its
  // root.
  if (roots[2].empty()) roots[2] = cwd;
  return Drives(roots, cwd);
}

void Drives::SetDefaultDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // A letter without a usable drive is ignored and the old default stays.
  if (DriveExists(letter)) defaultDrive_ = letter;
}

// Asks the host on each call, so a drive disappears when its root directory does. A true result
// also guarantees that the letter is A to J, which makes it fit to index roots_ and cwd_.
bool Drives::DriveExists(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'J') return false;
  const auto& root = roots_[letter - 'A'];
  struct stat st {};
  return !root.empty() && stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Number 0 keeps the default letter; 3 gives 'A' + 2, which is C.
int64_t Drives::FreeBytes(int driveNumber) {
  char letter = defaultDrive_;
  if (driveNumber >= 1 && driveNumber <= 10) letter = static_cast<char>('A' + driveNumber - 1);
  if (driveNumber < 0 || driveNumber > 10 || !DriveExists(letter)) return -1;
  struct statvfs vfs {};
  if (statvfs(roots_[letter - 'A'].c_str(), &vfs) != 0) return -1;
  // f_bavail counts blocks open to unprivileged users in units of f_frsize; widening both before
  // multiplying keeps large disks from overflowing a narrower type.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

std::string Drives::CurrentDir(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'J') return "\\";
  // cwd_ is stored without its leading backslash, so an empty entry becomes "\".
  return "\\" + cwd_[letter - 'A'];
}

// Resolves the name purely as text, without checking that its components exist. With the current
// directory CHANS\OLD, "..\X.40S" gives CHANS and X.40S, while "\X.40S" gives X.40S alone.
std::optional<Drives::Resolved> Drives::Split(const std::string& dosName) const {
  Resolved r;
  r.drive = defaultDrive_;
  std::string path = dosName;
  if (path.size() >= 2 && path[1] == ':') {
    r.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path = path.substr(2);
  }
  // Must come before cwd_ is indexed, because the letter is taken from the name and could be any
  // character.
  if (!DriveExists(r.drive)) return std::nullopt;
  std::vector<std::string> base;
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) base = SplitPath(cwd_[r.drive - 'A']);
  for (const auto& part : SplitPath(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to remove, so further ".." components have no effect.
      if (!base.empty()) base.pop_back();
      continue;
    }
    base.push_back(part);
  }
  r.parts = std::move(base);
  return r;
}

// Resolves the first count components below the root. The drive must already have passed
// DriveExists. Each directory is opened to look for the next component, so a plain file in the
// middle of a path fails, while the last component may be a file or a directory. A count of 0
// returns the root itself.
std::optional<std::string> Drives::HostDir(char drive, const std::vector<std::string>& parts,
                                           size_t count) const {
  std::string dir = roots_[drive - 'A'];
  for (size_t i = 0; i < count; ++i) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::optional<std::string> hit;
    std::string exact;
    // The scan goes on after a hit, because a host directory may hold names differing in case
    // alone: asked for "Data", it prefers "Data" even when "DATA" is listed first. Without an
    // exact match the first one listed wins.
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n == parts[i]) exact = n;
      if (!hit && SameName(n, parts[i])) hit = n;
    }
    closedir(d);
    if (!exact.empty()) hit = exact;
    if (!hit) return std::nullopt;
    dir += "/" + *hit;
  }
  return dir;
}

std::optional<std::string> Drives::Find(const std::string& dosName) const {
  const auto r = Split(dosName);
  if (!r) return std::nullopt;
  return HostDir(r->drive, r->parts, r->parts.size());
}

std::optional<std::string> Drives::PathForCreate(const std::string& dosName, int& code) const {
  code = 0;
  const auto r = Split(dosName);
  if (!r) {
    code = 152;
    return std::nullopt;
  }
  // The root itself cannot be created as a file; this test also keeps size() - 1 below from
  // wrapping round.
  if (r->parts.empty()) {
    code = 5;
    return std::nullopt;
  }
  const auto dir = HostDir(r->drive, r->parts, r->parts.size() - 1);
  if (!dir) {
    code = 3;
    return std::nullopt;
  }
  // Returning the existing entry keeps its host spelling, so writing "LIST.TXT" over "list.txt"
  // does not create a second file.
  if (auto existing = HostDir(r->drive, r->parts, r->parts.size())) return existing;
  return *dir + "/" + r->parts.back();
}

bool Drives::Exists(const std::string& dosName) const {
  return Find(dosName).has_value();
}

// Opens an existing file; 0, or the DOS code of why not (152 a bad name, 3 no such
// directory, 2 no such file).
int Drives::OpenForReading(const std::string& dosName, FILE*& f) const {
  const auto r = Split(dosName);
  if (!r) return 152;
  const auto path = Find(dosName);
  // The file was not found, so its parent is looked up to tell a missing file, 2, from a missing
  // directory, 3.
  if (!path) return HostDir(r->drive, r->parts, r->parts.empty() ? 0 : r->parts.size() - 1) ? 2 : 3;
  return OpenRegularFile(*path, f);
}

// Opens the file rather than asking for its status by name, so it gives the same refusals as the
// reads do. On failure size is 0.
int Drives::FileSize(const std::string& dosName, uint64_t& size) const {
  size = 0;
  FILE* f = nullptr;
  if (const int code = OpenForReading(dosName, f); code != 0) return code;
  struct stat st {};
  const int err = fstat(fileno(f), &st) == 0 ? 0 : errno;
  std::fclose(f);
  if (err == 0) size = static_cast<uint64_t>(st.st_size);
  return IoCodeFromErrno(err, true);
}

// Reads in blocks until fread delivers nothing, so the size need not be known beforehand. After a
// read error bytes still holds what came before it.
int Drives::ReadAll(const std::string& dosName, std::vector<uint8_t>& bytes) const {
  bytes.clear();
  FILE* f = nullptr;
  if (const int code = OpenForReading(dosName, f); code != 0) return code;
  uint8_t buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  return err != 0 ? IoCodeFromErrno(err == 0 ? EIO : err, true) : 0;
}

// Opening with "wb" empties an existing file at once, so a failed write leaves it incomplete.
// StageReplacement and CommitReplacement keep the old contents until the new ones are complete.
int Drives::WriteAll(const std::string& dosName, const std::vector<uint8_t>& bytes) const {
  int code = 0;
  const auto path = PathForCreate(dosName, code);
  if (!path) return code;
  FILE* f = std::fopen(path->c_str(), "wb");
  if (f == nullptr) return IoCodeFromErrno(errno, false);
  const size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  int err = n == bytes.size() ? 0 : (errno != 0 ? errno : ENOSPC);
  // Buffered data may reach the host only at fclose, so a full disk can first show here; an
  // earlier error takes precedence.
  if (std::fclose(f) != 0 && err == 0) err = errno != 0 ? errno : ENOSPC;
  return err != 0 ? IoCodeFromErrno(err, false) : 0;
}

// Reaching the end of the file is no error: a 10-byte file read from offset 8 with count 4 gives 2
// bytes and code 0, and an offset beyond the end gives none.
int Drives::ReadRange(const std::string& dosName, uint64_t offset, size_t count,
                      std::vector<uint8_t>& bytes) const {
  bytes.clear();
  FILE* f = nullptr;
  if (const int code = OpenForReading(dosName, f); code != 0) return code;
  int err = 0;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) err = errno;
  if (err == 0 && count > 0) {
    bytes.resize(count);
    const size_t n = std::fread(bytes.data(), 1, count, f);
    if (std::ferror(f)) err = errno != 0 ? errno : EIO;
    // Cuts the buffer to what was read, so the zero filling of the first resize does not pass for
    // file data.
    bytes.resize(n);
  }
  std::fclose(f);
  return IoCodeFromErrno(err, true);
}

namespace {

// A directory, or a file marked read-only, is not overwritten (DOS refused both).
bool RefusesOverwrite(const std::string& hostPath) {
  struct stat st {};
  // rename depends on the rights of the directory, not on the mode of the file it replaces, so the
  // owner's write bit has to be tested here. A name that does not exist is not refused.
  return stat(hostPath.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0);
}

}  // namespace

int Drives::StageReplacement(const std::string& dosName, const std::vector<uint8_t>& bytes,
                             Replacement& staged) const {
  // Cleared first, so that after a failed stage CommitReplacement returns 2 and DiscardReplacement
  // does nothing.
  staged = Replacement{};
  int code = 0;
  const auto target = PathForCreate(dosName, code);
  if (!target) return code;
  if (RefusesOverwrite(*target)) return 5;
  // The temporary file shares the target's directory, which lets the later rename replace the
  // target in one step.
  const std::string dir = target->substr(0, target->rfind('/'));
  std::random_device random;
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = dir + "/.~save-" + std::to_string(random()) + ".tmp";
    // O_EXCL makes the open fail when the name is taken, so an existing file is not overwritten;
    // that case draws another random number, up to 100 times, and other errors end the attempt at
    // once.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return IoCodeFromErrno(errno, false);
  }
  if (fd < 0) return IoCodeFromErrno(EEXIST, false);
  int err = 0;
  size_t done = 0;
  // write may accept only part of the data, so the loop continues from done; an interrupted call
  // is repeated.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The contents are synced before the rename, so that the target's name is not given to data
  // still waiting to be written. EINVAL means the file does not support syncing and is accepted.
  if (err == 0 && fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    unlink(temporary.c_str());
    return IoCodeFromErrno(err, false);
  }
  staged = Replacement{temporary, *target};
  return 0;
}

// When the rename fails the temporary file remains, and the caller has to discard it. Once it
// succeeds the replacement stands, so failing to open or sync the directory does not change the
// result.
int Drives::CommitReplacement(const Replacement& staged) const {
  if (staged.temporary.empty()) return 2;
  if (std::rename(staged.temporary.c_str(), staged.target.c_str()) != 0)
    return IoCodeFromErrno(errno, false);
  const std::string dir = staged.target.substr(0, staged.target.rfind('/'));
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);  // the new name is made durable where the file system allows it
    close(fd);
  }
  return 0;
}

// Uses the existing source file in the role of the staged one, so fromDos is gone after success.
// rename cannot cross host file systems, and such a pair comes back as 1000 plus EXDEV.
int Drives::ReplaceWith(const std::string& fromDos, const std::string& toDos) const {
  const auto from = Find(fromDos);
  if (!from) return 2;
  int code = 0;
  const auto target = PathForCreate(toDos, code);
  if (!target) return code;
  if (RefusesOverwrite(*target)) return 5;
  return CommitReplacement(Replacement{*from, *target});
}

void Drives::DiscardReplacement(const Replacement& staged) const {
  if (!staged.temporary.empty()) unlink(staged.temporary.c_str());
}

int Drives::Erase(const std::string& dosName) const {
  const auto path = Find(dosName);
  if (!path) return 2;
  // Files only, as DOS erased them: a directory of the name stays, refused as DOS refused it.
  if (unlink(path->c_str()) == 0) return 0;
  // Linux reports EISDIR for a directory, which the general table would turn into 1000 plus errno;
  // the EPERM of other systems already maps to 5.
  return errno == EISDIR ? 5 : IoCodeFromErrno(errno, false);
}

int Drives::Rename(const std::string& from, const std::string& to) const {
  const auto src = Find(from);
  if (!src) return 2;
  // Checked beforehand because the host rename would silently replace an existing file. The lookup
  // ignores case, so a new name differing in case alone is refused too.
  if (Exists(to)) return 5;  // DOS refuses to rename onto an existing name
  int code = 0;
  const auto dst = PathForCreate(to, code);
  if (!dst) return code;
  return std::rename(src->c_str(), dst->c_str()) == 0 ? 0 : IoCodeFromErrno(errno, false);
}

// Changes the directory of the drive named in the path and leaves the default drive as it is. A
// drive that does not exist gives 15 here, where List gives 152.
int Drives::ChDir(const std::string& dosPath) {
  const auto r = Split(dosPath);
  if (!r) return 15;
  const auto dir = HostDir(r->drive, r->parts, r->parts.size());
  struct stat st {};
  if (!dir || stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
  // Keep the host spelling of each component.
  std::string joined;
  std::string host = roots_[r->drive - 'A'];
  for (size_t i = 0; i < r->parts.size(); ++i) {
    // Walks one component further each time and takes the last name of the host path: "chans"
    // typed for a directory stored as "Chans" is kept as "Chans".
    const auto step = HostDir(r->drive, r->parts, i + 1);
    const std::string name = step->substr(step->rfind('/') + 1);
    if (!joined.empty()) joined += '\\';
    joined += name;
  }
  cwd_[r->drive - 'A'] = joined;
  return 0;
}

int Drives::MkDir(const std::string& dosPath) {
  int code = 0;
  // Comes first because PathForCreate accepts existing names, and mkdir would then report EEXIST
  // as 1000 plus errno instead of 5. Parent directories are not created; a missing one gives 3.
  if (Exists(dosPath)) return 5;
  const auto path = PathForCreate(dosPath, code);
  if (!path) return code;
  return mkdir(path->c_str(), 0777) == 0 ? 0 : IoCodeFromErrno(errno, false);
}

// Entries come in the order the host lists them, unsorted. A dosDir that names a file fails in
// opendir with ENOTDIR, which also gives 3.
int Drives::List(const std::string& dosDir, std::vector<DirEntry>& entries) const {
  entries.clear();
  const auto r = Split(dosDir);
  if (!r) return 152;
  const auto dir = HostDir(r->drive, r->parts, r->parts.size());
  if (!dir) return 3;
  DIR* d = opendir(dir->c_str());
  if (d == nullptr) return IoCodeFromErrno(errno, true);
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st {};
    // stat follows symbolic links, so a link is listed as what it points to, and one that leads
    // nowhere is left out.
    if (stat((*dir + "/" + n).c_str(), &st) != 0) continue;
    entries.push_back(DirEntry{n, S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size),
                               !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)});
  }
  closedir(d);
  return 0;
}

// Relies on Linux's /proc/self/exe link to find the running program; stamp is unchanged when that
// fails.
bool ProgramFileStamp(DateTime& stamp) {
  struct stat st {};
  if (stat("/proc/self/exe", &st) != 0) return false;
  tm local{};
  const time_t t = st.st_mtime;
  localtime_r(&t, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The time is
  // local.
  stamp = DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,        local.tm_min,     local.tm_sec};
  return true;
}

std::string MakePrivateTempDirectory(const std::string& prefix, RemovalOnSignal* removal) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) +
                        "/" + prefix + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const SignalsHeld held;  // no signal between the directory's making and its registration
  if (mkdtemp(buf.data()) == nullptr) return {};
  if (removal != nullptr) *removal = RemovalOnSignal(buf.data(), RemovalOnSignal::Kind::Directory);
  return std::string(buf.data());
}

}  // namespace tavir
