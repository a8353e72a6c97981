// archive: the archived images, newest first, each decoded.
#include <cstdio>
#include <filesystem>

#include "eprom_tool/archive_store.h"
#include "eprom_tool/commands.h"
#include "eprom_tool/json_reports.h"
#include "platform/archive_directory.h"

namespace tavir::tool {
namespace {

const char kArchiveHelp[] =
    "usage: eprom-tool archive [DIR] [--json]\n"
    "\n"
    "The images in the archive directory DIR (default: PROGRAMMER_ARCHIVE, else archive/\n"
    "in the working directory), newest first, one line each: time, model, kind (read or\n"
    "burn), EPROM ID, channel count and programming runs, from decoding each image.\n"
    "  --json  one JSON object instead (see eprom-tool(1))\n"
    "Exit status: 0 listed, 2 bad usage or a directory that cannot be read.\n";

}  // namespace

// Reads the arguments, settles the directory, collects the entries and then prints either one JSON
// object or a table. Bad usage and an unreadable directory end the command before any listing is
// written; an image that cannot be loaded costs only its own line.
int ArchiveCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {}, {"--json"}, a, error)) return Usage(context, "archive", error);
  if (a.help) {
    context.out << kArchiveHelp;
    return kExitOk;
  }
  if (a.positional.size() > 1) return Usage(context, "archive", "at most one DIR");
  const std::string dir = a.positional.empty() ? context.archiveDir : a.positional[0];
  // The DIR argument goes through the same test as the setting, so a value that means off works in
  // either place. With --json the run goes on without reading a directory, and the report carries
  // the off flag and no entries.
  const bool off = !HostArchiveDirectory::PathFromSetting(dir.c_str());
  if (off && !a.Has("--json")) {
    context.out << "the archive is off (PROGRAMMER_ARCHIVE=off)\n";
    return kExitOk;
  }
  std::vector<ArchiveEntry> entries;
  if (!off && !ListArchive(dir, entries, error)) {
    context.err << "eprom-tool archive: " << error << "\n";
    return kExitTrouble;
  }
  if (a.Has("--json")) {
    ArchiveJson(context.out, dir, off, entries);
    return kExitOk;
  }
  // The column widths match the row formats below, so a change to one needs the other.
  context.out << "time                 model  kind  EPROM ID      channels  runs\n";
  for (const ArchiveEntry& e : entries) {
    const DateTime& t = e.name.time;
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    ImageReport report;
    std::string trouble;
    const std::optional<RadioType> model = e.name.model;
    const std::string modelText = ModelName(e.name.model);
    const char* kind = ArchiveKindName(e.name.kind);
    char line[160];
    // A failed load prints the reason in place of the decoded columns, and the exit status stays
    // 0.
    if (!LoadImageFile((std::filesystem::path(dir) / e.fileName).string(), model, report,
                       trouble)) {
      // The reason names the file and may be long: written as it is, not cut to a buffer.
      std::snprintf(line, sizeof line, "%-20s %-6s %-5s ", when, modelText.c_str(), kind);
      context.out << line << trouble << "\n";
      continue;
    }
    {
      // substr takes a shorter ID whole, so an ID under eight characters does no harm here.
      const std::string id =
          report.epromId.substr(0, 8) +
          (HasShortChannelNumbers(report.type) ? "-XXX" : EpromIdSuffix(report.configuration));
      // One less than the dates found: three dates count as 2 runs. The cast to int comes before
      // the subtraction, so no dates give -1, raised to 0, and not a huge unsigned value.
      const int runs = std::max(0, static_cast<int>(report.decode.info.dates.size()) - 1);
      std::snprintf(line, sizeof line, "%-20s %-6s %-5s %-13s %8d  %4d%s\n", when,
                    modelText.c_str(), kind, id.c_str(), CountChannels(report.channels.head()),
                    runs, report.verification.failedStep == 0 ? "" : "  (does not verify)");
    }
    context.out << line;
  }
  if (entries.empty()) context.out << "(no archived images in " << dir << ")\n";
  return kExitOk;
}

}  // namespace tavir::tool
