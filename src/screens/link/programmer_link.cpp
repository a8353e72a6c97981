/*
 * Runs the conversation with the programmer: opens the port, has the EPROM type chosen and moves
 * image files with a progress bar. OpenLink creates port_ and device_, and the device works
 * through the session it gets there. That session asks Stopped, so an ESC typed during a step sets
 * abandoned_, which also ends the type menu.
 */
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

// Writes the text at once and also keeps it in openReport_, where it outlasts a cleared window.
// Several texts are joined by two spaces.
void ProgrammerLink::ReportOpenError(const std::string& text) {
  sv_.ui.Write(text);
  if (!openReport_.empty()) openReport_ += "  ";
  openReport_ += text;
}

void ProgrammerLink::OpenLink() {
  // Lets go of the old port before opening again, as the same COM port may be asked for.
  CloseLink();
  openReport_.clear();
  OpenedPort opened =
      OpenProgrammerPort(sv_.serial, s_.startup.serial.comPort, s_.startup.serial.baudRate);
  port_ = std::move(opened.port);
  // Must follow the assignment of port_, because Session takes the raw pointer from it.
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
  // The device holds a raw pointer to the port, so it is told before the port is destroyed.
  // Calling this with nothing open does no harm.
  if (device_) device_->PortClosed();
  port_.reset();
}

LineSession ProgrammerLink::Session() {
  // The callbacks capture this, so the link must stay at its address for as long as the device
  // uses the session.
  return LineSession{port_.get(), sv_.clock,
                     [this](const std::string& text) { sv_.ui.Write(text); },
                     [this] { return Stopped(); }};
}

bool ProgrammerLink::Stopped() {
  // Once set, abandoned_ answers for every later call without asking the keyboard. ESC is looked
  // for only while escapeAllowed_ is set.
  if (!abandoned_ && escapeAllowed_ && sv_.ui.keyboard().EscapeTyped()) abandoned_ = true;
  return abandoned_;
}

StepResult ProgrammerLink::Receive(const std::string& fileName, int sizeKiB) {
  return Transfer(XferDirection::Receive, fileName, sizeKiB, {});
}

StepResult ProgrammerLink::Send(const std::string& fileName, int sizeKiB,
                                const std::function<void()>& afterCommand) {
  return Transfer(XferDirection::Send, fileName, sizeKiB, afterCommand);
}

// The callbacks refer to local variables of this call, so they may run only until Receive or Send
// returns.
StepResult ProgrammerLink::Transfer(XferDirection direction, const std::string& fileName,
                                    int sizeKiB, const std::function<void()>& afterCommand) {
  Ui& ui = sv_.ui;
  Ma1000& device = Device();
  const int totalBlocks = TransferBlocks(sizeKiB);
  int cells = 0;
  TransferWatch watch;
  watch.afterCommand = afterCommand;
  watch.onStart = [&ui] {
    ui.ShowAt("0%", 10, 15, false);
    ui.ShowAt("100%", 68, 15, false);
    ui.ShowAt(std::string(kProgressCells, '\xB0'), 10, 16, false);
    // Goes back to the first cell, so the blocks written later cover the shaded bar from the left.
    ui.GotoXY(10, 16);
  };
  watch.onBlock = [&](int block) {
    // Adds at most one cell per block, at the place where the last write left the cursor. Output
    // from elsewhere during a transfer would break the bar.
    if (ProgressCellDue(block, totalBlocks, cells)) {
      ui.Write("\xDB");
      ++cells;
    }
  };
  const StepResult result = direction == XferDirection::Receive
                                ? device.Receive(sv_.drives, fileName, watch)
                                : device.Send(sv_.drives, fileName, watch);
  if (!result && !device.LastTransfer().trouble.empty()) ui.Write(device.LastTransfer().trouble);
  return result;
}

TypeChoice ProgrammerLink::SelectEpromType(bool forCopy) {
  TypeChoice choice = ChooseEpromType();
  // The window is set only after a type was set, not for a copy, and only for a radio that has
  // one. Its result replaces choice.result before Set is asked again below.
  if (choice.Set() && !forCopy)
    if (const auto window = ImageWindowOf(s_.work.radioType))
      choice.result = Device().SetWindow(*window);
  TypeSelectionEnded(choice.Set());
  return choice;
}

TypeChoice ProgrammerLink::ChooseEpromType() {
  Ui& ui = sv_.ui;
  Ma1000& device = Device();
  TypeChoice choice{device.DeviceSignature()};
  // A signature step that succeeds settles the type without showing the menu.
  if (choice.result) return choice;
  const auto& rows = EpromTypeRows(s_.work.radioType);
  const MenuData menu = EpromTypeMenu(s_.work.radioType);
  MenuAnswer answer{3, false};
  while (!choice.result && !answer.escaped && !abandoned_) {
    answer = RunMenu(ui, answer.item, menu, s_.work.radioType, s_.work.workingList);
    ui.ShowPleaseWait();
    const int item = answer.item;
    // After ESC the loop condition ends the loop; a number outside the rows brings the menu back.
    // The check also guards the index item - 1 below.
    if (answer.escaped || item < 1 || item > static_cast<int>(rows.size())) continue;
    choice.result = device.SelectType(rows[item - 1]);
    // Only a failed READ TYPE is explained; after another failed choice the menu simply returns,
    // on the same item.
    if (item == 1 && !choice.result) {
      ui.ShowAt("   Not able to recognise EPROM type.   ", 12, 10, true);
      ui.ShowAt("       press a key to continue...      ", 12, 11, true);
      ui.WaitKey();
    }
  }
  // Tells ESC in the menu apart from a loop ended by abandoned_.
  choice.left = answer.escaped;
  return choice;
}

void ProgrammerLink::TypeSelectionEnded(bool typeSet) {
  s_.socket.TypeSelected(typeSet);
}

}  // namespace tavir
