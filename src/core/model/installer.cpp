#include "core/model/installer.h"

#include <algorithm>
#include <functional>
#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/model/catalogue_fill.h"
#include "core/model/edition.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"
#include "core/model/shipped.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/print/work_tables.h"

namespace velm::model {
namespace {

// Rows of a shipped text table put into a table by column name (values UTF-8 -> GBK).
void fillFromText(dbf::Table& t, const TextTable& src) {
  std::vector<std::pair<int, int>> map;
  for (std::size_t c = 0; c < src.columns.size(); ++c) {
    int f = t.findField(src.columns[c]);
    if (f < 0)
      throw Error("数据表 " + t.path().filename().string() + " 没有字段 " + src.columns[c]);
    map.push_back({f, static_cast<int>(c)});
  }
  for (const auto& row : src.rows) {
    std::size_t r = t.appendBlank();
    for (auto [f, c] : map) t.setFromText(r, f, text::fromUtf8(row[static_cast<std::size_t>(c)]));
  }
}

// Tables made from the division list: department codes, division codes with ten and with six
// digits.
TextTable divisionTable(const TableDecl& d) {
  TextTable div = parseTextTable(shippedFile("divisions.txt"), "divisions.txt");
  int code = div.column("code"), name = div.column("name");
  TextTable out;
  const bool six = d.name == "dqdm1";
  int f = d.structure.field(0).width;
  out.columns = {d.structure.field(0).name,
                 d.structure.fieldCount() > 1 ? d.structure.field(1).name : ""};
  if (out.columns[1].empty()) out.columns.pop_back();
  if (d.name == "xxjdm" || d.name == "xxjdmzp") {
    // The country's own department, looked up by the summaries of a country installation.
    // Its name is a stand-in until the office enters its own.
    out.rows.push_back({std::string(static_cast<std::size_t>(f), '0'), "Ostrel"});
  }
  // The list holds the school edition's codes: cut to a narrower field (dqdm1 keeps the county's
  // digits), padded with zeros to the training edition's width.
  const std::size_t listed = codeScheme(Edition::School).codeWidth,
                    width = static_cast<std::size_t>(f);
  for (const auto& row : div.rows) {
    std::string c = row[static_cast<std::size_t>(code)];
    if (six || width < listed) c = c.substr(0, six ? CodeScheme::areaDigits(3) : width);
    if (width > listed) c += std::string(width - listed, '0');
    std::vector<std::string> cells{c};
    if (out.columns.size() > 1) cells.push_back(row[static_cast<std::size_t>(name)]);
    out.rows.push_back(std::move(cells));
  }
  return out;
}

// The school types naming the groups of a base-table transcription: the school type table's
// rows, its name column as name1, so both tables ship from one data file.
TextTable schoolTypeNames(const TableDecl&) {
  TextTable t = parseTextTable(shippedFile("tables/bxlxcode.txt"), "tables/bxlxcode.txt");
  t.columns[static_cast<std::size_t>(t.needColumn("bxlxname"))] = "name1";
  return t;
}

const std::map<std::string, std::function<TextTable(const TableDecl&)>>& derivedTables() {
  static const std::map<std::string, std::function<TextTable(const TableDecl&)>> m{
      {"xxjdm", divisionTable},
      {"xxjdmzp", divisionTable},
      {"dqdm", divisionTable},
      {"dqdm1", divisionTable},
      {"bxlx", schoolTypeNames}};
  return m;
}

// A table as shipped: its declared structure with its shipped or derived rows, a settings
// table with its one record of defaults.
bool hasShippedRows(const TableDecl& d) {
  const std::string stem = "tables/" + d.name;
  if (hasShippedFile(stem + ".txt") || derivedTables().count(d.name)) return true;
  for (const auto& [name, bytes] : embeddedData())
    if (name.rfind(stem + "-", 0) == 0) return true;
  return false;
}

dbf::Table buildTable(const TableDecl& d) {
  dbf::Table t(d.structure);
  // A shipped table's rows: tables/<name>.txt, then tables/<name>-<part>.txt in name order
  // (each subsystem adds its own rows to a shared catalogue in a file of its own).
  bool shippedRows = false;
  const std::string stem = "tables/" + d.name;
  if (hasShippedFile(stem + ".txt")) {
    fillFromText(t, parseTextTable(shippedFile(stem + ".txt"), stem + ".txt"));
    shippedRows = true;
  }
  for (const auto& [name, bytes] : embeddedData()) {
    if (name.rfind(stem + "-", 0) != 0 || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".txt") != 0)
      continue;
    fillFromText(t, parseTextTable(bytes, name));
    shippedRows = true;
  }
  auto derived = derivedTables().find(d.name);
  if (!shippedRows && derived != derivedTables().end()) fillFromText(t, derived->second(d));
  // A one-record settings table always has its record.
  if (isFlagTable(d.name) && t.size() == 0) t.appendBlank();
  return t;
}

void createTable(const TableDecl& d, const fs::path& path) { buildTable(d).save(path); }

// A missing table as the start writes it. The sponsor list follows from the sponsor table, the
// one kept or the one written with it, so it goes into the start's one group too.
dbf::Table missingTable(const Installation& inst, const TableDecl& d) {
  if (d.name != "xxjbzcode") return buildTable(d);
  const TableDecl& sponsors = tableDecl("xxjbz");
  const fs::path p = inst.tablePath(sponsors.folder, sponsors.name);
  try {
    return sponsorList(inst.io().exists(p) ? dbf::Table::open(p, dbf::OpenMode::Shared, inst.io())
                                           : buildTable(sponsors));
  } catch (const Error&) {
    return buildTable(d);  // an unreadable sponsor table: the list is built once it is read
  }
}

// A file written beside its place, flushed and renamed over it, as tables are saved; the
// caller flushes the folder.
void writeAtomically(dbf::Io& io, const fs::path& p, std::string_view bytes) {
  fs::path tmp = p;
  tmp += ".tmp";
  try {
    auto out = io.create(tmp);
    out->write(bytes);
    out->flush();
    out.reset();
    io.rename(tmp, p);
  } catch (...) {
    try {
      if (io.exists(tmp)) io.remove(tmp);
    } catch (...) {
    }
    throw;
  }
}

// Where a file that cannot be used is kept: <name>.dbf.bad, or .bad2, .bad3, ... when an
// earlier one is there, so no kept file is ever overwritten.
fs::path asideName(dbf::Io& io, const fs::path& p) {
  for (int n = 1;; ++n) {
    fs::path keep = p;
    keep += n == 1 ? std::string(".bad") : ".bad" + std::to_string(n);
    if (!io.exists(keep)) return keep;
  }
}

// The table brought to its declaration, values taken by field name. A settings table keeps
// its one record of defaults for the fields the old one lacks and for the fields in `reset`;
// other tables take every live record, new fields blank.
dbf::Table migrated(const TableDecl& d, const dbf::Table& old,
                    const std::vector<std::string>& reset) {
  const bool flag = isFlagTable(d.name);
  dbf::Table fresh = flag ? buildTable(d) : dbf::Table(d.structure);
  std::vector<std::pair<int, int>> copy;  // (fresh field, old field)
  for (int f = 0; f < fresh.structure().fieldCount(); ++f) {
    const std::string& name = fresh.structure().field(f).name;
    if (std::find(reset.begin(), reset.end(), name) != reset.end()) continue;
    const int o = old.findField(name);
    if (o >= 0) copy.push_back({f, o});
  }
  std::vector<std::size_t> rows = old.live();
  // Only shrinks: erase() rather than resize(), which GCC 12 at -O3 takes for a growth that
  // writes past the end (a false -Warray-bounds).
  if (flag && rows.size() > 1) rows.erase(rows.begin() + 1, rows.end());
  for (std::size_t r : rows) {
    const std::size_t to = flag ? 0 : fresh.appendBlank();
    for (auto [f, o] : copy) fresh.setFrom(to, f, old, r, o);
  }
  return fresh;
}

// A settings table found at start: sound ones are left alone, so are ones the system would
// not let us read (a passing error must not reset the user's settings); a damaged one is
// kept aside and recreated; one that lacks declared fields or holds values its fields cannot
// hold is rewritten by field name, the values kept.
void repairFlagTable(const Installation& inst, const TableDecl& d, const fs::path& p,
                     InstallReport& rep) {
  using V = FlagTableState::Verdict;
  dbf::Io& io = inst.io();
  const FlagTableState st = inspectFlagTable(inst, d.name);
  const std::string shown = inst.displayPath(p);
  switch (st.verdict) {
    case V::Sound:
      return;
    case V::Unreadable:
      rep.notices.push_back(shown + " 无法读取，未作改动：" + st.problem);
      return;
    case V::Damaged:
      try {
        io.rename(p, asideName(io, p));
        createTable(d, p);
      } catch (const Error& e) {
        rep.notices.push_back(shown + " " + st.problem + "，无法重建：" + inst.shown(e));
        return;
      }
      rep.notices.push_back(shown + " " + st.problem + "，已按默认值重建");
      rep.createdFiles.push_back(d.folder + "/" + p.filename().string());
      return;
    case V::Outdated:
      try {
        dbf::Table fresh = [&] {
          dbf::Table old = dbf::Table::open(p, dbf::OpenMode::Shared, io);
          return migrated(d, old, st.badFields);
        }();
        if (!st.badFields.empty()) {
          // The values given up are kept aside with the file that held them.
          const std::string bytes = io.readAll(p);
          auto out = io.create(asideName(io, p));
          out->write(bytes);
          out->flush();
        }
        fresh.save(p);
      } catch (const Error& e) {
        rep.notices.push_back(shown + " 无法更新，未作改动：" + inst.shown(e));
        return;
      }
      if (!st.badFields.empty()) rep.notices.push_back(shown + " " + st.problem + "，已改为默认值");
      return;
  }
}

// A shipped table (code table, catalogue) whose declaration gained fields is rewritten by
// field name; its records are kept. One that cannot be read is left to the operation that
// opens it, which says why.
void migrateShippedTable(const Installation& inst, const TableDecl& d, const fs::path& p,
                         InstallReport& rep) {
  dbf::Io& io = inst.io();
  bool outdated = false;
  try {
    const dbf::Structure s = dbf::Table::readStructure(p, io);
    for (const dbf::Field& f : d.structure.fields()) outdated = outdated || s.find(f.name) < 0;
  } catch (const Error&) {
    return;
  }
  if (!outdated) return;
  try {
    dbf::Table fresh = [&] {
      dbf::Table old = dbf::Table::open(p, dbf::OpenMode::Shared, io);
      return migrated(d, old, {});
    }();
    fresh.save(p);
  } catch (const Error& e) {
    rep.notices.push_back(inst.displayPath(p) + " 无法更新，未作改动：" + inst.shown(e));
  }
}

}  // namespace

InstallReport install(const Installation& inst) {
  InstallReport rep;
  dbf::Io& io = inst.io();
  std::error_code ec;
  if (!fs::exists(inst.root())) {
    fs::create_directories(inst.root(), ec);
    if (ec) throw Error("无法创建安装文件夹 " + inst.root().string() + ": " + ec.message());
  }
  for (const std::string& f : Installation::folders()) {
    fs::path p = inst.resolve(f);
    if (io.exists(p)) continue;
    fs::create_directory(p, ec);
    if (ec) throw Error("无法创建文件夹 " + inst.displayPath(p) + ": " + ec.message());
    rep.createdFolders.push_back(f);
  }
  // A run's group save that a crash interrupted is finished before any table is looked at.
  try {
    dbf::WriteSet::finishPending(io, inst.root());
  } catch (const Error& e) {
    rep.notices.push_back(inst.shown(e));
  }
  // The missing tables are written as one group (a fresh folder's some 180 of them): each
  // written beside and flushed once, then one marker, the renames and one flush per folder.
  dbf::WriteSet missing(io, inst.root(), inst.resolve("temp"));
  for (const TableDecl& d : tableDecls()) {
    if (d.folder == "temp") continue;
    fs::path p = inst.tablePath(d.folder, d.name);
    if (io.exists(p)) {
      if (isFlagTable(d.name))
        repairFlagTable(inst, d, p, rep);
      else if (hasShippedRows(d))
        migrateShippedTable(inst, d, p, rep);
      continue;
    }
    missing.add(missingTable(inst, d), p);
    rep.createdFiles.push_back(d.folder + "/" + p.filename().string());
    // A settings table gone from an installation that was already there: the user's choices
    // are back at their defaults, so say so.
    bool folderIsNew = std::find(rep.createdFolders.begin(), rep.createdFolders.end(), d.folder) !=
                       rep.createdFolders.end();
    if (isFlagTable(d.name) && !folderIsNew)
      rep.notices.push_back(missingLine(inst, p) + "，已按默认值重建");
  }
  // The print work tables, whose fields follow from the tables that fill them.
  for (std::string& f : print::installWorkTables(inst, missing))
    rep.createdFiles.push_back(std::move(f));
  missing.commit();
  // The register editor's sponsor list, built from the sponsor table when there is none.
  ensureSponsorList(inst);
  // Pictures, help pages, report layouts and templates are copied as they are shipped, each
  // written beside its place and renamed over it, so a crash never leaves half a file; one
  // found cut short (a file that is the beginning of the shipped one) is written again.
  std::vector<fs::path> written;
  for (const auto& [name, bytes] : embeddedData()) {
    std::size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    std::string top = name.substr(0, slash);
    if (top != "graphics" && top != "help" && top != "reports") continue;
    fs::path p = inst.resolve(name);
    if (io.exists(p)) {
      const dbf::FileInfo info = io.info(p);
      if (info.size >= bytes.size()) continue;
      if (bytes.compare(0, info.size, io.readAll(p)) != 0) continue;  // the user's own file
    }
    fs::create_directories(p.parent_path(), ec);
    writeAtomically(io, p, bytes);
    if (std::find(written.begin(), written.end(), p.parent_path()) == written.end())
      written.push_back(p.parent_path());
    rep.createdFiles.push_back(name);
  }
  // Their renames made durable once per folder.
  for (const fs::path& dir : written) io.syncDir(dir);
  try {
    rep.filledTables = fillEmptyCatalogues(inst);
  } catch (const Error& e) {
    rep.notices.push_back(e.what());
  }
  return rep;
}

}  // namespace velm::model
