// One program at a time in a directory: an exclusive lock (flock) on a lock file there, held
// for the life of the process and given up when it ends, however it ends. The file stays
// where it is: removed on exit, it could be removed under a second program that had just
// opened it, and a third would then lock a new file of the same name beside the second.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavir {

class DirectoryLock {
 public:
  enum class Outcome {
    Held,        // this process holds the lock now
    Busy,        // another process holds it
    NotPossible  // no lock file could be opened or made (a directory that takes no file)
  };
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Tries the lock on the file at path, without waiting. Held: the file names this process
  // for the next one that finds it held. Nothing in the file is changed unless the lock is
  // taken.
  Outcome Take(const std::string& path);
  // The process that holds the lock, after Busy; 0 when it cannot be told.
  pid_t Holder() const { return holder_; }

 private:
  int fd_ = -1;
  pid_t holder_ = 0;
};

}  // namespace tavir
