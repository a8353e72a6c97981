// The screens of PROGRAM EPROM around the programmer's own: the title, the please-wait
// notice while the run is planned, the notices that end a run before anything is burnt, the
// deletion question, the screen the programmer draws on, and the report of success.
#pragma once

#include "eprom/programming_plan.h"
#include "screen/services.h"
#include "screen/ui.h"
#include "state/program_state.h"

namespace tavir {

// The PROGRAM EPROM title, before the file dialog.
void ShowProgramEpromTitle(Ui& ui);

// "Reading and Processing EPROM data, Please Wait..." while the run is planned.
void ShowProcessingPleaseWait(Ui& ui);

// The part has no block of type t to copy into the run; returns at a key.
void ShowMissingBlock(Ui& ui, BlockType t);

// The deletion question (Y/N), with the memory over-run check before the answer is read and
// the please-wait line after it. True when the operator agrees.
bool AskToDeleteChannels(ProgramState& s, Services& sv);

// The part holds the run already: nothing is programmed. Returns at a key.
void ShowHoldsChangesAlready(Ui& ui);

// "EPROM FULL !  No channels added."; returns at a key.
void ShowEpromFull(Ui& ui);

// The planned contents failed their check: nothing is programmed. Returns at a key.
void ShowContentsCheckFailed(Ui& ui);

// The cleared work area under the PROGRAM EPROM title that the programmer draws on.
void ShowProgrammingScreen(Ui& ui);

// Takes the PROGRAM EPROM title away once the programmer is done.
void EndProgrammingScreen(Ui& ui);

// "Programming Completed Successfully !" on the cleared window; returns at RETURN.
void ShowProgrammingCompleted(Ui& ui);

}  // namespace tavir
