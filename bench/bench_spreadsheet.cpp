// Spreadsheet exchange on a generated country, one run. The 86 summary tables (generated first)
// are read once, exported as plain workbooks and as header workbooks, and compared with
// libxlsxwriter alone writing the same cells from memory (the floor). Then the 19 base tables are
// exported as plain workbooks at country level and imported into an empty installation, against
// reading them once and against the same floor. Aims: exports within 1.5x of the floor, the import
// within 10x of the read. Each export prints a digest of its workbooks' parts (the creation date
// left out) and the import one of the tables it wrote, so two builds can be shown to write the
// same files. The import is also set against its floor (inflating every part of the workbooks
// once plus writing the tables it made once) and against LibreOffice converting the same
// workbooks to CSV; `--part import` leaves out the summaries and the base tables' floor.
//
//   bench_spreadsheet [--root DIR] [--schools N] [--seed S] [--part summary|base|import|all]
#include <sys/resource.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "core/aggregate/generate.h"
#include "core/base/process_settings.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/spreadsheet/base_import.h"
#include "core/spreadsheet/header_export.h"
#include "core/spreadsheet/plain_export.h"
#include "core/spreadsheet/template_install.h"
#include "country/bench_support.h"
#include "country/quiet_host.h"

using namespace velm;
using velm::bench::Clock;
using velm::bench::peakMb;
using velm::bench::QuietHost;
using velm::bench::since;
namespace fs = std::filesystem;

namespace {

int usage(const std::string& why) { return bench::usage("bench_spreadsheet", why); }

// A table's cells in memory: per record, a text (UTF-8) or a number per field.
using CellValue = std::variant<std::string, double>;
struct TableCells {
  std::string name;
  std::vector<std::string> fields;
  std::vector<std::vector<CellValue>> rows;
};

// Opens each table with the engine and decodes every field of every live record: the read.
double readTables(const model::Installation& inst, const std::vector<std::string>& tables,
                  std::vector<TableCells>* keep = nullptr) {
  auto t = Clock::now();
  std::size_t seen = 0;
  for (const std::string& name : tables) {
    const dbf::Table table = model::openTable(inst, name);
    TableCells cells;
    cells.name = name;
    for (int f = 0; f < table.structure().fieldCount(); ++f)
      cells.fields.push_back(table.structure().field(f).name);
    table.forEachLive([&](std::size_t r) {
      std::vector<CellValue> row;
      for (int f = 0; f < table.structure().fieldCount(); ++f) {
        const char type = table.structure().field(f).type;
        if (type == 'N' || type == 'F') {
          dbf::Decimal d;
          row.emplace_back(dbf::Decimal::tryParse(table.raw(r, f), d) ? d.toDouble() : 0.0);
        } else {
          row.emplace_back(text::toUtf8(text::trimRight(table.raw(r, f))));
        }
      }
      seen += row.size();
      if (keep) cells.rows.push_back(std::move(row));
    });
    if (keep) keep->push_back(std::move(cells));
  }
  if (seen == 1) std::printf(" ");
  return since(t);
}

// libxlsxwriter alone: each table's cells from memory into a workbook of its own, row 1 the
// field names, streamed as the exports stream (constant memory).
double floorWrite(const std::vector<TableCells>& tables, const fs::path& folder) {
  auto t = Clock::now();
  for (const TableCells& c : tables) {
    const std::string path = (folder / (c.name + ".xlsx")).string();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (std::size_t f = 0; f < c.fields.size(); ++f)
      worksheet_write_string(ws, 0, static_cast<lxw_col_t>(f), c.fields[f].c_str(), nullptr);
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      for (std::size_t f = 0; f < c.rows[r].size(); ++f) {
        const CellValue& v = c.rows[r][f];
        const auto row = static_cast<lxw_row_t>(r + 1);
        const auto col = static_cast<lxw_col_t>(f);
        if (const double* d = std::get_if<double>(&v))
          worksheet_write_number(ws, row, col, *d, nullptr);
        else if (!std::get<std::string>(v).empty())
          worksheet_write_string(ws, row, col, std::get<std::string>(v).c_str(), nullptr);
      }
    if (workbook_close(wb) != LXW_NO_ERROR) throw Error("cannot write " + path);
  }
  return since(t);
}

// A digest of every .xlsx in `folder` (by name): each part's name and bytes but the creation date
// (docProps/core.xml), which a plain workbook takes from the clock.
std::uint64_t workbookDigest(const fs::path& folder) {
  std::vector<fs::path> books;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".xlsx") books.push_back(e.path());
  std::sort(books.begin(), books.end());
  std::uint64_t h = 1469598103934665603ull;
  auto feed = [&h](const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  };
  std::vector<char> buf(1 << 16);
  for (const fs::path& b : books) {
    const std::string name = b.filename().string();
    feed(name.data(), name.size());
    int err = 0;
    zip_t* z = zip_open(b.c_str(), ZIP_RDONLY, &err);
    if (!z) throw Error("cannot open " + b.string());
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
      const std::string part = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
      feed(part.data(), part.size());
      if (part == "docProps/core.xml") continue;
      zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
      if (!f) throw Error("cannot read " + b.string() + ":" + part);
      for (zip_int64_t got; (got = zip_fread(f, buf.data(), buf.size())) > 0;)
        feed(buf.data(), static_cast<std::size_t>(got));
      zip_fclose(f);
    }
    zip_discard(z);
  }
  return h;
}

void digestLine(const fs::path& folder) {
  std::printf("    digest %016llx\n", static_cast<unsigned long long>(workbookDigest(folder)));
}

// A digest of the tables' files (and their memo files) as they lie in an installation.
void tableDigestLine(const model::Installation& inst, const std::vector<std::string>& tables) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::string& name : tables) {
    fs::path p = model::tableFile(inst, name);
    for (const fs::path& f : {p, fs::path(p).replace_extension(".fpt")}) {
      if (!fs::exists(f)) continue;
      const std::string bytes = inst.io().readAll(f);
      for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
  }
  std::printf("    digest %016llx\n", static_cast<unsigned long long>(h));
}

// Inflates every part of every workbook in `folder` once: the import's reading floor.
double inflateAll(const fs::path& folder) {
  auto t = Clock::now();
  std::vector<char> buf(1 << 16);
  std::uint64_t bytes = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != ".xlsx") continue;
    int err = 0;
    zip_t* z = zip_open(e.path().c_str(), ZIP_RDONLY, &err);
    if (!z) throw Error("cannot open " + e.path().string());
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
      zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
      if (!f) throw Error("cannot read " + e.path().string());
      for (zip_int64_t got; (got = zip_fread(f, buf.data(), buf.size())) > 0;)
        bytes += static_cast<std::uint64_t>(got);
      zip_fclose(f);
    }
    zip_discard(z);
  }
  if (bytes == 1) std::printf(" ");
  return since(t);
}

// Writes the bytes of the tables' files (and memo files) once from memory, flushed to the disk
// as a commit flushes them: the import's writing floor.
double writeOnce(const model::Installation& inst, const std::vector<std::string>& tables,
                 const fs::path& folder) {
  double seconds = 0;
  for (const std::string& name : tables) {
    fs::path p = model::tableFile(inst, name);
    for (const fs::path& f : {p, fs::path(p).replace_extension(".fpt")}) {
      if (!fs::exists(f)) continue;
      const std::string bytes = inst.io().readAll(f);
      auto t = Clock::now();
      auto outFile = inst.io().create(folder / f.filename());
      outFile->write(bytes);
      outFile->flush();
      outFile.reset();
      seconds += since(t);
    }
  }
  return seconds;
}

// LibreOffice converting every workbook in `from` to CSV in `to`, in one run of the program;
// its profile is made beforehand on a small workbook so that only the conversion is timed.
double libreOfficeToCsv(const fs::path& from, const fs::path& to) {
  const fs::path home = to / "home";
  fs::create_directories(home);
  const std::string env = "HOME='" + home.string() + "' ";
  {
    const fs::path warm = to / "warm";
    fs::create_directories(warm);
    lxw_workbook* wb = workbook_new((warm / "w.xlsx").c_str());
    worksheet_write_number(workbook_add_worksheet(wb, nullptr), 0, 0, 1, nullptr);
    workbook_close(wb);
    const std::string cmd = "cd '" + warm.string() + "' && " + env +
                            "soffice --headless --convert-to csv w.xlsx >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
  }
  auto t = Clock::now();
  const std::string cmd = "cd '" + from.string() + "' && " + env +
                          "soffice --headless --convert-to csv --outdir '" + to.string() +
                          "' *.xlsx >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return -1;
  return since(t);
}

void line(const char* what, double seconds, double floor, double read) {
  std::printf("  %-44s %8.2f s", what, seconds);
  if (floor > 0) std::printf("   %5.2f x the floor", seconds / floor);
  if (read > 0) std::printf("   %6.2f x the read", seconds / read);
  std::printf("\n");
}

std::size_t rowCount(const std::vector<TableCells>& tables) {
  std::size_t n = 0;
  for (const TableCells& t : tables) n += t.rows.size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bench::CountryConfig cfg;
  std::string root = (fs::temp_directory_path() / "velm-bench-spreadsheet").string();
  std::string part = "all";
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--part" && i + 1 < argc)
      part = argv[++i];
    else
      args.push_back(argv[i]);
  }
  if (part != "summary" && part != "base" && part != "import" && part != "all")
    return usage("bad option --part " + part);
  if (args.size() > 1)
    if (std::string why =
            bench::parseCountryOptions(static_cast<int>(args.size()), args.data(), root, cfg);
        !why.empty())
      return usage(why);
  try {
    if (std::string why = bench::ensureCountry(root, cfg); !why.empty()) return usage(why);
    const model::Installation inst{fs::path(root)};
    spreadsheet::installTemplates(inst);
    model::writeFlags(inst, "flag1", {{"level1", "1"}});
    const fs::path out = fs::path(root) / "bench_sheets";
    fs::remove_all(out);
    fs::create_directories(out / "plain");
    fs::create_directories(out / "header");
    fs::create_directories(out / "floor");
    fs::create_directories(out / "base");
    fs::create_directories(out / "written");
    fs::create_directories(out / "csv");
    QuietHost host;
    std::printf("%d schools\n", cfg.schools);

    if (part == "summary" || part == "all") {
      // The summary tables, generated first.
      {
        auto t = Clock::now();
        model::RunContext ctx(inst);
        ctx.report().start(text::fromUtf8("[数据汇总报告]"), 45);
        aggregate::generateAll(ctx);
        ctx.saveReport();
        std::printf("summary generation %.2f s\n", since(t));
      }
      const spreadsheet::PlainExport& plainSummaries = spreadsheet::plainExport("excelallz");
      const std::vector<std::string> summaries = spreadsheet::plainTables(inst, plainSummaries);
      std::vector<TableCells> cells;
      readTables(inst, summaries);  // warms the cache
      const double readSummaries = readTables(inst, summaries);
      readTables(inst, summaries, &cells);
      const double floor = floorWrite(cells, out / "floor");
      std::printf("%zu summary tables, %zu rows\n", summaries.size(), rowCount(cells));
      line("reading them once", readSummaries, 0, 0);
      line("libxlsxwriter alone from memory (the floor)", floor, 0, readSummaries);
      auto t = Clock::now();
      spreadsheet::openPlainExport(inst, plainSummaries);
      spreadsheet::PlainResult plain =
          spreadsheet::runPlainExport(inst, plainSummaries, out / "plain", host);
      line("plain export (excelallz)", since(t), floor, readSummaries);
      digestLine(out / "plain");
      t = Clock::now();
      spreadsheet::HeaderResult header = spreadsheet::runHeaderExport(
          inst, spreadsheet::headerExport("excelzbt"), out / "header", host);
      line("header export (excelzbt)", since(t), floor, readSummaries);
      digestLine(out / "header");
      std::printf("  %zu plain and %zu header workbooks\n", plain.written.size(),
                  header.written.size());
    }
    if (part == "summary") {
      std::printf("peak memory %.0f MB\n", peakMb());
      return 0;
    }

    // The base tables: exported at country level, then imported into an empty installation.
    const spreadsheet::PlainExport& plainBase = spreadsheet::plainExport("excelallj");
    const std::vector<std::string> base = spreadsheet::plainTables(inst, plainBase);
    readTables(inst, base);
    const double readBase = readTables(inst, base);
    std::size_t baseRows = 0;
    for (const std::string& name : base) baseRows += model::openTable(inst, name).liveCount();
    std::printf("%zu base tables, %zu rows\n", base.size(), baseRows);
    line("reading them once", readBase, 0, 0);
    // The floor a table at a time, so that only one table's cells are held.
    double baseFloor = 0;
    for (const std::string& name : base) {
      if (part == "import") break;
      std::vector<TableCells> one;
      readTables(inst, {name}, &one);
      baseFloor += floorWrite(one, out / "floor");
    }
    if (part != "import")
      line("libxlsxwriter alone from memory (the floor)", baseFloor, 0, readBase);
    auto t = Clock::now();
    spreadsheet::openPlainExport(inst, plainBase);
    spreadsheet::runPlainExport(inst, plainBase, out / "base", host);
    line("plain export (excelallj)", since(t), baseFloor, readBase);
    digestLine(out / "base");
    const model::Installation empty{out / "empty"};
    model::install(empty);
    model::writeFlags(empty, "flag1", {{"level1", "1"}});
    t = Clock::now();
    spreadsheet::ImportResult imported;
    {
      model::RunContext ctx(empty);
      ctx.report().clear();
      imported =
          spreadsheet::importBaseTables(ctx, spreadsheet::baseImport("recxlsqb"), out / "base");
      ctx.saveReport();
    }
    const double importSeconds = since(t);
    inflateAll(out / "base");  // warms the cache as the import found it
    const double importFloor = inflateAll(out / "base") + writeOnce(empty, base, out / "written");
    line("the import's floor (inflate once, write once)", importFloor, 0, readBase);
    line("import into an empty installation (recxlsqb)", importSeconds, importFloor, readBase);
    tableDigestLine(empty, base);
    std::printf("  %zu tables loaded, %zu refused\n", imported.loaded.size(),
                imported.failed.size());
    const double peer = libreOfficeToCsv(out / "base", out / "csv");
    if (peer < 0)
      std::printf("  LibreOffice to CSV: not run (no soffice)\n");
    else
      line("LibreOffice converting them to CSV (the peer)", peer, importFloor, readBase);
    std::printf("peak memory %.0f MB\n", peakMb());
  } catch (const std::exception& e) {
    return usage(e.what());
  }
  return 0;
}
