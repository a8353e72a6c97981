// The directory that holds the image archive: its listing, the bytes of one of its files,
// and a new file put in place whole under a name no file has yet.
//
// A new file is written under a temporary name (".incoming-" and eight letters, which no listing
// takes for an image), made durable, and only then given its name, with a rename that never
// replaces an existing file. So a file under an image's name is always complete, and nothing
// already there is ever overwritten. Results are 0 or an errno value.
//
// The setting PROGRAMMER_ARCHIVE names the directory (default "archive" in the working
// directory); "off" turns the archive off.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavir {

class ArchiveDirectory {
 public:
  virtual ~ArchiveDirectory() = default;
  // The directory, as messages name it.
  virtual const std::string& Path() const = 0;
  // Makes the directory when it is missing and lists the names of its entries.
  virtual int List(std::vector<std::string>& names) = 0;
  // The whole file; EFBIG for one of more than limit bytes.
  virtual int Read(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) = 0;
  // Stores bytes as a new file of that name: EEXIST when the name is taken, which leaves
  // that file alone. On any failure no file of that name appears and no temporary is left.
  virtual int Create(const std::string& name, std::span<const uint8_t> bytes) = 0;
};

// The archive directory on the host file system.
class HostArchiveDirectory : public ArchiveDirectory {
 public:
  explicit HostArchiveDirectory(std::string path);
  // The directory PROGRAMMER_ARCHIVE names, made absolute against the working directory;
  // nothing when it is "off".
  static std::optional<std::string> PathFromSetting(const char* value);
  // The directory of the environment's setting, or none when the archive is off.
  static std::unique_ptr<HostArchiveDirectory> FromEnvironment();

  const std::string& Path() const override { return path_; }
  int List(std::vector<std::string>& names) override;
  int Read(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) override;
  int Create(const std::string& name, std::span<const uint8_t> bytes) override;

 private:
  std::string path_;
};

}  // namespace tavir
