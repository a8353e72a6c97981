/*
 * Decodes the state's image in two ways that share the padding, the DecodeImage call and the
 * notices. DecodeEprom fills the lists and configuration of the state directly; DecodeEpromPart
 * works in local lists and moves the part's description over once the decode has succeeded. Both
 * clear olderFormatDecoded first, so a failed decode leaves it false.
 */
#include "operations/decoder.h"

#include <string>

#include "screens/eprom/decoding.h"

namespace tavir {

EpromDecode DecodeEprom(ProgramState& s, Services& sv) {
  EpromDecode result;
  // Cleared ahead of the decode, so it is false even when the image proves corrupted;
  // DecodeEpromPart sets it from partReached.
  s.partReadAfterRun = false;
  s.olderFormatDecoded = false;
  if (s.image.size() < static_cast<size_t>(kImageSize)) s.image.resize(kImageBufferSize, 0xFF);
  const DecodeOutcome out = DecodeImage(
      ImageSpan(s.image.data(), kImageSize), s.radioType, false,
      DecodeTarget{s.workingList, s.epromList, s.configuration, s.epromId}, s.chainStart);
  for (const DecodeNotice& notice : out.notices) ShowDecodeNotice(sv.ui, notice);
  if (out.olderLayout && out.olderFailed) {
    ShowFileCorrupted(sv.ui);
    return result;
  }
  s.epromVersion = out.info.versionText.substr(0, 6);
  s.epromList.SortList();
  s.workingList.SortList();
  s.currentFileName = std::string("PROMFILE.") + ModelExtension(s.radioType);
  s.olderFormatDecoded = out.olderDecoded;
  result.decoded = true;
  result.olderFormat = s.olderFormatDecoded;
  result.info = out.info;
  return result;
}

bool DecodeEpromPart(ProgramState& s, Services& sv) {
  s.olderFormatDecoded = false;
  if (s.image.size() < static_cast<size_t>(kImageSize)) s.image.resize(kImageBufferSize, 0xFF);
  ChannelList working;
  ChannelList eprom;
  ConfigurationRecords part = s.configuration;
  part.epromDecoded = false;
  // Starts from the present id, which therefore stays if the decode writes none.
  std::string id = s.epromId;
  const DecodeOutcome out = DecodeImage(ImageSpan(s.image.data(), kImageSize), s.radioType, false,
                                        DecodeTarget{working, eprom, part, id}, s.chainStart);
  for (const DecodeNotice& notice : out.notices) ShowDecodeNotice(sv.ui, notice);
  if (out.olderLayout && out.olderFailed) {
    ShowFileCorrupted(sv.ui);
    // Also the result for a part that is not of the older format: the return value tells the
    // format, not whether the decode succeeded.
    return false;
  }
  // Sorted before the copy, because epromList itself is not sorted afterwards.
  eprom.SortList();
  s.epromList.NewList();
  // The part's channels, as the decode found them, into the state's list.
  ChannelNode* at = s.epromList.head();
  for (const ChannelNode* n = eprom.first(); n != nullptr; n = n->next) {
    InsertAfter(at, s.radioType);
    at->record = n->record;
  }
  s.configuration.epromDecoded = part.epromDecoded;
  // Only a part read again right after a run that reached the program command may hold
  // some of this work already.
  s.partReadAfterRun = s.partReached;
  s.epromId = id;
  s.epromVersion = out.info.versionText.substr(0, 6);
  s.olderFormatDecoded = out.olderDecoded;
  return s.olderFormatDecoded;
}

}  // namespace tavir
