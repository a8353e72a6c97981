/*
 * In step 2 the checksum is looked up among the model ids to name the model the image belongs to;
 * without a match belongs stays empty.
 */
#include "eprom/verify_texts.h"

namespace tavir {

VerifyErrorTexts VerifyErrorTextsFor(RadioType type, int step, uint16_t checksum) {
  VerifyErrorTexts t;
  if (step == 2) {
    for (const RadioModel& m : AllModels()) {
      if (m.modelId != checksum) continue;
      t.belongs = std::string(" This is an ") + m.idOwners + " EPROM !";
      break;
    }
  }
  t.notThis = std::string("This is not an ") + ModelName(type) + " EPROM.";
  if (Model(type).mayBePreIssue3) t.notThis += " (It maybe a Pre-Issue 3.0 EPROM)";
  return t;
}

}  // namespace tavir
