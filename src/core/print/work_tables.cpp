/*
 * Derives the structure of each print work table from the declared tables that feed it, then
 * finds, saves and installs those tables. The list is built once, on first use, and lookup, path,
 * save and install all read it, so saving under a name it lacks throws. A save goes through an
 * unflushed file interface and then hands the table to the fill result; installation only queues
 * tables into the caller's write set.
 */
#include "core/print/work_tables.h"

#include <algorithm>
#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/print/unflushed_io.h"

namespace velm::print {
namespace {

// True for the stem followed by one or more ASCII digits: with the stem zjj, zjj21 passes, while
// zjj itself and zjj21a do not.
bool isNumbered(const std::string& name, std::string_view stem) {
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The order of the sources sets the order of the fields. An undeclared source is noted in missing
// and the table is still built from the rest.
WorkTableDecl unionTable(const std::string& name, const std::vector<std::string>& sources) {
  WorkTableDecl w;
  std::vector<const model::TableDecl*> found;
  for (const std::string& s : sources) {
    if (const model::TableDecl* d = model::findTableDecl(s)) {
      found.push_back(d);
      w.sources.push_back(s);
    } else {
      w.missing.push_back(s);
    }
  }
  w.decl.name = name;
  w.decl.folder = "local";
  w.decl.structure = unionOfFields(found);
  return w;
}

// A code-list print table: the running number xh, then the listed fields of its code tables,
// at the widths the lists print (the cut type and sponsor names).
WorkTableDecl codeListTable(
    const std::string& name,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& lists,
    const std::map<std::string, dbf::FieldDecl>& overrides) {
  WorkTableDecl w;
  w.decl.name = name;
  w.decl.folder = "local";
  std::vector<dbf::FieldDecl> fields{{"xh", 'N', 6, 0}};
  // A field named twice keeps its first position and takes the wider width; its type and decimals
  // stay those of the first.
  auto add = [&](const dbf::FieldDecl& f) {
    auto same = [&](const dbf::FieldDecl& g) { return g.name == f.name; };
    auto it = std::find_if(fields.begin(), fields.end(), same);
    if (it == fields.end())
      fields.push_back(f);
    else
      it->width = std::max(it->width, f.width);
  };
  for (const auto& [table, names] : lists) {
    const model::TableDecl* d = model::findTableDecl(table);
    if (!d) {
      w.missing.push_back(table);
      continue;
    }
    w.sources.push_back(table);
    for (const std::string& n : names) {
      // An override is added without consulting the table's structure, so it takes effect even
      // when the table declares no field of that name.
      if (auto o = overrides.find(n); o != overrides.end()) {
        add(o->second);
        continue;
      }
      const int i = d->structure.find(n);
      // A listed field the table does not declare is passed over and not noted, since missing
      // holds table names only.
      if (i < 0) continue;
      const dbf::Field& f = d->structure.field(i);
      add({f.name, f.type, f.width, f.decimals});
    }
  }
  w.decl.structure = dbf::Structure(fields);
  return w;
}

// Numbered zjj and zjz tables of the data folder come from the declarations, so a newly declared
// one gets its work table without a change here. The training tables and the code lists are named
// one by one.
std::vector<WorkTableDecl> build() {
  std::vector<WorkTableDecl> out;
  std::vector<std::string> base, summary;
  for (const model::TableDecl& d : model::tableDecls()) {
    if (d.folder != "data") continue;
    if (isNumbered(d.name, "zjj")) base.push_back(d.name);
    if (isNumbered(d.name, "zjz")) summary.push_back(d.name);
  }
  for (const std::string& t : base) {
    // The register and zjj91 have no transcription twin.
    if (t == "zjj11" || t == "zjj91")
      out.push_back(unionTable("p" + t, {t}));
    else
      out.push_back(unionTable("p" + t, {t, "gl" + t}));
  }
  for (const std::string& t : summary) {
    if (t == "zjz11")
      out.push_back(unionTable("p" + t, {t}));
    else
      out.push_back(unionTable("p" + t, {t, "gl" + t}));
  }
  out.push_back(unionTable("pzpxj11", {"zpxj11"}));
  for (const char* n : {"21", "31"})
    out.push_back(
        unionTable(std::string("pzpxj") + n, {std::string("zpxj") + n, std::string("glzpxj") + n}));
  out.push_back(unionTable("pzpfj11", {"zpfj11", "zpz11"}));
  for (const char* n : {"21", "31"})
    out.push_back(
        unionTable(std::string("pzpfj") + n,
                   {std::string("zpfj") + n, std::string("zpz") + n, std::string("glzpz") + n}));

  const std::map<std::string, dbf::FieldDecl> cut{{"bxlxname", {"bxlxname", 'C', 40, 0}},
                                                  {"xxjbzname", {"xxjbzname", 'C', 26, 0}}};
  const std::map<std::string, dbf::FieldDecl> none;
  // Both lists draw on zjj11: the fields of the first come in its order, then the five that only
  // the second names.
  out.push_back(
      codeListTable("pxdm",
                    {{"zjj11", {"xxdm", "xxmc", "lxdh", "xz", "xxszd", "bxlxname", "xxjbzname"}},
                     {"zjj11", {"xxdm", "xxmc", "yzbm", "lxdh", "czdh", "dzxx", "tbrdzxx", "tbr"}}},
                    cut));
  out.push_back(codeListTable(
      "pfdm",
      {{"xxjdm", {"distcode", "distname", "yzbm", "xxdz", "lxdh", "dzxx", "xxxz", "tbr", "xz"}}},
      none));
  out.push_back(codeListTable(
      "pxdmzp", {{"zpxj11", {"xxdm", "xxmc", "xz", "yzbm", "xxdz", "lxdh", "dzxx", "xxxz", "tbr"}}},
      none));
  // The training department list carries the authority's head in dwfzr, as wide as xxxz.
  const model::TableDecl* dept = model::findTableDecl("xxjdmzp");
  std::map<std::string, dbf::FieldDecl> head;
  // Without a declared xxxz there is no width to copy; the override is then left out and dwfzr
  // comes from the declared tables that have it.
  if (dept && dept->structure.find("xxxz") >= 0)
    head["dwfzr"] = {"dwfzr", 'C', dept->structure.field(dept->structure.find("xxxz")).width, 0};
  out.push_back(codeListTable(
      "pfdmzp",
      {{"xxjdmzp",
        {"distcode", "distname", "sxcode", "yzbm", "xxdz", "lxdh", "dzxx", "dwfzr", "tbr"}},
       {"zpfj11",
        {"distcode", "distname", "sxcode", "yzbm", "xxdz", "lxdh", "dzxx", "dwfzr", "tbr"}}},
      head));
  return out;
}

}  // namespace

// A field x1 of width 8 without decimals in one source and width 6 with 2 decimals in the next
// becomes width 8 with 2 decimals. The type is that of the first source holding the field. The
// pointers are followed unchecked, so none may be null.
dbf::Structure unionOfFields(const std::vector<const model::TableDecl*>& sources) {
  std::vector<dbf::FieldDecl> fields;
  for (const model::TableDecl* d : sources) {
    for (const dbf::Field& f : d->structure.fields()) {
      auto it = std::find_if(fields.begin(), fields.end(),
                             [&](const dbf::FieldDecl& g) { return g.name == f.name; });
      if (it == fields.end()) {
        fields.push_back({f.name, f.type, f.width, f.decimals});
      } else {
        it->width = std::max(it->width, f.width);
        it->decimals = std::max(it->decimals, f.decimals);
      }
    }
  }
  return dbf::Structure(fields);
}

const std::vector<WorkTableDecl>& workTableDecls() {
  // The list does not change once built, so pointers handed out by findWorkTable stay valid.
  static const std::vector<WorkTableDecl> all = build();
  return all;
}

// Letter case and a trailing .dbf are ignored, so PZJJ21.DBF and pzjj21 find the same entry.
// Returns null when no entry matches.
const WorkTableDecl* findWorkTable(std::string_view name) {
  std::string key = text::asciiLower(name);
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dbf") == 0) key.resize(key.size() - 4);
  for (const WorkTableDecl& w : workTableDecls())
    if (w.decl.name == key) return &w;
  return nullptr;
}

std::filesystem::path workTablePath(const model::Installation& inst, std::string_view name) {
  const WorkTableDecl* w = findWorkTable(name);
  if (!w) throw Error("未知的打印工作表 " + std::string(name));
  return inst.tablePath(w->decl.folder, w->decl.name);
}

void writeWorkTable(const model::Installation& inst, std::string_view name, dbf::Table&& table,
                    FillResult& result) {
  const WorkTableDecl* w = findWorkTable(name);
  if (!w) throw Error("未知的打印工作表 " + std::string(name));
  UnflushedIo io(inst.io());
  const std::filesystem::path path = inst.tablePath(w->decl.folder, w->decl.name);
  try {
    table.save(path, io);
  } catch (const Error& e) {
    // A failure on the new file beside the table is told as one on the work table.
    if (e.hasPath() && e.path().parent_path() == path.parent_path() && e.path() != path)
      throw e.naming(path);
    throw;
  }
  // Reached only after the save succeeded, so a failed save leaves the result as it was. The key
  // is the declared name, whatever case or suffix the caller used, and the caller's table is moved
  // from.
  result.tables[w->decl.name] = std::make_shared<const dbf::Table>(std::move(table));
}

std::vector<std::string> installWorkTables(const model::Installation& inst, dbf::WriteSet& into) {
  std::vector<std::string> written;
  for (const WorkTableDecl& w : workTableDecls()) {
    const std::filesystem::path p = inst.tablePath(w.decl.folder, w.decl.name);
    if (inst.io().exists(p)) {
      bool same = false;
      try {
        // Only the structure is compared, so a table that agrees is not queued and keeps its rows.
        same = dbf::Table::readStructure(p, inst.io()) == w.decl.structure;
      } catch (const Error&) {
        // Unreadable: a work table holds nothing kept, so it is written anew.
      }
      if (same) continue;
    }
    into.add(dbf::Table(w.decl.structure), p);
    written.push_back(w.decl.folder + "/" + p.filename().string());
  }
  return written;
}

}  // namespace velm::print
