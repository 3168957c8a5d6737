#pragma once
// A layout run over its work table: the document of its kind (grid, card, list), with the
// survey year of year1 and, on grid forms, the unit from the first row. The work tables a fill
// has just written are laid out as it holds them; any other is read from its file.
#include <string>

#include "core/model/installation.h"
#include "core/print/document.h"
#include "core/print/fill_result.h"

namespace velm::print {

// Throws velm::Error when the layout, its form or its work table is missing.
Document layoutDocument(const model::Installation& inst, const std::string& layout,
                        const FillResult* filled = nullptr);

}  // namespace velm::print
