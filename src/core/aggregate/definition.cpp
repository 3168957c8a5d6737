/*
 * Turns the line-based text of the summary definitions into checked Definition values and hands
 * them out by list and code. parseDefinitions reads one block at a time, up to its "end" line;
 * there the defaults are filled in, a family is expanded into one definition per member of its
 * split, and validate must pass before a definition joins the result. A split therefore has to
 * stand in the text before the family that names it. The shipped lists are parsed on first use and
 * kept for the life of the program, so the references and pointers given out stay valid. A breach
 * of the grammar or of a rule throws Error.
 */
#include "core/aggregate/definition.h"

#include <map>
#include <sstream>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/model/shipped.h"

namespace velm::aggregate {
namespace {

// Takes plain digits only, so a sign, a blank or an empty word is refused. The limit of six
// characters keeps the value at or below 999999, which an int holds without overflow. Ranges are
// left to the callers and to validate.
int number(const std::string& s) {
  if (s.empty() || s.size() > 6) throw Error("数字不合法: " + s);
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') throw Error("数字不合法: " + s);
    v = v * 10 + (c - '0');
  }
  return v;
}

// Takes one column word of a rule: "count", a pair "source:bucket", or a range "a-b". A lone
// number is refused, so a single column is written "4-4" or "4:2".
void addColumns(Rule& r, const std::string& w) {
  if (w == "count") {
    r.count = true;
    return;
  }
  std::size_t colon = w.find(':');
  if (colon != std::string::npos) {
    r.columns.push_back({number(w.substr(0, colon)), number(w.substr(colon + 1))});
    return;
  }
  std::size_t dash = w.find('-');
  if (dash == std::string::npos) throw Error("列不合法: " + w);
  int a = number(w.substr(0, dash)), b = number(w.substr(dash + 1));
  if (b < a) throw Error("列不合法: " + w);
  // A range goes on from the bucket column after the last pair, or from 1 when it comes first. So
  // "1:3 5-7" gives 1>3, 5>4, 6>5 and 7>6, and the order of the words in a rule matters.
  int next = r.columns.empty() ? 1 : r.columns.back().bucket + 1;
  for (int s = a; s <= b; ++s) r.columns.push_back({s, next++});
}

// Reads a rule from left to right with one index: the row selection, "->", the bucket, then the
// columns. w[0] is the word "rule" itself, hence the start at 1. Each part calls need before it
// takes a fixed number of words, so a short line throws instead of reading past the end.
Rule parseRule(const std::vector<std::string>& w) {
  Rule r;
  std::size_t i = 1;
  auto need = [&](std::size_t n) {
    if (i + n > w.size()) throw Error("rule 行不完整");
  };
  need(1);
  const std::string& sel = w[i++];
  if (sel == "range") {
    need(2);
    r.select = Select::Range;
    r.lo = w[i++];
    r.hi = w[i++];
  } else if (sel == "bh") {
    need(1);
    r.select = Select::BhIn;
    r.codes = text::split(w[i++], ',');
  } else if (sel == "map") {
    r.select = Select::BhMap;
    // The number of map entries is open, so the arrow ends them. If it is missing, the loop uses
    // up the line and the need(2) after the selection reports it.
    while (i < w.size() && w[i] != "->") {
      std::size_t colon = w[i].find(':');
      if (colon == std::string::npos) throw Error("map 不合法: " + w[i]);
      r.map.emplace_back(w[i].substr(0, colon), number(w[i].substr(colon + 1)));
      ++i;
    }
  } else if (sel == "kind") {
    need(2);
    r.select = Select::ZydmKind;
    r.codes = text::split(w[i++], ',');
    // The word is checked before it is consumed, so the comparison on the next line has only two
    // outcomes: "filled" gives true, "blank" gives false.
    if (w[i] != "filled" && w[i] != "blank") throw Error("kind 后应为 filled 或 blank");
    r.specialtyFilled = w[i++] == "filled";
  } else if (sel == "subject") {
    r.select = Select::Subject;
  } else if (sel == "all") {
    r.select = Select::All;
  } else {
    throw Error("未知的行选择: " + sel);
  }
  need(2);
  if (w[i++] != "->") throw Error("rule 行缺少 ->");
  const std::string& b = w[i++];
  if (b == "value")
    r.bucket = BucketKind::Value;
  else if (b == "subject")
    r.bucket = BucketKind::Subject;
  else if (b == "map")
    r.bucket = BucketKind::Map;
  else if (b == "dims")
    r.bucket = BucketKind::Dims;
  else if (b == "code")
    r.bucket = BucketKind::Code;
  else if (b == "first") {
    need(1);
    r.bucket = BucketKind::FirstChar;
    for (const std::string& p : text::split(w[i++], ',')) {
      std::size_t colon = p.find(':');
      // The key must be exactly one digit, so the colon has to sit at position 1; this also rules
      // out an empty p before p[0] is used as an index. "3:12" sets firstChar[3] to 12.
      if (colon != 1 || p[0] < '0' || p[0] > '9') throw Error("first 不合法: " + p);
      r.firstChar[static_cast<std::size_t>(p[0] - '0')] = number(p.substr(2));
    }
  } else {
    r.bucket = BucketKind::Fixed;
    // Any word that is not one of the bucket names above must be a bucket number, so a misspelt
    // name is reported as a bad number. "if-dims" is accepted only directly after that number;
    // further on it would be read as a column word and refused.
    r.fixed = number(b);
    if (i < w.size() && w[i] == "if-dims") {
      r.ifDims = true;
      ++i;
    }
  }
  // Each of these three tests compares two yes/no answers, so it fails when either half of a pair
  // stands without the other: value with range, map with map, subject with subject. The other
  // selections and buckets combine freely here.
  if ((r.bucket == BucketKind::Value) != (r.select == Select::Range))
    throw Error("value 只用于 range");
  if ((r.bucket == BucketKind::Map) != (r.select == Select::BhMap)) throw Error("map 须成对使用");
  if ((r.bucket == BucketKind::Subject) != (r.select == Select::Subject))
    throw Error("subject 须成对使用");
  for (; i < w.size(); ++i) addColumns(r, w[i]);
  // A rule that only counts is complete without columns; one with neither would add nothing to its
  // bucket.
  if (r.columns.empty() && !r.count) throw Error("rule 行没有列");
  return r;
}

// Reads "value:target". The last colon is the separator, so the value may contain colons itself.
// "<30:1" becomes Below 30, "30-39:2" Between 30 and 39, and "5:3" Equal to 5, each with its
// target after the colon. The bounds stay text, and "<" is tested first, so a dash after it
// belongs to the bound.
DimClass parseClass(const std::string& w) {
  std::size_t colon = w.rfind(':');
  if (colon == std::string::npos) throw Error("分类不合法: " + w);
  DimClass c;
  c.target = number(w.substr(colon + 1));
  std::string v = w.substr(0, colon);
  if (!v.empty() && v[0] == '<') {
    c.kind = DimClass::Below;
    c.a = v.substr(1);
  } else if (std::size_t dash = v.find('-'); dash != std::string::npos) {
    c.kind = DimClass::Between;
    c.a = v.substr(0, dash);
    c.b = v.substr(dash + 1);
  } else {
    c.kind = DimClass::Equal;
    c.a = v;
  }
  return c;
}

// Reads "first-last/step". The step is cut off first so that the rest is a plain range: "3-9/2"
// gives first 3, last 9, step 2, and "5" gives first and last 5 with the step OutputRule starts
// with.
OutputRule parseRow(const std::string& w) {
  OutputRule r;
  std::string s = w;
  std::size_t slash = s.find('/');
  if (slash != std::string::npos) {
    r.step = number(s.substr(slash + 1));
    s = s.substr(0, slash);
  }
  std::size_t dash = s.find('-');
  if (dash != std::string::npos) {
    r.first = number(s.substr(0, dash));
    r.last = number(s.substr(dash + 1));
  } else {
    r.first = r.last = number(s);
  }
  // A step below 1 would never move forward, and the upper bound keeps the row's bucket numbers
  // inside the bucket array.
  if (r.step < 1 || r.first < 1 || r.last < r.first || r.last > kMaxBuckets)
    throw Error("输出行不合法: " + w);
  return r;
}

// One member of a family: the number is appended to the family's code, the words go into the title
// and the no-data line, and the values become the filter of its sources.
struct SplitMember {
  int digit;
  std::vector<std::string> values;  // empty: no filter
  std::string words;
};
struct Split {
  std::string field;
  std::vector<SplitMember> members;
};

std::string noData(const std::string& src, const std::string& words, const std::string& code) {
  return src + " 表中无" + words + "数据，生成后的" + code + "表为空!.";
}

// A word "a:b" maps a to b, and a word without a colon maps the name to itself. `from` lets a
// caller skip the keyword at the head of the line.
std::vector<FieldMap> fieldMaps(const std::vector<std::string>& w, std::size_t from) {
  std::vector<FieldMap> out;
  for (std::size_t i = from; i < w.size(); ++i) {
    std::size_t colon = w[i].find(':');
    if (colon == std::string::npos)
      out.push_back({w[i], w[i]});
    else
      out.push_back({w[i].substr(0, colon), w[i].substr(colon + 1)});
  }
  return out;
}

// The school edition's header and lines, which its definitions do not repeat.
void schoolDefaults(Definition& d) {
  const std::string tail = " ]代码及相关信息方可生成正确综表!.";
  if (d.kind == DefKind::Cover) {
    const std::string rest = " yzbm xxdz:dwdz lxdh dzxx xxxz:dwfzr tbr xz";
    d.stamp.fields = fieldMaps(text::words("distcode:provcode distname:provname" + rest), 0);
    d.stamp.schoolFields = fieldMaps(text::words("xxdm:provcode xxmc:provname" + rest), 0);
    d.stamp.blank = {"yzbm", "xxdz"};
    d.stamp.missingLine = "请在主管代码表中输入[<level>" + tail;
    d.stamp.schoolMissingLine = "请在学校代码表中输入[<level>" + tail;
    d.keyTable = "zjj231";
    d.keyRow = KeyRow::First;
    d.titleIndent = 30;
  } else {
    d.stamp.fields = {{"distcode", "provcode"}, {"distname", "provname"}, {"xz", "xz"}};
    d.stamp.schoolFields = {{"xxdm", "provcode"}, {"xxmc", "provname"}, {"xz", "xz"}};
    d.stamp.missingLine = "请在主管代码库中输入[<level>" + tail;
    d.stamp.schoolMissingLine = "请在学校代码库中输入[<level>" + tail;
  }
  d.titleText = "<code>->数 据 汇 总 报 告";
}

// The checks that hold for every definition, whatever the file says.
void validate(const Definition& d) {
  auto fail = [&](const std::string& what) { throw Error(d.code + ": " + what); };
  if (d.kind == DefKind::Cover) {
    if (d.keyTable.empty()) fail("封面没有 key 表");
    return;
  }
  if (d.k < 1 || d.k > kMaxColumns) fail("k 不合法");
  if (d.labelSlots < 1 || d.labelSlots > kMaxSlots) fail("slots 不合法");
  if (d.sources.empty()) fail("没有来源表");
  if (d.byCode()) {
    // One row per code met: no fixed rows, and every rule of the one source buckets by code.
    if (d.sources.size() != 1 || !d.rows.empty() || !d.dims.empty() || !d.derived.empty())
      fail("code 只用于单一来源、无 rows、dim 与 derive 的综表");
    for (const Rule& r : d.sources[0].rules)
      if (r.bucket != BucketKind::Code) fail("code 须用于每条 rule");
    return;
  }
  // Reached only by definitions with fixed rows, since the by-code ones have returned above. The
  // output rows may not outnumber the label slots.
  if (d.rows.empty() || d.n() > d.labelSlots) fail("输出行数不合法");
  bool hasDimsRule = false;
  for (const Source& s : d.sources)
    for (const Rule& r : s.rules) {
      // Bucket columns and bucket numbers index the fixed arrays of Buckets, so a number out of
      // range has to stop here and not during a run.
      for (const ColumnPair& c : r.columns)
        if (c.bucket < 1 || c.bucket > kMaxColumns || c.source < 1) fail("列号不合法");
      if (r.bucket == BucketKind::Fixed && (r.fixed < 1 || r.fixed > kMaxBuckets))
        fail("桶号不合法");
      for (const auto& [code, b] : r.map)
        if (b < 1 || b > kMaxBuckets) fail("桶号不合法");
      // Counting depends on the dims just as the dims bucket and if-dims do, so a rule with
      // "count" also needs at least one dim.
      if (r.bucket == BucketKind::Dims || r.ifDims || r.count) hasDimsRule = true;
    }
  if (hasDimsRule && d.dims.empty()) fail("规则用到 dims 但没有 dim");
  if (!d.dimsBoth && d.dims.size() != 2) fail("dims column 需要两个 dim");
  for (const Derived& x : d.derived) {
    if (x.column < 1 || x.column > kMaxColumns) fail("derive 列号不合法");
    for (int c : x.sumOf)
      if (c < 1 || c > kMaxColumns) fail("derive 列号不合法");
  }
}

}  // namespace

// One by-code rule is enough to answer true; validate then demands that all the rules are of that
// kind.
bool Definition::byCode() const {
  for (const Source& s : sources)
    for (const Rule& r : s.rules)
      if (r.bucket == BucketKind::Code) return true;
  return false;
}

// The primary source is the first one in the text, so the order of the source lines carries
// meaning. The static empty string gives the reference something lasting to point at when there
// are no sources.
const std::string& Definition::primary() const {
  static const std::string none;
  return sources.empty() ? none : sources.front().table;
}

// A small state machine: outside a block only an opening line is accepted, inside one the lines
// fill `cur` or the current split until "end". Blocks do not nest. The definitions come out in
// text order, family members in the order of their split.
std::vector<Definition> parseDefinitions(std::string_view text, const std::string& name) {
  std::vector<Definition> out;
  std::map<std::string, Split> splits;
  // The block being read.
  enum class Block { None, Split, Summary, Family, Cover } block = Block::None;
  Definition cur;
  std::string splitName, familySplit, nodataSource, nodataWords;
  bool haveN = false, noDataGiven = false;
  int n = 0;

  // The generator's name and the captions' table code follow the code unless the file names them.
  auto names = [](Definition& d) {
    if (d.program.empty()) d.program = "gen" + d.code;
    if (d.labels.empty()) d.labels = d.code;
  };
  // Completes the block at its "end" line, when all its lines are known, so defaults may depend on
  // lines given in any order.
  auto finish = [&]() {
    // A family waits with its names until each member has its own code. Named here, all members
    // would share the stem's: stem "ab" with digit 3 must give "genab3", not "genab".
    if (block != Block::Family) names(cur);
    if (block == Block::Cover) {
      if (!noDataGiven) cur.noDataLine = noData(cur.keyTable, "", cur.code);
      validate(cur);
      out.push_back(cur);
      return;
    }
    if (!haveN && cur.rows.empty() && !cur.byCode()) throw Error("缺少 n 或 rows");
    // "n 3" is short for the rows 1, 2 and 3, each taking the bucket of its own number. Explicit
    // rows win over n. A by-code definition must give neither, because validate refuses it once it
    // has rows.
    if (haveN && cur.rows.empty())
      for (int i = 1; i <= n; ++i) cur.rows.push_back({i, i, 1});
    std::string src = nodataSource.empty() ? cur.primary() : nodataSource;
    if (block == Block::Summary) {
      if (!noDataGiven) cur.noDataLine = noData(src, nodataWords, cur.code);
      validate(cur);
      out.push_back(cur);
      return;
    }
    auto it = splits.find(familySplit);
    if (it == splits.end()) throw Error("未知的分类: " + familySplit);
    const std::string stem = cur.code, title = cur.title;
    for (const SplitMember& m : it->second.members) {
      // Each member starts from a fresh copy, so the filter and code of one do not leak into the
      // next.
      Definition d = cur;
      d.code = stem + std::to_string(m.digit);
      d.title = title + "（" + m.words + "）";
      // The member's filter goes on every source, not just the primary one. A member without
      // values keeps the sources unfiltered, and its no-data line then uses the family's
      // nodata-words.
      if (!m.values.empty())
        for (Source& s : d.sources) s.filter = Filter{it->second.field, m.values};
      d.noDataLine = noData(src, m.values.empty() ? nodataWords : m.words, d.code);
      names(d);
      validate(d);
      out.push_back(std::move(d));
    }
  };

  text::LineFile file(text, name);
  for (const text::Line& line : file.lines()) {
    try {
      std::vector<std::string> w = text::words(line.text, text::Quotes::Double);
      const std::string& key = w[0];
      if (block == Block::None) {
        if (key == "split" && w.size() == 3) {
          block = Block::Split;
          splitName = w[1];
          // Checked before the field is stored, since operator[] would otherwise reopen the
          // earlier split and add the new members to it.
          if (splits.count(splitName)) throw Error("分类重复: " + splitName);
          splits[splitName].field = w[2];
        } else if ((key == "summary" && w.size() == 3) || (key == "family" && w.size() == 4) ||
                   (key == "cover" && w.size() == 3)) {
          block = key == "summary" ? Block::Summary : key == "cover" ? Block::Cover : Block::Family;
          // A fresh Definition and the resets below keep settings of the previous block from
          // carrying over.
          cur = Definition{};
          cur.kind = block == Block::Cover ? DefKind::Cover : DefKind::Engine;
          cur.code = w[1];
          cur.title = w[2];
          schoolDefaults(cur);
          noDataGiven = false;
          familySplit = key == "family" ? w[3] : "";
          nodataSource.clear();
          nodataWords.clear();
          haveN = false;
          n = 0;
        } else {
          throw Error("未知的行");
        }
        continue;
      }
      // Tested ahead of the block's own lines, so "end" closes every kind of block. A split is
      // already complete in the map and needs no finishing.
      if (key == "end") {
        if (block != Block::Split) finish();
        block = Block::None;
        continue;
      }
      if (block == Block::Split) {
        if (w.size() != 3) throw Error("分类行应为: 序号 值 类别名");
        SplitMember m{number(w[0]), {}, w[2]};
        // "-" stands for no filter, which leaves the list of values empty; otherwise the values
        // are separated by commas.
        if (w[1] != "-") m.values = text::split(w[1], ',');
        splits[splitName].members.push_back(m);
        continue;
      }
      // The header, lines and names of a definition that are not the school edition's.
      if (key == "edition" && w.size() == 2 && w[1] == "training") {
        // Takes back the school parts that schoolDefaults filled in. The other defaults stay until
        // a line of the block replaces them.
        cur.stamp.edition = model::Edition::Training;
        cur.stamp.schoolFields.clear();
        cur.stamp.schoolMissingLine.clear();
      } else if (key == "program" && w.size() == 2)
        cur.program = w[1];
      else if (key == "labels" && w.size() == 2)
        cur.labels = w[1];
      else if (key == "key" && (w.size() == 2 || w.size() == 3) &&
               (w.back() == "first" || w.back() == "last")) {
        cur.keyRow = w.back() == "first" ? KeyRow::First : KeyRow::Last;
        // The two-word form changes only which row is used and leaves the key table as it was.
        if (w.size() == 3) cur.keyTable = w[1];
      } else if (key == "stamp" && w.size() >= 2)
        cur.stamp.fields = fieldMaps(w, 1);
      else if (key == "blank") {
        cur.stamp.blank.assign(w.begin() + 1, w.end());
      } else if (key == "missing-line" && w.size() == 2)
        cur.stamp.missingLine = w[1];
      else if (key == "nodata-line" && w.size() == 2) {
        cur.noDataLine = w[1];
        noDataGiven = true;
      } else if (key == "title" && w.size() == 3) {
        cur.titleIndent = number(w[1]);
        cur.titleText = w[2];
      } else if (block == Block::Cover) {
        throw Error("未知的行");
      } else if (key == "k" && w.size() == 2)
        cur.k = number(w[1]);
      else if (key == "slots" && w.size() == 2)
        cur.labelSlots = number(w[1]);
      else if (key == "n" && w.size() == 2) {
        haveN = true;
        n = number(w[1]);
      } else if (key == "rows" && w.size() >= 2) {
        for (std::size_t i = 1; i < w.size(); ++i) cur.rows.push_back(parseRow(w[i]));
      } else if (key == "source" && w.size() == 2) {
        cur.sources.push_back({w[1], {}, {}});
      } else if (key == "rule") {
        if (cur.sources.empty()) throw Error("rule 行前没有 source");
        // A rule belongs to the nearest source line above it.
        cur.sources.back().rules.push_back(parseRule(w));
      } else if (key == "dim" && w.size() >= 5) {
        Dim d{w[1], w[2], w[3], {}};
        for (std::size_t i = 4; i < w.size(); ++i) d.classes.push_back(parseClass(w[i]));
        cur.dims.push_back(d);
      } else if (key == "dims" && w.size() == 2 && (w[1] == "both" || w[1] == "column")) {
        cur.dimsBoth = w[1] == "both";
      } else if (key == "derive" && w.size() >= 2) {
        for (std::size_t i = 1; i < w.size(); ++i) {
          // One line may hold several derived columns: "5=1+2" makes column 5 the sum of columns 1
          // and 2.
          std::size_t eq = w[i].find('=');
          if (eq == std::string::npos) throw Error("derive 不合法: " + w[i]);
          Derived x{number(w[i].substr(0, eq)), {}};
          for (const std::string& p : text::split(w[i].substr(eq + 1), '+'))
            x.sumOf.push_back(number(p));
          cur.derived.push_back(x);
        }
      } else if (key == "nodata-source" && w.size() == 2) {
        nodataSource = w[1];
      } else if (key == "nodata-words" && w.size() == 2) {
        nodataWords = w[1];
      } else {
        throw Error("未知的行");
      }
    } catch (const Error& e) {
      // The parsing helpers know nothing of the position, so their errors are raised again through
      // the line. Errors from finish are tied to the "end" line in this way.
      throw line.error(e.what());
    }
  }
  // Definitions are stored only at "end", so without this check an unclosed last block would
  // vanish silently.
  if (block != Block::None) throw file.error("缺少 end");
  std::map<std::string, int> seen;
  for (const Definition& d : out)
    if (seen[d.code]++) throw file.error("综表重复 " + d.code);
  return out;
}

const std::vector<Definition>& definitions() {
  static const std::vector<Definition> defs =
      parseDefinitions(model::shippedFile("aggregate/summaries.txt"));
  return defs;
}

const Definition* findDefinition(std::string_view code) {
  for (const Definition& d : definitions())
    if (d.code == code) return &d;
  return nullptr;
}

// The main list returns before the statics below, so using it does not parse the training files.
// Asking for either training list parses both. An unknown list name throws, whereas an unknown
// code in findDefinition gives null.
const std::vector<Definition>& definitionList(std::string_view list) {
  if (list == "summaries") return definitions();
  static const std::vector<Definition> school = parseDefinitions(
      model::shippedFile("aggregate/training-school.txt"), "aggregate/training-school.txt");
  static const std::vector<Definition> county = parseDefinitions(
      model::shippedFile("aggregate/training-county.txt"), "aggregate/training-county.txt");
  if (list == "training-school") return school;
  if (list == "training-county") return county;
  throw Error("没有综表生成表 " + std::string(list));
}

const Definition* findDefinition(std::string_view list, std::string_view code) {
  for (const Definition& d : definitionList(list))
    if (d.code == code) return &d;
  return nullptr;
}

std::string listEntry(const Definition& d) {
  std::string code = d.code;
  // Pads the code to seven characters so the titles line up: a three-letter code gets four blanks
  // and then the separating one. Longer codes are kept whole.
  if (code.size() < 7) code.append(7 - code.size(), ' ');
  return code + " " + d.title;
}

// Writes a definition as readable text, with the defaults and family expansion already applied. It
// resembles the input but is not meant for parseDefinitions: columns, for instance, appear as
// "x5>4".
std::string describe(const Definition& d) {
  std::ostringstream o;
  o << d.code << " " << d.title;
  if (d.kind == DefKind::Cover) {
    o << " | cover from " << d.keyTable << " | " << d.noDataLine << "\n";
    return o.str();
  }
  o << " | N=" << d.n() << " K=" << d.k << " slots=" << d.labelSlots << "\n";
  for (const Source& s : d.sources) {
    o << "  source " << s.table;
    if (!s.filter.field.empty()) {
      o << " where " << s.filter.field << " in";
      for (const std::string& v : s.filter.values) o << " " << v;
    }
    o << "\n";
    for (const Rule& r : s.rules) {
      o << "    ";
      switch (r.select) {
        case Select::Range:
          o << "bh " << r.lo << ".." << r.hi;
          break;
        case Select::BhIn:
        case Select::ZydmKind:
          o << (r.select == Select::BhIn ? "bh" : "zydm");
          for (const std::string& c : r.codes) o << " " << c;
          if (r.select == Select::ZydmKind) o << (r.specialtyFilled ? " filled" : " blank");
          break;
        case Select::BhMap:
          o << "bh";
          for (const auto& [c, b] : r.map) o << " " << c << ":" << b;
          break;
        case Select::Subject:
          o << "subject 01..19";
          break;
        case Select::All:
          o << "all";
          break;
      }
      o << " -> ";
      switch (r.bucket) {
        case BucketKind::Fixed:
          o << r.fixed << (r.ifDims ? " if-dims" : "");
          break;
        case BucketKind::Value:
          o << "value";
          break;
        case BucketKind::Subject:
          o << "subject";
          break;
        case BucketKind::Map:
          o << "map";
          break;
        case BucketKind::Dims:
          o << "dims";
          break;
        case BucketKind::Code:
          o << "code";
          break;
        case BucketKind::FirstChar:
          o << "first";
          // A digit whose bucket is 0 has no entry and is left out.
          for (int i = 0; i < 10; ++i)
            if (r.firstChar[static_cast<std::size_t>(i)])
              o << " " << i << ":" << r.firstChar[static_cast<std::size_t>(i)];
          break;
      }
      o << " cols";
      for (const ColumnPair& c : r.columns) o << " x" << c.source << ">" << c.bucket;
      if (r.count) o << " count";
      o << "\n";
    }
  }
  for (const Dim& x : d.dims) {
    o << "  dim " << x.name << " " << x.field << " \"" << x.line << "\"";
    for (const DimClass& c : x.classes) {
      o << " ";
      if (c.kind == DimClass::Below)
        o << "<" << c.a;
      else if (c.kind == DimClass::Between)
        o << c.a << "-" << c.b;
      else
        o << c.a;
      o << ":" << c.target;
    }
    o << "\n";
  }
  if (!d.dims.empty()) o << "  dims " << (d.dimsBoth ? "both" : "column") << "\n";
  for (const Derived& x : d.derived) {
    o << "  derive " << x.column << " =";
    for (int c : x.sumOf) o << " " << c;
    o << "\n";
  }
  o << "  rows";
  for (const OutputRule& r : d.rows) {
    // Gives back the short form parseRow reads: the end and the step appear only where they differ
    // from a single row and from 1, as in "3-9/2" or "5".
    o << " " << r.first;
    if (r.last != r.first) o << "-" << r.last;
    if (r.step != 1) o << "/" << r.step;
  }
  o << "\n  nodata " << d.noDataLine << "\n";
  return o.str();
}

}  // namespace velm::aggregate
