#include "operations/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "eprom/block_descriptor.h"
#include "link/eprom_types.h"
#include "screens/files/file_notices.h"

namespace tavir {

namespace {

constexpr size_t kImageBytes = static_cast<size_t>(kImageRecords) * kRecordSize;

// A file of 128-byte records on the drives; every call returns the I/O result of its step.
class RecordFile {
 public:
  explicit RecordFile(Drives& drives) : drives_(drives) {}
  ~RecordFile() {
    if (f_ != nullptr) std::fclose(f_);
  }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  int OpenForRead(const std::string& name) {
    const auto path = drives_.Find(name);
    if (!path) {
      int code = 0;
      return drives_.PathForCreate(name, code) ? 2 : (code != 0 ? code : 3);
    }
    return OpenRegularFile(*path, f_);
  }

  int Create(const std::string& name) {
    int code = 0;
    const auto path = drives_.PathForCreate(name, code);
    if (!path) return code;
    f_ = std::fopen(path->c_str(), "wb");
    return f_ == nullptr ? IoCodeFromErrno(errno, false) : 0;
  }

  // Whole records in the file.
  int SizeInRecords(long& records) {
    struct stat st {};
    if (f_ == nullptr) return 103;
    if (fstat(fileno(f_), &st) != 0) return IoCodeFromErrno(errno, true);
    records = static_cast<long>(st.st_size / kRecordSize);
    return 0;
  }

  int SeekRecord(long record) {
    if (f_ == nullptr) return 103;
    return std::fseek(f_, record * kRecordSize, SEEK_SET) == 0 ? 0 : IoCodeFromErrno(errno, true);
  }

  // Reads records; a file that ends first is a read past the end (100).
  int Read(uint8_t* data, size_t records) {
    if (f_ == nullptr) return 103;
    const size_t want = records * kRecordSize;
    const size_t got = std::fread(data, 1, want, f_);
    if (got == want) return 0;
    return std::ferror(f_) ? IoCodeFromErrno(errno != 0 ? errno : EIO, true) : 100;
  }

  int Write(const uint8_t* data, size_t records) {
    if (f_ == nullptr) return 103;
    const size_t want = records * kRecordSize;
    errno = 0;
    if (std::fwrite(data, 1, want, f_) != want)
      return IoCodeFromErrno(errno != 0 ? errno : ENOSPC, false);
    return 0;
  }

  // Closes; with durable, the contents reach the disk first (before a rename relies on them).
  int Close(bool durable = false) {
    if (f_ == nullptr) return 103;
    int err = 0;
    if (std::fflush(f_) != 0) err = errno != 0 ? errno : EIO;
    if (err == 0 && durable && fsync(fileno(f_)) != 0) err = errno;
    if (std::fclose(f_) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    f_ = nullptr;
    return err != 0 ? IoCodeFromErrno(err, false) : 0;
  }

 private:
  Drives& drives_;
  FILE* f_ = nullptr;
};

// A working file in the data file's own directory, so that putting it in the data file's
// place is a rename within one directory, which cannot fail half-way nor across file systems.
std::string BesideDataFile(const std::string& dataFileName, const char* file) {
  const size_t cut = dataFileName.find_last_of("\\/:");
  return (cut == std::string::npos ? std::string() : dataFileName.substr(0, cut + 1)) + file;
}

// One file step and its notice; true when it went through.
bool Check(Services& sv, const std::string& fileName, int code) {
  return ShowFileError(sv.ui, fileName, code) == 0;
}

void EnsureImageBuffer(ProgramState& s) {
  if (s.eprom.image.size() < static_cast<size_t>(kImageBufferSize))
    s.eprom.image.resize(kImageBufferSize, 0xFF);
}

// The image as the whole data file: written under a temporary name and put in the data
// file's place only once it is complete, so a failed write leaves the old file as it was.
bool ReplaceWithImage(ProgramState& s, Services& sv, const std::string& name) {
  EnsureImageBuffer(s);
  const std::vector<uint8_t> bytes(s.eprom.image.begin(),
                                   s.eprom.image.begin() + static_cast<long>(kImageBytes));
  Drives::Replacement staged;
  if (!Check(sv, name, sv.drives.StageReplacement(name, bytes, staged))) return false;
  if (Check(sv, name, sv.drives.CommitReplacement(staged))) return true;
  sv.drives.DiscardReplacement(staged);
  return false;
}

}  // namespace

bool LoadImageFromDataFile(ProgramState& s, Services& sv) {
  const std::string& name = s.startup.epromDataFileName;
  std::vector<uint8_t> loaded(kImageBytes);
  RecordFile file(sv.drives);
  if (!Check(sv, name, file.OpenForRead(name))) return false;
  long records = 0;
  bool ok = Check(sv, name, file.SizeInRecords(records));
  const long imageRecord = static_cast<long>(
      ImageOffsetInData(static_cast<size_t>(records) * kRecordSize) / kRecordSize);
  if (ok && imageRecord != 0) ok = Check(sv, name, file.SeekRecord(imageRecord));
  // Only a whole image is taken: a short file would leave the tail of an earlier EPROM in
  // the image, to be verified and programmed as if it were this one.
  if (ok) ok = Check(sv, name, file.Read(loaded.data(), kImageRecords));
  const bool closed = Check(sv, name, file.Close());
  if (!ok || !closed) return false;
  EnsureImageBuffer(s);
  std::copy(loaded.begin(), loaded.end(), s.eprom.image.begin());
  s.eprom.chainStart.reset();
  return true;
}

bool WriteImageFile(ProgramState& s, Services& sv, const std::string& fileName) {
  EnsureImageBuffer(s);
  RecordFile file(sv.drives);
  if (!Check(sv, fileName, file.Create(fileName))) return false;
  const bool written = Check(sv, fileName, file.Write(s.eprom.image.data(), kImageRecords));
  const bool closed = Check(sv, fileName, file.Close());
  return written && closed;
}

bool WriteDataFile(ProgramState& s, Services& sv) {
  const std::string& name = s.startup.epromDataFileName;
  EnsureImageBuffer(s);
  long records = 0;
  {
    RecordFile probe(sv.drives);
    const int opened = probe.OpenForRead(name);
    if (opened == 2) {
      // The data file of the read has vanished: after its notice the image is written as a
      // new data file, the same as for a 32 KiB one.
      ShowFileError(sv.ui, name, opened);
      return ReplaceWithImage(s, sv, name);
    }
    if (!Check(sv, name, opened)) return false;
    if (!Check(sv, name, probe.SizeInRecords(records))) return false;
    if (!Check(sv, name, probe.Close())) return false;
  }
  if (records <= kImageRecords) return ReplaceWithImage(s, sv, name);

  // A whole 64 KiB device: its lower half is kept, the image goes behind it.
  if (!WriteImageFile(s, sv, kNewImageFile)) return false;
  std::vector<uint8_t> lower(kImageBytes);
  {
    RecordFile data(sv.drives);
    if (!Check(sv, name, data.OpenForRead(name))) return false;
    if (!Check(sv, name, data.Read(lower.data(), kImageRecords))) return false;
    if (!Check(sv, name, data.Close())) return false;
  }
  std::vector<uint8_t> upper(kImageBytes);
  {
    RecordFile image(sv.drives);
    if (!Check(sv, kNewImageFile, image.OpenForRead(kNewImageFile))) return false;
    if (!Check(sv, kNewImageFile, image.Read(upper.data(), kImageRecords))) return false;
    if (!Check(sv, kNewImageFile, image.Close())) return false;
  }
  const std::string finalName = BesideDataFile(name, kFinalFile);
  {
    RecordFile final(sv.drives);
    if (!Check(sv, finalName, final.Create(finalName))) return false;
    if (!Check(sv, finalName, final.Write(lower.data(), kImageRecords))) return false;
    if (!Check(sv, finalName, final.Write(upper.data(), kImageRecords))) return false;
    if (!Check(sv, finalName, final.Close(true))) return false;
  }
  if (!Check(sv, kNewImageFile, sv.drives.Erase(kNewImageFile))) return false;
  // The complete new file takes the data file's place; the old one is never deleted first.
  return Check(sv, name, sv.drives.ReplaceWith(finalName, name));
}

std::string ReceivedDataFileName(const std::string& dataFileName) {
  return BesideDataFile(dataFileName, kReceivedFile);
}

bool TakeReceivedDataFile(ProgramState& s, Services& sv) {
  const std::string& name = s.startup.epromDataFileName;
  const std::string received = ReceivedDataFileName(name);
  // A transfer that ended early brought less than one image, or less than the upper half
  // of a whole device: no image can be loaded from it, and the data file it would replace
  // holds more of an EPROM than that.
  long records = 0;
  {
    RecordFile file(sv.drives);
    int code = file.OpenForRead(received);
    if (code == 0) code = file.SizeInRecords(records);
    if (code == 0 && PartSizeOfTransfer(static_cast<size_t>(records) * kRecordSize) == 0)
      code = 100;
    if (code == 0) code = file.Close();
    if (!Check(sv, name, code)) {
      sv.drives.Erase(received);
      return false;
    }
  }
  if (Check(sv, name, sv.drives.ReplaceWith(received, name))) return true;
  sv.drives.Erase(received);
  return false;
}

bool ReadReceivedDataFile(ProgramState& s, Services& sv, std::vector<uint8_t>& bytes) {
  bytes.clear();
  return Check(sv, s.startup.epromDataFileName,
               sv.drives.ReadAll(ReceivedDataFileName(s.startup.epromDataFileName), bytes));
}

void DiscardReceivedDataFile(ProgramState& s, Services& sv) {
  sv.drives.Erase(ReceivedDataFileName(s.startup.epromDataFileName));
}

}  // namespace tavir
