// libFuzzer target: an arbitrary 32 KiB image for every model, through verification
// (FUZZ_VERIFY), the decoder (FUZZ_DECODE) or the decoder's marking mode (FUZZ_MARK). The
// image buffer is exactly 32 KiB, so a read past its end trips the address sanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "eprom/image_check.h"
#include "eprom/image_decoder.h"

using namespace tavir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(kImageSize, 0xFF);
  std::memcpy(image.data(), data, size < image.size() ? size : image.size());
  for (RadioType type : {Radio7340, Radio7340S, Radio7340B, Radio7370, Radio7370S}) {
#if defined(FUZZ_VERIFY)
    BlockDescriptors d{};
    uint16_t writePos = 0, lastHeader = 0;
    const ImageVerification v =
        VerifyImage(ImageView(image), ModelIdOf(type), d, writePos, lastHeader);
    if (v.failedStep == 0 && (writePos > kImageSize || lastHeader + kHeaderSize > kImageSize))
      std::abort();
    for (const BlockDescriptor& b : d)
      if (b.present && b.sizeRef >= kImageSize) std::abort();
#else
    std::vector<uint8_t> copy = image;
    ChannelList working, eprom;
    ConfigurationRecords config;
    std::string id;
#if defined(FUZZ_MARK)
    for (size_t i = 0; i + 1 < size && i < 64; i += 2)
      config.deletedChannels.push_back(static_cast<uint16_t>(data[i] << 8 | data[i + 1]) & 0x7FFF);
    const bool mark = true;
#else
    const bool mark = false;
#endif
    const DecodeOutcome out =
        DecodeImage(ImageSpan(copy), type, mark, DecodeTarget{working, eprom, config, id});
    if (id.size() > kTextLimit || out.info.headingText.size() > kTextLimit) std::abort();
    if (CountChannels(working.head()) > 32768) std::abort();
    if (mark) {
      // Marking only clears bits.
      for (int i = 0; i < kImageSize; ++i)
        if ((copy[i] & image[i]) != copy[i]) std::abort();
      if (!out.olderLayout && (!working.empty() || !eprom.empty())) std::abort();
    }
#endif
  }
  return 0;
}
