/*
 * Carries out a walk over its tables in two passes. prepareWalk finds, locks and checks every
 * table first; applyWalk then opens them one by one, changes their rows and hands changed tables
 * to the run's write set, which commitWalk commits as a whole or discards. The WalkPlan passed
 * between them holds the locks, the missing files and the lock files this run created, and
 * releaseFolder clears these up on success and failure alike. reindexTables uses no plan: it opens
 * each table by itself and collects failures instead of stopping.
 */
#include "core/maintenance/walk_run.h"

#include <set>
#include <unordered_set>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/base/trash.h"
#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::maintenance {
namespace {

// The registers of the families: renamed after the tables that carry their codes, so a
// crash among the renames never leaves a code in the register without its rows.
bool isRegister(const std::string& code) {
  // planTables stores the answer in the planned table, and applyWalk turns it into the write order
  // Last.
  return code == "zjj11" || code == "zpxj11" || code == "zpfj11";
}

// Where a step's table lies; empty when a chosen folder has no such file.
fs::path tableFile(const model::Installation& inst, const WalkStep& step, const WalkArgs& args,
                   const std::string& code) {
  // For code zjj11 the first three forms give zjj11 in data, pzjj11 in local and glzjj11 in local.
  // A fixed path is used whole; its code plays no part here.
  switch (step.path) {
    case PathForm::Data:
      return inst.tablePath("data", code);
    case PathForm::Print:
      return inst.tablePath("local", "p" + code);
    case PathForm::Transcription:
      return inst.tablePath("local", "gl" + code);
    case PathForm::Folder:
      return exchange::findFile(inst.io(), args.folder, code + ".dbf");
    case PathForm::Fixed:
      return inst.resolve(step.fixedPath + ".dbf");
  }
  return {};
}

// The file a folder walk reports as missing: the folder and the name it looked for.
fs::path missingInFolder(const WalkArgs& args, const std::string& code) {
  return args.folder / (code + ".dbf");
}

// Collects the step's table codes in lower case, then drops empty and skipped ones. Skip words are
// compared as written in the walk file, so they must be lower case to match. Codes the caller
// chose twice stay double here; planTables drops the repeat.
std::vector<std::string> stepTables(const model::Installation& inst, const WalkStep& step,
                                    const WalkArgs& args) {
  std::vector<std::string> codes;
  switch (step.tables) {
    case Tables::Catalogue:
      codes = catalogueTables(inst, step.catalogue, step.prefix);
      break;
    case Tables::Chosen:
      for (const std::string& c : args.chosen) codes.push_back(text::asciiLower(text::trim(c)));
      break;
    case Tables::Fixed: {
      const std::size_t cut = step.fixedPath.find_last_of('\\');
      // The part after the last backslash is the code: local\xxjdm gives xxjdm. Without a
      // backslash the whole path is taken.
      codes.push_back(
          text::asciiLower(step.fixedPath.substr(cut == std::string::npos ? 0 : cut + 1)));
      break;
    }
  }
  std::vector<std::string> out;
  for (std::string& c : codes) {
    bool skipped = false;
    for (const std::string& s : step.skip) skipped = skipped || s == c;
    if (!skipped && !c.empty()) out.push_back(std::move(c));
  }
  return out;
}

// The fields a step reads or writes, which every table of it must have.
std::vector<std::string> stepFields(const WalkStep& step, const WalkArgs& args) {
  std::vector<std::string> fields;
  if (!step.key.empty()) fields.push_back(step.key);
  if (step.change == Change::SetFields)
    for (const auto& [f, v] : args.values) fields.push_back(f);
  return fields;
}

void checkArgs(const Walk& walk, const WalkArgs& args) {
  for (const WalkStep& s : walk.steps) {
    const bool negated = s.rows == RowRule::NotEqual || s.rows == RowRule::NotBeginsWith;
    // An empty code equals no row, so a negated rule would take every row, and a delete would
    // clear the table.
    if (negated && args.code.empty()) throw Error("代码为空，无法删除");
    if (s.change == Change::SetCode && text::trim(args.replacement).empty())
      throw Error("代码为空，无法置换");
    // Equal lengths keep the rest of each code in its place and its total length unchanged.
    if (s.change == Change::ReplacePrefix &&
        (args.code.empty() || args.replacement.size() != args.code.size()))
      throw Error("置换前后的代码前几位位数不同，无法置换");
    if (s.path == PathForm::Folder && args.folder.empty()) throw Error(exchange::kNoFolder);
  }
}

// Whether a row's key takes part, by the step's rule.
class RowTest {
 public:
  // Raw field text has the field's full width, so the code is padded once for comparing: 123 in a
  // field of 10 becomes 123 and seven spaces. A code wider than the field leaves padded_ empty,
  // and equal then matches no row.
  RowTest(RowRule rule, const std::string& code, int width)
      : rule_(rule),
        padded_(code.size() <= static_cast<std::size_t>(width)
                    ? text::padRight(code, static_cast<std::size_t>(width))
                    : std::string()),
        code_(code) {}

  bool operator()(std::string_view raw) const {
    switch (rule_) {
      case RowRule::Equal:
        return equal(raw);
      case RowRule::NotEqual:
        return !equal(raw);
      case RowRule::BeginsWith:
        return begins(raw);
      case RowRule::NotBeginsWith:
        return !begins(raw);
      case RowRule::Blank:
        return text::trim(raw).empty();
      case RowRule::All:
        return true;
    }
    return false;
  }

 private:
  bool equal(std::string_view raw) const {
    return !code_.empty() && !padded_.empty() && raw == padded_;
  }
  bool begins(std::string_view raw) const {
    return !code_.empty() && raw.size() >= code_.size() && raw.substr(0, code_.size()) == code_;
  }
  RowRule rule_;
  std::string padded_, code_;
};

// What a prefix walk produced and what else begins with the new prefix, across its tables.
struct PrefixCodes {
  // Filled row by row in applyWalk and compared only after the last table, as a clash may lie
  // between two different tables.
  std::set<std::string> produced, others;
};

// Every record was read with the engine's checks; each declared tag is built from its key
// fields, which the table must have. Nothing is written: rows marked stay marked.
void rebuildTags(const model::Installation& inst, const std::string& code, const fs::path& path,
                 dbf::Table& t) {
  const model::TableDecl* d = model::findTableDecl(code);
  // A table without a declaration has no tags to build and passes unchanged.
  if (!d) return;
  // All key fields are checked before any tag is defined, so the error can name the file and the
  // field.
  for (const model::TagDecl& tag : d->tags)
    for (const std::string& f : tag.fields)
      if (t.findField(f) < 0) throw Error(inst.displayPath(path) + " 缺少字段 " + f);
  model::defineTags(t, *d);
  for (const model::TagDecl& tag : d->tags) (void)t.tag(tag.name);
}

}  // namespace

std::vector<std::string> catalogueTables(const model::Installation& inst,
                                         const std::string& catalogue, const std::string& prefix) {
  dbf::Table reg = model::openTable(inst, catalogue);
  const int tab = reg.field("tabcode"), bh = reg.field("bh");
  std::vector<std::string> out;
  reg.forEachLive([&](std::size_t r) {
    std::string code = text::asciiLower(text::trim(reg.text(r, tab)));
    // The code is already lower case, so the prefix must be too. bh is compared raw, and only the
    // exact two characters 01 count.
    if (code.rfind(prefix, 0) != 0 || reg.raw(r, bh) != "01") return;
    for (const std::string& seen : out)
      if (seen == code) return;
    out.push_back(std::move(code));
  });
  return out;
}

namespace {
void planTables(model::RunContext& run, WalkPlan& plan);
}  // namespace

// The arguments are trimmed before they are checked, so a code of blanks counts as empty. The plan
// keeps a pointer to the walk and to its steps, so the walk must outlive the plan.
WalkPlan prepareWalk(model::RunContext& run, const Walk& walk, WalkArgs args) {
  args.code = text::trimmed(args.code);
  args.replacement = text::trimmed(args.replacement);
  checkArgs(walk, args);
  WalkPlan plan;
  plan.walk = &walk;
  plan.args = std::move(args);
  try {
    planTables(run, plan);
  } catch (...) {
    // Locks taken before the failing table are let go, and lock files made in the chosen folder
    // are removed.
    releaseFolder(run, plan);
    throw;
  }
  return plan;
}

namespace {

void planTables(model::RunContext& run, WalkPlan& plan) {
  const model::Installation& inst = run.installation();
  std::set<fs::path> seen;
  for (const WalkStep& step : plan.walk->steps) {
    const std::vector<std::string> fields = stepFields(step, plan.args);
    for (const std::string& code : stepTables(inst, step, plan.args)) {
      const fs::path p = tableFile(inst, step, plan.args, code);
      const bool inFolder = step.path == PathForm::Folder;
      if (p.empty() || !inst.io().exists(p)) {
        // A file missing from the chosen folder is only noted for the caller to report; elsewhere
        // a missing table refuses the run unless its step is optional.
        if (inFolder) {
          plan.missing.push_back(missingInFolder(plan.args, code));
          continue;
        }
        if (step.optional) {
          plan.missing.push_back(p);
          continue;
        }
        throw Error(model::missingLine(inst, p));
      }
      // One file is planned once in the whole walk: when two steps reach it, only the first one
      // acts on it.
      if (!seen.insert(p).second) continue;
      const auto invalid = [&] {
        return Error("[" + inst.displayPathIn(p, plan.args.folder) +
                     "] 不是有效的表文件，未做任何置换！");
      };
      if (inFolder && fs::is_symlink(p)) throw invalid();
      WalkTable t{code, p, &step, isRegister(code), std::nullopt};
      try {
        const fs::path lockFile = dbf::TableLock::lockFileFor(p);
        // Must be asked before the lock is taken, which can create the file. Only lock files that
        // were not there before go into madeLocks, so releaseFolder leaves others alone.
        const bool hadLock = inFolder && inst.io().exists(lockFile);
        t.lock.emplace(p, inst.io());
        if (inFolder && !hadLock) plan.madeLocks.push_back(lockFile);
        // Read under the lock and before any table is changed, so a missing field refuses the run
        // while all tables are still untouched.
        dbf::Structure s = dbf::Table::readStructure(p, inst.io());
        for (const std::string& f : fields)
          if (s.find(f) < 0) {
            if (inFolder) throw invalid();
            throw Error(inst.displayPath(p) + " 缺少字段 " + f);
          }
      } catch (const Error& e) {
        // Busy keeps its own message and kind, so a table in use is told apart from a damaged one.
        if (inFolder && e.kind() != Error::Kind::Busy) throw invalid();
        throw Error(inFolder ? inst.shownIn(e, plan.args.folder) : inst.shown(e), e.kind());
      }
      plan.tables.push_back(std::move(t));
    }
  }
}

}  // namespace

// Expects a plan fresh from prepareWalk, since it takes the locks out of it. On a throw some
// tables may already be in the write set; the caller has to discard them, as commitWalk does.
WalkResult applyWalk(model::RunContext& run, WalkPlan& plan) {
  const model::Installation& inst = run.installation();
  const WalkArgs& args = plan.args;
  WalkResult result;
  result.missing = plan.missing;
  PrefixCodes prefixCodes;
  const std::size_t n = plan.tables.size();
  for (std::size_t i = 0; i < n; ++i) {
    WalkTable& wt = plan.tables[i];
    const WalkStep& step = *wt.step;
    run.fraction(static_cast<double>(i) / static_cast<double>(n));
    dbf::Table t = [&] {
      try {
        // The lock taken in planning passes to the opened table with no gap in between. A
        // moved-from optional still counts as filled, hence the reset.
        dbf::TableLock lock = std::move(*wt.lock);
        wt.lock.reset();
        return dbf::Table::open(wt.path, std::move(lock), inst.io());
      } catch (const Error& e) {
        if (step.path == PathForm::Folder)
          throw Error("[" + inst.displayPathIn(wt.path, args.folder) +
                      "] 不是有效的表文件，未做任何置换！");
        throw Error(inst.shown(e), e.kind());
      }
    }();
    const int key = step.key.empty() ? -1 : t.findField(step.key);
    const int width = key < 0 ? 0 : t.structure().field(key).width;
    const RowTest takes(step.rows, args.code, width);
    std::vector<int> fields;
    // Kept parallel to args.values, so index k below means the same field in both; -1 only fills
    // the place for other changes.
    for (const auto& [f, v] : args.values)
      fields.push_back(step.change == Change::SetFields ? t.field(f) : -1);
    const RowTest carriesNew(RowRule::Equal, args.replacement, width);
    bool changed = false;
    std::size_t taken = 0;
    if (step.change == Change::Empty) {
      taken = t.liveCount();
      // Rows are counted by live records, but the table is cleared if it holds any record: one
      // with only deleted rows reports 0 rows and still counts as changed.
      if (t.size() > 0) {
        t.zap();
        changed = true;
      }
    } else if (step.change == Change::Reindex) {
      rebuildTags(inst, wt.code, wt.path, t);
      taken = t.size();
    } else {
      std::string before;
      t.forEachLive([&](std::size_t r) {
        const std::string_view raw = key < 0 ? std::string_view() : t.raw(r, key);
        // Tested before the old code, so one live row with the new code stops the whole walk, even
        // when old and new are the same.
        if (step.change == Change::SetCode && carriesNew(raw)) throw Error(args.existsMessage);
        if (!takes(raw)) {
          // A row that stays but already begins with the new prefix may collide with a produced
          // code, so it is remembered.
          if (step.change == Change::ReplacePrefix &&
              raw.substr(0, args.replacement.size()) == args.replacement)
            prefixCodes.others.insert(std::string(text::trim(raw)));
          return;
        }
        ++taken;
        before.assign(t.record(r));
        switch (step.change) {
          case Change::SetCode:
            t.setText(r, key, args.replacement);
            break;
          case Change::ReplacePrefix: {
            // Old prefix 12 and new prefix 99 turn 1234567890 into 9934567890. The field's padding
            // is cut off first, so refuseCode and the comparison at the end see the bare code.
            std::string code =
                args.replacement + std::string(text::trimRight(raw.substr(args.code.size())));
            if (args.refuseCode)
              if (auto why = args.refuseCode(code)) throw Error(*why);
            prefixCodes.produced.insert(code);
            t.setText(r, key, code);
            break;
          }
          case Change::SetFields:
            for (std::size_t k = 0; k < fields.size(); ++k)
              t.setText(r, fields[k], args.values[k].second);
            break;
          case Change::Delete:
            t.setDeleted(r, true);
            break;
          default:
            break;
        }
        // Compares the whole record, so writing a value that was already there leaves the table
        // out of the write set, though the row is still counted.
        changed = changed || t.record(r) != before;
      });
      // Packing waits until the loop is over, because it renumbers the records being walked.
      if (step.change == Change::Delete && taken > 0) t.pack();
    }
    result.rows += taken;
    if (changed) {
      run.writes().add(std::move(t),
                       wt.last ? dbf::WriteSet::Order::Last : dbf::WriteSet::Order::InTurn);
      ++result.changed;
    }
  }
  if (args.code != args.replacement)
    for (const std::string& code : prefixCodes.produced)
      if (prefixCodes.others.count(code))
        throw Error("置换后的学校代码[" + code + "]已存在，请重新输入！");
  run.fraction(1.0);
  return result;
}

WalkResult runWalk(model::RunContext& run, const Walk& walk, WalkArgs args) {
  WalkPlan plan = prepareWalk(run, walk, std::move(args));
  return commitWalk(run, plan, {});
}

WalkResult commitWalk(model::RunContext& run, WalkPlan& plan, const std::function<void()>& follow) {
  WalkResult result;
  try {
    result = applyWalk(run, plan);
    std::set<fs::path> trashed;
    for (const WalkTable& t : plan.tables)
      if (t.step->trash) trashed.insert(t.path.parent_path() / t.path.stem());
    if (!trashed.empty())
      run.writes().retireReplaced([&](const fs::path& p) {
        if (!trashed.count(p.parent_path() / p.stem())) return;
        const bool moved = plan.args.trash ? plan.args.trash(p) : trash::moveToTrash(p);
        if (!moved) ++result.untrashed;
      });
    // Runs after the walk's tables are staged and before the commit, so writes it adds to the run
    // stand or fall with them.
    if (follow) follow();
    run.commitWrites();
  } catch (...) {
    // Staged tables took their locks along, so they are dropped before releaseFolder removes the
    // lock files.
    run.discardWrites();
    releaseFolder(run, plan);
    throw;
  }
  releaseFolder(run, plan);
  return result;
}

void releaseFolder(model::RunContext& run, WalkPlan& plan) {
  for (WalkTable& t : plan.tables) t.lock.reset();
  // The try sits inside the loop, so one file that stays does not keep the others from being
  // removed.
  for (const fs::path& lockFile : plan.madeLocks) try {
      run.installation().io().remove(lockFile);
    } catch (const Error&) {
      // A lock file that cannot be removed stays; it holds no data.
    }
  plan.madeLocks.clear();
}

Reindexed reindexTables(model::RunContext& run, const Walk& walk) {
  const model::Installation& inst = run.installation();
  dbf::WriteSet::finishPending(inst.io(), inst.root());
  std::vector<std::string> failures;
  std::set<std::string> seen;
  for (const WalkStep& step : walk.steps)
    for (const std::string& code : stepTables(inst, step, {})) {
      // Repeats are judged by table code here, while planTables goes by path.
      if (!seen.insert(code).second) continue;
      const fs::path p = tableFile(inst, step, {}, code);
      try {
        if (!inst.io().exists(p)) throw Error(model::missingLine(inst, p));
        // The exclusive open finishes a pending save and drops the temporaries a crashed one
        // left (the memo's too) before it reads, so a damaged table loses them as well.
        dbf::Table t = dbf::Table::open(p, dbf::OpenMode::Exclusive, inst.io());
        rebuildTags(inst, code, p, t);
      } catch (const Error& e) {
        // The reason without the file's name, which the line gives first.
        const std::string shown = inst.displayPath(p);
        std::string reason = e.hasPath() ? e.shown("") : std::string(e.what());
        // The message may itself begin with the path; cutting it keeps the line from naming the
        // file twice.
        if (reason.rfind(shown, 0) == 0) reason.erase(0, shown.size());
        failures.push_back(shown + " 无法重新索引：" + std::string(text::trim(reason)));
      }
    }
  // The count covers every distinct table tried, failed ones included.
  return {seen.size(), std::move(failures)};
}

}  // namespace velm::maintenance
