/*
 * Receives a register of schools and the base tables that depend on it from a chosen folder. A run
 * first locks its local tables, then merges the register, then replaces the rows of the accepted
 * schools in the base tables, each step writing its report lines as it goes. Changed tables are
 * handed to the context's write set and saved together by commit, so an error before that point
 * leaves the local files unsaved. Run carries the folder, the area filter, the locks and the
 * failure flag from step to step; the codes in the register decide which schools a base table may
 * take.
 */
#include "core/exchange/receive.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/model/structures.h"

namespace velm::exchange {

namespace {

using text::fromUtf8;

std::string g(const char* utf8) { return fromUtf8(utf8); }

std::string schoolLine(const char* word, const std::string& code, const std::string& name) {
  return g(word) + g("==>代码(") + code + g(")—>") + name;
}

using text::trimmed;

// New and Overwrite are taken in. Duplicate means the code is here under another name, Missing
// that the register lacks the code; both are reported and left out. The register receive itself
// does not use Missing.
enum class Mark { New, Overwrite, Duplicate, Missing };

// One incoming school. firstRow is the first incoming row of its code in the register, and its
// first head row in a base table.
struct Entry {
  std::string code, name;
  std::size_t firstRow = 0;
  Mark mark = Mark::New;
};

// The local tables of a run, each locked before anything changes.
class Locks {
 public:
  void take(const model::Installation& inst, const fs::path& p) {
    locks_.emplace(p.string(), std::make_unique<dbf::TableLock>(p, inst.io()));
  }
  // Hands the lock from take() on to the opened table, so the file is not unlocked in between. A
  // path without a waiting lock, also one already opened through here, is opened exclusively
  // instead.
  dbf::Table open(const model::Installation& inst, const fs::path& p) {
    auto it = locks_.find(p.string());
    if (it == locks_.end()) return dbf::Table::open(p, dbf::OpenMode::Exclusive, inst.io());
    // The lock is moved out first, because erasing the entry destroys the object it lived in.
    dbf::TableLock l = std::move(*it->second);
    locks_.erase(it);
    return dbf::Table::open(p, std::move(l), inst.io());
  }

 private:
  std::map<std::string, std::unique_ptr<dbf::TableLock>> locks_;
};

// What one receive carries through its steps. The context and the variant are held by reference
// and must outlive it.
struct Run {
  model::RunContext& ctx;
  const ReceiveVariant& v;
  fs::path folder;
  std::string F;  // the folder as report lines show it
  LevelFilter filter;
  Locks locks;
  bool reported = false;  // the failure line is in the report

  const model::Installation& inst() const { return ctx.installation(); }
  model::MessageReport& rep() { return ctx.report(); }
  fs::path localPath(std::string_view table) const { return inst().tablePath("data", table); }
  // Locks a local table; an absent one refuses the run before anything changes.
  void take(std::string_view table) {
    requireLocal(ctx, "data\\" + std::string(table));
    locks.take(inst(), localPath(table));
  }

  // Reads an incoming file and converts the rows of the area to the local structure; on a
  // fault writes the structure line with its reason and gives nothing.
  std::optional<dbf::Table> incoming(const fs::path& path, const dbf::Structure& local,
                                     const std::string& shown, dbf::Table* raw) {
    std::string reason;
    try {
      dbf::Table in = dbf::Table::open(path, dbf::OpenMode::Shared, inst().io());
      if (auto f = structureFault(local, in.structure())) {
        reason = *f;
      } else if (auto t = textFault(local, in)) {
        reason = *t;
      } else {
        int key = in.field(v.key);
        // Rows outside the user's area drop out here without a report line, so later counts and
        // the check for repeated records cover the area's rows alone.
        dbf::Table rows = convertRows(local, in, [&](const dbf::Table& t, std::size_t r) {
          return filter.selects(t.text(r, key));
        });
        // The caller gets the incoming table in its own structure, which the field count check
        // needs because the converted rows have the local one. It is moved only after convertRows
        // has read it.
        if (raw) *raw = std::move(in);
        return rows;
      }
    } catch (const Error& e) {
      reason = inst().shownIn(e, folder);
    }
    structureLine(shown, reason);
    return std::nullopt;
  }

  void structureLine(const std::string& shown, const std::string& reason) {
    rep().add("????[" + shown + g("] 与本机的该表结构不匹配 接收失败????"));
    if (!reason.empty()) rep().add(g("    原因：") + fromUtf8(reason));
  }

  void legend(bool withMissing, bool headless) {
    rep().blank();
    // The two wordings differ only in their commas, ASCII in the first and full-width in the
    // second.
    rep().add(
        g(withMissing
              ? "%%标记‘已覆盖’时,此单位数据在本机中已经存在,并被新接收的此单位的数据覆盖%%"
              : "%%标记‘已覆盖’时，此单位数据在本机中已经存在，并被新接收的此单位的数据覆盖%%"));
    rep().add(g("%%标记‘可能重代码’时,在本机中有相同学校代码数据,但学校名称不同,未被系统接收%%"));
    rep().add(std::string(11, ' ') + g("%% 请用Ostrel统一制定的学校编码置换待接收目录数据中") +
              v.codeWords + g(" %%"));
    if (withMissing)
      rep().add(g("%%标记‘缺代码’时，此单位有该表数据,但在") + v.designation +
                g("(代码)表中无此单位的代码,未被系统接收%%"));
    if (headless) rep().add(g("%%标记‘缺首行’时,此单位该表数据中没有01行(首行),未被系统接收%%"));
    rep().blank();
  }

  // A run whose tables cannot all be saved saves none: the report says so, naming the table.
  void failed(const Error& e) {
    // hand() reports a failure and throws on, and receiveAll may then call this again for the same
    // error; the flag keeps the lines from appearing twice.
    if (reported) return;
    reported = true;
    ctx.discardWrites();
    rep().blank();
    rep().add(fromUtf8(inst().shown(e)));
    rep().add(g("????数据保存失败，本次接收的各表均未改动????"));
    ctx.saveReport();
  }
  // Hands a changed table to the run's write set.
  void hand(dbf::Table&& t, dbf::WriteSet::Order order = dbf::WriteSet::Order::InTurn) {
    try {
      ctx.writes().add(std::move(t), order);
    } catch (const Error& e) {
      failed(e);
      throw;
    }
  }

  // The register, merged in memory with its report lines; whether it changed.
  bool receiveRegister(dbf::Table& reg);
  // One base table; `single` chooses the count-line blanks of a one-table receive.
  void receiveTable(const std::string& table, const std::unordered_set<std::string>& registered,
                    bool single);
};

// The codes of the live register rows. receiveAll calls this after the merge, so schools that have
// just arrived count as registered for the base tables.
std::unordered_set<std::string> registeredCodes(const dbf::Table& reg, const std::string& key) {
  std::unordered_set<std::string> out;
  int k = reg.field(key);
  reg.forEachLive([&](std::size_t r) { out.emplace(reg.text(r, k)); });
  return out;
}

// Changes reg in memory only; the caller hands it on when the result is true. False covers both a
// refused file and one that brought nothing to take.
bool Run::receiveRegister(dbf::Table& reg) {
  const std::string file = v.registerTable + ".dbf";
  rep().start(v.title, 30);
  fs::path path = findFile(inst().io(), folder, file);
  if (path.empty()) {
    rep().blank();
    rep().add(F + file + g("--->不存在，无法接收！"));
    rep().add(v.registerTable + g("--->请先将该表数据拷入[") + F + g("]目录中，再做接收！"));
    ctx.saveReport();
    return false;
  }
  dbf::Table raw(reg.structure());
  std::optional<dbf::Table> rows = incoming(path, reg.structure(), F + v.registerTable, &raw);
  if (!rows) {
    ctx.saveReport();
    return false;
  }
  const int key = reg.field(v.key), name = reg.field(v.nameField);
  // Without a school type field this is -1, counted() is false for each row and the second line of
  // each total is left out of the report.
  const int typeField = v.counted.empty() ? -1 : reg.field(v.counted);
  auto counted = [&](const dbf::Table& t, std::size_t r) {
    return typeField >= 0 && t.text(r, typeField) != "79";
  };

  // The local schools: first row of each code, and whether a code stands under another name.
  std::unordered_map<std::string, std::size_t> firstLocal;
  std::unordered_map<std::string, std::vector<std::string>> localNames;
  std::size_t localAll = 0, localCounted = 0;
  reg.forEachLive([&](std::size_t r) {
    std::string c(reg.text(r, key));
    firstLocal.emplace(c, r);
    // A code may stand on several local rows, so the names of all of them are kept for the
    // comparison below.
    localNames[c].push_back(trimmed(reg.text(r, name)));
    ++localAll;
    if (counted(reg, r)) ++localCounted;
  });

  std::map<std::string, Entry> entries;
  // The map is ordered by code, and so are the school lines of the report. A repeated code adds no
  // entry, which the size comparison below relies on.
  for (std::size_t r = 0; r < rows->size(); ++r) {
    std::string c(rows->text(r, key));
    if (entries.count(c)) continue;
    entries[c] = Entry{c, std::string(rows->text(r, name)), r, Mark::New};
  }
  // Five rows with four different codes give four entries, and the whole file is refused.
  if (entries.size() != rows->size()) {
    rep().blank();
    rep().add("????[" + F + v.registerTable + g("]  表内数据有重复记录 接收失败????"));
    rep().blank();
    rep().add(std::string(20, ' ') + g("请删除重复记录后,再做接收!"));
    ctx.saveReport();
    return false;
  }
  if (v.fieldCount && raw.structure().fieldCount() != reg.structure().fieldCount()) {
    rep().blank();
    // The counts differ at this point, so asking structureFault for the same number of fields
    // returns a reason and the dereference holds.
    structureLine(F + v.registerTable, *structureFault(reg.structure(), raw.structure(), true));
    ctx.saveReport();
    return false;
  }
  bool marked = false;
  std::size_t inAll = 0, inCounted = 0, overAll = 0, overCounted = 0;
  for (auto& [c, e] : entries) {
    auto it = localNames.find(c);
    if (it != localNames.end()) {
      std::string n = trimmed(e.name);
      e.mark = Mark::Overwrite;
      // One differing local name is enough: local names A and A against incoming A give Overwrite,
      // A and B against A give Duplicate.
      for (const std::string& ln : it->second)
        if (ln != n) e.mark = Mark::Duplicate;
      marked = true;
    }
    bool cnt = counted(*rows, e.firstRow);
    if (e.mark == Mark::New || e.mark == Mark::Overwrite) {
      ++inAll;
      // The bool adds 0 or 1.
      inCounted += cnt;
    }
    if (e.mark == Mark::Overwrite) {
      ++overAll;
      overCounted += cnt;
    }
  }
  auto line = [&](const char* label, std::size_t n, bool school) {
    rep().add(g(label) + "[" + count10(n) + g(school ? "]所  " : "]个  "));
  };
  const char* sub = "        其中计校数学校";
  // Of ten incoming schools with three new, four overwritten and three possible duplicates, the
  // report shows 7 received including overwrites, 4 overwritten and 3 received without them.
  line("机中原有的数据—>            单位总数", localAll, false);
  if (typeField >= 0) line(sub, localCounted, true);
  line("本次接收的数据(含覆盖数据)—>单位总数", inAll, false);
  if (typeField >= 0) line(sub, inCounted, true);
  line("本次覆盖的数据—>            单位总数", overAll, false);
  if (typeField >= 0) line(sub, overCounted, true);
  line("本次接收的数据(不含覆盖数据)—>单位总数", inAll - overAll, false);
  if (typeField >= 0) line(sub, inCounted - overCounted, true);
  if (marked) legend(false, false);

  bool changed = false;
  // No incoming code exists locally, so the rows are appended in file order. Otherwise they are
  // handled one by one in code order.
  if (!marked) {
    for (std::size_t r = 0; r < rows->size(); ++r) reg.appendCopy(*rows, r);
    changed = rows->size() > 0;
  } else {
    std::vector<int> fields;
    // An overwritten register row takes over just the fields the variant lists; the rest keep
    // their local values. One index serves both tables because the incoming rows already have the
    // local structure.
    for (const std::string& f : v.overwrite) fields.push_back(reg.field(f));
    for (auto& [c, e] : entries) {
      if (e.mark == Mark::New) {
        reg.appendCopy(*rows, e.firstRow);
        changed = true;
      } else if (e.mark == Mark::Overwrite) {
        std::size_t dst = firstLocal.at(c);
        for (int f : fields) reg.setFrom(dst, f, *rows, e.firstRow, f);
        changed = true;
        rep().add(schoolLine("已覆盖", c, e.name));
      } else {
        rep().add(schoolLine("可能重代码", c, e.name));
      }
    }
  }
  ctx.saveReport();
  return changed;
}

// Replaces whole schools: the local rows of an accepted school go and its incoming rows are
// appended. Each refusal writes its reason to the report and returns before local is changed.
void Run::receiveTable(const std::string& table, const std::unordered_set<std::string>& registered,
                       bool single) {
  const std::string file = table + ".dbf";
  const fs::path lpath = localPath(table);
  dbf::Table local = locks.open(inst(), lpath);
  fs::path path = findFile(inst().io(), folder, file);
  if (path.empty()) {
    rep().blank();
    rep().add("??[" + F + file + g("] 不存在  无法接收??"));
    rep().add(g("请先将此表数据拷入[") + F + g("]目录中 再做接收"));
    ctx.saveReport();
    return;
  }
  rep().blank();
  rep().add(file + g("===>数据接收报告"));
  dbf::Table raw(local.structure());
  std::optional<dbf::Table> rows = incoming(path, local.structure(), F + file, &raw);
  if (!rows) {
    ctx.saveReport();
    return;
  }
  const int key = local.field(v.key), name = local.field(v.nameField),
            head = local.field(v.headField(table));
  auto isHead = [&](const dbf::Table& t, std::size_t r) {
    return t.raw(r, head).substr(0, 2) == "01";
  };

  // Incoming schools by their head rows; rows of codes without one.
  std::map<std::string, Entry> entries;
  std::map<std::string, std::vector<std::size_t>> rowsOf;
  std::size_t heads = 0;
  for (std::size_t r = 0; r < rows->size(); ++r) {
    std::string c(rows->text(r, key));
    rowsOf[c].push_back(r);
    if (!isHead(*rows, r)) continue;
    // heads counts rows and entries counts codes, so a second head row for one school makes the
    // two differ and the file is refused below.
    ++heads;
    if (!entries.count(c)) entries[c] = Entry{c, std::string(rows->text(r, name)), r, Mark::New};
  }

  // One pass over the local rows: the head rows counted, and for the incoming schools only
  // whether they are here and under which names. A school's rows mostly lie together, so the
  // lookup runs once per run of one code.
  struct Here {
    bool present = false;
    std::vector<std::string> names;  // of its head rows
  };
  // The keys are views of the strings in entries, so entries must neither lose nor replace a key
  // while this map is in use.
  std::unordered_map<std::string_view, Here> here;
  for (const auto& [c, e] : entries) here[c];
  std::size_t localHeads = 0;
  {
    std::string_view last;
    Here* at = nullptr;
    bool any = false;
    local.forEachLive([&](std::size_t r) {
      std::string_view c = local.text(r, key);
      // `last` starts out empty, so `any` is needed to make a first row with an empty code go
      // through the lookup as well.
      if (!any || c != last) {
        auto it = here.find(c);
        at = it == here.end() ? nullptr : &it->second;
        last = c;
        any = true;
      }
      const bool h = isHead(local, r);
      if (h) ++localHeads;
      if (!at) return;
      // A school can be present without a name when its local rows include no head row. It then
      // still counts as New, but those rows are removed before the incoming ones are added.
      at->present = true;
      if (h) at->names.push_back(trimmed(local.text(r, name)));
    });
  }

  if (heads != entries.size()) {
    rep().add("????[" + F + file + g("] 表内数据有重复记录 接收失败????"));
    ctx.saveReport();
    return;
  }
  if (v.fieldCount && raw.structure().fieldCount() != local.structure().fieldCount()) {
    structureLine(F + file, *structureFault(local.structure(), raw.structure(), true));
    ctx.saveReport();
    return;
  }
  std::vector<std::pair<std::string, std::string>> headless;
  // These codes have rows but no head row. They are not in entries, so their rows are reported and
  // not appended.
  for (const auto& [c, rs] : rowsOf)
    if (!entries.count(c)) headless.emplace_back(c, std::string(rows->text(rs.front(), name)));

  bool marked = false;
  std::size_t received = 0, overwritten = 0;
  for (auto& [c, e] : entries) {
    // The register is asked first, so a school it lacks is Missing even when this table already
    // holds rows of it.
    if (!registered.count(c)) {
      e.mark = Mark::Missing;
    } else if (const Here& h = here.at(c); !h.names.empty()) {
      std::string n = trimmed(e.name);
      e.mark = Mark::Overwrite;
      for (const std::string& ln : h.names)
        if (ln != n) e.mark = Mark::Duplicate;
    }
    if (e.mark != Mark::New) marked = true;
    if (e.mark == Mark::New || e.mark == Mark::Overwrite) ++received;
    if (e.mark == Mark::Overwrite) ++overwritten;
  }
  // `single` changes only the spacing of the line, not the numbers.
  auto line = [&](const char* label, int blanks, std::size_t n) {
    rep().add(g(label) + std::string(static_cast<std::size_t>(blanks), ' ') + g("单位总数[") +
              count10(n) + (single ? g("]个") : g("]个  ")));
  };
  line("机中原有的数据—>", single ? 12 : 14, localHeads);
  line("本次接收的数据(含覆盖数据)—>", single ? 0 : 2, received);
  line("本次覆盖的数据—>", single ? 12 : 14, overwritten);
  line("本次接收的数据(不含覆盖数据)—>", 0, received - overwritten);
  if (marked || !headless.empty()) legend(true, !headless.empty());

  // The rows that go: those of overwritten schools, and any local rows of a new school.
  std::unordered_set<std::string_view> removed;
  std::vector<std::size_t> appended;
  // With nothing marked the incoming rows keep their file order, minus those without a head row.
  // With marks they are appended school by school in code order, each school's rows in file order.
  if (!marked) {
    for (std::size_t r = 0; r < rows->size(); ++r)
      if (entries.count(std::string(rows->text(r, key)))) appended.push_back(r);
    for (const auto& [c, e] : entries)
      if (here.at(c).present) removed.insert(c);
  } else {
    for (const auto& [c, e] : entries) {
      switch (e.mark) {
        case Mark::New:
        case Mark::Overwrite:
          if (here.at(c).present) removed.insert(c);
          for (std::size_t r : rowsOf[c]) appended.push_back(r);
          if (e.mark == Mark::Overwrite) rep().add(schoolLine("已覆盖", c, e.name));
          break;
        case Mark::Missing:
          rep().add(schoolLine("缺代码", c, e.name));
          break;
        case Mark::Duplicate:
          rep().add(schoolLine("可能重代码", c, e.name));
          break;
      }
    }
  }
  for (const auto& [c, n] : headless) rep().add(schoolLine("缺首行", c, n));
  // When no school is accepted, the table is not handed on and its file is not written.
  if (!removed.empty() || !appended.empty()) {
    if (!removed.empty()) {
      std::string_view last;
      bool any = false, gone = false;
      // The old rows must go before the new ones are appended, since both carry the same code and
      // this pass would mark the new ones too. A school with three local and four incoming rows
      // loses the three and gets the four at the end of the table.
      local.forEachLive([&](std::size_t r) {
        std::string_view c = local.text(r, key);
        if (!any || c != last) {
          gone = removed.count(c) > 0;
          last = c;
          any = true;
        }
        if (gone) local.setDeleted(r, true);
      });
      local.pack();
    }
    for (std::size_t r : appended) local.appendCopy(*rows, r);
    hand(std::move(local));
  }
  ctx.saveReport();
}

// Saves the run's tables as one group; a failure goes on to the caller after its lines.
void commit(Run& run) {
  try {
    run.ctx.commitWrites();
  } catch (const Error& e) {
    run.failed(e);
    throw;
  }
}

// Builds the run without taking a lock or opening a table. The folder is kept both as a path for
// reading and as the text shown in report lines.
Run makeRun(model::RunContext& ctx, const ReceiveVariant& v, std::string_view folderTextUtf8) {
  const model::Installation& inst = ctx.installation();
  LevelFilter f =
      LevelFilter::fromScope(ctx.scope(model::UserScope::editionOfSettings(v.flag)), v.schoolLevel);
  // The values follow the order of Run's members: empty locks, and no failure reported yet.
  return Run{ctx, v, resolveFolder(inst, folderTextUtf8), folderLine(folderTextUtf8), f, {}, false};
}

}  // namespace

const model::FailureWords kLocalMissing{"{missing}  无法接收", "{reason}"};

// Throws the finished message line when the local table is absent, so callers can use it as a
// check ahead of their first change.
void requireLocal(model::RunContext& ctx, std::string_view table) {
  if (auto line = ctx.sources().absent(table, kLocalMissing)) throw Error(*line);
}

void receiveAll(model::RunContext& ctx, const ReceiveVariant& v, std::string_view folderTextUtf8) {
  Run run = makeRun(ctx, v, folderTextUtf8);
  const model::Installation& inst = ctx.installation();
  // The register and the listed tables are all locked before the first is opened; one that is
  // absent stops the run with no table merged.
  run.take(v.registerTable);
  for (const std::string& t : v.tables) run.take(t);
  ctx.report();
  dbf::Table reg = run.locks.open(inst, run.localPath(v.registerTable));
  ctx.step(v.registerTable);
  try {
    const bool changed = run.receiveRegister(reg);
    // Read before the register is moved into the write set. If the register file was missing or
    // refused, the local codes as they stand still decide, and the base tables are received all
    // the same.
    std::unordered_set<std::string> registered = registeredCodes(reg, v.key);
    // The register is renamed after the tables that hang on it.
    if (changed)
      run.hand(std::move(reg), dbf::WriteSet::Order::Last);
    else
      reg.close();
    ctx.report().blank();
    for (std::size_t i = 0; i < v.tables.size(); ++i) {
      ctx.step(v.tables[i]);
      // With four tables the fraction runs from 0.2 to 0.8, leaving the last fifth for the save.
      ctx.fraction(static_cast<double>(i + 1) / static_cast<double>(v.tables.size() + 1));
      run.receiveTable(v.tables[i], registered, false);
    }
  } catch (const Error& e) {
    // The lines about unsaved tables are written only when some table was already waiting to be
    // saved; otherwise the error just goes on to the caller.
    if (!ctx.writes().empty()) run.failed(e);
    throw;
  }
  commit(run);
  ctx.saveReport();
}

void receiveOne(model::RunContext& ctx, const ReceiveVariant& v, std::string_view table,
                std::string_view folderTextUtf8) {
  Run run = makeRun(ctx, v, folderTextUtf8);
  const model::Installation& inst = ctx.installation();
  const bool isRegister = table == v.registerTable;
  run.take(v.registerTable);
  if (!isRegister) run.take(table);
  ctx.report();
  dbf::Table reg = run.locks.open(inst, run.localPath(v.registerTable));
  if (isRegister) {
    // A register received alone is saved only when it changed.
    if (run.receiveRegister(reg)) {
      run.hand(std::move(reg));
      commit(run);
    }
    return;
  }
  // For a base table the register is merely consulted, so it is closed again before the receive
  // starts.
  std::unordered_set<std::string> registered = registeredCodes(reg, v.key);
  reg.close();
  // receiveTable does not start a report itself, so a one-table run starts one here, without a
  // title.
  ctx.report().start("", 0);
  run.receiveTable(std::string(table), registered, true);
  commit(run);
}

}  // namespace velm::exchange

#include "core/model/flags.h"
#include "core/model/source_tables.h"

namespace velm::exchange {

// The UTF-8 line telling what a receive will cover, built from the user's scope. An empty school
// level selects the county wording, and a level outside the cases below gives an empty text.
std::string receiveLine(const model::Installation& inst, const ReceiveVariant& v, bool single) {
  const model::UserScope scope =
      model::UserScope::read(inst, model::UserScope::editionOfSettings(v.flag));
  auto u = [](const std::string& gbk) { return std::string(text::trim(text::toUtf8(gbk))); };
  const bool county = v.schoolLevel.empty();
  std::string ending = single ? "" : county ? "的全部县级基表" : "的全部基表";
  // A user at school level is answered by school, ahead of the area levels in the switch.
  if (!v.schoolLevel.empty() && scope.atSchool())
    return "学校级接收：接收" + u(scope.school) + ending;
  // Joins the code and name of one area, index 0 for the province, 1 for the prefecture and 2 for
  // the county, with the ending.
  auto area = [&](int d) { return u(scope.areas[d]) + u(scope.areaNames[d]) + ending; };
  switch (scope.level) {
    case model::Level::County:
      return "县级接收：接收" + area(2);
    case model::Level::Prefecture:
      return "地级接收：接收" + area(1);
    case model::Level::Province:
      return "省级接收：接收" + area(0);
    case model::Level::Country:
      return single   ? "国家级接收："
             : county ? "国家级接收：接收全部县级基表"
                      : "国家级接收：接收全部基表";
    default:
      return {};
  }
}

}  // namespace velm::exchange
