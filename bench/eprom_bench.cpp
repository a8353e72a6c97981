// Verification, decoding and the planning of a programming run on a full 7370 image: a
// 255-byte signature area that the downward search finds last, and 501 live channels
// written in two programming runs. BM_CopyAndSumImage is the floor the others are held
// against: a copy of the image buffer and the word sum of its 32 KiB, what any look at a
// whole image costs (bench/ratio-table prints each benchmark's ratio to it).
#include <benchmark/benchmark.h>

#include <optional>

#include "channels/channel_list.h"
#include "eprom/image_check.h"
#include "eprom/image_decoder.h"
#include "eprom/programming_plan.h"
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

// As the program reads a part again: the decode fills the state's lists, emptied by
// NewList, whose nodes are kept from the read before.
void BM_VerifyAndDecode7370IntoKeptLists(benchmark::State& state) {
  const EpromImage image = FullImage();
  ChannelList working, eprom;
  for (auto _ : state) {
    working.NewList();
    eprom.NewList();
    BlockDescriptors d{};
    uint16_t writePos = 0, lastHeader = 0;
    const ImageVerification v =
        VerifyImage(ImageView(image.data(), kImageSize), 0x7370, d, writePos, lastHeader);
    EpromImage copy = image;
    ConfigurationRecords config;
    std::string id;
    DecodeImage(ImageSpan(copy.data(), kImageSize), Radio7370, false,
                DecodeTarget{working, eprom, config, id}, v.chainStart);
    working.SortList();
    eprom.SortList();
    if (v.failedStep != 0 || CountChannels(working.head()) != 501)
      state.SkipWithError("image did not verify and decode");
    benchmark::DoNotOptimize(working.first());
  }
}
BENCHMARK(BM_VerifyAndDecode7370IntoKeptLists)->Unit(benchmark::kMicrosecond);

void BM_SignatureSearchDownward255(benchmark::State& state) {
  const EpromImage image = FullImage();
  for (auto _ : state) {
    const SignatureSearch s = FindSignature(ImageView(image.data(), kImageSize), 255, true);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SignatureSearchDownward255)->Unit(benchmark::kMicrosecond);

void BM_CopyAndSumImage(benchmark::State& state) {
  const EpromImage image = FullImage();
  for (auto _ : state) {
    EpromImage copy = image;
    benchmark::DoNotOptimize(copy.data());
    benchmark::DoNotOptimize(ImageWordSum(ImageView(copy.data(), kImageSize)));
  }
}
BENCHMARK(BM_CopyAndSumImage)->Unit(benchmark::kMicrosecond);

// The part of FullImage as VERIFY EPROM and the decode leave it, and a working list of its
// 501 channels of which changed ones differ from the part.
struct VerifiedPart {
  EpromImage image = FullImage();
  BlockDescriptors descriptors{};
  uint16_t writePos = 0;
  uint16_t lastHeader = 0;
  ChannelList working, eprom;
  ConfigurationRecords configuration;
  std::string id;

  explicit VerifiedPart(int changed) {
    const ImageVerification v =
        VerifyImage(ImageView(image.data(), kImageSize), 0x7370, descriptors, writePos, lastHeader);
    EpromImage copy = image;
    DecodeImage(ImageSpan(copy.data(), kImageSize), Radio7370, false,
                DecodeTarget{working, eprom, configuration, id}, v.chainStart);
    working.SortList();
    eprom.SortList();
    const int count = CountChannels(working.head());
    int i = 0;
    for (ChannelNode* n = working.first(); n != nullptr; n = n->next, ++i)
      if (changed > 0 && i * changed / count != (i + 1) * changed / count) n->record.optS ^= 1;
  }
};

// PROGRAM EPROM's planning of the next run over a 501-channel list, with the given number
// of channels changed since the part was read.
void BM_PlanProgramming7370(benchmark::State& state) {
  const int changed = static_cast<int>(state.range(0));
  const VerifiedPart part(changed);
  const ProgrammingInput in = ProgrammingInput{
      .image = part.image,
      .descriptors = part.descriptors,
      .writePos = part.writePos,
      .lastHeaderPos = part.lastHeader,
      .workingList = part.working,
      .epromList = part.eprom,
      .configuration = part.configuration,
      .radioType = Radio7370,
      .modelId = 0x7370,
      .globalFile = nullptr,
      .now = DateTime{1996, 3, 4, 10, 20, 30},
      .runBefore = nullptr,
  };
  for (auto _ : state) {
    const ProgrammingPlan plan = PlanProgramming(in);
    if (!plan.Burnable() || plan.channelsWritten.size() != static_cast<size_t>(changed))
      state.SkipWithError("the plan does not write the changed channels");
    benchmark::DoNotOptimize(plan.build.image.data());
  }
}
BENCHMARK(BM_PlanProgramming7370)->Arg(1)->Arg(501)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavir
