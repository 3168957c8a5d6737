/*
 * Rebuilds a school's total rows in zjj21 from its specialty and female rows. After checking the
 * captions, subtotal() sorts the stored rows by rowKind, adds their value columns up per category,
 * writes the generated rows into a table without a file, appends the kept rows and passes the
 * whole set to commitSchool as the school's new content. Old total rows are neither summed nor
 * kept, so running the step again does not count them twice. Every check that can refuse the step
 * comes before that one commit.
 */
#include "core/entry/subtotal.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/decimal.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::entry {

const char* const kNoSpecialtyData = "此学校无分专业数据，无法生成小计。";

namespace {

// The fourteen generated rows by position: grand total, female; per category total, female.
const std::array<const char*, 14> kCodes{"01", "02", "10", "11", "20", "21", "30",
                                         "31", "40", "41", "50", "51", "60", "61"};
// The value columns are x1 to x11, held at indexes 0 to 10.
constexpr int kValues = 11;
using Sums = std::array<dbf::Decimal, kValues>;

bool blank(std::string_view s) { return text::trim(s).empty(); }

}  // namespace

// Padding to 8 characters makes positions 0 and 1 and the rest readable even for a short or empty
// code. For example "01" is Total, "10" CategoryTotal, "31" Female and "120101" Specialty, while
// "12" with nothing after it, "03" and "70" are OutOfScheme.
RowKind rowKind(std::string_view zydm) {
  std::string code = text::padRight(zydm, 8);
  const char c = code[0], k = code[1];
  const bool restBlank = blank(std::string_view(code).substr(2));
  if (c == '0' && k == '1' && restBlank) return RowKind::Total;
  if (c == '0' && k == '2' && restBlank) return RowKind::FemaleTotal;
  if (c < '1' || c > '6') return RowKind::OutOfScheme;
  if (k == '0' && restBlank) return RowKind::CategoryTotal;
  if (k == '1' && restBlank) return RowKind::Female;
  if (k == '2' && !restBlank) return RowKind::Specialty;
  return RowKind::OutOfScheme;
}

SubtotalOutcome subtotal(EntryTables& tables, std::string_view xxdm) {
  SubtotalOutcome out;
  const model::Installation& inst = tables.installation();

  // Captions of the generated rows, by code.
  const model::SourceTable& source = tables.sources().open("bhzydm2");
  // A catalogue that cannot be read is reported through the outcome instead of being thrown, and
  // the school's table has not been touched yet.
  if (!source.ok()) {
    out.kind = SubtotalOutcome::Kind::Catalogue;
    out.message = tables.sources().failureLine(source);
    return out;
  }
  const fs::path& catPath = source.path;
  std::map<std::string, std::string> captions;
  {
    const dbf::Table& cat = *source.table;
    const int tab = cat.field("tabcode"), code = cat.field("zydmcode"),
              name = cat.field("zydmname");
    cat.forEachLive([&](std::size_t r) {
      std::string_view c = cat.raw(r, code);
      if (text::trim(cat.text(r, tab)) != "zjj21" || c.substr(0, 2) == "  ") return;
      // emplace keeps the first caption when a code occurs twice in the catalogue.
      captions.emplace(std::string(text::trim(c)), std::string(cat.text(r, name)));
    });
  }
  // Checking all the codes here is what lets captions.at() further down find each one.
  for (const char* code : kCodes)
    if (!captions.count(code)) {
      out.kind = SubtotalOutcome::Kind::Catalogue;
      out.message = inst.displayPath(catPath) + " 中缺少小计行 " + code;
      return out;
    }

  LoadedTable& lt = tables.get("zjj21", "zydm");
  const dbf::Table& t = lt.table();
  const int zydm = t.field("zydm");
  std::array<int, kValues> x{};
  for (int i = 0; i < kValues; ++i)
    x[static_cast<std::size_t>(i)] = t.field("x" + std::to_string(i + 1));

  // Indexed by the first digit of the code, 1 to 6, with slot 0 unused. rowKind guarantees that
  // range for the two kinds that are summed.
  std::array<Sums, 7> specialty{}, female{};
  std::vector<std::size_t> kept;  // specialty and out-of-scheme rows
  bool collected = false;
  for (std::size_t r : lt.rowsOf(xxdm)) {
    std::string_view code = t.raw(r, zydm);
    if (blank(code)) continue;
    RowKind kind = rowKind(code);
    // Female rows are summed but not kept: their rows are generated again from the sums.
    if (kind == RowKind::Specialty || kind == RowKind::Female) {
      collected = true;
      Sums& s = (kind == RowKind::Specialty ? specialty
                                            : female)[static_cast<std::size_t>(code[0] - '0')];
      for (int i = 0; i < kValues; ++i)
        s[static_cast<std::size_t>(i)] += t.number(r, x[static_cast<std::size_t>(i)]);
    }
    if (kind == RowKind::Specialty) kept.push_back(r);
    if (kind == RowKind::OutOfScheme) {
      kept.push_back(r);
      ++out.outOfScheme;
    }
  }
  // A school with only total or out-of-scheme rows ends here too. Past this point rowsOf() holds
  // at least one row, which front() below relies on.
  if (!collected) {
    out.kind = SubtotalOutcome::Kind::NoData;
    out.message = kNoSpecialtyData;
    return out;
  }
  const std::size_t headerRow = lt.rowsOf(xxdm).front();

  // The work table shares the structure of t, so the field indexes zydm and x are valid in both.
  dbf::Table work(t.structure());
  auto stampHeader = [&](std::size_t w) {
    for (const char* f : {"xxdm", "xxmc", "xxqhm", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz"})
      work.setText(w, work.field(f), t.text(headerRow, t.field(f)));
  };
  auto allZero = [&](std::size_t w) {
    for (int i = 0; i < kValues; ++i)
      if (!work.number(w, x[static_cast<std::size_t>(i)]).isZero()) return false;
    return true;
  };
  std::vector<SchoolRow> rows;
  // Position p gives the category as p / 2 and the female row as odd p: p = 5 is code "21", the
  // female row of category 2. Positions 0 and 1 have category 0 and add up categories 1 to 6.
  for (std::size_t p = 0; p < kCodes.size(); ++p) {
    Sums s{};
    const std::size_t cat = p / 2;  // 0: all categories
    const bool fem = p % 2 == 1;
    for (std::size_t c = (cat == 0 ? 1 : cat); c <= (cat == 0 ? 6 : cat); ++c)
      for (int i = 0; i < kValues; ++i)
        s[static_cast<std::size_t>(i)] +=
            (fem ? female : specialty)[c][static_cast<std::size_t>(i)];
    std::size_t w = work.appendBlank();
    stampHeader(w);
    const std::string& caption = captions.at(kCodes[p]);
    work.setText(w, work.field("zydmname1"), caption);
    work.setText(w, work.field("zydmname2"), caption);
    work.setText(w, zydm, kCodes[p]);
    for (int i = 0; i < kValues; ++i) {
      const dbf::Field& f = work.structure().field(x[static_cast<std::size_t>(i)]);
      std::string cell;
      // The sum is tried against the column's width before it is written. Throwing here leaves the
      // table alone, as nothing has been committed.
      if (!s[static_cast<std::size_t>(i)].format(f.width, f.decimals, cell))
        throw Error(std::string("小计行 ") + kCodes[p] + " 的 " + f.name +
                    " 合计值超出本栏宽度，未生成小计。");
      work.setNumber(w, x[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(i)]);
    }
    if (!allZero(w)) rows.push_back({SchoolRow::npos, std::string(work.record(w)), {}});
  }
  for (std::size_t r : kept) {
    std::size_t w = work.appendCopy(t, r);
    stampHeader(w);
    // Only specialty rows are dropped when all their values are zero; an out-of-scheme row stays
    // even then.
    if (rowKind(t.raw(r, zydm)) == RowKind::Specialty && allZero(w)) continue;
    rows.push_back({SchoolRow::npos, std::string(work.record(w)), {}});
  }
  // The key is compared as the raw bytes at its offset in the record. Kept rows with the same code
  // stay in stored order because the sort is stable.
  const dbf::Field& k = t.structure().field(zydm);
  auto keyOf = [&](const SchoolRow& row) {
    return std::string_view(row.record)
        .substr(static_cast<std::size_t>(k.offset), static_cast<std::size_t>(k.width));
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const SchoolRow& a, const SchoolRow& b) { return keyOf(a) < keyOf(b); });
  out.written = lt.commitSchool(xxdm, rows, true);
  // The note about uncounted rows accompanies a finished step, so kind stays Done.
  if (out.outOfScheme > 0)
    out.message = "有" + std::to_string(out.outOfScheme) + "行代码不符合编码规则，未计入小计。";
  return out;
}

}  // namespace velm::entry
