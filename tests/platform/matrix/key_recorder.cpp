// For scripts/terminal-matrix: records what a terminal sends. Puts the terminal in raw mode,
// with --smkx also the keypad in transmit mode (as the programmer runs), sets the window
// title to "keyrec-ready" and writes each read to OUT as a line: the wall-clock time in ms
// and the bytes in hex. TERM goes on the first line. Ends on SIGTERM or SIGHUP.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t gStop = 0;
void Stop(int) {
  gStop = 1;
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Put(const char* s) {
  if (s != nullptr && s != reinterpret_cast<char*>(-1)) {
    ssize_t ignored = write(STDOUT_FILENO, s, std::strlen(s));
    (void)ignored;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: key_recorder OUT [--smkx]\n");
    return 2;
  }
  const bool smkx = argc > 2 && std::strcmp(argv[2], "--smkx") == 0;
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  const char* term = std::getenv("TERM");
  std::fprintf(out, "TERM=%s\n", term != nullptr ? term : "");
  std::fflush(out);
  int err = 0;
  const bool haveEntry = setupterm(nullptr, STDOUT_FILENO, &err) == OK;
  termios saved{}, raw{};
  tcgetattr(STDIN_FILENO, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  struct sigaction sa {};
  sa.sa_handler = Stop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  if (smkx && haveEntry) Put(tigetstr(const_cast<char*>("smkx")));
  Put(smkx ? "\033]2;keyrec-ready\007recording, keypad transmit\r\n"
           : "\033]2;keyrec-ready\007recording\r\n");
  while (gStop == 0) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, 200);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    unsigned char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    std::fprintf(out, "%lld", NowMs());
    for (ssize_t i = 0; i < n; ++i) std::fprintf(out, " %02x", buf[i]);
    std::fprintf(out, "\n");
    std::fflush(out);
  }
  if (smkx && haveEntry) Put(tigetstr(const_cast<char*>("rmkx")));
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::fclose(out);
  return 0;
}
