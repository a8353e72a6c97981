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
  OpenedPort opened =
      OpenProgrammerPort(sv_.serial, s_.startup.serial.comPort, s_.startup.serial.baudRate);
  port_ = std::move(opened.port);
  device_.emplace(Session());
  for (const OpenTrouble& t : opened.troubles) {
    if (t.reported) {
      ReportOpenError(t.text);
    } else {
      sv_.ui.Write(t.text);
    }
  }
}

void ProgrammerLink::CloseLink() {
  if (device_) device_->PortClosed();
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

void ProgrammerLink::Receive(const std::string& fileName, int sizeKiB) {
  Transfer(XferDirection::Receive, fileName, sizeKiB, {});
}

void ProgrammerLink::Send(const std::string& fileName, int sizeKiB,
                          const std::function<void()>& afterCommand) {
  Transfer(XferDirection::Send, fileName, sizeKiB, afterCommand);
}

void ProgrammerLink::Transfer(XferDirection direction, const std::string& fileName, int sizeKiB,
                              const std::function<void()>& afterCommand) {
  Ui& ui = sv_.ui;
  Ma1000& device = Device();
  const bool ran = device.Ok();
  const int totalBlocks = TransferBlocks(sizeKiB);
  int cells = 0;
  TransferWatch watch;
  watch.afterCommand = afterCommand;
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
  if (direction == XferDirection::Receive) {
    device.Receive(sv_.drives, fileName, watch);
  } else {
    device.Send(sv_.drives, fileName, watch);
  }
  if (ran && !device.Ok() && !device.LastTransfer().trouble.empty())
    ui.Write(device.LastTransfer().trouble);
}

bool ProgrammerLink::SelectEpromType(bool forCopy) {
  Ma1000& device = Device();
  const std::string keptReply = device.Reply();
  const bool escaped = ChooseEpromType();
  if (!escaped && !forCopy)
    if (const auto window = ImageWindowOf(s_.work.radioType)) device.SetWindow(*window);
  if (escaped) device.Fail();
  TypeSelectionEnded(keptReply);
  return escaped;
}

bool ProgrammerLink::ChooseEpromType() {
  Ui& ui = sv_.ui;
  Ma1000& device = Device();
  MenuAnswer answer{3, false};
  if (device.Ok()) {
    device.DeviceSignature();
    if (!device.Ok()) {
      const auto& rows = EpromTypeRows(s_.work.radioType);
      const MenuData menu = EpromTypeMenu(s_.work.radioType);
      while (!device.Ok() && !answer.escaped && !abandoned_) {
        answer = RunMenu(ui, answer.item, menu, s_.work.radioType, s_.work.workingList);
        ui.ShowPleaseWait();
        const int choice = answer.item;
        if (answer.escaped || choice < 1 || choice > static_cast<int>(rows.size())) continue;
        device.Resume();
        device.SelectType(rows[choice - 1]);
        if (choice == 1 && !device.Ok()) {
          ui.ShowAt("   Not able to recognise EPROM type.   ", 12, 10, true);
          ui.ShowAt("       press a key to continue...      ", 12, 11, true);
          ui.WaitKey();
        }
      }
    }
  }
  return answer.escaped;
}

void ProgrammerLink::TypeSelectionEnded(std::string keptReply) {
  Ma1000& device = Device();
  s_.socket.TypeSelected(device.Ok());
  device.RestoreReply(std::move(keptReply));
}

}  // namespace tavir
