// The image archive: keeps each image the programmer acquires from a part or is about to
// burn into one as a file of its own (see archive_names.h for the names and the rules), so
// that a part can always be had back as it was before it was programmed.
//
// Keeping an image never shows anything and never fails the operation that asks for it:
// when the directory cannot be listed or written, the reason is remembered and Problem()
// gives the one line the program prints once its screens are closed.
#pragma once

#include <string>

#include "eprom/archive_names.h"
#include "eprom/block_descriptor.h"
#include "platform/archive_directory.h"
#include "platform/clock.h"

namespace tavir {

class ImageArchive {
 public:
  // The time of each file is the clock's local date and time.
  ImageArchive(ArchiveDirectory& directory, Clock& clock) : directory_(directory), clock_(clock) {}

  // Keeps the 32 KiB image at the start of image as a file of that model and kind, unless
  // the newest file of the archive holds the same image. An image of less than 32 KiB is
  // not an image and is not kept. Gives the name of the file stored, empty when none was.
  std::string Keep(const EpromImage& image, RadioType model, ArchiveKind kind);

  // Empty while every image was kept; otherwise one line naming the directory, the reason
  // of the first failure and how many images were not kept.
  std::string Problem() const;

 private:
  std::string Failed(int error);  // remembers it; gives no name

  ArchiveDirectory& directory_;
  Clock& clock_;
  int firstError_ = 0;
  int notKept_ = 0;
};

}  // namespace tavir
