#include "operations/eprom_operations.h"

#include <cctype>
#include <cstring>

#include "eprom/image_archive.h"
#include "link/copy_run.h"
#include "link/programming_run.h"
#include "link/read_run.h"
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
         ImageOffsetInData(static_cast<size_t>(size / kRecordSize) * kRecordSize) != 0;
}

// The screens of a programming run around the device steps it shares with eprom-tool.
class ProgramDeviceScreens : public ProgrammingRunHooks {
 public:
  ProgramDeviceScreens(ProgramState& s, Services& sv, ProgrammerLink& link)
      : s_(s), sv_(sv), link_(link) {}
  TypeChoice SelectType(Ma1000&) override { return link_.SelectEpromType(false); }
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
  StepResult Send(Ma1000&, Drives&, const std::string& fileName, int sizeKiB,
                  const std::function<void()>& afterCommand) override {
    return link_.Send(fileName, sizeKiB, afterCommand);
  }
  void AfterSend() override { EndLinkScreen(sv_.ui); }
  void BeforeProgram() override {
    ShowProgrammingEprom(sv_.ui);
    // From here on the part may change, whatever the programmer answers, and the
    // programmer's answer is always waited for.
    s_.socket.ProgramCommandSent();
    link_.AllowEscape(false);
  }

  bool fileFailed = false;  // "tempy" could not be written: its notice was shown

 private:
  ProgramState& s_;
  Services& sv_;
  ProgrammerLink& link_;
};

// The screens of READ EPROM around the read run it shares with eprom-tool: the type menu,
// the loading and downloading screens and the progress bar; each transfer goes into the
// received data file, and the data file of the last read stays whole until a read is taken.
class ReadEpromScreens : public ReadRunHooks {
 public:
  ReadEpromScreens(ProgramState& s, Services& sv, ProgrammerLink& link)
      : s_(s), sv_(sv), link_(link) {}
  TypeChoice SelectType(Ma1000&) override { return link_.ChooseEpromType(); }
  void TypeSettled(bool typeSet) override {
    if (selecting_) link_.TypeSelectionEnded(typeSet);
  }
  void Starting(ReadStep step, int) override {
    if (step == ReadStep::DeviceType) selecting_ = true;
    if (step == ReadStep::Load) ShowLoadingEprom(sv_.ui);
    if (step == ReadStep::Transfer) ShowDownloading(sv_.ui);
  }
  StepResult Receive(Ma1000&, int) override {
    return link_.Receive(ReceivedDataFileName(s_.startup.epromDataFileName), 32);
  }
  bool TakeBytes(std::vector<uint8_t>& bytes) override {
    return ReadReceivedDataFile(s_, sv_, bytes);
  }

 private:
  ProgramState& s_;
  Services& sv_;
  ProgrammerLink& link_;
  bool selecting_ = false;  // the type selection ran (after a wake-up that answered)
};

// The screens of COPY EPROM around the device steps it shares with eprom-tool copy.
class CopySetupScreens : public CopyRunHooks {
 public:
  CopySetupScreens(Ui& ui, ProgrammerLink& link) : ui_(ui), link_(link) {}
  TypeChoice SelectType(Ma1000&) override {
    ShowCopyTypeSelection(ui_);
    // A failed choice is the menu's business, not the conversation's: the conversation goes
    // on to the loading. The operator's ESC in the menu ends the copy; an abandoned wait
    // fails the loading.
    return TypeChoice{StepResult{}, link_.SelectEpromType(true).left};
  }
  void Starting(CopyStep step) override {
    if (step == CopyStep::Load) ShowLoadingToCopy(ui_);
  }

 private:
  Ui& ui_;
  ProgrammerLink& link_;
};

}  // namespace

void ReadEprom(ProgramState& s, Services& sv, bool force) {
  Ui& ui = sv.ui;
  s.link.linkOk = true;
  if (s.socket.imageLoaded() && !force) return;
  ShowReadingEprom(ui);
  ShowInsertionPicture(ui);

  {
    ProgrammerLink link(s, sv);
    link.OpenLink();
    Ma1000& device = link.Device();
    ReadEpromScreens screens(s, sv, link);
    const ReadRunResult run =
        RunRead(device, ReadRunInput{ImageWindowOf(s.work.radioType)}, screens);
    s.link.linkOk = run.ok;
    // The replies of the type selection are its own: none of them is shown.
    const bool inSelection =
        run.failedAt == ReadStep::DeviceType || run.failedAt == ReadStep::Window;
    if (run.failedAt == ReadStep::Disagreed) {
      ShowLinkError(ui, "", link.OpenReport());
    } else if (!s.link.linkOk && run.failedAt != ReadStep::Bytes) {
      // A disk that refused the data is reported as such, not as trouble with the cable.
      if (link.FileError() != 0)
        ShowFileError(ui, s.startup.epromDataFileName, link.FileError());
      else
        ShowLinkError(ui, inSelection ? std::string() : device.Reply(), link.OpenReport());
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
  // One that failed leaves whatever sits in the socket now unknown: nothing decoded from an
  // earlier EPROM may stand for it.
  s.socket.Read(s.link.linkOk);
}

void ProgramDevice(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  s.socket.RunStarts();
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
      EpromSizeKiB(s.work.radioType), kWindowImageFile,
      PartBytes(s.work.radioType) == kWholePartBytes && DataFileIsWholeDevice(s.startup, sv)
          ? s.startup.epromDataFileName
          : "",
      s.socket.epromTypeSet()};
  const ProgrammingRunResult run = RunProgramming(link.Device(), sv.drives, input, screens);
  link.CloseLink();
  // Leaving the type menu with ESC is the operator's own choice, not a fault of the link; a
  // file that could not be made and a blank part refused have had their own notices.
  if (!run.ok && !run.typeLeft && !screens.fileFailed && !run.wholeDeviceNeeded) {
    s.socket.LinkLost();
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
  CopySetupScreens screens(ui, link);
  const CopyRunResult run = PrepareCopies(device, screens);
  bool linkOk = run.ok;
  // The reply the link error screen shows; a type selection's replies are its own.
  std::string reply = device.Reply();
  if (!run.typeLeft) {
    if (run.ok) {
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
          // Once a selection has failed, the conversation asks nothing more of the programmer.
          if (linkOk && !link.SelectEpromType(true).Set()) {
            linkOk = false;
            reply.clear();
          }
          ShowCopyInstructions(ui);
        }
        if (std::string message; device.ReadMessage(message)) ShowCopyMessage(ui, message);
      }
    }
    if (!linkOk) ShowLinkError(ui, reply, link.OpenReport());
  }
  link.CloseLink();
  // The master and the copies have been through the socket, and the programmer was set for
  // copies, without a window: PROGRAM EPROM reads whatever part sits there now again, its
  // type and window set, before it programs anything into it. The image, the lists and the
  // operator's work stay for the functions that work on what is in memory.
  s.socket.Copied();
}

}  // namespace tavir
