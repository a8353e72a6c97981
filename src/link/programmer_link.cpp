/*
 * Holds the conversation with the EPROM programmer over one serial port and shows its progress and
 * trouble on the screen. OpenLink has to come first, since without a port the steps fail. A linkOk
 * flag runs through a sequence: a failing step clears it, and SendCommand and WaitReply then do
 * nothing, so a caller can string them together and look once at the end. Abandoning is a latch
 * shared by the steps; nothing in this code clears it.
 */
#include "link/programmer_link.h"

namespace tavir {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kQueueSize = 20000;
constexpr int kWakeAttempts = 100;
constexpr int kWakeAttemptMs = 10;
// One character gets up to 11 sends with 11 polls of 10 ms after each: 11 * 11 * 10 = 1210 ms
// before it is given up.
constexpr int kEchoSends = 11;
constexpr int kEchoPolls = 11;
constexpr int kEchoPollMs = 10;
constexpr int kAckPollMs = 100;
// The loop ends once the count exceeds this, so a silent programmer holds SendCommand for 10001
// polls of 100 ms, about 1000 s, unless the operator abandons it.
constexpr int kAckPolls = 10000;
constexpr int kReplyPollMs = 10;
constexpr int kPromptPolls = 100;  // after an error text: at most a second for the '+'

const std::vector<std::string> kReadTypeHelp = {
    "Attempts to read the device signature, this will not work",
    "with the EPROMS listed here specifically !"};

EpromTypeRow ReadTypeRow() {
  return {" [ READ TYPE     ]", kReadTypeHelp, {"DS"}, reply_timeout::kDeviceSignature, {}, 0};
}

// "27512" with "QP" makes SendRow send I1 and 27512, wait, then send IA and QP and wait again.
// Without an algorithm the second exchange stays empty and its timeout of 0 is not used.
EpromTypeRow DeviceRow(std::string label, std::vector<std::string> help, std::string device,
                       std::string algorithm = {}) {
  EpromTypeRow row{std::move(label),
                   std::move(help),
                   {"I1", std::move(device)},
                   reply_timeout::kDeviceType,
                   {},
                   0};
  if (!algorithm.empty()) {
    row.second = {"IA", std::move(algorithm)};
    row.secondTimeout = reply_timeout::kDeviceType;
  }
  return row;
}

}  // namespace

// Row order matters: row 0 must be the signature read that SelectEpromType tries by itself, and
// menu choice n is row n - 1. The tables are built at first use and keep their place, so the
// returned reference stays valid.
const std::vector<EpromTypeRow>& EpromTypeRows(RadioType type) {
  static const std::vector<EpromTypeRow> k64 = {
      ReadTypeRow(),
      DeviceRow(" [ GENERIC 12.5v ]", {"Standard 27C512 12.5 volt programming Voltage."}, "27512",
                "QP"),
      DeviceRow(" [ NAT NMC27C512 ]", {"National", "Intelligent programming algorithm -"}, "27512",
                "NS"),
      DeviceRow(" [ FU MBM27C512  ]", {"FUJITSU", "Programming algorithm - ."}, "MBM27C512"),
      DeviceRow(" [ AMD AM27C512  ]", {"AMD", "Programming algorithm - ."}, "AM27C512"),
      DeviceRow(" [ NEC UPD27C512 ]", {"NEC", "Programming algorithm - ."}, "UPD27C512"),
  };
  static const std::vector<EpromTypeRow> k32 = {
      ReadTypeRow(),
      DeviceRow(" [ GENERIC 12.5v ]", {"Standard 27C256 12.5 volt programming Voltage."}, "27256",
                "QP"),
      DeviceRow(" [ NS NMC27C256  ]",
                {"National Semiconductor EPROM type NMC27C256Q 12.5volt",
                 "Programming algorithm - National Intelligent."},
                "NMC27C256"),
      DeviceRow(" [ HI HN27C256   ]",
                {"Hitachi EPROM type HN27C256 12.5 volt", "Programming algorithm - ."}, "HN27C256"),
      DeviceRow(" [ NEC UPD27C256 ]",
                {"NEC EPROM type uPD27C256 21 volt", "Programming algorithm - ."}, "UPD27C256"),
  };
  return Is64KiBClass(type) ? k64 : k32;
}

MenuData EpromTypeMenu(RadioType type) {
  MenuData m;
  m.mode = 0;
  m.title = "SELECT EPROM TYPE ";
  for (const auto& row : EpromTypeRows(type)) m.Add(row.label, row.help);
  return m;
}

bool ProgressCellDue(int blockNumber, int totalBlocks, int cellsDrawn) {
  // With totalBlocks 0 the comparison below would hold for every positive block.
  if (totalBlocks <= 0 || cellsDrawn >= kProgressCells) return false;
  // blockNumber / (totalBlocks / 60) > cellsDrawn, without rounding the quotient.
  return static_cast<int64_t>(blockNumber) * kProgressCells >
         static_cast<int64_t>(cellsDrawn) * totalBlocks;
}

void ProgrammerLink::ReportOpenError(const std::string& text) {
  sv_.ui.Write(text);
  if (!openReport_.empty()) openReport_ += "  ";
  openReport_ += text;
}

// Only a port that cannot be opened ends this early. Trouble with the options is reported and the
// port stays open, so an open port does not prove that the line settings were accepted.
void ProgrammerLink::OpenLink() {
  Ui& ui = sv_.ui;
  CloseLink();
  openReport_.clear();
  int error = 0;
  port_ = sv_.serial.Open(s_.serial.comPort, kQueueSize, kQueueSize, error);
  if (!port_) {
    ReportOpenError("Error in OpenA2 = " + std::to_string(error != 0 ? error : -1));
    return;
  }
  // The present options are read first, so that fields not set below go back to the port as they
  // were.
  LineOptions options;
  if (const int r = port_->GetOptions(options); r != 0)
    ReportOpenError("Error in retopa2 = " + std::to_string(r));
  options.baudRate = s_.serial.baudRate;
  options.parity = 0;
  options.dataBits = 8;
  options.stopBits = 1;
  for (bool& sw : options.switches) sw = false;
  if (const int r = port_->SetOptions(options); r != 0)
    ReportOpenError("Error in setopa2 = " + std::to_string(r));
  if (port_->FlushOutput() != 0) ui.Write("Flushing the output queue");
  FlushInputReported();
}

void ProgrammerLink::CloseLink() {
  port_.reset();
}

void ProgrammerLink::FlushInputReported() {
  if (port_ && port_->FlushInput() != 0) sv_.ui.Write("Flushing the input queue");
}

// Takes a byte that is already queued before it waits. Without a port it still lets the time pass,
// so that a caller counting polls or elapsed time reaches its limit.
bool ProgrammerLink::ReadWithin(uint8_t& byte, int waitMs) {
  if (!port_) {
    sv_.clock.Pause(waitMs);
    return false;
  }
  if (port_->ReadByte(byte)) return true;
  return port_->WaitReadable(waitMs) && port_->ReadByte(byte);
}

// The keyboard is asked only while Escape is allowed and the latch is not yet set; afterwards each
// call fails the link at once.
bool ProgrammerLink::Stopped(bool& linkOk) {
  if (!abandoned_ && escapeAllowed_ && sv_.ui.keyboard().EscapeTyped()) abandoned_ = true;
  if (abandoned_) linkOk = false;
  return abandoned_;
}

// Success leaves linkOk as it was; it is never set to true here.
void ProgrammerLink::WakeProgrammer(bool& linkOk) {
  if (!port_) {
    linkOk = false;
    return;
  }
  // A fast machine would make all its attempts before a real programmer can answer, so each
  // attempt gives the line 10 ms: together they span at least a second.
  for (int attempt = 0; attempt < kWakeAttempts; ++attempt) {
    if (port_->Write(&kEsc, 1) != 0) break;
    sv_.clock.Pause(kWakeAttemptMs);
    uint8_t byte = 0;
    // At most one byte is taken per attempt, so each stray byte queued before the '+' costs one
    // attempt.
    if (port_->ReadByte(byte) && byte == '+') return;
  }
  linkOk = false;
}

void ProgrammerLink::SendCommand(const std::string& text, bool& linkOk) {
  if (!linkOk || Stopped(linkOk)) return;
  if (!port_) {
    linkOk = false;
    return;
  }
  // A byte left from an earlier exchange could otherwise pass for an echo or for the
  // acknowledgement.
  FlushInputReported();
  sv_.clock.Pause(10);
  const std::string line = text.substr(0, kReplyLimit);
  for (const char ch : line) {
    const uint8_t c = static_cast<uint8_t>(ch);
    bool echoed = false;
    for (int send = 0; send < kEchoSends && !echoed; ++send) {
      if (port_->Write(&c, 1) != 0) {
        // The port itself refuses to send: no echo or prompt can ever come.
        linkOk = false;
        return;
      }
      for (int poll = 0; poll < kEchoPolls && !echoed; ++poll) {
        sv_.clock.Pause(kEchoPollMs);
        uint8_t byte = 0;
        // A byte other than the one sent is dropped, and the polling goes on.
        echoed = port_->ReadByte(byte) && byte == c;
        if (Stopped(linkOk)) return;
      }
    }
    // A character that never echoed is given up; the acknowledgement decides.
  }
  sv_.clock.Pause(100);
  static const uint8_t kCrLf[] = {0x0D, 0x0A};
  if (port_->Write(kCrLf, sizeof kCrLf) != 0) {
    linkOk = false;
    return;
  }
  uint8_t last = 0;
  for (int poll = 1;; ++poll) {
    sv_.clock.Pause(kAckPollMs);
    uint8_t byte = 0;
    if (port_->ReadByte(byte)) last = byte;
    if (last == '.' || last == '=') return;
    if (Stopped(linkOk)) return;
    if (poll > kAckPolls) break;
  }
  linkOk = false;
}

// On success reply comes back empty; on a failed wait it holds up to 78 characters of what
// arrived. The timeout is in hundredths of a second, so 200 means 2 s.
void ProgrammerLink::WaitReply(bool& linkOk, std::string& reply, uint32_t timeoutCs) {
  if (!linkOk || Stopped(linkOk)) return;
  reply.clear();
  // False during the whole wait, so the early return on abandoning is a failure too.
  linkOk = false;
  bool errorMark = false;
  const uint32_t start = sv_.clock.NowCs();
  uint8_t last = 0;
  uint32_t elapsed = 0;
  for (;;) {
    uint8_t byte = 0;
    const bool got = ReadWithin(byte, kReplyPollMs);
    if (got) {
      last = byte;
      if (byte == '\'') errorMark = true;
      // Bytes beyond the limit are not kept but still count as prompt or error mark above and
      // below.
      if (reply.size() < kReplyLimit) reply.push_back(static_cast<char>(byte));
    }
    // Unsigned difference of a monotonic count: never negative, also across a wrap.
    elapsed = sv_.clock.NowCs() - start;
    if (last == '+' || elapsed > timeoutCs) break;
    if (Stopped(linkOk)) return;
  }
  // The limit itself is already too late: with a timeout of 200, a '+' seen at 199 succeeds and
  // one at 200 ends the loop but fails.
  if (!errorMark && last == '+' && elapsed < timeoutCs) {
    reply.clear();
    linkOk = true;
  }
}

void ProgrammerLink::ReceiveFile(const std::string& fileName, int sizeKiB, bool& linkOk,
                                 std::string& reply) {
  Transfer(XferDirection::Receive, fileName, sizeKiB, linkOk, reply);
}

void ProgrammerLink::SendFile(const std::string& fileName, int sizeKiB, bool& linkOk,
                              std::string& reply) {
  Transfer(XferDirection::Send, fileName, sizeKiB, linkOk, reply);
}

// A poll that brings a byte counts as well, so this takes at most 100 bytes, even when they come
// without a pause.
void ProgrammerLink::CollectToPrompt(std::string& reply) {
  for (int poll = 0; poll < kPromptPolls; ++poll) {
    uint8_t byte = 0;
    if (!ReadWithin(byte, kReplyPollMs)) continue;
    if (reply.size() < kReplyLimit) reply.push_back(static_cast<char>(byte));
    if (byte == '+') return;
  }
}

// Apart from abandoning, linkOk is not tested on entry, so the caller must check it first. Success
// leaves it unchanged, and reply changes only when the programmer sent an error text.
void ProgrammerLink::Transfer(XferDirection direction, const std::string& fileName, int sizeKiB,
                              bool& linkOk, std::string& reply) {
  Ui& ui = sv_.ui;
  if (Stopped(linkOk)) return;
  if (!port_) {
    linkOk = false;
    return;
  }
  int error = 0;
  auto ft = MakeFT(*port_, sv_.clock, sv_.drives, direction, fileName.substr(0, 14), error);
  if (!ft) {
    ui.Write("Error in params to MakeFT " + std::to_string(error));
    linkOk = false;
    return;
  }
  if (direction == XferDirection::Receive) ft->SetCheckMode(XferCheck::Checksum);

  ui.ShowAt("0%", 10, 15, false);
  ui.ShowAt("100%", 68, 15, false);
  ui.ShowAt(std::string(kProgressCells, '\xB0'), 10, 16, false);
  ui.GotoXY(10, 16);
  // XMODEM blocks of 128 bytes make 8 per KiB: 32 KiB are 256 blocks, 64 KiB are 512.
  const int totalBlocks = 8 * sizeKiB;
  int cells = 0;
  int lastBlock = 0;
  XferState state = XferState::Running;
  do {
    state = ft->Step();
    const int block = ft->BlockNumber();
    if (block != lastBlock) {
      if (ProgressCellDue(block, totalBlocks, cells)) {
        ui.Write("\xDB");
        ++cells;
      }
      lastBlock = block;
    }
    // Cancel may change the state, so it is read again for the loop condition and the abort
    // handling below.
    if (state == XferState::Running && Stopped(linkOk)) {
      ft->Cancel();
      state = ft->State();
    }
  } while (state == XferState::Running);
  if (state == XferState::Aborted) {
    if (ft->ErrorNumber() == kXferPeerMessage) {
      reply = ft->PeerText();
      // Only a '+' behind the apostrophe ends the text: "'ERR+" is complete, "+'ERR" is not.
      // Without an apostrophe the outer search starts at npos and finds nothing, so the rest is
      // collected too.
      if (reply.find('+', reply.find('\'')) == std::string::npos) CollectToPrompt(reply);
    }
    ui.Write("Error in xfer " + std::to_string(ft->ErrorNumber()));
    // An incomplete file is never taken for the EPROM's contents, nor programmed.
    linkOk = false;
  }
}

// The commands of an exchange go out together and share one wait. The second exchange is sent only
// after the first was accepted.
void ProgrammerLink::SendRow(const EpromTypeRow& row, bool& linkOk) {
  std::string reply;
  for (const auto& command : row.first) SendCommand(command, linkOk);
  WaitReply(linkOk, reply, row.firstTimeout);
  if (linkOk && !row.second.empty()) {
    for (const auto& command : row.second) SendCommand(command, linkOk);
    WaitReply(linkOk, reply, row.secondTimeout);
  }
}

// The result is true only when the operator left the menu with Escape; other failures show in
// linkOk alone. The signature read is tried first, and the menu opens only if that fails.
bool ProgrammerLink::SelectEpromType(bool& linkOk, bool forCopy) {
  Ui& ui = sv_.ui;
  int16_t choice = 3;
  std::string reply;
  if (linkOk) {
    SendRow(EpromTypeRows(s_.radioType)[0], linkOk);
    if (!linkOk) {
      const auto& rows = EpromTypeRows(s_.radioType);
      const MenuData menu = EpromTypeMenu(s_.radioType);
      while (!linkOk && choice != kMenuEscape && !abandoned_) {
        MenuWithHelp(ui, choice, menu, s_.radioType, s_.workingList);
        ui.ShowPleaseWait();
        if (choice < 1 || choice > static_cast<int>(rows.size())) continue;
        // The failed try before left this false, and SendCommand would then send nothing.
        linkOk = true;
        SendRow(rows[choice - 1], linkOk);
        if (choice == 1 && !linkOk) {
          ui.ShowAt("   Not able to recognise EPROM type.   ", 12, 10, true);
          ui.ShowAt("       press a key to continue...      ", 12, 11, true);
          ui.WaitKey();
        }
      }
    }
  }
  // Each of the two exchanges waits for its own prompt. If the first fails, the second sends
  // nothing and the EPROM type does not count as set.
  if (Is64KiBClass(s_.radioType) && choice != kMenuEscape && !forCopy) {
    SendCommand("I2", linkOk);
    SendCommand("8000", linkOk);
    WaitReply(linkOk, reply, reply_timeout::kWindow);
    SendCommand("I5", linkOk);
    SendCommand("7FFF", linkOk);
    WaitReply(linkOk, reply, reply_timeout::kWindow);
  }
  if (choice == kMenuEscape) linkOk = false;
  s_.epromTypeSet = linkOk;
  return choice == kMenuEscape;
}

}  // namespace tavir
