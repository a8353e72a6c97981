/*
 * Turns the EPROM image held in the state into channel lists, configuration and identity texts.
 * Both decodes pad a short image, run DecodeImage, show its notices and stop at an older layout
 * that failed. The full decode hands DecodeImage the state's own lists and configuration; the part
 * decode hands it locals and copies back only what describes the part.
 */
#include "operations/decode_eprom.h"

#include <string>

#include "screens/eprom/decoding.h"

namespace tavir {

EpromDecode DecodeEprom(ProgramState& s, Services& sv) {
  EpromDecode result;
  s.socket.Decoded();
  s.eprom.olderFormatDecoded = false;
  if (s.eprom.image.size() < static_cast<size_t>(kImageSize))
    s.eprom.image.resize(kImageBufferSize, 0xFF);
  const DecodeOutcome out = DecodeImage(
      ImageSpan(s.eprom.image.data(), kImageSize), s.work.radioType, false,
      DecodeTarget{s.work.workingList, s.eprom.epromList, s.work.configuration, s.eprom.epromId},
      s.eprom.chainStart);
  for (const DecodeNotice& notice : out.notices) ShowDecodeNotice(sv.ui, notice);
  if (out.olderLayout && out.olderFailed) {
    ShowFileCorrupted(sv.ui);
    return result;
  }
  // A text shorter than six characters is kept whole, and an empty one gives an empty version.
  s.eprom.epromVersion = out.info.versionText.substr(0, 6);
  s.eprom.epromList.SortList();
  s.work.workingList.SortList();
  s.work.currentFileName = std::string("PROMFILE.") + ModelExtension(s.work.radioType);
  s.eprom.olderFormatDecoded = out.olderDecoded;
  result.decoded = true;
  result.olderFormat = s.eprom.olderFormatDecoded;
  result.info = out.info;
  return result;
}

bool DecodeEpromPart(ProgramState& s, Services& sv) {
  s.eprom.olderFormatDecoded = false;
  if (s.eprom.image.size() < static_cast<size_t>(kImageSize))
    s.eprom.image.resize(kImageBufferSize, 0xFF);
  ChannelList working;
  ChannelList eprom;
  // A copy, so that the settings decoded from the part are dropped at return. Only epromDecoded is
  // carried back, and it is cleared first so that an earlier decode's value cannot pass for this
  // one's.
  ConfigurationRecords part = s.work.configuration;
  part.epromDecoded = false;
  std::string id = s.eprom.epromId;
  const DecodeOutcome out =
      DecodeImage(ImageSpan(s.eprom.image.data(), kImageSize), s.work.radioType, false,
                  DecodeTarget{working, eprom, part, id}, s.eprom.chainStart);
  for (const DecodeNotice& notice : out.notices) ShowDecodeNotice(sv.ui, notice);
  if (out.olderLayout && out.olderFailed) {
    ShowFileCorrupted(sv.ui);
    // The epromList, epromId and epromVersion of the earlier decode still stand here, as they are
    // replaced only below.
    return false;
  }
  eprom.SortList();
  s.eprom.epromList.NewList();
  // The part's channels, as the decode found them, into the state's list.
  ChannelNode* at = s.eprom.epromList.head();
  for (const ChannelNode* n = eprom.first(); n != nullptr; n = n->next) {
    InsertAfter(at, s.work.radioType);
    at->record = n->record;
  }
  s.work.configuration.epromDecoded = part.epromDecoded;
  // Only a part read again after a run that reached the program command may hold some of
  // this work already; whether it does, its bytes tell (PartHoldsRun).
  s.socket.PartDecoded();
  s.eprom.epromId = id;
  s.eprom.epromVersion = out.info.versionText.substr(0, 6);
  s.eprom.olderFormatDecoded = out.olderDecoded;
  return s.eprom.olderFormatDecoded;
}

}  // namespace tavir
