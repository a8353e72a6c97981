#include "platform/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <ncurses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tavir {
namespace {

// Saved for the signal handlers, which may only use async-signal-safe calls.
termios gSavedTermios;
volatile sig_atomic_t gHaveSavedTermios = 0;
// What a normal exit leaves the terminal with: attributes off, cursor visible, keypad
// transmit mode off, the normal screen back. Taken from terminfo once ncurses has loaded it.
char gLeave[256] = "\033[0m\033[?25h\033[?1l\033>\033[?1049l\r\n";
volatile sig_atomic_t gLeaveLength = sizeof "\033[0m\033[?25h\033[?1l\033>\033[?1049l\r\n" - 1;
// A resize: the flag for Present, the pipe to wake a wait.
volatile sig_atomic_t gResized = 0;
int gWakePipe[2] = {-1, -1};

void RestoreFromSignal(int sig) {
  if (gHaveSavedTermios) tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
  ssize_t ignored = write(STDOUT_FILENO, gLeave, static_cast<size_t>(gLeaveLength));
  (void)ignored;
  signal(sig, SIG_DFL);
  if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) _exit(128 + sig);
  raise(sig);
}

void NoteResize(int) {
  const int saved = errno;
  gResized = 1;
  if (gWakePipe[1] >= 0) {
    ssize_t ignored = write(gWakePipe[1], "w", 1);
    (void)ignored;
  }
  errno = saved;
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = RestoreFromSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
    sigaction(sig, &sa, nullptr);
  // Installed before initscr, so that ncurses leaves SIGWINCH to us.
  struct sigaction winch {};
  winch.sa_handler = NoteResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, nullptr);
}

// The leave string from terminfo: sgr0, cnorm, rmkx, rmcup (each where the entry has one).
void TakeLeaveStringFromTerminfo() {
  std::string leave;
  const char* const kCaps[][2] = {{"sgr0", "\033[0m"},
                                  {"cnorm", "\033[?25h"},
                                  {"rmkx", "\033[?1l\033>"},
                                  {"rmcup", "\033[?1049l"}};
  for (const auto& cap : kCaps) {
    char* value = tigetstr(const_cast<char*>(cap[0]));
    leave += (value != nullptr && value != reinterpret_cast<char*>(-1)) ? value : cap[1];
  }
  leave += "\r\n";
  if (leave.size() >= sizeof gLeave) return;
  gLeaveLength = 0;
  std::memcpy(gLeave, leave.data(), leave.size());
  gLeaveLength = static_cast<sig_atomic_t>(leave.size());
}

// The terminfo key capabilities the program has a use for, and the DOS codes of each.
struct KeyCap {
  const char* name;
  int code0, code1;  // code1 -1: a one-code key; code0 -1: a key with no DOS code
  bool keypadCorner = false;
};
constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", 0, 72},
    {"kcud1", 0, 80},
    {"kcub1", 0, 75},
    {"kcuf1", 0, 77},
    {"khome", 0, 71},
    {"kend", 0, 79},
    {"kpp", 0, 73},
    {"knp", 0, 81},
    {"kich1", 0, 82},
    {"kdch1", 0, 83},
    {"kcbt", 0, 15},
    {"kf1", 0, 59},
    {"kf2", 0, 60},
    {"kf3", 0, 61},
    {"kf4", 0, 62},
    {"kf5", 0, 63},
    {"kf6", 0, 64},
    {"kf7", 0, 65},
    {"kf8", 0, 66},
    {"kf9", 0, 67},
    {"kf10", 0, 68},
    {"kf11", 0, 133},
    {"kf12", 0, 134},
    // the keypad's corners, middle and Enter
    {"ka1", 0, 71, true},
    {"ka3", 0, 73, true},
    {"kb2", -1, -1, true},
    {"kc1", 0, 79, true},
    {"kc3", 0, 81, true},
    {"kent", 13, -1},
    // Shift with a cursor key is the key itself on DOS
    {"kLFT", 0, 75},
    {"kRIT", 0, 77},
    {"kHOM", 0, 71},
    {"kEND", 0, 79},
    {"kPRV", 0, 73},
    {"kNXT", 0, 81},
    {"kIC", 0, 82},
    {"kDC", 0, 83},
    {"kri", 0, 72},
    {"kind", 0, 80},
    // Ctrl (the extended names of xterm-like entries)
    {"kLFT5", 0, 115},
    {"kRIT5", 0, 116},
    {"kUP5", 0, 141},
    {"kDN5", 0, 145},
    {"kHOM5", 0, 119},
    {"kEND5", 0, 117},
    {"kPRV5", 0, 132},
    {"kNXT5", 0, 118},
    {"kIC5", 0, 146},
    {"kDC5", 0, 147},
};

// The key strings of the entry ncurses has loaded (cur_term).
KeyStrings KeyStringsOfLoadedEntry() {
  KeyStrings keys;
  for (const KeyCap& cap : kKeyCaps) {
    const char* value = tigetstr(const_cast<char*>(cap.name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') continue;
    KeyString k{value, {}, cap.keypadCorner};
    if (cap.code0 >= 0) k.codes.push_back(cap.code0);
    if (cap.code1 >= 0) k.codes.push_back(cap.code1);
    // An entry may give two caps one string (a plain and a shifted form): the first wins.
    bool seen = false;
    for (const KeyString& other : keys) seen = seen || other.bytes == k.bytes;
    if (!seen) keys.push_back(std::move(k));
  }
  return keys;
}

// The keypad in transmit mode, and out of it, as the entry says.
// False when the entry has no such capability.
bool WriteCap(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return false;
  ssize_t ignored = write(STDOUT_FILENO, value, std::strlen(value));
  (void)ignored;
  return true;
}

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000;
}

}  // namespace

std::optional<KeyStrings> TerminfoKeyStrings(const std::string& term) {
  TERMINAL* before = cur_term;
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int err = 0;
  const bool found = setupterm(term.c_str(), fd >= 0 ? fd : STDOUT_FILENO, &err) == OK && err == 1;
  if (fd >= 0) close(fd);
  std::optional<KeyStrings> keys;
  if (found) {
    keys = KeyStringsOfLoadedEntry();
    del_curterm(cur_term);
  }
  set_curterm(before);
  return keys;
}

std::optional<std::string> TerminalProblem() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return std::string("needs a terminal on standard input and output");
  const std::string advice =
      ".\nSet TERM to the type of your terminal, for example TERM=xterm-256color (TERM=linux\n"
      "on the Linux console), and start the program again.";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "TERM is not set: the type of the terminal is not known" + advice;
  TERMINAL* before = cur_term;
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int err = 0;
  const bool found = setupterm(term, fd >= 0 ? fd : STDOUT_FILENO, &err) == OK && err == 1;
  if (fd >= 0) close(fd);
  bool addressable = false;
  if (found) {
    const char* cup = tigetstr(const_cast<char*>("cup"));
    addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
    del_curterm(cur_term);
  }
  set_curterm(before);
  if (!found)
    return std::string("TERM=") + term +
           " is a terminal type that this system does not know (no terminfo entry)" + advice;
  if (!addressable)
    return std::string("TERM=") + term +
           " is a terminal type that cannot place the cursor, which the screens need" + advice;
  return std::nullopt;
}

Terminal::Terminal(Console& console) : console_(console) {}

Terminal::~Terminal() {
  Stop();
}

bool Terminal::Start() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "programmer: needs a terminal on standard input and output\n");
    return false;
  }
  std::setlocale(LC_ALL, "");
  if (tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = 1;
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gWakePipe[0] = gWakePipe[1] = -1;
  }
  InstallSignalHandlers();
  // Ask the terminal to grow to 80x25 (the xterm window-size request); many emulators
  // honour it, the others ignore it.
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && (ws.ws_col < 80 || ws.ws_row < 25)) {
    static const char kResize[] = "\033[8;25;80t";
    ssize_t ignored = write(STDOUT_FILENO, kResize, sizeof kResize - 1);
    (void)ignored;
    usleep(100 * 1000);
  }
  if (initscr() == nullptr) return false;
  started_ = true;
  TakeLeaveStringFromTerminfo();
  // The keys are decoded here from the bytes, the entry's key strings first; ncurses's own
  // key reading stays off. The keypad goes into transmit mode, so that the terminal sends
  // those strings (the leave string takes it out again).
  decoder_.SetKeyStrings(KeyStringsOfLoadedEntry());
  decoder_.SetKeypadTransmit(WriteCap("smkx"));
  // Raw input: no signal keys, no flow control, CR as it comes.
  raw();
  noecho();
  nonl();
  termios t{};
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ISTRIP | INLCR | IGNCR | ICRNL);
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
  }
  if (has_colors()) {
    start_color();
    colour_ = true;
  }
  return true;
}

void Terminal::Stop() {
  if (!started_) return;
  started_ = false;
  curs_set(1);
  endwin();
  WriteCap("rmkx");
  if (gHaveSavedTermios) tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
}

bool Terminal::TooSmall() const {
  return COLS < kScreenCols || LINES < kScreenRows;
}

int Terminal::PairFor(uint8_t attr) {
  if (!colour_) return 0;
  if (pairs_[attr] != 0) return pairs_[attr];
  static const short kCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  short cfg = kCurses[fg & 7];
  if (fg >= 8 && COLORS >= 16) cfg = static_cast<short>(cfg + 8);
  if (nextPair_ >= COLOR_PAIRS) return 0;
  init_pair(nextPair_, cfg, kCurses[bg]);
  pairs_[attr] = nextPair_++;
  return pairs_[attr];
}

void Terminal::Render() {
  if (!started_) return;
  if (TooSmall()) {
    erase();
    const std::string msg = "This program needs a terminal of at least 80 x 25 characters;";
    const std::string now = "this one is " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                            ". Please enlarge it.";
    mvaddnstr(0, 0, msg.c_str(), COLS);
    if (LINES > 1) mvaddnstr(1, 0, now.c_str(), COLS);
    curs_set(0);
    refresh();
    drawnVersion_ = console_.Version();  // drawn again after the next resize or change
    return;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    move(row - 1, 0);
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& c = console_.At(col, row);
      attr_t a = COLOR_PAIR(PairFor(c.attr));
      if (!colour_ && (c.attr >> 4) != 0) a |= A_REVERSE;
      if ((c.attr & 0x08) != 0 && (!colour_ || COLORS < 16)) a |= A_BOLD;
      attrset(a);
      addstr(Cp437ToUtf8(c.ch));
    }
  }
  attrset(A_NORMAL);
  move(console_.WindowTop() + console_.WhereY() - 2, console_.WindowLeft() + console_.WhereX() - 2);
  curs_set(console_.CursorVisible() ? 1 : 0);
  refresh();
  drawnVersion_ = console_.Version();
}

void Terminal::Present() {
  if (!started_) return;
  if (gResized != 0) {
    gResized = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);  // the terminal may have lost any part of what it showed
    erase();
    drawnVersion_ = ~0ULL;
  }
  if (console_.Version() != drawnVersion_) Render();
}

bool Terminal::Pump(int milliseconds, int lineFd, bool& lineReady) {
  if (!started_) throw InputClosed();
  lineReady = false;
  const uint64_t end = MonotonicMs() + static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0);
  for (;;) {
    Present();
    if (decoder_.HasCode()) return true;
    const uint64_t now = MonotonicMs();
    // The escape delay runs from the last byte of an unfinished sequence.
    if (decoder_.ExpireIfDue(now)) {
      if (TooSmall()) decoder_.Clear();
      continue;
    }
    int timeout = -1;
    if (milliseconds >= 0) timeout = now >= end ? 0 : static_cast<int>(end - now);
    const int escape = decoder_.MsToExpiry(now);
    if (escape >= 0 && (timeout < 0 || escape < timeout)) timeout = escape;
    pollfd p[3] = {{STDIN_FILENO, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}, {lineFd, POLLIN, 0}};
    const int r = poll(p, lineFd >= 0 ? 3 : 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw InputClosed();
    }
    if ((p[1].revents & POLLIN) != 0) {
      char drain[64];
      while (read(gWakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    if ((p[0].revents & POLLIN) != 0) {
      unsigned char bytes[256];
      const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) throw InputClosed();
      if (n > 0) {
        decoder_.Feed(std::string_view(reinterpret_cast<char*>(bytes), static_cast<size_t>(n)),
                      MonotonicMs());
        // Keys typed at a screen nobody can see are dropped.
        if (TooSmall())
          while (decoder_.HasCode()) decoder_.TakeCode();
      }
    } else if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      throw InputClosed();
    }
    if (lineFd >= 0 && (p[2].revents & POLLIN) != 0) {
      lineReady = true;
      return decoder_.HasCode();
    }
    // A line that hung up wakes every poll: the rest of the wait is on the keyboard alone.
    if (lineFd >= 0 && (p[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) lineFd = -1;
    if (milliseconds >= 0 && MonotonicMs() >= end) return decoder_.HasCode();
  }
}

int Terminal::ReadCode() {
  if (!held_.empty()) {
    const int code = held_.front();
    held_.pop_front();
    return code;
  }
  bool lineReady = false;
  while (!decoder_.HasCode()) Pump(-1, -1, lineReady);
  return decoder_.TakeCode();
}

bool Terminal::KeyPressed() {
  if (!held_.empty() || decoder_.HasCode()) return true;
  bool lineReady = false;
  return Pump(0, -1, lineReady);
}

bool Terminal::EscapeTyped() {
  bool lineReady = false;
  while (Pump(0, -1, lineReady)) held_.push_back(decoder_.TakeCode());
  return TakePlainEscapes(held_);
}

Keyboard::Woken Terminal::WaitKeyOrLine(SerialPort& line, int milliseconds) {
  if (!held_.empty() || decoder_.HasCode()) return Woken::Key;
  if (line.WaitReadable(0)) return Woken::Line;
  bool lineReady = false;
  if (Pump(milliseconds, line.Descriptor(), lineReady)) return Woken::Key;
  return lineReady ? Woken::Line : Woken::Time;
}

void Terminal::Flush() {
  held_.clear();
  if (!started_) {
    decoder_.Clear();
    return;
  }
  // What has been typed is read in first, so that a key is never cut in two: the part of
  // a sequence that is still to come would otherwise arrive as keys of its own.
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int wait = decoder_.Unfinished() ? KeyDecoder::kEscapeDelayMs : 0;
    if (poll(&p, 1, wait) <= 0 || (p.revents & POLLIN) == 0) break;
    unsigned char bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) break;
    decoder_.Feed(std::string_view(reinterpret_cast<char*>(bytes), static_cast<size_t>(n)));
  }
  decoder_.Clear();
}

void Terminal::Tone(int hertz, int milliseconds) {
  // On a Linux virtual console the speaker itself; elsewhere the terminal bell.
  if (hertz > 0 && ioctl(STDOUT_FILENO, KDMKTONE, (milliseconds << 16) | (1193180 / hertz)) == 0)
    return;
  Bell();
}

void Terminal::Bell() {
  if (started_) beep();
}

}  // namespace tavir
