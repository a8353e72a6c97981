/*
 * Turns each programmer command into an exchange on the one serial line session and its outcome
 * into a StepResult. Exchange sends a command group and waits for its reply, while the blank test
 * and the file transfers take paths of their own. The reply, the step record and the transfer
 * outcome are members that later steps overwrite, so a caller reads them before giving the next
 * step.
 */
#include "link/ma1000.h"

#include <cstdio>

namespace tavir {
namespace {

// An address as the programmer takes it: four upper-case hexadecimal digits.
std::string Address(uint16_t address) {
  // Sixteen bits never need more than four digits and the terminator, so eight bytes suffice:
  // 0x8000 gives "8000" and 0 gives "0000".
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address));
  return text;
}

}  // namespace

StepResult Ma1000::Answer(LineResult how) const {
  StepResult result{how, {}};
  // Only a device error carries text; after other failures the text stays empty even if reply_
  // holds something.
  if (how == LineResult::DeviceError) result.text = ErrorTextOf(reply_);
  return result;
}

StepResult Ma1000::Exchange(const std::vector<std::string>& commands, uint32_t timeoutCs) {
  // Record and reply are cleared first, so a failure here cannot be reported with an earlier
  // step's commands or text.
  last_ = StepRecord{};
  reply_.clear();
  LineResult how = LineResult::Done;
  // The record names the whole group, also the lines after one that failed.
  for (const std::string& c : commands) {
    // The group {"I2", "8000"} is recorded as "I2 8000".
    last_.commands += (last_.commands.empty() ? "" : " ") + c;
    if (how == LineResult::Done) how = SendCommandOn(line_, c, reply_);
  }
  // Set before the wait, so a reply wait that fails leaves it true; that tells a late failure from
  // a refused command.
  last_.acknowledged = how == LineResult::Done;
  last_.timeoutCs = timeoutCs;
  if (how != LineResult::Done) return Answer(how);
  return Answer(WaitReplyOn(line_, reply_, timeoutCs));
}

StepResult Ma1000::Wake() {
  return Answer(WakeProgrammerOn(line_));
}

StepResult Ma1000::DeviceSignature() {
  return Exchange({"DS"}, reply_timeout::kDeviceSignature);
}

StepResult Ma1000::SelectType(const EpromTypeRow& row) {
  const StepResult first = Exchange(row.first, row.firstTimeout);
  // Returning here keeps the record and reply of the first group; the second Exchange would
  // replace them.
  if (!first || row.second.empty()) return first;
  return Exchange(row.second, row.secondTimeout);
}

StepResult Ma1000::SetFirstAddress(uint16_t address) {
  return Exchange({"I2", Address(address)}, reply_timeout::kWindow);
}

StepResult Ma1000::SetLastAddress(uint16_t address) {
  return Exchange({"I5", Address(address)}, reply_timeout::kWindow);
}

StepResult Ma1000::SetWindow(uint16_t firstAddress, uint16_t lastBlockAddress) {
  const StepResult first = SetFirstAddress(firstAddress);
  if (!first) return first;
  return SetLastAddress(lastBlockAddress);
}

StepResult Ma1000::LoadBuffer(LoadFor purpose) {
  return Exchange(
      {"LB"}, purpose == LoadFor::Read ? reply_timeout::kLoadForRead : reply_timeout::kLoadForCopy);
}

StepResult Ma1000::BlankTest() {
  last_ = StepRecord{"DB", reply_timeout::kBlankTest, true};
  // A local answer keeps reply_ as the step before left it.
  std::string answer;
  const LineResult sent = SendCommandOn(line_, "DB", answer);
  last_.acknowledged = sent == LineResult::Done;
  // Answered in place of its acknowledgement: the test was not confirmed, and its answer
  // has come already.
  if (!answer.empty()) return StepResult{sent, ErrorTextOf(answer)};
  // Reached also when DB was not acknowledged but brought no text; the wait alone then decides the
  // result.
  const LineResult how = WaitReplyOn(line_, answer, reply_timeout::kBlankTest);
  return StepResult{how, how == LineResult::DeviceError ? ErrorTextOf(answer) : std::string()};
}

StepResult Ma1000::Transfer(XferDirection direction, const std::string& command, Drives& drives,
                            const std::string& fileName, const TransferWatch& watch) {
  last_ = StepRecord{command, 0, true};
  reply_.clear();
  // Retries stay at -1 until a transfer runs, so a refused command is not mistaken for a transfer
  // with 0 retries.
  transfer_ = TransferOutcome{{}, 0, -1};
  const LineResult how = SendCommandOn(line_, command, reply_);
  last_.acknowledged = how == LineResult::Done;
  // Called before the command's result is looked at, so the caller's hook runs on a refusal too.
  if (watch.afterCommand) watch.afterCommand();
  if (how != LineResult::Done) return Answer(how);
  // An incomplete file is never taken for the EPROM's contents, nor programmed. A programmer
  // that answered with its error text instead of starting refused the command.
  if (TransferOn(line_, {direction, drives, fileName, watch}, transfer_, reply_))
    return StepResult{};
  // The mark in the reply makes this a device error, which lets Answer extract the text; without
  // it the failure counts as the transfer's own.
  const bool refused = reply_.find(static_cast<char>(kErrorTextMark)) != std::string::npos;
  return Answer(refused ? LineResult::DeviceError : LineResult::Transfer);
}

StepResult Ma1000::Receive(Drives& drives, const std::string& fileName,
                           const TransferWatch& watch) {
  return Transfer(XferDirection::Receive, "R", drives, fileName, watch);
}

StepResult Ma1000::Send(Drives& drives, const std::string& fileName, const TransferWatch& watch) {
  return Transfer(XferDirection::Send, "W", drives, fileName, watch);
}

StepResult Ma1000::SettingBeforeProgramming() {
  return Exchange({"I9", "N"}, reply_timeout::kWindow);
}

StepResult Ma1000::Program() {
  return Exchange({"PB"}, reply_timeout::kProgram);
}

StepResult Ma1000::CopySetting() {
  return Exchange({"Y96,F5"}, reply_timeout::kCopySetting);
}

bool Ma1000::ReadMessage(std::string& text) {
  SerialPort* port = line_.port;
  if (port == nullptr) return false;
  uint8_t byte = 0;
  if (!port->ReadByte(byte)) return false;
  ErrorTextReader reader;
  // The limit runs from the first byte over the whole message and is not restarted by later ones.
  const uint32_t start = line_.clock.NowCs();
  while (reader.Take(byte)) {
    // A message whose closing apostrophe never comes is taken as far as it arrived.
    bool got = false;
    while (!got && line_.clock.NowCs() - start <= kCopyMessageLimitCs)
      got = port->ReadByte(byte) || (port->WaitReadable(10) && port->ReadByte(byte));
    if (!got) break;
  }
  // Bytes that never began an error text are consumed and dropped, and the caller's text is left
  // untouched.
  if (!reader.Began()) return false;
  text = CopyMessageText(reader.Collected());
  return true;
}

}  // namespace tavir
