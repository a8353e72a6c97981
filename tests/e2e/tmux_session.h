// A real pseudo-terminal for the end-to-end tests: a tmux server of its own on a private
// socket, one 80x25 window running a command, keys sent with send-keys and the screen read
// with capture-pane. Every wait is bounded.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tavir::test {

std::string BuildDir();
bool HaveTmux();
// The TERM the programs run under: PROGRAMMER_E2E_TERM, or xterm-256color. CTest runs the
// end-to-end tests under xterm-256color and again under tmux-256color.
std::string TestTerm();

class TmuxSession {
 public:
  // Starts command (run by sh) in dir, with extra environment assignments.
  TmuxSession(const std::string& command, const std::string& dir,
              const std::vector<std::string>& env = {}, int cols = 80, int rows = 25);
  ~TmuxSession();

  // tmux key names ("Enter", "Escape", "Right", "F1") or literal text with Literal.
  void Keys(const std::string& keys);
  void Literal(const std::string& text);
  // Raw bytes, as a terminal sends them (an escape sequence, a control code).
  void Bytes(const std::string& bytes);
  // tmux's flags of the pane: keypad transmit mode, cursor visible.
  std::string PaneFlag(const std::string& name);
  std::string Screen();
  // Waits until the screen holds the text; false after the time limit.
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Waits for the command to end; its exit status, or -1 after the limit.
  int WaitExit(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  bool AlternateScreenOn();
  // The programmer's way in: the banner, SELECT TCVR TYPE answered with modelKeys (the arrows
  // to the model and RETURN), up to the main menu; false if a screen did not come.
  bool ToMainMenu(const std::string& modelKeys);
  // Process id of the running program of that name (in the session's directory), or 0.
  int Pid(const std::string& program);
  void Resize(int cols, int rows);

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
  std::string statusFile_;
  std::string dir_;
};

}  // namespace tavir::test
