#include "operations/eprom_operations.h"

#include <cctype>
#include <cstring>

#include "eprom/image_archive.h"
#include "link/agreed_read.h"
#include "link/programming_run.h"
#include "operations/data_file.h"
#include "screens/files/file_notices.h"
#include "screens/link/link_screens.h"
#include "screens/link/operation_screens.h"
#include "screens/link/programmer_link.h"

namespace tavir {

namespace {

// A data file of more than one image is a whole device read from the programmer: its lower
// half is the part's own. One of a single image knows only the upper window.
bool DataFileIsWholeDevice(StartupState& s, Services& sv) {
  uint64_t size = 0;
  return sv.drives.FileSize(s.epromDataFileName, size) == 0 &&
         size / kRecordSize > static_cast<uint64_t>(kImageRecords);
}

// The screens of a programming run around the device steps it shares with eprom-tool.
class ProgramDeviceScreens : public ProgrammingRunHooks {
 public:
  ProgramDeviceScreens(ProgramState& s, Services& sv, ProgrammerLink& link)
      : s_(s), sv_(sv), link_(link) {}
  bool SelectType(Ma1000&) override { return link_.SelectEpromType(false); }
  void TypeSettled() override { ShowLinkPleaseWait(sv_.ui); }
  void WholeDeviceNeeded() override { ShowWholeDeviceNeeded(sv_.ui); }
  bool BeforeWrite(bool wholeDevice) override {
    if (!wholeDevice && !WriteImageFile(s_, sv_, kWindowImageFile)) {
      fileFailed = true;
      return false;
    }
    if (sv_.archive != nullptr)
      sv_.archive->Keep(s_.eprom.image, s_.work.radioType, ArchiveKind::Burn);
    return true;
  }
  void Sending(bool wholeDevice) override { ShowSendingData(sv_.ui, wholeDevice ? 64 : 32); }
  void Send(Ma1000&, Drives&, const std::string& fileName, int sizeKiB,
            const std::function<void()>& afterCommand) override {
    link_.Send(fileName, sizeKiB, afterCommand);
  }
  void AfterSend() override { EndLinkScreen(sv_.ui); }
  void BeforeProgram() override {
    ShowProgrammingEprom(sv_.ui);
    // From here on the part may change, whatever the programmer answers, and the
    // programmer's answer is always waited for.
    s_.eprom.partReached = true;
    link_.AllowEscape(false);
  }

  bool fileFailed = false;  // "tempy" could not be written: its notice was shown

 private:
  ProgramState& s_;
  Services& sv_;
  ProgrammerLink& link_;
};

}  // namespace

void ReadEprom(ProgramState& s, Services& sv, bool force) {
  Ui& ui = sv.ui;
  s.link.linkOk = true;
  if (s.eprom.imageLoaded && !force) return;
  ShowReadingEprom(ui);
  ShowInsertionPicture(ui);

  {
    ProgrammerLink link(s, sv);
    link.OpenLink();
    Ma1000& device = link.Device();
    device.Wake();
    if (device.Ok()) link.SelectEpromType(false);
    bool fileNoticeShown = false;
    // One load and transfer of the part; the data file of the last read stays whole until
    // a read has been taken.
    auto readOnce = [&]() {
      PartRead read;
      ShowLoadingEprom(ui);
      device.LoadBuffer(Ma1000::LoadFor::Read);
      ShowDownloading(ui);
      link.Receive(ReceivedDataFileName(s.startup.epromDataFileName), 32);
      read.clean = link.LastTransferClean();
      if (device.Ok() && !ReadReceivedDataFile(s, sv, read.bytes)) {
        fileNoticeShown = true;
        device.Fail();
      }
      read.ok = device.Ok();
      return read;
    };
    // A transfer that had to try again may hold a block whose check passed wrongly: it is
    // taken only when another read agrees with it.
    const AgreedRead agreed = ReadUntilAgreed(readOnce);
    s.link.linkOk = device.Ok();
    if (agreed.outcome == AgreedOutcome::Disagreed) {
      s.link.linkOk = false;
      ShowLinkError(ui, "", link.OpenReport());
    } else if (!s.link.linkOk && !fileNoticeShown) {
      // A disk that refused the data is reported as such, not as trouble with the cable.
      if (link.FileError() != 0)
        ShowFileError(ui, s.startup.epromDataFileName, link.FileError());
      else
        ShowLinkError(ui, device.Reply(), link.OpenReport());
    }
    link.CloseLink();
    EndLinkScreen(ui);
  }
  if (s.link.linkOk)
    s.link.linkOk = TakeReceivedDataFile(s, sv);
  else
    DiscardReceivedDataFile(s, sv);
  if (s.link.linkOk) s.link.linkOk = LoadImageFromDataFile(s, sv);
  if (s.link.linkOk && sv.archive != nullptr)
    sv.archive->Keep(s.eprom.image, s.work.radioType, ArchiveKind::Read);
  s.eprom.imageLoaded = s.link.linkOk;
  // Whatever sits in the socket now is unknown: nothing decoded from an earlier EPROM may
  // stand for it.
  if (!s.link.linkOk) s.eprom.epromVerified = false;
}

void ProgramDevice(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  s.eprom.partReached = false;
  // The image is now the one the run built, not the one verified.
  s.eprom.chainStart.reset();
  // The data file and "tempy" are what the programmer receives: one that could not be
  // written whole is never sent.
  if (!WriteDataFile(s, sv)) {
    s.flow.operationFailed = true;
    return;
  }
  ShowInsertionPicture(ui);
  ShowLinkPleaseWait(ui);

  ProgrammerLink link(s, sv);
  link.OpenLink();
  ProgramDeviceScreens screens(s, sv, link);
  const ProgrammingRunInput input{
      Is64KiBClass(s.work.radioType) ? 64 : 32, kWindowImageFile,
      Is64KiBClass(s.work.radioType) && DataFileIsWholeDevice(s.startup, sv)
          ? s.startup.epromDataFileName
          : "",
      s.link.epromTypeSet};
  const ProgrammingRunResult run = RunProgramming(link.Device(), sv.drives, input, screens);
  link.CloseLink();
  // Leaving the type menu with ESC is the operator's own choice, not a fault of the link; a
  // file that could not be made and a blank part refused have had their own notices.
  if (!run.ok && !run.typeLeft && !screens.fileFailed && !run.wholeDeviceNeeded) {
    s.link.epromTypeSet = false;
    ShowLinkError(ui, run.reply, link.OpenReport());
  }
  s.flow.operationFailed = !run.ok;
}

void CopyEprom(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  if (!AskForMasterEprom(ui)) return;

  ProgrammerLink link(s, sv);
  link.OpenLink();
  Ma1000& device = link.Device();
  device.Wake();
  bool escaped = false;
  if (device.Ok()) {
    ShowCopyTypeSelection(ui);
    bool typeOk = true;
    // The operator's ESC in the menu; an abandoned wait fails the loading below instead.
    escaped = link.SelectEpromType(typeOk, true);
  }
  if (!escaped) {
    ShowLoadingToCopy(ui);
    device.LoadBuffer(Ma1000::LoadFor::Copy);
    device.CopySetting();
    if (device.Ok()) {
      ShowCopyInstructions(ui);
      // Only keys pressed while the copies run count here; the key that started the copy
      // is not taken for a request to change the EPROM type. An extended key is read whole
      // and means nothing here.
      int key = 0;
      while (key != 27 && !link.Abandoned()) {
        if (const std::optional<int> pressed = CopyMonitorKey(ui, device.port(), sv.clock))
          key = *pressed;
        if (std::toupper(key) == 'C') {
          key = '~';
          link.SelectEpromType(true);
          ShowCopyInstructions(ui);
        }
        if (std::string message; device.ReadMessage(message)) ShowCopyMessage(ui, message);
      }
    }
    if (!device.Ok()) ShowLinkError(ui, device.Reply(), link.OpenReport());
  }
  link.CloseLink();
  // The master and the copies have been through the socket, and the programmer was set for
  // copies, without a window: PROGRAM EPROM reads whatever part sits there now again, its
  // type and window set, before it programs anything into it. The image, the lists and the
  // operator's work stay for the functions that work on what is in memory.
  s.eprom.copiedSinceRead = true;
  s.link.epromTypeSet = false;
  s.eprom.partReached = false;
  s.eprom.runSent.reset();
}

}  // namespace tavir
