// The MA1000 as probe, read and compare reach it, for program: the port of --port and
// --baud (or of serial.437), and the read of the part with its progress bar and its rule
// for a noisy line. Trouble goes to standard error as those commands say it.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channels/radio.h"
#include "eprom_tool/tool.h"
#include "eprom_tool/tool_args.h"
#include "link/line_conversation.h"
#include "link/ma1000.h"

namespace tavir::tool {

// The options of every command that talks to the part, with a command's own: --port P,
// --baud N and --trace FILE take a value, -q and --quiet none.
std::set<std::string> LinkValueOptions(std::set<std::string> own = {});
std::set<std::string> LinkFlagOptions(std::set<std::string> own = {});

// The MA1000 on one port, opened by the first read and held open and locked (as the port
// is opened for exclusive use) until this goes: no other program reaches the part between
// a read, the programming and the read-back.
class PartLink {
 public:
  PartLink(const Args& a, ToolContext& context, std::string command);
  ~PartLink();
  PartLink(const PartLink&) = delete;
  PartLink& operator=(const PartLink&) = delete;
  // Reads the part as read does (the window of a 64 KiB model set first): its bytes, 32
  // or 64 KiB as the programmer sends them, on the port held (opened by the first call).
  bool Read(std::vector<uint8_t>& part, std::optional<RadioType> model);
  // The MA1000's conversation after a read; nullptr before the port opened.
  Ma1000* Device();

 private:
  struct Held;
  const Args& args_;
  ToolContext& context_;
  std::string command_;
  std::unique_ptr<Held> held_;
};

// Whether --port, --baud and --trace can be used; false with the reason. Sets the context's
// quiet (-q) and opens its trace (--trace FILE) for the command.
bool LinkArgsValid(const Args& a, ToolContext& context, std::string& error);

}  // namespace tavir::tool
