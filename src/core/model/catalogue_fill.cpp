/*
 * Goes through a fixed list of catalogues and appends the embedded rows to those that exist
 * without a live record, then packs and saves them. A catalogue with even one live record is left
 * as it is.
 */
#include "core/model/catalogue_fill.h"

#include "core/base/text.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"

namespace velm::model {

std::vector<std::string> fillEmptyCatalogues(const Installation& inst) {
  std::vector<std::string> filled;
  for (const char* name : {"bhzjj", "bhzydm", "bhzydm2", "zzzydm", "excelh"}) {
    fs::path p = tableFile(inst, name);
    if (!inst.io().exists(p)) continue;  // the installer makes missing ones
    dbf::Table t = openTable(inst, name, dbf::OpenMode::Exclusive);
    // Rows marked deleted do not count, so a table holding nothing else is filled too.
    if (t.liveCount() != 0) continue;
    const std::string stem = std::string("tables/") + name;
    for (const auto& [file, bytes] : embeddedData()) {
      // For bhzydm this takes "tables/bhzydm.txt" and parts such as "tables/bhzydm-1.txt"; the
      // dash keeps out "tables/bhzydm2.txt", which belongs to another catalogue.
      if (file != stem + ".txt" && !(file.rfind(stem + "-", 0) == 0 && file.size() > 4 &&
                                     file.compare(file.size() - 4, 4, ".txt") == 0))
        continue;
      TextTable src = parseTextTable(bytes, file);
      // Columns are matched to fields by name, so their order in the text may differ from the
      // table's.
      std::vector<std::pair<int, std::size_t>> map;
      for (std::size_t c = 0; c < src.columns.size(); ++c)
        map.push_back({t.field(src.columns[c]), c});
      for (const auto& row : src.rows) {
        std::size_t r = t.appendBlank();
        for (auto [f, c] : map) t.setFromText(r, f, text::fromUtf8(row[c]));
      }
    }
    if (t.size() == 0) continue;
    t.pack();
    t.save();
    filled.push_back(name);
  }
  return filled;
}

}  // namespace velm::model
