#pragma once
// A fresh installation with this year's and last year's base tables for the completeness and
// year-on-year tests, rows added by field name, and what the reports leave (UTF-8).
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/fresh_installation.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::history::test {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;  // UTF-8 values; numbers as text
using Lines = std::vector<std::string>;

inline const char* const kLastYear = "上年数据";
inline const std::vector<std::string> kCompared = {"zjj231", "zjj25",  "zjj31", "zjj36",
                                                   "zjj411", "zjj412", "zjj42"};

// Text padded with blanks to `width` bytes of GBK, as a field holds it (UTF-8 back).
// The listing's rule between sections: 68 dashes.
inline std::string separator() {
  std::string r;
  for (int i = 0; i < 68; ++i) r += "—";
  return r;
}

inline std::string pad(const std::string& utf8, std::size_t width) {
  return text::toUtf8(text::padRight(text::fromUtf8(utf8), width));
}

// Answers given in advance; the trash records what it took and removes it.
class ScriptedHost : public exchange::Host {
 public:
  std::deque<Answer> answers;
  std::vector<std::string> asked, notices;
  std::vector<fs::path> trashed;
  Answer askYesNoCancel(const std::string& q) override { return next(q); }
  bool askYesNo(const std::string& q) override { return next(q) == Answer::Yes; }
  bool moveToTrash(const fs::path& p) override {
    trashed.push_back(p);
    fs::remove(p);
    return true;
  }
  std::optional<std::uint64_t> freeSpace(const fs::path&) override { return std::nullopt; }
  void wait(const std::string&) override {}

 private:
  Answer next(const std::string& q) {
    asked.push_back(q);
    Answer a = answers.empty() ? Answer::No : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
};

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { velm::test::installFresh(inst); }

  fs::path file(const std::string& folder, const std::string& table) const {
    return inst.tablePath(folder, table);
  }

  // Last year's set: the compared tables, empty, in this year's layout.
  void lastYearSet() {
    for (const std::string& t : kCompared)
      dbf::Table::create(file(kLastYear, t), model::tableDecl(t).structure);
  }

  // Appends rows to a table of a folder ("data" or 上年数据).
  void add(const std::string& folder, const std::string& table, const std::vector<Fields>& rows) {
    dbf::Table t = dbf::Table::open(file(folder, table));
    for (const Fields& f : rows) {
      const std::size_t r = t.appendBlank();
      for (const auto& [k, v] : f) t.setFromText(r, t.field(k), text::fromUtf8(v));
    }
    t.save();
  }

  // Stores raw bytes in one field of one row, as another program may leave them.
  void poke(const std::string& folder, const std::string& table, std::size_t row,
            const std::string& field, const std::string& bytes) {
    dbf::Table t = dbf::Table::open(file(folder, table));
    const dbf::Field& f = t.structure().field(t.field(field));
    std::string rec(t.record(row));
    rec.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width),
                text::padLeft(bytes, static_cast<std::size_t>(f.width)));
    t.setRecord(row, rec);
    t.save();
  }

  // A row of a school: its header fields, a row code and values by field name.
  static Fields row(const std::string& code, const std::string& name, const std::string& type,
                    const std::string& sponsor, const std::string& bh, const Fields& values = {}) {
    Fields f{{"xxdm", code}, {"xxmc", name}, {"bxlx", type}, {"xxjbz", sponsor}, {"bh", bh}};
    for (const auto& [k, v] : values) f[k] = v;
    return f;
  }

  // The message report's lines, title included, trailing blanks removed.
  Lines report() const {
    Lines out;
    for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
    return out;
  }

  // A listing table's rows, each as its eight fields joined by '|' (texts trimmed).
  Lines listingRows(const char* table) const {
    Lines out;
    dbf::Table t = model::openTable(inst, table);
    t.forEachLive([&](std::size_t r) {
      std::string l;
      for (int f = 0; f < 8; ++f) l += (f ? "|" : "") + text::toUtf8(text::trim(t.raw(r, f)));
      out.push_back(l);
    });
    return out;
  }

  velm::test::TempDir dir;
  model::Installation inst{dir.path()};
};

}  // namespace velm::history::test
