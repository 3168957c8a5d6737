#include "core/dbf/group_commit.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/dbf/bytes.h"
#include "core/dbf/commit.h"
#include "core/dbf/lock.h"

namespace velm::dbf::detail {

namespace {

constexpr std::uint64_t kMul = 0xFF51AFD7ED558CCDull;

std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
  h ^= w;
  h *= kMul;
  return h ^ (h >> 29);
}

// A marker may only name table, memo and their new files, in its folder or one folder below:
// one found on a received medium can so never rename or remove anything else.
bool plainName(std::string_view rel, bool removal) {
  std::size_t parts = 0, pos = 0;
  while (pos <= rel.size()) {
    std::size_t slash = rel.find('/', pos);
    if (slash == std::string_view::npos) slash = rel.size();
    std::string_view part = rel.substr(pos, slash - pos);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos)
      return false;
    ++parts;
    pos = slash + 1;
  }
  if (parts > 2) return false;
  const std::string low = text::asciiLower(rel);
  auto ends = [&](const char* e) {
    return low.size() > 4 && low.compare(low.size() - 4, 4, e) == 0;
  };
  return removal ? ends(".dbt") : ends(".dbf") || ends(".fpt") || ends(".dbt");
}

fs::path under(const fs::path& dir, std::string_view rel) {
  return dir / fs::path(std::string(rel));
}

fs::path tableOf(const fs::path& file) {
  fs::path t = file;
  t.replace_extension(".dbf");
  return t;
}

bool sameFile(const fs::path& a, const fs::path& b) {
  return text::asciiLower(a.lexically_normal().string()) ==
         text::asciiLower(b.lexically_normal().string());
}

struct Step {
  fs::path from, to;
  bool remove = false, pending = false;
  std::uint64_t size = 0, print = 0;
};

std::vector<Step> readMarker(Io& io, const fs::path& marker) {
  const fs::path dir = marker.parent_path();
  const std::string text = io.readAll(marker);
  const std::string bad = marker.string() + " 不是有效的提交记录，上次中断的保存无法完成";
  std::vector<Step> steps;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::vector<std::string_view> c =
        text::splitViews(std::string_view(text).substr(pos, nl - pos), '\t');
    pos = nl + 1;
    if (c.size() == 1 && c[0].empty()) continue;
    if (c.size() < 2) throw Error(bad);
    Step s;
    s.remove = c[0] == "-";
    if (!plainName(c[1], s.remove)) throw Error(bad);
    s.to = under(dir, c[1]);
    if (!s.remove) {
      if (c.size() < 4 || c[0] != std::string(c[1]) + ".tmp") throw Error(bad);
      s.from = under(dir, c[0]);
      std::from_chars(c[2].data(), c[2].data() + c[2].size(), s.size);
      std::from_chars(c[3].data(), c[3].data() + c[3].size(), s.print, 16);
    }
    steps.push_back(std::move(s));
  }
  return steps;
}

std::uint64_t fingerprintOf(Io& io, const fs::path& p) {
  Fingerprint f;
  f.add(io.readAll(p));
  return f.value();
}

// This program's group commits under way, by marker; the mutex is held through each.
std::recursive_mutex inFlightMutex;
std::set<fs::path>& inFlight() {
  static std::set<fs::path> markers;
  return markers;
}

fs::path markerKey(const fs::path& marker) { return fs::absolute(marker).lexically_normal(); }

void finish(Io& io, const fs::path& marker, const std::vector<Step>& listed, const fs::path* held) {
  // A commit of this program under way is waited for; one it is making on this thread (a call
  // back from inside it) is its own to finish.
  std::lock_guard<std::recursive_mutex> own(inFlightMutex);
  if (inFlight().count(markerKey(marker))) return;
  // Every listed table locked for the moment: a holder may be saving this group right now. A
  // table this program holds is saved by nobody else, so its lock is not taken again.
  std::vector<std::unique_ptr<TableLock>> locks;
  std::vector<fs::path> tables;
  for (const Step& s : listed) {
    fs::path t = tableOf(s.to);
    if (std::any_of(tables.begin(), tables.end(),
                    [&](const fs::path& x) { return sameFile(x, t); }))
      continue;
    tables.push_back(t);
    if ((held && sameFile(*held, t)) || heldByThisProgram(t)) continue;
    locks.push_back(std::make_unique<TableLock>(t, io));
  }
  if (!io.exists(marker)) return;  // finished meanwhile
  std::vector<Step> steps = listed;
  for (Step& s : steps) {
    if (s.remove) continue;
    s.pending = io.exists(s.from);
    if (s.pending) continue;
    // Renamed already by an earlier, interrupted finish: the file in place must be the new one.
    if (!io.exists(s.to) || io.info(s.to).size != s.size || fingerprintOf(io, s.to) != s.print)
      throw Error(s.from.string() + " 不存在，上次中断的保存无法完成（" + marker.string() + "）");
  }
  std::vector<fs::path> folders;
  for (const Step& s : steps) {
    if (!s.pending) continue;
    io.rename(s.from, s.to);
    if (std::find(folders.begin(), folders.end(), s.to.parent_path()) == folders.end())
      folders.push_back(s.to.parent_path());
  }
  for (const fs::path& d : folders) io.syncDir(d);
  for (const Step& s : steps)
    if (s.remove && io.exists(s.to)) io.remove(s.to);
  // The old files linked aside before their renames: nothing needs them.
  for (const Step& s : steps)
    if (const fs::path aside = setAsidePath(s.to); !s.remove && io.exists(aside)) io.remove(aside);
  io.remove(marker);
}

}  // namespace

CommitInFlight::CommitInFlight(fs::path marker) : marker_(markerKey(marker)) {
  inFlightMutex.lock();
  inFlight().insert(marker_);
}

CommitInFlight::~CommitInFlight() {
  inFlight().erase(marker_);
  inFlightMutex.unlock();
}

void Fingerprint::add(std::string_view bytes) {
  total_ += bytes.size();
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (carried_ > 0 && carried_ < 8 && n > 0) {
    carry_[carried_++] = static_cast<unsigned char>(*p++);
    --n;
  }
  if (carried_ == 8) {
    std::uint64_t w;
    std::memcpy(&w, carry_, 8);
    h_ = mix(h_, w);
    carried_ = 0;
  }
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h_ = mix(h_, w);
  }
  for (; n > 0; --n) carry_[carried_++] = static_cast<unsigned char>(*p++);
}

std::uint64_t Fingerprint::value() const {
  std::uint64_t w = 0;
  std::memcpy(&w, carry_, carried_);
  return mix(mix(h_, w), total_);
}

std::string groupMarkerText(const std::vector<GroupStep>& steps) {
  std::string out;
  for (const GroupStep& s : steps) {
    if (s.remove) {
      out += "-\t" + s.to + "\n";
      continue;
    }
    char hex[17];
    auto res = std::to_chars(hex, hex + 16, s.print, 16);
    out += s.to + ".tmp\t" + s.to + "\t" + std::to_string(s.size) + "\t" +
           std::string(hex, res.ptr) + "\n";
  }
  return out;
}

fs::path groupMarkerDir(const fs::path& preferred, const std::vector<fs::path>& files) {
  // How many folders below `dir` a folder lies; -1 when it is not inside it.
  auto depth = [](const fs::path& folder, const fs::path& dir) {
    const fs::path rel = folder.lexically_normal().lexically_relative(dir.lexically_normal());
    if (rel.empty()) return -1;
    int n = 0;
    for (const fs::path& part : rel) {
      if (part == "..") return -1;
      if (part != "." && !part.empty()) ++n;
    }
    return n;
  };
  auto within = [&](const fs::path& dir) {
    if (dir.empty()) return false;
    for (const fs::path& f : files) {
      const int d = depth(f.parent_path(), dir);
      if (d < 0 || d > 1) return false;
    }
    return true;
  };
  if (within(preferred)) return preferred;
  if (files.empty()) return {};
  const fs::path one = files.front().parent_path();
  for (const fs::path& f : files)
    if (depth(f.parent_path(), one) != 0) return {};
  return one;
}

std::string groupRelative(const fs::path& markerDir, const fs::path& file) {
  return file.lexically_normal().lexically_relative(markerDir.lexically_normal()).generic_string();
}

void finishGroupCommits(Io& io, const fs::path& tablePath, bool held) {
  const fs::path dir = tablePath.parent_path();
  std::vector<fs::path> dirs{dir};
  if (dir.has_relative_path()) dirs.push_back(dir.parent_path());
  for (const fs::path& d : dirs) {
    if (d.empty()) continue;
    const fs::path marker = d / kGroupMarker;
    if (!io.exists(marker)) continue;
    std::vector<Step> steps = readMarker(io, marker);
    const bool listed = std::any_of(steps.begin(), steps.end(), [&](const Step& s) {
      return sameFile(tableOf(s.to), tablePath);
    });
    if (listed) finish(io, marker, steps, held ? &tablePath : nullptr);
  }
}

void finishGroupCommitIn(Io& io, const fs::path& dir) {
  const fs::path marker = dir / kGroupMarker;
  if (io.exists(marker)) finish(io, marker, readMarker(io, marker), nullptr);
  // A marker never put in place: its group changed nothing; one renamed away once its group
  // was done.
  for (const char* left : {".tmp", ".done"})
    if (const fs::path p = withSuffix(marker, left); io.exists(p)) io.remove(p);
  // Old table and memo files linked aside by saves that could not remove them, and done
  // markers, here and one folder below (the temp folder they wait in).
  auto aside = [](const std::string& name) {
    const std::string low = text::asciiLower(name);
    if (low == std::string(kGroupMarker) + ".done") return true;
    for (const char* end : {".dbf.replaced", ".fpt.replaced"})
      if (low.size() > std::strlen(end) &&
          low.compare(low.size() - std::strlen(end), std::strlen(end), end) == 0)
        return true;
    return false;
  };
  for (const std::string& name : io.list(dir)) {
    if (aside(name)) io.remove(dir / name);
    for (const std::string& inner : io.list(dir / name))
      if (aside(inner)) io.remove(dir / name / inner);
  }
}

}  // namespace velm::dbf::detail
