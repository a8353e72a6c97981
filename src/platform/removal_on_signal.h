// Temporary files and directories that go when SIGINT, SIGTERM or SIGHUP ends the program:
// the program ends then as the signal would have ended it, with nothing of its own left
// behind. A command-line program installs the handlers once at start; each temporary is
// registered for as long as it exists (RemovalOnSignal), created with the signals held back
// (SignalsHeld) so that no signal falls between its creation and its registration.
//
// The registry is state that a signal handler reads, the one kind of mutable global the
// program has: a fixed table of paths, each entry marked ready or free with a sig_atomic_t,
// and the handler uses only async-signal-safe calls (unlink, rmdir, open, getdents64,
// unlinkat).
#pragma once

#include <signal.h>

#include <string>

namespace tavir {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (a signal the program was started
// with ignored stays ignored).
void RemoveTemporariesOnSignals();

// Removes every registered temporary now; async-signal-safe, for a signal handler of the
// program's own.
void RemoveRegisteredTemporaries();

// One registered temporary, for the life of the object (it does not remove the temporary
// itself). A path longer than the table takes, or a full table, is not registered.
class RemovalOnSignal {
 public:
  enum class Kind {
    File,
    Directory  // a directory of files (no subdirectories): they go, then the directory
  };
  RemovalOnSignal() = default;
  RemovalOnSignal(const std::string& path, Kind kind);
  ~RemovalOnSignal();
  RemovalOnSignal(RemovalOnSignal&& other) noexcept;
  RemovalOnSignal& operator=(RemovalOnSignal&& other) noexcept;
  RemovalOnSignal(const RemovalOnSignal&) = delete;
  RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

  bool Registered() const { return slot_ >= 0; }
  // Forgets the temporary (it was renamed to its place, or removed).
  void Release();

 private:
  int slot_ = -1;
};

// SIGINT, SIGTERM and SIGHUP held back for the life of the object, then delivered.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace tavir
