// Feeds arbitrary bytes to the table reader: it must refuse or read them, never crash or read
// past the end. The first byte chooses what the rest is:
//   bit 0 clear: table bytes alone;
//   bit 0 set:   halves: table bytes, then memo bytes (bit 1 set: a dBASE .dbt, clear: a
//                FoxPro .fpt); with bit 2 also set, fifths: table, memo, a commit marker, and
//                the new table and memo files it lists, so the open finishes (or refuses) a
//                pending commit.
// The bytes go to Table::parse, and as files to Table::readStructure and Table::open. The
// files live in memory (an Io of its own), so no input reaches the real file system. A table
// that opens is read field by field and saved, which runs the save protocol over it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/io.h"
#include "core/dbf/table.h"

namespace {

using velm::dbf::fs::path;

// A folder in memory.
class MemIo : public velm::dbf::Io {
 public:
  std::map<std::string, std::string> files;

  bool exists(const path& p) override { return files.count(p.string()) != 0; }
  std::string readAll(const path& p) override { return get(p); }
  std::string readPrefix(const path& p, std::size_t n) override { return get(p).substr(0, n); }
  std::unique_ptr<velm::dbf::OutFile> create(const path& p) override {
    files[p.string()].clear();
    return std::make_unique<File>(files[p.string()]);
  }
  std::unique_ptr<velm::dbf::OutFile> openForUpdate(const path& p) override {
    get(p);
    return std::make_unique<File>(files[p.string()]);
  }
  void rename(const path& from, const path& to) override {
    std::string b = get(from);
    files.erase(from.string());
    files[to.string()] = std::move(b);
  }
  void remove(const path& p) override { files.erase(p.string()); }
  void syncDir(const path&) override {}
  std::vector<std::string> list(const path& dir) override {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : files)
      if (path(name).parent_path() == dir) out.push_back(path(name).filename().string());
    return out;
  }
  std::unique_ptr<velm::dbf::FileLock> tryLock(const path& p, std::string&) override {
    files.emplace(p.string(), std::string());
    return std::make_unique<velm::dbf::FileLock>();
  }
  velm::dbf::FileInfo info(const path& p) override {
    auto it = files.find(p.string());
    if (it == files.end()) return {};
    return {true, it->second.size(), 0, 0};
  }

 private:
  class File : public velm::dbf::OutFile {
   public:
    explicit File(std::string& b) : b_(b) {}
    void write(std::string_view s) override { b_.append(s); }
    void writeAt(std::uint64_t at, std::string_view s) override {
      if (at + s.size() > b_.size()) b_.resize(at + s.size(), '\0');
      b_.replace(at, s.size(), s);
    }
    void flush() override {}
    std::uint64_t size() const override { return b_.size(); }

   private:
    std::string& b_;
  };

  std::string get(const path& p) {
    auto it = files.find(p.string());
    if (it == files.end()) throw velm::Error(p.string() + " 不存在");
    return it->second;
  }
};

void readEveryField(const velm::dbf::Table& t) {
  const auto& s = t.structure();
  for (std::size_t r = 0; r < t.size() && r < 64; ++r)
    for (int f = 0; f < s.fieldCount(); ++f) {
      try {
        switch (s.field(f).type) {
          case 'N':
          case 'F':
            (void)t.number(r, f);
            break;
          case 'M':
            (void)t.memo(r, f);
            break;
          default:
            (void)t.text(r, f);
        }
      } catch (const velm::Error&) {
      }
    }
}

std::vector<std::string> split(const std::string& bytes, std::size_t parts) {
  std::vector<std::string> out;
  const std::size_t n = bytes.size() / parts;
  for (std::size_t i = 0; i < parts; ++i)
    out.push_back(i + 1 == parts ? bytes.substr(i * n) : bytes.substr(i * n, n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t sel = data[0];
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool memo = sel & 1, dbt = sel & 2, commit = memo && (sel & 4);
  std::vector<std::string> parts = split(rest, commit ? 5 : memo ? 2 : 1);

  try {
    velm::dbf::Table t = velm::dbf::Table::parse(parts[0], memo ? parts[1] : std::string(), "fuzz",
                                                 memo ? (dbt ? 'D' : 'F') : 0);
    readEveryField(t);
  } catch (const velm::Error&) {
  }

  MemIo io;
  const path dir = "/fuzz", table = dir / "t.dbf";
  io.files[table.string()] = parts[0];
  if (memo) io.files[(dir / (dbt ? "t.dbt" : "t.fpt")).string()] = parts[1];
  if (commit) {
    io.files[(dir / "t.dbf.commit").string()] = parts[2];
    io.files[(dir / "t.dbf.tmp").string()] = parts[3];
    io.files[(dir / "t.fpt.tmp").string()] = parts[4];
  }
  try {
    (void)velm::dbf::Table::readStructure(table, io);
  } catch (const velm::Error&) {
  }
  try {
    velm::dbf::Table t = velm::dbf::Table::open(table, velm::dbf::OpenMode::Shared, io);
    readEveryField(t);
    t.save();
    readEveryField(velm::dbf::Table::open(table, velm::dbf::OpenMode::Shared, io));
  } catch (const velm::Error&) {
  }
  return 0;
}
