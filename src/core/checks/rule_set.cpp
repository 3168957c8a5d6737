/*
 * Compiles the text of a rule file into a RuleSet and keeps the shipped ones in a cache. The
 * compiler first gathers all lines, included files among them, then moves one cursor, at_, through
 * them: the header up to the first row or school line, then the blocks, whose statements nest by
 * recursion. Expressions and texts are compiled as they are met, against the names known at that
 * point, so leads, parameter tables and loop variables have to come before their use. Errors
 * thrown without a place get that of the cursor's line.
 */
#include "core/checks/rule_set.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"

namespace velm::checks {
namespace {

using text::Line;

// The text between the first and the last double quote.
std::string_view quoted(std::string_view s) {
  // Quotes inside the text are kept: "a "b" c" gives a "b" c. With a single quote mark both
  // searches meet at the same byte, which is refused.
  std::size_t a = s.find('"'), b = s.rfind('"');
  if (a == std::string_view::npos || b == a) throw Error("缺少用双引号括起的文字");
  return s.substr(a + 1, b - a - 1);
}

// Serves for one run: run() moves the finished rule set out. names_ holds addresses of this
// object's own members, so the object must stay where it is while it compiles.
class Compiler {
 public:
  Compiler(std::string_view text, std::string name) : file_(text, std::move(name), kRules) {
    // "include NAME" stands for the lines of a shipped rule file, read in its place; they keep
    // their own file's name and numbers.
    for (const Line& l : file_.lines()) {
      // Included lines are copied in without looking for further includes, so inclusion goes one
      // level deep.
      auto [key, rest] = text::firstWord(l.text);
      if (key != "include") {
        lines_.push_back(l);
        continue;
      }
      std::string path = "checks/" + std::string(rest) + ".txt";
      if (!model::hasShippedFile(path)) throw l.error("没有 " + path);
      text::LineFile inc(model::shippedFile(path), path, kRules);
      lines_.insert(lines_.end(), inc.lines().begin(), inc.lines().end());
    }
  }

  RuleSet run() {
    // Must be set before header(), which already compiles expressions and texts.
    names_.rowFields = &rs_.rowFields;
    names_.regFields = &rs_.regFields;
    names_.picks = &picks_;
    try {
      header();
      while (at_ < lines_.size()) block();
    } catch (const Error& e) {
      // The statement methods step past a line once it has compiled, so at_ still stands on the
      // one that failed. With the cursor past the end (a missing end, say) the last line is named,
      // or the file's own last place when there are no lines.
      const text::Place at = at_ < lines_.size() ? lines_[at_]
                             : lines_.empty()    ? file_.last()
                                                 : lines_.back();
      throw at.error(e.what());
    }
    return std::move(rs_);
  }

 private:
  std::string expand(std::string_view src) {
    std::string out(src);
    // Replaces one {@name} at a time and searches again from the start. With lead a set to X,
    // "{@a}: y" becomes "X: y".
    for (std::size_t p; (p = out.find("{@")) != std::string::npos;) {
      std::size_t e = out.find('}', p);
      if (e == std::string::npos) throw Error("{@ 缺少 }");
      std::string key = out.substr(p + 2, e - p - 2);
      auto it = leads_.find(key);
      if (it == leads_.end()) throw Error("未定义的 lead " + key);
      out.replace(p, e - p + 1, it->second);
    }
    return out;
  }
  std::shared_ptr<Template> tmpl(std::string_view src) {
    return std::make_shared<Template>(Template::compile(expand(src), names_));
  }
  Expr expr(std::string_view src) { return Expr::compile(src, names_); }

  void header() {
    while (at_ < lines_.size()) {
      auto [key, rest] = text::firstWord(lines_[at_].text);
      // The cursor stays on this line, which block() reads as the heading of its first block.
      if (key == "row" || key == "school") break;
      if (key == "table")
        rs_.table = std::string(rest);
      else if (key == "title")
        rs_.title = text::fromUtf8(rest);
      else if (key == "values") {
        rs_.values = std::stoi(std::string(rest));
        // Expressions compiled above this line did not have the count.
        names_.valueCount = rs_.values;
      } else if (key == "range") {
        std::vector<std::string> w = text::words(rest);
        if (w.size() == 1 && w[0] == "none")
          rs_.hasRange = false;
        else if (w.size() == 2)
          rs_.first = w[0], rs_.last = w[1];
        else
          throw Error("range 需要两个行号或 none");
      } else if (key == "sums") {
        std::vector<std::string> w = text::words(rest);
        if (w.size() != 2) throw Error("sums 需要行数和列数");
        rs_.sumRows = std::stoi(w[0]);
        rs_.sumCols = std::stoi(w[1]);
      } else if (key == "code") {
        std::vector<std::string> w = text::words(rest);
        if (w.size() != 2 || (w[1] != "trim" && w[1] != "raw"))
          throw Error("code 需要字段名和 trim 或 raw");
        rs_.codeField = w[0];
        rs_.codeTrimmed = w[1] == "trim";
      } else if (key == "label")
        rs_.label = text::fromUtf8(rest);
      else if (key == "catalogue")
        rs_.catalogue = std::string(rest);
      else if (key == "rowindex")
        rs_.rowIndex = expr(rest);
      else if (key == "outofrange")
        rs_.outOfRange = tmpl(quoted(rest));
      else if (key == "duplicate") {
        auto [mode, cond] = text::firstWord(rest);
        if (mode == "all")
          rs_.duplicate = RuleSet::Duplicate::All;
        else if (mode == "none")
          rs_.duplicate = RuleSet::Duplicate::None;
        else if (mode == "when") {
          rs_.duplicate = RuleSet::Duplicate::When;
          rs_.duplicateWhen = expr(cond);
        } else
          throw Error("duplicate 需要 all、none 或 when");
      } else if (key == "lead") {
        auto [name, src] = text::firstWord(rest);
        // Stored already expanded, so a lead can use those declared above it. Declaring a name
        // again changes the texts that follow, not those already compiled.
        leads_[std::string(name)] = expand(quoted(src));
      } else if (key == "params") {
        params(rest);
        // params() has already moved past its end line; falling through to the step below would
        // skip the next header line.
        continue;
      } else if (key == "unit") {
        std::vector<std::string> w = text::words(rest);
        if (w.size() != 2) throw Error("unit 需要字段名和称谓");
        rs_.unitField = w[0];
        rs_.unitWord = text::fromUtf8(w[1]);
      } else if (key == "register") {
        rs_.registerTable = rest == "none" ? std::string() : std::string(rest);
      } else if (key == "compare") {
        compare(rest);
      } else if (key == "regmiss") {
        if (rest != "stop" && rest != "skip") throw Error("regmiss 需要 stop 或 skip");
        rs_.registerMissStops = rest == "stop";
      } else if (key == "negative") {
        if (rest != "no" && rest != "yes") throw Error("negative 需要 yes 或 no");
        rs_.negativeTest = rest == "yes";
      } else if (key == "indent") {
        rs_.titleIndent = std::stoi(std::string(rest));
      } else if (key == "chosenmissing") {
        rs_.chosenMissing = tmpl(quoted(rest));
      } else if (key == "dupline") {
        rs_.duplicateLine = tmpl(quoted(rest));
      } else if (key == "shownfile") {
        rs_.shownFile = std::string(rest);
      } else if (key == "area") {
        std::vector<std::string> w = text::words(rest);
        if (w.empty() || w.size() > 2 || (w[0] != "school" && w[0] != "training") ||
            (w.size() == 2 && w[1] != "chosen"))
          throw Error("area 需要 school 或 training，可加 chosen");
        rs_.area = w[0] == "school" ? RuleSet::Area::School : RuleSet::Area::Training;
        rs_.schoolLevelChosen = w.size() == 2;
      } else if (key == "chosen") {
        std::vector<std::string> w = text::words(rest);
        if (w.size() != 2) throw Error("chosen 需要表名和字段名");
        rs_.chosenRecord = w[0];
        rs_.chosenField = w[1];
      } else
        throw Error("未知的表头项 " + std::string(key));
      ++at_;
    }
    // Done after the whole header is read, so compares are dropped without a register whichever of
    // the two lines came first.
    if (rs_.registerTable.empty()) rs_.compares.clear();
    if (rs_.table.empty()) throw Error("缺少 table");
    if (rs_.values < 0) throw Error("缺少 values");
    // A row index expression can stand in for the last row number, and "range none" needs neither.
    if (rs_.hasRange && rs_.last.empty() && rs_.rowIndex.empty()) throw Error("缺少 range");
  }

  // "compare none" or "compare FIELD whole|first "BEFORE" "AFTER"".
  void compare(std::string_view rest) {
    if (rest == "none") {
      // Drops the compares gathered so far, such as those of an included file; later compare lines
      // add to the empty list again.
      rs_.compares.clear();
      return;
    }
    std::vector<std::string> w = text::words(rest, text::Quotes::Double);
    if (w.size() != 4 || (w[1] != "whole" && w[1] != "first"))
      throw Error("compare 需要字段名、whole 或 first 和两段文字，或 none");
    rs_.compares.push_back({w[0], w[1] == "first", text::fromUtf8(w[2]), text::fromUtf8(w[3])});
  }

  void params(std::string_view rest) {
    Params p;
    auto [name, vars] = text::firstWord(rest);
    p.name = std::string(name);
    p.vars = text::words(vars);
    ++at_;
    for (;; ++at_) {
      if (at_ >= lines_.size()) throw Error("params 缺少 end");
      std::string_view l = lines_[at_].text;
      if (l == "end") break;
      std::vector<std::pair<Value, std::string>> row;
      // Reads one cell a turn. The line 'a b' 12 gives a text cell and then a number cell. For a
      // text the Value marks just the kind, and the text itself is the pair's second member.
      while (!(l = text::trimLeft(l)).empty()) {
        if (l.front() == '\'') {
          std::size_t e = l.find('\'', 1);
          if (e == std::string_view::npos) throw Error("文字缺少结束的引号");
          Value v;
          v.kind = Value::Kind::Text;
          row.emplace_back(v, text::fromUtf8(l.substr(1, e - 1)));
          l.remove_prefix(e + 1);
        } else {
          auto [w, r] = text::firstWord(l);
          row.emplace_back(Value::num(dbf::Decimal::parse(w)), std::string());
          l = r;
        }
      }
      // forStmt() binds one variable to each column and relies on rows of this width.
      if (row.size() != p.vars.size()) throw Error("params 的一行值的个数不对");
      p.rows.push_back(std::move(row));
    }
    ++at_;
    // Has to come before the move below, which empties p.
    addPick(p);
    rs_.params.push_back(std::move(p));
  }

  // A parameter table of texts with a number in its last column can be read by pick().
  void addPick(const Params& p) {
    if (p.vars.size() < 2) return;
    auto table = std::make_shared<PickTable>();
    table->keys = p.vars.size() - 1;
    for (const auto& row : p.rows) {
      std::string key;
      for (std::size_t i = 0; i + 1 < row.size(); ++i) {
        // A table of another shape is no error: it is left out of picks_ and can still be walked
        // by a for.
        if (row[i].first.kind != Value::Kind::Text) return;
        // The separator keeps keys apart that would join to the same text, such as ab, c and a,
        // bc.
        if (i) key += '\x1f';
        key += row[i].second;
      }
      if (row.back().first.kind != Value::Kind::Num) return;
      if (!table->values.emplace(std::move(key), row.back().first.n).second)
        throw Error("params " + p.name + " 的键重复");
    }
    picks_[p.name] = std::move(table);
  }

  void block() {
    auto [key, rest] = text::firstWord(lines_[at_].text);
    Body* target = nullptr;
    if (key == "school")
      target = &rs_.school;
    else if (key == "row") {
      if (rest.empty())
        target = &rs_.inRow;
      else if (rest == "pre")
        target = &rs_.pre;
      else if (rest == "register")
        target = &rs_.afterRegister;
      else if (rest == "range")
        target = &rs_.afterRange;
      else
        throw Error("未知的 row 位置 " + std::string(rest));
    } else
      throw Error("此处需要 row 或 school 块");
    ++at_;
    Body b = body();
    // Appends, so several blocks for the same place run together in file order.
    for (Stmt& st : b) target->push_back(std::move(st));
  }

  // Statements up to the closing "end" (consumed), or up to "when"/"else" inside choose.
  Body body(bool inChoose = false) {
    Body out;
    for (;;) {
      if (at_ >= lines_.size()) throw Error("缺少 end");
      std::string_view l = lines_[at_].text;
      auto [key, rest] = text::firstWord(l);
      // Tested before the plain end below, because chooseStmt() has to see this line itself. An if
      // or for inside a branch calls body() without the flag and so takes its own end.
      if (inChoose && (key == "when" || key == "else" || key == "end")) return out;
      if (key == "end") {
        ++at_;
        return out;
      }
      Stmt s;
      // For an included line this is the number in its own file.
      s.line = lines_[at_].number;
      if (key == "for")
        forStmt(s, rest);
      else if (key == "if") {
        s.kind = Stmt::Kind::If;
        s.cond = expr(rest);
        ++at_;
        s.body = body();
      } else if (key == "seek")
        seekStmt(s, rest);
      else if (key == "choose")
        chooseStmt(s);
      else
        ruleStmt(s, l);
      out.push_back(std::move(s));
    }
  }

  void forStmt(Stmt& s, std::string_view rest) {
    std::vector<std::string> w = text::words(rest);
    // Two forms: "i = 1 to 5" counts, and "a b in NAME" walks the rows of a parameter table.
    if (w.size() >= 5 && w[1] == "=") {
      std::string_view r = rest;
      std::size_t eq = r.find('='), to = r.find(" to ");
      if (to == std::string_view::npos) throw Error("for 缺少 to");
      s.kind = Stmt::Kind::For;
      // For "i = 1 to 5" the bounds are cut out as " 1" and "5". Both are compiled before the
      // variable is pushed, so they can use the variables of outer loops but not this one.
      s.from = expr(r.substr(eq + 1, to - eq - 1));
      s.to = expr(r.substr(to + 4));
      // The slot is the number of variables already in scope: 0 for an outermost loop, 1 inside a
      // loop with one variable. Taking the name off after the body lets the next loop use the slot
      // again.
      s.var = static_cast<int>(names_.vars.size());
      pushVar(w[0]);
      ++at_;
      s.body = body();
      names_.vars.pop_back();
      return;
    }
    auto in = std::find(w.begin(), w.end(), "in");
    if (in == w.end() || in + 2 != w.end()) throw Error("for 的写法不对");
    s.kind = Stmt::Kind::ForParams;
    // Runs on after a match, so of two tables with the same name the later one is used.
    for (std::size_t i = 0; i < rs_.params.size(); ++i)
      if (rs_.params[i].name == *(in + 1)) s.params = static_cast<int>(i);
    if (s.params < 0) throw Error("未定义的 params " + *(in + 1));
    if (static_cast<std::size_t>(in - w.begin()) != rs_.params[s.params].vars.size())
      throw Error("for 的变量个数与 params 不符");
    s.var = static_cast<int>(names_.vars.size());
    for (auto it = w.begin(); it != in; ++it) pushVar(*it);
    ++at_;
    s.body = body();
    names_.vars.resize(static_cast<std::size_t>(s.var));
  }

  void pushVar(const std::string& v) {
    // The limit counts all variables in scope together: a loop over three columns inside a
    // counting loop takes four.
    if (names_.vars.size() >= 8) throw Error("循环变量过多");
    names_.vars.push_back(v);
  }

  void seekStmt(Stmt& s, std::string_view rest) {
    // otherFields is set just while a seek's body compiles, so it also tells that one is open.
    if (names_.otherFields) throw Error("seek 不能嵌套");
    auto [table, more] = text::firstWord(rest);
    std::size_t els = more.find(" else ");
    if (els == std::string_view::npos) throw Error("seek 缺少 else");
    s.kind = Stmt::Kind::Seek;
    s.seek = static_cast<int>(rs_.seeks.size());
    rs_.seeks.push_back({std::string(table), {}});
    // The condition and the else text are compiled before otherFields is set, so they are not
    // compiled with the fields of the sought table.
    s.cond = expr(more.substr(0, els));
    s.text = tmpl(quoted(more.substr(els + 6)));
    ++at_;
    std::vector<std::string> fields;
    names_.otherFields = &fields;
    s.body = body();
    // Must be cleared before fields goes out of scope, or names_ would keep a dangling pointer and
    // the next seek would be refused as nested.
    names_.otherFields = nullptr;
    rs_.seeks[static_cast<std::size_t>(s.seek)].fields = std::move(fields);
  }

  void chooseStmt(Stmt& s) {
    s.kind = Stmt::Kind::Choose;
    ++at_;
    for (;;) {
      if (at_ >= lines_.size()) throw Error("choose 缺少 end");
      auto [key, rest] = text::firstWord(lines_[at_].text);
      if (key == "end") {
        ++at_;
        return;
      }
      // Stays a default Expr for an else branch. Branches are kept in the order written.
      Expr cond;
      if (key == "when")
        cond = expr(rest);
      else if (key != "else")
        throw Error("choose 之内需要 when 或 else");
      ++at_;
      // Returns with the cursor on the next when, else or end, which the loop then reads.
      Body b = body(true);
      s.branches.emplace_back(std::move(cond), std::move(b));
    }
  }

  void ruleStmt(Stmt& s, std::string_view l) {
    // Both marks are the first of their kind in the line. In 7: a > b => "x" the number is 7 and
    // the condition a > b. The order test refuses a line whose first colon stands after the arrow,
    // as in a => "b: c".
    std::size_t colon = l.find(':');
    std::size_t arrow = l.find("=>");
    if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow < colon)
      throw Error("规则的写法应为  编号: 条件 => \"文字\"");
    s.kind = Stmt::Kind::Rule;
    s.number = std::string(text::trim(l.substr(0, colon)));
    s.cond = expr(l.substr(colon + 1, arrow - colon - 1));
    s.text = tmpl(quoted(l.substr(arrow + 2)));
    ++at_;
  }

  static constexpr text::LineRules kRules{text::Comments::Leading, true};
  text::LineFile file_;
  std::vector<Line> lines_;
  // Index into lines_ of the next line to compile; each method leaves it behind what it has used
  // up.
  std::size_t at_ = 0;
  RuleSet rs_;
  CompileNames names_;
  std::map<std::string, std::string> leads_;
  std::map<std::string, std::shared_ptr<const PickTable>, std::less<>> picks_;
};

}  // namespace

RuleSet compileRuleSet(std::string_view text, const std::string& name) {
  return Compiler(text, name).run();
}

const RuleSet* shippedRuleSet(std::string_view table) {
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<RuleSet>, std::less<>> cache;
  // Held while compiling too, so two threads asking for the same table do not compile it twice.
  std::lock_guard<std::mutex> g(mu);
  auto it = cache.find(table);
  if (it != cache.end()) return it->second.get();
  std::string path = "checks/" + std::string(table) + ".txt";
  std::unique_ptr<RuleSet> rs;
  if (model::hasShippedFile(path))
    rs = std::make_unique<RuleSet>(compileRuleSet(model::shippedFile(path), path));
  const RuleSet* out = rs.get();
  // A missing file is remembered as null. A compile error throws before this point, so nothing is
  // stored and the next call tries again. Entries are not removed, so the returned pointer stays
  // valid.
  cache.emplace(std::string(table), std::move(rs));
  return out;
}

}  // namespace velm::checks
