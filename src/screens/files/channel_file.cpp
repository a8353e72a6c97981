#include "screens/files/channel_file.h"

#include <cerrno>

#include "chanfile/channel_file_format.h"
#include "chanfile/pair_loading.h"
#include "screens/files/directory.h"
#include "screens/files/file_notices.h"

namespace tavir {
namespace {

// A name whose extension names no model has no companion: the pair cannot be saved.
constexpr int kNoCompanionCode = 1000 + EINVAL;
// Records read from the channel file at a time.
constexpr size_t kRecordsPerRead = 512;

void ShowCompanionReadError(Ui& ui) {
  ui.WriteLine();
  ui.Write(kCompanionReadError);
  ui.WriteLine();
  ui.ReadLine();
}

}  // namespace

void WriteChannelFile(ProgramState& s, Services& sv, const std::string& fileName) {
  if (fileName == " ") return;
  const std::string prefix = ChannelFilePrefix(s.startup);
  const std::string channelName = prefix + fileName;
  const auto companion = CompanionName(fileName);
  if (!companion) {
    ShowFileError(sv.ui, channelName, kNoCompanionCode);
    return;
  }
  const std::string companionName = prefix + *companion;

  Drives::Replacement channels, configuration;
  if (ShowFileError(sv.ui, channelName,
                    sv.drives.StageReplacement(channelName, EncodeChannelFile(s.work.workingList),
                                               channels)) != 0)
    return;
  const auto companionBytes = EncodeCompanion(s.work.configuration);
  if (ShowFileError(
          sv.ui, companionName,
          sv.drives.StageReplacement(
              companionName, std::vector<uint8_t>(companionBytes.begin(), companionBytes.end()),
              configuration)) != 0) {
    sv.drives.DiscardReplacement(channels);
    return;
  }
  if (ShowFileError(sv.ui, channelName, sv.drives.CommitReplacement(channels)) != 0) {
    sv.drives.DiscardReplacement(channels);
    sv.drives.DiscardReplacement(configuration);
    return;
  }
  if (ShowFileError(sv.ui, companionName, sv.drives.CommitReplacement(configuration)) != 0)
    sv.drives.DiscardReplacement(configuration);
}

void ReadChannelFile(ProgramState& s, Services& sv, const std::string& fileName) {
  if (fileName == " ") return;
  const std::string prefix = ChannelFilePrefix(s.startup);
  const std::string channelName = prefix + fileName;

  std::vector<uint8_t> chunk;
  uint64_t offset = 0;
  const size_t chunkBytes = kRecordsPerRead * kChannelRecordSize;
  if (ShowFileError(sv.ui, channelName,
                    sv.drives.ReadRange(channelName, offset, chunkBytes, chunk)) != 0)
    return;  // the channel file cannot be opened: nothing of the pair is loaded
  // No more records are taken than the file held when it was opened, whatever its reads
  // return afterwards (records numbered 0, which add no channel, count as well).
  uint64_t fileSize = 0;
  if (sv.drives.FileSize(channelName, fileSize) != 0) fileSize = chunk.size();

  RecordMerge merge(s.work.workingList, s.work.radioType);
  if (merge.ListFull()) {
    ShowCapacityWarning(sv.ui, false);
  } else {
    size_t pos = 0;
    for (;;) {
      if (offset + pos >= fileSize) break;
      if (pos == chunk.size()) {
        if (chunk.size() < chunkBytes) break;  // the end of the file
        offset += chunk.size();
        pos = 0;
        if (ShowFileError(sv.ui, channelName,
                          sv.drives.ReadRange(channelName, offset, chunkBytes, chunk)) != 0)
          break;
        if (chunk.empty()) break;
      }
      if (!merge.RoomForNext()) {
        ShowCapacityWarning(sv.ui, true);
        break;
      }
      if (chunk.size() - pos < static_cast<size_t>(kChannelRecordSize)) {
        ShowFileError(sv.ui, channelName, 100);  // a partial record at the end
        break;
      }
      merge.Take(ChannelRecord::FromBytes(chunk.data() + pos));
      pos += kChannelRecordSize;
    }
  }

  const auto companion = CompanionName(fileName);
  std::vector<uint8_t> bytes;
  // Settings the file brought in are changes like the operator's own: the next programming
  // writes them, so the radio gets the tone pairs and option SN that the screens show.
  if (!companion || sv.drives.ReadRange(prefix + *companion, 0, kCompanionReadSize, bytes) != 0 ||
      !TakeCompanion(bytes, s.work.configuration))
    ShowCompanionReadError(sv.ui);
}

}  // namespace tavir
