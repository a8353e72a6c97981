// Limits for a test step that must neither hang nor take memory without end (reads of FIFOs
// and devices). A hang ends the test program with SIGALRM once `seconds` have passed; no
// wait is spent when the step returns in time. Outside sanitizer builds the address space
// may grow by `extraBytes` only, beyond which allocations fail (std::bad_alloc).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace tavir::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceLimited = false;
#else
inline constexpr bool kAddressSpaceLimited = true;
#endif
#else
inline constexpr bool kAddressSpaceLimited = true;
#endif

class Bounded {
 public:
  Bounded(unsigned seconds, size_t extraBytes) {
    getrlimit(RLIMIT_AS, &saved_);
    if (kAddressSpaceLimited) {
      size_t pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      rlimit limit = saved_;
      limit.rlim_cur = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + extraBytes;
      if (saved_.rlim_cur == RLIM_INFINITY || limit.rlim_cur < saved_.rlim_cur)
        limited_ = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    alarm(seconds);
  }
  ~Bounded() {
    alarm(0);
    if (limited_) setrlimit(RLIMIT_AS, &saved_);
  }
  Bounded(const Bounded&) = delete;
  Bounded& operator=(const Bounded&) = delete;

 private:
  rlimit saved_{};
  bool limited_ = false;
};

}  // namespace tavir::test
