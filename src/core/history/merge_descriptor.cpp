/*
 * Turns a line-based descriptor text into a MergeDescriptor and keeps the shipped ones parsed for
 * the life of the process. mergeDescriptor loads a text by name and hands it to
 * parseMergeDescriptor, which picks a branch by the first word of each line and reads year words
 * and table marks through small helpers. An unknown word or a short line throws, so a caller gets
 * a whole descriptor or none. The order of the figure lines matters later, because figure() hands
 * out positions as indexes into the school records.
 */
#include "core/history/merge_descriptor.h"

#include <map>
#include <mutex>
#include <utility>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/model/shipped.h"

namespace velm::history {
namespace {

// The result indexes two-element arrays, so a word other than the two is refused here rather than
// defaulted.
int yearOf(const text::Line& line, const std::string& word) {
  if (word == "this") return ThisYear;
  if (word == "last") return LastYear;
  throw line.error("年份应为 this 或 last: " + word);
}

// "zjj412:one" -> table and whether the mark is there.
std::pair<std::string, bool> marked(const text::Line& line, const std::string& word,
                                    std::string_view mark) {
  const std::size_t colon = word.find(':');
  if (colon == std::string::npos) return {word, false};
  // Each kind of line knows one mark: "zjj412:all" on a test line throws, since "one" is expected
  // there.
  if (word.substr(colon + 1) != mark) throw line.error("未知的标记: " + word);
  return {word.substr(0, colon), true};
}

// "<year> <table[:mark]> ...": the year's tables, each with whether it carries the mark.
template <typename Entry>
void addMarkedTables(const text::Line& line, const std::vector<std::string>& w,
                     std::string_view mark, std::vector<Entry> (&byYear)[2]) {
  std::vector<Entry>& tables = byYear[yearOf(line, w[1])];
  for (std::size_t i = 2; i < w.size(); ++i) {
    std::pair<std::string, bool> t = marked(line, w[i], mark);
    // The braces fill the members by position, so an Entry must declare the table name first and
    // the flag second.
    tables.push_back({std::move(t.first), t.second});
  }
}

}  // namespace

int MergeDescriptor::figure(std::string_view n) const {
  for (std::size_t i = 0; i < figures.size(); ++i)
    if (figures[i].name == n) return static_cast<int>(i);
  throw Error("上年对照: 没有指标 " + std::string(n));
}

MergeDescriptor parseMergeDescriptor(std::string_view bytes, const std::string& file) {
  MergeDescriptor d;
  text::LineFile lines(bytes, file, {text::Comments::Leading, true});
  for (const text::Line& line : lines.lines()) {
    const std::vector<std::string> w = text::words(line.text, text::Quotes::Double);
    // n counts the keyword too: need(3) asks for two items after it.
    auto need = [&](std::size_t n) {
      if (w.size() < n) throw line.error(w[0] + " 行的项不足");
    };
    const std::string& k = w[0];
    if (k == "folder") {
      need(3);
      d.folder[yearOf(line, w[1])] = w[2];
    } else if (k == "missing") {
      need(3);
      if (w[1] == "late")
        d.missingLate = w[2];
      else
        d.missing[yearOf(line, w[1])] = w[2];
    } else if (k == "header") {
      need(5);
      d.codeField = w[1], d.nameField = w[2], d.sponsorField = w[3], d.typeField = w[4];
      // "-": the tables have no such field.
      if (d.sponsorField == "-") d.sponsorField.clear();
      if (d.typeField == "-") d.typeField.clear();
    } else if (k == "order") {
      need(2);
      if (w[1] != "code" && w[1] != "met") throw line.error("应为 code 或 met: " + w[1]);
      d.codeOrder = w[1] == "code";
    } else if (k == "rowcode") {
      need(3);
      d.rowCodeField = w[1], d.headRow = w[2];
    } else if (k == "present") {
      need(2);
      d.presentBytes = std::stoi(w[1]);
    } else if (k == "types") {
      d.types.assign(w.begin() + 1, w.end());
    } else if (k == "schools") {
      d.schools.assign(w.begin() + 1, w.end());
    } else if (k == "test") {
      need(3);
      addMarkedTables(line, w, "one", d.tests);
    } else if (k == "list") {
      need(3);
      addMarkedTables(line, w, "all", d.lists);
    } else if (k == "figure") {
      need(6);
      FigurePair f{w[1], w[2], w[3], w[4] == "sum", text::splitNonEmpty(w[5], ','), false};
      if (w[4] != "sum" && w[4] != "last") throw line.error("应为 sum 或 last: " + w[4]);
      if (w.size() > 6) {
        if (w[6] != "one") throw line.error("未知的标记: " + w[6]);
        f.formatOneOnly = true;
      }
      // figure() returns the first match, so a second pair of the same name could not be reached
      // by name.
      for (const FigurePair& g : d.figures)
        if (g.name == f.name) throw line.error("指标重复: " + f.name);
      d.figures.push_back(std::move(f));
    } else {
      throw line.error("未知的行: " + k);
    }
  }
  // Checked after the loop because the lines may come in any order.
  if (d.codeField.empty() || d.rowCodeField.empty() || d.folder[0].empty() || d.folder[1].empty())
    throw lines.error("缺少 folder、header 或 rowcode 行");
  return d;
}

const MergeDescriptor& mergeDescriptor(std::string_view name) {
  static std::mutex m;
  static std::map<std::string, MergeDescriptor, std::less<>> parsed;
  std::lock_guard<std::mutex> g(m);
  // Entries are not erased and a std::map keeps its nodes in place, so the returned references
  // stay valid after the lock is gone. A parse that throws stores nothing, and the next call tries
  // again.
  if (auto it = parsed.find(name); it != parsed.end()) return it->second;
  const std::string file = "history/merge-" + std::string(name) + ".txt";
  MergeDescriptor d = parseMergeDescriptor(model::shippedFile(file), file);
  d.name = std::string(name);
  return parsed.emplace(std::string(name), std::move(d)).first->second;
}

}  // namespace velm::history
