/*
 * Declares the code lists as data and fills any of them with one routine. fillCodeList opens the
 * code table, has areaRule turn the user's scope into a test on the code, sorts the rows that pass
 * and copies the listed fields into a new print table. The lists differ only in their
 * descriptions, kept in one static vector, so the pointers that findCodeList and codeListOf return
 * stay valid for the rest of the run.
 */
#include "core/print/code_lists.h"

#include <algorithm>
#include <numeric>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/model/user_scope.h"
#include "core/print/work_tables.h"

namespace velm::print {
namespace {

// Fields copied whole under the same name in both tables.
std::vector<CodeListField> plain(std::initializer_list<const char*> names) {
  std::vector<CodeListField> out;
  for (const char* n : names) out.push_back({n, "", 0, 0});
  return out;
}

std::vector<CodeListDesc> build() {
  using model::Edition;
  std::vector<CodeListField> one = plain({"xxdm", "xxmc", "lxdh", "xz", "xxszd"});
  // The type and sponsor by name only: without the two-digit type and three-digit sponsor codes.
  one.push_back({"bxlxname", "", 3, 42});
  // Positions count from 1 and include both ends: 4 to 29 takes 26 bytes, starting right after the
  // three-digit code.
  one.push_back({"xxjbzname", "", 4, 29});
  std::vector<CodeListField> trainingDepartments =
      plain({"distcode", "distname", "sxcode", "yzbm", "xxdz", "lxdh", "dzxx"});
  // Here the names differ: the print table's dwfzr is filled from xxxz of the code table.
  trainingDepartments.push_back({"dwfzr", "xxxz", 0, 0});
  trainingDepartments.push_back({"tbr", "", 0, 0});
  // The order counts, since codeListOf returns the first list over a table: for zjj11 that is
  // genpxxdm, not genpxxdm1. Both refill pxdm, so a run of one replaces the rows of the other.
  // Fillers and sources must be written in lower case, because the lookups lower only the key.
  return {
      {"genpxxdm", "zjj11", Edition::School, "pxdm", "pxxjdm", "xxdm", AtSchoolLevel::OwnSchool,
       one},
      {"genpxxdm1", "zjj11", Edition::School, "pxdm", "pxxjdm1", "xxdm", AtSchoolLevel::OwnSchool,
       plain({"xxdm", "xxmc", "yzbm", "lxdh", "czdh", "dzxx", "tbrdzxx", "tbr"})},
      {"genprxxj", "xxjdm", Edition::School, "pfdm", "pzgxxjdm", "distcode", AtSchoolLevel::Every,
       plain({"distcode", "distname", "yzbm", "xxdz", "lxdh", "dzxx", "xxxz", "tbr", "xz"})},
      {"genpxxdmzp", "zpxj11", Edition::Training, "pxdmzp", "pxxjdmzp", "xxdm",
       AtSchoolLevel::OwnSchool,
       plain({"xxdm", "xxmc", "xz", "yzbm", "xxdz", "lxdh", "dzxx", "xxxz", "tbr"})},
      {"genprxxjzp", "xxjdmzp", Edition::Training, "pfdmzp", "pzgxxjdmzp", "distcode",
       AtSchoolLevel::Every, trainingDepartments},
      {"genprzpfjdm", "zpfj11", Edition::Training, "pfdmzp", "pxfjdmzp", "distcode",
       AtSchoolLevel::None,
       plain({"distcode", "distname", "sxcode", "yzbm", "xxdz", "lxdh", "dzxx", "dwfzr", "tbr"})},
  };
}

// The rule of the user's level for a code: the area of levels 1 to 4, the list's own rule at
// school level.
struct AreaRule {
  // A default rule keeps every code, which areaRule uses for the country and for lists that show
  // every row.
  enum class Kind { All, Prefix, None } kind = Kind::All;
  std::string prefix;
  bool keeps(std::string_view code) const {
    switch (kind) {
      case Kind::All:
        return true;
      case Kind::None:
        return false;
      case Kind::Prefix:
        return text::prefixEquals(text::trim(code), prefix);
    }
    return false;
  }
};

AreaRule areaRule(const model::UserScope& scope, const CodeListDesc& list) {
  AreaRule r;
  if (scope.atSchool()) {
    if (list.atSchoolLevel == AtSchoolLevel::Every) return r;
    if (list.atSchoolLevel == AtSchoolLevel::None) return {AreaRule::Kind::None, {}};
    r.kind = AreaRule::Kind::Prefix;
    r.prefix = std::string(text::trim(scope.school));
    return r;
  }
  // The school levels have returned by now, so depth 3 can only mean a county, whose code is in
  // areas[2].
  const int depth = scope.depth();
  if (depth <= 0) return r;  // the country (an unknown level lists every code too)
  const std::string& area = scope.areas[static_cast<std::size_t>(depth - 1)];
  r.kind = AreaRule::Kind::Prefix;
  const std::size_t digits = model::CodeScheme::areaDigits(depth);
  // A stored code longer than this level's digits is cut to them, so the prefix also takes in the
  // codes below the area.
  r.prefix = std::string(text::cut(area, digits));
  // A short area code selects nothing rather than everything.
  if (r.prefix.size() < digits) r.kind = AreaRule::Kind::None;
  return r;
}

}  // namespace

const std::vector<CodeListDesc>& codeLists() {
  static const std::vector<CodeListDesc> all = build();
  return all;
}

const CodeListDesc* findCodeList(std::string_view filler) {
  const std::string key = text::asciiLower(filler);
  for (const CodeListDesc& l : codeLists())
    if (l.filler == key) return &l;
  return nullptr;
}

const CodeListDesc* codeListOf(std::string_view codeTable) {
  const std::string key = text::asciiLower(codeTable);
  for (const CodeListDesc& l : codeLists())
    if (l.source == key) return &l;
  return nullptr;
}

FillResult fillCodeList(model::RunContext& run, const CodeListDesc& list) {
  const model::Installation& inst = run.installation();
  const WorkTableDecl* w = findWorkTable(list.printTable);
  if (!w) throw Error("未知的打印工作表 " + list.printTable);
  dbf::Table out(w->decl.structure);
  FillResult result;

  const std::filesystem::path sourcePath = model::tableFile(inst, list.source);
  if (!inst.io().exists(sourcePath)) {
    result.missed.push_back(model::missingLine(inst, sourcePath));
    result.skip = true;
    // The empty table is written all the same, so that rows of an earlier run do not stay behind
    // and get printed.
    writeWorkTable(inst, list.printTable, std::move(out), result);
    return result;
  }
  const dbf::Table src = dbf::Table::open(sourcePath, dbf::OpenMode::Shared, inst.io());
  const int code = src.field(list.codeField);
  // The scope is that of the list's own edition, so a training list follows the training settings.
  const AreaRule rule = areaRule(run.scope(list.edition), list);

  std::vector<std::size_t> rows;
  src.forEachLive([&](std::size_t r) {
    if (rule.keeps(src.raw(r, code))) rows.push_back(r);
  });
  // Stable, so rows with equal codes keep their order in the code table. Only row numbers are
  // sorted; the source itself is not touched.
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return text::compare(src.raw(a, code), src.raw(b, code)) < 0;
  });

  struct Copy {
    int to, from;
    std::size_t first, last;
  };
  // Field positions are looked up once, ahead of the row loop. A field missing from either table
  // is dropped, and its print column stays blank.
  std::vector<Copy> copies;
  for (const CodeListField& f : list.fields) {
    const int to = out.findField(f.field);
    const int from = src.findField(f.from.empty() ? f.field : f.from);
    if (to >= 0 && from >= 0) copies.push_back({to, from, f.first, f.last});
  }
  const int xh = out.field("xh");
  std::int64_t n = 0;
  for (std::size_t r : rows) {
    const std::size_t row = out.appendBlank();
    // Numbered after filtering and sorting, so xh runs 1, 2, 3 without gaps in code order.
    out.setNumber(row, xh, dbf::Decimal::fromInt(++n));
    for (const Copy& c : copies) {
      // A first byte of 0 marks a whole field; otherwise only the given bytes of the raw value are
      // stored, as text.
      if (c.first == 0)
        out.setFrom(row, c.to, src, r, c.from);
      else
        out.setText(row, c.to, text::byteRange(src.raw(r, c.from), c.first, c.last));
    }
  }
  result.rows = rows.size();
  writeWorkTable(inst, list.printTable, std::move(out), result);
  return result;
}

}  // namespace velm::print
