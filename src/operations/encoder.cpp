#include "operations/encoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screens/channels/channel_data.h"
#include "eprom/image_builder.h"
#include "eprom/image_decoder.h"
#include "screens/files/file_dialog.h"
#include "operations/eprom_operations.h"
#include "screen/overrun_guard.h"

namespace tavir {
namespace {

void ShowNoticeAndWait(Ui& ui, const char* line1, const char* line2) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(line1, 15, 12, true);
  ui.ShowAt(line2, 15, 13, true);
  ui.WaitKey();
}

const char* BlockName(BlockType t) {
  switch (t) {
    case BlockChannels:
      return "channel";
    case BlockGeneral:
      return "general";
    case BlockHistory:
      return "history";
    case BlockTwoTone:
      return "two-tone";
    case BlockSelcall:
      return "selective call";
    case BlockNac:
      return "NAC";
    case BlockSelresp:
      return "response";
    default:
      return "";
  }
}

// A chain without a block of a type the run appends gives no size reference to copy: such
// an EPROM is not programmed.
bool HasBlock(ProgramState& s, Services& sv, const ImageBuild& b, BlockType t) {
  if (b.descriptors[DescriptorIndex(t)].present) return true;
  const std::string line1 = std::string(" This EPROM has no ") + BlockName(t) + " block to copy ! ";
  ShowNoticeAndWait(sv.ui, line1.c_str(), " It cannot be programmed. Hit any key to continue. ");
  s.operationFailed = true;
  return false;
}

// The channels whose records are to die: those deleted in CHANNEL ENTRY and not entered
// again. One entered again stays alive and is written only when it differs from the part, as
// any other channel; so a run repeated on a part that holds it already kills and writes
// nothing twice.
std::vector<uint16_t> ChannelsToKill(const ProgramState& s) {
  std::vector<uint16_t> kill;
  for (uint16_t number : s.configuration.deletedChannels) {
    bool entered = false;
    for (const ChannelNode* n = s.workingList.first(); n != nullptr && !entered; n = n->next)
      entered = n->record.channelNumber == number;
    if (!entered) kill.push_back(number);
  }
  return kill;
}

// Marks the live records of the channels to kill dead in the image being built; true when
// any record was marked. Only the image changes: the lists and the configuration are the
// operator's.
bool MarkDeletedChannels(ProgramState& s, ImageBuild& b) {
  ConfigurationRecords marking = s.configuration;
  marking.deletedChannels = ChannelsToKill(s);
  if (marking.deletedChannels.empty()) return false;
  const EpromImage unmarked(b.image.begin(), b.image.begin() + kImageSize);
  ChannelList working, eprom;
  std::string id;
  DecodeImage(ImageSpan(b.image.data(), kImageSize), s.radioType, true,
              DecodeTarget{working, eprom, marking, id});
  return !std::equal(unmarked.begin(), unmarked.end(), b.image.begin());
}

// A configuration record: its defaults, then the global configuration file's record of the
// id from startByte on (length L) when the file holds one.
void WriteRecord(ImageBuild& b, Services& sv, ProgramState& s, BlockType type, uint8_t count,
                 std::vector<uint8_t> defaults, uint8_t id, int startByte) {
  EpromRecord record;
  record.fill(0xFF);
  std::copy(defaults.begin(), defaults.end(), record.begin());
  int length = 0;
  bool found = false;
  FindGlobalRecord(sv, s.configuration.globalConfigName, id, record, startByte, length, found);
  if (!found) length = static_cast<int>(defaults.size());
  BlockDescriptor& d = b.descriptors[DescriptorIndex(type)];
  d.count = count;
  AppendBlock(b, d);
  WriteImage(b, b.writePos, record.data(), length, false);
  b.writePos += length;
}

}  // namespace

void ProgramEprom(ProgramState& s, Services& sv) {
  ProgramEpromWith(s, sv, ProgrammingCalls{FileDialog, ProgramDevice});
}

void ProgramEpromWith(ProgramState& s, Services& sv, const ProgrammingCalls& calls) {
  if (s.operationFailed) return;
  Ui& ui = sv.ui;
  ConfigurationRecords& c = s.configuration;

  ui.ShowTitle(" PROGRAM EPROM");
  s.fileDialogMode = DialogChooseFile;
  CheckOverrunGuard(s, sv);
  calls.fileDialog(s, sv);
  ui.ShowAt("  Reading and Processing EPROM data, Please Wait...", 10, 12, true);

  // The run is built on a copy: the image, the descriptors and the write position stay as
  // the verification left them until the programmer reports success.
  ImageBuild b = StartBuild(s.image, s.descriptors, s.writePos, s.lastHeaderPos);
  const bool general = !c.epromDecoded || c.generalChanged || c.configFromFile;
  const bool twoTone = !c.epromDecoded || c.twoToneChanged || c.configFromFile;
  const bool selcall = !c.epromDecoded || c.configFromFile;
  if (!HasBlock(s, sv, b, BlockChannels) || !HasBlock(s, sv, b, BlockHistory) ||
      (general && !HasBlock(s, sv, b, BlockGeneral)) ||
      (twoTone && !HasBlock(s, sv, b, BlockTwoTone)) ||
      (selcall && (!HasBlock(s, sv, b, BlockSelcall) || !HasBlock(s, sv, b, BlockSelresp))))
    return;

  if (c.channelsDeleted && MarkDeletedChannels(s, b)) {
    ui.ErrorBeep();
    ui.ClearWindow();
    ui.ShowAt(" This programming will now delete channels ", 15, 12, true);
    ui.ShowAt("  they will not be able to be recovered !  ", 15, 13, true);
    ui.ShowAt("        Do you wish to continue ? (Y/N)    ", 15, 14, true);
    CheckOverrunGuard(s, sv);
    const bool yes = ui.AskYesNo();
    s.operationFailed = !yes;
    ui.ShowPleaseWait();
    if (!yes) return;
  }

  // The changed channels in ascending order, in blocks of at most 255 records.
  std::vector<EncodedChannel> changed;
  for (const ChannelNode* n = s.workingList.first(); n != nullptr; n = n->next)
    if (IsChangedSinceEprom(s, sv, n->record.channelNumber))
      changed.push_back(EncodeChannel(n->record, s.radioType));
  BlockDescriptor& channels = b.descriptors[DescriptorIndex(BlockChannels)];
  for (size_t from = 0; from < changed.size(); from += 255) {
    const size_t chunk = std::min<size_t>(255, changed.size() - from);
    channels.count = static_cast<uint8_t>(chunk);
    AppendBlock(b, channels);
    for (size_t i = from; i < from + chunk; ++i) {
      WriteImage(b, b.writePos, changed[i].data(), kChannelRecordBytes, false);
      b.writePos += kChannelRecordBytes;
    }
  }

  if (general) WriteRecord(b, sv, s, BlockGeneral, 1, GeneralRecord(c, s.radioType), 2, 31);
  if (twoTone) WriteRecord(b, sv, s, BlockTwoTone, 1, TwoToneRecord(c.twoTonePairs), 4, 17);
  if (selcall) {
    WriteRecord(b, sv, s, BlockSelcall, 1, SelcallRecord(s.radioType), 5, 1);
    const int nac = SelnacLength(s, sv);
    if (nac != 0) {
      if (!HasBlock(s, sv, b, BlockNac)) return;
      WriteRecord(b, sv, s, BlockNac, static_cast<uint8_t>(nac / 2),
                  std::vector<uint8_t>(static_cast<size_t>(nac), 0xFF), 6, 1);
    }
  }

  const int compensation = UseHistorySlot(b, sv.clock.Now());

  if (selcall) {
    const int length = SelrespLength(s, sv);
    WriteRecord(b, sv, s, BlockSelresp, static_cast<uint8_t>(length / 2), SelrespRecord(), 7, 1);
  }

  channels.count = 1;
  AppendBlock(b, channels);
  const EncodedChannel terminator = TerminatorRecord();
  WriteImage(b, b.writePos, terminator.data(), kChannelRecordBytes, true);
  b.writePos += kChannelRecordBytes;

  WriteCompensation(b, compensation, s.limits.modelId);
  s.epromFull = b.epromFull || b.overrun;
  if (s.epromFull) {
    ui.ErrorBeep();
    ui.ClearWindow();
    ui.ShowAt("      EPROM FULL !  No channels added.   ", 15, 12, true);
    ui.ShowAt("           Hit any key to continue.      ", 15, 13, true);
    s.imageLoaded = false;
    s.operationFailed = true;
    ui.WaitKey();
    return;
  }

  // A burnt part cannot be taken back: send only an image the part can take (bits that go
  // from 1 to 0) whose sum is the model's.
  const ImageView before(s.image.data(), kImageSize);
  const ImageView after(b.image.data(), kImageSize);
  if (!OnlyClearsBits(before, after) || ImageWordSum(after) != s.limits.modelId) {
    ShowNoticeAndWait(ui, " The new EPROM contents failed their check ! ",
                      " Nothing was programmed. Hit any key to continue. ");
    s.operationFailed = true;
    return;
  }

  ui.ErrorBeep();
  ui.ClearWorkArea();
  ui.ShowTitle(" PROGRAM EPROM");
  EpromImage original = std::move(s.image);
  s.image = b.image;
  s.partReached = false;
  calls.programDevice(s, sv);
  ui.ClearTitleLine();
  if (s.operationFailed) {
    s.image = std::move(original);
    // Until the program command went out the part is as it was read, and the next attempt
    // builds on it again. After it the part's state is unknown: the next operation that
    // needs it reads it again, and takes from it only what describes the part.
    if (s.partReached) {
      s.imageLoaded = false;
      s.epromVerified = false;
    }
    return;
  }
  s.descriptors = b.descriptors;
  s.writePos = static_cast<uint16_t>(b.writePos);
  s.lastHeaderPos = static_cast<uint16_t>(b.lastHeaderPos);
}

}  // namespace tavir
