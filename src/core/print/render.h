#pragma once
// A layout run over its work table as it stands: the document of its kind (grid, card, list),
// with the survey year of year1 and, on grid forms, the unit from the first row.
#include <string>

#include "model/installation.h"
#include "print/document.h"

namespace velm::print {

// Throws velm::Error when the layout, its form or its work table is missing.
Document layoutDocument(const model::Installation& inst, const std::string& layout);

}  // namespace velm::print
