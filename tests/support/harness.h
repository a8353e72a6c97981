// The whole program on a test console: scripted keys, recorded sound, a virtual clock,
// drives on temporary directories, a serial kit and a printer that tests can script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/serial_kit.h"
#include "platform/sound.h"
#include "screen/services.h"
#include "screen/ui.h"
#include "state/program_state.h"

namespace tavir::test {

// Raised when a screen asks for a key the script does not have: the test fails at once
// instead of hanging.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the key script ran dry") {}
};

class TestKeyboard : public Keyboard {
 public:
  // Plain text: each byte one code.
  TestKeyboard& Type(std::string_view text);
  // Codes as given (an extended key is 0 followed by its scan code).
  TestKeyboard& Codes(std::initializer_list<int> codes);
  TestKeyboard& Key(int code) { return Codes({code}); }
  TestKeyboard& Extended(int scan) { return Codes({0, scan}); }
  TestKeyboard& Enter() { return Key(13); }
  TestKeyboard& Esc() { return Key(27); }
  // After the script, report end of input instead of failing.
  void CloseAtEnd(bool close = true) { closeAtEnd_ = close; }
  // Called before every read, with the number of codes read so far (to inspect screens).
  void OnRead(std::function<void(int)> hook) { hook_ = std::move(hook); }
  // The script above is what the operator types when a screen asks for a key. A key pressed
  // while the program works without asking (a wait on the serial line) is scripted here: it
  // is typed at the virtual time atMs of the clock: from then on it waits in the keyboard's
  // buffer, ahead of the script, until EscapeTyped takes it (a plain ESC), a screen reads it
  // or a Flush discards it.
  TestKeyboard& PressWhileWaiting(int code, uint64_t atMs = 0);
  void UseClock(const VirtualClock& clock) { clock_ = &clock; }
  // The keys pressed while waiting that the program has not taken yet.
  size_t PressedRemaining() const { return pressed_.size() + ahead_.size(); }

  int ReadCode() override;
  bool EscapeTyped() override;
  bool KeyPressed() override {
    TakeDue();
    return !ahead_.empty() || !queue_.empty();
  }
  // The keys pressed while waiting are discarded; a script is what the operator will type
  // next, so Flush keeps it.
  void Flush() override {
    TakeDue();
    ahead_.clear();
    ++flushes_;
  }

  size_t Remaining() const { return queue_.size(); }
  int Flushes() const { return flushes_; }
  int ReadCount() const { return reads_; }

 private:
  std::deque<int> queue_;
  // Moves the keys pressed by now into the buffer.
  void TakeDue();

  std::deque<std::pair<uint64_t, int>> pressed_;  // (virtual time, code), in time order
  std::deque<int> ahead_;                         // pressed and due, not yet taken
  const VirtualClock* clock_ = nullptr;
  bool closeAtEnd_ = false;
  int flushes_ = 0;
  int reads_ = 0;
  std::function<void(int)> hook_;
};

class TestSound : public Sound {
 public:
  void Tone(int hertz, int milliseconds) override { tones.emplace_back(hertz, milliseconds); }
  std::vector<std::pair<int, int>> tones;
};

class TestPrinter : public Printer {
 public:
  int status = 0x90;
  bool failWrites = false;
  std::string printed;
  int Status() override { return status; }
  bool Write(std::string_view bytes) override {
    if (failWrites) return false;
    printed.append(bytes);
    return true;
  }
};

// A serial kit whose ports are made by a factory the test sets; without one, no port opens.
class TestSerialKit : public SerialKit {
 public:
  std::function<std::unique_ptr<SerialPort>(int comPort, int& error)> factory;
  int opens = 0;
  std::unique_ptr<SerialPort> Open(int comPort, int, int, int& error) override {
    ++opens;
    if (!factory) {
      error = 2;
      return nullptr;
    }
    return factory(comPort, error);
  }
};

// Drives whose free space a test can set.
class TestDrives : public Drives {
 public:
  using Drives::Drives;
  std::function<int64_t(int)> freeBytes;
  int64_t FreeBytes(int driveNumber) override {
    return freeBytes ? freeBytes(driveNumber) : Drives::FreeBytes(driveNumber);
  }
};

// A temporary directory removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

class Harness {
 public:
  // Drive C: on a temporary directory; further drives with AddDrive before use.
  Harness();
  ~Harness();

  // Makes drive letter exist on a fresh temporary directory; returns its host path.
  std::filesystem::path AddDrive(char letter);
  std::filesystem::path DriveRoot(char letter) const;

  Console console;
  TestKeyboard keys;
  TestSound sound;
  VirtualClock clock;
  TestPrinter printer;
  TestSerialKit serial;
  std::unique_ptr<TestDrives> drives;
  std::unique_ptr<Ui> ui;
  std::unique_ptr<Services> services;
  ProgramState state;

  Services& sv() { return *services; }

  // The window text of a row (window coordinates), and a search over the window.
  std::string Row(int row) const { return console.WindowRowText(row); }
  std::string Text(int col, int row, int len) const { return console.WindowText(col, row, len); }
  bool IsReverse(int col, int row) const { return console.WindowAttr(col, row) == 0x70; }
  bool ScreenHas(std::string_view text) const;
  // Every window row, for failure messages.
  std::string Dump() const;

  // A state ready for the main loop: model chosen, lists created, image allocated.
  void PrepareState(RadioType type);

 private:
  std::vector<std::unique_ptr<TempDir>> dirs_;
  std::array<std::string, 10> roots_;
  void RebuildDrives();
};

// Writes bytes to a host file.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// A simplex channel of the model on a whole number of kHz.
ChannelRecord SimplexChannel(RadioType type, uint16_t number, uint16_t kHz);

}  // namespace tavir::test
