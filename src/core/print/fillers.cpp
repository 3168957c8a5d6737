/*
 * Builds print work tables in memory and passes each to writeWorkTable together with the
 * FillResult that the caller gets back. Every filler starts from an empty table of the declared
 * structure, so rows of an earlier print cannot slip in. Those that read a source go through
 * openSource, which turns an unreadable table into a line of `missed`; the work table is then
 * still written, without rows. unitRows is the shared body of genprdax and genprdafzp, which
 * differ only in where the unit code is read and which field it is matched on.
 */
#include "core/print/fillers.h"

#include <optional>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/ops.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/print/work_tables.h"

namespace velm::print {
namespace {

dbf::Table emptyWorkTable(std::string_view name) {
  // An undeclared work table ends the fill with an Error; `missed` is kept for sources that could
  // not be read.
  const WorkTableDecl* w = findWorkTable(name);
  if (!w) throw Error("未知的打印工作表 " + std::string(name));
  return dbf::Table(w->decl.structure);
}

// Opens a declared source, or names why it cannot be read.
std::optional<dbf::Table> openSource(const model::Installation& inst, std::string_view name,
                                     FillResult& result) {
  const std::filesystem::path p = model::tableFile(inst, name);
  // Testing first gives an absent file the wording of missingLine; a file that exists but will not
  // open is reported with the engine's own reason below.
  if (!inst.io().exists(p)) {
    result.missed.push_back(model::missingLine(inst, p));
    return std::nullopt;
  }
  try {
    return dbf::Table::open(p, dbf::OpenMode::Shared, inst.io());
  } catch (const Error& e) {
    result.missed.push_back(inst.shown(e));
    return std::nullopt;
  }
}

void saveWork(const model::Installation& inst, dbf::Table& t, std::string_view name,
              FillResult& result) {
  // Counted before the next line moves the table away; the caller's `out` is given up here and
  // must not be used afterwards.
  result.rows = t.liveCount();
  writeWorkTable(inst, name, std::move(t), result);
}

}  // namespace

FillResult genpremp(model::RunContext& run, std::string_view workTable, std::string_view tableCode,
                    model::Edition edition) {
  const model::Installation& inst = run.installation();
  FillResult result;
  dbf::Table out = emptyWorkTable(workTable);
  const std::string catalogue(model::codeScheme(edition).catalogue);
  if (auto cat = openSource(inst, catalogue, result)) {
    const int tab = cat->field("tabcode"), bh = cat->field("bh"), name = cat->field("bhname");
    // A target column that the work table lacks comes back negative and its copy is skipped, while
    // the row itself is still added.
    const int toBh = out.findField("bh"), toName = out.findField("bhname");
    cat->forEachLive([&](std::size_t r) {
      // The stored code is trimmed before the comparison, so tableCode must come without padding;
      // the match is on the whole code, not a prefix. Rows without a `bh` are left out.
      if (text::trim(cat->raw(r, tab)) != tableCode || text::trim(cat->raw(r, bh)).empty()) return;
      const std::size_t row = out.appendBlank();
      if (toBh >= 0) out.setFrom(row, toBh, *cat, r, bh);
      if (toName >= 0) out.setFrom(row, toName, *cat, r, name);
    });
  }
  saveWork(inst, out, workTable, result);
  return result;
}

FillResult genprepz(model::RunContext& run, std::string_view workTable,
                    std::string_view tableCode) {
  const model::Installation& inst = run.installation();
  FillResult result;
  dbf::Table out = emptyWorkTable(workTable);
  if (auto cat = openSource(inst, "bhzydm1", result)) {
    const int tab = cat->field("tabcode"), code = cat->field("zydm"), name = cat->field("zydmname");
    const int toCode = out.findField("zydm"), toName = out.findField("zydmname2");
    cat->forEachLive([&](std::size_t r) {
      if (text::trim(cat->raw(r, tab)) != tableCode || text::trim(cat->raw(r, code)).empty())
        return;
      const std::size_t row = out.appendBlank();
      if (toCode >= 0) out.setFrom(row, toCode, *cat, r, code);
      if (toName >= 0) out.setFrom(row, toName, *cat, r, name);
    });
    // The blank rows are added only when the catalogue was opened, and they count in `rows`: 6
    // matching specialties give 20.
    for (int i = 0; i < 14; ++i) out.appendBlank();
  }
  saveWork(inst, out, workTable, result);
  return result;
}

FillResult genprep1(model::RunContext& run, std::string_view workTable) {
  FillResult result;
  dbf::Table out = emptyWorkTable(workTable);
  for (int i = 0; i < 21; ++i) out.appendBlank();
  saveWork(run.installation(), out, workTable, result);
  return result;
}

FillResult unitRows(model::RunContext& run, std::string_view source, std::string_view workTable,
                    std::string_view unitField, std::string_view unitCode) {
  const model::Installation& inst = run.installation();
  FillResult result;
  dbf::Table out = emptyWorkTable(workTable);
  auto src = openSource(inst, source, result);
  // An unread source marks the print as having nothing to show, yet the empty work table is still
  // written below.
  result.skip = !src;
  if (src) {
    const int code = src->findField(unitField);
    if (code >= 0) {
      // raw() gives the field at its full stored width, so the code is padded once to that width
      // and compared directly: in a field 10 wide, "1234" becomes "1234" and six blanks, which
      // "12345" does not equal.
      const std::string key =
          text::padRight(unitCode, static_cast<std::size_t>(src->structure().field(code).width));
      dbf::appendFrom(out, *src,
                      [&](const dbf::Table& t, std::size_t r) { return t.raw(r, code) == key; });
    }
  }
  saveWork(inst, out, workTable, result);
  return result;
}

FillResult genprdax(model::RunContext& run, std::string_view source, std::string_view workTable,
                    model::Edition edition) {
  const std::string unit =
      model::readFlag(run.installation(), model::codeScheme(edition).unitRecord, "xxdm");
  return unitRows(run, source, workTable, "xxdm", unit);
}

FillResult genprdafzp(model::RunContext& run, std::string_view source, std::string_view workTable) {
  // There is no edition parameter here: the unit always comes from the Training scheme's unit
  // record.
  const std::string unit = model::readFlag(
      run.installation(), model::codeScheme(model::Edition::Training).unitRecord, "distcode");
  return unitRows(run, source, workTable, "distcode", unit);
}

FillResult genprdaz(model::RunContext& run, std::string_view source, std::string_view workTable,
                    bool cover) {
  const model::Installation& inst = run.installation();
  FillResult result;
  // Both copies write into the same result, so either unreadable source adds its line to `missed`
  // and sets `skip`.
  auto copyAll = [&](std::string_view from, std::string_view to) {
    dbf::Table out = emptyWorkTable(to);
    if (auto src = openSource(inst, from, result))
      dbf::appendFrom(out, *src);
    else
      result.skip = true;
    const std::size_t rows = out.liveCount();
    writeWorkTable(inst, to, std::move(out), result);
    return rows;
  };
  // The cover sheet's names: the table code's last two characters become "11".
  if (cover && source.size() > 2 && workTable.size() > 2)
    copyAll(std::string(source.substr(0, source.size() - 2)) + "11",
            std::string(workTable.substr(0, workTable.size() - 2)) + "11");
  // Only the main table's rows are reported; the count of the cover copy is dropped.
  result.rows = copyAll(source, workTable);
  return result;
}

}  // namespace velm::print
