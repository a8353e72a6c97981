// The program shell: start-up, the state reset, the banner, the main menu and its loop,
// the transceiver model question and the serial settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "operations/decode_eprom.h"
#include "platform/directory_lock.h"
#include "screen/menu.h"
#include "screen/services.h"
#include "state/main_menu_items.h"
#include "state/program_state.h"

namespace tavir {

// The lock file in the working directory that keeps a second programmer out of it; it stays
// there when the program ends.
inline constexpr char kWorkingDirectoryLock[] = "programmer.lck";
// Takes the working directory (directory, the absolute path of it) for this programmer
// alone. False, with what to tell the user, when another programmer works there: two would
// share its EPROM data file and the files of the transfers. A directory that takes no lock
// file (read-only) is worked in unlocked.
bool TakeWorkingDirectory(DirectoryLock& lock, const std::string& directory, std::string& refusal);

// The whole program body for the given command-line parameters (program name excluded).
int Main(ProgramState& s, Services& sv, const std::vector<std::string>& parameters);

void Startup(ProgramState& s, Services& sv, const std::vector<std::string>& parameters);
void PrepareChannelDrive(ProgramState& s, Services& sv);
int64_t FreeSpace(ProgramState& s, Services& sv);
void ResetState(ProgramState& s, Services& sv);
void ShowBanner(ProgramState& s, Services& sv);
// The preamble of a menu function that needs the EPROM known: the part is read first when
// PartInSocket::MustReadFirst says so for item, and an image not verified yet is verified
// (and decoded, or only the part's description taken when the operator's work stands).
void EnsureEpromKnown(ProgramState& s, Services& sv, MainMenuItem item);
// The preamble of PROGRAM EPROM: EnsureEpromKnown for it (after a copy the part is read again).
void EnsurePartForProgramming(ProgramState& s, Services& sv);
// READ EPROM's decode: the please-wait notice, DecodeEprom, and the information screen when
// the image was decoded.
EpromDecode DecodeAndShowInformation(ProgramState& s, Services& sv);
// VerifyEprom (its success reported with showResult), then DecodeEprom, with show through
// DecodeAndShowInformation.
void VerifyAndDecode(ProgramState& s, Services& sv, bool showResult, bool show);
void MainLoop(ProgramState& s, Services& sv);

// SELECT FUNCTION as data: each item (numbered as main_menu_items.h names them) with its
// caption, help and what it does (true: the program ends). MainLoop runs the chosen one.
using MainMenuEntry = MenuEntry<bool (*)(ProgramState&, Services&)>;
std::vector<MainMenuEntry> MainMenuEntries(RadioType type);
MenuData MainMenuData(RadioType type);
// The menu from menuChoice; menuChoice keeps the item chosen or highlighted at ESC.
MenuAnswer MainMenu(ProgramState& s, Services& sv);

// SELECT TCVR TYPE: a row for each model in the order of TcvrTypeOrder, then Change SETUP.
std::vector<RadioType> TcvrTypeOrder();
MenuData TcvrTypeMenuData();
void SelectTcvrType(ProgramState& s, Services& sv);
// Change SETUP: each item sets the port or the baud rate; ESC saves the settings and ends.
using SerialSetupEntry = MenuEntry<std::function<void(SerialSettings&)>>;
std::vector<SerialSetupEntry> SerialSetupEntries();
void SerialSetup(ProgramState& s, Services& sv);
std::string SerialSetupTitle(const SerialSettings& settings);
void LoadSerialSettings(ProgramState& s, Services& sv);
void SaveSerialSettings(ProgramState& s, Services& sv);

// True for the twenty drive parameters "a:" .. "J:".
bool IsDriveParameter(const std::string& p);

}  // namespace tavir
