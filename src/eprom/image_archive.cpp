#include "eprom/image_archive.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

namespace tavir {

namespace {

// A name taken between the listing and the rename is tried with the next sequence number;
// this many names in one second mean something else keeps taking them.
constexpr int kNameAttempts = 32;

}  // namespace

std::string ImageArchive::Keep(const EpromImage& image, RadioType model, ArchiveKind kind) {
  if (image.size() < static_cast<size_t>(kImageSize)) return {};
  const std::span<const uint8_t> kept(image.data(), static_cast<size_t>(kImageSize));
  try {
    std::vector<std::string> names;
    if (const int err = directory_.List(names); err != 0) return Failed(err);
    const std::vector<ArchiveEntry> entries = ArchiveNewestFirst(names);
    std::optional<std::vector<uint8_t>> newest;
    if (!entries.empty()) {
      std::vector<uint8_t> bytes;
      // A newest file that cannot be read is no reason not to keep this image.
      if (directory_.Read(entries.front().fileName, 2 * kImageSize, bytes) == 0)
        newest = std::move(bytes);
    }
    if (!ArchiveWants(kept, newest)) return {};

    ArchiveName name{clock_.Now(), model, kind, 1};
    name.sequence = NextArchiveSequence(names, name.time);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++name.sequence) {
      const std::string fileName = FormatArchiveName(name);
      const int err = directory_.Create(fileName, kept);
      if (err == 0) return fileName;
      if (err != EEXIST) return Failed(err);
    }
    return Failed(EEXIST);
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM);
  }
}

std::string ImageArchive::Failed(int error) {
  if (notKept_++ == 0) firstError_ = error;
  return {};
}

std::string ImageArchive::Problem() const {
  if (notKept_ == 0) return {};
  return "the image archive " + directory_.Path() +
         " could not be written: " + std::strerror(firstError_) + " (" + std::to_string(notKept_) +
         (notKept_ == 1 ? " image" : " images") + " not kept)";
}

}  // namespace tavir
