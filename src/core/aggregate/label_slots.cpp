#include "aggregate/label_slots.h"

#include <optional>

#include "aggregate/classify.h"
#include "base/error.h"
#include "base/text.h"
#include "dbf/table.h"
#include "model/structures.h"

namespace velm::aggregate {

namespace fs = std::filesystem;

LabelCatalogue loadLabelSlots(const model::Installation& inst, const std::vector<const Definition*>& defs) {
  LabelCatalogue out;
  std::optional<dbf::Table> t;
  const fs::path p = model::tableFile(inst, "bhzjj");
  try {
    if (!inst.io().exists(p)) out.failure = inst.displayPath(p) + " 不存在";
    else t.emplace(dbf::Table::open(p, dbf::OpenMode::Shared, inst.io()));
  } catch (const Error& e) {
    out.failure = inst.shown(e);
  }
  if (!t) return out;
  const int ftab = t->findField("tabcode"), fbh = t->findField("bh"), fname = t->findField("bhname");
  if (ftab < 0 || fbh < 0 || fname < 0) {
    out.failure = inst.displayPath(p) + " 缺少字段 " + (ftab < 0 ? "tabcode" : fbh < 0 ? "bh" : "bhname");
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
