// The file dialogs: SELECT FILE (load or delete a channel file), CHOOSE FILE (the global
// configuration file for the next programming) and SAVE FILE TO with ENTER FILE NAME and
// the delete dialog of the 300-file limit.
#pragma once

#include <string>

#include "screen/menu.h"
#include "screen/services.h"
#include "state/main_menu_items.h"
#include "state/program_state.h"

namespace tavir {

// Runs the dialog of fileDialogMode, then sets fileDialogMode to 0. SELECT FILE runs again
// as long as it deleted a file, and leaves menuChoice at READ EPROM.
void FileDialog(ProgramState& s, Services& sv);

// SELECT FILE: the model's files or all channel files, the warning screen, the browser;
// loads the chosen file, or deletes it (deleted set) after DEL pressed twice.
void SelectFile(ProgramState& s, Services& sv, bool& deleted);
// CHOOSE FILE: picks globalConfigName (with the drive it was listed from) and sets
// configFromFile; nothing happens when no file exists or on ESC.
void ChooseFile(ProgramState& s, Services& sv);
// SAVE FILE TO: NEW FILE, UPDATE FILE or FILE NOT SAVED.
void SaveFileTo(ProgramState& s, Services& sv);
// ENTER FILE NAME: a base name of up to 8 characters, returned with the model extension
// and without blanks. ESC sets aborted and leaves fileName as it was.
void EnterFileName(ProgramState& s, Services& sv, std::string& fileName, bool& aborted);
// Asks whether a file is to be deleted and deletes the one chosen; cancelled when not.
void DeleteFileDialog(ProgramState& s, Services& sv, bool& cancelled);

MenuData SaveFileMenu();
MenuData FileNameHelpMenu();

}  // namespace tavir
