#include "config/configuration_menu.h"
namespace tavir {
// Placeholder until the configuration editor lands.
void ConfigurationMenu(ProgramState&, Services&) {}
}  // namespace tavir
