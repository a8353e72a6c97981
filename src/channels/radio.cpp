#include "channels/radio.h"

#include <array>

namespace tavir {
namespace {

constexpr RadioLimits k7340Limits{99, 99, 2000, 18000, 1600, 18000, 0x7340};

constexpr std::array<RadioModel, 5> kModels = {{
    {Radio7340, "7340", " RADIO 7340 ", " RADIO 7340 ", "TAVIR 7340 -", "40", "GL0", 0x7340,
     k7340Limits, 18000, false, 32, EpromPart::Eprom27C256, 2, false, true, 2, 0x68, true},
    {Radio7340S, "7340S", " RADIO 7340S ", " RADIO 7340S", "TAVIR 7340S-", "40S", "GL1", 0x7340,
     k7340Limits, 18000, false, 32, EpromPart::Eprom27C256, 4, true, true, 2, 0x6E, false},
    {Radio7340B,
     "7340B",
     " RADIO 7340B ",
     " RADIO 7340B ",
     "TAVIR 7340B-",
     "40B",
     "GL2",
     0xB340,
     {99, 99, 2000, 24000, 250, 30000, 0xB340},
     23000,
     true,
     64,
     EpromPart::Eprom27C512,
     1,
     false,
     false,
     2,
     0x6E,
     false},
    {Radio7370,
     "7370",
     " RADIO 7370 ",
     " RADIO 7370 ",
     "TAVIR 7370 -",
     "70",
     "GL3",
     0x7370,
     {501, 9999, 2000, 24000, 250, 30000, 0x7370},
     23000,
     true,
     64,
     EpromPart::Eprom27C512,
     3,
     false,
     false,
     4,
     0x6E,
     false},
    {Radio7370S,
     "7370S",
     " RADIO 7370S ",
     " RADIO 7370S ",
     "TAVIR 7370S-",
     "70S",
     "GL4",
     0xC370,
     {501, 9999, 2000, 24000, 250, 30000, 0xC370},
     23000,
     true,
     64,
     EpromPart::Eprom27C512,
     5,
     true,
     false,
     4,
     0x6E,
     false},
}};

constexpr bool RowsInTypeOrder() {
  for (size_t i = 0; i < kModels.size(); ++i)
    if (kModels[i].type != i || kModels[i].limits.modelId != kModels[i].modelId) return false;
  return true;
}
static_assert(RowsInTypeOrder());

}  // namespace

std::span<const RadioModel> AllModels() {
  return kModels;
}

const RadioModel& Model(RadioType t) {
  return t < kModels.size() ? kModels[t] : kModels[0];
}

const RadioModel* FindModel(int type) {
  return type >= 0 && type < static_cast<int>(kModels.size()) ? &kModels[type] : nullptr;
}

RadioLimits LimitsFor(RadioType type, bool optionH) {
  const RadioModel& m = Model(type);
  RadioLimits l = m.limits;
  if (optionH && m.hasOptionH) l.txMaxKHz = m.optionHTxMaxKHz;
  return l;
}

}  // namespace tavir
