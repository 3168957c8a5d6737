/*
 * Carries a school record from the chooser to its storage: it tests a code, hands it over through
 * flag tables, checks the editor's boxes, fills an edit buffer and spreads or deletes the school's
 * data across the base tables. The save check, the commit and the header copy all go through
 * resolveRegisterChoices, so they agree on type, sponsor and location. Replacing and deleting have
 * no table loop here; they start a named walk and return its row count. commitRegisterRecord tests
 * nothing itself, so checkRegisterSave has to come first.
 */
#include "core/codes/register_edit.h"

#include <map>
#include <optional>
#include <utility>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/code_rules.h"
#include "core/codes/save_rules.h"
#include "core/maintenance/walk_run.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::codes {

namespace {

using text::trimmed;

// The text of a list when it is not blank, else the text of its read-only box; trimmed.
std::string chosen(std::string_view list, std::string_view box) {
  std::string_view l = text::trim(list);
  return std::string(l.empty() ? text::trim(box) : l);
}

// Position k here pairs with position k of the values array in replaceSchoolHeader, so a field
// added, dropped or moved in one has to change in the other too, or a value lands in the wrong
// column.
const std::vector<std::string>& headerFieldNames() {
  static const std::vector<std::string> names = {"xxdm",  "xxmc",      "xxqhm", "bxlx",
                                                 "xxjbz", "xxjbzname", "xxszd", "xz"};
  return names;
}

}  // namespace

// Each code is cut from the text already chosen, so code and name can't come from different
// sources: with "71中等技术学校" in the list and "74职业高中学校" in the box, the type is 71 with the list's
// name. When both are blank the results are empty, which checkRegisterSave reports.
RegisterChoices resolveRegisterChoices(const CodeValues& v) {
  RegisterChoices c;
  c.bxlxname = chosen(valueOf(v, "bxlxnameList"), valueOf(v, "bxlxnameBox"));
  c.bxlx = std::string(text::cut(c.bxlxname, 2));
  c.xxjbzname = chosen(valueOf(v, "xxjbznameList"), valueOf(v, "xxjbznameBox"));
  c.xxjbz = std::string(text::cut(c.xxjbzname, 3));
  c.sponsorName = std::string(text::byteRange(c.xxjbzname, 4, 29));
  // An entry such as "1城市" takes five bytes in GBK, one digit and two double-byte characters, so
  // the cut keeps it whole.
  c.xxszd = std::string(text::cut(chosen(valueOf(v, "xxszdList"), valueOf(v, "xxszdBox")), 5));
  return c;
}

const std::vector<std::string>& schoolTypeEntries() {
  static const std::vector<std::string> e = {"70调整后中等职业学校", "71中等技术学校",
                                             "72中等师范学校",       "73成人中等专业学校",
                                             "74职业高中学校",       "79其他机构"};
  return e;
}

const std::vector<std::string>& locationEntries() {
  static const std::vector<std::string> e = {"1城市", "2县镇", "3农村"};
  return e;
}

std::optional<std::string> checkRegisterTypedCode(std::string_view codeGbk,
                                                  const model::AreaFilter& area) {
  return checkTypedCode(codeRule("zjj11"), codeGbk, area);
}

std::optional<std::string> checkRegisterChosenCode(std::string_view codeGbk) {
  std::string_view code = text::trim(codeGbk);
  if (code.empty())
    return std::string("学校代码为空，请重新选择或按《添加学校》按钮后输入学校代码！");
  if (code.size() < model::codeScheme(model::Edition::School).codeWidth)
    return std::string("学校代码不完整，请补充！");
  return std::nullopt;
}

void handOverSchool(const model::Installation& inst, std::string_view codeGbk, bool fromList) {
  const std::string code = trimmed(codeGbk);
  // The clean-up first: when the register is held by another, nothing has been handed over.
  leavingCleanUp(inst, "zjj11");
  dbf::Table reg = model::openTable(inst, "zjj11");
  std::optional<std::size_t> found;
  const int key = reg.field("xxdm");
  for (std::size_t r = 0; r < reg.size() && !found; ++r)
    if (!reg.isDeleted(r) && text::trim(reg.text(r, key)) == code) found = r;
  // An unknown code yields empty strings, which are still written below, so xxflag1 doesn't keep
  // the previous school's name, type or sponsor beside the new code.
  auto value = [&](const char* field) {
    return found ? std::string(reg.text(*found, reg.field(field))) : std::string();
  };
  model::FlagRecord sel(inst, "xxflag1");
  sel.set("xxdm", code);
  sel.set("combxxdm", code);
  for (const char* f : {"xxmc", "bxlxname", "xxjbz", "xxjbzname", "xz"}) sel.set(f, value(f));
  if (fromList) sel.set("xxszd", value("xxszd"));
  sel.setLogical("savecod1", false);
  sel.save();
  model::writeFlags(inst, "xxdm1", {{"chkxxdm", code}, {"delxxdm", code}, {"xxdm", code}});
  model::writeFlags(inst, "flag1", {{"xxdm", code}});
}

std::optional<std::string> checkRegisterSave(const CodeValues& v) {
  static const FrameMessages frame{"学校代码为空，请输入学校代码！", "学校代码输入不完整，请补充！",
                                   "学校名称为空，请输入学校名称！"};
  auto in = [&](const char* field) -> const std::string& { return valueOf(v, field); };
  if (auto m = checkFrameRules(in("xxdm"), model::codeScheme(model::Edition::School).codeWidth,
                               in("xxmc"), frame))
    return m;
  // Code and name have passed by now. A deletion name ends the check here with success, so a
  // record meant for deletion may have a blank type, sponsor or location.
  if (isDeletionName(in("xxmc"))) return std::nullopt;
  if (auto m = checkSaveRules("zjj11", v)) return m;
  const RegisterChoices c = resolveRegisterChoices(v);
  // Blank is tested before the known types, otherwise an unfilled type would be reported as out of
  // range with empty brackets.
  if (c.bxlx.empty()) return std::string("办学类型为空，请选择办学类型！");
  // These are the leading two characters of the entries in schoolTypeEntries; an entry added there
  // is refused here until its code is added too.
  static const char* types[] = {"70", "71", "72", "73", "74", "79"};
  bool known = false;
  for (const char* t : types) known = known || c.bxlx == t;
  if (!known) return "办学类型码[" + text::toUtf8(c.bxlx) + "]==> 超界！";
  if (c.xxjbz.empty()) return std::string("学校举办者为空，请选择学校举办者！");
  if (c.xxszd.empty()) return std::string("学校所在地为空，请选择学校所在地！");
  return std::nullopt;
}

void commitRegisterRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values) {
  const dbf::Table& t = buffer.table();
  const RegisterChoices c = resolveRegisterChoices(values);
  auto put = [&](const char* field, std::string_view value) {
    buffer.setText(row, t.field(field), value);
  };
  // The raw boxes go in first and the puts below overwrite them; in the other order the untrimmed
  // code and name would replace the trimmed ones.
  putFields(buffer, row, values);
  put("xxdm", text::trim(valueOf(values, "xxdm")));
  put("xxmc", text::trim(valueOf(values, "xxmc")));
  put("bxlxname", c.bxlxname);
  put("bxlx", c.bxlx);
  put("xxjbzname", c.xxjbzname);
  put("xxjbz", c.xxjbz);
  put("xxszd", c.xxszd);
}

SchoolHeader headerFromValues(const CodeValues& values) {
  const RegisterChoices c = resolveRegisterChoices(values);
  auto in = [&](const char* field) { return trimmed(valueOf(values, field)); };
  // The sixth member takes sponsorName, not xxjbzname: for a sponsor text "101教育局" the header
  // carries 教育局, while commitRegisterRecord stores the whole text in the register.
  return SchoolHeader{in("xxdm"), in("xxmc"),    in("xxqhm"), c.bxlx,
                      c.xxjbz,    c.sponsorName, c.xxszd,     valueOf(values, "xz")};
}

const RegisterFamily& schoolFamily() {
  static const RegisterFamily f{"zjj11", "xxdm", "bhzjj1", "zjj", true};
  return f;
}

std::vector<std::string> listedTables(const model::Installation& inst, const RegisterFamily& family,
                                      bool includeRegister) {
  dbf::Table reg = model::openTable(inst, family.catalogue);
  const int tab = reg.field("tabcode"), bh = reg.field("bh");
  const std::string_view prefix = family.prefix;
  std::vector<std::string> out;
  reg.forEachLive([&](std::size_t r) {
    // Lower-casing comes before the tests because the prefix and register name are lower case:
    // "ZJJ31 " becomes "zjj31" and matches "zjj", while "zpxj31" fails, since rfind from position
    // 0 accepts a match only at the start.
    std::string code = text::asciiLower(text::trim(reg.text(r, tab)));
    if (code.rfind(prefix, 0) != 0 || reg.text(r, bh) != "01") return;
    if (code == family.registerTable && !includeRegister) return;
    // The catalogue may name a table more than once; keeping the first mention preserves catalogue
    // order.
    for (const std::string& seen : out)
      if (seen == code) return;
    out.push_back(std::move(code));
  });
  return out;
}

std::vector<std::string> listedTables(const model::Installation& inst, bool includeRegister) {
  return listedTables(inst, schoolFamily(), includeRegister);
}

std::size_t replaceCodeFields(model::RunContext& run, const RegisterFamily& family,
                              std::string_view codeGbk, const FieldValues& values) {
  const std::string code = trimmed(codeGbk);
  if (code.empty()) throw Error("代码为空，无法置换");
  maintenance::WalkArgs args;
  args.code = code;
  args.values = values;
  return maintenance::runWalk(run,
                              maintenance::walk(std::string(family.registerTable) + ".replace"),
                              std::move(args))
      .rows;
}

std::size_t deleteCode(model::RunContext& run, const RegisterFamily& family,
                       std::string_view codeGbk) {
  const std::string code = trimmed(codeGbk);
  if (code.empty()) throw Error("代码为空，无法删除");
  maintenance::WalkArgs args;
  args.code = code;
  return maintenance::runWalk(run, maintenance::walk(std::string(family.registerTable) + ".delete"),
                              std::move(args))
      .rows;
}

std::size_t replaceSchoolHeader(model::RunContext& run, const SchoolHeader& header) {
  const std::string code = trimmed(header.xxdm);
  // Tested here although replaceCodeFields also refuses a blank code, so that the user gets the
  // message worded for schools.
  if (code.empty()) throw Error("学校代码为空，请输入学校代码！");
  const std::string_view values[] = {code,         header.xxmc,      header.xxqhm, header.bxlx,
                                     header.xxjbz, header.xxjbzname, header.xxszd, header.xz};
  FieldValues fields;
  for (std::size_t k = 0; k < headerFieldNames().size(); ++k)
    fields.emplace_back(headerFieldNames()[k], std::string(values[k]));
  return replaceCodeFields(run, schoolFamily(), code, fields);
}

std::size_t deleteSchool(model::RunContext& run, std::string_view codeGbk) {
  const std::string code = trimmed(codeGbk);
  if (code.empty()) throw Error("学校代码为空，请输入学校代码！");
  return deleteCode(run, schoolFamily(), code);
}

std::size_t rebuildSponsorList(const model::Installation& inst) {
  return model::buildSponsorList(inst);
}

std::vector<std::string> sponsorChoices(const model::Installation& inst) {
  model::ensureSponsorList(inst);
  dbf::Table t = model::openTable(inst, "xxjbzcode");
  const int f = t.field("xxjbzname");
  std::vector<std::string> out;
  t.forEachLive([&](std::size_t r) { out.emplace_back(text::trim(t.text(r, f))); });
  return out;
}

}  // namespace velm::codes
