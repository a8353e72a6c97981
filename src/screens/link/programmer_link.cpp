#include "screens/link/programmer_link.h"

#include "screens/link/eprom_type_captions.h"

namespace tavir {

MenuData EpromTypeMenu(RadioType type) {
  MenuData m;
  m.mode = 0;
  m.title = "SELECT EPROM TYPE ";
  for (const auto& row : EpromTypeCaptions(Model(type).part)) m.Add(row.label, row.help);
  return m;
}

void ProgrammerLink::ReportOpenError(const std::string& text) {
  sv_.ui.Write(text);
  if (!openReport_.empty()) openReport_ += "  ";
  openReport_ += text;
}

void ProgrammerLink::OpenLink() {
  CloseLink();
  openReport_.clear();
  OpenedPort opened = OpenProgrammerPort(sv_.serial, s_.serial.comPort, s_.serial.baudRate);
  port_ = std::move(opened.port);
  for (const OpenTrouble& t : opened.troubles) {
    if (t.reported) {
      ReportOpenError(t.text);
    } else {
      sv_.ui.Write(t.text);
    }
  }
}

void ProgrammerLink::CloseLink() {
  port_.reset();
}

LineSession ProgrammerLink::Session() {
  return LineSession{port_.get(), sv_.clock,
                     [this](const std::string& text) { sv_.ui.Write(text); },
                     [this] { return Stopped(); }};
}

bool ProgrammerLink::Stopped() {
  if (!abandoned_ && escapeAllowed_ && sv_.ui.keyboard().EscapeTyped()) abandoned_ = true;
  return abandoned_;
}

void ProgrammerLink::WakeProgrammer(bool& linkOk) {
  LineSession line = Session();
  WakeProgrammerOn(line, linkOk);
}

void ProgrammerLink::SendCommand(const std::string& text, bool& linkOk) {
  LineSession line = Session();
  SendCommandOn(line, text, linkOk);
}

void ProgrammerLink::WaitReply(bool& linkOk, std::string& reply, uint32_t timeoutCs) {
  LineSession line = Session();
  WaitReplyOn(line, linkOk, reply, timeoutCs);
}

void ProgrammerLink::ReceiveFile(const std::string& fileName, int sizeKiB, bool& linkOk,
                                 std::string& reply) {
  Transfer(XferDirection::Receive, fileName, sizeKiB, linkOk, reply);
}

void ProgrammerLink::SendFile(const std::string& fileName, int sizeKiB, bool& linkOk,
                              std::string& reply) {
  Transfer(XferDirection::Send, fileName, sizeKiB, linkOk, reply);
}

void ProgrammerLink::Transfer(XferDirection direction, const std::string& fileName, int sizeKiB,
                              bool& linkOk, std::string& reply) {
  Ui& ui = sv_.ui;
  fileError_ = 0;
  lastRetries_ = -1;
  if (Stopped() || !port_) {
    linkOk = false;
    return;
  }
  const int totalBlocks = 8 * sizeKiB;
  int cells = 0;
  TransferWatch watch;
  watch.onStart = [&ui] {
    ui.ShowAt("0%", 10, 15, false);
    ui.ShowAt("100%", 68, 15, false);
    ui.ShowAt(std::string(kProgressCells, '\xB0'), 10, 16, false);
    ui.GotoXY(10, 16);
  };
  watch.onBlock = [&](int block) {
    if (ProgressCellDue(block, totalBlocks, cells)) {
      ui.Write("\xDB");
      ++cells;
    }
  };
  LineSession line = Session();
  TransferOutcome outcome;
  const bool transferred = TransferOn(line, sv_.drives, direction, fileName, watch, outcome, reply);
  lastRetries_ = outcome.retries;
  if (!transferred) {
    fileError_ = outcome.fileError;
    ui.Write(outcome.trouble);
    // An incomplete file is never taken for the EPROM's contents, nor programmed.
    linkOk = false;
  }
}

void ProgrammerLink::SendRow(const EpromTypeRow& row, bool& linkOk) {
  std::string reply;
  for (const auto& command : row.first) SendCommand(command, linkOk);
  WaitReply(linkOk, reply, row.firstTimeout);
  if (linkOk && !row.second.empty()) {
    for (const auto& command : row.second) SendCommand(command, linkOk);
    WaitReply(linkOk, reply, row.secondTimeout);
  }
}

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
