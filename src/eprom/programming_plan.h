// The planning of one programming run, without the screen: from the image as the
// verification left it, the lists and the configuration, the image the programmer is to
// burn and a report of what the run writes. The flow of PROGRAM EPROM shows the report's
// steps (questions and notices) in the order the run meets them; eprom-tool diff prints
// the same report.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "channels/radio.h"
#include "eprom/block_descriptor.h"
#include "eprom/image_builder.h"
#include "eprom/image_layout.h"
#include "platform/clock.h"

namespace tavir {

// A run that got as far as the program command (PB) without its success being known (the
// programmer refused it, its reply was lost, ...): the image the part was read as before
// it and the image sent to be burnt.
struct RunSent {
  EpromImage before;
  EpromImage sent;
};

// Whether the part, read again after the run, took it: it differs from the image read
// before the run and holds every byte the run would write. A part that took nothing, or
// only some of it, does not hold the run.
bool PartHoldsRun(const EpromImage& part, const RunSent& run);

// Built with designated initializers (.image = ..., .now = ...), every field named.
struct ProgrammingInput {
  const EpromImage& image;  // as read and verified
  const BlockDescriptors& descriptors;
  uint16_t writePos = 0;
  uint16_t lastHeaderPos = 0;
  const ChannelList& workingList;  // the operator's channels
  const ChannelList& epromList;    // the part's channels as decoded, sorted
  const ConfigurationRecords& configuration;
  RadioType radioType = Radio7340;
  uint16_t modelId = 0x7340;
  // The bytes of the global configuration file CHOOSE FILE picked; none when no file was
  // picked or it cannot be read.
  const std::vector<uint8_t>* globalFile = nullptr;
  DateTime now;
  // The run that got as far as the program command right before, when the image is the
  // part as read again after it. Only when the part took that run (PartHoldsRun): a record
  // the change flags ask for that the part's last record of its type holds already, byte
  // for byte, is not written a second time, and a run that would write nothing of the
  // operator's (no channel, no record, no deletion mark) burns nothing. A part that took
  // nothing of it gets the whole run again.
  const RunSent* runBefore = nullptr;
};

// What the flow has to show, in the order of the run.
enum class PlanStepKind {
  MissingBlock,      // the chain has no block of this type to copy: the run stops here
  DeletionQuestion,  // channels were deleted: the operator must agree
  RecordNotFound,    // the global file holds no record of this id: defaults are used
};
struct PlanStep {
  PlanStepKind kind;
  BlockType block = BlockChannels;  // of MissingBlock
  uint8_t recordId = 0;             // of RecordNotFound
};

// A configuration record the run writes.
struct PlannedRecord {
  BlockType type;
  int offset = 0;  // of the record's data in the image
  int length = 0;
  bool fromGlobalFile = false;
};

struct ProgrammingPlan {
  ImageBuild build;                            // the image to burn and the chain after the run
  std::vector<PlanStep> steps;                 // in the order of the run
  std::optional<BlockType> missingBlock;       // the run stopped: nothing is to be burnt
  bool marksDeletions = false;                 // the image has records marked dead
  std::vector<uint16_t> channelsMarked;        // the channels whose records die, ascending
  std::vector<ChannelRecord> channelsWritten;  // in the order written (ascending)
  std::vector<PlannedRecord> records;          // general, two-tone, selcall, NAC, response
  DateTime historyDate;
  int historySlot = -1;           // offset of the date written
  size_t stepsBeforeHistory = 0;  // the steps the run meets before it dates the history
  int terminatorOffset = -1;      // of the terminator record
  bool full = false;              // EPROM FULL: a run that does not fit, or over programmed bytes
  bool checkPassed = false;       // the image only clears bits and keeps the model's sum
  // The part read again after a run took that run and holds every channel, record and mark
  // of this one: the run stops before the history, with nothing to burn.
  bool partHoldsRun = false;

  // Nothing stopped the run, it fits and passed its check: the image may be burnt (once
  // the operator agreed to any deletion).
  bool Burnable() const { return !missingBlock && !partHoldsRun && !full && checkPassed; }
};

ProgrammingPlan PlanProgramming(const ProgrammingInput& in);

// The channels a deletion kills: those deleted in CHANNEL ENTRY and not entered again.
std::vector<uint16_t> ChannelsToKill(const ConfigurationRecords& c, const ChannelList& working);

// The name of a block type in the run's notices ("channel", "general", ...).
const char* BlockName(BlockType t);

}  // namespace tavir
