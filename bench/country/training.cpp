/*
 * Builds the training tables from the bottom up: each institution's figures are drawn as integers
 * in field units, added into its county's unit, and the units are added into the country's
 * summary, so totals agree at all three levels without a second pass. generateTraining drives this
 * over codes sorted by county and hands the figures to putRows, which turns them into decimals
 * only when they are stored. Institutions, counties and the country each draw from a random stream
 * of their own, so a change in one institution's draws does not shift another's.
 * writeTrainingInstallation saves the result into a freshly installed folder and writes the marker
 * file last, as the sign that the country is complete.
 */
#include "country/training.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/department_edit.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "country/rng.h"
#include "country/write.h"

namespace velm::bench {
namespace {

using i64 = std::int64_t;

// Turns a UTF-8 literal of the source into the GBK text the tables hold. Text that comes from the
// layout or the catalogue is used without this step.
std::string g(const char* utf8) { return text::fromUtf8(utf8); }

// Values of one code: rows 1 to 26 (table 21, columns 1 to 9) or 1 to 4 (table 31, columns 1
// to 8), in the field's units (hundredths where the field has two decimals). Index 0 unused.
using Values21 = std::array<std::array<i64, 10>, 27>;
using Values31 = std::array<std::array<i64, 9>, 5>;

// Adds cell by cell. The rules between rows are sums and parts, so they still hold in a total of
// institutions that each keep them. Index 0 is added too, but stays zero.
template <class A>
void addInto(A& to, const A& from) {
  for (std::size_t r = 0; r < to.size(); ++r)
    for (std::size_t c = 0; c < to[r].size(); ++c) to[r][c] += from[r][c];
}

// The first digit is drawn from 1 to 9, so the text never starts with a zero and reads back as a
// number of exactly n digits.
std::string digits(Rng& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.range(i == 0 ? 1 : 0, 9));
  return s;
}

// The upper bounds of the draws are the last indexes of the two 20-name lists and must change with
// them. Changing a list or a bound also changes every later draw from the same stream.
std::string personName(Rng& r) {
  static const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄",
                                         "赵", "吴", "周", "徐", "孙", "马", "朱",
                                         "胡", "郭", "何", "高", "林", "罗"};
  static const char* const given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                      "勇", "艳", "杰", "涛", "明", "超", "霞", "平", "华", "红"};
  std::string s = surnames[r.range(0, 19)];
  int n = r.chance(700) ? 2 : 1;
  for (int i = 0; i < n; ++i) s += given[r.range(0, 19)];
  return g(s.c_str());
}

// The place is already GBK, so only the literals are converted here. The cut comes last because
// the length depends on the place name.
std::string address(Rng& r, const std::string& placeGbk) {
  static const char* const roads[] = {"人民路", "解放路", "建设路", "中山路", "文化路", "学府路",
                                      "胜利路", "和平路", "新华路", "朝阳路", "育才路", "光明路"};
  std::string s = placeGbk + g(roads[r.range(0, 11)]) + std::to_string(r.range(1, 399)) + g("号");
  return std::string(text::cut(s, 60));
}

// Gives 13 characters of the form 0ddd-dddddddd; neither digit group after the leading 0 starts
// with a zero.
std::string phone(Rng& r) { return "0" + digits(r, 3) + "-" + digits(r, 8); }

// ---- Table 21 of one institution ----

// The leaves of the three training kinds: staff training (row 02 = 03+04+05), rural adult
// training (row 06 = 07+11+12, row 07 = 08+09+10), other training (row 13 = 14+15+16).
const std::vector<int> kLeaves[3] = {{3, 4, 5}, {8, 9, 10, 11, 12}, {14, 15, 16}};

// Fills one leaf row. Column 4 stays between a fifth and seven tenths of column 3, and column 6
// likewise of column 5: with 20 in column 3, column 4 is 4 to 14. So the women never exceed the
// total, which splitOfRow1 needs when it takes the men as the difference. Column 8 is capped by
// column 7 in the same way.
void leaf(Rng& r, std::array<i64, 10>& x) {
  x[1] = 1;
  x[2] = r.range(1, 12);
  x[3] = r.range(20, 1500);
  x[4] = r.range(x[3] / 5, x[3] * 7 / 10);
  x[5] = r.range(20, 1800);
  x[6] = r.range(x[5] / 5, x[5] * 7 / 10);
  x[7] = r.range(1, 40);
  x[8] = r.range(0, x[7]);
  x[9] = r.range(0, 15);
}

// Parts of row 1's completers (columns 3, 4) and registered students (5, 6) over `rows`: a
// share of `perMille` of women and of men, split by weights; the women stay within each part.
void splitOfRow1(Rng& r, Values21& v, const std::vector<int>& rows, i64 perMille) {
  // One set of weights serves both column pairs and both sexes, so a row that is large in
  // completers is also large in registered students. Each weight is at least 1.
  std::vector<int> w;
  for (std::size_t i = 0; i < rows.size(); ++i) w.push_back(static_cast<int>(r.range(1, 9)));
  for (int c : {3, 5}) {
    // Women and men are cut to the share separately and then added. With 200 in row 1, 80 of them
    // women, and a share of 250, that is 20 women and 30 men, so the parts hold 50 people, 20 of
    // them women. Row 1 must be final before this runs.
    i64 women = floorPm(v[1][static_cast<std::size_t>(c + 1)], perMille);
    i64 men = floorPm(v[1][static_cast<std::size_t>(c)] - v[1][static_cast<std::size_t>(c + 1)],
                      perMille);
    std::vector<i64> fw = apportion(women, w), mw = apportion(men, w);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      v[static_cast<std::size_t>(rows[i])][static_cast<std::size_t>(c)] = fw[i] + mw[i];
      v[static_cast<std::size_t>(rows[i])][static_cast<std::size_t>(c + 1)] = fw[i];
    }
  }
}

// Both value arrays start at zero, so a row that is never drawn counts as nothing in the totals
// and is still written out as a row of zeros.
struct Institution {
  std::string code, name, xz;
  Values21 t21{};
  Values31 t31{};
};

// Draws the leaf rows first, then adds them up to row 1, and only then takes the shares of row 1
// and the assets. The caller goes on drawing from the same stream for the register record, so an
// extra draw here changes that record as well.
Institution makeInstitution(Rng& r, const std::string& code, const std::string& countyName) {
  static const char* const kinds[] = {"职业技能培训中心", "成人文化技术学校", "农民科技培训学校",
                                      "职工培训中心",     "社区教育学校",     "职业培训学校"};
  Institution in;
  in.code = code;
  in.name = std::string(text::cut(countyName + g(kinds[r.range(0, 5)]), 40));
  in.xz = std::to_string(r.range(1, 4));
  Values21& v = in.t21;
  bool active[3];
  // Redrawn until at least one training kind is active, so that row 1 is never empty.
  do {
    active[0] = r.chance(600);
    active[1] = r.chance(500);
    active[2] = r.chance(500);
  } while (!active[0] && !active[1] && !active[2]);
  for (int k = 0; k < 3; ++k) {
    if (!active[k]) continue;
    const std::vector<int>& rows = kLeaves[k];
    // One leaf of each active kind is filled whatever the chances say; otherwise an active kind
    // could end with a zero total while table 31 still shows assets for it.
    std::size_t forced = static_cast<std::size_t>(r.range(0, static_cast<i64>(rows.size()) - 1));
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (i == forced || r.chance(700)) leaf(r, v[static_cast<std::size_t>(rows[i])]);
  }
  // The order matters: row 7 feeds row 6, and rows 2, 6 and 13 feed row 1. With only leaves 4, 8
  // and 12 filled, column 1 gives row 7 = 1, row 2 = 1, row 6 = 2, row 13 = 0 and row 1 = 3.
  for (int c = 1; c <= 9; ++c) {
    auto at = [&](int row) -> i64& {
      return v[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
    };
    at(7) = at(8) + at(9) + at(10);
    at(2) = at(3) + at(4) + at(5);
    at(6) = at(7) + at(11) + at(12);
    at(13) = at(14) + at(15) + at(16);
    at(1) = at(2) + at(6) + at(13);
  }
  // Row 17 (distance learning) a share of row 1; rows 18-20 divide it by level; rows 21-22
  // and 23-26 are parts of it. None of them carries schools, classes or staff.
  splitOfRow1(r, v, {17}, r.range(0, 300));
  // The full share of 1000 leaves nothing over, so these three rows add up to row 1 exactly, while
  // the other splits take only a part of it.
  splitOfRow1(r, v, {18, 19, 20}, 1000);
  splitOfRow1(r, v, {21, 22}, r.range(0, 400));
  splitOfRow1(r, v, {23, 24, 25, 26}, r.range(0, 300));

  // Table 31: row 4 (general) always, with the seats row 1 needs; rows 2 and 3 only with the
  // training kind of table 21 they go with; row 1 their total.
  Values31& a = in.t31;
  // Columns 2 and 8 are a share of columns 1 and 7, multiplied before dividing so that the integer
  // division loses less than one unit: 30000 in column 1 gives 6000 to 24000 in column 2. minSeats
  // is the lower bound of two draws and must not exceed 120, the smaller of their upper bounds.
  auto assets = [&](std::array<i64, 9>& x, i64 minSeats) {
    x[1] = r.range(30000, 3000000);
    x[2] = x[1] * r.range(200, 800) / 1000;
    x[3] = r.range(500, 30000);
    x[4] = r.range(5, 200);
    x[5] = r.range(minSeats, 120);
    x[6] = r.range(minSeats, 200);
    x[7] = r.range(2000, 80000);
    x[8] = x[7] * r.range(100, 600) / 1000;
  };
  assets(a[4], 15);
  // Row 2 depends on rural adult training and row 3 on other training. A row that is skipped stays
  // at zero, so the total below needs no special case.
  if (active[1] && r.chance(800)) assets(a[2], 0);
  if (active[2] && r.chance(800)) assets(a[3], 0);
  for (int c = 1; c <= 8; ++c)
    a[1][static_cast<std::size_t>(c)] = a[2][static_cast<std::size_t>(c)] +
                                        a[3][static_cast<std::size_t>(c)] +
                                        a[4][static_cast<std::size_t>(c)];
  return in;
}

// ---- Output ----

struct Captions {
  std::map<std::string, std::string> byKey;  // tabcode|bh -> caption (GBK)
  const std::string& of(const std::string& table, const std::string& bh) const {
    // A row without a catalogue entry gets an empty caption. The string is static because a
    // reference to it is returned.
    static const std::string none;
    auto it = byKey.find(table + "|" + bh);
    return it == byKey.end() ? none : it->second;
  }
};

// Both key parts are trimmed, since character fields are padded with blanks and the lookup uses
// bare codes. The caption is kept as read, and a later record with the same key replaces an
// earlier one.
Captions loadCaptions(const model::Installation& inst) {
  Captions c;
  dbf::Table t = model::openTable(inst, "bhzjjzp");
  int ft = t.field("tabcode"), fb = t.field("bh"), fn = t.field("bhname");
  t.forEachLive([&](std::size_t r) {
    c.byKey[std::string(text::trim(t.text(r, ft))) + "|" + std::string(text::trim(t.text(r, fb)))] =
        std::string(t.text(r, fn));
  });
  return c;
}

// Pads with a zero, so row 7 becomes "07", the form in which the row code is both stored and
// looked up in the captions.
std::string twoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// Appends one code's rows: its header fields (by name), caption, row code and values.
template <class A>
void putRows(dbf::Table& t, const std::string& catalogue, const Captions& cap,
             const std::vector<std::pair<std::string, std::string>>& header, const A& v) {
  // Field numbers are looked up once per call, not once per row. The pointers refer to strings
  // inside header, which the caller keeps alive until the rows are written.
  std::vector<std::pair<int, const std::string*>> head;
  for (const auto& [f, value] : header) head.emplace_back(t.field(f), &value);
  const int fn = t.field("bhname"), fb = t.field("bh");
  // Index 0 is unused, so this gives 9 columns for table 21 and 8 for table 31.
  const std::size_t columns = v[0].size() - 1;
  std::vector<int> fx, scale;
  for (std::size_t c = 1; c <= columns; ++c) {
    fx.push_back(t.field("x" + std::to_string(c)));
    // The field's own decimals say how the integer is read: 12345 becomes 123.45 in a field with
    // two decimals and stays 12345 in one with none.
    scale.push_back(t.structure().field(fx.back()).decimals);
  }
  // Rows of zeros are written too, so each code has exactly 26 records in table 21 and 4 in table
  // 31.
  for (std::size_t row = 1; row < v.size(); ++row) {
    std::size_t rec = t.appendBlank();
    for (const auto& [f, value] : head) t.setText(rec, f, *value);
    const std::string bh = twoDigits(static_cast<int>(row));
    t.setText(rec, fn, cap.of(catalogue, bh));
    t.setText(rec, fb, bh);
    for (std::size_t c = 0; c < columns; ++c)
      t.setNumber(rec, fx[c], dbf::Decimal(v[row][c + 1], scale[c]));
  }
}

// A unit register record (zpfj11, zpz11): the attribute digits one by one and together.
void putUnit(dbf::Table& t, Rng& r, const std::string& code, const std::string& name,
             const std::string& sxcode, const std::string& place, const std::string& xz) {
  std::size_t rec = t.appendBlank();
  t.setText(rec, t.field("distcode"), code);
  t.setText(rec, t.field("distname"), name);
  t.setText(rec, t.field("sxcode"), sxcode);
  for (int d = 1; d <= 10; ++d) {
    const std::vector<std::string>& entries = codes::attributeEntries(d);
    // sxcode must have ten characters. A '1' takes the first entry of that attribute's list and
    // anything else the second, so the separate fields always agree with the combined code.
    const std::string& e = sxcode[static_cast<std::size_t>(d - 1)] == '1' ? entries[0] : entries[1];
    t.setText(rec, t.field("sx" + std::to_string(d)), text::fromUtf8(e));
  }
  t.setText(rec, t.field("yzbm"), digits(r, 6));
  t.setText(rec, t.field("xxdz"), address(r, place));
  t.setText(rec, t.field("lxdh"), phone(r));
  t.setText(rec, t.field("dzxx"), "jyj" + code.substr(0, 6) + "@edu.cn");
  t.setText(rec, t.field("dwfzr"), personName(r));
  t.setText(rec, t.field("tbr"), personName(r));
  t.setText(rec, t.field("xz"), xz);
}

}  // namespace

const std::vector<std::string>& trainingTables() {
  static const std::vector<std::string> v{"zpxj11", "zpxj21", "zpxj31", "zpfj11", "zpfj21",
                                          "zpfj31", "zpz11",  "zpz21",  "zpz31"};
  return v;
}

std::vector<std::string> institutionCodes(const CountryLayout& layout) {
  std::vector<std::string> out;
  out.reserve(layout.schoolCodes().size());
  for (const std::string& school : layout.schoolCodes()) {
    // The layout's serial 1, 2, ... of the county, skipping the multiples of 1000.
    i64 n = std::atoll(school.substr(6).c_str());
    char serial[16];
    // One is added for each full 999 serials already given out: 999 stays 999, 1000 becomes 1001,
    // 1998 becomes 1999 and 1999 becomes 2001. The result rises strictly with n, so the order of
    // the layout's codes is kept.
    std::snprintf(serial, sizeof serial, "%06lld", static_cast<long long>(n + (n - 1) / 999));
    out.push_back(school.substr(0, 6) + serial);
  }
  return out;
}

GeneratedTables generateTraining(const CountryLayout& layout, const model::Installation& inst) {
  const Captions cap = loadCaptions(inst);
  GeneratedTables out;
  for (const std::string& name : trainingTables())
    out.tables.emplace_back(name, dbf::Table(model::tableDecl(name).structure));
  // The references are taken only after all nine tables have been added, because adding a table
  // may move those already there.
  dbf::Table& xj11 = *out.find("zpxj11");
  dbf::Table& xj21 = *out.find("zpxj21");
  dbf::Table& xj31 = *out.find("zpxj31");
  dbf::Table& fj11 = *out.find("zpfj11");
  dbf::Table& fj21 = *out.find("zpfj21");
  dbf::Table& fj31 = *out.find("zpfj31");
  // Institution streams count up from 2^40 by index and county streams from 2^41 by the six-digit
  // code; the country takes 2^41 - 1, just below the first county. The ranges stay apart, so no
  // two records share a stream.
  const std::uint64_t seed = layout.config().seed;
  // Streams of their own, apart from the school country's: institutions, then counties.
  constexpr std::uint64_t kInstitutionStreams = 1ULL << 40, kCountyStreams = 1ULL << 41;

  const std::vector<std::string> codes = institutionCodes(layout);
  Values21 country21{};
  Values31 country31{};
  std::size_t i = 0;
  // Each pass handles one county. It relies on the codes being in order, so that a county's
  // institutions stand together; otherwise the county would get a second unit. The inner loop
  // takes at least one code, so the outer one always moves on.
  while (i < codes.size()) {
    const std::string county = codes[i].substr(0, 6);
    const Division* d = layout.division(county + "0000");
    // A county that the division list does not have is named by its six digits.
    const std::string countyName = d ? d->name : county;
    Values21 unit21{};
    Values31 unit31{};
    for (; i < codes.size() && codes[i].compare(0, 6, county) == 0; ++i) {
      Rng r(seed, kInstitutionStreams + i);
      Institution in = makeInstitution(r, codes[i], countyName);
      std::size_t rec = xj11.appendBlank();
      xj11.setText(rec, xj11.field("xxdm"), in.code);
      xj11.setText(rec, xj11.field("xxmc"), in.name);
      xj11.setText(rec, xj11.field("yzbm"), digits(r, 6));
      xj11.setText(rec, xj11.field("xxdz"), address(r, countyName));
      xj11.setText(rec, xj11.field("lxdh"), phone(r));
      xj11.setText(rec, xj11.field("dzxx"), "px" + in.code + "@edu.cn");
      xj11.setText(rec, xj11.field("xxxz"), personName(r));
      xj11.setText(rec, xj11.field("tbr"), personName(r));
      xj11.setText(rec, xj11.field("xz"), in.xz);
      xj11.setText(rec, xj11.field("jgdm"), "93" + in.code.substr(0, 2) + digits(r, 6));
      const std::vector<std::pair<std::string, std::string>> head{
          {"xxdm", in.code}, {"xxmc", in.name}, {"xz", in.xz}};
      putRows(xj21, "zpxj21", cap, head, in.t21);
      putRows(xj31, "zpxj31", cap, head, in.t31);
      addInto(unit21, in.t21);
      addInto(unit31, in.t31);
      ++out.schools;
    }
    // The county's unit: its institutions' totals, under the county's code.
    Rng r(seed, kCountyStreams + static_cast<std::uint64_t>(std::atoll(county.c_str())));
    std::string sxcode;
    const int yes[10] = {200, 100, 50, 300, 300, 300, 300, 300, 300, 300};
    for (int k = 0; k < 10; ++k) sxcode += r.chance(yes[k]) ? '1' : '0';
    // Six zeros cannot clash with an institution, whose serial never ends in "000".
    const std::string code = county + "000000", xz = std::to_string(r.range(1, 4));
    putUnit(fj11, r, code, countyName, sxcode, countyName, xz);
    const std::vector<std::pair<std::string, std::string>> head{
        {"distcode", code}, {"distname", countyName}, {"sxcode", sxcode}, {"xz", xz}};
    putRows(fj21, "zpfj21", cap, head, unit21);
    putRows(fj31, "zpfj31", cap, head, unit31);
    addInto(country21, unit21);
    addInto(country31, unit31);
  }
  // The country's summary of every unit, under the country's code.
  Rng r(seed, kCountyStreams - 1);
  // With every attribute digit '0', putUnit writes the second entry for all ten attributes.
  const std::string code = "000000000000", name = g("全国"), sxcode = "0000000000";
  putUnit(*out.find("zpz11"), r, code, name, sxcode, g("北京市西城区"), "1");
  const std::vector<std::pair<std::string, std::string>> head{
      {"distcode", code}, {"distname", name}, {"sxcode", sxcode}, {"xz", "1"}};
  // The country's tables take their captions from the catalogue entries of the county tables.
  putRows(*out.find("zpz21"), "zpfj21", cap, head, country21);
  putRows(*out.find("zpz31"), "zpfj31", cap, head, country31);
  return out;
}

bool holdsTrainingCountry(const fs::path& root, const TrainingConfig& cfg) {
  std::error_code ec;
  fs::path marker = root / kTrainingMarkerName;
  if (!fs::exists(marker, ec)) return false;
  // Seed and size are compared as the text the marker was written with, so a marker lacking either
  // value does not match.
  auto m = readMarker(marker);
  return m["seed"] == std::to_string(cfg.seed) &&
         m["institutions"] == std::to_string(cfg.institutions);
}

// Only the presence of the marker counts, not its contents: a training country of another seed or
// size may be overwritten, while any other non-empty folder is refused.
std::string checkTrainingRoot(const fs::path& root) {
  std::error_code ec;
  if (!fs::exists(root, ec)) return "";
  if (!fs::is_directory(root, ec)) return root.string() + " is not a folder";
  if (fs::directory_iterator(root, ec) == fs::directory_iterator()) return "";
  if (!fs::exists(root / kTrainingMarkerName, ec))
    return root.string() + " holds an installation the training generator did not make";
  return "";
}

WriteStats writeTrainingInstallation(const fs::path& root, const TrainingConfig& cfg) {
  WriteStats stats;
  fs::create_directories(root);
  // The old marker goes before anything is rewritten. If the run stops halfway,
  // holdsTrainingCountry does not take the mixed folder for a finished country, and
  // checkTrainingRoot refuses it until it is emptied.
  fs::remove(root / kTrainingMarkerName);
  model::Installation inst(root);
  model::install(inst);
  CountryLayout layout(CountryConfig{cfg.seed, cfg.institutions});
  GeneratedTables gen = generateTraining(layout, inst);
  stats.schools = gen.schools;
  for (auto& [name, t] : gen.tables) {
    fs::path p = model::tableFile(inst, name);
    t.save(p);
    // Works on the saved file, so it must follow save.
    fixTableDate(p);
    std::error_code ec;
    stats.tables.push_back({name, t.liveCount(), fs::file_size(p, ec)});
  }
  model::writeFlags(inst, "flagzp1", {{"level1", "1"}, {"level2", "2"}});
  std::ofstream marker(root / kTrainingMarkerName);
  marker << "seed " << cfg.seed << "\ninstitutions " << cfg.institutions << "\n";
  // A failed open leaves the stream in a failed state, so this one test covers the open as well as
  // the writes.
  if (!marker) throw Error("cannot write " + (root / kTrainingMarkerName).string());
  return stats;
}

}  // namespace velm::bench
