#pragma once
// The list kind of the report layouts: the layout's columns of its work table as a listing.
#include "dbf/table.h"
#include "print/layout.h"
#include "print/listing.h"

namespace velm::print {

// The rows of the work table (live ones, in stored order) under the layout's headings, the
// layout's title over them; a column the table lacks is left out.
Listing listingOf(const Layout& layout, const dbf::Table& work);

}  // namespace velm::print
