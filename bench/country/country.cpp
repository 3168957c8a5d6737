/*
 * Draws a made-up country from a seed and fills the tables the benchmarks read. CountryLayout
 * spreads the schools over the counties as sorted codes, loadCatalogues reads the installation's
 * naming tables, and generateSchools then takes one school after another: its register entry,
 * students by specialty, movements, staff, land and buildings. Later tables are counted from the
 * students and staff already drawn, not drawn afresh, so totals agree across tables. Each school
 * has an Rng of its own, numbered by its place in the sorted codes, so its rows do not depend on
 * the prefix asked for. Within a school one Rng runs through every step, so an added, dropped or
 * moved draw changes what follows it.
 */
#include "country/country.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"
#include "country/rng.h"

namespace velm::bench {
namespace {

using i64 = std::int64_t;

// Literals here are UTF-8, while division names and table text hold what fromUtf8 returns. Text
// that is appended to or compared with those must pass through here first, or two encodings mix in
// one string.
std::string g(const char* utf8) { return text::fromUtf8(utf8); }

// The first digit is drawn from 1 to 9, so the result never starts with 0 and keeps its full
// length if read as a number.
std::string digits(Rng& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.range(i == 0 ? 1 : 0, 9));
  return s;
}

// Pads to two places, 7 to "07". The width is a minimum: 123 stays "123", so callers that build
// fixed-width codes must keep the value below 100.
std::string twoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// Share of the country's schools by province (about the population, in millions).
int provinceWeight(const std::string& p) {
  static const std::map<std::string, int> w{
      {"11", 22},  {"12", 14}, {"13", 75}, {"14", 35}, {"15", 24},  {"21", 43}, {"22", 24},
      {"23", 32},  {"31", 25}, {"32", 85}, {"33", 65}, {"34", 61},  {"35", 41}, {"36", 45},
      {"37", 102}, {"41", 99}, {"42", 58}, {"43", 66}, {"44", 126}, {"45", 50}, {"46", 10},
      {"50", 32},  {"51", 84}, {"52", 39}, {"53", 47}, {"54", 4},   {"61", 40}, {"62", 25},
      {"63", 6},   {"64", 7},  {"65", 26}};
  auto it = w.find(p);
  // A province missing from the table still gets a middling weight instead of 0, so it takes part
  // in the sharing out of schools.
  return it == w.end() ? 10 : it->second;
}

// First two digits of the post codes of a province.
std::string postPrefix(const std::string& p) {
  static const std::map<std::string, std::string> m{
      {"11", "10"}, {"12", "30"}, {"13", "05"}, {"14", "03"}, {"15", "01"}, {"21", "11"},
      {"22", "13"}, {"23", "15"}, {"31", "20"}, {"32", "21"}, {"33", "31"}, {"34", "23"},
      {"35", "35"}, {"36", "33"}, {"37", "25"}, {"41", "45"}, {"42", "43"}, {"43", "41"},
      {"44", "51"}, {"45", "53"}, {"46", "57"}, {"50", "40"}, {"51", "61"}, {"52", "55"},
      {"53", "65"}, {"54", "85"}, {"61", "71"}, {"62", "73"}, {"63", "81"}, {"64", "75"},
      {"65", "83"}};
  auto it = m.find(p);
  return it == m.end() ? "10" : it->second;
}

// personName draws over the list's size, so names can be added without touching it, but a longer
// list changes the people drawn for a given seed.
const std::vector<const char*>& surnames() {
  static const std::vector<const char*> v{
      "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
      "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹"};
  return v;
}
const std::vector<const char*>& givenChars() {
  static const std::vector<const char*> v{
      "伟", "芳", "娜", "秀", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
      "娟", "涛", "明", "超", "霞", "平", "刚", "桂", "华", "建", "国", "文", "红", "玉",
      "志", "海", "春", "晓", "鹏", "辉", "宇", "琳", "婷", "亮", "斌", "慧"};
  return v;
}

// The characters are joined as UTF-8 and converted once at the end. The number of draws varies
// with the length of the name: the surname, the choice of length, then one draw for each given
// character.
std::string personName(Rng& r) {
  std::string s =
      surnames()[static_cast<std::size_t>(r.range(0, static_cast<i64>(surnames().size()) - 1))];
  int n = r.chance(700) ? 2 : 1;
  for (int i = 0; i < n; ++i)
    s += givenChars()[static_cast<std::size_t>(
        r.range(0, static_cast<i64>(givenChars().size()) - 1))];
  return g(s.c_str());
}

// roadAddress draws its index from 0 to 11, so the list and that range must change together.
const char* const kRoads[] = {"人民路", "解放路", "建设路", "中山路", "文化路", "学府路",
                              "胜利路", "和平路", "新华路", "朝阳路", "育才路", "光明路"};

// Takes two draws, the road and then a house number from 1 to 399. Only the Chinese parts need
// converting; the digits between them are plain ASCII.
std::string roadAddress(Rng& r) {
  std::string s = g(kRoads[r.range(0, 11)]);
  s += std::to_string(r.range(1, 399));
  s += g("号");
  return s;
}

std::string phone(Rng& r, const std::string& area) { return area + "-" + digits(r, 8); }

// A telephone area code of the province: the four cities under the central government have
// their own, elsewhere a code of the province's range.
std::string areaCode(Rng& r, const std::string& p) {
  static const std::map<std::string, std::string> m{
      {"11", "010"}, {"12", "022"}, {"31", "021"}, {"50", "023"}, {"13", "031"}, {"14", "035"},
      {"15", "047"}, {"21", "041"}, {"22", "043"}, {"23", "045"}, {"32", "051"}, {"33", "057"},
      {"34", "055"}, {"35", "059"}, {"36", "079"}, {"37", "053"}, {"41", "037"}, {"42", "071"},
      {"43", "073"}, {"44", "075"}, {"45", "077"}, {"46", "089"}, {"51", "081"}, {"52", "085"},
      {"53", "087"}, {"54", "089"}, {"61", "091"}, {"62", "093"}, {"63", "097"}, {"64", "095"},
      {"65", "099"}};
  auto it = m.find(p);
  std::string c = it == m.end() ? "010" : it->second;
  // These four return before the last draw, their code being complete. Elsewhere one digit is
  // added to the three held in the table: "13" gives "031" and so "0310" to "0319".
  if (p == "11" || p == "12" || p == "31" || p == "50") return c;
  return c + std::to_string(r.range(0, 9));
}

// Chinese ordinal of a small number: 一 ... 九十九.
std::string chineseNumber(int n) {
  static const char* const d[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string s;
  // The tens digit is written only from 20 on, as the language has it: 12 gives 十二, 35 gives 三十五.
  // d[0] is empty, so 20 ends after 十.
  if (n >= 10) {
    if (n / 10 > 1) s += d[n / 10];
    s += "十";
  }
  s += d[n % 10];
  return s;
}

// True for prefecture entries that only group counties and are no place name. The address builders
// leave them out. The argument must already be in the encoding g returns, otherwise nothing
// matches.
bool genericPrefectureName(const std::string& gbkName) {
  return gbkName == g("市辖区") || gbkName == g("县") || gbkName == g("省直辖县级行政区划") ||
         gbkName == g("自治区直辖县级行政区划");
}

// ---- The register record and the header fields of a school ----

struct School {
  // xxdm is the county's six digits plus a four-digit serial, and xxqhm repeats the first six.
  // makeSchool sets all of these fields, and they hold converted text ready for the tables.
  std::string xxdm, xxmc, xxqhm, xxdz, yzbm, lxdh, czdh, zydz, dzxx, tbrdzxx, xxxz, tbr;
  // The two name fields carry their code in front of the name: bxlxname is bxlx plus the type's
  // name, xxjbzname is xxjbz plus sponsorName.
  std::string bxlxname, bxlx, xxjbzname, xxjbz, xz, xxszd, jgdm;
  std::string sponsorName;  // the header copy of xxjbzname: the name without its code
  // Set when the sponsor code is 999. It decides the brand in the name, the ending of xz and the
  // former name given in the zjj91 memo.
  bool priv = false;
  std::vector<int> classes;  // the subject classes the school mostly teaches
};

// ---- Output tables ----

struct Out {
  // Points into the generated set and does not own the table, so the set must neither grow nor
  // move while an Out is in use.
  dbf::Table* t = nullptr;
  std::string name;
  // Field numbers in the order of hf in makeOut; putHeader lists its values in the same order, and
  // the two are matched by position alone.
  int head[8]{};
  int bhname = -1, bh = -1;
  std::vector<int> x;      // field of x1..xK
  std::vector<int> scale;  // decimals of x1..xK
  int memo = -1;
};

// Looks the fields up once per table so that putRow can write by number for every school. The
// header fields go through field, the optional ones through findField, whose negative result means
// absent.
Out makeOut(dbf::Table& t, const std::string& name) {
  Out o;
  o.t = &t;
  o.name = name;
  static const char* const hf[] = {"xxdm",  "xxmc",      "xxqhm", "bxlx",
                                   "xxjbz", "xxjbzname", "xxszd", "xz"};
  for (int i = 0; i < 8; ++i) o.head[i] = t.field(hf[i]);
  o.bhname = t.findField("bhname");
  o.bh = t.findField("bh");
  // Walks x1, x2, ... up to the first number the table lacks. A memo field also ends the walk and
  // is kept apart, because putRow writes a number into everything listed in x.
  for (int i = 1;; ++i) {
    int f = t.findField("x" + std::to_string(i));
    if (f < 0) break;
    if (t.structure().field(f).type == 'M') {
      o.memo = f;
      break;
    }
    o.x.push_back(f);
    o.scale.push_back(t.structure().field(f).decimals);
  }
  return o;
}

// Repeats the school's identity on a table row. The sponsor's name goes in without its code here,
// whereas putRegister writes xxjbzname, which has the code in front.
void putHeader(Out& o, std::size_t row, const School& s) {
  const std::string* v[] = {&s.xxdm,  &s.xxmc,        &s.xxqhm, &s.bxlx,
                            &s.xxjbz, &s.sponsorName, &s.xxszd, &s.xz};
  for (int i = 0; i < 8; ++i) o.t->setText(row, o.head[i], *v[i]);
}

// A fixed row: bh "01".., values v[0..K-1] in the field's units (hundredths in a field with two
// decimals).
std::size_t putRow(Out& o, const School& s, const Catalogues& cat, int bh,
                   const std::vector<i64>& v) {
  std::size_t row = o.t->appendBlank();
  putHeader(o, row, s);
  std::string code = twoDigits(bh);
  // The key has the form loadCatalogues builds, such as "zjj22|03". With no caption for the row,
  // bhname simply stays blank.
  auto it = cat.captions.find(o.name + "|" + code);
  if (it != cat.captions.end()) o.t->setText(row, o.bhname, it->second);
  o.t->setText(row, o.bh, code);
  // The table decides how many columns are written: values missing from v become 0, and values
  // beyond the last field are dropped. The scale places the decimal point, so 1234 in a field with
  // two decimals is 12.34.
  for (std::size_t i = 0; i < o.x.size(); ++i)
    o.t->setNumber(row, o.x[i], dbf::Decimal(i < v.size() ? v[i] : 0, o.scale[i]));
  return row;
}

using Row = std::vector<i64>;
// Adds column by column and keeps the longer length, so a short or empty row counts as zeros.
Row add(Row a, const Row& b) {
  if (a.size() < b.size()) a.resize(b.size(), 0);
  for (std::size_t i = 0; i < b.size(); ++i) a[i] += b[i];
  return a;
}

// ---- Students ----

constexpr int kTitles = 5;  // 正高级, 副高级, 中级, 初级, 无职称

// One row of zjj21. In every column f must stay within x, since the men are obtained further on as
// x minus f and would otherwise turn negative.
struct Specialty {
  int cat = 0;
  std::string zydm, name1, name2;
  char nz = '3';
  Row x = Row(11, 0);  // x1..x11, all students
  Row f = Row(11, 0);  // the women among them
};

// Own names of specialties filed under a catch-all catalogue code, by subject class.
const char* ownSpecialtyName(int cls, int n) {
  static const char* const names[19][3] = {
      {"现代农艺技术", "畜牧兽医", "园林技术"},
      {"环境治理技术", "国土资源调查", "地质调查与找矿"},
      {"电厂设备运行与维护", "新能源发电技术", "供用电技术"},
      {"建筑工程施工", "工程造价", "市政工程施工"},
      {"机械加工技术", "数控技术应用", "电气运行与控制"},
      {"化学工艺", "石油炼制", "工业分析与检验"},
      {"服装设计与工艺", "食品生物工艺", "纺织技术及营销"},
      {"汽车运用与维修", "城市轨道交通运营管理", "物流服务与管理"},
      {"计算机应用", "计算机网络技术", "电子技术应用"},
      {"护理", "药剂", "医学检验技术"},
      {"美容美体", "中医康复保健", "休闲体育服务"},
      {"会计", "电子商务", "市场营销"},
      {"旅游服务与管理", "酒店服务与管理", "中餐烹饪"},
      {"工艺美术", "音乐", "舞蹈表演"},
      {"运动训练", "体育设施管理与经营", "社会体育"},
      {"学前教育", "幼儿保育", "小学教育"},
      {"法律事务", "司法警务", "社区矫正"},
      {"社会保障事务", "文秘", "社区公共事务管理"},
      {"综合实践", "职业技能训练", "通用技能"}};
  // cls must be at least 1, as class 1 is the first row; n may run past 2 and wraps round the
  // three names.
  return names[(cls - 1) % 19][n % 3];
}

// The class is the first two digits of the catalogue code: "0599" gives 5.
int specialtyClass(const Catalogues::Specialty& s) {
  return std::atoi(s.code4.substr(0, 2).c_str());
}

// The specialties end up sorted by zydm, and the sums per category are taken from them, so detail
// and totals cannot drift apart.
struct Students {
  std::vector<Specialty> specialties;
  // Per category 1..6: totals and female rows of zjj21 (x1..x11).
  std::array<Row, 7> total{}, female{};
  // Must be tested before total or female is indexed: for a category the school does not have,
  // those rows are empty vectors, not rows of zeros. Index 0 is unused.
  std::array<bool, 7> has{};
};

// Gives the categories, 1 to 6, that a school of this type teaches. The main one comes first,
// because makeStudents gives the first entry the larger weight.
std::vector<int> categoriesOf(const std::string& bxlx, Rng& r) {
  if (bxlx == "70") return r.chance(550) ? std::vector<int>{1, 2} : std::vector<int>{1};
  if (bxlx == "71" || bxlx == "72") return {3};
  if (bxlx == "73") return r.chance(600) ? std::vector<int>{4, 5} : std::vector<int>{4};
  if (bxlx == "74") return {6};
  return r.chance(500) ? std::vector<int>{3} : std::vector<int>{6};
}

// Fills one specialty's eleven counts from its students on roll.
void fillSpecialty(Specialty& sp, i64 onRoll, Rng& r, int femalePm) {
  // There are only four grade columns, so both '4' and '5' use all four; '1' to '3' use as many
  // columns as years.
  int years = sp.nz >= '4' ? 4 : sp.nz - '0';
  std::vector<int> w;
  // Weights between 90 and 130 keep the grades of about equal size without making them identical.
  for (int j = 0; j < years; ++j) w.push_back(static_cast<int>(r.range(90, 130)));
  std::vector<i64> gr = apportion(onRoll, w);
  Row& x = sp.x;
  for (int j = 0; j < 4; ++j) x[6 + j] = j < years ? gr[static_cast<std::size_t>(j)] : 0;
  // Summed from the grades instead of copied from onRoll, so the total matches its parts whatever
  // the split returned.
  x[5] = x[6] + x[7] + x[8] + x[9];
  i64 first = x[6];
  x[2] = first - floorPm(first, r.range(0, 60));  // enrolment <= first year
  // This and the next line keep a chain: enrolment, then the junior graduates in it, then those of
  // this year, each no larger than the one before. The floor of 1 applies only where the larger
  // count is above 0, so it cannot break the order.
  x[3] = x[2] > 0 ? std::max<i64>(1, floorPm(x[2], r.range(600, 950))) : 0;  // junior graduates
  x[4] = x[3] > 0 ? std::max<i64>(1, floorPm(x[3], r.range(700, 950))) : 0;  // of this year
  // The last grade column in use, x[8] for three years. For '5' the fourth column stands for more
  // than the final year, so only part of it is taken as the graduating class.
  i64 last = x[6 + years - 1];
  x[10] = sp.nz >= '5' ? floorPm(last, r.range(850, 1000)) : last;  // graduating class
  x[0] = floorPm(last, r.range(850, 1000));                         // graduates last year
  x[1] = floorPm(x[0], r.range(600, 950));                          // with a certificate
  // The women: the same share of every count, rounded up, so every count held by the men and
  // women together is held by some women too, and every order between counts carries over.
  Row& f = sp.f;
  for (int c = 0; c < 11; ++c) f[c] = ceilPm(x[c], femalePm);
  // Summed again, because rounding each grade up can exceed rounding the total up: three grades of
  // 11 at 500 per mille give 6 + 6 + 6 = 18, while 33 at once would give 17.
  f[5] = f[6] + f[7] + f[8] + f[9];
}

// Draws a size, splits it over the school's categories and each category over a few specialties,
// then sums back up. The size is 100 plus a product of two draws, which makes small schools common
// and large ones rare: two draws of 500 give 1575, two of 999 give 5988.
Students makeStudents(const School& s, const Catalogues& cat, Rng& r) {
  Students st;
  // From a hundred to several thousand students, most of them a few hundred to two thousand.
  i64 total = 100 + 5900 * r.range(0, 999) * r.range(0, 999) / 1000000;
  std::vector<int> cats = categoriesOf(s.bxlx, r);
  std::vector<int> cw;
  // The first category weighs 60 to 85 and a second one 15 to 40, so the main category always has
  // the greater weight.
  for (std::size_t i = 0; i < cats.size(); ++i)
    cw.push_back(i == 0 ? static_cast<int>(r.range(60, 85)) : static_cast<int>(r.range(15, 40)));
  std::vector<i64> perCat = apportion(total, cw);
  // Catalogue positions that belong to the school's own classes. It can stay empty when the
  // catalogue has none of them, and the whole catalogue is then used.
  std::vector<std::size_t> preferred;
  for (std::size_t i = 0; i < cat.specialties.size(); ++i)
    if (std::find(s.classes.begin(), s.classes.end(), specialtyClass(cat.specialties[i])) !=
        s.classes.end())
      preferred.push_back(i);
  int femaleBase = static_cast<int>(r.range(300, 650));
  for (std::size_t ci = 0; ci < cats.size(); ++ci) {
    int c = cats[ci];
    // A category the school has never falls below 20 students, even if its share was smaller; the
    // real size of the school is what the specialties add up to.
    i64 n = std::max<i64>(perCat[ci], 20);
    // Roughly one specialty per 250 students: 1000 students give 5 to 7, and the limit of 12 holds
    // from about 2750 on.
    int k = static_cast<int>(std::clamp<i64>(1 + n / 250 + r.range(0, 2), 1, 12));
    std::vector<int> sw;
    for (int i = 0; i < k; ++i) sw.push_back(static_cast<int>(r.range(40, 160)));
    std::vector<i64> perSpec = apportion(n, sw);
    // Counts uses of a catalogue code within this category only. The category is the first digit
    // of zydm, so the same code under another category cannot collide.
    std::map<std::string, int> suffixUsed;
    std::vector<Specialty> specialties;
    for (int i = 0; i < k; ++i) {
      // Lifts tiny shares to 10 students. The sum may then exceed n, which does no harm because
      // the category totals are added up from the specialties afterwards.
      if (perSpec[static_cast<std::size_t>(i)] < 10) perSpec[static_cast<std::size_t>(i)] = 10;
      // Mostly the school's own subject classes, now and then another.
      std::size_t pick =
          static_cast<std::size_t>(r.range(0, static_cast<i64>(cat.specialties.size()) - 1));
      // The draw over the whole catalogue has already been made and is replaced here, so it uses
      // up a step of the Rng either way.
      if (!preferred.empty() && r.chance(750))
        pick =
            preferred[static_cast<std::size_t>(r.range(0, static_cast<i64>(preferred.size()) - 1))];
      const Catalogues::Specialty& cs = cat.specialties[pick];
      Specialty sp;
      sp.cat = c;
      bool catchAll = cs.code4.substr(2, 2) == "99";
      std::string suffix;
      if (catchAll) {
        // A specialty of the school's own under the class's catch-all code: numbered from 01,
        // with a concrete name.
        int used = ++suffixUsed[cs.code4];
        suffix = twoDigits(used);
        sp.name1 = cs.name;
        sp.name2 =
            g(ownSpecialtyName(specialtyClass(cs), used - 1 + static_cast<int>(r.range(0, 2))));
      } else {
        // The first use of an ordinary code gets "00" and repeats get "01", "02" and so on, which
        // keeps zydm unique within the school. At most 12 specialties per category keep the suffix
        // at two digits.
        int used = suffixUsed[cs.code4]++;
        suffix = used == 0 ? "00" : twoDigits(used);
        sp.name1 = cs.name;
        sp.name2 = cs.name;
      }
      // Category 3, code "0901" and suffix "01" give "32090101". The fixed "2" sorts specialties
      // after the category's "30" and "31" rows, and the class stays readable at positions 2 and
      // 3, where generateSchools takes it for the staff.
      sp.zydm = std::to_string(c) + "2" + cs.code4 + suffix;
      int nzDraw = static_cast<int>(r.range(0, 99));
      // Out of 100 draws 4 give one year, 10 two, 72 three, 10 four and 4 five.
      sp.nz = nzDraw < 4 ? '1' : nzDraw < 14 ? '2' : nzDraw < 86 ? '3' : nzDraw < 96 ? '4' : '5';
      // The school's base of 300 to 650 moves by up to 200 for each specialty, so specialties
      // differ in their share of women while the school keeps a tendency of its own.
      int fpm = std::clamp(femaleBase + static_cast<int>(r.range(-200, 200)), 100, 900);
      fillSpecialty(sp, perSpec[static_cast<std::size_t>(i)], r, fpm);
      specialties.push_back(std::move(sp));
    }
    st.has[static_cast<std::size_t>(c)] = true;
    st.total[static_cast<std::size_t>(c)] = Row(11, 0);
    st.female[static_cast<std::size_t>(c)] = Row(11, 0);
    for (const Specialty& sp : specialties) {
      // Totals come from the finished specialties, after the lifting to 10 and the rounding of the
      // women, so the subtotal rows equal the sum of the detail rows.
      st.total[static_cast<std::size_t>(c)] = add(st.total[static_cast<std::size_t>(c)], sp.x);
      st.female[static_cast<std::size_t>(c)] = add(st.female[static_cast<std::size_t>(c)], sp.f);
    }
    for (Specialty& sp : specialties) st.specialties.push_back(std::move(sp));
  }
  // Codes begin with the category, so this order also groups the categories; writeZjj21 relies on
  // it to write each category's specialties in code order.
  std::sort(st.specialties.begin(), st.specialties.end(),
            [](const Specialty& a, const Specialty& b) { return a.zydm < b.zydm; });
  return st;
}

// Written apart from putRow because its rows are keyed by zydm, carry two names and a length of
// course, and vary in number from school to school.
void writeZjj21(dbf::Table& t, const School& s, const Students& st) {
  int head[8];
  static const char* const hf[] = {"xxdm",  "xxmc",      "xxqhm", "bxlx",
                                   "xxjbz", "xxjbzname", "xxszd", "xz"};
  for (int i = 0; i < 8; ++i) head[i] = t.field(hf[i]);
  int n1 = t.field("zydmname1"), n2 = t.field("zydmname2"), fz = t.field("zydm"),
      fnz = t.field("nz");
  // Only x1 is looked up; the row writer reaches the others as x1 + c, so x1 to x11 must be
  // neighbouring fields in the table's structure.
  int x1 = t.field("x1");
  const std::string* hv[] = {&s.xxdm,  &s.xxmc,        &s.xxqhm, &s.bxlx,
                             &s.xxjbz, &s.sponsorName, &s.xxszd, &s.xz};
  auto row = [&](const std::string& zydm, const std::string& name1, const std::string& name2,
                 char nz, const Row& v) {
    std::size_t r = t.appendBlank();
    for (int i = 0; i < 8; ++i) t.setText(r, head[i], *hv[i]);
    t.setText(r, n1, name1);
    t.setText(r, n2, name2);
    t.setText(r, fz, zydm);
    // A blank marks the subtotal rows, which belong to no single length of course; their field
    // stays as appendBlank left it.
    if (nz != ' ') t.setText(r, fnz, std::string(1, nz));
    for (int c = 0; c < 11; ++c)
      t.setNumber(r, x1 + c, dbf::Decimal::fromInt(v[static_cast<std::size_t>(c)]));
  };
  // The rows the subtotal step leaves: the school's totals, then per category its total, its
  // women and its specialties, in row-code order.
  Row all(11, 0), women(11, 0);
  // The two school rows come first in the table, so they have to be summed over the categories
  // before anything is written.
  for (int c = 1; c <= 6; ++c)
    if (st.has[static_cast<std::size_t>(c)]) {
      all = add(all, st.total[static_cast<std::size_t>(c)]);
      women = add(women, st.female[static_cast<std::size_t>(c)]);
    }
  static const char* const groupNames[] = {"合计", "其中：女"};
  row("01", g(groupNames[0]), g(groupNames[0]), ' ', all);
  row("02", g(groupNames[1]), g(groupNames[1]), ' ', women);
  static const char* const catNames[] = {"",
                                         "调整后中职全日制学生",
                                         "调整后中职非全日制学生",
                                         "普通中专学生",
                                         "成人中专全日制学生",
                                         "成人中专非全日制学生",
                                         "职业高中学生"};
  // For category 3 this writes "30" with the total, "31" with the women, then the specialties from
  // "32...", which is ascending code order.
  for (int c = 1; c <= 6; ++c) {
    if (!st.has[static_cast<std::size_t>(c)]) continue;
    std::string d = std::to_string(c);
    row(d + "0", g(catNames[c]), g(catNames[c]), ' ', st.total[static_cast<std::size_t>(c)]);
    row(d + "1", g(groupNames[1]), g(groupNames[1]), ' ', st.female[static_cast<std::size_t>(c)]);
    for (const Specialty& sp : st.specialties)
      if (sp.cat == c) row(sp.zydm, sp.name1, sp.name2, sp.nz, sp.x);
  }
}

// Students of a category by age, for the women and for the men.
std::vector<int> ageWeights(int cat, Rng& r) {
  // Columns x2..x10: 14 and under, 15 .. 21, 22 and over.
  bool adult = cat == 2 || cat == 4 || cat == 5;
  std::vector<int> w = adult ? std::vector<int>{0, 1, 3, 8, 15, 18, 16, 14, 25}
                             : std::vector<int>{2, 22, 30, 28, 13, 4, 1, 0, 0};
  // Multiplying by 10 and adding up to 9 varies the weights slightly, 22 becoming 220 to 229. A
  // weight of 0 is left at 0, so an age group closed to the category does not open by chance.
  for (int& x : w)
    if (x > 0) x = x * 10 + static_cast<int>(r.range(0, 9));
  return w;
}

// ---- Staff ----

struct Person {
  // The numbers serve as positions, not just labels: zjj31 counts a person in column group - 1,
  // and groups 3 to 6 also enter its subtotal.
  int group = 3;  // 3 teacher, 4 admin, 5 support, 6 service, 7 enterprise, 8 attached, 9 outside
  bool female = false;
  // Used as an offset, 3 + title for the row in titleRows and 2 + title for the column in zjj35,
  // so the order of the values must stay.
  int title = 4;  // 0 正高级 .. 4 无职称
  bool appointed = false;
  // A value above 0 is counted in column political - 1 of zjj37.
  int political = 0;  // 0 none, 1 party, 2 league, 3 democratic party
  bool overseas = false, hmt = false, minority = false;
  // Teachers
  int teach = 0;  // 0 general courses, 1 specialised courses, 2 not teaching
  bool dual = false;
  // Drawn for every teacher but counted only where teach is 2.
  int notTeaching = 0;  // 0 further training, 1 sick leave, 2 other
  // Column 1 + degree of zjj33; age is used in the same way for zjj34.
  int degree = 2;       // 0 doctorate, 1 master, 2 bachelor, 3 junior college
  int age = 2;          // band 0 (30 and under) .. 7 (61 and over)
  // A subject class is stored as class + 4, so classes 1 to 19 take rows 5 to 23.
  int subject = 3;      // zjj35 row: 3 general, 5..23 subject classes, 24 other
  int hired = 0;        // 0 no, 1 graduate, 2 transferred in, 3 from a non-teaching post, 4 other
  bool fromVocational = false, withinSchool = false;
  bool row16 = false, row17 = false;  // outside teachers: the two parts of zjj33 row 09
};

// Everyone now at the school is one Person, and the staff tables are counted from this list. Those
// who left during the year are not in it and exist only as the numbers in lost.
struct Staff {
  std::vector<Person> people;
  i64 lost[2][3]{};  // [female][natural, moved out of teaching, other]
};

// pick's index is the title itself, 0 for the highest. Each list of weights adds up to 1000, so a
// weight reads as a share per mille.
int drawTitle(Rng& r, int group) {
  if (group == 3) return static_cast<int>(r.pick({10, 200, 350, 300, 140}));
  if (group == 9) return static_cast<int>(r.pick({30, 200, 350, 200, 220}));
  return static_cast<int>(r.pick({5, 80, 250, 300, 365}));
}

// Sizes every staff group from the number of students, then draws the people one by one. The
// teachers are the measure for the rest: 1000 students at 20 to a teacher give 50 teachers, and
// administration, support, service and outside staff are shares of those 50.
Staff makeStaff(i64 students, const std::vector<int>& classes, Rng& r) {
  Staff st;
  i64 teachers = std::max<i64>(8, students / r.range(14, 22));
  i64 admin = std::max<i64>(1, floorPm(teachers, r.range(100, 200)));
  i64 support = floorPm(teachers, r.range(40, 120));
  i64 service = floorPm(teachers, r.range(50, 150));
  i64 enterprise = r.chance(200) ? r.range(1, 15) : 0;
  i64 attached = r.chance(150) ? r.range(1, 10) : 0;
  i64 outside = floorPm(teachers, r.range(30, 300));
  int femalePm = static_cast<int>(r.range(350, 650));
  int appointPm = static_cast<int>(r.range(200, 900));
  int hirePm = static_cast<int>(r.range(20, 80));
  // Draws what all groups have in common. The callers change the copy they get back, so the fields
  // for teachers keep their defaults in the other groups.
  auto base = [&](int group) {
    Person p;
    p.group = group;
    p.female = r.chance(femalePm);
    p.title = drawTitle(r, group);
    p.appointed = group != 9 && r.chance(appointPm);
    int pol = static_cast<int>(r.range(0, 999));
    // One draw settles all cases so that they exclude each other: below 250 party, then league up
    // to 330 for teachers or 300 for others, then democratic party up to 340, and none above.
    p.political = pol < 250 ? 1 : pol < (group == 3 ? 330 : 300) ? 2 : pol < 340 ? 3 : 0;
    p.minority = r.chance(60);
    return p;
  };
  for (i64 i = 0; i < teachers; ++i) {
    Person p = base(3);
    p.teach = static_cast<int>(r.pick({400, 560, 40}));
    p.dual = p.teach == 1 && r.chance(450);
    p.notTeaching = static_cast<int>(r.pick({50, 30, 20}));
    p.degree = static_cast<int>(r.pick({5, 120, 780, 95}));
    // Graduates hired this year: no title yet, thirty or under.
    if (p.title == 4 && r.chance(hirePm * 5)) {
      // The degree and age set here replace the general ones. Only people without a title come
      // this way, which keeps new graduates out of the titled rows.
      p.hired = 1;
      p.degree = static_cast<int>(r.pick({10, 150, 740, 100}));
      p.age = 0;
    } else {
      // The index drawn is the value of hired. The two zero weights shut out 0 and 1, since not
      // being hired is settled by the chance before it and graduates by the other branch.
      if (r.chance(hirePm)) p.hired = static_cast<int>(r.pick({0, 0, 50, 30, 20}));
      p.fromVocational = p.hired == 2 && r.chance(400);
      p.withinSchool = p.hired == 3 && r.chance(600);
      // Senior titles come with years: 36 and over for 正高级, 31 and over for 副高级.
      int lo = p.title == 0 ? 2 : p.title == 1 ? 1 : 0;
      static const int w[8] = {180, 170, 160, 150, 130, 110, 80, 20};
      // Cutting off the first lo weights rules out the ages too young for the title, and adding lo
      // back turns the index into a band: for 正高级 lo is 2, so an index of 0 to 5 gives bands 2 to
      // 7.
      std::vector<int> ws(w + lo, w + 8);
      p.age = lo + static_cast<int>(r.pick(ws));
    }
    if (p.teach == 0) {
      p.subject = 3;
    } else if (p.teach == 1 || r.chance(500)) {
      // classes has one entry per specialty, so a class with several specialties is drawn more
      // often. With no classes every such teacher goes to row 24, and the draw from an empty list
      // is avoided.
      if (r.chance(60) || classes.empty())
        p.subject = 24;
      else
        p.subject =
            4 + classes[static_cast<std::size_t>(r.range(0, static_cast<i64>(classes.size()) - 1))];
    } else {
      p.subject = 3;
    }
    st.people.push_back(p);
  }
  for (i64 i = 0; i < admin; ++i) st.people.push_back(base(4));
  for (i64 i = 0; i < support; ++i) st.people.push_back(base(5));
  for (i64 i = 0; i < service; ++i) st.people.push_back(base(6));
  for (i64 i = 0; i < enterprise; ++i) st.people.push_back(base(7));
  for (i64 i = 0; i < attached; ++i) st.people.push_back(base(8));
  for (i64 i = 0; i < outside; ++i) {
    Person p = base(9);
    p.teach = r.chance(250) ? 0 : 1;
    p.dual = p.teach == 1 && r.chance(500);
    p.degree = static_cast<int>(r.pick({20, 150, 650, 180}));
    // Set only for those teaching specialised courses, while row17 is drawn for anyone, so an
    // outside teacher can count in both rows or in neither.
    p.row16 = p.teach == 1 && r.chance(600);
    p.row17 = r.chance(300);
    st.people.push_back(p);
  }
  // Overseas Chinese and staff from Hong Kong, Macao and Taiwan: at most a twentieth of the
  // teachers and of the other staff, of each sex.
  for (int grp = 0; grp < 2; ++grp)
    for (int fem = 0; fem < 2; ++fem) {
      // Holds pointers into st.people, so nobody may be added to the list from here on.
      std::vector<Person*> members;
      for (Person& p : st.people)
        if (p.group != 9 && (p.group == 3) == (grp == 0) && p.female == (fem == 1))
          members.push_back(&p);
      // Whole twentieths only: 45 members allow 2, and fewer than 20 allow none, in which case no
      // draw is made.
      i64 cap = static_cast<i64>(members.size()) / 20;
      i64 ov = cap > 0 ? r.range(0, cap) : 0, hm = cap > 0 ? r.range(0, cap) : 0;
      // One group is marked from the front and the other from the back. As each is at most a
      // twentieth of the members, nobody gets both marks.
      for (i64 i = 0; i < ov; ++i) members[static_cast<std::size_t>(i)]->overseas = true;
      for (i64 i = 0; i < hm; ++i)
        members[members.size() - 1 - static_cast<std::size_t>(i)]->hmt = true;
    }
  // A public school never has every member of staff under the appointment system (only
  // private sponsors are exempt); keep one outside it everywhere.
  for (Person& p : st.people)
    if (p.group != 9) {
      // The first person who is not from outside is a teacher, since teachers are added first and
      // there are at least 8.
      p.appointed = false;
      break;
    }
  // Half of a small share of the teachers for each sex and reason: 300 teachers at 20 per mille
  // are 6, which leaves 3. Small schools mostly come to 0.
  for (int fem = 0; fem < 2; ++fem)
    for (int k = 0; k < 3; ++k)
      st.lost[fem][k] = floorPm(teachers, r.range(0, k == 0 ? 20 : 12)) / 2;
  return st;
}

// Which rows of the all / women / title pattern (rows 1, 2, 3..7) a person counts in.
template <class F>
void titleRows(const Person& p, F&& f) {
  // Calls f two or three times with a row number. Each person falls in exactly one of rows 3 to 7,
  // so these add up to row 1, and row 2 is a part of row 1.
  f(1);
  if (p.female) f(2);
  f(3 + p.title);
}

// ---- Departments and the register ----

const char* const kTypeCodes[] = {"70", "71", "72", "73", "74", "79"};

// Draws the identity of one school. The code fixes the place and the default address; type,
// sponsor, name, classes, telephone and people are drawn in this order from the school's own Rng.
School makeSchool(const std::string& code, int serial, const CountryLayout& lay,
                  const Catalogues& cat, Rng& r) {
  School s;
  s.xxdm = code;
  s.xxqhm = code.substr(0, 6);
  // The divisions above a school are found by cutting its code and filling with zeros:
  // "1101050001" leads to "1100000000", "1101000000" and "1101050000". Each lookup can return null
  // and is tested before use.
  const Division* prov = lay.division(code.substr(0, 2) + "00000000");
  const Division* pref = lay.division(code.substr(0, 4) + "000000");
  const Division* county = lay.division(code.substr(0, 6) + "0000");
  std::string countyName = county ? county->name : "";
  // The index serves both kTypeCodes and the first dimension of suffixes, so their order must
  // agree.
  int type = static_cast<int>(r.pick({400, 100, 30, 100, 300, 70}));
  s.bxlx = kTypeCodes[type];
  auto tn = cat.typeNames.find(s.bxlx);
  s.bxlxname = s.bxlx + (tn != cat.typeNames.end() ? tn->second : "");
  // Sponsors: about half local education departments, a quarter other local departments, a
  // fifth private, the rest central ministries.
  int cls = static_cast<int>(r.pick({50, 250, 500, 200}));  // <800, 811-865, 911-965, 999
  const Catalogues::Sponsor* sp = nullptr;
  for (const auto& c : cat.sponsors) {
    int v = std::atoi(c.code.c_str());
    // Codes between the ranges, such as 870, give -1 and match no class. The first catalogue entry
    // of the drawn class is taken, so all schools of one class share a sponsor code.
    int k = v < 800 ? 0 : v >= 811 && v <= 865 ? 1 : v >= 911 && v <= 965 ? 2 : v == 999 ? 3 : -1;
    if (k == cls) {
      sp = &c;
      break;
    }
  }
  // One code per class, used when the catalogue has no entry in it; the sponsor's name is then
  // left empty.
  static const char* const fallbackCodes[] = {"360", "811", "911", "999"};
  s.xxjbz = sp ? sp->code : fallbackCodes[cls];
  // Shortened before xxjbzname is put together, so the register and the table headers show the
  // same text.
  s.sponsorName = sp ? std::string(text::cut(sp->name, 26)) : "";
  s.xxjbzname = s.xxjbz + s.sponsorName;
  s.priv = s.xxjbz == "999";
  static const char* const suffixes[6][3] = {
      {"职业技术学校", "中等职业学校", "职业教育中心"},
      {"中等专业学校", "工业学校", "卫生学校"},
      {"师范学校", "幼儿师范学校", "师范学校"},
      {"成人中等专业学校", "职工中等专业学校", "成人中等专业学校"},
      {"职业高级中学", "职业中学", "职业高级中学"},
      {"职业培训学校", "技能培训中心", "职业培训学校"}};
  static const char* const brands[] = {"华信", "新华", "博文", "育才",
                                       "启航", "英才", "明德", "东方"};
  std::string name = countyName;
  // Private schools take a brand and only they make this draw. Public ones take the serial from
  // their code, so serial 12 gives 第十二, and the first in a county has no number.
  if (s.priv)
    name += g(brands[r.range(0, 7)]);
  else if (serial > 1)
    name += g(("第" + chineseNumber(serial % 100)).c_str());
  // Also decides the classes of a type 71 school below, where 1 means 工业学校 and 2 means 卫生学校;
  // moving names within that row would change what such schools teach.
  int suffix = static_cast<int>(r.range(0, 2));
  name += g(suffixes[type][suffix]);
  // What the school teaches follows its kind: a health school health, a normal school education
  // and the arts, the others a few classes of their own.
  if (s.bxlx == "72") {
    s.classes = {16, 14};
  } else if (s.bxlx == "71" && suffix == 2) {
    s.classes = {10};
  } else if (s.bxlx == "71" && suffix == 1) {
    s.classes = {5, 6, 8, 9};
  } else {
    static const std::vector<int> common{5, 9, 12, 8, 13, 10, 1, 14, 4, 11};
    // Two to four draws that may repeat a class. A repeat has no effect, because makeStudents only
    // asks whether a class is in the list.
    int n = static_cast<int>(r.range(2, 4));
    for (int i = 0; i < n; ++i)
      s.classes.push_back(common[static_cast<std::size_t>(r.range(0, 9))]);
  }
  s.xxmc = std::string(text::cut(name, 40));
  std::string addr = prov ? prov->name : "";
  // For a code whose third and fourth digits are 00 the prefecture lookup returns the province
  // itself; comparing the pointers keeps its name from appearing twice.
  if (pref && !genericPrefectureName(pref->name) && pref != prov) addr += pref->name;
  addr += countyName + roadAddress(r);
  s.xxdz = std::string(text::cut(addr, 60));
  s.yzbm = postPrefix(code.substr(0, 2)) + twoDigits(static_cast<int>(r.range(0, 99))) +
           twoDigits(static_cast<int>(r.range(0, 99)));
  // Drawn once and used for both numbers, so telephone and fax share an area code.
  std::string area = areaCode(r, code.substr(0, 2));
  s.lxdh = phone(r, area);
  s.czdh = phone(r, area);
  s.zydz = "www.zx" + code + ".edu.cn";
  s.dzxx = "zx" + code + "@163.com";
  s.tbrdzxx = "tb" + code + "@126.com";
  s.xxxz = personName(r);
  s.tbr = personName(r);
  int loc = static_cast<int>(r.pick({450, 400, 150}));
  static const char* const locs[] = {"1城市", "2县镇", "3农村"};
  s.xxszd = g(locs[loc]);
  // Type 70 gives "17010" for a public school and "17020" for a private one.
  s.xz = "1" + s.bxlx + (s.priv ? "20" : "10");
  s.jgdm = "36" + code.substr(0, 2) + digits(r, 6);
  return s;
}

// The register keeps the full names with their codes in front. Fields are looked up by name for
// each school, so the order of this list does not matter.
void putRegister(dbf::Table& t, const School& s) {
  std::size_t row = t.appendBlank();
  const std::pair<const char*, const std::string*> f[] = {
      {"xxdm", &s.xxdm},         {"xxmc", &s.xxmc}, {"xxqhm", &s.xxqhm},
      {"xxdz", &s.xxdz},         {"yzbm", &s.yzbm}, {"lxdh", &s.lxdh},
      {"czdh", &s.czdh},         {"zydz", &s.zydz}, {"dzxx", &s.dzxx},
      {"tbrdzxx", &s.tbrdzxx},   {"xxxz", &s.xxxz}, {"tbr", &s.tbr},
      {"bxlxname", &s.bxlxname}, {"bxlx", &s.bxlx}, {"xxjbzname", &s.xxjbzname},
      {"xxjbz", &s.xxjbz},       {"xz", &s.xz},     {"xxszd", &s.xxszd},
      {"jgdm", &s.jgdm}};
  for (const auto& [name, value] : f) t.setText(row, t.field(name), *value);
}

// Hundredths of a unit: base units times lo..hi per mille.
i64 cents(Rng& r, i64 base, int loPm, int hiPm) { return base * r.range(loPm, hiPm) / 10; }

}  // namespace

// ---- Layout ----

const std::vector<std::string>& setTables() {
  // generateSchools creates one table per name and fetches most of them with at, which throws if a
  // name it writes to is missing from this list.
  static const std::vector<std::string> v{
      "zjj11", "zjj21", "zjj22", "zjj231", "zjj232", "zjj24",  "zjj25",  "zjj26", "zjj31", "zjj32",
      "zjj33", "zjj34", "zjj35", "zjj36",  "zjj37",  "zjj411", "zjj412", "zjj42", "zjj91"};
  return v;
}

// Reads the shipped divisions, gives each province its number of schools and scatters these over
// its counties. The outcome is codes_, sorted, which the rest of the generator takes as the list
// of schools.
CountryLayout::CountryLayout(const CountryConfig& cfg) : cfg_(cfg) {
  model::TextTable div =
      model::parseTextTable(model::shippedFile("divisions.txt"), "divisions.txt");
  int cc = div.column("code"), cn = div.column("name"), cl = div.column("level");
  for (const auto& row : div.rows) {
    Division d;
    d.code = row[static_cast<std::size_t>(cc)];
    d.name = text::fromUtf8(row[static_cast<std::size_t>(cn)]);
    d.level = std::atoi(row[static_cast<std::size_t>(cl)].c_str());
    // Keeps a position instead of an address, because divisions_ is still growing and may move its
    // elements.
    byCode_[d.code] = divisions_.size();
    divisions_.push_back(std::move(d));
  }
  std::vector<const Division*> provinces;
  for (const Division& d : divisions_)
    if (d.level == 2) provinces.push_back(&d);
  std::sort(provinces.begin(), provinces.end(), [](auto* a, auto* b) { return a->code < b->code; });
  // One school is set aside for each province before sharing out, so a smaller number would leave
  // a negative rest.
  if (cfg_.schools < static_cast<int>(provinces.size()))
    throw Error("at least " + std::to_string(provinces.size()) +
                " schools: every province has schools");
  std::vector<int> pw;
  for (auto* p : provinces) pw.push_back(provinceWeight(p->code.substr(0, 2)));
  // Only the rest after one school per province is split by weight; the loop over the counties
  // adds that one back. With 31 provinces and 1000 schools, 969 are split.
  std::vector<i64> perProv = apportion(cfg_.schools - static_cast<i64>(provinces.size()), pw);
  // Number 0 belongs to the layout. Schools use 1 and up and departments start beyond 1000000, so
  // no part disturbs another's draws.
  Rng r(cfg_.seed, 0);
  for (std::size_t i = 0; i < provinces.size(); ++i) {
    std::string p2 = provinces[i]->code.substr(0, 2);
    std::vector<const Division*> counties;
    for (const Division& d : divisions_)
      if (d.level == 4 && d.code.compare(0, 2, p2) == 0) counties.push_back(&d);
    std::sort(counties.begin(), counties.end(), [](auto* a, auto* b) { return a->code < b->code; });
    if (counties.empty()) continue;
    // Some counties have no school, the others a share of their own.
    std::vector<int> cw;
    for (std::size_t k = 0; k < counties.size(); ++k)
      cw.push_back(r.chance(150) ? 0 : static_cast<int>(r.range(1, 10)));
    // If every county drew 0, the first one takes the schools, so that pick below has a weight
    // above 0 to choose from.
    if (std::all_of(cw.begin(), cw.end(), [](int w) { return w == 0; })) cw[0] = 1;
    std::vector<int> count(counties.size(), 0);
    // Places the province's schools one at a time, each in a county picked by weight; a county
    // with weight 0 stays without.
    for (i64 k = 0; k < perProv[i] + 1; ++k) ++count[r.pick(cw)];
    for (std::size_t k = 0; k < counties.size(); ++k)
      for (int s = 1; s <= count[k]; ++s) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "%04d", s);
        // The serial starts at 1 in each county and is padded to four places, so the codes sort by
        // county and then by serial: "1101050003" is the third school of its county.
        codes_.push_back(counties[k]->code.substr(0, 6) + serial);
      }
  }
  // The prefix searches use lower_bound and need this order, and generateSchools takes a school's
  // place in it as its Rng number.
  std::sort(codes_.begin(), codes_.end());
}

// Null for an unknown code. The pointer leads into the layout and is good only as long as the
// layout lives.
const Division* CountryLayout::division(const std::string& code) const {
  auto it = byCode_.find(code);
  return it == byCode_.end() ? nullptr : &divisions_[it->second];
}

// In sorted order the codes with one prefix stand side by side, so the search jumps to the first
// and counts until one no longer fits.
std::size_t CountryLayout::schoolsIn(const std::string& prefix) const {
  auto lo = std::lower_bound(codes_.begin(), codes_.end(), prefix);
  std::size_t n = 0;
  for (auto it = lo; it != codes_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) ++n;
  return n;
}

// ---- Catalogues ----

std::vector<Catalogues::Specialty> standInSpecialties() {
  // In the order of the class numbers, which must match the rows of ownSpecialtyName. Every code
  // ends in "99", so makeStudents treats them all as catch-all codes and gives them concrete names
  // from there.
  static const char* const classes[] = {
      "农林牧渔类", "资源环境类", "能源与新能源类",   "土木水利类", "加工制造类",
      "石油化工类", "轻纺食品类", "交通运输类",       "信息技术类", "医药卫生类",
      "休闲保健类", "财经商贸类", "旅游服务类",       "文化艺术类", "体育与健身类",
      "教育类",     "司法服务类", "公共管理与服务类", "其他"};
  std::vector<Catalogues::Specialty> v;
  for (int i = 0; i < 19; ++i) v.push_back({twoDigits(i + 1) + "99", g(classes[i])});
  return v;
}

// Each naming table may be absent, and its part of the result then stays empty. The generator
// copes: captions stay blank, sponsors fall back to fixed codes, and specialties are replaced by
// the built-in classes.
Catalogues loadCatalogues(const model::Installation& inst) {
  Catalogues c;
  auto open = [&](const char* name) -> std::optional<dbf::Table> {
    if (!inst.io().exists(model::tableFile(inst, name))) return std::nullopt;
    return model::openTable(inst, name);
  };
  if (auto t = open("bhzjj")) {
    int ft = t->field("tabcode"), fb = t->field("bh"), fn = t->field("bhname");
    t->forEachLive([&](std::size_t r) {
      // Both halves are trimmed, because fields are padded and putRow looks up the bare form, such
      // as "zjj31|08".
      std::string key =
          std::string(text::trim(t->text(r, ft))) + "|" + std::string(text::trim(t->text(r, fb)));
      c.captions[key] = std::string(t->text(r, fn));
    });
  }
  if (auto t = open("zzzydm")) {
    int fc = t->field("zydmcode"), fn = t->field("zydmname");
    std::set<std::string> seen;
    t->forEachLive([&](std::size_t r) {
      std::string code(text::trim(t->text(r, fc)));
      // Tests the length before looking at the first four characters, so short or non-numeric
      // codes are passed over without reading beyond their end.
      if (code.size() < 4 || !std::all_of(code.begin(), code.begin() + 4,
                                          [](char ch) { return ch >= '0' && ch <= '9'; }))
        return;
      int cls = std::atoi(code.substr(0, 2).c_str());
      // Keeps classes 1 to 19, the range ownSpecialtyName and the zjj35 rows are made for, and one
      // entry per four-digit code. The insertion comes last, so a code refused for another reason
      // is not recorded as seen.
      if (cls < 1 || cls > 19 || code.substr(2, 2) == "00" ||
          !seen.insert(code.substr(0, 4)).second)
        return;
      c.specialties.push_back(
          {code.substr(0, 4), std::string(text::cut(text::trim(t->text(r, fn)), 60))});
    });
  }
  if (c.specialties.empty()) {
    c.specialties = standInSpecialties();
    // Tells the caller that the specialties do not come from the installation's own catalogue.
    c.standInSpecialties = true;
  }
  if (auto t = open("xxjbz")) {
    int fc = t->field("xxjbz"), fn = t->field("xxjbzname");
    t->forEachLive([&](std::size_t r) {
      c.sponsors.push_back(
          {std::string(text::trim(t->text(r, fc))), std::string(text::trim(t->text(r, fn)))});
    });
  }
  if (auto t = open("bxlxcode")) {
    int fc = t->field("bxlx"), fn = t->field("bxlxname");
    t->forEachLive([&](std::size_t r) {
      c.typeNames[std::string(text::trim(t->text(r, fc)))] =
          std::string(text::trim(t->text(r, fn)));
    });
  }
  return c;
}

// Null when the set has no such table. The pointer leads into the set and follows its lifetime.
dbf::Table* GeneratedTables::find(const std::string& name) {
  for (auto& [n, t] : tables)
    if (n == name) return &t;
  return nullptr;
}

// ---- Departments ----

void fillDepartments(dbf::Table& t, const CountryLayout& lay) {
  // Fills in rows that are already there, going by their distcode, and adds none. Codes must have
  // at least four characters, as the level test below cuts at position 4 and substr throws beyond
  // the end.
  int fc = t.field("distcode"), fy = t.field("yzbm"), fa = t.field("xxdz"), fp = t.field("lxdh"),
      fe = t.field("dzxx"), fh = t.field("xxxz"), ft = t.field("tbr"), fx = t.field("xz");
  t.forEachLive([&](std::size_t row) {
    std::string code(text::trim(t.text(row, fc)));
    // Numbered by the department's code, so its data does not depend on the order of the rows. A
    // ten-digit code is below the modulus and passes through unchanged; the offset keeps clear of
    // the small numbers used for schools.
    Rng r(lay.config().seed, 1000000 + std::strtoull(code.c_str(), nullptr, 10) % 100000000000ULL);
    const Division* d = lay.division(code);
    // The tests run from the widest area to the narrowest, and the order matters: a province's
    // code also ends in the six zeros that mark a prefecture.
    int level = code == "0000000000"           ? 1
                : code.substr(2) == "00000000" ? 2
                : code.substr(4) == "000000"   ? 3
                                               : 4;
    std::string addr;
    if (level == 1) {
      addr = g("首都西城区大木仓胡同") + std::to_string(r.range(1, 99)) + g("号");
    } else {
      const Division* prov = lay.division(code.substr(0, 2) + "00000000");
      const Division* pref = lay.division(code.substr(0, 4) + "000000");
      addr = prov ? prov->name : "";
      if (level >= 3 && pref && !genericPrefectureName(pref->name)) addr += pref->name;
      if (level == 4 && d) addr += d->name;
      addr += roadAddress(r);
    }
    t.setText(row, fy,
              level == 1 ? "100816"
                         : postPrefix(code.substr(0, 2)) +
                               twoDigits(static_cast<int>(r.range(0, 99))) + "00");
    t.setText(row, fa, std::string(text::cut(addr, 60)));
    t.setText(row, fp, phone(r, level == 1 ? "010" : areaCode(r, code.substr(0, 2))));
    t.setText(row, fe, "jyj" + code.substr(0, 6) + "@edu.cn");
    t.setText(row, fh, personName(r));
    t.setText(row, ft, personName(r));
    t.setText(row, fx, std::to_string(level) + "0000");
  });
}

// ---- Schools ----

GeneratedTables generateSchools(const CountryLayout& lay, const Catalogues& cat,
                                const std::string& prefix) {
  // Every table is created even if the prefix matches no school, so the caller gets the full set,
  // possibly without rows.
  GeneratedTables out;
  for (const std::string& name : setTables())
    out.tables.emplace_back(name, dbf::Table(model::tableDecl(name).structure));
  // Each Out keeps the address of its table, so all tables must be in the set before this point
  // and none may be added later. zjj11 and zjj21 have their own writers and are left out.
  std::map<std::string, Out> outs;
  for (auto& [name, t] : out.tables)
    if (name != "zjj11" && name != "zjj21") outs.emplace(name, makeOut(t, name));
  dbf::Table& reg = *out.find("zjj11");
  dbf::Table& t21 = *out.find("zjj21");
  const auto& codes = lay.schoolCodes();
  auto first = std::lower_bound(codes.begin(), codes.end(), prefix);
  // Visits only the run of codes that start with prefix; the sorted list lets it stop at the first
  // that does not.
  for (auto it = first; it != codes.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) {
    const std::string& code = *it;
    // The number is counted from the start of the whole list, not from the first match, so a
    // school comes out the same whether its county or the entire country is generated.
    Rng r(lay.config().seed, 1 + static_cast<std::uint64_t>(it - codes.begin()));
    int serial = std::atoi(code.substr(6).c_str());
    School s = makeSchool(code, serial, lay, cat, r);
    putRegister(reg, s);
    ++out.schools;

    // Students by specialty.
    Students st = makeStudents(s, cat, r);
    writeZjj21(t21, s, st);
    // Short forms for the sums of category c. They may be indexed only after has(c), because the
    // rows of other categories are empty.
    auto T = [&](int c) -> const Row& { return st.total[static_cast<std::size_t>(c)]; };
    auto F = [&](int c) -> const Row& { return st.female[static_cast<std::size_t>(c)]; };
    auto has = [&](int c) { return st.has[static_cast<std::size_t>(c)]; };

    // zjj22: by age, women and men apart.
    {
      Out& o = outs.at("zjj22");
      std::array<Row, 15> rows;
      for (auto& row : rows) row = Row(10, 0);
      for (int c = 1; c <= 6; ++c) {
        if (!has(c)) continue;
        i64 fem = F(c)[5], all = T(c)[5];
        // Women and men are split by age with weights drawn separately, and the total is their
        // sum, so no age group can hold more women than students.
        std::vector<i64> fa = apportion(fem, ageWeights(c, r));
        std::vector<i64> ma = apportion(all - fem, ageWeights(c, r));
        Row tot(10, 0), fr(10, 0);
        for (int a = 0; a < 9; ++a) {
          fr[static_cast<std::size_t>(a + 1)] = fa[static_cast<std::size_t>(a)];
          tot[static_cast<std::size_t>(a + 1)] =
              fa[static_cast<std::size_t>(a)] + ma[static_cast<std::size_t>(a)];
        }
        fr[0] = fem;
        tot[0] = all;
        // Category c fills rows 2c + 1 and 2c + 2, so 1 goes to rows 3 and 4 and 6 to rows 13 and
        // 14. Rows 1 and 2 gather all categories.
        rows[static_cast<std::size_t>(2 * c + 1)] = tot;
        rows[static_cast<std::size_t>(2 * c + 2)] = fr;
        rows[1] = add(rows[1], tot);
        rows[2] = add(rows[2], fr);
      }
      for (int b = 1; b <= 14; ++b) putRow(o, s, cat, b, rows[static_cast<std::size_t>(b)]);
    }

    // zjj231 and zjj232: the year's movements, for the women and the men apart.
    std::array<Row, 13> moves;
    for (auto& m : moves) m = Row(16, 0);
    std::array<i64, 7> suspendedWithdrawn{};
    for (int c = 1; c <= 6; ++c) {
      if (!has(c)) continue;
      // The women come first, from F directly; the men are T minus F. Each is balanced on its own,
      // so their sum balances too.
      for (int fem = 1; fem >= 0; --fem) {
        const Row& src = fem ? F(c) : T(c);
        i64 onRoll = src[5] - (fem ? 0 : F(c)[5]);
        i64 enrol = src[2] - (fem ? 0 : F(c)[2]);
        i64 graduated = src[0] - (fem ? 0 : F(c)[0]);
        i64 stay = onRoll - enrol;  // never negative: enrolment is part of the first year
        Row m(16, 0);
        m[2] = enrol;
        m[7] = graduated;
        m[8] = floorPm(stay, r.range(0, 20));   // completed without graduating
        m[9] = floorPm(stay, r.range(0, 20));   // suspended
        m[10] = floorPm(stay, r.range(0, 30));  // withdrew
        m[11] = floorPm(stay, r.range(0, 3));   // expelled
        m[12] = r.chance(30) && stay > 200 ? 1 : 0;
        m[13] = floorPm(stay, r.range(0, 20));    // transferred out
        m[14] = floorPm(stay, r.range(0, 10));    // other
        // Those coming back or in are limited by those who left in the same way. This keeps the
        // opening number worked out below from falling under 0.
        m[3] = floorPm(m[9], r.range(0, 1000));   // back after suspension
        m[4] = floorPm(m[13], r.range(0, 1000));  // transferred in
        m[5] = floorPm(m[14], r.range(0, 1000));  // other increase
        m[1] = m[2] + m[3] + m[4] + m[5];
        m[6] = 0;
        for (int k = 7; k <= 14; ++k) m[6] += m[static_cast<std::size_t>(k)];
        m[15] = onRoll;
        // The opening number is worked backwards from the closing one: 300 on roll, 110 gained and
        // 100 lost give 290. The closing number is fixed because it has to match zjj21.
        m[0] = m[15] - m[1] + m[6];
        // Row 2c holds the women alone, while row 2c - 1 gathers both passes and so holds
        // everyone.
        if (fem) moves[static_cast<std::size_t>(2 * c)] = m;
        moves[static_cast<std::size_t>(2 * c - 1)] =
            add(moves[static_cast<std::size_t>(2 * c - 1)], m);
      }
      // Taken from the row for both sexes, so the total in zjj232 equals the two columns it
      // explains in zjj231.
      suspendedWithdrawn[static_cast<std::size_t>(c)] =
          moves[static_cast<std::size_t>(2 * c - 1)][9] +
          moves[static_cast<std::size_t>(2 * c - 1)][10];
    }
    for (int b = 1; b <= 12; ++b)
      putRow(outs.at("zjj231"), s, cat, b, moves[static_cast<std::size_t>(b)]);
    for (int c = 1; c <= 6; ++c) {
      i64 n = suspendedWithdrawn[static_cast<std::size_t>(c)];
      // Elements of a braced list are evaluated from left to right, so these draws have a fixed
      // order. They are made for absent categories too, where n is 0.
      std::vector<i64> why =
          apportion(n, {static_cast<int>(r.range(10, 30)), static_cast<int>(r.range(10, 40)),
                        static_cast<int>(r.range(20, 50)), static_cast<int>(r.range(0, 5)),
                        static_cast<int>(r.range(10, 30))});
      Row v{n, why[0], why[1], why[2], why[3], why[4]};
      putRow(outs.at("zjj232"), s, cat, c, v);
    }

    // zjj24: Party and League members and the other groups, per category and sex.
    {
      std::array<Row, 9> rows;
      for (auto& row : rows) row = Row(6, 0);
      // Drawn once per school, so the share of minorities is similar across its categories and
      // sexes.
      int minorityPm = static_cast<int>(r.range(0, 150));
      for (int c = 1; c <= 6; ++c) {
        if (!has(c)) continue;
        for (int fem = 1; fem >= 0; --fem) {
          i64 n = fem ? F(c)[5] : T(c)[5] - F(c)[5];
          Row v(6, 0);
          v[0] = floorPm(n, r.range(0, 20));
          // Where the League test asks for it (普通中专, 职业高中) at least 65 percent.
          i64 league =
              (c == 3 || c == 6) ? ceilPm(n, r.range(650, 850)) : floorPm(n, r.range(200, 800));
          // Party and League members are exclusive here: the League gets at most those who are
          // left.
          v[1] = std::min(league, n - v[0]);
          v[2] = floorPm(n, r.range(0, 5));
          v[3] = floorPm(n, r.range(0, 3));
          v[4] = floorPm(n, minorityPm + r.range(0, 30));
          v[5] = floorPm(n, r.range(0, 5));
          rows[static_cast<std::size_t>(c + 2)] = add(rows[static_cast<std::size_t>(c + 2)], v);
          rows[1] = add(rows[1], v);
          if (fem) rows[2] = add(rows[2], v);
        }
      }
      for (int b = 1; b <= 8; ++b)
        putRow(outs.at("zjj24"), s, cat, b, rows[static_cast<std::size_t>(b)]);
    }

    // zjj25: trainees, for a part of the schools.
    {
      std::array<Row, 12> rows;
      for (auto& row : rows) row = Row(4, 0);
      if (r.chance(600)) {
        i64 base = r.range(20, 800);
        // The weights and shares are drawn before the loop over the two measures, so completed and
        // registered trainees are divided in the same proportions.
        std::vector<int> w3{static_cast<int>(r.range(10, 60)), static_cast<int>(r.range(10, 60)),
                            static_cast<int>(r.range(10, 60))};
        std::vector<int> w6{static_cast<int>(r.range(10, 60)), static_cast<int>(r.range(10, 60))};
        std::vector<int> w8{static_cast<int>(r.range(10, 60)), static_cast<int>(r.range(10, 60)),
                            static_cast<int>(r.range(10, 60)), static_cast<int>(r.range(10, 60))};
        int p2 = static_cast<int>(r.range(100, 500)), p6 = static_cast<int>(r.range(300, 1000)),
            p8 = static_cast<int>(r.range(300, 1000));
        int femPm = static_cast<int>(r.range(200, 700));
        for (int measure = 0; measure < 2; ++measure) {  // completed, registered
          i64 n = measure == 0 ? floorPm(base, r.range(500, 950)) : base;
          i64 fem = floorPm(n, femPm);
          for (int sex = 0; sex < 2; ++sex) {  // women, men
            i64 k = sex == 0 ? fem : n - fem;
            // The three kinds in a cover all k trainees, while b and c8 divide only a part of
            // them, so rows 6 to 7 and 8 to 11 need not add up to row 1.
            std::vector<i64> a = apportion(k, w3), b = apportion(floorPm(k, p6), w6),
                             c8 = apportion(floorPm(k, p8), w8);
            std::vector<i64> v(12, 0);
            v[1] = k;
            v[2] = floorPm(k, p2);
            for (int i = 0; i < 3; ++i)
              v[static_cast<std::size_t>(3 + i)] = a[static_cast<std::size_t>(i)];
            for (int i = 0; i < 2; ++i)
              v[static_cast<std::size_t>(6 + i)] = b[static_cast<std::size_t>(i)];
            for (int i = 0; i < 4; ++i)
              v[static_cast<std::size_t>(8 + i)] = c8[static_cast<std::size_t>(i)];
            // Columns come in pairs, total and women: 0 and 1 for completed, 2 and 3 for
            // registered. Both passes add to the total, only the first to the women.
            for (int row = 1; row <= 11; ++row) {
              rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(measure * 2)] +=
                  v[static_cast<std::size_t>(row)];
              if (sex == 0)
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(measure * 2 + 1)] +=
                    v[static_cast<std::size_t>(row)];
            }
          }
        }
      }
      for (int b = 1; b <= 11; ++b)
        putRow(outs.at("zjj25"), s, cat, b, rows[static_cast<std::size_t>(b)]);
    }
    // zjj26: no foreign students (each one is a finding to verify).
    for (int b = 1; b <= 10; ++b) putRow(outs.at("zjj26"), s, cat, b, Row(4, 0));

    // Staff.
    i64 students = 0;
    for (int c = 1; c <= 6; ++c)
      if (has(c)) students += T(c)[5];
    // Reads the class back out of zydm, one entry per specialty with repeats kept, so that
    // teachers are spread according to what the school really offers.
    std::vector<int> classes;
    for (const Specialty& sp : st.specialties)
      classes.push_back(std::atoi(sp.zydm.substr(2, 2).c_str()));
    Staff staff = makeStaff(students, classes, r);
    {
      // zjj31: rows 1-7 all staff, 8-14 those under the appointment system.
      std::array<Row, 15> rows;
      for (auto& row : rows) row = Row(9, 0);
      for (const Person& p : staff.people) {
        titleRows(p, [&](int row) {
          Row& v = rows[static_cast<std::size_t>(row)];
          if (p.group == 9) {
            // Outside teachers appear only in the last column. The return leaves the lambda for
            // this row and not the loop over the people, so their other rows are still counted.
            ++v[8];
            return;
          }
          ++v[static_cast<std::size_t>(p.group - 1)];
          if (p.group <= 6) ++v[1];
          ++v[0];
          if (p.appointed) {
            // Row r has its counterpart for appointed staff at r + 7, so 1 goes with 8 and 7 with
            // 14.
            Row& a = rows[static_cast<std::size_t>(row + 7)];
            ++a[static_cast<std::size_t>(p.group - 1)];
            if (p.group <= 6) ++a[1];
            ++a[0];
          }
        });
      }
      for (int b = 1; b <= 14; ++b)
        putRow(outs.at("zjj31"), s, cat, b, rows[static_cast<std::size_t>(b)]);
    }
    {
      std::array<Row, 8> r32, r34;
      std::array<Row, 18> r33;
      std::array<Row, 25> r35;
      for (auto& row : r32) row = Row(12, 0);
      for (auto& row : r34) row = Row(9, 0);
      for (auto& row : r33) row = Row(6, 0);
      for (auto& row : r35) row = Row(7, 0);
      Row r36[3] = {Row(15, 0), Row(15, 0), Row(15, 0)};
      std::array<Row, 5> r37;
      for (auto& row : r37) row = Row(6, 0);
      for (const Person& p : staff.people) {
        if (p.group == 9) {
          titleRows(p, [&](int row) {
            Row& v = r32[static_cast<std::size_t>(row)];
            ++v[4];
            ++v[p.teach == 0 ? 5 : 6];
            if (p.dual) ++v[7];
          });
          auto deg = [&](int row) {
            ++r33[static_cast<std::size_t>(row)][0];
            ++r33[static_cast<std::size_t>(row)][static_cast<std::size_t>(1 + p.degree)];
          };
          // The outside teachers repeat the pattern of rows 1 to 7 at rows 9 to 15; row 8 lies
          // between them and has another use.
          titleRows(p, [&](int row) { deg(row + 8); });
          if (p.row16) deg(16);
          if (p.row17) deg(17);
          continue;
        }
        // zjj37: all staff (rows 1, 2) and the full-time teachers (rows 3, 4).
        auto mark37 = [&](int row) {
          Row& v = r37[static_cast<std::size_t>(row)];
          if (p.political > 0) ++v[static_cast<std::size_t>(p.political - 1)];
          if (p.overseas) ++v[3];
          if (p.hmt) ++v[4];
          if (p.minority) ++v[5];
        };
        mark37(1);
        if (p.female) mark37(2);
        // From here on only full-time teachers count; the other groups have had their place in
        // rows 1 and 2 of zjj37.
        if (p.group != 3) continue;
        mark37(3);
        if (p.female) mark37(4);
        titleRows(p, [&](int row) {
          Row& v = r32[static_cast<std::size_t>(row)];
          // A teacher is either in columns 0 to 3 or in columns 8 to 11, so columns 0 and 8
          // together give all full-time teachers.
          if (p.teach == 2) {
            ++v[8];
            ++v[static_cast<std::size_t>(9 + p.notTeaching)];
          } else {
            ++v[0];
            ++v[p.teach == 0 ? 1 : 2];
            if (p.dual) ++v[3];
          }
          Row& d = r33[static_cast<std::size_t>(row)];
          ++d[0];
          ++d[static_cast<std::size_t>(1 + p.degree)];
          Row& a = r34[static_cast<std::size_t>(row)];
          ++a[0];
          ++a[static_cast<std::size_t>(1 + p.age)];
        });
        // Row 19 is class 15, 体育与健身类, moved by 4. Its teachers are counted once more in row 8 of
        // zjj33.
        if (p.subject == 19) {
          ++r33[8][0];
          ++r33[8][static_cast<std::size_t>(1 + p.degree)];
        }
        // zjj35: by subject, columns total, women and the five titles; row 2 the women.
        auto mark35 = [&](int row) {
          Row& v = r35[static_cast<std::size_t>(row)];
          ++v[0];
          // Row 2 consists of women only, so its women column is left at 0.
          if (p.female && row != 2) ++v[1];
          ++v[static_cast<std::size_t>(2 + p.title)];
        };
        mark35(1);
        if (p.female) mark35(2);
        mark35(p.subject);
        // Row 4 gathers the subject classes, so row 1 equals rows 3, 4 and 24 together.
        if (p.subject >= 5 && p.subject <= 23) mark35(4);
        // zjj36: the year's additions among today's teachers.
        for (int row = 1; row <= 2; ++row) {
          if (row == 2 && !p.female) break;
          Row& v = r36[row];
          ++v[14];
          if (p.hired == 0) continue;
          ++v[1];
          if (p.hired == 1) {
            ++v[2];
            // Doctorates and masters share one column and bachelors have the next; graduates of a
            // junior college appear only in the count of all graduates hired.
            if (p.degree <= 1) ++v[3];
            if (p.degree == 2) ++v[4];
          } else if (p.hired == 2) {
            ++v[5];
            if (p.fromVocational) ++v[6];
          } else if (p.hired == 3) {
            ++v[7];
            if (p.withinSchool) ++v[8];
          } else {
            ++v[9];
          }
        }
      }
      for (int row = 1; row <= 2; ++row) {
        Row& v = r36[row];
        // Row 1 takes the losses of both sexes, row 2 stops after the women.
        for (int fem = 1; fem >= (row == 1 ? 0 : 1); --fem)
          for (int k = 0; k < 3; ++k) v[static_cast<std::size_t>(11 + k)] += staff.lost[fem][k];
        v[10] = v[11] + v[12] + v[13];
        // Last year's number follows from today's: 50 now, 4 added and 2 lost give 48. The losses
        // must be in v[10] before this line.
        v[0] = v[14] - v[1] + v[10];
      }
      for (int b = 1; b <= 7; ++b)
        putRow(outs.at("zjj32"), s, cat, b, r32[static_cast<std::size_t>(b)]);
      for (int b = 1; b <= 17; ++b)
        putRow(outs.at("zjj33"), s, cat, b, r33[static_cast<std::size_t>(b)]);
      for (int b = 1; b <= 7; ++b)
        putRow(outs.at("zjj34"), s, cat, b, r34[static_cast<std::size_t>(b)]);
      for (int b = 1; b <= 24; ++b)
        putRow(outs.at("zjj35"), s, cat, b, r35[static_cast<std::size_t>(b)]);
      for (int b = 1; b <= 2; ++b) putRow(outs.at("zjj36"), s, cat, b, r36[b]);
      for (int b = 1; b <= 4; ++b)
        putRow(outs.at("zjj37"), s, cat, b, r37[static_cast<std::size_t>(b)]);
    }

    // zjj411: land, books, computers; row 02 (not owned) = 03 (sole use) + 04 (shared).
    i64 size = std::max<i64>(students, 100);
    {
      Out& o = outs.at("zjj411");
      auto leaf = [&](i64 base, bool owned) {
        Row v(12, 0);
        v[0] = cents(r, base, 200000, 600000);   // land: 20 to 60 square metres a student
        // Green land and sports grounds take at most 35 and 25 percent, so together they stay
        // within the land.
        v[1] = v[0] * r.range(150, 350) / 1000;  // green land
        v[2] = v[0] * r.range(100, 250) / 1000;  // sports grounds
        v[3] = base * r.range(15, 40);           // books
        v[4] = v[3] * r.range(20, 100) / 1000;   // added this year
        // Premises that are not owned leave these columns at 0.
        if (owned) {
          v[5] = cents(r, base, 500, 20000);       // digital resources: 0.5 to 20 GB a student
          v[6] = v[5] * r.range(300, 800) / 1000;  // electronic books
          v[11] = r.range(0, 120);                 // online courses
        }
        v[7] = std::max<i64>(1, base * r.range(60, 250) / 1000);  // computers
        v[8] = v[7] * r.range(600, 950) / 1000;
        v[9] = base * r.range(0, 60) / 1000;      // language-laboratory seats
        v[10] = base * r.range(100, 600) / 1000;  // multimedia seats
        return v;
      };
      Row own = leaf(size, true);
      bool rents = r.chance(300);
      Row sole = rents ? leaf(size * r.range(20, 150) / 1000, false) : Row(12, 0);
      // Shared premises occur only at schools that also have premises for sole use, and the second
      // chance is drawn only then.
      Row joint = rents && r.chance(500) ? leaf(size * r.range(20, 100) / 1000, false) : Row(12, 0);
      putRow(o, s, cat, 1, own);
      putRow(o, s, cat, 2, add(sole, joint));
      putRow(o, s, cat, 3, sole);
      putRow(o, s, cat, 4, joint);
    }
    // zjj412: fixed assets in ten thousand yuan (hundredths), information technology.
    {
      Out& o = outs.at("zjj412");
      auto leaf = [&](i64 base) {
        Row v(11, 0);
        // In hundredths: 500 students at 100 give 50000, which is written as 500.00.
        v[0] = base * r.range(30, 150);  // fixed assets: 0.3 to 1.5 (x 10,000 yuan) per student
        v[1] = v[0] * r.range(150, 400) / 1000;  // teaching equipment, at most 40 percent
        v[2] = v[1] * r.range(30, 250) / 1000;   // added this year
        return v;
      };
      Row own = leaf(size);
      own[4] = size * r.range(0, 20);
      own[5] = size * r.range(0, 10);
      own[6] = size * r.range(0, 5);
      // The three parts are drawn first and the total is their sum. Only the school's own row has
      // these columns; leaf leaves them at 0 for rented premises.
      own[3] = own[4] + own[5] + own[6];
      own[7] = r.range(10, 100) * 10;           // bandwidth, Mbps
      own[8] = size * r.range(50, 300) / 1000;  // network points
      own[9] = std::max<i64>(1, size / r.range(30, 80));
      own[10] = r.range(1, 12);
      bool rents = r.chance(300);
      Row sole = rents ? leaf(size * r.range(20, 150) / 1000) : Row(11, 0);
      Row joint = rents && r.chance(500) ? leaf(size * r.range(20, 100) / 1000) : Row(11, 0);
      putRow(o, s, cat, 1, own);
      putRow(o, s, cat, 2, add(sole, joint));
      putRow(o, s, cat, 3, sole);
      putRow(o, s, cat, 4, joint);
    }
    // zjj42: buildings, hundredths of square metres; 01 = 02 + 08 + 09 + 15, 02 = 03..07,
    // 09 = 10..14.
    {
      Out& o = outs.at("zjj42");
      std::array<Row, 16> rows;
      for (auto& row : rows) row = Row(8, 0);
      // Per mille of the floor area by row number. The entries add up to 1000, and the rows that
      // are sums of others, 1, 2 and 9, have 0.
      static const int share[16] = {0, 0, 0, 220, 40, 180, 50, 20, 60, 0, 200, 50, 25, 10, 45, 100};
      i64 area = size * r.range(8, 20);  // square metres of the school
      bool rents = r.chance(300);
      for (int b : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}) {
        i64 base = area * share[b] / 1000;
        Row v(8, 0);
        // Varies each row by a fifth either way and turns square metres into hundredths: a base of
        // 1100 at 1000 per mille is 110000, or 1100.00. The columns that follow are shares of this
        // value.
        v[0] = cents(r, base, 800, 1200);
        v[1] = v[0] * r.range(0, 40) / 1000;  // dangerous
        v[2] = v[0] * r.range(0, 60) / 1000;  // added this year
        v[3] = v[0] * r.range(0, 20) / 1000;  // lent to other units
        v[4] = r.chance(100) ? v[0] * r.range(0, 100) / 1000 : 0;
        if (rents) {
          v[6] = v[0] * r.range(0, 150) / 1000;
          v[7] = v[0] * r.range(0, 100) / 1000;
          v[5] = v[6] + v[7];
        }
        rows[static_cast<std::size_t>(b)] = v;
      }
      // Rows 2 and 9 must be complete before row 1, which adds them up.
      for (int b = 3; b <= 7; ++b) rows[2] = add(rows[2], rows[static_cast<std::size_t>(b)]);
      for (int b = 10; b <= 14; ++b) rows[9] = add(rows[9], rows[static_cast<std::size_t>(b)]);
      for (int b : {2, 8, 9, 15}) rows[1] = add(rows[1], rows[static_cast<std::size_t>(b)]);
      for (int b = 1; b <= 15; ++b) putRow(o, s, cat, b, rows[static_cast<std::size_t>(b)]);
    }
    // zjj91: supplementary data and the school's history.
    {
      Out& o = outs.at("zjj91");
      Row all(11, 0);
      for (int c = 1; c <= 6; ++c)
        if (has(c)) all = add(all, T(c));
      Row v(9, 0);
      v[0] = r.range(1, 30);
      v[1] = floorPm(all[0], r.range(700, 950));
      v[2] = floorPm(all[0], r.range(20, 200));
      v[3] = r.chance(100) ? r.range(1, 3) : 0;
      if (r.chance(250)) {
        int pm = static_cast<int>(r.range(20, 200));
        v[6] = floorPm(all[6], pm);
        v[7] = floorPm(all[7], pm);
        v[8] = floorPm(all[8], pm);
        v[5] = v[6] + v[7] + v[8];
        // Enrolment is held within the first grade of this group, as it is in zjj21.
        v[4] = std::min(v[6], floorPm(all[2], pm));
      }
      std::size_t row = putRow(o, s, cat, 1, v);
      int year = static_cast<int>(r.range(1950, 2005));
      const Division* county = lay.division(code.substr(0, 6) + "0000");
      std::string place = county ? county->name : "";
      // The number of specialties named in the text is the number of specialty rows written to
      // zjj21.
      std::string memo =
          g("学校始建于") + std::to_string(year) + g("年，原名") + place +
          (s.priv ? g("职业培训学校") : g("职业中学")) + g("，") +
          std::to_string(year + r.range(5, 15)) + g("年更为现名。现有专业") +
          std::to_string(st.specialties.size()) + g("个，") +
          (r.chance(400) ? g("是省级重点中等职业学校。") : g("以服务地方经济为办学方向。"));
      o.t->setMemo(row, o.memo, memo);
    }
  }
  return out;
}

}  // namespace velm::bench
