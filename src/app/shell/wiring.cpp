#include "app/shell/wiring.h"

#include "app/shell/menu_bars.h"
#include "app/shell/setup_screen.h"
#include "app/shell/shell.h"
#include "app/ui/registry.h"

namespace velm::app {

void wire(Shell& shell) {
  registerAll();
  shell.setSchoolSetup([](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::School); });
  shell.setTrainingSetup([](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::Training); });
  shell.setMenuInstaller(installEditionMenu);
}

}  // namespace velm::app
