/*
 * Turns a country layout into files on disk, as a whole installation or as the bare tables of one
 * area. A caller's code first becomes an AreaChoice, whose school-code prefix is what narrows the
 * generated rows. Both writers then load catalogues, generate the tables for that prefix and save
 * each through one helper that also fixes its date and records its size. The installation writer
 * leaves a marker file that the folder checks read on a later run. Those checks are separate
 * functions which the writers do not call, so a caller has to run them before writing.
 */
#include "country/write.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"

namespace velm::bench {
namespace {

// Pads on the right, because a division code is its significant digits followed by zeros: "1234"
// becomes "1234000000". A code of ten or more characters comes back unchanged.
std::string padCode(const std::string& code) {
  std::string c = code;
  if (c.size() < 10) c += std::string(10 - c.size(), '0');
  return c;
}

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool emptyFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec) && fs::directory_iterator(p, ec) == fs::directory_iterator();
}

// A table without a memo file is normal, so a failed size lookup counts as zero instead of
// throwing. The second lookup resets ec, so the last line judges the memo alone.
std::uintmax_t fileBytes(const fs::path& table) {
  std::error_code ec;
  std::uintmax_t n = fs::file_size(table, ec);
  if (ec) n = 0;
  fs::path memo = table;
  memo.replace_extension(".fpt");
  std::uintmax_t m = fs::file_size(memo, ec);
  return n + (ec ? 0 : m);
}

// The catalogues come from an installation; a report set alone is made beside a scratch one.
class ScratchInstallation {
 public:
  ScratchInstallation() {
    std::string tmpl = (fs::temp_directory_path() / "velm-country-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer.
    char* p = ::mkdtemp(tmpl.data());
    if (!p) throw Error("cannot make a scratch folder in " + fs::temp_directory_path().string());
    path_ = p;
    model::install(model::Installation(path_));
  }
  ~ScratchInstallation() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The date is patched in the saved file, so it must follow the save; a later save of the same
// table would need the patch again.
void saveTable(dbf::Table& t, const fs::path& path, WriteStats& stats, const std::string& name) {
  t.save(path);
  fixTableDate(path);
  stats.tables.push_back({name, t.liveCount(), fileBytes(path)});
}

}  // namespace

// Reads pairs split at white space, so a value cannot contain a blank. A key met twice keeps its
// last value, and a key without a value is dropped.
std::map<std::string, std::string> readMarker(const fs::path& file) {
  std::map<std::string, std::string> m;
  std::ifstream in(file);
  std::string key, value;
  while (in >> key >> value) m[key] = value;
  return m;
}

std::string AreaChoice::prefix() const {
  switch (level) {
    case 2:
      return area.substr(0, 2);
    case 3:
      return area.substr(0, 4);
    case 4:
      return area.substr(0, 6);
    case 5:
      return area;
    default:
      // The country has no prefix, and an empty prefix matches every school code.
      return "";
  }
}

// `out` is assigned only on success; after a refusal the caller's choice is as it was.
std::string resolveArea(const CountryLayout& layout, int level, const std::string& code,
                        AreaChoice& out) {
  if (level < 0 || level > 5) return "--level must be 1 to 5";
  if (code.empty()) {
    if (level > 1) return "--level " + std::to_string(level) + " needs --area CODE";
    out = AreaChoice{};
    return "";
  }
  if (!allDigits(code) ||
      (code.size() != 2 && code.size() != 4 && code.size() != 6 && code.size() != 10))
    return "--area " + code + ": not an area code (2, 4, 6 or 10 digits)";
  // The division list is asked before the school codes, with the padded form: "12" is looked up as
  // "1200000000". Only a code typed with all ten digits can name a school.
  std::string full = padCode(code);
  AreaChoice a;
  if (full == "0000000000") {
    a.level = 1;
  } else if (const Division* d = layout.division(full)) {
    a.level = d->level;
  } else if (code.size() == 10 &&
             std::binary_search(layout.schoolCodes().begin(), layout.schoolCodes().end(), code)) {
    // The binary search relies on schoolCodes() being in ascending order.
    a.level = 5;
  } else {
    return "--area " + code + ": not in the division list nor a school of this country";
  }
  a.area = full;
  // Level 0 accepts whatever the code turned out to be; a stated level has to agree with it.
  if (level != 0 && level != a.level)
    return "--area " + code + " is an area of level " + std::to_string(a.level) + ", not " +
           std::to_string(level);
  // The division list can name areas in which a small country placed no school, and such an area
  // would give tables without rows.
  if (a.level > 1 && layout.schoolsIn(a.prefix()) == 0)
    return "--area " + code + ": no school of this country lies there";
  out = a;
  return "";
}

std::string checkInstallationRoot(const fs::path& root, const CountryConfig& cfg) {
  std::error_code ec;
  if (!fs::exists(root, ec)) return "";
  if (!fs::is_directory(root, ec)) return root.string() + " is not a folder";
  if (emptyFolder(root)) return "";
  fs::path marker = root / kMarkerName;
  if (!fs::exists(marker, ec))
    return root.string() + " holds an installation the generator did not make";
  auto m = readMarker(marker);
  // A key absent from the marker reads as empty text and so counts as a mismatch. Level and area
  // are not compared, so another area of the same country may go into the folder.
  if (m["seed"] != std::to_string(cfg.seed) || m["schools"] != std::to_string(cfg.schools))
    return root.string() + " holds a country of seed " + m["seed"] + " with " + m["schools"] +
           " schools";
  return "";
}

bool holdsCountry(const fs::path& root, const CountryConfig& cfg) {
  std::error_code ec;
  fs::path marker = root / kMarkerName;
  if (!fs::exists(marker, ec)) return false;
  auto m = readMarker(marker);
  return m["seed"] == std::to_string(cfg.seed) && m["schools"] == std::to_string(cfg.schools) &&
         m["level"] == "1";
}

std::string checkReportSetFolder(const fs::path& dir) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return "";
  if (!fs::is_directory(dir, ec)) return dir.string() + " is not a folder";
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = text::asciiLower(e.path().filename().string());
    // The name is split at its first dot, so "zjj11.dbf.bak" has the extension ".dbf.bak" and is
    // refused.
    std::string stem = n.substr(0, n.find('.'));
    std::string ext = n.find('.') == std::string::npos ? "" : n.substr(n.find('.'));
    bool ours = std::find(setTables().begin(), setTables().end(), stem) != setTables().end() &&
                (ext == ".dbf" || (stem == "zjj91" && ext == ".fpt"));
    if (!ours)
      return dir.string() + " holds " + e.path().filename().string() +
             ", which is no file of a report set";
  }
  return "";
}

void fixTableDate(const fs::path& table) {
  // Opening for both reading and writing keeps the existing contents; output mode alone would
  // truncate the table.
  std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) throw Error("cannot open " + table.string());
  // Bytes 1 to 3: year since 1900, month, day. The generator's survey day: 2026-09-01.
  const char date[3] = {static_cast<char>(126), 9, 1};
  f.seekp(1);
  f.write(date, 3);
  if (!f) throw Error("cannot write " + table.string());
}

WriteStats writeInstallation(const fs::path& root, const CountryLayout& layout,
                             const AreaChoice& area) {
  WriteStats stats;
  fs::create_directories(root);
  // The installer runs first because the catalogues are loaded from the installation it makes.
  model::Installation inst(root);
  model::install(inst);
  Catalogues cat = loadCatalogues(inst);
  if (cat.standInSpecialties) {
    // The shipped specialty catalogue is empty here: the stand-in catch-all codes the rows use
    // go into it, so the checks find them.
    dbf::Table z = model::openTable(inst, "zzzydm", dbf::OpenMode::Exclusive);
    if (z.liveCount() == 0) {
      for (const auto& s : cat.specialties) {
        std::size_t r = z.appendBlank();
        z.setText(r, z.field("zydmcode"), s.code4);
        z.setText(r, z.field("zydmname"), s.name);
      }
      z.save();
      fixTableDate(z.path());
    }
  }
  GeneratedTables gen = generateSchools(layout, cat, area.prefix());
  stats.schools = gen.schools;
  for (auto& [name, t] : gen.tables) saveTable(t, model::tableFile(inst, name), stats, name);
  {
    dbf::Table d = model::openTable(inst, "xxjdm", dbf::OpenMode::Exclusive);
    fillDepartments(d, layout);
    d.save();
    fixTableDate(d.path());
  }
  // The settings record: the level and its areas, at school level the current school.
  std::map<std::string, std::string> flags{{"level1", std::to_string(area.level)}};
  const char* distFields[3][2] = {{"dist1", "distna1"}, {"dist2", "distna2"}, {"dist3", "distna3"}};
  for (int l = 2; l <= 4; ++l) {
    std::string code, name;
    if (area.level >= l) {
      // Level l keeps 2 * (l - 1) digits: area 1234000000 at level 3 gives dist1 1200000000 and
      // dist2 1234000000, while dist3 is written empty. A school code fills all three.
      code = padCode(area.area.substr(0, static_cast<std::size_t>(2 * (l - 1))));
      if (const Division* d = layout.division(code)) name = d->name;
    }
    flags[distFields[l - 2][0]] = code;
    flags[distFields[l - 2][1]] = name;
  }
  flags["xxdm"] = area.level == 5 ? area.area : "";
  model::writeFlags(inst, "flag1", flags);
  if (area.level == 5)
    model::writeFlags(inst, "xxdm1",
                      {{"chkxxdm", area.area}, {"delxxdm", area.area}, {"xxdm", area.area}});
  // Written after all the tables, so a first run that throws earlier leaves no marker and
  // holdsCountry stays false.
  std::ofstream marker(root / kMarkerName);
  marker << "seed " << layout.config().seed << "\nschools " << layout.config().schools << "\nlevel "
         << area.level << "\narea " << area.area << "\n";
  if (!marker) throw Error("cannot write " + (root / kMarkerName).string());
  return stats;
}

WriteStats writeReportSet(const fs::path& dir, const CountryLayout& layout, const AreaChoice& area,
                          const Catalogues* given) {
  WriteStats stats;
  Catalogues cat;
  if (given) {
    cat = *given;
  } else {
    // The scratch folder is deleted at the end of this block, so the catalogues must be loaded
    // inside it.
    ScratchInstallation scratch;
    cat = loadCatalogues(model::Installation(scratch.path()));
  }
  GeneratedTables gen = generateSchools(layout, cat, area.prefix());
  stats.schools = gen.schools;
  fs::create_directories(dir);
  for (auto& [name, t] : gen.tables) {
    fs::path p = dir / (name + ".dbf");
    saveTable(t, p, stats, name);
    // A report set holds the table files and nothing else: not the lock file of the save.
    t.close();
    std::error_code ec;
    // The table is closed before its lock file goes, and a lock file that is already absent is no
    // error.
    fs::remove(dbf::TableLock::lockFileFor(p), ec);
  }
  return stats;
}

}  // namespace velm::bench
