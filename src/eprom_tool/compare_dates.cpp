// compare's note on a data file that differs from the part only in the date of a programming
// run: the image diff -o wrote, against the part that run burnt a moment later.
#include "eprom/image_layout.h"
#include "eprom_tool/commands.h"

namespace tavir::tool {

std::string DateOnlyDifference(const std::vector<uint8_t>& file, const std::vector<uint8_t>& part) {
  const size_t image = static_cast<size_t>(kImageSize);
  if (file.size() < image || part.size() < file.size()) return {};
  // Compared as compare does: a 32 KiB file stands for the upper half of a 64 KiB part.
  const size_t offset = part.size() - file.size();
  const size_t imageStart = file.size() - image;
  std::vector<size_t> differing;  // offsets in the image
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] == part[offset + i]) continue;
    if (i < imageStart) return {};
    differing.push_back(i - imageStart);
  }
  if (differing.empty()) return {};
  ImageReport report;
  Examine(EpromImage(file.begin() + static_cast<long>(ImageOffsetInData(file.size())), file.end()),
          std::nullopt, report);
  if (report.verification.failedStep != 0) return {};
  const BlockDescriptor& history = report.descriptors[DescriptorIndex(BlockHistory)];
  constexpr int kSlotBytes = kDateBytes + 2;  // the date and its compensation word
  if (!history.present || history.itemSize < kSlotBytes) return {};
  for (int k = 0; k < kHistorySlots; ++k) {
    const size_t slot = history.blockPos + kHeaderSize + static_cast<size_t>(k) * history.itemSize;
    if (!InImage(static_cast<long>(slot), kSlotBytes)) break;
    if (differing.front() < slot || differing.back() >= slot + kSlotBytes) continue;
    const uint8_t* partImage = part.data() + part.size() - image;
    return "the only differences are the programming date and its compensation word: " +
           DateText(DecodeDate(file.data() + imageStart + slot)) + " in the file, " +
           DateText(DecodeDate(partImage + slot)) + " on the part\n";
  }
  return {};
}

}  // namespace tavir::tool
