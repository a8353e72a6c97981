/*
 * Keeps a fixed table of paths that ordinary code fills and a signal handler empties from disk. A
 * RemovalOnSignal claims a slot, and its state word tells the handler whether the path beside it
 * may be read. On an ending signal the handler removes files, then directories, and lets the
 * signal end the program.
 */
#include "platform/removal_on_signal.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace tavir {
namespace {

enum : sig_atomic_t { kFree = 0, kFilling = 1, kFile = 2, kDirectory = 3 };

// The registry the handler reads (see the header): the only mutable globals of their kind.
constexpr int kSlots = 16;
char gPaths[kSlots][PATH_MAX];
volatile sig_atomic_t gState[kSlots] = {};

// As the kernel gives directory entries (getdents64).
struct KernelDirent {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// The files of a flat directory, then the directory. Async-signal-safe.
void EmptyAndRemove(const char* path) {
  // With O_NOFOLLOW a symbolic link put at this path is not opened, so the files of its target
  // stay.
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    alignas(8) char buf[4096];
    // Entries removed while the directory is read may hide others: read it again until a
    // reading removes nothing.
    for (int pass = 0; pass < 8; ++pass) {
      bool removed = false;
      lseek(fd, 0, SEEK_SET);
      for (;;) {
        const long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
          const KernelDirent* d = reinterpret_cast<const KernelDirent*>(buf + at);
          const char* name = d->name;
          const bool dot =
              name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
          // Without AT_REMOVEDIR a subdirectory is not unlinked; the rmdir at the end then fails
          // and the directory stays.
          if (!dot && unlinkat(fd, name, 0) == 0) removed = true;
          at += d->reclen;
        }
      }
      if (!removed) break;
    }
    close(fd);
  }
  rmdir(path);
}

void OnEndingSignal(int sig) {
  RemoveRegisteredTemporaries();
  // The default action must be back before raise: the signal is blocked while its handler runs,
  // stays pending and then meets that default.
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns: the program ends by the signal
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void RemoveRegisteredTemporaries() {
  for (int i = 0; i < kSlots; ++i)
    if (gState[i] == kFile) unlink(gPaths[i]);
  for (int i = 0; i < kSlots; ++i)
    if (gState[i] == kDirectory) EmptyAndRemove(gPaths[i]);
}

void RemoveTemporariesOnSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  // Each handler blocks all three signals, so a second one cannot interrupt a removal under way.
  for (int sig : kEndingSignals) sigaddset(&sa.sa_mask, sig);
  for (int sig : kEndingSignals) {
    struct sigaction before {};
    if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

RemovalOnSignal::RemovalOnSignal(const std::string& path, Kind kind) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  SignalsHeld held;
  for (int i = 0; i < kSlots; ++i) {
    if (gState[i] != kFree) continue;
    gState[i] = kFilling;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    // Keeps the compiler from moving the path copy past the state store, which would show the
    // handler a half-written path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gState[i] = kind == Kind::File ? kFile : kDirectory;
    slot_ = i;
    return;
  }
}

RemovalOnSignal::~RemovalOnSignal() {
  Release();
}

RemovalOnSignal::RemovalOnSignal(RemovalOnSignal&& other) noexcept : slot_(other.slot_) {
  // A moved-from object must give up its slot, or its destructor would free the entry the new
  // owner relies on.
  other.slot_ = -1;
}

RemovalOnSignal& RemovalOnSignal::operator=(RemovalOnSignal&& other) noexcept {
  if (this != &other) {
    Release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void RemovalOnSignal::Release() {
  if (slot_ < 0) return;
  gState[slot_] = kFree;
  slot_ = -1;
}

SignalsHeld::SignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &before_);
}

SignalsHeld::~SignalsHeld() {
  // Restoring the earlier mask, rather than unblocking, lets holds nest: an inner one ending
  // leaves the signals blocked for the outer.
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace tavir
