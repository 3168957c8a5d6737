/*
 * Sets up a complete installation in a temporary directory for each exchange test. A test seeds
 * local tables and flags, places files in the incoming folder, runs a receiver or sender on inst,
 * and reads tables and report back from disk. ScriptHost takes the place of the user, the trash
 * and the free-space query, and keeps what it was asked for later checks.
 */
#pragma once
// A fresh installation with an incoming and an outgoing folder, and helpers that write rows.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::exchange::test {

namespace fs = std::filesystem;
using Row = std::map<std::string, std::string>;  // field to GBK value

// Fields a row does not name stay as appendBlank left them. Memo text has to go through setMemo,
// so the type is looked up for each field.
inline void addRows(dbf::Table& t, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    std::size_t n = t.appendBlank();
    for (const auto& [f, v] : r) {
      if (t.structure().field(t.field(f)).type == 'M')
        t.setMemo(n, t.field(f), v);
      else
        t.setFromText(n, t.field(f), v);
    }
  }
}

// Column `field` of every live row, in stored order.
inline std::vector<std::string> column(const dbf::Table& t, const char* field) {
  std::vector<std::string> out;
  int f = t.field(field);
  // Values are trimmed, so a blank field comes back as an empty string.
  t.forEachLive([&](std::size_t r) { out.emplace_back(text::trim(t.text(r, f))); });
  return out;
}

struct Fixture {
  // dir comes first because the paths are built from it, and inst needs root.
  velm::test::TempDir dir;
  fs::path root = dir / "root";
  fs::path in = dir / "in";
  fs::path out = dir / "out";
  model::Installation inst;

  // inst is given root before that folder exists; the folders must be made before install writes
  // into them. A test can pass its own io to stand between the installation and the disk.
  explicit Fixture(dbf::Io& io = dbf::systemIo()) : inst(root, io) {
    fs::create_directories(root);
    fs::create_directories(in);
    fs::create_directories(out);
    model::install(inst);
  }
  void level(const std::string& flag, const std::map<std::string, std::string>& v) {
    model::writeFlags(inst, flag, v);
  }
  // Appends to the rows already there, so a table that install has filled must be emptied first.
  void local(const char* table, const std::vector<Row>& rows) {
    dbf::Table t = model::openTable(inst, table);
    addRows(t, rows);
    t.save();
  }
  dbf::Table table(const char* name) { return model::openTable(inst, name); }
  // An incoming file with the local structure (or another) holding the rows.
  void incoming(const std::string& file, const char* decl, const std::vector<Row>& rows) {
    dbf::Table t(model::tableDecl(decl).structure);
    addRows(t, rows);
    t.save(in / file);
  }
  std::vector<std::string> report() {
    std::vector<std::string> out;
    // Report lines are stored in GBK and converted here, so tests can compare them with UTF-8
    // literals.
    for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
    return out;
  }
  // Ends in a slash because the expected messages join folder and file name directly.
  std::string folderText() const { return in.string() + "/"; }
};

// A host that answers from a script and records what was asked.
struct ScriptHost : Host {
  std::vector<Answer> allAnswers;
  std::vector<bool> fileAnswers;
  std::vector<std::string> asked, waits;
  std::vector<fs::path> trashed;
  std::optional<std::uint64_t> free;
  bool trashWorks = true;
  Answer askYesNoCancel(const std::string& q) override {
    asked.push_back(q);
    // Answers are used up from the front. When none are left the reply is Cancel, and askYesNo
    // likewise falls back to no.
    Answer a = allAnswers.empty() ? Answer::Cancel : allAnswers.front();
    if (!allAnswers.empty()) allAnswers.erase(allAnswers.begin());
    return a;
  }
  bool askYesNo(const std::string& q) override {
    asked.push_back(q);
    bool a = !fileAnswers.empty() && fileAnswers.front();
    if (!fileAnswers.empty()) fileAnswers.erase(fileAnswers.begin());
    return a;
  }
  std::function<void()> onTrash;  // called before each move to the trash
  bool moveToTrash(const fs::path& p) override {
    // The hook runs even when the move is set to fail. A failed move leaves the file in place and
    // out of trashed.
    if (onTrash) onTrash();
    if (!trashWorks) return false;
    trashed.push_back(p);
    fs::remove(p);
    return true;
  }
  std::optional<std::uint64_t> freeSpace(const fs::path&) override { return free; }
  void wait(const std::string& t) override { waits.push_back(t); }
};

}  // namespace velm::exchange::test
