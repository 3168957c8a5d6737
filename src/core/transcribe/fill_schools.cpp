/*
 * Collects the schools and the catalogue row codes from which missing lines are filled in. Both
 * readers open their tables through openChecked, keep the first occurrence of each key and hand
 * back an open failure as text beside whatever was read.
 */
#include "core/transcribe/fill_schools.h"

#include <optional>
#include <unordered_set>

#include "core/base/text.h"
#include "core/model/structures.h"
#include "core/transcribe/checked_table.h"

namespace velm::transcribe {

FillSchools readFillSchools(const model::Installation& inst) {
  FillSchools out;
  std::unordered_set<std::string> head, all;
  // The order decides which row describes a school: one found in zjj231 keeps that name and type
  // even if zjj42 differs.
  for (const char* code : {"zjj231", "zjj31", "zjj42"}) {
    std::string why;
    std::optional<dbf::Table> t = openChecked(inst, model::tableFile(inst, code),
                                              {"xxdm", "xxmc", "bxlx", "xxjbz", "bh"}, why);
    if (!t) {
      out.failures.push_back(why);
      continue;
    }
    const int fd = t->field("xxdm"), fm = t->field("xxmc"), ft = t->field("bxlx"),
              fs = t->field("xxjbz"), fb = t->field("bh");
    t->forEachLive([&](std::size_t r) {
      std::string xxdm(t->raw(r, fd));
      auto school = [&] {
        return FillSchool{xxdm, std::string(t->raw(r, fm)), std::string(t->raw(r, ft)),
                          std::string(t->raw(r, fs))};
      };
      if (all.insert(xxdm).second) out.allRows.push_back(school());
      // The head test comes before the insert, so a row with another bh does not use up the code
      // and a later "01" row can still supply it.
      if (text::trim(t->raw(r, fb)) == "01" && head.insert(xxdm).second)
        out.headRows.push_back(school());
    });
  }
  return out;
}

FillCatalogue readFillCatalogue(const model::Installation& inst, std::string_view catalogue) {
  FillCatalogue out;
  const std::string codeField = catalogue == "bhzydm2" ? "zydmcode" : "bh";
  std::optional<dbf::Table> t = openChecked(inst, model::tableFile(inst, std::string(catalogue)),
                                            {"tabcode", codeField}, out.failure);
  if (!t) return out;
  const int ft = t->field("tabcode"), fc = t->field(codeField);
  std::unordered_set<std::string> seen;
  t->forEachLive([&](std::size_t r) {
    std::string table(text::trim(t->raw(r, ft)));
    std::string code(t->raw(r, fc));
    // The tab keeps table and code apart in the key. The key is built from a copy before the code
    // is moved into its list.
    if (seen.insert(table + '\t' + code).second) out.codes[table].push_back(std::move(code));
  });
  return out;
}

}  // namespace velm::transcribe
