#include "core/model/source_tables.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/model/structures.h"

namespace velm::model {
namespace {

void replaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// Gives back the pages of a table's records on `workers` threads, before the table is let go:
// returning the pages of a large table is then many threads' work rather than one helper's.
// Nothing reads the table again, and its memory is never written, so what it holds goes with it.
void dropPages(const dbf::Table& t, int workers) {
  constexpr std::size_t kStretch = std::size_t{4} << 20;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (t.size() == 0 || workers <= 1) return;
  const auto from = reinterpret_cast<std::uintptr_t>(t.record(0).data());
  const std::uintptr_t to =
      from + t.size() * static_cast<std::size_t>(t.structure().recordLength());
  const std::uintptr_t first = (from + page - 1) / page * page, last = to / page * page;
  if (last <= first || last - first < 2 * kStretch) return;
  const std::size_t stretches =
      std::min<std::size_t>(static_cast<std::size_t>(workers), (last - first) / kStretch);
  const std::size_t each = ((last - first) / stretches + page - 1) / page * page;
  runJobs(stretches, stretches, [&](std::size_t k) {
    const std::uintptr_t a = first + k * each, b = std::min<std::uintptr_t>(last, a + each);
    if (a < b) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
  });
}

}  // namespace

// Lets a table go on a parked helper: unmapping a large table's records and freeing its key
// orders is then not the caller's wait. A mapped table read on several workers first gives back
// its pages on them. Only tables opened here, without a lock, are let go so.
void SourceTables::letGo(SourceTable& t) const {
  if (!t.table) return;
  if (mapped_) dropPages(*t.table, openWorkers_);
  letGoOnHelper(std::move(*t.table));
  t.table.reset();
}

SourceTables::Where SourceTables::locate(std::string_view name) const {
  Where w;
  const std::size_t cut = name.find_last_of("\\/");
  std::string file = text::asciiLower(cut == std::string_view::npos ? name : name.substr(cut + 1));
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".dbf") == 0)
    file.resize(file.size() - 4);
  w.decl = findTableDecl(file);
  if (cut != std::string_view::npos)
    w.folder = text::asciiLower(name.substr(0, cut));
  else
    w.folder = tableDecl(file).folder;  // a bare name must be a declared table
  w.name = file;
  w.key = w.folder + "\\" + w.name;
  return w;
}

SourceTable SourceTables::read(const Installation& inst, const Where& w, bool mapped, int workers,
                               bool ownKey) {
  SourceTable t;
  t.name = w.name;
  t.path = inst.tablePath(w.folder, w.name);
  try {
    t.stamp = inst.io().info(t.path);
    if (!t.stamp.exists) {
      t.problem = SourceTable::Problem::Missing;
      return t;
    }
    std::optional<dbf::Table::OpenTag> key;
    if (mapped && ownKey && w.decl)
      for (const TagDecl& tag : w.decl->tags)
        if (text::asciiLower(tag.name) == text::asciiLower(w.decl->name))
          key = dbf::Table::OpenTag{tag.name, tag.fields};
    t.table.emplace(mapped
                        ? dbf::Table::openMapped(t.path, inst.io(), workers, key ? &*key : nullptr)
                        : dbf::Table::open(t.path, dbf::OpenMode::Shared, inst.io()));
    // The declared tags the file can serve (the one built at the open kept); each other is
    // built when first used.
    if (w.decl)
      for (const TagDecl& tag : w.decl->tags) {
        if (t.table->hasTag(tag.name)) continue;
        bool fits = true;
        for (const std::string& f : tag.fields) fits = fits && t.table->findField(f) >= 0;
        if (fits) t.table->defineTag(tag.name, tag.fields);
      }
  } catch (const Error& e) {
    t.table.reset();
    t.problem = SourceTable::Problem::Unreadable;
    t.reason = inst.shown(e);
  }
  return t;
}

const SourceTable& SourceTables::open(std::string_view name) {
  const Where w = locate(name);
  if (auto it = tables_.find(w.key); it != tables_.end()) return it->second;
  if (auto p = pending_.find(w.key); p != pending_.end()) {
    SourceTable t = p->second.get();
    pending_.erase(p);
    return tables_.emplace(w.key, std::move(t)).first->second;
  }
  return tables_.emplace(w.key, read(inst_, w, mapped_, openWorkers_, ownKeys_)).first->second;
}

std::optional<std::string> SourceTables::absent(std::string_view name, const FailureWords& words) {
  const Where w = locate(name);
  if (tables_.count(w.key) || pending_.count(w.key)) {
    const SourceTable& t = open(name);
    if (t.problem != SourceTable::Problem::Missing) return std::nullopt;
    return failureLine(t, words);
  }
  SourceTable t;
  t.name = w.name;
  t.path = inst_.tablePath(w.folder, w.name);
  t.stamp = inst_.io().info(t.path);
  if (t.stamp.exists) return std::nullopt;
  t.problem = SourceTable::Problem::Missing;
  return failureLine(tables_.emplace(w.key, std::move(t)).first->second, words);
}

void SourceTables::prefetch(std::string_view name) {
  const Where w = locate(name);
  if (tables_.count(w.key) || pending_.count(w.key)) return;
  pending_.emplace(
      w.key, std::async(std::launch::async, [&inst = inst_, w, m = mapped_, n = openWorkers_,
                                             k = ownKeys_] { return read(inst, w, m, n, k); }));
}

void SourceTables::release(std::string_view name) {
  const Where w = locate(name);
  if (auto it = tables_.find(w.key); it != tables_.end()) {
    letGo(it->second);
    tables_.erase(it);
  }
}

void SourceTables::keepOnly(const std::set<std::string>& keep) {
  std::set<std::string> keys;
  for (const std::string& k : keep) keys.insert(locate(k).key);
  for (auto it = tables_.begin(); it != tables_.end();) {
    if (keys.count(it->first)) {
      ++it;
      continue;
    }
    letGo(it->second);
    it = tables_.erase(it);
  }
}

void SourceTables::clear() {
  for (auto& [key, t] : tables_) letGo(t);
  tables_.clear();
}

void SourceTables::forgetChanged() {
  for (auto it = tables_.begin(); it != tables_.end();)
    it = inst_.io().info(it->second.path) == it->second.stamp ? std::next(it) : tables_.erase(it);
}

std::string missingLine(const Installation& inst, const fs::path& p) {
  return inst.displayPath(p) + " 不存在";
}

std::string SourceTables::missingLine(const fs::path& p) const {
  return model::missingLine(inst_, p);
}

std::string SourceTables::failureLine(const SourceTable& t, const FailureWords& words) const {
  std::string line = t.problem == SourceTable::Problem::Missing ? words.missing : words.unreadable;
  replaceAll(line, "{missing}", missingLine(t.path));
  replaceAll(line, "{path}", inst_.displayPath(t.path));
  replaceAll(line, "{reason}", t.reason);
  return line;
}

}  // namespace velm::model
