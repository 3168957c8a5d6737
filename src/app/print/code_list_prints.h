#pragma once
// The code lists of both editions' code pads: each fills its code-list print table and
// previews its list layout; the menu lock is cleared when the preview closes.
#include <string>

namespace velm::app {

struct AppContext;
class Registry;

// Runs one code list by its filler's name ("genpxxdm"); false for an unknown name.
bool runCodeList(AppContext& ctx, const std::string& filler);

void registerCodeListPrints(Registry& registry);

}  // namespace velm::app
