#pragma once
// The check screens and check items of the training edition: checkxzp1, checkxzp1_nj, checkfzp1,
// the one-unit screens dmcheckxzp and dmcheckfzp, the summary check run chkzpzall and the check
// programs by name (the register code checks of the menus, the entry screens' check keys).
#include "app/checks/check_screens.h"

namespace velm::app {

class Registry;

// The check-screen families of the two variants.
const CheckFamily& schoolBaseCheckFamily();
const CheckFamily& countyBaseCheckFamily();

void registerTrainingChecks(Registry& r);

}  // namespace velm::app
