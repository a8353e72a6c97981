#include "operations/decoder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "eprom/image_decoder.h"
#include "screens/eprom/information.h"

namespace tavir {
namespace {

void ShowNotice(Ui& ui, const DecodeNotice& notice) {
  switch (notice.kind) {
    case DecodeNoticeKind::GenerationError:
      ui.Write("\a  ERROR in GENeration.. try again\r\n");
      break;
    case DecodeNoticeKind::IllegalRecord: {
      const std::string hashes(72, '#');
      ui.Write("\x0C\r\n");
      ui.Write(hashes + "\r\n");
      ui.Write("illegal record\a\r\n");
      ui.Write(hashes + "\r\n");
      std::string bytes;
      for (uint8_t b : notice.header) {
        char buf[8];
        std::snprintf(buf, sizeof buf, " %02X", b);
        bytes += buf;
      }
      ui.Write(bytes + "\r\n");
      break;
    }
    case DecodeNoticeKind::ChainBroken:
      ui.Write("\a  ERROR in block chain.. rest of EPROM not decoded\r\n");
      break;
  }
}

void ShowCorruptionNotice(Ui& ui) {
  ui.ClearWindow();
  ui.ErrorBeep();
  ui.ErrorBeep();
  ui.ShowAt("                    File Corrupted !                      ", 8, 11, true);
  ui.ShowAt(" Not able to decode this EPROM. Hit any key to continue...", 8, 12, true);
  ui.WaitKey();
}

// The decode of DecodeEpromImage; chainStart is where the verification of this very image
// found the chain, or empty to search the signature area.
bool DecodeInto(ProgramState& s, Services& sv, EpromImage& image, bool show, bool markDeleted,
                std::optional<int> chainStart) {
  Ui& ui = sv.ui;
  s.olderFormatDecoded = false;
  if (show) {
    ui.ClearWindow();
    ui.ShowAt(" Reading and Decoding EPROM data. ", 19, 11, true);
    ui.ShowAt("         Please Wait....          ", 19, 12, true);
  }
  if (image.size() < static_cast<size_t>(kImageSize)) image.resize(kImageBufferSize, 0xFF);
  const DecodeOutcome out =
      DecodeImage(ImageSpan(image.data(), kImageSize), s.radioType, markDeleted,
                  DecodeTarget{s.workingList, s.epromList, s.configuration, s.epromId}, chainStart);
  for (const DecodeNotice& notice : out.notices) ShowNotice(ui, notice);
  if (out.olderLayout && out.olderFailed) {
    ShowCorruptionNotice(ui);
    return false;
  }
  if (show) ShowEpromInformation(s, sv, out.info);
  s.epromVersion = out.info.versionText.substr(0, 6);
  s.epromList.SortList();
  s.workingList.SortList();
  s.currentFileName = std::string("PROMFILE.") + ModelExtension(s.radioType);
  s.olderFormatDecoded = out.olderDecoded;
  return s.olderFormatDecoded;
}

}  // namespace

bool DecodeEprom(ProgramState& s, Services& sv, bool show, bool markDeleted) {
  if (!markDeleted) s.partReadAfterRun = false;
  const bool older = DecodeInto(s, sv, s.image, show, markDeleted, s.chainStart);
  // Marking clears bits in the image: the next decode searches it afresh.
  if (markDeleted) s.chainStart.reset();
  return older;
}

bool DecodeEpromImage(ProgramState& s, Services& sv, EpromImage& image, bool show,
                      bool markDeleted) {
  return DecodeInto(s, sv, image, show, markDeleted, std::nullopt);
}

bool DecodeEpromPart(ProgramState& s, Services& sv) {
  s.olderFormatDecoded = false;
  if (s.image.size() < static_cast<size_t>(kImageSize)) s.image.resize(kImageBufferSize, 0xFF);
  ChannelList working;
  ChannelList eprom;
  ConfigurationRecords part = s.configuration;
  part.epromDecoded = false;
  std::string id = s.epromId;
  const DecodeOutcome out = DecodeImage(ImageSpan(s.image.data(), kImageSize), s.radioType, false,
                                        DecodeTarget{working, eprom, part, id}, s.chainStart);
  for (const DecodeNotice& notice : out.notices) ShowNotice(sv.ui, notice);
  if (out.olderLayout && out.olderFailed) {
    ShowCorruptionNotice(sv.ui);
    return false;
  }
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
