/*
 * Copies a school's or unit's register values into its rows in two steps joined by the selection
 * record. takeSchool finds the code in the register and saves the values with it; shownHeader
 * reads them back as ordered pairs, and copyHeader hands those pairs to the variant's walk. The
 * register is not read again in between, so a later edit there reaches the rows only after another
 * takeSchool.
 */
#include "core/maintenance/header_copy.h"

#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::maintenance {

const HeaderCopy& headerCopy(std::string_view chooser) {
  static const std::vector<HeaderCopy> all = {
      {"repxzdma",
       "repxzdmb",
       "zjj11",
       "xxdm",
       "xxflag1",
       "xxdm1",
       "flag1",
       "combxxdm",
       {"chkxxdm", "delxxdm", "xxdm"},
       {"xxmc", "xxqhm", "bxlx", "xxjbz", "xxjbzname", "xz", "xxszd"},
       "您所设定的学校代码不存在，请在代码编辑中输入！"},
      {"repxzdmzpa",
       "repxzdmzpb",
       "zpxj11",
       "xxdm",
       "xxflagzp1",
       "xxdmzp1",
       "flagzp1",
       "combxxdm",
       {"chkxxdm", "delxxdm", "xxdm"},
       {"xxmc", "xz"},
       "您所设定的学校代码不存在，请在代码编辑中输入！"},
      {"repxzdmfzpa",
       "repxzdmfzpb",
       "zpfj11",
       "distcode",
       "xxflagzp1",
       "xxdmzp1",
       "flagzp1",
       "combdist",
       {"chkdist", "deldist", "distcode"},
       {"distname", "sxcode"},
       "您所设定的单位代码不存在，请在代码编辑中输入！"},
  };
  for (const HeaderCopy& v : all)
    if (v.chooser == chooser) return v;
  throw Error("没有这个名称置换: " + std::string(chooser));
}

Taken takeSchool(const model::Installation& inst, const HeaderCopy& v, std::string_view codeGbk) {
  const std::string code = text::trimmed(codeGbk);
  // An empty code would match the first live record, since the prefix test below would compare
  // zero characters.
  if (code.empty()) return Taken::Nothing;
  dbf::Table reg = model::openTable(inst, v.registerTable);
  const int key = reg.field(v.keyField);
  std::optional<std::size_t> found;
  reg.forEachLive([&](std::size_t r) {
    // A code shorter than the key takes the first record that begins with it; the code saved
    // afterwards is still the short one as given, not the record's.
    if (!found && reg.raw(r, key).substr(0, code.size()) == code) found = r;
  });
  if (!found) return Taken::Missing;
  std::map<std::string, std::string> selection = {{v.keyField, code}, {v.remembered, code}};
  for (const std::string& f : v.fields) {
    std::string value(reg.text(*found, reg.field(f)));
    // The rows carry the sponsor's name without its three-byte code; names without blanks.
    if (f == "xxjbzname") value = std::string(text::byteRange(value, 4, 29));
    if (f == "distname") value = text::trimmed(value);
    selection[f] = value;
  }
  std::map<std::string, std::string> unit;
  for (const std::string& f : v.unitFields) unit[f] = code;
  model::writeFlagGroup(
      inst, {{v.selection, selection}, {v.unitRecord, unit}, {v.settings, {{v.keyField, code}}}});
  return Taken::Taken;
}

FieldValues shownHeader(const model::Installation& inst, const HeaderCopy& v) {
  model::FlagRecord sel(inst, v.selection);
  FieldValues out = {{v.keyField, text::trimmed(sel.text(v.keyField))}};
  for (const std::string& f : v.fields) out.emplace_back(f, sel.text(f));
  return out;
}

std::size_t copyHeader(model::RunContext& run, const HeaderCopy& v, const FieldValues& shown) {
  if (shown.empty()) return 0;
  WalkArgs args;
  // The first pair must be the code, as shownHeader puts it. Its trimmed text goes into args.code
  // and back into the pair, so both agree.
  args.code = text::trimmed(shown.front().second);
  args.values = shown;
  args.values.front().second = args.code;
  // A blank code ends here with no rows written, before any walk starts.
  if (args.code.empty()) return 0;
  return runWalk(run, walk(v.walk), std::move(args)).rows;
}

}  // namespace velm::maintenance
