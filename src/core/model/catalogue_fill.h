#pragma once
// Shipped catalogues an existing installation holds empty, filled again at start.
#include <string>
#include <vector>

#include "core/model/installation.h"

namespace velm::model {

// A shipped catalogue that an existing installation holds without a single record is filled
// from the shipped rows (bhzjj, bhzydm, bhzydm2, zzzydm, the start rows excelh). Returns the tables
// filled.
std::vector<std::string> fillEmptyCatalogues(const Installation& inst);

}  // namespace velm::model
