#include "link/ma1000.h"

#include <cstdio>

namespace tavir {
namespace {

// An address as the programmer takes it: four upper-case hexadecimal digits.
std::string Address(uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address));
  return text;
}

}  // namespace

void Ma1000::Group(const std::vector<std::string>& commands, uint32_t timeoutCs) {
  if (!ok_) return;
  last_ = StepRecord{};
  for (const std::string& c : commands) {
    last_.commands += (last_.commands.empty() ? "" : " ") + c;
    SendCommandOn(line_, c, ok_, reply_);
  }
  last_.acknowledged = ok_;
  last_.timeoutCs = timeoutCs;
  WaitReplyOn(line_, ok_, reply_, timeoutCs);
}

void Ma1000::Wake() {
  WakeProgrammerOn(line_, ok_);
}

void Ma1000::DeviceSignature() {
  Group({"DS"}, reply_timeout::kDeviceSignature);
}

void Ma1000::SelectType(const EpromTypeRow& row) {
  Group(row.first, row.firstTimeout);
  if (!row.second.empty()) Group(row.second, row.secondTimeout);
}

void Ma1000::SetFirstAddress(uint16_t address) {
  Group({"I2", Address(address)}, reply_timeout::kWindow);
}

void Ma1000::SetLastAddress(uint16_t address) {
  Group({"I5", Address(address)}, reply_timeout::kWindow);
}

void Ma1000::SetWindow(uint16_t firstAddress, uint16_t lastBlockAddress) {
  SetFirstAddress(firstAddress);
  SetLastAddress(lastBlockAddress);
}

void Ma1000::LoadBuffer(LoadFor purpose) {
  Group({"LB"},
        purpose == LoadFor::Read ? reply_timeout::kLoadForRead : reply_timeout::kLoadForCopy);
}

bool Ma1000::BlankTest() {
  const bool ran = ok_;
  if (ran) {
    last_ = StepRecord{"DB", reply_timeout::kBlankTest, true};
    std::string answer;
    SendCommandOn(line_, "DB", ok_, answer);
    last_.acknowledged = ok_;
    // Answered in place of its acknowledgement: the test was not confirmed, and its answer
    // has come already.
    if (!answer.empty()) return false;
  }
  bool blank = true;
  std::string blankReply;
  WaitReplyOn(line_, blank, blankReply, reply_timeout::kBlankTest);
  return blank;
}

void Ma1000::Transfer(XferDirection direction, const std::string& command, Drives& drives,
                      const std::string& fileName, const TransferWatch& watch) {
  if (ok_) {
    last_ = StepRecord{command, 0, true};
    transfer_ = TransferOutcome{{}, 0, -1};
    SendCommandOn(line_, command, ok_, reply_);
    last_.acknowledged = ok_;
  }
  if (watch.afterCommand) watch.afterCommand();
  if (!ok_) return;
  // An incomplete file is never taken for the EPROM's contents, nor programmed.
  if (!TransferOn(line_, {direction, drives, fileName, watch}, transfer_, reply_)) ok_ = false;
}

void Ma1000::Receive(Drives& drives, const std::string& fileName, const TransferWatch& watch) {
  Transfer(XferDirection::Receive, "R", drives, fileName, watch);
}

void Ma1000::Send(Drives& drives, const std::string& fileName, const TransferWatch& watch) {
  Transfer(XferDirection::Send, "W", drives, fileName, watch);
}

void Ma1000::Fill() {
  Group({"I9", "N"}, reply_timeout::kWindow);
}

void Ma1000::Program() {
  Group({"PB"}, reply_timeout::kProgram);
}

void Ma1000::CopySetting() {
  Group({"Y96,F5"}, reply_timeout::kCopySetting);
}

bool Ma1000::ReadMessage(std::string& text) {
  SerialPort* port = line_.port;
  if (port == nullptr) return false;
  uint8_t byte = 0;
  if (!port->ReadByte(byte)) return false;
  ErrorTextReader reader;
  const uint32_t start = line_.clock.NowCs();
  while (reader.Take(byte)) {
    // A message whose closing apostrophe never comes is taken as far as it arrived.
    bool got = false;
    while (!got && line_.clock.NowCs() - start <= kCopyMessageLimitCs)
      got = port->ReadByte(byte) || (port->WaitReadable(10) && port->ReadByte(byte));
    if (!got) break;
  }
  if (!reader.Began()) return false;
  text = CopyMessageText(reader.Collected());
  return true;
}

}  // namespace tavir
