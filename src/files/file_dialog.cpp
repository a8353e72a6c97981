#include "files/file_dialog.h"
namespace tavir {
// Placeholder until the file dialogs land.
void FileDialog(ProgramState& s, Services&) { s.fileDialogMode = 0; }
}  // namespace tavir
