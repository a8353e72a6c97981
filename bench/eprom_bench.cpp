// Verification and decoding of a full 7370 image: a 255-byte signature area that the
// downward search finds last, and 501 live channels written in two programming runs.
#include <benchmark/benchmark.h>

#include <optional>

#include "channels/channel_list.h"
#include "eprom/image_check.h"
#include "eprom/image_decoder.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

EpromImage FullImage() {
  mkimage::FactoryPlan plan;
  plan.type = Radio7370;
  plan.signatureLength = 255;
  plan.downward = true;
  plan.chainStart = 0x0150;  // the signature area right behind the fixed program bytes
  const std::vector<ChannelRecord> all = mkimage::SampleChannels(Radio7370, 501, 42);
  plan.channels.assign(all.begin(), all.begin() + 250);
  mkimage::ProgrammingRun run;
  run.channels.assign(all.begin() + 250, all.end());
  plan.runs = {run};
  return mkimage::BuildFactoryImage(plan);
}

// VERIFY EPROM and the decode behind it; handStart, as the program does, lets the decode
// start where the verification found the chain, else it searches the signature area again.
void VerifyAndDecode7370(benchmark::State& state, bool handStart) {
  const EpromImage image = FullImage();
  for (auto _ : state) {
    BlockDescriptors d{};
    uint16_t writePos = 0, lastHeader = 0;
    const ImageVerification v =
        VerifyImage(ImageView(image.data(), kImageSize), 0x7370, d, writePos, lastHeader);
    EpromImage copy = image;
    ChannelList working, eprom;
    ConfigurationRecords config;
    std::string id;
    DecodeImage(ImageSpan(copy.data(), kImageSize), Radio7370, false,
                DecodeTarget{working, eprom, config, id}, handStart ? v.chainStart : std::nullopt);
    working.SortList();
    eprom.SortList();
    if (v.failedStep != 0 || CountChannels(working.head()) != 501)
      state.SkipWithError("image did not verify and decode");
    benchmark::DoNotOptimize(working.first());
  }
}

void BM_VerifyAndDecode7370(benchmark::State& state) {
  VerifyAndDecode7370(state, true);
}
BENCHMARK(BM_VerifyAndDecode7370)->Unit(benchmark::kMicrosecond);

void BM_VerifyAndDecode7370Searching(benchmark::State& state) {
  VerifyAndDecode7370(state, false);
}
BENCHMARK(BM_VerifyAndDecode7370Searching)->Unit(benchmark::kMicrosecond);

void BM_SignatureSearchDownward255(benchmark::State& state) {
  const EpromImage image = FullImage();
  for (auto _ : state) {
    const SignatureSearch s = FindSignature(ImageView(image.data(), kImageSize), 255, true);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SignatureSearchDownward255)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavir
