#pragma once
// The verdict of the pre-upload check report: every line after the title counts as one finding.
#include <cstddef>
#include <string>

#include "model/installation.h"

namespace velm::exchange {

// The verdict line (UTF-8) for a report of `rows` rows.
std::string preUploadVerdict(std::size_t rows);
// Appends two blank lines and the verdict to the message report; returns the verdict.
std::string addPreUploadVerdict(const model::Installation& inst);

}  // namespace velm::exchange
