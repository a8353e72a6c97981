/*
 * Turns the first argument into the choice of a subcommand and hands the remaining arguments to
 * it. Run answers help and version requests itself, then searches a constant table of names and
 * functions, and the chosen function's return value becomes the exit status. Output and errors go
 * through the context's streams, so a caller can direct them anywhere.
 */
#include "eprom_tool/tool.h"

#include <cstring>

#include "eprom_tool/commands.h"

namespace tavir::tool {
namespace {

// Separate from the command table below: a command added or renamed there has to be changed here
// by hand too.
const char kUsage[] =
    "usage: eprom-tool COMMAND [ARGUMENTS]\n"
    "       eprom-tool --help | --version\n"
    "\n"
    "EPROM images, channel file pairs and the MA1000 from the command line.\n"
    "\n"
    "  info IMAGE [--model M] [--blocks]    what READ EPROM shows, and the verification\n"
    "  channels IMAGE|CHANNELFILE [--csv]   the channel table, or CSV\n"
    "  export CHANNELFILE                   a channel file pair as CSV\n"
    "  export IMAGE -o NAME                 the image's channel file pair\n"
    "  import CSV --model M [--option-h] -o NAME\n"
    "         (--config IMAGE|PAIR | --default-config)\n"
    "                                       a channel file pair from CSV\n"
    "  diff A B                             images and pairs compared\n"
    "  probe [--port P] [--baud N]          is the MA1000 there?\n"
    "  read [--port P] [--model M] -o FILE  READ EPROM into FILE\n"
    "  compare FILE [--port P]              the part compared with FILE\n"
    "  program FILE [--yes] [--port P]      PROGRAM EPROM with a pair or an image\n"
    "  copy [--port P] [--type TYPE]        COPY EPROM: the programmer's messages\n"
    "  archive [DIR]                        the archived images, newest first\n"
    "  sheet IMAGE|CHANNELFILE [--order T] [--serial T] [-o OUT | --print]\n"
    "                                       the record sheet PRINT CHANNELS prints\n"
    "\n"
    "Each command takes --help; info, channels, diff, probe, compare and archive take\n"
    "--json; probe, read, compare, program and copy take -q (no progress bar, no\n"
    "notes) and --trace FILE (the bytes on the line). --option=value is --option\n"
    "value, -- ends the options, - as the one file a command reads is standard input\n"
    "and as the one file it writes standard output. Exit status: 0 the same or done, 1\n"
    "differences or a failed check, 2 trouble (bad usage, a file, the link).\n"
    "Settings: PROGRAMMER_COM1, PROGRAMMER_COM2 (the devices of COM1 and COM2),\n"
    "PROGRAMMER_ARCHIVE (the archive directory, default archive, or off),\n"
    "PROGRAMMER_PRINTER (the printer of sheet --print); serial.437\n"
    "in the working directory (the port and baud rate programmer saves, COM1 at 9600\n"
    "baud without it).\n";

struct Entry {
  const char* name;
  Command run;
};
// The search stops at the first match, so names must be unique; their order has no other effect.
constexpr Entry kCommands[] = {
    {"info", InfoCommand},       {"channels", ChannelsCommand}, {"export", ExportCommand},
    {"import", ImportCommand},   {"diff", DiffCommand},         {"probe", ProbeCommand},
    {"read", ReadCommand},       {"compare", CompareCommand},   {"archive", ArchiveCommand},
    {"program", ProgramCommand}, {"sheet", SheetCommand},       {"copy", CopyCommand},
};

}  // namespace

// The caller strips the program name first, since args[0] is taken as the command.
int Run(const std::vector<std::string>& args, ToolContext& context) {
  if (args.empty()) {
    // A missing command is bad usage, so the text goes to the error stream with status 2;
    // requested help goes to standard output with 0.
    context.err << kUsage;
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    context.out << kUsage;
    return kExitOk;
  }
  if (args[0] == "--version") {
    context.out << "eprom-tool " << PROGRAMMER_VERSION << "\n";
    return kExitOk;
  }
  // The match is exact and case-sensitive, and an option placed before the command is taken as an
  // unknown command. For "sheet A.40 --print" the function gets "A.40" and "--print"; with the
  // name left in, SheetCommand would count two positional arguments and refuse them.
  for (const Entry& e : kCommands) {
    if (args[0] == e.name)
      return e.run(std::vector<std::string>(args.begin() + 1, args.end()), context);
  }
  context.err << "eprom-tool: unknown command \"" << args[0] << "\"\n" << kUsage;
  return kExitUsage;
}

}  // namespace tavir::tool
