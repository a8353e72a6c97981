/*
 * Works out how the simulated device answers each line it is sent, without touching the serial
 * port itself. DeviceCore::Take is the entry: it logs the line and treats it either as the value
 * of a setting still pending or as a new command, looked up in the table and run on DeviceMemory.
 * The Answer tells the caller the outcome. A command that moves data is only marked as a transfer;
 * its end is reported through Transferred, which stores what was received.
 */
#include "ma1000_core.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tavir::sim {

namespace {

constexpr CommandSpec kCommands[] = {
    {"DS", Work::Signature, false},    {"LB", Work::Load, false},   {"R", Work::Send, false},
    {"W", Work::Receive, false},       {"DB", Work::Blank, false},  {"PB", Work::Program, false},
    {"Y96,F5", Work::CopyMode, false}, {"I1", Work::Setting, true},  // device name
    {"IA", Work::Setting, true},                                     // programming algorithm
    {"I2", Work::Setting, true},                                     // first device address
    {"I5", Work::Setting, true},                                     // last block address
    {"I9", Work::Setting, true},
};

}  // namespace

const CommandSpec* FindCommand(const std::string& line) {
  for (const CommandSpec& c : kCommands)
    if (line == c.name) return &c;
  return nullptr;
}

bool TakesParameter(const std::string& command) {
  const CommandSpec* c = FindCommand(command);
  return c != nullptr && c->takesParameter;
}

char AcknowledgementOf(const std::string& command) {
  return TakesParameter(command) ? '=' : '.';
}

// A size of 0x8000 selects the 256 names; every other size is matched against the 512 names.
bool DeviceNameFits(const std::string& name, size_t size) {
  static const char* const k256[] = {"27256", "NMC27C256", "HN27C256", "UPD27C256"};
  static const char* const k512[] = {"27512", "MBM27C512", "AM27C512", "UPD27C512"};
  for (const char* n : size == 0x8000 ? k256 : k512)
    if (name == n) return true;
  return false;
}

std::string SettingError(const std::string& command, const std::string& value, size_t deviceSize) {
  if (command == "I1") {
    return DeviceNameFits(value, deviceSize) ? "" : "WRONG DEVICE";
  }
  if (command == "IA") return value == "QP" || value == "NS" ? "" : "BAD ALGORITHM";
  if (command == "I9") return value == "N" || value == "Y" ? "" : "BAD SETTING";
  if (command == "I2" || command == "I5") {
    unsigned address = 0;
    char extra = 0;
    // The %c catches anything after the number: for a size of 0x8000, "7FFF" gives one conversion
    // and passes, "7FFFG" gives two and is refused, and "8000" is out of range.
    if (std::sscanf(value.c_str(), "%x%c", &address, &extra) != 1 || address >= deviceSize)
      return "BAD ADDRESS";
  }
  return "";
}

std::string Trail(const CommandLog& log, size_t first) {
  std::string trail;
  for (size_t i = first; i < log.size(); ++i) {
    if (!trail.empty()) trail += ' ';
    trail += log[i];
  }
  return trail;
}

DeviceMemory::DeviceMemory(std::vector<uint8_t>& part, long deadFrom)
    : part_(part),
      buffer_(part.size(), 0xFF),
      lastBlockAddress_(static_cast<uint32_t>(part.size() - 1)),
      deadFrom_(SIZE_MAX) {
  SetDeadFrom(deadFrom);
}

// A negative value means no dead cells: SIZE_MAX lies beyond any address.
void DeviceMemory::SetDeadFrom(long deadFrom) {
  deadFrom_ = deadFrom < 0 ? SIZE_MAX : static_cast<size_t>(deadFrom);
}

std::string DeviceMemory::Set(const std::string& command, const std::string& value) {
  std::string error = SettingError(command, value, part_.size());
  if (error.empty() && (command == "I2" || command == "I5")) {
    const auto address = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    (command == "I2" ? firstAddress_ : lastBlockAddress_) = address;
  }
  return error;
}

// lastBlockAddress_ is counted from firstAddress_, so the block is that value plus one bytes long.
// With first 4000 and last 3FFF (hex) in a part of 8000, room is 4000 bytes; data beyond it is
// dropped.
void DeviceMemory::Store(const std::vector<uint8_t>& data) {
  const size_t room = std::min<size_t>(lastBlockAddress_ + 1, buffer_.size() - firstAddress_);
  for (size_t i = 0; i < data.size() && i < room; ++i) buffer_[firstAddress_ + i] = data[i];
}

bool DeviceMemory::Blank() const {
  return std::all_of(part_.begin(), part_.end(), [](uint8_t v) { return v == 0xFF; });
}

std::string DeviceMemory::Program(bool& changed) {
  const size_t end = std::min<size_t>(firstAddress_ + size_t{lastBlockAddress_} + 1, part_.size());
  changed = false;
  for (size_t a = firstAddress_; a < end; ++a) {
    // Programming can clear bits but not set them, hence the AND: 0x0F in the part and 0xF0 in the
    // buffer give 0x00, a failure. Cells from deadFrom_ on keep their value and pass only if it
    // already matches. The loop stops at the first failure, and the bytes before it stay
    // programmed.
    const uint8_t programmed = a < deadFrom_ ? part_[a] & buffer_[a] : part_[a];
    changed = changed || programmed != part_[a];
    part_[a] = programmed;
    if (programmed != buffer_[a]) {
      char text[40];
      std::snprintf(text, sizeof text, "PROG FAIL AT %04zX", a);
      return text;
    }
  }
  return "";
}

DeviceCore::DeviceCore(std::vector<uint8_t>& part, Faults faults)
    : memory_(part, faults.deadFrom), faults_(std::move(faults)) {}

std::string DeviceCore::InjectedError(const std::string& command) const {
  auto it = faults_.errorFor.find(command);
  return it == faults_.errorFor.end() ? "" : it->second;
}

DeviceCore::Answer DeviceCore::Take(const std::string& line) {
  log_.push_back(line);
  if (!pending_.empty()) {
    Answer a;
    // Cleared whatever the outcome, so after a refused value the next line is a command again. A
    // value line is not looked up as a command: "R" after "I1" is a device name.
    const std::string command = std::exchange(pending_, std::string());
    // An injected error: the setting fails and is not taken.
    auto it = faults_.errorFor.find(command);
    a.error = it != faults_.errorFor.end() ? it->second : Parameter(line, command);
    if (faults_.noAck) a.ack = 0;
    return a;
  }
  Answer a = Command(line);
  if (faults_.noAck) a.ack = 0;
  return a;
}

std::string DeviceCore::Parameter(const std::string& line, const std::string& command) {
  return memory_.Set(command, line);
}

DeviceCore::Answer DeviceCore::Command(const std::string& line) {
  copyMode_ = false;
  Answer a;
  a.command = FindCommand(line);
  if (a.command != nullptr && a.command->takesParameter) {
    a.ack = '=';
    // There is no result yet: it comes with the value, which the next line brings.
    a.reply = false;
    pending_ = line;
    return a;
  }
  a.muted = faults_.muteOnce.erase(line) != 0;
  if (auto once = faults_.failOnce.find(line); once != faults_.failOnce.end()) {
    // This time the command fails before it does anything; the next time it works.
    a.error = once->second;
    faults_.failOnce.erase(once);
  } else if (faults_.errorFor.count(line) != 0) {
    // The command fails before it does anything.
  } else if (a.command == nullptr) {
    a.error = kUnknownCommand;
  } else {
    switch (a.command->work) {
      case Work::Signature:
        if (faults_.noSignature) a.error = "NO SIGNATURE";
        break;
      case Work::Load:
        memory_.Load();
        break;
      case Work::Send:
      case Work::Receive:
        a.transfer = true;
        break;
      case Work::Blank:
        if (!memory_.Blank()) a.error = "NOT BLANK";
        break;
      case Work::Program: {
        bool changed = false;
        a.error = memory_.Program(changed);
        // Stays set once a cell has changed, even if programming then failed.
        programmed_ = programmed_ || changed;
        break;
      }
      case Work::CopyMode:
        copyMode_ = true;
        break;
      case Work::Setting:
        break;
    }
  }
  // Comes last so that its text wins over the one from failOnce; for the branch above that did
  // nothing, this is where the error is set.
  if (auto it = faults_.errorFor.find(line); it != faults_.errorFor.end()) a.error = it->second;
  return a;
}

std::string DeviceCore::Transferred(const CommandSpec& command, bool completed,
                                    const std::vector<uint8_t>& received) {
  if (!completed) return kTransferFailed;
  if (command.work == Work::Receive) memory_.Store(received);
  return "";
}

}  // namespace tavir::sim
