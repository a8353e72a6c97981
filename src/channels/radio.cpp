/*
 * Maps each radio type to its name, extension, model id and limits. The switches have no default
 * case, and a value outside the enum falls through to an empty string or 0.
 */
#include "channels/radio.h"

namespace tavir {

const char* ModelName(RadioType t) {
  switch (t) {
    case Radio7340:
      return "7340";
    case Radio7340S:
      return "7340S";
    case Radio7340B:
      return "7340B";
    case Radio7370:
      return "7370";
    case Radio7370S:
      return "7370S";
  }
  return "";
}

const char* ModelExtension(RadioType t) {
  switch (t) {
    case Radio7340:
      return "40";
    case Radio7340S:
      return "40S";
    case Radio7340B:
      return "40B";
    case Radio7370:
      return "70";
    case Radio7370S:
      return "70S";
  }
  return "";
}

uint16_t ModelIdOf(RadioType type) {
  switch (type) {
    // Both types share one id, so the id alone cannot tell them apart.
    case Radio7340:
    case Radio7340S:
      return 0x7340;
    case Radio7340B:
      return 0xB340;
    case Radio7370:
      return 0x7370;
    case Radio7370S:
      return 0xC370;
  }
  return 0;
}

RadioLimits LimitsFor(RadioType type, bool optionH) {
  RadioLimits l;
  l.modelId = ModelIdOf(type);
  // optionH has no effect in this branch.
  if (HasShortChannelNumbers(type)) {
    l.maxChannels = 99;
    l.maxChannelNumber = 99;
    l.txMinKHz = 2000;
    l.txMaxKHz = 18000;
    l.rxMinKHz = 1600;
    l.rxMaxKHz = 18000;
    return l;
  }
  // The count and the highest number are separate limits: up to 501 channels may be numbered as
  // high as 9999.
  l.maxChannels = type == Radio7340B ? 99 : 501;
  l.maxChannelNumber = type == Radio7340B ? 99 : 9999;
  l.txMinKHz = 2000;
  l.txMaxKHz = optionH ? 23000 : 24000;
  l.rxMinKHz = 250;
  l.rxMaxKHz = 30000;
  return l;
}

}  // namespace tavir
