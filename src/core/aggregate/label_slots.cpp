#include "aggregate/label_slots.h"

#include "aggregate/classify.h"
#include "base/error.h"
#include "base/text.h"
#include "dbf/table.h"
#include "model/edition.h"

namespace velm::aggregate {

LabelCatalogue loadLabelSlots(model::SourceTables& sources, const std::vector<const Definition*>& defs) {
  LabelCatalogue out;
  const model::SourceTable& src = sources.open(model::codeScheme(model::Edition::School).catalogue);
  if (!src.ok()) {
    out.failure = sources.failureLine(src);
    return out;
  }
  const dbf::Table* t = &*src.table;
  const int ftab = t->findField("tabcode"), fbh = t->findField("bh"), fname = t->findField("bhname");
  if (ftab < 0 || fbh < 0 || fname < 0) {
    out.failure = sources.installation().displayPath(src.path) + " 缺少字段 " +
                  (ftab < 0 ? "tabcode" : fbh < 0 ? "bh" : "bhname");
    return out;
  }
  std::unordered_map<std::string, int> slotCount;
  for (const Definition* d : defs) {
    slotCount[d->code] = d->labelSlots;
    out.slots[d->code];
  }
  t->forEachLive([&](std::size_t r) {
    auto it = slotCount.find(std::string(text::trim(t->raw(r, ftab))));
    if (it == slotCount.end()) return;
    std::string_view bh = t->raw(r, fbh);
    if (text::trim(bh).empty()) return;
    const int slot = codeValue(bh);
    if (slot >= 1 && slot <= it->second)
      out.slots[it->first][static_cast<std::size_t>(slot)] = {std::string(t->text(r, fname)),
                                                              std::string(text::trimRight(bh))};
  });
  return out;
}

}  // namespace velm::aggregate
