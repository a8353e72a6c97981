// The subcommands of eprom-tool, each with its help text.
#pragma once

#include <string>
#include <vector>

#include "eprom_tool/channel_pair.h"
#include "eprom_tool/image_input.h"
#include "eprom_tool/tool.h"
#include "eprom_tool/tool_args.h"
#include "eprom_tool/tool_files.h"

namespace tavir::tool {

using Command = int (*)(const std::vector<std::string>& args, ToolContext& context);

int InfoCommand(const std::vector<std::string>& args, ToolContext& context);
int ChannelsCommand(const std::vector<std::string>& args, ToolContext& context);
int ExportCommand(const std::vector<std::string>& args, ToolContext& context);
int ImportCommand(const std::vector<std::string>& args, ToolContext& context);
int DiffCommand(const std::vector<std::string>& args, ToolContext& context);
int ProbeCommand(const std::vector<std::string>& args, ToolContext& context);
int ReadCommand(const std::vector<std::string>& args, ToolContext& context);
int CompareCommand(const std::vector<std::string>& args, ToolContext& context);
int ArchiveCommand(const std::vector<std::string>& args, ToolContext& context);
int CopyCommand(const std::vector<std::string>& args, ToolContext& context);
int ProgramCommand(const std::vector<std::string>& args, ToolContext& context);
int SheetCommand(const std::vector<std::string>& args, ToolContext& context);

// The information lines of an image, as info prints them.
void PrintInfo(std::ostream& out, const ImageReport& report, bool blocks);
// True when the image verifies, or decodes in the older layout of the EPROMs before Issue 3.0.
bool ImageAccepted(const ImageReport& report);
// What a verification outcome says: "passed", or the step and the reason.
std::string VerificationText(const ImageReport& report);

// When a data file and the part (as compare reads them) differ only in the programming date
// of one history slot and its compensation word: the line that says so, with both dates;
// else empty.
std::string DateOnlyDifference(const std::vector<uint8_t>& file, const std::vector<uint8_t>& part);

// A usage error: the message and a pointer to the help; returns kExitUsage.
int Usage(ToolContext& context, const std::string& command, const std::string& message);

}  // namespace tavir::tool
