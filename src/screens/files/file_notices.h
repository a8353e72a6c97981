// The notices that follow file steps: a boxed line naming an I/O error in words, and the
// two too-many-channels notices of the channel-file loader.
#pragma once

#include <string>

#include "screen/ui.h"

namespace tavir {

// The notice for an I/O result code (empty for 0), cut to 80 characters.
std::string FileErrorNotice(const std::string& fileName, int code);

// When code is not 0: shows its notice at 2,12 in reverse and waits for a key. Returns code,
// so callers write `if (ShowFileError(ui, name, code) != 0) ...`.
int ShowFileError(Ui& ui, const std::string& fileName, int code);

// The too-many-channels notice, for a file that does not fit (inThisFile) or a list that is
// already full.
void ShowCapacityWarning(Ui& ui, bool inThisFile);

}  // namespace tavir
