/*
 * Scripted keys, temporary drives and the wiring that lets a test run screens without real
 * hardware. Keys pressed during a wait sit in a time-ordered list until the virtual clock reaches
 * them, then move to a buffer that is read before the script. The harness builds drives and the
 * user interface first, because the services are made from both, and adding a drive later rebuilds
 * the drive set from the root table.
 */
#include "support/harness.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "screens/channels/channel_validation.h"

namespace tavir::test {

TestKeyboard& TestKeyboard::Type(std::string_view text) {
  // The cast keeps bytes from 0x80 up as codes 128 to 255, where a signed char would give negative
  // ones.
  for (char c : text) queue_.push_back(static_cast<uint8_t>(c));
  return *this;
}

TestKeyboard& TestKeyboard::Codes(std::initializer_list<int> codes) {
  for (int c : codes) queue_.push_back(c);
  return *this;
}

TestKeyboard& TestKeyboard::PressWhileWaiting(int code, uint64_t atMs) {
  // Searching back from the end keeps time order, and equal times keep call order: with 5 and 10
  // queued, a new 5 goes between them. TakeDue relies on this, as it stops at the first key not
  // yet due.
  auto at = pressed_.end();
  while (at != pressed_.begin() && std::prev(at)->first > atMs) --at;
  pressed_.insert(at, {atMs, code});
  return *this;
}

void TestKeyboard::TakeDue() {
  // Without a clock only keys set for time 0 come due.
  const uint64_t now = clock_ ? clock_->NowMs() : 0;
  while (!pressed_.empty() && pressed_.front().first <= now) {
    ahead_.push_back(pressed_.front().second);
    pressed_.pop_front();
  }
}

bool TestKeyboard::EscapeTyped() {
  TakeDue();
  return TakePlainEscapes(ahead_);
}

int TestKeyboard::ReadCode() {
  // The hook runs before TakeDue, so a key it schedules for the current time is returned by this
  // same read.
  if (hook_) hook_(reads_);
  TakeDue();
  if (!ahead_.empty()) {
    ++reads_;
    const int c = ahead_.front();
    ahead_.pop_front();
    return c;
  }
  if (queue_.empty()) {
    if (closeAtEnd_) throw InputClosed();
    throw KeysExhausted();
  }
  ++reads_;
  const int c = queue_.front();
  queue_.pop_front();
  return c;
}

TempDir::TempDir() {
  static std::mt19937_64 rng{std::random_device{}()};
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base /
            ("tavir-test-" + std::to_string(getpid()) + "-" + std::to_string(rng() % 1000000007));
    std::error_code ec;
    // False for a name that already exists, so another is drawn and no two instances share a
    // directory.
    if (std::filesystem::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Harness::Harness() {
  dirs_.push_back(std::make_unique<TempDir>());
  roots_[2] = dirs_.back()->str();
  RebuildDrives();
  keys.UseClock(clock);
  ui = std::make_unique<Ui>(console, keys, sound);
  services = std::make_unique<Services>(Services{*ui, clock, *drives, serial, printer});
  ui->DrawFrame();
  state.eprom.image.assign(kImageBufferSize, 0xFF);
}

Harness::~Harness() = default;

void Harness::RebuildDrives() {
  const std::function<int64_t(int)> keep = drives ? drives->freeBytes : nullptr;
  auto fresh = std::make_unique<TestDrives>(roots_, roots_[2]);
  fresh->freeBytes = keep;
  // Assigning into the existing object keeps its address, so references to it stay valid;
  // freeBytes is carried over because a fresh object starts without it.
  if (drives) {
    *drives = std::move(*fresh);
  } else {
    drives = std::move(fresh);
  }
}

std::filesystem::path Harness::AddDrive(char letter) {
  dirs_.push_back(std::make_unique<TempDir>());
  // 'A' maps to 0 and 'D' to 3; the ten roots allow A to J only.
  roots_[letter - 'A'] = dirs_.back()->str();
  RebuildDrives();
  return dirs_.back()->path();
}

std::filesystem::path Harness::DriveRoot(char letter) const {
  return roots_[letter - 'A'];
}

bool Harness::ScreenHas(std::string_view text) const {
  for (int r = 1; r <= kScreenRows; ++r)
    if (console.RowText(r).find(text) != std::string::npos) return true;
  return false;
}

std::string Harness::Dump() const {
  std::ostringstream out;
  for (int r = 1; r <= kScreenRows; ++r) out << Cp437String(console.RowText(r)) << "\n";
  return out.str();
}

void Harness::PrepareState(RadioType type) {
  state.work.radioType = type;
  ApplyLimits(state.work);
  state.work.workingList.NewList();
  state.eprom.epromList.NewList();
  state.eprom.image.assign(kImageBufferSize, 0xFF);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

ChannelRecord SimplexChannel(RadioType type, uint16_t number, uint16_t kHz) {
  ChannelRecord r = ChannelRecord::Default(type);
  r.spare0 = 0;
  r.spare1 = number;
  r.channelNumber = number;
  r.rxKHz = kHz;
  r.rxTenHz = 0;
  r.txKHz = kHz;
  r.txTenHz = 0;
  return r;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tavir::test
