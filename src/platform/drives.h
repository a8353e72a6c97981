// Drives A: to J: as DOS knew them, each standing on a host directory that is its root.
// The default drive is C:. Each drive keeps its own current directory. File names are DOS
// names: an optional "X:" drive prefix, then a path with '\' (or '/') separators relative to
// that drive's current directory, or from its root when it starts with a separator. Names
// are matched case-insensitively, as on DOS. A path never leaves its drive's root: ".." at
// the root stays at the root.
//
// Results are DOS I/O result codes: 0 success, 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 100 read past the end, 101 write failed or disk
// full, 150 write-protected, 152 drive not ready, 154 read error, 1000 + errno otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tavir {

int IoCodeFromErrno(int err, bool reading);

// True when the name is a DOS 8.3 name: a base of 1 to 8 characters and an optional
// extension of at most 3, none of them blanks, separators or characters DOS refused.
bool IsDosName(const std::string& name);

struct DirEntry {
  std::string name;  // as stored on the host
  bool isDirectory = false;
  uint64_t size = 0;
  // Neither a directory nor a regular file (a FIFO, a device, a socket): never a data file.
  bool isSpecial = false;
};

// Opens a host file for reading only when it is a regular file: the type is checked on the
// open file, which is opened without blocking (a FIFO with no writer would wait forever)
// and then set back to blocking reads. 0, or the DOS code of why not (5 for anything that
// is not a regular file).
int OpenRegularFile(const std::string& hostPath, std::FILE*& f);

class Drives {
 public:
  // roots[i] is the host directory of drive 'A' + i, empty when the drive does not exist.
  // The default drive C: has its current directory at cwdOfC (a directory inside its root).
  Drives(std::array<std::string, 10> roots, std::string cwdOfC);
  virtual ~Drives() = default;

  // Drives from PROGRAMMER_DRIVE_A .. PROGRAMMER_DRIVE_J and the working directory.
  static Drives FromEnvironment();

  char DefaultDrive() const { return defaultDrive_; }
  void SetDefaultDrive(char letter);
  bool DriveExists(char letter) const;
  // Free bytes on drive 1 (A) .. 10 (J), 0 for the default; negative when invalid.
  virtual int64_t FreeBytes(int driveNumber);

  // Current directory of a drive as a DOS path ("\" or "\CHANS").
  std::string CurrentDir(char letter) const;
  int ChDir(const std::string& dosPath);
  int MkDir(const std::string& dosPath);

  // Host path of an existing file or directory, found case-insensitively.
  std::optional<std::string> Find(const std::string& dosName) const;
  // Host path under which a file of this name is to be created (an existing entry of any
  // case, else the name as given in its directory). Empty with the code when the
  // directory does not exist or the name is unusable.
  std::optional<std::string> PathForCreate(const std::string& dosName, int& code) const;

  bool Exists(const std::string& dosName) const;
  // Size in bytes of an existing regular file. Reads and sizes refuse anything else (code 5).
  virtual int FileSize(const std::string& dosName, uint64_t& size) const;
  int ReadAll(const std::string& dosName, std::vector<uint8_t>& bytes) const;
  // Creates or truncates the file and writes all bytes.
  int WriteAll(const std::string& dosName, const std::vector<uint8_t>& bytes) const;
  // Up to count bytes from offset; fewer, or none, at the end of the file.
  virtual int ReadRange(const std::string& dosName, uint64_t offset, size_t count,
                        std::vector<uint8_t>& bytes) const;

  // A file replaced only once its new contents are written whole: StageReplacement writes
  // the bytes to a new temporary file in the directory of dosName and closes it;
  // CommitReplacement then puts it in the place of dosName (an existing file of that name,
  // in any case, is replaced in one step); DiscardReplacement removes a staged file that
  // is not to be used. A failed stage leaves nothing behind.
  struct Replacement {
    std::string temporary;  // host path of the staged file
    std::string target;     // host path it replaces
  };
  virtual int StageReplacement(const std::string& dosName, const std::vector<uint8_t>& bytes,
                               Replacement& staged) const;
  virtual int CommitReplacement(const Replacement& staged) const;
  void DiscardReplacement(const Replacement& staged) const;
  // Puts the whole file fromDos in the place of toDos in one step (toDos is never missing
  // meanwhile); a directory or a read-only file of the name toDos is not replaced (code 5).
  int ReplaceWith(const std::string& fromDos, const std::string& toDos) const;

  // Removes a file; a directory of that name is never removed (code 5).
  int Erase(const std::string& dosName) const;
  int Rename(const std::string& from, const std::string& to) const;
  // Entries of the directory named by dosDir (a drive prefix and/or path; "" is the
  // default drive's current directory). Code 3 when the directory does not exist.
  int List(const std::string& dosDir, std::vector<DirEntry>& entries) const;

 private:
  struct Resolved {
    char drive = 'C';
    std::vector<std::string> parts;  // DOS components below the root
  };
  std::optional<Resolved> Split(const std::string& dosName) const;
  int OpenForReading(const std::string& dosName, std::FILE*& f) const;
  // Walks components case-insensitively on the host; nullopt when one is missing.
  std::optional<std::string> HostDir(char drive, const std::vector<std::string>& parts,
                                     size_t count) const;

  std::array<std::string, 10> roots_;
  std::array<std::string, 10> cwd_;  // DOS path components joined with '\', no leading '\'
  char defaultDrive_ = 'C';
};

class RemovalOnSignal;

// Modification time of the running program's own file.
struct DateTime;
bool ProgramFileStamp(DateTime& stamp);

// A new directory of this user's alone under the system's temporary directory, named from
// prefix and random letters (made with mkdtemp, so no other user's directory or link can
// stand in for it); empty when none could be made. With removal, the directory is
// registered there for removal, with its files, by a signal that ends the program.
std::string MakePrivateTempDirectory(const std::string& prefix, RemovalOnSignal* removal = nullptr);

}  // namespace tavir
