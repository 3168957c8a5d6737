/*
 * Looks a code up among the live records of the register that fits the unit kind, and writes flags
 * only after a match. Both training kinds share one code scheme; the county kind differs in its
 * register and in the fields it sets.
 */
#include "core/print/unit_choice.h"

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::print {

bool recordPrintUnit(const model::Installation& inst, PrintUnit unit, std::string_view code) {
  const std::string key(text::trim(code));
  // An empty key would equal a record whose code is blank, so it is refused before the register is
  // opened.
  if (key.empty()) return false;
  const bool county = unit == PrintUnit::County;
  const model::CodeScheme& scheme = model::codeScheme(
      unit == PrintUnit::School ? model::Edition::School : model::Edition::Training);
  const dbf::Table reg =
      model::openTable(inst, county ? std::string_view("zpfj11") : scheme.registry);
  const int field = reg.field(county ? "distcode" : "xxdm");
  std::optional<std::size_t> found;
  reg.forEachLive([&](std::size_t r) {
    // The first live match wins; a later record with the same code is ignored.
    if (!found && text::trim(reg.raw(r, field)) == key) found = r;
  });
  if (!found) return false;
  if (county) {
    auto value = [&](const char* f) {
      return std::string(text::trimRight(reg.raw(*found, reg.field(f))));
    };
    model::writeFlags(inst, scheme.selection,
                      {{"distcode", key},
                       {"distname", value("distname")},
                       {"sxcode", value("sxcode")},
                       {"combdist", key}});
    model::writeFlags(inst, scheme.unitRecord,
                      {{"distcode", key}, {"chkdist", key}, {"deldist", key}});
    return true;
  }
  model::writeFlags(inst, scheme.unitRecord, {{"xxdm", key}, {"chkxxdm", key}, {"delxxdm", key}});
  model::writeFlags(inst, scheme.settings, {{"xxdm", key}});
  if (unit == PrintUnit::Institution) model::writeFlags(inst, scheme.scratch, {{"xxdm", key}});
  return true;
}

}  // namespace velm::print
