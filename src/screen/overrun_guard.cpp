/*
 * Warns with a beep and holds the program until RETURN when the mark is gone.
 */
#include "screen/overrun_guard.h"

namespace tavir {

void CheckOverrunGuard(FlowState& s, Services& sv) {
  if (s.overrunGuard == '*') return;
  sv.ui.WriteLine();
  sv.ui.WriteLine(" Memory over-run error !");
  sv.ui.ErrorBeep();
  sv.ui.ReadLine();
}

}  // namespace tavir
