#include "state/part_in_socket.h"

namespace tavir {

void PartInSocket::Read(bool ok) {
  imageLoaded_ = ok;
  if (ok) {
    copiedSinceRead_ = false;
  } else {
    epromVerified_ = false;
    partReached_ = false;
  }
}

void PartInSocket::Decoded() {
  imageDecoded_ = true;
  partReadAfterRun_ = false;
  runSent_.reset();
}

void PartInSocket::RunFailed(const EpromImage& before, const EpromImage& sent) {
  if (!partReached_) return;
  runSent_ = RunSent{before, sent};
  imageLoaded_ = false;
  epromVerified_ = false;
}

void PartInSocket::Copied() {
  copiedSinceRead_ = true;
  epromTypeSet_ = false;
  partReached_ = false;
  runSent_.reset();
}

bool PartInSocket::MustReadFirst(MainMenuItem item) const {
  // Neither a verified image nor one read and not verified yet: nothing in memory stands for
  // the part.
  const bool unknown = !epromVerified_ && !imageLoaded_;
  switch (item) {
    case ItemVerifyEprom:
    case ItemReadEprom:
      return true;
    case ItemProgramEprom:
      // Whatever part sits in the socket after a copy is read again, its type and window set,
      // before anything is programmed into it.
      return copiedSinceRead_ || unknown;
    case ItemSelectFile:
    case ItemConfiguration:
    case ItemChannelEntry:
    case ItemPrintChannels:
      return unknown;
    case ItemCopyEprom:
    case ItemNewFileRadio:
    case ItemExitProgram:
      return false;
  }
  return false;
}

}  // namespace tavir
