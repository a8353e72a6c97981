/*
 * Writes the JSON forms of three results, each as one object on the given stream. ProbeJson and
 * CompareJson only put values they are handed into members. ArchiveJson does work of its own: it
 * loads and decodes every listed image through LoadImageFile while the object is being written, so
 * a file that fails becomes an entry with an error and does not stop the list.
 */
#include "eprom_tool/json_reports.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "eprom_tool/image_input.h"
#include "eprom_tool/json_writer.h"

namespace tavir::tool {

void ProbeJson(std::ostream& out, const std::string& port, long baud, bool answers,
               uint32_t centiseconds) {
  char seconds[32];
  // Integer arithmetic keeps the hundredths exact, and %02u keeps their leading zero: 1205 gives
  // 12.05. Raw then writes the text unquoted, as a JSON number.
  std::snprintf(seconds, sizeof seconds, "%u.%02u", centiseconds / 100, centiseconds % 100);
  JsonWriter json(out);
  json.BeginObject();
  json.Member("port", port);
  json.Member("baud", baud);
  json.Member("answers", answers);
  json.Key("seconds").Raw(seconds);
  json.EndObject();
}

void CompareJson(std::ostream& out, const CompareReport& report) {
  const std::vector<ByteRange>& ranges = report.ranges;
  size_t differing = 0;
  // Both ends of a range belong to it, hence the added 1: from 10 to 12 is 3 bytes.
  for (const ByteRange& r : ranges) differing += r.to - r.from + 1;
  JsonWriter json(out);
  json.BeginObject();
  json.Member("file", report.file);
  json.Member("identical", ranges.empty());
  json.Member("file_bytes", report.fileBytes);
  json.Member("part_bytes", report.partBytes);
  json.Member("differing", differing);
  json.Key("ranges").BeginArray();
  for (const ByteRange& r : ranges) {
    json.BeginObject();
    json.Member("from", r.from);
    json.Member("to", r.to);
    json.EndObject();
  }
  json.EndArray();
  json.Member("burnable", report.burnable);
  json.Member("only_programming_date", report.onlyProgrammingDate);
  json.EndObject();
}

void ArchiveJson(std::ostream& out, const std::string& dir, bool off,
                 const std::vector<ArchiveEntry>& entries) {
  JsonWriter json(out);
  json.BeginObject();
  json.Member("directory", dir);
  json.Member("off", off);
  json.Key("images").BeginArray();
  for (const ArchiveEntry& e : entries) {
    const DateTime& t = e.name.time;
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    json.BeginObject();
    json.Member("file", e.fileName);
    json.Member("time", when);
    json.Member("model", ModelName(e.name.model));
    json.Member("kind", ArchiveKindName(e.name.kind));
    ImageReport report;
    std::string trouble;
    // The model in the archive name is passed on, so Examine uses it and does not look for one in
    // the image.
    const bool readable = LoadImageFile((std::filesystem::path(dir) / e.fileName).string(),
                                        e.name.model, report, trouble);
    json.Member("readable", readable);
    if (readable) {
      json.Member(
          "eprom_id",
          report.epromId.substr(0, 8) +
              (HasShortChannelNumbers(report.type) ? "-XXX" : EpromIdSuffix(report.configuration)));
      json.Member("channels", CountChannels(report.channels.head()));
      // The first date is that of making and is no run: four dates give 3. Without dates the
      // difference is -1, which max turns into 0.
      json.Member("runs", std::max(0, static_cast<int>(report.decode.info.dates.size()) - 1));
      json.Member("verifies", report.verification.failedStep == 0);
    } else {
      json.Member("error", trouble);
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace tavir::tool
