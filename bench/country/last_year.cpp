/*
 * Builds last year's rows for seven tables by copying this year's live rows and altering them.
 * What happens to a school is drawn once, from the seed and its code, and kept in a map shared by
 * the seven tables, so the school is absent, retyped or scaled alike in each of them.
 */
#include "country/last_year.h"

#include <unordered_map>

#include "core/dbf/table.h"
#include "core/model/installation.h"
#include "core/model/structures.h"
#include "country/rng.h"

namespace velm::bench {

namespace {

// What happens to one school between last year and this year.
struct Fate {
  bool newThisYear = false, closed = false, retyped = false, responsored = false, grown = false;
  int permille = 1000;  // last year's figures per mille of this year's
};

// Depends on the seed and the code alone, so row order changes nothing. The draws come from one
// stream in a fixed order; a new draw put between them would change the later ones for every
// school.
Fate fateOf(std::uint64_t seed, const std::string& code) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : code) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  Rng rng(seed ^ 0x4C415354ULL, h);
  Fate f;
  f.newThisYear = rng.chance(20);
  f.closed = rng.chance(15);
  f.retyped = rng.chance(10);
  f.responsored = rng.chance(10);
  f.grown = rng.chance(30);
  // At 500 a figure of 600 was 300 last year, at 640 it was 384, so a grown school gains at least
  // 56 percent.
  f.permille =
      f.grown ? static_cast<int>(rng.range(500, 640)) : static_cast<int>(rng.range(960, 1040));
  return f;
}

// A closed school's code: the same county, a serial no school of the generator uses.
std::string closedCode(const std::string& code) { return code.substr(0, 6) + "9" + code.substr(7); }

}  // namespace

LastYearStats writeLastYear(const std::filesystem::path& root, std::uint64_t seed) {
  const model::Installation inst(root);
  LastYearStats st;
  std::unordered_map<std::string, Fate> fates;
  for (const char* name : {"zjj231", "zjj25", "zjj31", "zjj36", "zjj411", "zjj412", "zjj42"}) {
    const dbf::Table now = model::openTable(inst, name);
    dbf::Table last(now.structure());
    const int fc = now.field("xxdm"), ft = now.field("bxlx"), fs = now.field("xxjbz");
    std::vector<int> numeric;
    for (int i = 0; i < now.structure().fieldCount(); ++i)
      if (now.structure().field(i).type == 'N') numeric.push_back(i);
    auto copy = [&](std::size_t r, const Fate& f, const std::string& code) {
      const std::size_t at = last.appendCopy(now, r);
      last.setText(at, fc, code);
      // The new value always differs from the old: "74" becomes "70" and everything else "74".
      if (f.retyped) last.setText(at, ft, now.text(r, ft) == "74" ? "70" : "74");
      if (f.responsored) last.setText(at, fs, now.text(r, fs) == "911" ? "811" : "911");
      for (int i : numeric) {
        const dbf::Decimal v = now.number(r, i);
        const int d = now.structure().field(i).decimals;
        // Keeps the field's own decimals: 200 at 970 per mille is stored as 194.
        last.setNumber(at, i,
                       dbf::Decimal::quotient(v * f.permille, dbf::Decimal::fromInt(1000), d));
      }
    };
    now.forEachLive([&](std::size_t r) {
      const std::string code(now.text(r, fc));
      auto it = fates.find(code);
      // Counts a school at its first row only, however many rows and tables follow.
      if (it == fates.end()) {
        it = fates.emplace(code, fateOf(seed, code)).first;
        const Fate& f = it->second;
        if (f.newThisYear)
          ++st.added;
        else
          ++st.kept;
        // Counted for new schools too, since their rows still yield the closed twin below.
        st.closed += f.closed;
        st.retyped += f.retyped && !f.newThisYear;
        st.responsored += f.responsored && !f.newThisYear;
        st.grown += f.grown && !f.newThisYear;
      }
      const Fate& f = it->second;
      if (!f.newThisYear) copy(r, f, code);
      // A school closed since last year: a second school of last year with this one's rows.
      if (f.closed) copy(r, Fate{}, closedCode(code));
    });
    last.save(inst.tablePath("上年数据", name));
  }
  return st;
}

}  // namespace velm::bench
