#include "platform/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <ncurses.h>

namespace tavir {
namespace {

// Saved for the signal handler, which may only use async-signal-safe calls.
termios gSavedTermios;
volatile sig_atomic_t gHaveSavedTermios = 0;

void RestoreFromSignal(int sig) {
  if (gHaveSavedTermios) tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
  static const char kLeave[] = "\033[0m\033[?25h\033[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
  (void)ignored;
  signal(sig, SIG_DFL);
  if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) _exit(128 + sig);
  raise(sig);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = RestoreFromSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
    sigaction(sig, &sa, nullptr);
}

int MapKey(int key, std::deque<int>& out) {
  auto extended = [&out](int scan) {
    out.push_back(0);
    out.push_back(scan);
    return 1;
  };
  switch (key) {
    case KEY_UP:
      return extended(72);
    case KEY_DOWN:
      return extended(80);
    case KEY_LEFT:
      return extended(75);
    case KEY_RIGHT:
      return extended(77);
    case KEY_HOME:
      return extended(71);
    case KEY_END:
      return extended(79);
    case KEY_PPAGE:
      return extended(73);
    case KEY_NPAGE:
      return extended(81);
    case KEY_IC:
      return extended(82);
    case KEY_DC:
      return extended(83);
    case KEY_BACKSPACE:
    case 127:
      out.push_back(8);
      return 1;
    case KEY_ENTER:
    case '\n':
      out.push_back(13);
      return 1;
    default:
      break;
  }
  if (key >= KEY_F(1) && key <= KEY_F(10)) return extended(59 + (key - KEY_F(1)));
  if (key >= 0 && key < 128) {
    out.push_back(key);
    return 1;
  }
  return 0;  // keys DOS had no code for
}

}  // namespace

Terminal::Terminal(Console& console) : console_(console) {}

Terminal::~Terminal() { Stop(); }

bool Terminal::Start() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "programmer: needs a terminal on standard input and output\n");
    return false;
  }
  std::setlocale(LC_ALL, "");
  if (tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = 1;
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
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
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
  if (gHaveSavedTermios) tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedTermios);
}

bool Terminal::TooSmall() const { return COLS < kScreenCols || LINES < kScreenRows; }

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
    const std::string now =
        "this one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ". Please enlarge it.";
    mvaddnstr(0, 0, msg.c_str(), COLS);
    if (LINES > 1) mvaddnstr(1, 0, now.c_str(), COLS);
    curs_set(0);
    refresh();
    drawnVersion_ = ~0ULL;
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

bool Terminal::Fetch(bool wait) {
  if (!started_) throw InputClosed();
  int errors = 0;
  for (;;) {
    if (console_.Version() != drawnVersion_ || TooSmall()) Render();
    timeout(wait ? 250 : 0);
    const int key = getch();
    if (key == KEY_RESIZE) {
      clear();
      drawnVersion_ = ~0ULL;
      continue;
    }
    if (key == ERR) {
      // A time-out, or the end of input: look at the descriptor itself.
      pollfd p{STDIN_FILENO, POLLIN, 0};
      const int r = poll(&p, 1, 0);
      if (r < 0 || (p.revents & (POLLHUP | POLLNVAL | POLLERR)) != 0) throw InputClosed();
      if (r > 0 && (p.revents & POLLIN) != 0 && ++errors > 20) throw InputClosed();
      if (!wait) return false;
      continue;
    }
    errors = 0;
    if (TooSmall()) continue;  // keys typed at a screen nobody can see are dropped
    if (MapKey(key, pending_) > 0) return true;
  }
}

int Terminal::ReadCode() {
  while (pending_.empty()) Fetch(true);
  const int code = pending_.front();
  pending_.pop_front();
  return code;
}

bool Terminal::KeyPressed() {
  if (!pending_.empty()) return true;
  return Fetch(false) && !pending_.empty();
}

void Terminal::Flush() {
  pending_.clear();
  if (started_) flushinp();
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
