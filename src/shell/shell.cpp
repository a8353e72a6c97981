/*
 * Runs the programmer from its first screen to its end: startup settings, a reset of the working
 * state with the banner and the model question, then SELECT FUNCTION until the operator leaves.
 * The menus are built from tables that pair each row with its handler, so the row drawn and the
 * action taken come from one place. Handlers meet only in ProgramState: most first bring the EPROM
 * in the socket into memory, then go on when linkOk and the socket's verified state allow it. The
 * reset runs again after a successful programming and for a new radio, with two skip flags
 * choosing which questions are repeated.
 */
#include "shell/shell.h"

#include <cctype>
#include <cstdio>

#include "link/serial_settings.h"
#include "operations/decode_eprom.h"
#include "operations/eprom_operations.h"
#include "operations/program_eprom.h"
#include "operations/verify.h"
#include "screen/overrun_guard.h"
#include "screens/channels/channel_validation.h"
#include "screens/config/configuration_menu.h"
#include "screens/entry/channel_entry.h"
#include "screens/eprom/decoding.h"
#include "screens/eprom/information.h"
#include "screens/eprom/programming.h"
#include "screens/files/file_dialog.h"
#include "screens/print/print_channels.h"
#include "state/main_menu_items.h"

namespace tavir {

// Only a lock that is Busy refuses the directory; with any other outcome of Take the program
// starts. The refusal text is written only when false is returned, and main prints it as it
// stands, so it carries its own line ends.
bool TakeWorkingDirectory(DirectoryLock& lock, const std::string& directory, std::string& refusal) {
  const std::string path = directory + "/" + kWorkingDirectoryLock;
  if (lock.Take(path) != DirectoryLock::Outcome::Busy) return true;
  const pid_t holder = lock.Holder();
  // A holder of 0 or less is no process number, and the bracketed part is then left out.
  refusal = "programmer: the directory " + directory + "\nis in use by another programmer" +
            (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
            ".\nEach MA1000 needs a directory of its own: start this programmer in another one.\n";
  return false;
}

// Exactly two characters, so "b:" and "B:" pass while "b", "b:\" and "k:" do not.
// PrepareChannelDrive relies on this check when it takes the first character.
bool IsDriveParameter(const std::string& p) {
  return p.size() == 2 && p[1] == ':' &&
         ((p[0] >= 'a' && p[0] <= 'j') || (p[0] >= 'A' && p[0] <= 'J'));
}

// The order matters: Startup writes its messages into the frame drawn first, ResetState settles
// the model, and MainLoop builds its menu from that model. An InputClosed thrown on the way passes
// through to main, which stops the terminal itself.
int Main(ProgramState& s, Services& sv, const std::vector<std::string>& parameters) {
  sv.ui.DrawFrame();
  Startup(s, sv, parameters);
  ResetState(s, sv);
  MainLoop(s, sv);
  sv.ui.ResetToFullScreen();
  return 0;
}

void Startup(ProgramState& s, Services& sv, const std::vector<std::string>& parameters) {
  s.startup.serial = SerialSettings{9600, 1};
  LoadSerialSettings(s, sv);
  // 0xFF is what an erased EPROM byte reads, so a buffer not yet filled looks like a blank part.
  s.eprom.image.assign(kImageBufferSize, 0xFF);
  s.flow.overrunGuard = '*';
  // Both questions are asked in the first ResetState; later the handlers set these flags before
  // they call it again.
  s.flow.skipBanner = false;
  s.flow.skipTypeQuestion = false;
  s.eprom.epromFull = false;
  s.flow.fileDialogMode = DialogSelectFile;

  s.startup.parameterCount = static_cast<int>(parameters.size());
  s.startup.channelDrive = parameters.empty() ? "" : parameters[0];
  // A longer name is cut without a message: "channels-2.data" has 15 characters and becomes
  // "channels-2.dat". SelectTcvrType turns this parameter into the data file name.
  s.startup.dataFileParameter = parameters.size() >= 2 ? parameters[1].substr(0, 14) : "";
  s.startup.globalConfigDrive = parameters.size() >= 3 ? parameters[2] : "";
  s.startup.driveInvalid = false;
  if (!parameters.empty()) {
    if (IsDriveParameter(parameters[0])) {
      PrepareChannelDrive(s, sv);
    } else {
      // A bad drive is reported but does not end the program; driveInvalid then keeps the disk
      // space message below from following it.
      sv.ui.WriteLine("Drive specified in command line is not valid !");
      s.startup.driveInvalid = true;
    }
  }
  const int64_t free = FreeSpace(s, sv);
  if (!s.startup.driveInvalid && free < 70) {
    if (!parameters.empty())
      sv.ui.WriteLine("Insufficient Disk Space on drive " + parameters[0] + " to run programmer !");
    else
      sv.ui.WriteLine("Insufficient Disk Space on default drive to run programmer !");
    sv.ui.WriteLine("Delete Some Channel Files or Use a New Disk.");
  }
  s.work.workingList.NewList();
  s.eprom.epromList.NewList();
}

// Makes CHANS the current directory of the named drive, creating it if need be. For "b:" with C as
// the default drive the steps are B:\, create B:\CHANS, enter B:\CHANS. The parameter must not be
// empty, which Startup ensures by checking it with IsDriveParameter first.
void PrepareChannelDrive(ProgramState& s, Services& sv) {
  const char letter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(s.startup.channelDrive[0])));
  const char previous = sv.drives.DefaultDrive();
  // Naming the default drive changes nothing: its current directory stays where it is and no CHANS
  // is made.
  if (letter == previous) return;
  const std::string drive = std::string(1, letter) + ":";
  sv.drives.ChDir(drive + "\\");
  sv.drives.MkDir(drive + "\\CHANS");  // an existing directory is fine
  sv.ui.WriteLine();
  sv.drives.ChDir(drive + "\\CHANS");
  // The program goes on from the drive it started on; only the current directory of the named
  // drive is meant to differ afterwards.
  sv.drives.SetDefaultDrive(previous);
}

// Drives are numbered from 1, with 0 for the default drive: "c:" gives 'C' - 'A' + 1 = 3. An empty
// parameter, or one whose first letter lies outside A to J, also gives 0.
int64_t FreeSpace(ProgramState& s, Services& sv) {
  int drive = 0;
  if (!s.startup.channelDrive.empty()) {
    const char c =
        static_cast<char>(std::toupper(static_cast<unsigned char>(s.startup.channelDrive[0])));
    if (c >= 'A' && c <= 'J') drive = c - 'A' + 1;
  }
  return sv.drives.FreeBytes(drive);
}

// Clears the lists, the configuration and what is known of the socket, but not the model, the
// serial settings or the data file name. That is why a reset that skips the type question carries
// on with the same radio.
void ResetState(ProgramState& s, Services& sv) {
  sv.ui.ShowPleaseWait();
  s.work.workingList.NewList();
  s.eprom.epromList.NewList();
  s.work.configuration.channelsDeleted = false;
  s.flow.operationFailed = false;
  s.socket.Reset();
  s.link.linkOk = false;
  s.eprom.chainStart.reset();
  s.work.configuration.epromDecoded = false;
  s.work.configuration.configFromFile = false;
  ResetConfiguration(s.work.configuration);
  s.eprom.epromVersion = "      ";
  s.work.currentFileName = " ";
  s.work.configuration.orderNumber = std::string(20, '-');
  s.work.configuration.serialNumber = std::string(10, '-');
  // SELECT FUNCTION opens on its first row after a reset; a handler that wants another row must
  // set it after this call.
  s.flow.menuChoice = 1;
  if (!s.flow.skipBanner) ShowBanner(s, sv);
  if (!s.flow.skipTypeQuestion) SelectTcvrType(s, sv);
  // These come last so that nothing done above, by ResetConfiguration or by the model question, is
  // left standing as a change of the operator's.
  s.work.configuration.generalChanged = false;
  s.work.configuration.twoToneChanged = false;
  s.work.configuration.deletedChannels.clear();
}

namespace {

// Where the banner draws: its lines in one column, the version and date on the third line.
constexpr int kBannerColumn = 21;
constexpr int kBannerPressRow = 8;
constexpr int kBannerFirstRow = 10;
// Each text starts where the one before it ends: " PC Version " has 12 characters, 21 + 12 = 33,
// and "  MA1000 Ver. " has 14, 40 + 14 = 54. That leaves 7 columns for the version text; a longer
// one would be overwritten by the MA1000 label.
constexpr int kVersionColumn = 33;
constexpr int kMa1000Column = 40;
constexpr int kDateColumn = 54;
constexpr int kWaitRow = 2;  // the message line
constexpr int kLineStart = 1;

// Pads with a blank, not a zero, so 7 becomes " 7". The width is a minimum, so a four-digit year
// comes out whole.
std::string Width2(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", v);
  return buf;
}

}  // namespace

void ShowBanner(ProgramState&, Services& sv) {
  DateTime stamp;
  // Without a stamp of the program file the banner shows today's date instead.
  if (!ProgramFileStamp(stamp)) stamp = sv.clock.Now();
  Ui& ui = sv.ui;
  ui.ShowAt("      Press  <RETURN> to Continue          ", kBannerColumn, kBannerPressRow, false);
  ui.ShowAt("     TAVIR OPTION 437HX PROGRAMMER         ", kBannerColumn, kBannerFirstRow, true);
  ui.ShowAt(" for 7340/7370 Series SSB TRANSCEIVERS.    ", kBannerColumn, kBannerFirstRow + 1,
            true);
  ui.ShowAt(" PC Version ", kBannerColumn, kBannerFirstRow + 2, true);
  ui.ShowAt(VersionText(), kVersionColumn, kBannerFirstRow + 2, true);
  ui.ShowAt("  MA1000 Ver. ", kMa1000Column, kBannerFirstRow + 2, true);
  ui.ShowAt(Width2(stamp.day) + "/" + Width2(stamp.month) + "/" + Width2(stamp.year), kDateColumn,
            kBannerFirstRow + 2, true);
  ui.NormalVideo();
  for (;;) {
    int code = 0;
    bool extended = false;
    ui.ReadKeyCode(code, extended);
    // Ordinary and extended keys share the code range, so the flag is checked as well; every other
    // key, ESC included, is ignored.
    if (code == scan::Return && !extended) break;
  }
  // The 77 blanks wipe the message line first, as " Wait." is too short to cover what stood there.
  ui.ShowAt(std::string(77, ' '), kLineStart, kWaitRow, false);
  ui.ShowAt(" Wait.", kLineStart, kWaitRow, false);
}

// The information screen needs a successful decode; the outcome is returned either way.
EpromDecode DecodeAndShowInformation(ProgramState& s, Services& sv) {
  ShowDecodingPleaseWait(sv.ui);
  const EpromDecode decode = DecodeEprom(s, sv);
  if (decode.decoded) ShowEpromInformation(s, sv, decode.info);
  return decode;
}

// A failed verification does not stop the decode, which may still recover channels.
// operationFailed is read only after both steps, so the socket counts as verified only if it is
// clear by then; MainLoop clears it before each handler.
void VerifyAndDecode(ProgramState& s, Services& sv, bool showResult, bool show) {
  VerifyEprom(s, sv, showResult);
  if (show)
    DecodeAndShowInformation(s, sv);
  else
    DecodeEprom(s, sv);
  s.socket.Verified(!s.flow.operationFailed);
}

// Brings the part in the socket into memory for the given item, doing no more than is needed. It
// returns nothing: callers look at linkOk and epromVerified afterwards, and after a failed read
// nothing is verified or decoded here.
void EnsureEpromKnown(ProgramState& s, Services& sv, MainMenuItem item) {
  const bool reads = s.socket.MustReadFirst(item);
  if (!reads && s.socket.epromVerified()) return;
  // Once an image was decoded the lists and the configuration are the operator's work. The
  // same image is verified again but not decoded again (a decode resets the EPROM's channels
  // in workingList and would undo the edits); a part read again after a failed read or
  // programming gives only its own description.
  const bool workStands = s.socket.imageDecoded();
  // Both flags are fixed before ReadEprom, which may change the socket's state. With no image
  // decoded yet, the part is verified and decoded in full. With one decoded, a fresh read (reads
  // true) gets a verify and DecodeEpromPart, and the same image (reads false) only a verify.
  const bool sameImage = !reads && workStands;
  ReadEprom(s, sv, reads);
  if (s.link.linkOk) {
    if (workStands) {
      VerifyEprom(s, sv, false);
      if (!sameImage) DecodeEpromPart(s, sv);
      s.socket.Verified(!s.flow.operationFailed);
    } else {
      VerifyAndDecode(s, sv, false, false);
    }
    ApplyLimits(s.work);
  }
}

void EnsurePartForProgramming(ProgramState& s, Services& sv) {
  EnsureEpromKnown(s, sv, ItemProgramEprom);
}

namespace {

// What each item of SELECT FUNCTION does; true when the program ends.
bool SelectFileItem(ProgramState& s, Services& sv) {
  EnsureEpromKnown(s, sv, ItemSelectFile);
  if (s.link.linkOk && s.socket.epromVerified()) {
    s.flow.fileDialogMode = DialogSelectFile;
    FileDialog(s, sv);
    // The file's channels are added to those in memory, so the whole list is checked, whatever the
    // operator did in the dialog. A list that fails must pass through CHANNEL ENTRY before it is
    // offered for saving.
    if (ChannelsFailValidation(s.work, sv, s.work.workingList)) {
      // ChannelEntry leaves fileDialogMode at SAVE FILE TO for this FileDialog.
      ChannelEntry(s, sv);
      FileDialog(s, sv);
    }
  }
  return false;
}

// Calls ReadEprom directly, since EnsureEpromKnown would return at once for a part already
// verified and show no result. The decode is a full one, so it resets the EPROM's channels in
// workingList.
bool VerifyEpromItem(ProgramState& s, Services& sv) {
  ReadEprom(s, sv, s.socket.MustReadFirst(ItemVerifyEprom));
  if (s.link.linkOk) {
    VerifyAndDecode(s, sv, true, false);
    ApplyLimits(s.work);
  }
  return false;
}

// Takes the same path as VERIFY EPROM, but shows the decoded information in place of the
// verification result.
bool ReadEpromItem(ProgramState& s, Services& sv) {
  ReadEprom(s, sv, s.socket.MustReadFirst(ItemReadEprom));
  if (s.link.linkOk) {
    VerifyAndDecode(s, sv, false, true);
    ApplyLimits(s.work);
  }
  return false;
}

bool ProgramEpromItem(ProgramState& s, Services& sv) {
  EnsurePartForProgramming(s, sv);
  // The channel check stands first in the condition, so it runs even when the link has failed.
  if (!ChannelsFailValidation(s.work, sv, s.work.workingList) && s.link.linkOk &&
      s.socket.epromVerified()) {
    ProgramEprom(s, sv);
    sv.ui.ClearWindow();
    // After a success the lists are emptied and the menu returns for the same model, without
    // banner or type question. After a failure the channels and settings stay in memory for
    // another attempt.
    if (!s.flow.operationFailed) {
      ShowProgrammingCompleted(sv.ui);
      s.flow.skipBanner = true;
      s.flow.skipTypeQuestion = true;
      ResetState(s, sv);
    }
  }
  // Must follow ResetState, which puts the choice back to 1; the menu thus reopens on PROGRAM
  // EPROM whatever the outcome.
  s.flow.menuChoice = ItemProgramEprom;
  return false;
}

bool ConfigurationItem(ProgramState& s, Services& sv) {
  EnsureEpromKnown(s, sv, ItemConfiguration);
  if (s.link.linkOk && s.socket.epromVerified()) ConfigurationMenu(s, sv);
  return false;
}

bool CopyEpromItem(ProgramState& s, Services& sv) {
  CopyEprom(s, sv);
  return false;
}

bool ChannelEntryItem(ProgramState& s, Services& sv) {
  EnsureEpromKnown(s, sv, ItemChannelEntry);
  // Parts of an older format fail verification although their channels can be recovered; without
  // the second test those channels could not be edited.
  if (s.link.linkOk && (s.socket.epromVerified() || s.eprom.olderFormatDecoded)) {
    ChannelEntry(s, sv);
    FileDialog(s, sv);
  }
  return false;
}

bool NewFileRadioItem(ProgramState& s, Services& sv) {
  sv.ui.ErrorBeep();
  // The banner is left out, but the model is asked again, which is the purpose of this item.
  s.flow.skipBanner = true;
  s.flow.skipTypeQuestion = false;
  ResetState(s, sv);
  s.eprom.epromVersion = "      ";
  return false;
}

bool PrintChannelsItem(ProgramState& s, Services& sv) {
  EnsureEpromKnown(s, sv, ItemPrintChannels);
  if (s.link.linkOk && s.socket.epromVerified()) PrintChannels(s, sv);
  return false;
}

bool ExitProgramItem(ProgramState&, Services&) {
  return true;
}

}  // namespace

void MainLoop(ProgramState& s, Services& sv) {
  CheckOverrunGuard(s.flow, sv);
  for (;;) {
    sv.ui.ClearWindow();
    // Rebuilt on each turn because NEW FILE/RADIO may have changed the model, on which the help
    // texts depend.
    const std::vector<MainMenuEntry> entries = MainMenuEntries(s.work.radioType);
    const MenuAnswer answer = MainMenu(s, sv);
    // Cleared before the handler runs, so a failure left by the previous item cannot count against
    // this one.
    s.flow.operationFailed = false;
    const MainMenuEntry* chosen = ChosenEntry(entries, answer);
    // ESC ends the program just as EXIT PROGRAM does, whose handler is the one that returns true.
    // An answer that matches no entry only brings the menu back.
    if (answer.escaped || (chosen != nullptr && chosen->handler(s, sv))) {
      sv.ui.CursorOn();
      return;
    }
  }
}

std::vector<MainMenuEntry> MainMenuEntries(RadioType type) {
  const std::string model = ModelName(type);
  std::vector<std::string> readHelp = {
      "Reads in and decodes a previously programmed EPROM into memory, to save",
      "this to a file, view and edit the channels as required in CHANNEL ENTRY",
      "and save to a file upon leaving CHANNEL ENTRY.",
      "The file will be named, (in channel entry), as \"PROMFILE\".",
      "NOTE: The EPROM file will be verified first but the decode process will",
      "      continue if possible even if the verification process fails."};
  if (HasShortChannelNumbers(type)) {
    readHelp.push_back(
        "Verification WILL fail with Pre-Issue 3.0 EPROMS but the decode process will");
    readHelp.push_back("recover the channel frequencies and most options.");
  }
  return {
      {ItemSelectFile,
       " [ SELECT FILE   ]",
       {"Selects a previously stored channel file for loading.",
        "This procedure will ADD the channels stored in the file to the current",
        "set of channels in memory and REPLACE the configuration settings with",
        "those stored in the channel file."},
       SelectFileItem},
      {ItemVerifyEprom,
       " [ VERIFY EPROM  ]",
       {"Checks that the eprom file is a valid " + model + " file.",
        "If there is a problem, please write down the error message reported",
        "to aid in diagnosis."},
       VerifyEpromItem},
      {ItemReadEprom, " [ READ EPROM    ]", readHelp, ReadEpromItem},
      {ItemProgramEprom,
       " [ PROGRAM EPROM ]",
       {"Programs the " + model + " EPROM."},
       ProgramEpromItem},
      {ItemConfiguration,
       " [ CONFIGURATION ]",
       {"Allows editing of the configuration options.",
        "Note: 1/ Help is included in this function.",
        "      2/ Reading Two Tone frequencies may contain a round off error",
        "         of up to 2Hz."},
       ConfigurationItem},
      {ItemCopyEprom,
       " [ COPY EPROM    ]",
       {"Copies the EPROM placed in socket 1 to any number from 1 to 4 other", "EPROMS.",
        "NB: The sockets must be filled from left to right, ie. the lower numbers", "    first.",
        "ie. To copy 2 EPROMs the blank EPROMS must be placed in sockets 1 and 2."},
       CopyEpromItem},
      {ItemChannelEntry,
       " [ CHANNEL ENTRY ]",
       {"Allows the operator to enter, edit and save channels and channel files.",
        "Channels may be inserted or deleted. More detailed help is available within",
        "CHANNEL ENTRY."},
       ChannelEntryItem},
      {ItemNewFileRadio,
       " [ NEW FILE/RADIO]",
       {"Allows you to change the type of radio you wish to configure.",
        "WARNING: This process will reset the program to the \"normal\" state.",
        "ie. The current list of channels in memory will be cleared and",
        "all configuration settings will revert to the default."},
       NewFileRadioItem},
      {ItemPrintChannels,
       " [ PRINT CHANNELS]",
       {"Prints the channels entered. "},
       PrintChannelsItem},
      {ItemExitProgram,
       " [ EXIT PROGRAM  ]",
       {"Exits the 437HX programmer software to the operating system."},
       ExitProgramItem},
  };
}

MenuData MainMenuData(RadioType type) {
  return MenuDataOf(MainMenuEntries(type), "SELECT FUNCTION ");
}

MenuAnswer MainMenu(ProgramState& s, Services& sv) {
  const MenuAnswer answer = RunMenu(sv.ui, s.flow.menuChoice, MainMenuData(s.work.radioType),
                                    s.work.radioType, s.work.workingList);
  // Kept after ESC too, so the menu next opens on the row where it was left.
  s.flow.menuChoice = answer.item;
  return answer;
}

// Sorts the models by their menu row, which counts from 1: row 3 goes to index 2. The rows must
// run from 1 to the number of models with none repeated, as a higher one would be written past the
// end of the vector.
std::vector<RadioType> TcvrTypeOrder() {
  std::vector<RadioType> types(AllModels().size());
  for (const RadioModel& model : AllModels()) types[model.typeMenuRow - 1] = model.type;
  return types;
}

MenuData TcvrTypeMenuData() {
  MenuData m;
  m.mode = 0;
  m.title = "SELECT TCVR TYPE ";
  for (RadioType t : TcvrTypeOrder()) {
    const std::string model = ModelName(t);
    std::vector<std::string> help = {
        "Select " + model + " mode - sets the 437HX software to program an EPROM for the",
        model + "."};
    if (Model(t).hasOptionH) help.push_back("NOTE: This selection includes the Option H version.");
    std::string label = " [ " + model;
    // Pads to 17 so that the bracket closes in column 18, as in " [ Change SETUP  ]". After the
    // leading " [ " 14 characters remain for the model name; a longer one would be cut.
    label.resize(17, ' ');
    m.Add(label + "]", help);
  }
  // Must stay the last row: SelectTcvrType recognises it as the number of models plus one.
  m.Add(" [ Change SETUP  ]",
        {"Sets baud rate and COM port for serial communications EPROM to the", "programmer."});
  return m;
}

void SelectTcvrType(ProgramState& s, Services& sv) {
  const MenuData m = TcvrTypeMenuData();
  const std::vector<RadioType> types = TcvrTypeOrder();
  const int setupRow = static_cast<int>(types.size()) + 1;
  for (;;) {
    const MenuAnswer answer = RunMenu(sv.ui, 1, m, s.work.radioType, s.work.workingList);
    if (answer.escaped) continue;  // the model must be chosen
    if (answer.item >= 1 && answer.item < setupRow) {
      s.work.radioType = types[answer.item - 1];
      break;
    }
    // After the setup the loop asks for the model again, since only a model row leaves it.
    if (answer.item == setupRow) SerialSetup(s, sv);
  }
  // Needs the new model in place, as ApplyLimits works on the state that holds it.
  ApplyLimits(s.work);
  s.eprom.chainStart.reset();
  s.startup.epromDataFileName =
      s.startup.parameterCount >= 2 ? s.startup.dataFileParameter : "eprom.dat";
}

// Any port other than 1 reads as COM2. Settings of 9600 baud on port 1 give "CURRENT SELECTION IS
// COM1 AT 9600 BAUD, ESC to Exit".
std::string SerialSetupTitle(const SerialSettings& settings) {
  const std::string port = settings.comPort == 1 ? "COM1" : "COM2";
  return "CURRENT SELECTION IS " + port + " AT " + std::to_string(settings.baudRate) +
         " BAUD, ESC to Exit";
}

std::vector<SerialSetupEntry> SerialSetupEntries() {
  // The handlers capture their number by value because they outlive this function. Each sets one
  // field and leaves the other, so port and baud rate are chosen independently.
  auto port = [](int n) { return [n](SerialSettings& serial) { serial.comPort = n; }; };
  auto baud = [](int rate) { return [rate](SerialSettings& serial) { serial.baudRate = rate; }; };
  return {
      {1,
       " [ COM1:        ]",
       {"Use COM1: port to communicate to the serial programmer."},
       port(1)},
      {2,
       " [ COM2:        ]",
       {"Use COM2: port to communicate to the serial programmer."},
       port(2)},
      {3,
       " [  2400 baud   ]",
       {"Use 2400 baud to communicate to the serial programmer."},
       baud(2400)},
      {4,
       " [  4800 baud   ]",
       {"Use 4800 baud to communicate to the serial programmer."},
       baud(4800)},
      {5,
       " [  9600 baud   ]",
       {"Use 9600 baud to communicate to the serial programmer."},
       baud(9600)},
      {6,
       " [ 19200 baud   ]",
       {"Use 19200 baud to communicate to the serial programmer."},
       baud(19200)},
  };
}

void SerialSetup(ProgramState& s, Services& sv) {
  const std::vector<SerialSetupEntry> entries = SerialSetupEntries();
  int16_t first = 1;
  for (;;) {
    // Built anew on each pass so that the title shows the choice just made. Several choices can
    // follow one another, such as COM2 and then 19200 baud, until ESC leaves and the result is
    // saved once.
    const MenuData m = MenuDataOf(entries, SerialSetupTitle(s.startup.serial));
    const MenuAnswer answer = RunMenu(sv.ui, first, m, s.work.radioType, s.work.workingList);
    if (answer.escaped) break;
    first = answer.item;
    if (const SerialSetupEntry* chosen = ChosenEntry(entries, answer))
      chosen->handler(s.startup.serial);
  }
  SaveSerialSettings(s, sv);
}

// If the write fails, the settings still hold for this run, as they stay in the state.
void SaveSerialSettings(ProgramState& s, Services& sv) {
  sv.drives.WriteAll(kSerialSettingsFile,
                     SerialSettingsBytes(s.startup.serial));  // errors are not shown
}

void LoadSerialSettings(ProgramState& s, Services& sv) {
  s.startup.serial = ReadSerialSettings(sv.drives);
}

}  // namespace tavir
