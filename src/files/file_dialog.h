// The file dialogs: SELECT FILE, SAVE FILE TO and CHOOSE FILE.
#pragma once

#include "platform/services.h"
#include "shell/program_state.h"

namespace tavir {

// Runs the dialog of fileDialogMode, then sets fileDialogMode to 0.
void FileDialog(ProgramState& s, Services& sv);

}  // namespace tavir
