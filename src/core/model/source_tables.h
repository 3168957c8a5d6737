#pragma once
// The tables a run reads, opened once and shared by every program of the run. A table is named
// as the system names it ("DATA\zjj31", "local\bhzjj", or only "zjj31" for its declared folder);
// it is opened read-only with its declared tags, each built on first use. A table that is
// missing or that the table engine refuses is recorded once with its reason, and the report
// line for it is formed here, in the run's words.
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::model {

struct TableDecl;

struct SourceTable {
  enum class Problem { None, Missing, Unreadable };
  std::string name;  // the declared name, lower case ("zjj31")
  fs::path path;
  std::optional<dbf::Table> table;
  Problem problem = Problem::None;
  std::string reason;   // UTF-8: the table engine's message when it refused the file, as shown
  dbf::FileInfo stamp;  // the file as it was when read

  bool ok() const { return table.has_value(); }
};

// How a run words a table it could not read, as templates: "{path}" is the file as the users
// know it ("\Velmarcorine\data\zjj31.dbf"), "{missing}" the line of a missing file ("<path>
// 不存在"),
// "{reason}" the table engine's message.
struct FailureWords {
  std::string missing = "{missing}";
  std::string unreadable = "{reason}";
};

// The line of a missing file: "<path> 不存在" (UTF-8), the path as the users know it. Every
// message about a missing table starts from it.
std::string missingLine(const Installation& inst, const fs::path& p);

class SourceTables {
 public:
  explicit SourceTables(const Installation& inst) : inst_(inst) {}
  SourceTables(const SourceTables&) = delete;
  SourceTables& operator=(const SourceTables&) = delete;

  // The table of that name, opened on first use; its record stays until released.
  const SourceTable& open(std::string_view name);
  // The table, or nullptr when it can't be read.
  const dbf::Table* table(std::string_view name) {
    return open(name).ok() ? &*open(name).table : nullptr;
  }
  // The line of a table whose file is absent, in the run's words; nothing when the file is
  // there, which is not read. For a run that opens its tables locked for writing and must know
  // every one is there before it changes any. An absent table is recorded as missing, so a
  // later open() answers from the record.
  std::optional<std::string> absent(std::string_view name, const FailureWords& words = {});
  // Starts reading a table not yet open on a helper thread; the next open() of it waits for the
  // read. The caller keeps such reads from overlapping its other file work.
  void prefetch(std::string_view name);
  // Tables opened from now on have their records mapped from their files where the file
  // system allows it (dbf::Table::openMapped), for a run that checks their stamps after use.
  // `workers` is how many threads a mapped open may use to check a large table's records.
  void mapFiles(bool on, int workers = 1) {
    mapped_ = on;
    openWorkers_ = workers;
  }
  bool mapsFiles() const { return mapped_; }
  // Tables mapped from now on have the tag named like the table built as they are opened, by
  // the pass that checks their records (dbf::Table::openMapped), for a run that reads every
  // table in that order.
  void buildOwnKeys(bool on) { ownKeys_ = on; }
  int openWorkers() const { return openWorkers_; }
  // Forgets a table (a later open reads the file again), freeing its memory. A table mapped on
  // several workers gives back its pages on them first.
  void release(std::string_view name);
  // Forgets every table not named in `keep`.
  void keepOnly(const std::set<std::string>& keep);
  void clear();
  // Forgets every table whose file changed since it was read, for a holder that outlives one
  // run (the entry screens' chain).
  void forgetChanged();

  // The report line of a table that could not be read (UTF-8), in the run's words.
  std::string failureLine(const SourceTable& t, const FailureWords& words = {}) const;
  // The line of a missing file: "<path> 不存在" (UTF-8).
  std::string missingLine(const fs::path& p) const;

  const Installation& installation() const { return inst_; }

 private:
  struct Where {
    std::string key;  // "folder\name", lower case
    std::string folder, name;
    const TableDecl* decl = nullptr;
  };
  Where locate(std::string_view name) const;
  static SourceTable read(const Installation& inst, const Where& w, bool mapped, int workers,
                          bool ownKey);
  // Lets a table this holder read go: every release, keepOnly and clear goes through it.
  void letGo(SourceTable& t) const;

  const Installation& inst_;
  std::map<std::string, SourceTable, std::less<>> tables_;
  std::map<std::string, std::future<SourceTable>, std::less<>> pending_;
  bool mapped_ = false;
  int openWorkers_ = 1;
  bool ownKeys_ = false;
};

}  // namespace velm::model
