#include "eprom_tool/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/drives.h"
#include "platform/removal_on_signal.h"

namespace tavir::tool {

namespace {

// Why a file could not be opened for reading, from the drives' result code.
std::string OpenFailure(const std::string& path, int code) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  switch (code) {
    case 2:
    case 3:
      return "No such file or directory";
    case 5:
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
  while (bytes.size() <= limit && in) {
    in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, limit + 1 - bytes.size())));
    bytes.insert(bytes.end(), buf, buf + in.gcount());
  }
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
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) {
    error = path + ": " + (err != 0 ? std::strerror(err) : "read error");
    return false;
  }
  return true;
}

}  // namespace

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
    bytes.clear();
    error = TooLarge(path, kind);
    return false;
  }
  return true;
}

bool ReadFileHead(const std::string& path, size_t count, std::vector<uint8_t>& bytes,
                  std::string& error) {
  if (!ReadRegular(path, count, bytes, error)) return false;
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
    temporary = (p.parent_path() /
                 ("." + p.filename().string() + "." + std::to_string(random() % 1000000) + ".tmp"))
                    .string();
    errno = 0;
    if (std::FILE* f = std::fopen(temporary.c_str(), "wbx")) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

std::string ErrnoText(int err, const char* otherwise) {
  return err != 0 ? std::strerror(err) : otherwise;
}

// Writes one file's bytes to its new temporary, registered for removal by a signal that
// ends the program, with the permissions of the file it is to replace; false with the
// reason (no temporary left).
bool Stage(const OutputFile& file, std::string& temporary, RemovalOnSignal& removal,
           std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file.path, ec)) {
    error = file.path + ": is a directory";
    return false;
  }
  std::FILE* f = nullptr;
  int created = 0;
  {
    const SignalsHeld held;  // no signal between the file's making and its registration
    f = CreateTemporary(file.path, temporary);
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
  errno = 0;
  bool ok = file.bytes.empty() ||
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), f) == file.bytes.size();
  ok = std::fflush(f) == 0 && ok;
  int err = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error = file.path + ": " + ErrnoText(err, "write error");
    std::filesystem::remove(temporary, ec);
    removal.Release();
    temporary.clear();
    return false;
  }
  return true;
}

}  // namespace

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
      temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i));
      discard();
      return false;
    }
  }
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
  if (!Stage(OutputFile{path, {}}, temporary, removal, error)) return false;
  std::error_code ec;
  std::filesystem::remove(temporary, ec);
  return true;
}

}  // namespace tavir::tool
