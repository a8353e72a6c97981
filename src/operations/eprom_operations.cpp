#include "operations/eprom_operations.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "eprom/image_archive.h"
#include "screens/link/programmer_link.h"
#include "operations/data_file.h"
#include "screens/files/file_notices.h"

namespace tavir {

namespace {

// The picture is kept in readable box-drawing characters and turned into the console's
// CP437 codes once.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view ch = utf8.substr(i, len);
    char code = '?';
    if (len == 1) {
      code = static_cast<char>(lead);
    } else {
      for (int c = 128; c < 256; ++c)
        if (ch == Cp437ToUtf8(static_cast<uint8_t>(c))) {
          code = static_cast<char>(c);
          break;
        }
    }
    out.push_back(code);
    i += len;
  }
  return out;
}

const std::vector<std::string>& InsertionPicture() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> r = {
        "╔══════════════════════════════════════════════════╗",
        "║                              MA1000 PROGRAMMER   ║",
        "║          █                                       ║",
        "║          GO                  █        █          ║",
        "║                              ▌┌───────────────┐  ║",
        "║ NB: The top two pin positions▌├───────────────┤  ║",
        "║     are not used.            ▀┼─────┬───┬─────┼  ║",
        "║                               ┤     └───┘     ├  ║",
        "║                               ┤   52-83XXX    ├  ║",
    };
    for (int i = 13; i <= 19; ++i)
      r.push_back("║                               ┤               ├  ║");
    r.push_back("║       microcontrol            └───────────────┘  ║");
    r.push_back("║                                                  ║");
    r.push_back("╚══════════════════════════════════════════════════╝");
    for (auto& row : r) row = ToCp437(row);
    return r;
  }();
  return rows;
}

// A data file of more than one image is a whole device read from the programmer: its lower
// half is the part's own. One of a single image knows only the upper window.
bool DataFileIsWholeDevice(ProgramState& s, Services& sv) {
  const auto path = sv.drives.Find(s.epromDataFileName);
  if (!path) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(*path, ec);
  return !ec && size / kRecordSize > static_cast<uintmax_t>(kImageRecords);
}

// A blank 64 KiB part takes the whole device: with only the window known, its image would
// land in the lower half, where the radio never looks.
void ShowWholeDeviceNeeded(Ui& ui) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(" A blank 64k EPROM needs the whole device read first ! ", 12, 10, true);
  ui.ShowAt(" Nothing was programmed. Hit a key to continue...      ", 12, 11, true);
  ui.WaitKey();
}

}  // namespace

void ShowInsertionPicture(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("Make sure EPROM is correctly inserted into the Microcontrol MA1000", 4, 2, false);
  ui.ShowAt("as shown below.", 4, 3, false);
  const auto& rows = InsertionPicture();
  for (size_t i = 0; i < rows.size(); ++i) ui.ShowAt(rows[i], 14, 4 + static_cast<int>(i), true);
  ui.ShowAt(" Hit Return when ready.. ", 26, 23, true);
  ui.CursorOff();
  ui.ReadLine();
  ui.CursorOn();
  ui.ClearWindow();
}

void ShowLinkError(Ui& ui, const std::string& reply, const std::string& openReport) {
  ui.ClearWindow();
  if (reply.size() > 1) {
    ui.ShowAt("MA1000 Error message :-", 2, 19, false);
    // The programmer's own bytes: drawn as glyphs, never acted upon by the terminal.
    ui.ShowDataAt(reply, 2, 20, true);
  }
  ui.ShowAt(" Reset MA1000, check cables and try again.   ", 12, 10, true);
  ui.ShowAt("           Hit a key to continue...          ", 12, 11, true);
  if (!openReport.empty()) ui.ShowAt(openReport, 12, 13, false);
  ui.WaitKey();
}

void ShowCopyInstructions(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("  You may now insert the copy EPROM to program. ", 3, 4, false);
  ui.ShowAt("  When the EPROM is in place, press the GO button ", 3, 5, false);
  ui.ShowAt("  The red LED should flash quickly for 5-10 seconds ", 3, 6, false);
  ui.ShowAt("  then remain on for 20-180 seconds (depending on ", 3, 7, false);
  ui.ShowAt("  EPROM size) on successful completion the MA1000 ", 3, 8, false);
  ui.ShowAt("  will emit a short \"peep\". If a long \"chirp\" sound ", 3, 9, false);
  ui.ShowAt("  is heard an error has ocurred - details of the error ", 3, 10, false);
  ui.ShowAt("  will be shown below. ", 3, 11, false);
  ui.ShowAt("  Repeat the process of replacing the EPROMs with another", 3, 13, false);
  ui.ShowAt("  blank EPROM and push the GO button when ready to make another", 3, 14, false);
  ui.ShowAt("  copy.", 3, 15, false);
  ui.ShowAt("  NOTE: To change EPROM type hit \"C\" ! ", 3, 16, false);
  ui.ShowAt("                 To EXIT hit ESCape...                 ", 3, 18, true);
}

std::string CopyMessageText(const std::string& collected) {
  std::string text = collected;
  if (!text.empty() && text.front() == '~') text.erase(0, 1);
  if (!text.empty() && text.back() == '\'') text.pop_back();
  return text;
}

void CopyMonitorStep(SerialPort* port, Clock& clock, Ui& ui) {
  if (port == nullptr) return;
  uint8_t byte = 0;
  if (!port->ReadByte(byte)) return;
  bool insideMessage = false;
  bool began = false;
  std::string collected;
  const uint32_t start = clock.NowCs();
  for (;;) {
    if (!insideMessage && byte == '\'') {
      insideMessage = true;
      began = true;
      byte = '~';
    } else if (insideMessage && byte == '\'') {
      insideMessage = false;
    }
    if (collected.size() < kReplyLimit) collected.push_back(static_cast<char>(byte));
    if (!insideMessage) break;
    // A message whose closing apostrophe never comes is shown as far as it arrived.
    bool got = false;
    while (!got && clock.NowCs() - start <= kCopyMessageLimitCs)
      got = port->ReadByte(byte) || (port->WaitReadable(10) && port->ReadByte(byte));
    if (!got) break;
  }
  if (!began) return;
  ui.ShowAt(std::string(71, ' '), 2, 20, false);
  ui.ShowDataAt(CopyMessageText(collected), 2, 20, true);
}

void ReadEprom(ProgramState& s, Services& sv, bool force) {
  Ui& ui = sv.ui;
  s.linkOk = true;
  if (s.imageLoaded && !force) return;
  ui.ClearWindow();
  ui.ShowAt(" Reading EPROM ! ", 30, 12, true);
  ShowInsertionPicture(ui);

  std::string reply;
  {
    ProgrammerLink link(s, sv);
    link.OpenLink();
    link.WakeProgrammer(s.linkOk);
    if (s.linkOk) link.SelectEpromType(s.linkOk, false);
    ui.ClearWindow();
    ui.CursorOff();
    ui.ShowAt(" Reading EPROM ! ", 30, 12, true);
    ui.ShowAt(" Loading EPROM  !  ", 30, 20, true);
    link.SendCommand("LB", s.linkOk);
    link.WaitReply(s.linkOk, reply, reply_timeout::kLoadForRead);
    ui.ShowAt("   Downloading  !  ", 30, 20, true);
    link.SendCommand("R", s.linkOk);
    // The data file of the last read stays whole until this one has arrived complete.
    if (s.linkOk) link.ReceiveFile(ReceivedDataFileName(s.epromDataFileName), 32, s.linkOk, reply);
    if (!s.linkOk) {
      // A disk that refused the data is reported as such, not as trouble with the cable.
      if (link.FileError() != 0)
        ShowFileError(ui, s.epromDataFileName, link.FileError());
      else
        ShowLinkError(ui, reply, link.OpenReport());
    }
    link.CloseLink();
    ui.CursorOn();
  }
  if (s.linkOk)
    s.linkOk = TakeReceivedDataFile(s, sv);
  else
    DiscardReceivedDataFile(s, sv);
  if (s.linkOk) s.linkOk = LoadImageFromDataFile(s, sv);
  if (s.linkOk && sv.archive != nullptr) sv.archive->Keep(s.image, s.radioType, ArchiveKind::Read);
  s.imageLoaded = s.linkOk;
  // Whatever sits in the socket now is unknown: nothing decoded from an earlier EPROM may
  // stand for it.
  if (!s.linkOk) s.epromVerified = false;
}

void ProgramDevice(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  s.partReached = false;
  // The data file and "tempy" are what the programmer receives: one that could not be
  // written whole is never sent.
  if (!WriteDataFile(s, sv)) {
    s.operationFailed = true;
    return;
  }
  ShowInsertionPicture(ui);
  ui.ShowPleaseWait();

  bool linkOk = true;
  bool fileFailed = false;
  bool refused = false;  // a failure the program reported itself: no link error screen
  std::string reply;
  ProgrammerLink link(s, sv);
  link.OpenLink();
  link.WakeProgrammer(linkOk);
  bool showErrorScreen = true;
  if (linkOk && !s.epromTypeSet) {
    // Leaving the menu with ESC is the operator's own choice, not a fault of the link.
    if (link.SelectEpromType(linkOk, false)) showErrorScreen = false;
  }
  ui.ShowPleaseWait();
  if (linkOk) {
    link.SendCommand("DB", linkOk);
    bool epromBlank = true;
    std::string blankReply;
    link.WaitReply(epromBlank, blankReply, reply_timeout::kBlankTest);
    linkOk = true;
    if (epromBlank && Is64KiBClass(s.radioType) && !DataFileIsWholeDevice(s, sv)) {
      refused = true;
      linkOk = false;
      ShowWholeDeviceNeeded(ui);
    } else if (epromBlank && Is64KiBClass(s.radioType)) {
      link.SendCommand("I2", linkOk);
      link.SendCommand("0000", linkOk);
      link.WaitReply(linkOk, reply, reply_timeout::kWindow);
      link.SendCommand("I5", linkOk);
      link.SendCommand("FFFF", linkOk);
      link.WaitReply(linkOk, reply, reply_timeout::kWindow);
      if (linkOk && sv.archive != nullptr)
        sv.archive->Keep(s.image, s.radioType, ArchiveKind::Burn);
      link.SendCommand("W", linkOk);
      ui.CursorOff();
      ui.ShowAt("  Sending 64k data to MA1000...   ", 12, 10, true);
      if (linkOk) link.SendFile(s.epromDataFileName, 64, linkOk, reply);
    } else {
      ui.CursorOff();
      ui.ShowAt("  Sending 32k data to MA1000...   ", 12, 10, true);
      if (!WriteImageFile(s, sv, kWindowImageFile)) {
        fileFailed = true;
        linkOk = false;
      }
      if (linkOk && sv.archive != nullptr)
        sv.archive->Keep(s.image, s.radioType, ArchiveKind::Burn);
      link.SendCommand("W", linkOk);
      if (linkOk) link.SendFile(kWindowImageFile, 32, linkOk, reply);
    }
    ui.CursorOn();
    if (linkOk) {
      link.SendCommand("I9", linkOk);
      link.SendCommand("N", linkOk);
      link.WaitReply(linkOk, reply, reply_timeout::kWindow);
      if (linkOk) {
        ui.ClearWindow();
        ui.ShowAt("       Programming EPROM...     ", 12, 10, true);
        // From here on the part may change, whatever the programmer answers, and the
        // programmer's answer is always waited for.
        s.partReached = true;
        link.AllowEscape(false);
        link.SendCommand("PB", linkOk);
        link.WaitReply(linkOk, reply, reply_timeout::kProgram);
      }
    }
  }
  link.CloseLink();
  if (!linkOk && showErrorScreen && !fileFailed && !refused) {
    s.epromTypeSet = false;
    ShowLinkError(ui, reply, link.OpenReport());
  }
  s.operationFailed = !linkOk;
}

void CopyEprom(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  ui.ClearWindow();
  ui.ShowAt("       Insert the master EPROM to COPY       ", 12, 10, true);
  ui.ShowAt("    Hit a key to continue ESCape to exit...  ", 12, 11, true);
  int first = 0;
  bool firstExtended = false;
  ui.ReadKeyCode(first, firstExtended);
  std::string reply;
  if (first == 27 && !firstExtended) return;

  bool linkOk = true;
  ProgrammerLink link(s, sv);
  link.OpenLink();
  link.WakeProgrammer(linkOk);
  bool escaped = false;
  if (linkOk) {
    ui.ClearWindow();
    bool typeOk = true;
    // The operator's ESC in the menu; an abandoned wait fails the loading below instead.
    escaped = link.SelectEpromType(typeOk, true);
  }
  if (!escaped) {
    ui.ClearWindow();
    ui.ShowAt("       Loading EPROM to copy...   ", 12, 10, true);
    link.SendCommand("LB", linkOk);
    link.WaitReply(linkOk, reply, reply_timeout::kLoadForCopy);
    if (linkOk) {
      link.SendCommand("Y96,F5", linkOk);
      link.WaitReply(linkOk, reply, reply_timeout::kCopySetting);
    }
    if (linkOk) {
      ShowCopyInstructions(ui);
      // Only keys pressed while the copies run count here; the key that started the copy
      // is not taken for a request to change the EPROM type. An extended key is read whole
      // and means nothing here.
      int key = 0;
      while (key != 27 && !link.Abandoned()) {
        // One wait on the keyboard and the line together: the monitor sleeps until either
        // has something, and an idle copy wakes once a second.
        if (link.port() != nullptr)
          ui.keyboard().WaitKeyOrLine(*link.port(), kCopyIdleWaitMs);
        else
          sv.clock.Pause(kCopyIdleWaitMs / 10);
        if (ui.KeyPressed()) {
          bool extended = false;
          ui.ReadKeyCode(key, extended);
          if (extended) key = 0;
        }
        if (std::toupper(key) == 'C') {
          key = '~';
          link.SelectEpromType(linkOk, true);
          ShowCopyInstructions(ui);
        }
        CopyMonitorStep(link.port(), sv.clock, ui);
      }
    }
    if (!linkOk) ShowLinkError(ui, reply, link.OpenReport());
  }
  link.CloseLink();
}

}  // namespace tavir
