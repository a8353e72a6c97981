/*
 * Drives a program inside a private tmux server by building shell command lines and reading back
 * what tmux prints. The constructor starts a pane whose shell waits at a gate, then opens it with
 * Enter; later calls send keys or poll the screen through the same socket name. The exit status
 * travels separately, through a file that the pane's shell writes and WaitExit polls.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tavir::test {
namespace {

// A single quote can't be escaped inside single quotes, so each one closes the string, adds \' and
// reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::string Run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

}  // namespace

std::string BuildDir() {
  const char* d = std::getenv("PROGRAMMER_BUILD_DIR");
#ifdef PROGRAMMER_BUILD_TREE
  return d != nullptr && *d != '\0' ? d : PROGRAMMER_BUILD_TREE;
#else
  return d != nullptr ? d : ".";
#endif
}

std::string TestTerm() {
  const char* t = std::getenv("PROGRAMMER_E2E_TERM");
  return t != nullptr && *t != '\0' ? t : "xterm-256color";
}

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& dir,
                         const std::vector<std::string>& env, int cols, int rows) {
  static int counter = 0;
  // The process id separates test processes running at once, the counter the sessions within one;
  // the status file inherits the same uniqueness.
  socket_ = "tavir-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  dir_ = dir;
  statusFile_ = dir + "/.e2e-status-" + socket_;
  std::string envs;
  // Assignments go in unquoted, so a value with spaces or shell characters must arrive already
  // quoted.
  for (const auto& e : env) envs += e + " ";
  // The command starts only when the test lets it (a line on the pane's input), so that tmux
  // has finished setting the pane up; its exit status goes to a file and the pane stays open.
  const std::string inner = "cd " + Quote(dir) + " && read gate; env TERM=" + Quote(TestTerm()) +
                            " " + envs + command + "; echo $? > " + Quote(statusFile_) +
                            "; exec sleep 600";
  // The null configuration keeps the user's tmux settings out. Quoting the whole script again
  // carries its inner quotes intact through the outer shell.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
       " " + Quote(inner));
  Tmux("set-option -g window-size manual");
  // This answers the script's read, so it must come after the window options are set.
  Keys("Enter");
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
}

std::string TmuxSession::Tmux(const std::string& args) {
  // Errors are discarded, so a failed tmux call looks like one that printed nothing.
  return Run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::Keys(const std::string& keys) {
  // Left unquoted so that the shell splits "Right Right Enter" into three keys.
  Tmux("send-keys -t 0 " + keys);
}

void TmuxSession::Literal(const std::string& text) {
  Tmux("send-keys -t 0 -l " + Quote(text));
}

void TmuxSession::Bytes(const std::string& bytes) {
  std::string hex;
  char two[4];
  // Unsigned, or a byte such as E9 would be sign-extended and not fit two digits. ESC [ A becomes
  // " 1b 5b 41".
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, " %02x", c);
    hex += two;
  }
  if (!hex.empty()) Tmux("send-keys -t 0 -H" + hex);
}

std::string TmuxSession::PaneFlag(const std::string& name) {
  // Without the quotes the shell would take # as the start of a comment.
  std::string v = Tmux("display-message -p -t 0 '#{" + name + "}'");
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

std::string TmuxSession::Screen() {
  return Tmux("capture-pane -p -t 0");
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Text already on the screen matches at once, and text wrapped over two rows doesn't match.
  while (std::chrono::steady_clock::now() < end) {
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::WaitExit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (FILE* f = std::fopen(statusFile_.c_str(), "r")) {
      int status = -1;
      const int n = std::fscanf(f, "%d", &status);
      std::fclose(f);
      // The shell creates the file before echo fills it; an empty file therefore means try again.
      if (n == 1) return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

int TmuxSession::Pid(const std::string& program) {
  // The process running program whose working directory is the session's.
  std::error_code ec;
  // The cwd links in /proc hold resolved paths, so a symbolic link in dir_ would otherwise prevent
  // a match.
  const auto dir = std::filesystem::canonical(dir_, ec);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code e1, e2;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", e1);
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", e2);
    if (!e1 && !e2 && exe.filename() == program && cwd == dir) return std::atoi(name.c_str());
  }
  return 0;
}

bool TmuxSession::ToMainMenu(const std::string& modelKeys) {
  // Each wait holds the next keys back until the screen that takes them is showing.
  if (!WaitFor("TAVIR OPTION 437HX PROGRAMMER")) return false;
  Keys("Enter");
  if (!WaitFor("SELECT TCVR TYPE")) return false;
  Keys(modelKeys);
  return WaitFor("SELECT FUNCTION");
}

bool TmuxSession::AlternateScreenOn() {
  // Tests for a leading 1, since the output ends in a newline; empty output counts as off.
  return Tmux("display-message -p -t 0 '#{alternate_on}'").rfind("1", 0) == 0;
}

void TmuxSession::Resize(int cols, int rows) {
  Tmux("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

}  // namespace tavir::test
