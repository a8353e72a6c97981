// libFuzzer target: loading a channel file pair into a working list that already holds
// channels. The drives serve the pair from memory, so no file is touched.
//
// Input: byte 0 chooses the model and whether the companion file exists; byte 1 the
// channels already loaded (up to 127, numbered 1, 3, 5, ..., and with bit 7 a blank-numbered
// one after them); byte 2 how many times the record bytes repeat (so a file can pass the
// reader's chunk size while most records replace each other); byte 3, from 200 on, which
// read of the channel file fails; byte 4 the companion's length; then the companion bytes
// and the channel file's bytes.
//
// Checked every time: the list stays linked both ways behind an untouched head, within the
// model's channel limit, and sorts into order. When no record has a number of 8000h or more
// (those are negative to the channel search and never found), the list is also compared
// with a map of channel number to record that follows the loader's rules, records byte for
// byte, and the configuration with what the companion bytes say.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "chanfile/channel_file_format.h"
#include "channels/channel_list.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/serial_kit.h"
#include "platform/sound.h"
#include "screen/services.h"
#include "screen/ui.h"
#include "screens/channels/channel_validation.h"
#include "screens/files/channel_file.h"
#include "state/program_state.h"

using namespace tavir;

namespace {

constexpr size_t kChunkBytes = 512 * kChannelRecordSize;  // what the reader asks for at once
constexpr int kReadError = 154;

// Every key is Enter, so each notice is answered; a loader that kept asking would end here.
class EnterKeys : public Keyboard {
 public:
  int ReadCode() override {
    if (++reads_ > 10000) throw InputClosed();
    return 13;
  }
  bool KeyPressed() override { return false; }
  void Flush() override {}
  bool EscapeTyped() override { return false; }

 private:
  int reads_ = 0;
};

class Silence : public Sound {
 public:
  void Tone(int, int) override {}
};

class NoPrinter : public Printer {
 public:
  int Status() override { return 0x90; }
  bool Write(std::string_view) override { return true; }
};

class NoSerial : public SerialKit {
 public:
  std::unique_ptr<SerialPort> Open(int, int, int, int& error) override {
    error = 2;
    return nullptr;
  }
};

// The channel file and its companion in memory; one read of the channel file can fail.
class MemoryDrives : public Drives {
 public:
  MemoryDrives() : Drives({}, "") {}
  std::string channelName, companionName;
  std::vector<uint8_t> channelFile, companion;
  bool companionExists = false;
  int failingRead = -1;
  mutable int channelReads = 0;

  int FileSize(const std::string& dosName, uint64_t& size) const override {
    size = dosName == channelName ? channelFile.size() : companion.size();
    return dosName == channelName || (dosName == companionName && companionExists) ? 0 : 2;
  }
  int ReadRange(const std::string& dosName, uint64_t offset, size_t count,
                std::vector<uint8_t>& bytes) const override {
    bytes.clear();
    const std::vector<uint8_t>* file = nullptr;
    if (dosName == channelName) {
      if (channelReads++ == failingRead) return kReadError;
      file = &channelFile;
    } else if (dosName == companionName && companionExists) {
      file = &companion;
    } else {
      return 2;
    }
    if (offset < file->size()) {
      const size_t n = std::min<size_t>(count, file->size() - static_cast<size_t>(offset));
      bytes.assign(file->begin() + static_cast<long>(offset),
                   file->begin() + static_cast<long>(offset + n));
    }
    return 0;
  }
};

const char* const kNames[] = {"FUZZ.40", "FUZZ.40S", "FUZZ.40B", "FUZZ.70", "FUZZ.70S"};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const auto type = static_cast<RadioType>(data[0] % 5);
  const bool companionExists = (data[0] / 5) % 2 == 1;
  const int initialCount = data[1] & 0x7F;
  const bool blankChannel = (data[1] & 0x80) != 0;
  const int repeats = 1 + data[2] % 40;
  const int failingRead = data[3] >= 200 ? (data[3] - 200) % 8 : -1;
  const size_t companionLength = std::min<size_t>(data[4] % 23, size - 5);
  const uint8_t* companion = data + 5;
  const uint8_t* body = companion + companionLength;
  const size_t bodyLength = size - 5 - companionLength;

  MemoryDrives drives;
  const std::string fileName = kNames[type];
  drives.channelName = fileName;
  drives.companionName = *CompanionName(fileName);
  drives.companionExists = companionExists;
  drives.companion.assign(companion, companion + companionLength);
  for (int r = 0; r < repeats; ++r)
    drives.channelFile.insert(drives.channelFile.end(), body, body + bodyLength);
  drives.failingRead = failingRead;
  const std::vector<uint8_t>& file = drives.channelFile;

  Console console;
  EnterKeys keys;
  Silence sound;
  Ui ui(console, keys, sound);
  VirtualClock clock;
  NoSerial serial;
  NoPrinter printer;
  Services sv{ui, clock, drives, serial, printer};

  ProgramState s;
  s.work.radioType = type;
  ApplyLimits(s.work);
  s.work.workingList.NewList();
  std::map<uint16_t, ChannelRecord> model;
  {
    ChannelNode* ref = s.work.workingList.head();
    for (int i = 0; i < initialCount + (blankChannel ? 1 : 0); ++i) {
      InsertAfter(ref, type);
      if (i < initialCount) ref->record.channelNumber = static_cast<uint16_t>(1 + 2 * i);
      ref->record.rxKHz = static_cast<uint16_t>(2000 + i);
      model[ref->record.channelNumber] = ref->record;
    }
  }
  const ConfigurationRecords before = s.work.configuration;

  ReadChannelFile(s, sv, fileName);

  // The list's links and head, whatever the records were.
  const ChannelNode* head = s.work.workingList.head();
  Check(head->prev == nullptr && head->record == ChannelRecord::Head());
  int count = 0;
  for (const ChannelNode* n = head; n->next != nullptr; n = n->next, ++count)
    Check(n->next->prev == n);
  const int maxChannels = s.work.limits.maxChannels;
  Check(count == CountChannels(head));
  Check(count <= std::max(maxChannels, static_cast<int>(model.size())));

  const bool positiveOnly = [&] {
    for (size_t at = 0; at + kChannelRecordSize <= file.size(); at += kChannelRecordSize)
      if (ChannelRecord::FromBytes(file.data() + at).channelNumber >= 0x8000) return false;
    return true;
  }();
  if (positiveOnly) {
    // The loader's rules on a map: reads before the failing one deliver their bytes, a
    // partial record or a failed read ends the records, the count is checked before each
    // record, and a record of a number already there (or 0, the head's) adds no channel.
    const bool opened = failingRead != 0;
    if (opened) {
      size_t available = file.size();
      if (failingRead > 0)
        available = std::min(available, static_cast<size_t>(failingRead) * kChunkBytes);
      int n = static_cast<int>(model.size());
      if (n <= maxChannels - 2) {
        for (size_t at = 0; at + kChannelRecordSize <= available; at += kChannelRecordSize) {
          if (++n > maxChannels) break;
          const ChannelRecord r = ChannelRecord::FromBytes(file.data() + at);
          if (r.channelNumber == 0 || model.count(r.channelNumber) != 0) --n;
          if (r.channelNumber != 0) model[r.channelNumber] = r;
        }
      }
    }
    auto want = model.begin();
    for (const ChannelNode* n = head->next; n != nullptr; n = n->next, ++want) {
      Check(want != model.end());
      Check(n->record.channelNumber == want->first && n->record == want->second);
    }
    Check(want == model.end());

    ConfigurationRecords expected = before;
    if (opened && companionExists && companionLength >= kCompanionReadSize) {
      for (int t = 0; t < 4; ++t) {
        expected.twoTonePairs[t].toneA =
            static_cast<uint16_t>(companion[4 * t] << 8 | companion[4 * t + 1]);
        expected.twoTonePairs[t].toneB =
            static_cast<uint16_t>(companion[4 * t + 2] << 8 | companion[4 * t + 3]);
      }
      expected.optionSN = companion[16] != 0;
      expected.twoToneChanged = expected.twoTonePairs != before.twoTonePairs;
      expected.generalChanged = expected.optionSN != before.optionSN;
    }
    const ConfigurationRecords& c = s.work.configuration;
    Check(c.twoTonePairs == expected.twoTonePairs && c.optionSN == expected.optionSN &&
          c.optionH == expected.optionH && c.variantCode == expected.variantCode &&
          c.variantFlag == expected.variantFlag && c.twoToneChanged == expected.twoToneChanged &&
          c.generalChanged == expected.generalChanged);
  }

  // A record is kept byte for byte, so saving the list writes what was loaded.
  for (size_t at = 0; at + kChannelRecordSize <= file.size(); at += kChannelRecordSize) {
    const ChannelBytes b = ChannelRecord::FromBytes(file.data() + at).ToBytes();
    Check(std::equal(b.begin(), b.end(), file.begin() + static_cast<long>(at)));
  }

  s.work.workingList.SortList();
  for (const ChannelNode* n = head->next; n != nullptr && n->next != nullptr; n = n->next)
    Check(n->record.channelNumber <= n->next->record.channelNumber);
  Check(CountChannels(head) == count);
  return 0;
}
