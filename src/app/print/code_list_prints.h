#pragma once
// The code lists of both editions' code pads: each fills its code-list print table and
// previews its list layout; the menu lock is cleared when the preview closes.
#include <string>

namespace velm::app {

struct AppContext;
class Registry;

// Runs one code list by its filler's name ("genpxxdm") and previews it through `preview` (the
// menu's follow-up), else through the list's own layout; false for an unknown name.
bool runCodeList(AppContext& ctx, const std::string& filler, const std::string& preview = {});

void registerCodeListPrints(Registry& registry);

}  // namespace velm::app
