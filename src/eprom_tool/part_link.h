// The MA1000 as probe, read and compare reach it, for program: the port of --port and
// --baud (or of serial.437), and the read of the part with its progress bar and its rule
// for a noisy line. Trouble goes to standard error as those commands say it.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channels/radio.h"
#include "eprom_tool/tool_common.h"
#include "link/line_conversation.h"

namespace tavir::tool {

// The options of every command that talks to the part, with a command's own: --port P,
// --baud N and --trace FILE take a value, -q and --quiet none.
std::set<std::string> LinkValueOptions(std::set<std::string> own = {});
std::set<std::string> LinkFlagOptions(std::set<std::string> own = {});

// Reads the part as read does (the window of a 64 KiB model set first): its bytes, 32 or
// 64 KiB as the programmer sends them.
bool ReadThePart(const Args& a, ToolContext& context, const std::string& command,
                 std::vector<uint8_t>& part, std::optional<RadioType> model);
// Opens the port; false with the trouble and what to do on standard error.
bool OpenThePort(const Args& a, ToolContext& context, const std::string& command,
                 OpenedPort& opened, std::string& portName);
// Whether --port, --baud and --trace can be used; false with the reason. Sets the context's
// quiet (-q) and opens its trace (--trace FILE) for the command.
bool LinkArgsValid(const Args& a, ToolContext& context, std::string& error);

}  // namespace tavir::tool
