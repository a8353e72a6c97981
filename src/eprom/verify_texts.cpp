#include "eprom/verify_texts.h"

namespace tavir {

VerifyErrorTexts VerifyErrorTextsFor(RadioType type, int step, uint16_t checksum) {
  VerifyErrorTexts t;
  if (step == 2) {
    switch (checksum) {
      case 0x7340:
        t.belongs = " This is an 7340(S) EPROM !";
        break;
      case 0xB340:
        t.belongs = " This is an 7340B EPROM !";
        break;
      case 0x7370:
        t.belongs = " This is an 7370 EPROM !";
        break;
      case 0xC370:
        t.belongs = " This is an 7370S EPROM !";
        break;
      default:
        break;
    }
  }
  t.notThis = std::string("This is not an ") + ModelName(type) + " EPROM.";
  if (Model(type).mayBePreIssue3) t.notThis += " (It maybe a Pre-Issue 3.0 EPROM)";
  return t;
}

}  // namespace tavir
