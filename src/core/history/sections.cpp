/*
 * Parses the listing and report layouts into rules and templates, decides which schools a rule
 * lists, and fills the templates with values. Both parsers pass condition and operand to
 * parseRule, which resolves names against a merge descriptor; the caching loader pairs each layout
 * with the descriptor of the same name. Later a caller asks SectionRule::lists for each school and
 * gives the values to show to fillLine. Literals and templates are converted to GBK while parsing,
 * so filled lines need no further conversion.
 */
#include "core/history/sections.h"

#include <map>
#include <mutex>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"

namespace velm::history {
namespace {

// Figure and type names become indexes here, so the work per school needs no lookup by name. The
// indexes fit only the descriptor passed in; a rule must not be used with a merge made from
// another one.
SectionRule parseRule(const text::Line& line, const std::string& condition,
                      const std::string& operand, const MergeDescriptor& d) {
  SectionRule r;
  auto figure = [&](const std::string& name) {
    try {
      return d.figure(name);
    } catch (const Error& e) {
      // The descriptor's own error knows no line, so it is thrown again with the position in the
      // layout text.
      throw line.error(e.what());
    }
  };
  if (condition == "count") {
    r.condition = Condition::Count;
    if (operand == "units")
      r.count = -1;
    else if (operand == "schools")
      r.count = -2;
    else {
      // -3 marks "not found" and does not leave this function; -1 and -2 are already taken by
      // units and schools.
      r.count = -3;
      for (std::size_t i = 0; i < d.types.size(); ++i)
        if (d.types[i] == operand) r.count = static_cast<int>(i);
      if (r.count == -3) throw line.error("未知的办学类型: " + operand);
    }
  } else if (condition == "new" || condition == "closed") {
    r.condition = condition == "new" ? Condition::New : Condition::Closed;
    r.nameAsContent = operand == "name";
  } else if (condition == "text") {
    r.condition = Condition::Text;
  } else if (condition == "differ") {
    r.condition = Condition::Differ;
    if (operand != "type" && operand != "sponsor")
      throw line.error("应为 type 或 sponsor: " + operand);
    r.sponsor = operand == "sponsor";
  } else if (condition == "unequal") {
    r.condition = Condition::Unequal;
    const std::vector<std::string> p = text::split(operand, '/');
    if (p.size() != 2) throw line.error("应为 <本年指标>/<上年指标>: " + operand);
    r.figureC = figure(p[0]);
    r.figureH = figure(p[1]);
  } else if (condition == "compare") {
    r.condition = Condition::Compare;
    const std::vector<std::string> p = text::split(operand, ':');
    // "x1:2" compares pair x1 and sets two decimals; plain "x1" leaves decimals at 0. Both indexes
    // are the same, as one pair holds the figure of either year.
    r.figureC = r.figureH = figure(p[0]);
    if (p.size() > 1) r.decimals = std::stoi(p[1]);
  } else {
    throw line.error("未知的条件: " + condition);
  }
  return r;
}

template <class T, class Parse>
const T& shipped(std::string_view kind, std::string_view name, Parse parse) {
  // These statics exist once per instantiation, so each T has its own lock and cache. The key is
  // the name without the kind, so one T must serve a single kind.
  static std::mutex m;
  static std::map<std::string, T, std::less<>> parsed;
  std::lock_guard<std::mutex> g(m);
  if (auto it = parsed.find(name); it != parsed.end()) return it->second;
  const std::string file = "history/" + std::string(kind) + "-" + std::string(name) + ".txt";
  // mergeDescriptor takes its own lock while this one is held. It does not call back into this
  // function, which keeps the lock order one-way.
  return parsed
      .emplace(std::string(name), parse(model::shippedFile(file), file, mergeDescriptor(name)))
      .first->second;
}

// A number right-aligned in `width`, rounded to `decimals`; shown whole when it is wider.
std::string number(dbf::Decimal v, int width, int decimals) {
  std::string out;
  if (v.format(width, decimals, out)) return out;
  return v.toString(decimals);
}

}  // namespace

bool SectionRule::lists(const MergeResult& m, const MergedSchool& s) const {
  return lists(s, m.present(s, ThisYear), m.present(s, LastYear));
}

bool SectionRule::lists(const MergedSchool& s, bool now, bool before) const {
  switch (condition) {
    case Condition::Count:
    case Condition::Text:
      return false;
    case Condition::New:
      return now && !before;
    case Condition::Closed:
      return !now && before;
    case Condition::Differ:
      return now && before && (sponsor ? s.sponsor[0] != s.sponsor[1] : s.type[0] != s.type[1]);
    case Condition::Unequal:
      // Two different pairs may meet here: this year's value of figureC against last year's value
      // of figureH.
      return now && before &&
             s.figures[ThisYear][static_cast<std::size_t>(figureC)] !=
                 s.figures[LastYear][static_cast<std::size_t>(figureH)];
    // Presence in both years is enough at this point; the rule holds no threshold, so the caller
    // has to apply it.
    case Condition::Compare:
      return now && before;
  }
  return false;
}

std::int64_t countOf(const TypeCounts& c, int count) {
  if (count == -1) return c.units;
  if (count == -2) return c.schools;
  return c.byType[static_cast<std::size_t>(count)];
}

std::vector<ListingRow> parseListing(std::string_view bytes, const std::string& file,
                                     const MergeDescriptor& d) {
  std::vector<ListingRow> out;
  text::LineFile lines(bytes, file, {text::Comments::Leading, true});
  for (const text::Line& line : lines.lines()) {
    const std::vector<std::string> w = text::words(line.text, text::Quotes::Double);
    if (w[0] != "row" || w.size() < 5)
      throw line.error("应为: row <编号> <条件> <对象> \"<内容>\"");
    ListingRow r;
    r.number = std::stoi(w[1]);
    r.rule = parseRule(line, w[2], w[3], d);
    r.text = text::fromUtf8(w[4]);
    // The two literals are taken only as a pair; a shorter row leaves both empty.
    if (w.size() > 6) r.lastYear = text::fromUtf8(w[5]), r.thisYear = text::fromUtf8(w[6]);
    out.push_back(std::move(r));
  }
  return out;
}

ReportLayout parseReport(std::string_view bytes, const std::string& file,
                         const MergeDescriptor& d) {
  ReportLayout out;
  text::LineFile lines(bytes, file, {text::Comments::Leading, true});
  for (const text::Line& line : lines.lines()) {
    const std::vector<std::string> w = text::words(line.text, text::Quotes::Double);
    auto need = [&](std::size_t n) {
      if (w.size() < n) throw line.error(w[0] + " 行的项不足");
    };
    if (w[0] == "title") {
      need(3);
      out.titleSpaces = std::stoi(w[1]);
      out.title = text::fromUtf8(w[2]);
    } else if (w[0] == "rule") {
      need(3);
      // Clearing first lets a later rule line replace an earlier one. The items "=" and "30" give
      // thirty equals signs.
      out.rule.clear();
      for (int i = std::stoi(w[2]); i > 0; --i) out.rule += text::fromUtf8(w[1]);
    } else if (w[0] == "counts") {
      need(3);
      out.countHeading = text::fromUtf8(w[1]);
      out.countColumns = text::fromUtf8(w[2]);
    } else if (w[0] == "count") {
      need(3);
      out.countLines.emplace_back(parseRule(line, "count", w[1], d), text::fromUtf8(w[2]));
    } else if (w[0] == "section") {
      need(6);
      ReportSection s{parseRule(line, w[1], w[2], d), w[3] == "-" ? std::string() : w[3],
                      text::fromUtf8(w[4]), text::fromUtf8(w[5])};
      out.sections.push_back(std::move(s));
    } else {
      throw line.error("未知的行: " + w[0]);
    }
  }
  return out;
}

const std::vector<ListingRow>& listingRows(std::string_view name) {
  return shipped<std::vector<ListingRow>>("listing", name, parseListing);
}

const ReportLayout& reportLayout(std::string_view name) {
  return shipped<ReportLayout>("report", name, parseReport);
}

// Width and decimals act on numbers only; code, name and the texts go in as they are. An unknown
// key or a missing brace throws when a line is filled, not when the layout is parsed.
std::string fillLine(std::string_view t, const LineValues& v) {
  std::string out;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != '{') {
      out += t[i++];
      continue;
    }
    const std::size_t end = t.find('}', i);
    if (end == std::string_view::npos) throw Error("行模板缺少 }");
    // "{c:10.2}" gives key "c", width 10 and decimals 2; "{c:10}" leaves decimals at 0, and "{c}"
    // leaves both at 0.
    std::string_view field = t.substr(i + 1, end - i - 1), key = field;
    int width = 0, decimals = 0;
    if (const std::size_t colon = field.find(':'); colon != std::string_view::npos) {
      key = field.substr(0, colon);
      const std::string wd(field.substr(colon + 1));
      const std::size_t dot = wd.find('.');
      width = std::stoi(wd.substr(0, dot));
      if (dot != std::string::npos) decimals = std::stoi(wd.substr(dot + 1));
    }
    if (key == "code")
      out += v.code;
    else if (key == "name")
      out += v.name;
    else if (key == "c")
      out += v.numbers ? number(v.c, width, decimals) : v.textC;
    else if (key == "h")
      out += v.numbers ? number(v.h, width, decimals) : v.textH;
    else if (key == "rate")
      out += number(v.rate, width, decimals);
    else if (key == "threshold")
      out += number(dbf::Decimal::fromInt(v.threshold), width, 0);
    else
      throw Error("行模板中未知的项: " + std::string(key));
    i = end + 1;
  }
  return out;
}

}  // namespace velm::history
