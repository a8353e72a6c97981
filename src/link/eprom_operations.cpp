#include "link/eprom_operations.h"
namespace tavir {
// Placeholders until the programmer link lands: no EPROM can be acquired.
void ReadEprom(ProgramState& s, Services&, bool) { s.linkOk = false; }
void ProgramDevice(ProgramState& s, Services&) { s.operationFailed = true; }
void CopyEprom(ProgramState&, Services&) {}
}  // namespace tavir
