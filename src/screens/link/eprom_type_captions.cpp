/*
 * Holds the wording of the EPROM type menu as two fixed tables, one for each part. EpromTypeMenu
 * copies the rows into a menu, and ChooseEpromType uses the number of the picked item to index
 * EpromTypeRows. Only the position ties a caption to its type, so a row moved here must move there
 * too.
 */
#include "screens/link/eprom_type_captions.h"

namespace tavir {

namespace {

// Must stay the first row of both tables: ChooseEpromType takes item 1 for the one that reads the
// signature.
EpromTypeCaption ReadTypeCaption() {
  return {" [ READ TYPE     ]",
          {"Attempts to read the device signature, this will not work",
           "with the EPROMS listed here specifically !"}};
}

}  // namespace

const std::vector<EpromTypeCaption>& EpromTypeCaptions(EpromPart part) {
  static const std::vector<EpromTypeCaption> k27C512 = {
      ReadTypeCaption(),
      {" [ GENERIC 12.5v ]", {"Standard 27C512 12.5 volt programming Voltage."}},
      {" [ NAT NMC27C512 ]", {"National", "Intelligent programming algorithm -"}},
      {" [ FU MBM27C512  ]", {"FUJITSU", "Programming algorithm - ."}},
      {" [ AMD AM27C512  ]", {"AMD", "Programming algorithm - ."}},
      {" [ NEC UPD27C512 ]", {"NEC", "Programming algorithm - ."}},
  };
  static const std::vector<EpromTypeCaption> k27C256 = {
      ReadTypeCaption(),
      {" [ GENERIC 12.5v ]", {"Standard 27C256 12.5 volt programming Voltage."}},
      {" [ NS NMC27C256  ]",
       {"National Semiconductor EPROM type NMC27C256Q 12.5volt",
        "Programming algorithm - National Intelligent."}},
      {" [ HI HN27C256   ]",
       {"Hitachi EPROM type HN27C256 12.5 volt", "Programming algorithm - ."}},
      {" [ NEC UPD27C256 ]", {"NEC EPROM type uPD27C256 21 volt", "Programming algorithm - ."}},
  };
  // A part other than Eprom27C512 gets the 27C256 captions. The tables are static, so the returned
  // reference stays valid.
  return part == EpromPart::Eprom27C512 ? k27C512 : k27C256;
}

}  // namespace tavir
