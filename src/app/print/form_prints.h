#pragma once
// Form prints: a filled print work table run through its layout to the preview or, for the
// direct runs, to the printer.
#include <string>

#include "core/print/document.h"
#include "core/print/fill_result.h"

namespace velm::app {

struct AppContext;
class Registry;

// The document a layout makes of its work table: as `filled` holds it when the fill just wrote
// it, else as its file stands. Throws velm::Error when the layout, its form or its work table
// is missing.
print::Document layoutDocument(AppContext& ctx, const std::string& layout,
                               const print::FillResult* filled = nullptr);

// Previews a layout over its work table; false when it failed (shown in "信息窗口").
bool previewLayout(AppContext& ctx, const std::string& layout,
                   const print::FillResult* filled = nullptr);

// F11 of the entry editors: the print names of their forms (pzjj21 ... pzpfj31) fill the work
// table with the school's rows and preview it, then the editor opens again.
void registerFormPrints(Registry& registry);

}  // namespace velm::app
