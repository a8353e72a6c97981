#include "eprom_tool/tool_common.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "chanfile/channel_file_format.h"
#include "eprom/image_layout.h"
#include "platform/text.h"

namespace tavir::tool {

bool ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, Args& parsed, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      parsed.help = true;
    } else if (valueOptions.count(a) != 0) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      parsed.values[a] = args[++i];
    } else if (flagOptions.count(a) != 0) {
      parsed.flags.insert(a);
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      parsed.positional.push_back(a);
    }
  }
  return true;
}

std::optional<RadioType> ParseModel(const std::string& text) {
  for (const RadioModel& m : AllModels())
    if (Upper(text) == m.name) return m.type;
  return std::nullopt;
}

std::optional<RadioType> ModelOfChecksum(uint16_t checksum) {
  for (const RadioModel& m : AllModels())
    if (m.modelId == checksum) return m.type;
  return std::nullopt;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  // Written beside the target and renamed over it, so a failure never leaves half a file.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    out.close();
    if (!out) {
      error = path + ": write error";
      std::filesystem::remove(temporary);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool ImageOfDataFile(const std::vector<uint8_t>& bytes, EpromImage& image, std::string& error) {
  if (bytes.size() != static_cast<size_t>(kImageSize) &&
      bytes.size() != static_cast<size_t>(2 * kImageSize)) {
    error = "not an EPROM data file of 32 or 64 KiB (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  // A 64 KiB part holds the image in its upper half.
  const auto from = bytes.end() - kImageSize;
  image.assign(kImageBufferSize, 0xFF);
  std::copy(from, bytes.end(), image.begin());
  return true;
}

void Examine(const EpromImage& image, std::optional<RadioType> model, ImageReport& report) {
  report.image = image;
  report.image.resize(kImageBufferSize, 0xFF);
  const ImageView view(report.image.data(), kImageSize);
  const auto byChecksum = ModelOfChecksum(ImageWordSum(view));
  report.modelFromImage = !model && byChecksum;
  report.type = model ? *model : byChecksum.value_or(Radio7340);
  report.verification = VerifyImage(view, ModelIdOf(report.type), report.descriptors,
                                    report.writePos, report.lastHeaderPos);
  ChannelList eprom;
  EpromImage work = report.image;
  report.decode =
      DecodeImage(ImageSpan(work.data(), kImageSize), report.type, false,
                  DecodeTarget{report.channels, eprom, report.configuration, report.epromId});
  // 7340 and 7340S share their id; the identity record tells a marine set.
  if (report.modelFromImage && report.type == Radio7340 &&
      report.decode.info.radioTypeText == "Marine Mobile") {
    report.type = Radio7340S;
    report.channels.NewList();
    eprom.NewList();
    report.configuration = ConfigurationRecords{};
    work = report.image;
    report.decode =
        DecodeImage(ImageSpan(work.data(), kImageSize), report.type, false,
                    DecodeTarget{report.channels, eprom, report.configuration, report.epromId});
  }
  report.channels.SortList();
}

bool LoadImageFile(const std::string& path, std::optional<RadioType> model, ImageReport& report,
                   std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  EpromImage image;
  if (!ImageOfDataFile(bytes, image, error)) {
    error = path + ": " + error;
    return false;
  }
  Examine(image, model, report);
  return true;
}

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

bool LoadChannelPair(const std::string& path, ChannelPair& pair, std::string& error) {
  const auto type = ModelOfChannelFile(path);
  if (!type) {
    error = path + ": not a channel file (extension .40, .40S, .40B, .70 or .70S)";
    return false;
  }
  pair.type = *type;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  if (bytes.size() % kChannelRecordSize != 0) {
    error = path + ": " + std::to_string(bytes.size()) + " bytes are not whole " +
            std::to_string(kChannelRecordSize) + "-byte channel records";
    return false;
  }
  pair.records.clear();
  for (size_t pos = 0; pos < bytes.size(); pos += kChannelRecordSize)
    pair.records.push_back(ChannelRecord::FromBytes(bytes.data() + pos));
  const std::string companion = CompanionPath(path);
  if (!ReadFileBytes(companion, pair.companion, error)) return false;
  if (!ApplyCompanion(pair.companion, pair.configuration)) {
    error = companion + ": shorter than the " + std::to_string(kCompanionReadSize) +
            " bytes of a companion file";
    return false;
  }
  return true;
}

std::vector<ChannelRecord> RecordsOf(const ChannelList& list) {
  std::vector<ChannelRecord> records;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) records.push_back(n->record);
  return records;
}

}  // namespace tavir::tool
