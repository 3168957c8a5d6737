#pragma once
// A fresh installation whose register zjj11 and base tables zjj21 and zjj91 (the one with a
// memo) hold the same six rows: school A twice, its neighbour B of the same county, C of
// another province, a blank code and a short code. Rows are read back as one letter each.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/fresh_installation.h"
#include "core/model/installation.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::maintenance {

namespace fs = std::filesystem;

inline const std::map<char, std::string>& letterCodes() {
  static const std::map<char, std::string> codes = {
      {'A', "1101050001"}, {'B', "1101050002"}, {'C', "1201010001"}, {'_', ""},
      {'S', "110105"},     {'N', "1101050009"}, {'P', "1101060001"}, {'Q', "1101060002"},
      {'R', "110106"},     {'D', "1101050005"}};
  return codes;
}

class WalkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test::installFresh(inst);
    for (const char* name : {"zjj11", "zjj21", "zjj91"}) seed(name, "AB C_SA");
  }

  // Rows of the given letters (a blank letter skipped) appended to a table.
  void seed(const std::string& name, const std::string& letters) {
    dbf::Table t = model::openTable(inst, name);
    for (char c : letters) {
      if (c == ' ') continue;
      const std::size_t r = t.appendBlank();
      t.setText(r, t.field("xxdm"), letterCodes().at(c));
      if (name == "zjj91") t.setMemo(r, t.field("x10"), "memo");
    }
    t.save();
  }

  // The codes of a table's live rows, a letter each, in stored order ('?' for another code).
  std::string letters(const std::string& name) const {
    return lettersOf(model::openTable(inst, name));
  }
  static std::string lettersOf(const dbf::Table& t) {
    std::string out;
    const int key = t.field("xxdm");
    t.forEachLive([&](std::size_t r) {
      char letter = '?';
      for (const auto& [c, code] : letterCodes())
        if (t.text(r, key) == code) letter = c;
      out += letter;
    });
    return out;
  }

  // Every data file under a folder (lock files aside), after finishing a pending group.
  static std::map<std::string, std::string> filesUnder(const fs::path& root) {
    dbf::WriteSet::finishPending(dbf::systemIo(), root);
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.')
        out[fs::relative(e.path(), root).string()] = dbf::systemIo().readAll(e.path());
    return out;
  }

  test::TempDir dir;
  model::Installation inst{dir.path()};
};

}  // namespace velm::maintenance
