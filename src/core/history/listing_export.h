#pragma once
// The export of the year-on-year listing into workbooks in a chosen folder: the main file with
// the first 16,000 rows, then as many slices of 16,000 as needed (<base>1.xlsx, <base>2.xlsx,
// ...), each with the field-name row; figures as numbers, texts (codes too) as text cells. Every
// file is written beside its place and renamed.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/exchange/common.h"
#include "core/model/installation.h"

namespace velm::history {

namespace fs = std::filesystem;

inline constexpr std::size_t kRowsPerFile = 16000;

// The files an export of `rows` rows writes: the main file, then the slices.
std::vector<fs::path> listingExportFiles(const fs::path& folder, std::size_t rows,
                                         std::string_view baseNameUtf8 = "中职与上年数据对照");

enum class ExportOutcome { Written, Cancelled };

// Exports the listing table into the folder. An existing main file asks whether to overwrite:
// Yes replaces the main file and every slice of an earlier export (each replaced file to the
// trash once its replacement is complete, where the host can't, removed); No asks for each
// existing file of this export whether to overwrite it in place; Cancel writes nothing. More
// than 16,000 rows first tells the user where the rest goes (`notice` waits for the user).
// A file that can't be written throws velm::Error naming it; files before it stay. The files are
// written side by side on `workers` threads (0: as many as workerCount gives).
ExportOutcome exportListing(const model::Installation& inst, const fs::path& folder,
                            exchange::Host& host,
                            const std::function<void(const std::string&)>& notice,
                            std::string_view table = "sndzzz",
                            std::string_view baseNameUtf8 = "中职与上年数据对照", int workers = 0);

}  // namespace velm::history
