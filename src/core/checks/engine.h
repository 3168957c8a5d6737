#pragma once
// The one check engine: runs the frame of a base-table check for any rule set.
//
// A run opens the catalogue (when the rule set names one), the register and the checked table
// through the run's table cache, reads the checked table once in key order (school code, then
// row code), and for each row takes the steps in order: the rules placed before the register,
// the register lookup with its four comparisons, the rules placed after them, the negative
// test, the in-row rules, the range test, the accumulation into the per-school sums, the rules
// placed after the range test and the duplicate test. After a school's last row it runs the
// school's rules (per school, per column, cross-table seeks). Every line goes into the run's
// message report.
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/checks/rule_set.h"
#include "core/checks/seek_tables.h"
#include "core/dbf/table.h"
#include "core/model/run_context.h"
#include "core/model/source_tables.h"

namespace velm::checks {

// The tables of one run or batch as the checks see them: each comes from the run's source
// tables with its tag named like the table, so it is read once for the batch; a table that
// can't be checked keeps the one line that says why (GBK):
//   "<path> 不存在  无法校验"       the file is missing
//   "<path> 文件已损坏  无法校验"   the table engine refuses the file
//   "<index path> 无索引 无法校验"  the file lacks a field of the tag's key; indexes live in
//                                   memory, built from the declared key, so the index path
//                                   named is the table's with ".cdx", as the users know it
class CheckTables {
 public:
  // The run's tables are mapped from their files where they can be: a check only reads them,
  // and it tells a file changed under it by its stamp. Each table's key order is built by the
  // pass that checks its records as it is opened.
  explicit CheckTables(model::SourceTables& sources);
  ~CheckTables() {
    sources_.mapFiles(false);
    sources_.buildOwnKeys(false);
  }
  // Tables opened from now on check their records and build their key order on this many
  // threads.
  void useWorkers(int n) {
    workers_ = n;
    sources_.mapFiles(true, n);
  }
  CheckTables(const CheckTables&) = delete;
  CheckTables& operator=(const CheckTables&) = delete;
  // The table, or nullptr with `why` set to its line.
  const dbf::Table* open(std::string_view name, std::string& why);
  // True when the table's file was missing at its open.
  bool missing(std::string_view name) const {
    auto it = tables_.find(name);
    return it != tables_.end() && it->second.missing;
  }
  // "<folder>\<file> 不存在  无法校验" for a file name of the table's folder (GBK).
  std::string missingFileLine(std::string_view table, const std::string& file) const;
  // What the run's seeks read of the tables they seek (seek_tables.h): such a table is held as
  // that part of it alone once no program in hand reads it whole. Parts made before are let go.
  void planSeeks(std::map<std::string, SeekNeed, std::less<>> needs);
  // The table a seek reads: its sought part when the run planned it, else the table. A table
  // read only to take its part leaves memory at once.
  const dbf::Table* openSeek(std::string_view name, std::string& why);
  // Starts cutting the planned parts of these tables on helper threads, each from its file
  // streamed once (streamedPart) on up to `workers` threads, so a later seek finds its part
  // ready without the table ever held whole.
  void startParts(const std::set<std::string>& names, int workers = 1);
  // Starts cutting, on helper threads, the planned parts of the tables held whole that are only
  // `sought` from now on (not read `whole`), so a part is ready when its table is let go.
  void startHeldParts(const std::set<std::string>& whole, const std::set<std::string>& sought);
  // Makes the planned parts of these tables now, each table read and let go in turn.
  void prepareSeeks(const std::set<std::string>& names);
  // True when every one of these tables is held, or has its part made or being cut from its
  // file: a program that seeks them may then open its own table first, and meet its parts
  // when it seeks, without a table read whole beside its own.
  bool partsUnderWay(const std::set<std::string>& names) const;
  // Forgets the tables not named in `whole` and the parts of those not named in `sought`, so a
  // batch holds only what its later programs read; a table still sought keeps its part.
  void keepOnly(const std::set<std::string>& whole, const std::set<std::string>& sought);
  const model::Installation& installation() const { return sources_.installation(); }
  // True when the table is held and its file changed since it was read (its records may be
  // mapped from the file, so what was read of it can't be trusted): the table is then refused
  // from now on, as a file the engine refuses, and `why` gets its line.
  bool changed(std::string_view name, std::string& why);
  // "<path> 缺少字段<name>  无法校验" (GBK).
  std::string missingFieldLine(std::string_view table, std::string_view field) const;

 private:
  struct Entry {
    const dbf::Table* table = nullptr;
    std::string why;
    bool missing = false;
  };
  struct Part {
    std::optional<dbf::Table> table;
    std::string why;
    bool whole = false;  // the part can't be made: seeks read the whole table
  };
  const Part& part(std::string_view name);
  std::string changedLine(std::string_view name) const;
  bool planned(std::string_view name) const { return needs_.count(name) > 0; }

  model::SourceTables& sources_;
  int workers_ = 1;
  std::map<std::string, Entry, std::less<>> tables_;
  std::map<std::string, SeekNeed, std::less<>> needs_;
  std::map<std::string, Part, std::less<>> parts_;
  std::map<std::string, std::future<std::optional<dbf::Table>>, std::less<>> cutting_;
};

// One run of check programs: the run context (installation, message report, progress) and the
// tables read once for all programs of the run.
struct CheckRun {
  explicit CheckRun(model::RunContext& c) : ctx(c), tables(c.sources()) {}
  model::RunContext& ctx;
  CheckTables tables;
  // The unit a single-unit program checks (GBK), as the screen chose it; unset, the one its rule
  // set's hand-over field holds.
  std::optional<std::string> chosen;
  // Runs the rules through the expression tree instead of their compiled form: the reference
  // the compiled rules are compared with.
  bool interpret = false;
  // The workers that walk a table's schools: 0 follows the machine (one per core), 1 walks them
  // on the calling thread. Unset, the environment's VELM_WORKERS decides.
  int workers = 0;
  // A table of fewer than twice this many rows is walked on the calling thread.
  std::size_t rowsPerSlice = 1024;
  // Called by a program once it holds every table it reads, before it walks its rows: a batch
  // reads the next program's tables meanwhile, since nothing else opens a table until the
  // program returns.
  std::function<void()> beforeWalk;
  // Called by a program once its walk is done, before it asks whether its tables changed: the
  // batch waits there for what beforeWalk started, which opens tables of the same run.
  std::function<void()> afterWalk;
  int workerCount() const;
};

// Runs a rule set with the switches of every check program:
//   chkFlag  true: empty the report and write the check's title behind its blanks first;
//   flag     true: every school (unit) of the table; false: only the run's chosen one, or
//            without it the one whose code the rule set's hand-over field holds (xxdm1.chkxxdm
//            unless it names another).
// Returns the number of lines written after the title.
std::size_t runRuleSet(const RuleSet& rs, CheckRun& run, bool chkFlag, bool flag);

}  // namespace velm::checks
