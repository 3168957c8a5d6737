#pragma once
// The list kind of the report layouts: the layout's columns of its work table as a listing.
#include "core/dbf/table.h"
#include "core/print/layout.h"
#include "core/print/listing.h"

namespace velm::print {

// The rows of the work table (live ones, in stored order) under the layout's headings, the
// layout's title over them; a column the table lacks is left out. A layout of all fields lists
// every field but memos side by side at its width, headed by the field's name.
Listing listingOf(const Layout& layout, const dbf::Table& work);

}  // namespace velm::print
