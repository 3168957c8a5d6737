#include "core/transcribe/transcribe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/aggregate/classify.h"
#include "core/aggregate/label_slots.h"
#include "core/aggregate/school_list.h"
#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/lock.h"
#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/transcribe/checked_table.h"
#include "core/transcribe/departments.h"
#include "core/transcribe/row_copy.h"

namespace velm::transcribe {
namespace {

namespace fs = std::filesystem;

using aggregate::Buckets;
using aggregate::Classifier;
using aggregate::GroupedClassification;
using aggregate::kMaxColumns;
using Lines = std::vector<std::array<std::int64_t, kMaxColumns + 1>>;

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }
bool blank(std::string_view s) { return text::trim(s).empty(); }
bool isSchools(const aggregate::Source& s) { return s.table == "schools"; }

// The settings a run reads once: the transcription level from its edition's record; the
// current school, the depth of the user's office (-1: none) and (training) the kind of base
// tables from the user's scope.
struct Settings {
  std::string gllevel, xxdm, level2;
  int depth = -1;
};

Settings readSettings(model::RunContext& ctx, model::Edition edition) {
  Settings s;
  try {
    s.gllevel = std::string(text::trim(
        model::readFlag(ctx.installation(), model::codeScheme(edition).settings, "gllevel")));
  } catch (const Error&) {
  }
  const model::UserScope scope = runScope(ctx, edition);
  s.xxdm = scope.school;
  s.depth = officeDepth(scope);
  s.level2 = std::string(text::trim(scope.kind));
  return s;
}

// The level words of the offices, by depth.
constexpr const char* kLevelWords[] = {"国家级", "省级", "地市级", "县级"};

// A group's key (its code's first `prefix` characters padded to ten) as a twelve-digit area.
std::string area12(const std::string& key, std::size_t prefix) {
  return key.substr(0, prefix) + std::string(12 - prefix, '0');
}

// The base tables a member reads, in scan order (the school list's five for "schools").
std::vector<std::string> sourceTables(const Member& m) {
  std::vector<std::string> out;
  for (const aggregate::Source& s : m.definition->sources) {
    if (isSchools(s))
      out.insert(out.end(), aggregate::SchoolList::tables().begin(),
                 aggregate::SchoolList::tables().end());
    else
      out.push_back(s.table);
  }
  return out;
}

// One member of the plan.
struct Job {
  const Member* member = nullptr;
  std::unique_ptr<Classifier> cls;
  std::unique_ptr<GroupedClassification> grouped;
  const aggregate::LabelSlots* slots = nullptr;
  std::vector<std::string> out;  // report lines, GBK
  bool failed = false;
  std::optional<dbf::TableLock> lock;  // of the target, taken before any work
  bool written = false;                // the rebuilt target is in the write set
  std::size_t tablesLeft = 0;          // source tables still to be read
  std::string why;                     // UTF-8: the first failure's words

  void fail(const std::string& whyUtf8) {
    out.push_back(gbk(whyUtf8 + member->ending()));
    if (!failed) why = whyUtf8;
    failed = true;
  }
  void tooWide(int column) {
    fail(member->table() + "->列[" + std::to_string(column) + "]==>合计值超出字段宽度");
  }
};

std::vector<int> outputDecimals(const aggregate::Definition& d) {
  std::vector<int> dec(kMaxColumns + 1, 0);
  const dbf::Structure& s = model::tableDecl(d.code).structure;
  for (int c = 1; c <= d.k && c <= kMaxColumns; ++c) {
    const int f = s.find("x" + std::to_string(c));
    if (f >= 0) dec[static_cast<std::size_t>(c)] = s.field(f).decimals;
  }
  return dec;
}

// The reporting unit's code of the user's office for a school code, and the level's word (UTF-8).
bool unitCode(int depth, const std::string& lastCode, std::string& key, std::string& word) {
  if (depth < 0) return false;
  const model::CodeScheme& codes = model::codeScheme(model::Edition::School);
  key = codes.areaOf(text::padRight(lastCode, codes.codeWidth), depth);
  word = kLevelWords[depth];
  return true;
}

class Plan {
 public:
  Plan(model::RunContext& ctx, const std::vector<const Member*>& members, bool allOrNothing,
       SourceRead read = {})
      : ctx_(ctx),
        read_(std::move(read)),
        inst_(ctx.installation()),
        training_(!members.empty() && members.front()->kind != Kind::School),
        county_(!members.empty() && members.front()->kind == Kind::County),
        allOrNothing_(allOrNothing),
        settings_(
            readSettings(ctx, training_ ? model::Edition::Training : model::Edition::School)) {
    jobs_.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) jobs_[i].member = members[i];
  }

  // The first failure's words (UTF-8); empty when every member was written.
  std::string failure() const {
    for (const Job& j : jobs_)
      if (j.failed)
        return j.why.empty() ? text::toUtf8(j.out.empty() ? std::string() : j.out.front()) : j.why;
    return {};
  }

  void run() {
    const bool ready =
        training_ ? checkKind() && checkLevel() && checkFiles() : checkFiles() && checkLevel();
    if (ready && lockTargets()) pass();
    // A run of one table saves its report while the table is written: its lines are all known
    // then but those of a failed write or commit, which come after them and are saved after.
    model::MessageReport& report = ctx_.report();
    std::size_t reported = 0;
    std::future<void> reporting;
    if (jobs_.size() == 1 && adding_.valid()) {
      for (const std::string& l : jobs_.front().out) report.add(l);
      reported = jobs_.front().out.size();
      reporting = std::async(std::launch::async, [this] { ctx_.saveReport(); });
    }
    settle();
    save();
    if (reporting.valid()) reporting.get();
    for (const Job& j : jobs_)
      for (std::size_t i = &j == &jobs_.front() ? reported : 0; i < j.out.size(); ++i)
        report.add(j.out[i]);
    ctx_.saveReport();
  }

 private:
  // The catalogue and every source file, before anything changes: one line a missing file.
  bool checkFiles() {
    std::vector<const aggregate::Definition*> defs;
    for (const Job& j : jobs_) defs.push_back(j.member->definition);
    catalogue_ = aggregate::loadLabelSlots(ctx_.sources(), defs);
    for (Job& j : jobs_) {
      if (!catalogue_.failure.empty()) j.fail(catalogue_.failure);
      for (const std::string& t : sourceTables(*j.member)) {
        const fs::path p = model::tableFile(inst_, t);
        if (!inst_.io().exists(p)) j.fail(model::missingLine(inst_, p));
      }
      if (!j.failed) j.slots = &catalogue_.slots.at(j.member->code);
    }
    return true;
  }

  // The training edition's programs run over school base tables only.
  bool checkKind() {
    if (settings_.level2 == "2") return true;
    for (Job& j : jobs_) j.fail("基表类别与本功能不符");
    return false;
  }

  bool checkLevel() {
    if (county_) return true;  // the county tables are always by county
    const std::string& l = settings_.gllevel;
    if (l == "2" || l == "3" || l == "4") return true;
    for (Job& j : jobs_)
      if (!j.failed) {
        j.out.push_back(gbk("县级以上行政单位方可作过录表生成"));
        j.failed = true;
      }
    return false;
  }

  // Every target is locked before any work; one that can't be stops the run, nothing changed.
  bool lockTargets() {
    bool ok = true;
    for (Job& j : jobs_) {
      if (j.failed) continue;
      const fs::path p = model::tableFile(inst_, j.member->table());
      try {
        if (!inst_.io().exists(p))
          dbf::Table::create(p, model::tableDecl(j.member->table()).structure, inst_.io());
        j.lock.emplace(p, inst_.io());
      } catch (const Error& e) {
        j.fail(inst_.shown(e));
        ok = false;
      }
    }
    if (ok) return true;
    for (Job& j : jobs_) j.lock.reset();
    return false;
  }

  void pass() {
    const std::size_t prefix = county_ || settings_.gllevel == "4" ? 6
                               : settings_.gllevel == "2"          ? 2
                                                                   : 4;
    groups_.emplace(prefix);
    // The department table is first needed when a member is finished: it loads on a helper
    // while the sources are read and classified.
    departmentsLoad_ = std::async(std::launch::async, [this] {
                         if (training_)
                           departments_.emplace(inst_, "xxjdmzp", 12);
                         else
                           departments_.emplace(inst_);
                       }).share();
    std::vector<std::string> order;
    bool wantSchools = false;
    for (Job& j : jobs_) {
      if (j.failed) continue;
      j.cls = std::make_unique<Classifier>(*j.member->definition,
                                           outputDecimals(*j.member->definition));
      j.grouped = std::make_unique<GroupedClassification>(*j.cls, j.member->form == Form::A);
      std::vector<std::string> tables = sourceTables(*j.member);
      j.tablesLeft = tables.size();
      wantSchools = wantSchools || isSchools(j.member->definition->sources[0]);
      for (const std::string& t : tables)
        if (std::find(order.begin(), order.end(), t) == order.end()) order.push_back(t);
    }
    aggregate::SchoolList schools;
    std::future<void> released;  // the last table's release
    for (std::size_t ti = 0; ti < order.size(); ++ti) {
      const std::string& name = order[ti];
      ctx_.step(name);
      ctx_.fraction(static_cast<double>(ti) / static_cast<double>(order.size()));
      const fs::path p = model::tableFile(inst_, name);
      settleReading();                       // the caller's read of the last table
      if (released.valid()) released.get();  // not beside this table's faults
      // Shared with the caller's read of it.
      std::shared_ptr<dbf::Table> t;
      std::string failure;
      try {
        // Mapped where the file system allows it: the pass only reads the rows, and the workers
        // classifying them fault their pages in side by side.
        t = std::make_shared<dbf::Table>(
            dbf::Table::openMapped(p, inst_.io(), static_cast<int>(workers_)));
      } catch (const Error& e) {
        failure = inst_.shown(e);
      }
      std::vector<aggregate::GroupFeed> feeds;
      std::vector<Job*> readers;
      for (Job& j : jobs_) {
        if (j.failed || !j.grouped) continue;
        const std::vector<std::string> tables = sourceTables(*j.member);
        if (std::find(tables.begin(), tables.end(), name) == tables.end()) continue;
        readers.push_back(&j);
        if (!t) {
          j.fail(failure);
          continue;
        }
        const auto& sources = j.member->definition->sources;
        for (std::size_t s = 0; s < sources.size() && !j.failed; ++s) {
          if (sources[s].table != name) continue;
          aggregate::SourceReader probe(*t, name);
          const std::string miss =
              j.cls->missingColumn(static_cast<int>(s), probe.numericColumns());
          if (!miss.empty())
            j.fail(inst_.displayPath(p) + " 缺少字段 " + miss);
          else
            feeds.push_back({j.grouped.get(), static_cast<int>(s)});
        }
      }
      if (t) {
        std::vector<char> met;
        aggregate::classifyByGroup(*t, name, feeds, *groups_, workers_, 16384,
                                   read_ ? &met : nullptr);
        if (wantSchools) schools.add(name, *t);
        // Rows another program changed under the pass are not taken: its members fail.
        if (!t->fileUnchanged()) {
          for (Job* j : readers)
            if (!j->failed) j->fail(changedLine(p));
        } else if (read_) {
          startReading(name, t, p, readers, met);
        }
      }
      // Unmapping a large table takes a while: its pages go on a helper thread while the members
      // it completes are finished, once the caller's read of them is done.
      released =
          std::async(std::launch::async, [held = std::move(t), reading = reading_.done]() mutable {
            if (reading.valid()) reading.wait();
            held.reset();
          });
      for (Job& j : jobs_) {
        if (j.failed || !j.grouped) continue;
        const std::vector<std::string> tables = sourceTables(*j.member);
        if (std::find(tables.begin(), tables.end(), name) == tables.end() || --j.tablesLeft > 0)
          continue;
        if (isSchools(j.member->definition->sources[0])) feedSchools(j, schools);
        finish(j);
      }
    }
    settleReading();  // the last table's write is settled by run()
    ctx_.fraction(1.0);
  }

  std::string changedLine(const fs::path& p) const {
    return inst_.shown(
        Error::atPath(p, " 在读取时正被其他程序改动，请稍后再试", Error::Kind::Busy));
  }

  // The caller's read of a classified table, with its areas, on a helper thread after the last
  // member's write (the write set is used by one at a time). What the members reading the table
  // hold now is kept, so that rows changed while the caller read them fail those members as a
  // change during the classification does.
  void startReading(const std::string& name, const std::shared_ptr<dbf::Table>& t,
                    const fs::path& p, const std::vector<Job*>& readers,
                    const std::vector<char>& met) {
    std::vector<std::string> areas;
    for (std::size_t g = 0; g < met.size(); ++g)
      if (met[g]) {
        const std::string& key = groups_->key(static_cast<int>(g));
        areas.push_back(training_ ? area12(key, groups_->prefix()) : key);
      }
    std::sort(areas.begin(), areas.end());
    areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
    reading_ = Reading{};
    reading_.path = p;
    for (Job* j : readers) reading_.readers.push_back({j, j->out.size(), j->failed, j->why});
    // Whether the rows stayed as they were; the table is let go here, its mapping then released
    // by the pass's helper.
    reading_.done = std::async(std::launch::async, [this, name, t = t, areas = std::move(areas),
                                                    after = adding_]() mutable {
                      if (after.valid()) after.wait();
                      read_(name, *t, areas);
                      const bool unchanged = t->fileUnchanged();
                      t.reset();
                      return unchanged;
                    }).share();
  }

  // Waits for the caller's read (its failure thrown here). Rows changed meanwhile: the members
  // reading them are as they were when it began, then fail.
  void settleReading() {
    if (!reading_.done.valid()) return;
    Reading r = std::move(reading_);
    reading_ = Reading{};
    if (r.done.get()) return;
    const std::string changed = changedLine(r.path);
    for (const Reading::Reader& k : r.readers) {
      k.job->out.resize(k.lines);
      k.job->failed = k.failed;
      k.job->why = k.why;
      k.job->written = false;
      if (!k.job->failed) k.job->fail(changed);
    }
  }

  // The write set is this thread's again: the last member's table is written (its failure the
  // member's).
  void settle() {
    if (!adding_.valid()) return;
    Job& j = *addingJob_;
    try {
      const std::shared_future<void> done = std::move(adding_);
      adding_ = {};
      done.get();
      j.written = true;
    } catch (const Error& e) {
      j.fail(inst_.shown(e));
      writeFailed_ = writeFailed_ || !ctx_.writes().failedTable().empty();
    }
  }

  // Hands a member's table to the write set, where it is written beside and flushed (then freed)
  // on a helper thread while the pass goes on; settle() tells how it went.
  void hand(Job& j, dbf::Table&& out) {
    std::vector<dbf::Table> whole;
    whole.push_back(std::move(out));
    hand(j, std::move(whole));
  }
  // The same for a table formed in parts, written end to end (one part keeps its lock).
  void hand(Job& j, std::vector<dbf::Table>&& parts) {
    settleReading();
    if (j.failed) return;  // its rows were changed under the caller's read
    settle();
    addingJob_ = &j;
    adding_ = std::async(std::launch::async, [this, parts = std::move(parts),
                                              path = model::tableFile(
                                                  inst_, j.member->table())]() mutable {
                if (parts.size() == 1)
                  ctx_.writes().add(std::move(parts.front()));
                else
                  ctx_.writes().add(std::move(parts), path);
              }).share();
  }

  void feedSchools(Job& j, const aggregate::SchoolList& schools) {
    for (const aggregate::SchoolList::Entry& e : schools.entries()) {
      aggregate::RowView v;
      v.xxdm = e.xxdm;
      v.bxlx = e.bxlx;
      v.xxjbz = e.xxjbz;
      j.grouped->add(0, groups_->of(v.xxdm), v, "schools");
    }
  }

  // The member's areas, lines and table; its classification is freed.
  void finish(Job& j) {
    if (j.member->kind != Kind::School) return finishTraining(j);
    const Member& m = *j.member;
    const aggregate::Definition& d = *m.definition;
    GroupedClassification& g = *j.grouped;
    // Areas: the key source's and the level's department codes, each once, ascending.
    std::vector<std::string> areas;
    for (std::size_t i = 0; i < g.groups.size(); ++i)
      if (g.groups[i] && g.groups[i]->keyRow) areas.push_back(groups_->key(static_cast<int>(i)));
    for (std::string& c : departments().ofLevel(settings_.gllevel[0], settings_.xxdm))
      areas.push_back(std::move(c));
    areas.erase(
        std::remove_if(areas.begin(), areas.end(), [](const std::string& c) { return blank(c); }),
        areas.end());
    std::sort(areas.begin(), areas.end());
    areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
    std::vector<std::string> names(areas.size());
    for (std::size_t a = 0; a < areas.size(); ++a) {
      const Department* dep = departments().find(areas[a]);
      if (dep) {
        names[a] = std::string(text::trim(dep->name));
      } else {
        names[a] = std::string(text::trim(areas[a]));
        j.out.push_back(gbk("请在主管代码库中输入[") + areas[a] +
                        gbk(" ]代码及相关信息方可生成正确表!."));
      }
    }
    std::vector<const GroupedClassification::Group*> of(areas.size());
    for (std::size_t a = 0; a < areas.size(); ++a) of[a] = g.group(groups_->find(areas[a]));
    Lines total, zeros;
    std::vector<Lines> byArea;
    if (!composeLines(j, of, total, byArea)) return;
    int bad = 0;
    j.cls->compose(Buckets{}, zeros, bad);
    const std::string lastCode = g.total.buckets.lastCode;
    j.grouped.reset();
    j.cls.reset();

    const fs::path p = model::tableFile(inst_, m.table());
    std::optional<dbf::Table> ready;
    try {
      // Rebuilt whole: the old records are not read.
      dbf::Table out = dbf::Table::openEmpty(p, std::move(*j.lock), inst_.io());
      j.lock.reset();
      const int fname = out.field("bhname"), fbh = out.field("bh");
      std::vector<int> fx(static_cast<std::size_t>(d.k) + 1), dec(fx.size());
      for (int c = 1; c <= d.k; ++c) {
        fx[static_cast<std::size_t>(c)] = out.field("x" + std::to_string(c));
        dec[static_cast<std::size_t>(c)] =
            out.structure().field(fx[static_cast<std::size_t>(c)]).decimals;
      }
      std::string unitLine;
      const Department* unit = reportingUnit(m, lastCode, unitLine);
      // Every record of a line starts as the line's record of zeros with its header and bh.
      std::string zeroRecord;
      auto put = [&](const std::string& caption, const auto& values) {
        const std::size_t r = out.appendBlank();
        out.setRecord(r, zeroRecord);
        out.setText(r, fname, caption);
        for (int c = 1; c <= d.k; ++c) {
          const std::int64_t v = values[static_cast<std::size_t>(c)];
          if (v == 0) continue;
          try {
            out.setNumber(r, fx[static_cast<std::size_t>(c)],
                          dbf::Decimal(v, dec[static_cast<std::size_t>(c)]));
          } catch (const Error&) {
            return c;
          }
        }
        return 0;
      };
      for (std::size_t i = 0; i < total.size(); ++i) {
        const auto& slot = (*j.slots)[i + 1];
        const std::size_t z = out.appendBlank();
        if (unit) {
          out.setText(z, out.field("provcode"), unit->code);
          out.setText(z, out.field("provname"), unit->name);
          out.setText(z, out.field("xz"), unit->xz);
        }
        out.setText(z, fbh, slot.second);
        for (int c = 1; c <= d.k; ++c)
          out.setNumber(z, fx[static_cast<std::size_t>(c)],
                        dbf::Decimal(0, dec[static_cast<std::size_t>(c)]));
        zeroRecord.assign(out.record(z));
        out.truncate(z);
        if (int c = put(slot.first, total[i])) return j.tooWide(c);
        for (std::size_t a = 0; a < areas.size(); ++a)
          if (int c = put(" " + names[a], of[a] ? byArea[a][i] : zeros[i])) return j.tooWide(c);
      }
      if (!unitLine.empty()) j.out.push_back(unitLine);
      ready.emplace(std::move(out));
    } catch (const Error& e) {
      j.fail(inst_.shown(e));
      return;
    }
    hand(j, std::move(*ready));
  }

  // The warning lines of each group's pass (groups without rows: none), then the total's, each
  // pass's by source; then the total's lines and each group's composed. False (with the line)
  // when a sum left the 64-bit range.
  bool composeLines(Job& j, const std::vector<const GroupedClassification::Group*>& groups,
                    Lines& total, std::vector<Lines>& byGroup) {
    const GroupedClassification& g = *j.grouped;
    for (const GroupedClassification::Group* group : groups)
      if (group)
        for (const auto& lines : group->lines)
          j.out.insert(j.out.end(), lines.begin(), lines.end());
    for (const auto& lines : g.total.lines) j.out.insert(j.out.end(), lines.begin(), lines.end());
    int bad = 0;
    bool ok = j.cls->compose(g.total.buckets, total, bad);
    byGroup.assign(groups.size(), Lines{});
    if (ok) {
      // The groups in stretches on the workers; the first group in order that does not fit is
      // the one refused.
      const std::size_t n = groups.size(),
                        stretches = std::max<std::size_t>(1, std::min(4 * workers_, n / 256));
      std::vector<int> unfit(n, 0);
      std::vector<std::exception_ptr> errors(stretches);
      const aggregate::Classifier& cls = *j.cls;
      runJobs(stretches, workers_, [&](std::size_t part) {
        try {
          for (std::size_t a = n * part / stretches; a < n * (part + 1) / stretches; ++a) {
            int column = 0;
            if (groups[a] && !cls.compose(groups[a]->buckets, byGroup[a], column)) {
              unfit[a] = column;
              break;
            }
          }
        } catch (...) {
          errors[part] = std::current_exception();
        }
      });
      for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
      const auto first = std::find_if(unfit.begin(), unfit.end(), [](int c) { return c != 0; });
      if (first != unfit.end()) ok = false, bad = *first;
    }
    if (!ok) j.tooWide(bad);
    return ok;
  }

  // A training member: the areas of the source's rows with their names from xxjdmzp, then the
  // lines: per row the total and each area stamped with the user's area (Kind::Training), or
  // each county's rows under its own header (Kind::County).
  void finishTraining(Job& j) {
    const Member& m = *j.member;
    const aggregate::Definition& d = *m.definition;
    GroupedClassification& g = *j.grouped;
    struct Area {
      std::string code, name, attr;
      const GroupedClassification::Group* group;
      bool operator<(const Area& o) const { return code < o.code; }
    };
    std::vector<Area> areas;
    for (std::size_t i = 0; i < g.groups.size(); ++i)
      if (g.groups[i] && g.groups[i]->keyRow)
        areas.push_back({area12(groups_->key(static_cast<int>(i)), groups_->prefix()),
                         {},
                         {},
                         g.groups[i].get()});
    std::sort(areas.begin(), areas.end());
    // An area's line: its code between two fixed texts, each converted once.
    const std::string head = gbk("请在主管代码表中输入["),
                      missingTail = gbk(" ]代码及相关信息方可生成正确表!."),
                      blankTail = gbk(" ]代码及相关信息方可生成正确综表!.");
    for (Area& a : areas) {
      const Department* dep = departments().find(a.code);
      if (!dep) {
        a.name = a.code;
        j.out.push_back(head + a.code + missingTail);
        continue;
      }
      a.name = text::trimmed(dep->name);
      a.attr = dep->sxcode;
      if (blank(dep->sxcode)) j.out.push_back(head + a.code + blankTail);
    }
    std::vector<const GroupedClassification::Group*> of;
    for (const Area& a : areas) of.push_back(a.group);
    Lines total;
    std::vector<Lines> byArea;
    if (!composeLines(j, of, total, byArea)) return;
    // The user's area, from the last row's code, stamps every line of a transcription.
    std::string code, name, attr;
    if (m.kind == Kind::Training) stampTraining(j, g.total.buckets.lastCode, code, name, attr);
    j.grouped.reset();
    j.cls.reset();

    std::vector<dbf::Table> ready;
    try {
      dbf::Table out =
          dbf::Table::openEmpty(model::tableFile(inst_, m.table()), std::move(*j.lock), inst_.io());
      j.lock.reset();
      const int fc = out.field("distcode"), fn = out.field("distname"), fa = out.field("sxcode"),
                fb = out.field("bhname"), fh = out.field("bh");
      std::vector<int> fx(static_cast<std::size_t>(d.k) + 1), dec(fx.size());
      for (int c = 1; c <= d.k; ++c) {
        fx[static_cast<std::size_t>(c)] = out.field("x" + std::to_string(c));
        dec[static_cast<std::size_t>(c)] =
            out.structure().field(fx[static_cast<std::size_t>(c)]).decimals;
      }
      // One line, formed from its bytes as the table's setters would write it (text fields cut and
      // padded, numbers formatted; a table of other field types goes through the setters); the
      // column that does not fit its field, else 0.
      const dbf::Structure& decl = out.structure();
      bool plain = true;
      for (const int f : {fc, fn, fa, fb, fh}) plain = plain && decl.field(f).type != 'M';
      for (int k = 1; k <= d.k; ++k) {
        const char t = decl.field(fx[static_cast<std::size_t>(k)]).type;
        plain = plain && (t == 'N' || t == 'F');
      }
      const auto width = static_cast<std::size_t>(decl.recordLength());
      const std::string blankRecord(width, ' ');
      // Each number field's zero cell (empty where zero does not fit), for the many zeros.
      std::vector<std::string> zero(fx.size());
      for (int k = 1; k <= d.k && plain; ++k) {
        const dbf::Field& f = decl.field(fx[static_cast<std::size_t>(k)]);
        if (!dbf::Decimal(0, dec[static_cast<std::size_t>(k)])
                 .format(f.width, f.decimals, zero[static_cast<std::size_t>(k)]))
          zero[static_cast<std::size_t>(k)].clear();
      }
      // The lines in table order: per row the total and each area stamped with the user's area
      // (a transcription), or each county's rows under its own header (county tables).
      struct LineRef {
        const std::string *code, *name, *attr, *caption, *bh;
        const std::array<std::int64_t, kMaxColumns + 1>* values;
      };
      std::vector<LineRef> lineRefs;
      std::vector<std::string> captions;  // each area's, under every row
      if (m.kind == Kind::Training) {
        for (const Area& a : areas) captions.push_back(" " + a.name);
        lineRefs.reserve(total.size() * (areas.size() + 1));
        for (std::size_t i = 0; i < total.size(); ++i) {
          const auto& slot = (*j.slots)[i + 1];
          lineRefs.push_back({&code, &name, &attr, &slot.first, &slot.second, &total[i]});
          for (std::size_t a = 0; a < areas.size(); ++a)
            lineRefs.push_back({&code, &name, &attr, &captions[a], &slot.second, &byArea[a][i]});
        }
      } else {
        for (std::size_t a = 0; a < areas.size(); ++a)
          for (std::size_t i = 0; i < byArea[a].size(); ++i) {
            const auto& slot = (*j.slots)[i + 1];
            lineRefs.push_back({&areas[a].code, &areas[a].name, &areas[a].attr, &slot.first,
                                &slot.second, &byArea[a][i]});
          }
      }
      // One line through the table's setters; the column that does not fit its field, else 0.
      auto set = [&](const LineRef& l) {
        const std::size_t r = out.appendBlank();
        out.setText(r, fc, *l.code);
        out.setText(r, fn, *l.name);
        out.setText(r, fa, *l.attr);
        out.setText(r, fb, *l.caption);
        out.setText(r, fh, *l.bh);
        for (int k = 1; k <= d.k; ++k) {
          try {
            out.setNumber(r, fx[static_cast<std::size_t>(k)],
                          dbf::Decimal((*l.values)[static_cast<std::size_t>(k)],
                                       dec[static_cast<std::size_t>(k)]));
          } catch (const Error&) {
            return k;
          }
        }
        return 0;
      };
      // One line formed from its bytes as the setters would write it (text fields cut and padded,
      // numbers formatted); the column that does not fit its field, else 0. A worker forms its
      // lines in one record: a text field is put again only where its text is another than the
      // last line's (the lines of an area, or of a transcription, share most of them), every
      // number cell is blanked and put anew.
      struct Former {
        std::string record, cell;
        std::array<const std::string*, 5> last{};
      };
      const std::array<int, 5> textFields{fc, fn, fa, fb, fh};
      auto form = [&](const LineRef& l, Former& w) {
        std::string& record = w.record;
        if (record.empty()) record = blankRecord;
        const std::array<const std::string*, 5> texts{l.code, l.name, l.attr, l.caption, l.bh};
        for (std::size_t t = 0; t < texts.size(); ++t)
          if (texts[t] != w.last[t]) {
            putText(record, decl.field(textFields[t]), *texts[t]);
            w.last[t] = texts[t];
          }
        for (int k = 1; k <= d.k; ++k) {
          const dbf::Field& f = decl.field(fx[static_cast<std::size_t>(k)]);
          char* const at = record.data() + f.offset;
          const std::int64_t v = (*l.values)[static_cast<std::size_t>(k)];
          const std::string& z = zero[static_cast<std::size_t>(k)];
          if (v == 0 && !z.empty()) {
            std::memcpy(at, z.data(), z.size());
            continue;
          }
          std::memset(at, ' ', static_cast<std::size_t>(f.width));
          if (f.decimals == 0 && dec[static_cast<std::size_t>(k)] == 0 &&
              wholeNumber(v, at, static_cast<std::size_t>(f.width)))
            continue;
          if (!dbf::Decimal(v, dec[static_cast<std::size_t>(k)])
                   .format(f.width, f.decimals, w.cell))
            return k;
          std::memcpy(at, w.cell.data(), w.cell.size());
        }
        return 0;
      };
      if (!plain) {
        for (const LineRef& l : lineRefs)
          if (int c = set(l)) return j.tooWide(c);
      } else {
        // Each stretch is a part of the table of its own, formed and appended on a worker; the
        // parts are written end to end, the target's own first. The first line that does not
        // fit, in line order, is the one refused.
        const std::size_t stretches =
            std::max<std::size_t>(1, std::min(4 * workers_, lineRefs.size() / 1024));
        std::vector<dbf::Table> more;
        more.reserve(stretches - 1);
        for (std::size_t part = 1; part < stretches; ++part) more.emplace_back(decl);
        auto partOf = [&](std::size_t part) -> dbf::Table& {
          return part == 0 ? out : more[part - 1];
        };
        std::vector<int> unfit(stretches, 0);
        std::vector<std::exception_ptr> errors(stretches);
        runJobs(stretches, workers_, [&](std::size_t part) {
          try {
            Former w;
            const std::size_t from = lineRefs.size() * part / stretches,
                              to = lineRefs.size() * (part + 1) / stretches;
            dbf::Table& into = partOf(part);
            into.reserve(to - from);
            for (std::size_t i = from; i < to; ++i) {
              if ((unfit[part] = form(lineRefs[i], w)) != 0) break;
              into.appendRecord(w.record);
            }
          } catch (...) {
            errors[part] = std::current_exception();
          }
        });
        for (std::size_t part = 0; part < stretches; ++part) {
          if (errors[part]) std::rethrow_exception(errors[part]);
          if (unfit[part]) return j.tooWide(unfit[part]);
        }
        ready.push_back(std::move(out));
        for (dbf::Table& t : more) ready.push_back(std::move(t));
      }
      if (ready.empty()) ready.push_back(std::move(out));
    } catch (const Error& e) {
      j.fail(inst_.shown(e));
      return;
    }
    hand(j, std::move(ready));
  }

  // The training header: the user level's area of the last row's code in xxjdmzp, with its
  // line when it is missing or has no attribute code; none at school level.
  void stampTraining(Job& j, const std::string& lastCode, std::string& code, std::string& name,
                     std::string& attr) {
    const int depth = settings_.depth;
    if (depth < 0) return;
    const model::CodeScheme& codes = model::codeScheme(model::Edition::Training);
    const char* word = kLevelWords[depth];
    const Department* dep =
        departments().find(codes.areaOf(text::padRight(lastCode, codes.codeWidth), depth));
    const std::string missing =
        std::string("请在主管代码表中输入[") + word + " ]代码及相关信息方可生成正确综表!.";
    if (!dep) {
      j.out.push_back(gbk(blank(lastCode) ? j.member->emptyLine : missing));
      return;
    }
    code = dep->code, name = text::trimmed(dep->name), attr = dep->sxcode;
    if (blank(attr)) j.out.push_back(gbk(missing));
  }

  // The department record of the reporting unit the user level gives for the last key row;
  // null with its line (GBK) in `line` when there is none (no line at another level).
  const Department* reportingUnit(const Member& m, const std::string& lastCode,
                                  std::string& line) const {
    std::string key, word;
    if (!unitCode(settings_.depth, lastCode, key, word)) return nullptr;
    if (const Department* dep = departments().find(key)) return dep;
    line = blank(lastCode)
               ? gbk(m.emptyLine)
               : gbk("请在主管代码库中输入[" + word + " ]代码及相关信息方可生成正确综表!.");
    return nullptr;
  }

  const Departments& departments() const {
    const std::shared_future<void> loaded = departmentsLoad_;
    loaded.get();
    return *departments_;
  }

  // The rebuilt tables as one group; a failure leaves them all as they were, with its line.
  void save() {
    bool anyFailed = false;
    for (const Job& j : jobs_) anyFailed = anyFailed || j.failed;
    if (writeFailed_ || (allOrNothing_ && anyFailed)) {
      ctx_.discardWrites();  // every table stays as it was
      return;
    }
    try {
      ctx_.commitWrites();
    } catch (const Error& e) {
      Job* named = nullptr;
      for (Job& j : jobs_)
        if (j.written && !named &&
            model::tableFile(inst_, j.member->table()) == ctx_.writes().failedTable())
          named = &j;
      for (Job& j : jobs_)
        if (j.written && !named) named = &j;
      if (named) named->fail(inst_.shown(e));
    }
  }

  model::RunContext& ctx_;
  SourceRead read_;
  const model::Installation& inst_;
  bool training_, county_, allOrNothing_;
  Settings settings_;
  std::vector<Job> jobs_;
  aggregate::LabelCatalogue catalogue_;
  std::optional<aggregate::GroupIndex> groups_;
  std::optional<Departments> departments_;
  std::shared_future<void> departmentsLoad_;  // after departments_: waited for before it goes
  // A failed write drops the run's tables, handed to the run context's one write set.
  bool writeFailed_ = false;
  std::size_t workers_ = static_cast<std::size_t>(workerCount(0));
  // The member whose table is being written on a helper thread, and that write: the write set's
  // one user until settle(). Last, so that it ends first.
  Job* addingJob_ = nullptr;
  std::shared_future<void> adding_;
  // The caller's read of the last table on a helper thread, the members reading that table as
  // they were when it began.
  struct Reading {
    struct Reader {
      Job* job;
      std::size_t lines;
      bool failed;
      std::string why;
    };
    std::shared_future<bool> done;  // true: the rows stayed as they were
    fs::path path;
    std::vector<Reader> readers;
  };
  Reading reading_;
};

}  // namespace

void transcribe(model::RunContext& ctx, const std::vector<const Member*>& members) {
  Plan(ctx, members, false).run();
}

std::string transcribeAllOrNothing(model::RunContext& ctx,
                                   const std::vector<const Member*>& members,
                                   const SourceRead& read) {
  Plan plan(ctx, members, true, read);
  plan.run();
  return plan.failure();
}

void transcribeAll(model::RunContext& ctx) {
  std::vector<const Member*> all;
  for (const Member& m : members()) all.push_back(&m);
  transcribe(ctx, all);
}

void transcribeOne(model::RunContext& ctx, std::string_view code, bool provFlag) {
  const Member* m = findMember(code);
  if (!m) throw Error("综表 " + std::string(code) + " 没有过录");
  if (provFlag) ctx.report().start(titleLine(*m), 0);
  transcribe(ctx, {m});
}

}  // namespace velm::transcribe
