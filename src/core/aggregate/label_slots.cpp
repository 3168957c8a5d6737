/*
 * Groups the definitions by catalogue and labels code first, so each catalogue is opened and
 * scanned once however many definitions share it. Each live row is then handed to the definitions
 * waiting for its tabcode. The first catalogue that fails ends the load, with the reason in
 * failure and whatever earlier catalogues gave still in place.
 */
#include "core/aggregate/label_slots.h"

#include <map>

#include "core/aggregate/classify.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/edition.h"

namespace velm::aggregate {

LabelCatalogue loadLabelSlots(model::SourceTables& sources,
                              const std::vector<const Definition*>& defs) {
  LabelCatalogue out;
  // The definitions by catalogue, and within one by their labels code.
  std::map<std::string, std::unordered_map<std::string, std::vector<const Definition*>>>
      byCatalogue;
  for (const Definition* d : defs) {
    byCatalogue[std::string(model::codeScheme(d->stamp.edition).catalogue)][d->labels].push_back(d);
    // Creates the empty entries up front, so a code has its slots and rows even when no catalogue
    // row matches or the load fails.
    out.slots[d->code];
    out.rows[d->code];
  }
  for (const auto& entry : byCatalogue) {
    // Named apart from the pair: a lambda below uses them, and a structured binding cannot be
    // captured by every compiler the build uses.
    const std::string& name = entry.first;
    const auto& byLabels = entry.second;
    const model::SourceTable& src = sources.open(name);
    if (!src.ok()) {
      out.failure = sources.failureLine(src);
      return out;
    }
    const dbf::Table* t = &*src.table;
    const int ftab = t->findField("tabcode"), fbh = t->findField("bh"),
              fname = t->findField("bhname");
    if (ftab < 0 || fbh < 0 || fname < 0) {
      out.failure = sources.installation().displayPath(src.path) + " 缺少字段 " +
                    (ftab < 0  ? "tabcode"
                     : fbh < 0 ? "bh"
                               : "bhname");
      return out;
    }
    t->forEachLive([&](std::size_t r) {
      auto it = byLabels.find(std::string(text::trim(t->raw(r, ftab))));
      if (it == byLabels.end()) return;
      std::string_view bh = t->raw(r, fbh);
      if (text::trim(bh).empty()) return;
      const int slot = codeValue(bh);
      const std::string caption(t->text(r, fname)), code(text::trimRight(bh));
      for (const Definition* d : it->second) {
        // The lower bound also keeps a negative value from becoming a huge index. With labelSlots
        // 12, a row of value 13 fills no slot but still joins rows below.
        if (slot >= 1 && slot <= d->labelSlots)
          out.slots[d->code][static_cast<std::size_t>(slot)] = {caption, code};
        out.rows[d->code].emplace_back(code, caption);
      }
    });
  }
  return out;
}

}  // namespace velm::aggregate
