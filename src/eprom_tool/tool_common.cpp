/*
 * Parses arguments, reads and writes the subcommands' files, and turns file bytes into decoded
 * images or channel records. Input takes two paths: LoadImageFile reads a data file, cuts the
 * image out and has Examine verify and decode it, while LoadChannelPair reads a channel file and
 * then the head of its companion. The readers fetch up to one byte more than their limit, which is
 * how an oversized file is noticed. File output goes through Stage, which fills a temporary beside
 * the target, and WriteFiles, which renames the temporaries once all are filled. Failures are
 * returned as false with a message in error.
 */
#include "eprom_tool/tool_common.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "chanfile/channel_file_format.h"
#include "eprom/image_layout.h"
#include "platform/drives.h"
#include "platform/removal_on_signal.h"
#include "platform/text.h"

namespace tavir::tool {

// Walks args by index because an option may consume the argument after it. What was gathered
// before a failure stays in parsed, so its content counts only after true is returned.
bool ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, Args& parsed, std::string& error) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a == kStandardInput || a.empty() || a[0] != '-') {
      parsed.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    if (a == "--help" || a == "-h") {
      parsed.help = true;
      continue;
    }
    // --option=VALUE as well as --option VALUE.
    const size_t eq = a.starts_with("--") ? a.find('=') : std::string::npos;
    // A single-dash option is not split: "-x=1" is looked up under that whole text.
    const std::string name = a.substr(0, eq);
    if (valueOptions.count(name) != 0) {
      if (eq != std::string::npos) {
        // "--x=" stores an empty value, which still counts as given: Value then returns a pointer
        // to an empty string, not null.
        parsed.values[name] = a.substr(eq + 1);
      } else if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      } else {
        parsed.values[name] = args[++i];
      }
    } else if (flagOptions.count(name) != 0) {
      if (eq != std::string::npos) {
        error = "option " + name + " takes no value";
        return false;
      }
      parsed.flags.insert(name);
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

std::optional<RadioType> ParseModel(const std::string& text) {
  for (const RadioModel& m : AllModels())
    if (Upper(text) == m.name) return m.type;
  return std::nullopt;
}

// Stops at the first model in AllModels() with this id, so it cannot separate models that share
// one; Examine does that from the decoded image.
std::optional<RadioType> ModelOfChecksum(uint16_t checksum) {
  for (const RadioModel& m : AllModels())
    if (m.modelId == checksum) return m.type;
  return std::nullopt;
}

// The limit is worked out from the models' own channel limits, with option H off and on, so it
// follows a change of the model table.
FileKind ChannelFileKind() {
  size_t most = 0;
  for (const RadioModel& m : AllModels())
    for (bool optionH : {false, true})
      most = std::max<size_t>(most, LimitsFor(m.type, optionH).maxChannels);
  return FileKind{most * kChannelRecordSize, "channel file"};
}

namespace {

// Why a file could not be opened for reading, from the drives' result code.
std::string OpenFailure(const std::string& path, int code) {
  // With an error code, status does not throw when the file cannot be examined, and a message can
  // still be made.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  switch (code) {
    case 2:
    case 3:
      return "No such file or directory";
    case 5:
      // Code 5 covers several causes, which the file's status separates. The directory test comes
      // first because a directory also exists without being a regular file and would get the next
      // message.
      if (std::filesystem::is_directory(st)) return "is a directory";
      if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        return "is not a regular file (a FIFO, a device or a socket)";
      return "Permission denied";
    case 4:
      return "Too many open files";
    case 152:
      return "No such device";
    case 154:
      return "Input/output error";
    default:
      // Codes above 1000 carry an errno value: 1028 gives the text of errno 28.
      return code > 1000 ? std::strerror(code - 1000) : "cannot be opened";
  }
}

std::string TooLarge(const std::string& path, const FileKind& kind) {
  return path + ": larger than " + std::to_string(kind.limit) + " bytes, more than any " +
         kind.name + " holds";
}

// Up to limit + 1 bytes, so that a larger file is told from one of the limit's size.
bool ReadStream(std::istream& in, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  char buf[8192];
  // With a limit of 65536, eight reads of 8192 bytes fill it exactly; the size is still not above
  // the limit, so a ninth read asks for 1 byte. A short read at the end of the stream stops the
  // loop, and gcount still gives the bytes it brought.
  while (bytes.size() <= limit && in) {
    in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, limit + 1 - bytes.size())));
    bytes.insert(bytes.end(), buf, buf + in.gcount());
  }
  // Reaching the end sets the fail bit too, so only the bad bit is taken as an error.
  return !in.bad();
}

// The bytes of a regular file, at most count + 1 of them; false with the reason.
bool ReadRegular(const std::string& path, size_t count, std::vector<uint8_t>& bytes,
                 std::string& error) {
  bytes.clear();
  std::FILE* f = nullptr;
  if (const int code = OpenRegularFile(path, f); code != 0) {
    error = path + ": " + OpenFailure(path, code);
    return false;
  }
  uint8_t buf[8192];
  while (bytes.size() <= count) {
    const size_t n = std::fread(buf, 1, std::min(sizeof buf, count + 1 - bytes.size()), f);
    // Zero means the end of the file or an error; ferror tells which after the loop.
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  const bool failed = std::ferror(f) != 0;
  // Taken before fclose, which may change errno.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    error = path + ": " + (err != 0 ? std::strerror(err) : "read error");
    return false;
  }
  return true;
}

}  // namespace

// The name "-" is special only when the caller passes a stream; without one it is opened as an
// ordinary file name.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   const FileKind& kind, std::istream* in) {
  if (in != nullptr && path == kStandardInput) {
    if (!ReadStream(*in, kind.limit, bytes)) {
      error = "standard input: read error";
      return false;
    }
    if (bytes.size() > kind.limit) {
      error = TooLarge("standard input", kind);
      return false;
    }
    return true;
  }
  if (!ReadRegular(path, kind.limit, bytes, error)) return false;
  if (bytes.size() > kind.limit) {
    // These bytes are only the beginning of a larger file, so they are not left for the caller.
    bytes.clear();
    error = TooLarge(path, kind);
    return false;
  }
  return true;
}

bool ReadFileHead(const std::string& path, size_t count, std::vector<uint8_t>& bytes,
                  std::string& error) {
  if (!ReadRegular(path, count, bytes, error)) return false;
  // ReadRegular may have fetched one byte past count. A longer file is no error here, so the extra
  // byte is just cut off.
  if (bytes.size() > count) bytes.resize(count);
  return true;
}

namespace {

// A new file beside path, under a name no file has (made with fopen's exclusive "x"), so
// that nothing of the user's is ever overwritten by it.
std::FILE* CreateTemporary(const std::string& path, std::string& temporary) {
  const std::filesystem::path p(path);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "out/a.bin" this gives a name such as "out/.a.bin.4711.tmp". Staying in the target's
    // directory lets the later rename replace the target without moving data between file systems.
    temporary = (p.parent_path() /
                 ("." + p.filename().string() + "." + std::to_string(random() % 1000000) + ".tmp"))
                    .string();
    errno = 0;
    if (std::FILE* f = std::fopen(temporary.c_str(), "wbx")) return f;
    // Only a name already taken is worth another number; a missing directory or a lack of rights
    // would fail for the next name as well. Stage takes the reason from errno after a null return.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// An errno of 0 names no failure, so the caller's own wording is used then.
std::string ErrnoText(int err, const char* otherwise) {
  return err != 0 ? std::strerror(err) : otherwise;
}

// Writes one file's bytes to its new temporary, registered for removal by a signal that
// ends the program, with the permissions of the file it is to replace; false with the
// reason (no temporary left).
bool Stage(const OutputFile& file, std::string& temporary, RemovalOnSignal& removal,
           std::string& error) {
  std::error_code ec;
  // Refused before anything is created; otherwise the failure would show only at the rename, when
  // other files may already be in place.
  if (std::filesystem::is_directory(file.path, ec)) {
    error = file.path + ": is a directory";
    return false;
  }
  std::FILE* f = nullptr;
  int created = 0;
  {
    const SignalsHeld held;  // no signal between the file's making and its registration
    f = CreateTemporary(file.path, temporary);
    // errno is saved inside the block, before the end of held can run code that changes it.
    created = f != nullptr ? 0 : errno;
    if (f != nullptr) removal = RemovalOnSignal(temporary, RemovalOnSignal::Kind::File);
  }
  if (f == nullptr) {
    error = file.path + ": " + ErrnoText(created, "cannot be created");
    temporary.clear();
    return false;
  }
  // A replaced file keeps its mode (a new one takes what the umask gives).
  const std::filesystem::file_status target = std::filesystem::status(file.path, ec);
  if (!ec && std::filesystem::is_regular_file(target))
    std::filesystem::permissions(temporary, target.permissions(),
                                 std::filesystem::perm_options::replace, ec);
  // Cleared so that a value left by the status and permission calls is not reported as the write's
  // error.
  errno = 0;
  // An empty file needs no fwrite and counts as written, which CheckWritable relies on.
  bool ok = file.bytes.empty() ||
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), f) == file.bytes.size();
  // The flush stands before the && so that it runs even after a short write. Buffered bytes may
  // meet a full disk only here.
  ok = std::fflush(f) == 0 && ok;
  int err = ok ? 0 : errno;
  // The file is closed in either case, but the close's error is reported only if nothing failed
  // earlier.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error = file.path + ": " + ErrnoText(err, "write error");
    std::filesystem::remove(temporary, ec);
    // Released after the removal: in the other order, a signal between the two would leave the
    // temporary behind.
    removal.Release();
    temporary.clear();
    return false;
  }
  return true;
}

}  // namespace

// temporaries[i] and removals[i] belong to files[i], so all three must stay in the same order. The
// first loop touches no target, and the second begins only when every file is staged.
bool WriteFiles(const std::vector<OutputFile>& files, std::string& error) {
  std::vector<std::string> temporaries;
  std::vector<RemovalOnSignal> removals;
  std::error_code ec;
  auto discard = [&] {
    for (const std::string& t : temporaries) std::filesystem::remove(t, ec);
  };
  for (const OutputFile& file : files) {
    std::string temporary;
    RemovalOnSignal removal;
    if (!Stage(file, temporary, removal, error)) {
      discard();
      return false;
    }
    temporaries.push_back(temporary);
    removals.push_back(std::move(removal));
  }
  // The files take their places together: a signal waits until they have.
  const SignalsHeld held;
  for (size_t i = 0; i < files.size(); ++i) {
    std::filesystem::rename(temporaries[i], files[i].path, ec);
    if (ec) {
      error = files[i].path + ": " + ec.message();
      for (size_t j = 0; j < i; ++j) error += " (" + files[j].path + " is written)";
      // The first i temporaries have become targets and their old names are gone. If the second of
      // three renames fails, i is 1: the first name is dropped, and discard removes the other two.
      temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i));
      discard();
      return false;
    }
  }
  // Runs while signals are still held, once no temporary name is left to remove.
  for (RemovalOnSignal& removal : removals) removal.Release();
  return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  return WriteFiles({OutputFile{path, bytes}}, error);
}

bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& out,
                     std::string& error) {
  if (path != kStandardOutput) return WriteFileBytes(path, bytes, error);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Flushed before the test, since an error on buffered bytes may appear only now.
  out.flush();
  if (!out) {
    error = "standard output: write error";
    return false;
  }
  return true;
}

bool CheckWritable(const std::string& path, std::string& error) {
  std::string temporary;
  RemovalOnSignal removal;
  // Stages an empty file by the same steps as a real write, so the directory and permission checks
  // are the same. The target is not changed, and nothing is learned about room for the data.
  if (!Stage(OutputFile{path, {}}, temporary, removal, error)) return false;
  std::error_code ec;
  std::filesystem::remove(temporary, ec);
  return true;
}

bool ImageOfDataFile(const std::vector<uint8_t>& bytes, EpromImage& image, std::string& error) {
  if (!IsPartData(bytes.size())) {
    error = "not an EPROM data file of 32 or 64 KiB (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  // The size check above must come first: it ensures that kImageSize bytes follow this offset. A
  // 32 KiB file is copied from its start, a 64 KiB file from byte 32768.
  const auto from = bytes.begin() + static_cast<long>(ImageOffsetInData(bytes.size()));
  // Any part of the buffer beyond the image keeps 0xFF, the value of erased EPROM bytes.
  image.assign(kImageBufferSize, 0xFF);
  std::copy(from, from + kImageSize, image.begin());
  return true;
}

// A model given by the caller wins over the one found by the word sum, and 7340 is the fallback.
// modelFromImage is true only if the word sum decided, so it is false both for a given model and
// for the fallback.
void Examine(const EpromImage& image, std::optional<RadioType> model, ImageReport& report) {
  report.image = image;
  report.image.resize(kImageBufferSize, 0xFF);
  const ImageView view(report.image.data(), kImageSize);
  const auto byChecksum = ModelOfChecksum(ImageWordSum(view));
  report.modelFromImage = !model && byChecksum;
  report.type = model ? *model : byChecksum.value_or(Radio7340);
  report.verification = VerifyImage(view, ModelIdOf(report.type), report.descriptors,
                                    report.writePos, report.lastHeaderPos);
  ChannelList eprom;
  // Decoding gets a writable span, so it works on a copy and report.image keeps the bytes as they
  // were read.
  EpromImage work = report.image;
  report.decode =
      DecodeImage(ImageSpan(work.data(), kImageSize), report.type, false,
                  DecodeTarget{report.channels, eprom, report.configuration, report.epromId});
  // 7340 and 7340S share their id; the identity record tells a marine set.
  if (report.modelFromImage && report.type == Radio7340 &&
      report.decode.info.radioTypeText == "Marine Mobile") {
    // The first pass has already filled the lists and the configuration, so they are emptied and
    // the working copy is renewed before decoding as 7340S. The verification stands, because it
    // depends on the id both models share. A model the caller gave does not come here.
    report.type = Radio7340S;
    report.channels.NewList();
    eprom.NewList();
    report.configuration = ConfigurationRecords{};
    work = report.image;
    report.decode =
        DecodeImage(ImageSpan(work.data(), kImageSize), report.type, false,
                    DecodeTarget{report.channels, eprom, report.configuration, report.epromId});
  }
  // Sorted last, so that the order holds whichever decode filled the list.
  report.channels.SortList();
}

bool LoadImageFile(const std::string& path, std::optional<RadioType> model, ImageReport& report,
                   std::string& error, std::istream* in) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error, kDataFileKind, in)) return false;
  EpromImage image;
  if (!ImageOfDataFile(bytes, image, error)) {
    // ImageOfDataFile sees only bytes, so the source's name is put before its message here.
    error = (in != nullptr && path == kStandardInput ? "standard input" : path) + ": " + error;
    return false;
  }
  Examine(image, model, report);
  return true;
}

std::optional<RadioType> ModelOfChannelFile(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  // The extension begins at the first dot of the file name: "LIST.OLD.40" has "OLD.40" and matches
  // no model. Dots in directory names do not count.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string ext = Upper(name.substr(dot + 1));
  for (const RadioModel& m : AllModels())
    if (ext == m.extension) return m.type;
  return std::nullopt;
}

bool IsChannelFileName(const std::string& path) {
  return ModelOfChannelFile(path).has_value();
}

std::string CompanionPath(const std::string& channelPath) {
  const std::filesystem::path p(channelPath);
  const auto companion = CompanionName(p.filename().string());
  if (!companion) return {};
  return (p.parent_path() / *companion).string();
}

// Fills pair step by step, so after false it may hold the type and records without a
// configuration.
bool LoadChannelPair(const std::string& path, ChannelPair& pair, std::string& error) {
  const auto type = ModelOfChannelFile(path);
  if (!type) {
    error = path + ": not a channel file (extension .40, .40S, .40B, .70 or .70S)";
    return false;
  }
  pair.type = *type;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error, ChannelFileKind())) return false;
  // FromBytes gets no length, so a partial record at the end would be read past the buffer. An
  // empty file passes and gives no records.
  if (bytes.size() % kChannelRecordSize != 0) {
    error = path + ": " + std::to_string(bytes.size()) + " bytes are not whole " +
            std::to_string(kChannelRecordSize) + "-byte channel records";
    return false;
  }
  pair.records.clear();
  for (size_t pos = 0; pos < bytes.size(); pos += kChannelRecordSize)
    pair.records.push_back(ChannelRecord::FromBytes(bytes.data() + pos));
  const std::string companion = CompanionPath(path);
  // As the programmer's loader, only the companion's head is read.
  if (!ReadFileHead(companion, kCompanionSize, pair.companion, error)) return false;
  // ReadFileHead accepts a file shorter than asked for, so a companion that is too short is caught
  // only here.
  if (!ApplyCompanion(pair.companion, pair.configuration)) {
    error = companion + ": shorter than the " + std::to_string(kCompanionReadSize) +
            " bytes of a companion file";
    return false;
  }
  return true;
}

// The records are copied, so the result does not depend on the list's nodes afterwards.
std::vector<ChannelRecord> RecordsOf(const ChannelList& list) {
  std::vector<ChannelRecord> records;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) records.push_back(n->record);
  return records;
}

bool TypedNumberOption(const std::string& option, const std::string& label,
                       const std::string& given, size_t width, std::string& stored,
                       std::string& error) {
  if (given.size() > width) {
    error = option + " \"" + given + "\": the " + label + " takes at most " +
            std::to_string(width) + " characters, not " + std::to_string(given.size());
    return false;
  }
  // The characters are tested as given, before capitals are made, so a message quotes what the
  // user typed.
  for (char c : given) {
    if (CanBeTypedInNumber(c)) continue;
    error = option + " \"" + given + "\": \"" + std::string(1, c) + "\" cannot be typed in the " +
            label + " (0-9, A-Z, a-z and : ; < = > ? @ [ \\ ] ^ _ ` can)";
    return false;
  }
  // The length was checked above, so Fit only has to pad here, not shorten.
  stored = Fit(Upper(given), width);
  return true;
}

}  // namespace tavir::tool
