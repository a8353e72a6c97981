/*
 * Recognises a channel file by its extension and loads it together with its companion. The
 * extension gives the model, the channel file is cut into fixed-size records, and the companion
 * found beside it gives the configuration.
 */
#include "eprom_tool/channel_pair.h"

#include <algorithm>
#include <filesystem>

#include "chanfile/channel_file_format.h"
#include "platform/text.h"

namespace tavir::tool {

// The size is the largest over the models, each with and without option H, since the file alone
// does not tell whether the option is fitted.
FileKind ChannelFileKind() {
  size_t most = 0;
  for (const RadioModel& m : AllModels())
    for (bool optionH : {false, true})
      most = std::max<size_t>(most, LimitsFor(m.type, optionH).maxChannels);
  return FileKind{most * kChannelRecordSize, "channel file"};
}

// The extension starts at the first dot, not the last: "a.b.40" has the extension "B.40" and so no
// model. Case is ignored.
std::optional<RadioType> ModelOfChannelFile(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string ext = Upper(name.substr(dot + 1));
  for (const RadioModel& m : AllModels())
    if (ext == m.extension) return m.type;
  return std::nullopt;
}

bool IsChannelFileName(const std::string& path) {
  return ModelOfChannelFile(path).has_value();
}

std::string CompanionPath(const std::string& channelPath) {
  const std::filesystem::path p(channelPath);
  const auto companion = CompanionName(p.filename().string());
  if (!companion) return {};
  return (p.parent_path() / *companion).string();
}

// On false, error is set but pair may be partly filled: the type and records are stored before the
// companion is read.
bool LoadChannelPair(const std::string& path, ChannelPair& pair, std::string& error) {
  const auto type = ModelOfChannelFile(path);
  if (!type) {
    error = path + ": not a channel file (extension .40, .40S, .40B, .70 or .70S)";
    return false;
  }
  pair.type = *type;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error, ChannelFileKind())) return false;
  if (bytes.size() % kChannelRecordSize != 0) {
    error = path + ": " + std::to_string(bytes.size()) + " bytes are not whole " +
            std::to_string(kChannelRecordSize) + "-byte channel records";
    return false;
  }
  // Lets a caller load into a pair that was used before.
  pair.records.clear();
  for (size_t pos = 0; pos < bytes.size(); pos += kChannelRecordSize)
    pair.records.push_back(ChannelRecord::FromBytes(bytes.data() + pos));
  const std::string companion = CompanionPath(path);
  // As the programmer's loader, only the companion's head is read.
  if (!ReadFileHead(companion, kCompanionSize, pair.companion, error)) return false;
  if (!ApplyCompanion(pair.companion, pair.configuration)) {
    error = companion + ": shorter than the " + std::to_string(kCompanionReadSize) +
            " bytes of a companion file";
    return false;
  }
  return true;
}

// Copies the records, so the result does not depend on the list afterwards.
std::vector<ChannelRecord> RecordsOf(const ChannelList& list) {
  std::vector<ChannelRecord> records;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) records.push_back(n->record);
  return records;
}

}  // namespace tavir::tool
