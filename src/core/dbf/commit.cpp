#include "core/dbf/commit.h"

#include <charconv>
#include <set>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/dbf/bytes.h"

namespace velm::dbf::detail {

namespace {

// FNV-1a: tells a new file in place from an old one of the same size.
std::uint64_t fingerprint(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// A file named in the marker, in the marker's folder whatever folder the marker was written in
// (markers of earlier versions hold absolute paths).
fs::path inFolder(const fs::path& dir, std::string_view listed) {
  return dir / fs::path(std::string(listed)).filename();
}

// A marker may only name the table's own files: its table and memo files, and their new
// versions "<name>.tmp" renamed over them. A marker found in a received folder can so never
// rename or remove anything else.
bool ownFile(const fs::path& tablePath, const fs::path& name) {
  const std::string n = text::asciiLower(name.filename().string());
  const std::string stem = text::asciiLower(tablePath.stem().string());
  return n == text::asciiLower(tablePath.filename().string()) || n == stem + ".fpt" ||
         n == stem + ".dbt";
}

}  // namespace

void writeFile(Io& io, const fs::path& p, std::initializer_list<std::string_view> parts) {
  auto f = io.create(p);
  for (std::string_view s : parts) f->write(s);
  f->flush();
}

fs::path markerPath(const fs::path& tablePath) { return withSuffix(tablePath, ".commit"); }

std::string markerText(const std::vector<CommitStep>& steps) {
  std::string out;
  for (const CommitStep& s : steps) {
    if (s.from.empty()) {
      out += "-\t" + s.to.filename().string() + "\n";
      continue;
    }
    char hex[17];
    auto res = std::to_chars(hex, hex + 16, fingerprint(s.bytes), 16);
    out += s.from.filename().string() + "\t" + s.to.filename().string() + "\t" +
           std::to_string(s.bytes.size()) + "\t" + std::string(hex, res.ptr) + "\n";
  }
  return out;
}

void finishCommit(Io& io, const fs::path& tablePath) {
  const fs::path marker = markerPath(tablePath);
  if (!io.exists(marker)) return;
  const fs::path dir = tablePath.parent_path();
  const std::string text = io.readAll(marker);
  struct Step {
    fs::path from, to;
    bool remove = false, pending = false;
  };
  std::vector<Step> steps;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::vector<std::string_view> c =
        text::splitViews(std::string_view(text).substr(pos, nl - pos), '\t');
    pos = nl + 1;
    if (c.size() < 2 || c[1].empty()) continue;
    Step s{inFolder(dir, c[0]), inFolder(dir, c[1])};
    const bool removal = c[0] == "-";
    if (!ownFile(tablePath, s.to) ||
        (!removal && s.from.filename().string() != s.to.filename().string() + ".tmp"))
      throw Error(marker.string() + " 不是有效的提交记录，上次中断的保存无法完成");
    if (removal) {
      s.remove = true;
      steps.push_back(std::move(s));
      continue;
    }
    s.pending = io.exists(s.from);
    if (!s.pending) {
      // Renamed already by an earlier, interrupted finish: the file in place must be the new
      // one (its size and fingerprint are listed; earlier markers list neither).
      bool done = io.exists(s.to);
      if (done && c.size() >= 4) {
        std::uint64_t size = 0, print = 0;
        std::from_chars(c[2].data(), c[2].data() + c[2].size(), size);
        std::from_chars(c[3].data(), c[3].data() + c[3].size(), print, 16);
        done = io.info(s.to).size == size && fingerprint(io.readAll(s.to)) == print;
      }
      if (!done)
        throw Error(s.from.string() + " 不存在，上次中断的保存无法完成（" + marker.string() + "）");
    }
    steps.push_back(std::move(s));
  }
  for (const Step& s : steps)
    if (s.pending) io.rename(s.from, s.to);
  io.syncDir(dir);
  for (const Step& s : steps)
    if (s.remove && io.exists(s.to)) io.remove(s.to);
  io.remove(marker);
}

fs::path setAsidePath(const fs::path& file, const fs::path& asideDir) {
  if (asideDir.empty()) return withSuffix(file, ".replaced");
  return asideDir /
         (file.parent_path().filename().string() + "." + file.filename().string() + ".replaced");
}

void replaceFile(Io& io, const fs::path& tmp, const fs::path& to, const fs::path& asideDir) {
  const fs::path aside = setAsidePath(to, asideDir);
  const bool linked = io.exists(to) && io.link(to, aside);
  try {
    io.rename(tmp, to);
  } catch (...) {
    if (linked) io.removeLater(aside);  // the old file is still in place
    throw;
  }
  if (linked) io.removeLater(aside);
}

std::vector<fs::path> staleTemps(Io& io, const fs::path& tablePath) {
  const fs::path dir = tablePath.parent_path();
  const std::string stem = tablePath.stem().string();
  // ".new": the new files of the summary engine's earlier writer.
  std::set<fs::path> names{withSuffix(tablePath, ".tmp"), withSuffix(tablePath, ".new"),
                           withSuffix(markerPath(tablePath), ".tmp"), setAsidePath(tablePath)};
  for (const char* memo : {".fpt", ".FPT"}) {
    names.insert(dir / (stem + memo + ".tmp"));
    names.insert(setAsidePath(dir / (stem + memo)));
  }
  std::vector<fs::path> out;
  for (const fs::path& p : names)
    if (io.exists(p)) out.push_back(p);
  return out;
}

}  // namespace velm::dbf::detail
