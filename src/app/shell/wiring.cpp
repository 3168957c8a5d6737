#include "shell/wiring.h"

#include "shell/menu_bars.h"
#include "shell/setup_screen.h"
#include "shell/shell.h"
#include "ui/registry.h"

namespace velm::app {

void wire(Shell& shell) {
  registerAll();
  shell.setSchoolSetup([](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::School); });
  shell.setTrainingSetup([](AppContext& ctx) { SetupScreen::open(ctx, model::Edition::Training); });
  shell.setMenuInstaller(installEditionMenu);
}

}  // namespace velm::app
