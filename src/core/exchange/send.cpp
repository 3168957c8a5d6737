#include "core/exchange/send.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/dbf/ops.h"
#include "core/model/flags.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::exchange {

const char* const kDiskFull = "软盘容纳不下,请先上报到硬盘,压缩后再拷贝到软盘。";

namespace {

// The folder inside the chosen one that holds a new set until it is complete.
constexpr const char* kStaging = ".velm-sending";

bool countyBase(const SendSet& set) { return set.key == "distcode"; }

// The department codes a level sends: its own area and the areas below (levels 1 to 4).
LevelFilter departmentFilter(const model::Installation& inst, const SendSet& set) {
  const model::UserScope scope =
      model::UserScope::read(inst, model::UserScope::editionOfSettings(set.flag));
  const int depth = scope.depth();
  if (scope.atSchool() || depth < 0) throw Error("学校级用户没有此功能！");
  const std::size_t n = model::CodeScheme::areaDigits(depth);
  std::string prefix(text::trim(scope.ownArea()).substr(0, n));
  if (prefix.size() < n) prefix.clear();
  return LevelFilter::fromPrefix(scope.levelCode, prefix, "");
}

// The rows of a source the set sends; the source is read for this copy only.
dbf::Table selectRows(const SendPlan& plan, const SendItem& item) {
  model::SourceTables& sources = *plan.sources;
  const model::SourceTable& s = sources.open(item.sourceName);
  if (!s.ok()) throw Error(sources.failureLine(s));
  const dbf::Table& src = *s.table;
  dbf::Table out = plan.set->filter == SendFilter::Whole
                       ? dbf::copyWhere(src)
                       : dbf::copyWhere(src, [&plan, key = src.field(plan.set->key)](
                                                 const dbf::Table& t, std::size_t r) {
                           return plan.filter.selects(t.text(r, key));
                         });
  sources.release(item.sourceName);
  return out;
}

// What the engine writes for a table: header, records, end mark; the memo file's header and
// blocks.
std::uint64_t writtenSize(const dbf::Table& t) {
  const dbf::Structure& s = t.structure();
  std::uint64_t n = 32 + 32 * static_cast<std::uint64_t>(s.fieldCount()) + 1 +
                    t.size() * static_cast<std::uint64_t>(s.recordLength()) + 1;
  if (s.hasMemo()) {
    n += 512;
    for (std::size_t r = 0; r < t.size(); ++r)
      for (int f = 0; f < s.fieldCount(); ++f)
        if (s.field(f).type == 'M') {
          std::size_t len = t.memo(r, f).size();
          if (len) n += (8 + len + 63) / 64 * 64;
        }
  }
  return n;
}

// The files of one output already in the folder (table and memo, any case).
std::vector<fs::path> existingFiles(dbf::Io& io, const fs::path& folder,
                                    const std::string& outName) {
  std::vector<fs::path> out;
  fs::path t = findFile(io, folder, outName);
  if (t.empty()) return out;
  out.push_back(t);
  for (const fs::path& m : memoFiles(io, t)) out.push_back(m);
  return out;
}

// Saves the rows as `dest` (with its memo beside it); the engine's advisory lock file of the
// write is no part of the set.
void saveRows(dbf::Io& io, dbf::Table& rows, const fs::path& dest) {
  rows.save(dest);
  fs::path lck = dbf::TableLock::lockFileFor(dest);
  if (io.exists(lck)) io.remove(lck);
}

[[noreturn]] void writeFailed(const model::Installation& inst, const SendPlan& plan,
                              const fs::path& dest, const std::exception& e) {
  const auto* own = dynamic_cast<const Error*>(&e);
  throw Error(inst.displayPathIn(dest, plan.folder) + " 写入失败，上报未完成！\n" +
              (own ? inst.shownIn(*own, plan.folder) : failureText(e)));
}

void writeOne(const model::Installation& inst, const SendPlan& plan, const SendItem& item,
              Host& host) {
  dbf::Io& io = inst.io();
  fs::path dest = plan.folder / item.outName;
  std::vector<fs::path> old = existingFiles(io, plan.folder, item.outName);
  if (!old.empty() && !host.askYesNo(replaceQuestion(inst, old.front()))) return;
  dbf::Table rows = selectRows(plan, item);
  try {
    // A file of another letter case is that file: it takes the lower-case name first, so the
    // new file replaces it whole (a stale memo of another kind goes).
    for (const fs::path& p : old) {
      std::string lower = text::asciiLower(p.filename().string());
      if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".dbt" &&
          rows.structure().hasMemo())
        continue;
      if (p.filename() != lower) io.rename(p, p.parent_path() / lower);
    }
    saveRows(io, rows, dest);
    for (const fs::path& p : old) {
      std::string lower = text::asciiLower(p.filename().string());
      if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".dbt") io.remove(p);
    }
  } catch (const std::exception& e) {
    writeFailed(inst, plan, dest, e);
  }
}

// Removes a folder of this program with whatever it holds.
void removeFolder(dbf::Io& io, const fs::path& folder) {
  for (const std::string& name : io.list(folder)) io.remove(folder / name);
  std::error_code ec;
  fs::remove(folder, ec);
}

// The answer "overwrite all": the whole set is written into a folder of its own inside the
// chosen one first. Only then do the old files go (to the desktop's trash; deleted on a
// removable medium, whose trash would stay on the medium, or where no trash can be used) and
// the new ones take their names. A failed write leaves the old set whole.
void replaceSet(const model::Installation& inst, const SendPlan& plan, Host& host) {
  dbf::Io& io = inst.io();
  const fs::path staging = plan.folder / kStaging;
  removeFolder(io, staging);  // left by a run that was interrupted
  std::error_code ec;
  fs::create_directories(staging, ec);
  std::vector<std::vector<std::string>> written;
  try {
    for (const SendItem& it : plan.items) {
      dbf::Table rows = selectRows(plan, it);
      try {
        saveRows(io, rows, staging / it.outName);
      } catch (const std::exception& e) {
        writeFailed(inst, plan, plan.folder / it.outName, e);
      }
      std::vector<std::string> names{it.outName};
      if (rows.structure().hasMemo())
        names.push_back(dbf::memoPathFor(staging / it.outName).filename().string());
      written.push_back(std::move(names));
    }
  } catch (...) {
    removeFolder(io, staging);
    throw;
  }
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    for (const fs::path& p : existingFiles(io, plan.folder, plan.items[i].outName))
      if (plan.removable || !host.moveToTrash(p)) io.remove(p);
    for (const std::string& name : written[i]) io.rename(staging / name, plan.folder / name);
  }
  io.syncDir(plan.folder);
  removeFolder(io, staging);
}

}  // namespace

std::string replaceQuestion(const model::Installation& inst, const fs::path& file) {
  return "文件" + inst.displayPath(file) + "已存在，是否覆盖？";
}

std::string openSend(const model::Installation& inst, const SendSet& set) {
  const model::UserScope scope =
      model::UserScope::read(inst, model::UserScope::editionOfSettings(set.flag));
  const std::string& level = scope.levelCode;
  auto u = [](const std::string& gbk) { return std::string(text::trim(text::toUtf8(gbk))); };
  std::string ending = countyBase(set) ? "的全部县级基表" : "的全部基表";
  std::string line, name;
  auto area = [&](int d) {
    name =
        u(scope.areas[static_cast<std::size_t>(d)]).substr(0, model::CodeScheme::areaDigits(d + 1));
    return u(scope.areas[static_cast<std::size_t>(d)]) +
           u(scope.areaNames[static_cast<std::size_t>(d)]) + ending;
  };
  if (!set.schoolLevel.empty() && scope.atSchool()) {
    line = "学校级上报：上报" + u(scope.school) + ending;
    name = u(scope.school);
  } else if (scope.level == model::Level::County) {
    line = "县级上报：上报" + area(2);
  } else if (scope.level == model::Level::Prefecture) {
    line = "地级上报：上报" + area(1);
  } else if (scope.level == model::Level::Province) {
    line = "省级上报：上报" + area(0);
  } else if (scope.level == model::Level::Country) {
    line = countyBase(set) ? "国家级上报：上报全部县级基表" : "国家级上报：上报全部基表";
  } else {
    return {};
  }
  std::map<std::string, std::string> values{{"sendbs", level}};
  if (scope.level != model::Level::Country) values["sendname"] = text::fromUtf8(name);
  model::writeFlags(inst, set.selection, values);
  return line;
}

std::string levelRefusal(const model::Installation& inst, const SendSet& set) {
  if (set.onlyLevel.empty()) return {};
  const model::UserScope scope =
      model::UserScope::read(inst, model::UserScope::editionOfSettings(set.flag));
  return text::trim(scope.levelCode) == set.onlyLevel ? std::string() : set.texts.wrongLevel;
}

SendPlan prepareSend(const model::Installation& inst, const SendSet& set,
                     std::string_view folderTextUtf8, const std::vector<std::string>& chosen,
                     Host& host) {
  SendPlan plan;
  plan.set = &set;
  plan.sources = std::make_shared<model::SourceTables>(inst);
  if (std::string l = levelRefusal(inst, set); !l.empty()) {
    plan.refusal = l;
    plan.refusalIsNotice = true;
    return plan;
  }
  if (auto m = checkFolder(inst, folderTextUtf8)) {
    plan.refusal = *m;
    return plan;
  }
  plan.folder = resolveFolder(inst, folderTextUtf8);
  if (set.filter == SendFilter::Area) {
    model::FlagRecord sel(inst, set.selection);
    plan.filter =
        LevelFilter::fromPrefix(sel.text("sendbs"), sel.text("sendname"), set.schoolLevel);
  } else if (set.filter == SendFilter::Department) {
    plan.filter = departmentFilter(inst, set);
  }
  std::vector<std::string> codes;
  if (!chosen.empty()) {
    codes = chosen;
  } else if (!set.registerTable.empty()) {
    dbf::Table reg = model::openTable(inst, set.registerTable);
    int tc = reg.field("tabcode"), bh = reg.field("bh");
    reg.forEachLive([&](std::size_t r) {
      std::string code(text::trim(reg.text(r, tc)));
      if (reg.raw(r, bh) != "01" || code.rfind(set.prefix, 0) != 0) return;
      for (const std::string& x : set.exclude)
        if (x == code) return;
      codes.push_back(code);
    });
  } else {
    codes = set.list;
  }
  // Every source is there before anything is written.
  for (const std::string& c : codes) {
    SendItem it;
    it.code = c;
    it.sourceName = set.folder + "\\" + set.outPrefix + set.sourceOf(c);
    it.source = inst.tablePath(set.folder, set.outPrefix + set.sourceOf(c));
    it.outName = text::asciiLower(set.outPrefix + c) + ".dbf";
    if (auto line = plan.sources->absent(it.sourceName, {"{missing}，无法上报！", "{reason}"}))
      throw Error(*line);
    plan.items.push_back(std::move(it));
  }
  plan.removable = onRemovableMedium(inst, plan.folder);
  if (plan.removable && !plan.items.empty()) {
    std::optional<std::uint64_t> free = host.freeSpace(plan.folder);
    if (free && planSize(plan) > *free) {
      plan.refusal = set.texts.diskFull;
      plan.refusalIsNotice = true;
    }
  }
  return plan;
}

std::uint64_t planSize(const SendPlan& plan) {
  std::uint64_t total = 0;
  for (const SendItem& it : plan.items) total += writtenSize(selectRows(plan, it));
  return total;
}

SendEnd writeSend(const model::Installation& inst, const SendPlan& plan, Host& host, bool askAll) {
  if (plan.items.empty()) return SendEnd::Empty;
  dbf::Io& io = inst.io();
  auto writeAll = [&] {
    for (const SendItem& it : plan.items) writeOne(inst, plan, it, host);
  };
  const SendTexts& texts = plan.set->texts;
  if (!askAll || findFile(io, plan.folder, plan.items.front().outName).empty()) {
    if (askAll) host.wait(texts.sending);
    writeAll();
    host.wait(texts.done);
    return SendEnd::Written;
  }
  switch (host.askYesNoCancel(texts.ask)) {
    case Host::Answer::Cancel:
      return SendEnd::Cancelled;
    case Host::Answer::No:
      writeAll();
      break;
    case Host::Answer::Yes:
      host.wait(texts.replacing);
      replaceSet(inst, plan, host);
      break;
  }
  host.wait(texts.done);
  return SendEnd::Written;
}

}  // namespace velm::exchange
