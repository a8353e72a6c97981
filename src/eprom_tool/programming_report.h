// What PROGRAM EPROM of a channel file pair over an image would write, planned by the
// programmer's own core: diff prints it, program prints it and burns the image it planned.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "eprom_tool/channel_pair.h"
#include "eprom_tool/configuration_report.h"
#include "eprom_tool/image_input.h"
#include "eprom_tool/tool.h"

namespace tavir::tool {

// A configuration record the run writes, and how the part's configuration changes with it.
struct RecordWritten {
  BlockType type = BlockGeneral;
  int length = 0;
  long at = 0;  // on the part
  bool fromGlobalFile = false;
  std::vector<ConfigurationChange> changes;
};

// What PROGRAM EPROM of the pair over an image would do.
struct ProgrammingReport {
  std::vector<std::string> messages;  // where loading stops, refusals, records not found
  bool burns = false;
  std::vector<ChannelRecord> written;
  std::vector<uint16_t> marked;
  std::vector<RecordWritten> records;
  ShownConfiguration after;  // the part's configuration after the run
  std::string date;
  long historySlot = 0;
  long base = 0;  // where the image lies on the part
  int bytesUsed = 0;
  long writeFrom = 0, writeTo = 0;
  int bytesChanged = 0;
  long firstChanged = 0, lastChanged = 0;
};

// SELECT FILE of the pair over the decoded image, the validation and the planning of the
// run; planned gets the 32 KiB image to burn. False when nothing would be burnt (the
// reasons in report.messages).
bool PlanOver(const ImageReport& image, const ChannelPair& pair,
              const std::vector<uint8_t>* globalFile, ToolContext& context,
              ProgrammingReport& report, EpromImage& planned);
// The report as diff prints it.
void PrintProgramming(std::ostream& out, const ProgrammingReport& p);
// The report as diff --json and program --json give it.
class JsonWriter;
void ProgrammingJson(JsonWriter& json, const ProgrammingReport& p);

}  // namespace tavir::tool
