/*
 * Turns the bytes of a data file into a decoded report. LoadImageFile reads the bytes,
 * ImageOfDataFile cuts the image out of them, and Examine verifies and decodes it into an
 * ImageReport. A bad size ends the load before Examine runs, while a failed verification is no
 * load error: it is recorded in the report and left to the caller to judge.
 */
#include "eprom_tool/image_input.h"

#include <algorithm>

#include "eprom/image_layout.h"
#include "eprom_tool/tool_files.h"

namespace tavir::tool {

std::optional<RadioType> ModelOfChecksum(uint16_t checksum) {
  // The first row with a matching id wins, so the order of AllModels decides between models that
  // share one.
  for (const RadioModel& m : AllModels())
    if (m.modelId == checksum) return m.type;
  return std::nullopt;
}

bool ImageOfDataFile(const std::vector<uint8_t>& bytes, EpromImage& image, std::string& error) {
  if (!IsPartData(bytes.size())) {
    error = "not an EPROM data file of 32 or 64 KiB (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  const auto from = bytes.begin() + static_cast<long>(ImageOffsetInData(bytes.size()));
  image.assign(kImageBufferSize, 0xFF);
  std::copy(from, from + kImageSize, image.begin());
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
  // DecodeImage takes a writable span, so it gets a copy and report.image keeps the bytes as read.
  EpromImage work = report.image;
  report.decode =
      DecodeImage(ImageSpan(work.data(), kImageSize), report.type, false,
                  DecodeTarget{report.channels, eprom, report.configuration, report.epromId});
  // 7340 and 7340S share their id; the identity record tells a marine set.
  if (report.modelFromImage && report.type == Radio7340 &&
      report.decode.info.radioTypeText == "Marine Mobile") {
    // The verification above still holds, as both types have the same id. The first decode has
    // already filled the list and the configuration, so both are emptied and the work copy renewed
    // before decoding again.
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
                   std::string& error, std::istream* in) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error, kDataFileKind, in)) return false;
  EpromImage image;
  if (!ImageOfDataFile(bytes, image, error)) {
    error = (in != nullptr && path == kStandardInput ? "standard input" : path) + ": " + error;
    return false;
  }
  Examine(image, model, report);
  return true;
}

}  // namespace tavir::tool
