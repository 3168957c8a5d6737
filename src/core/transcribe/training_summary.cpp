#include "transcribe/training_summary.h"

#include <map>
#include <optional>
#include <unordered_map>

#include "base/error.h"
#include "base/text.h"
#include "dbf/lock.h"
#include "dbf/table.h"
#include "dbf/write_set.h"
#include "model/flags.h"
#include "model/structures.h"
#include "transcribe/checked_table.h"
#include "transcribe/departments.h"

namespace velm::transcribe {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWidth = 12;

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }
bool isNumeric(char t) { return t == 'N' || t == 'F'; }
std::string areaOf(std::string_view code, std::size_t prefix) {
  return text::padRight(text::cut(code, kWidth), kWidth).substr(0, prefix) + std::string(kWidth - prefix, '0');
}

std::string flag(const model::Installation& inst, const char* field) { return trimmedFlag(inst, "flagzp1", field); }

// What a table of the pass is: its source, rows and value columns.
struct Kind {
  std::string code;      // zpz21
  std::string source;    // zpxj21
  std::string catalogue; // zpfj21: the catalogue rows and the county table
  int rows;              // 26, 4
};

Kind kindOf(std::string_view code) {
  if (code == "zpz21") return {"zpz21", "zpxj21", "zpfj21", 26};
  if (code == "zpz31") return {"zpz31", "zpxj31", "zpfj31", 4};
  throw Error("综表 " + std::string(code) + " 没有过录");
}

// The sums of one pass: per area (at the prefix) and row number, every value column.
struct Pass {
  std::vector<std::string> areas;  // ascending
  std::vector<std::vector<std::vector<dbf::Decimal>>> sums;  // [area][row 0..R-1][column]
  std::vector<std::vector<dbf::Decimal>> total;              // [row][column]
  std::vector<std::string> columns;  // value field names x1..
  std::string lastCode;              // of the last stored row, for the stamp
  bool empty = true;
};

class Runs {
 public:
  explicit Runs(model::RunContext& ctx)
      : ctx_(ctx),
        inst_(ctx.installation()),
        level1_(flag(inst_, "level1")),
        level2_(flag(inst_, "level2")),
        gllevel_(flag(inst_, "gllevel")),
        writes_(inst_.io(), inst_.root()) {}

  // Reads and checks what a run needs; false with its lines when it can't run. `strict`:
  // refusals are errors (the county batch), not lines.
  bool open(const Kind& k, const std::string& ending, bool strict) {
    std::vector<std::string> failures;
    std::string why;
    std::vector<std::string> needed{"xxdm", "bh"};
    const dbf::Structure& decl = model::tableDecl(k.code).structure;
    for (int f = 0; f < decl.fieldCount(); ++f)
      if (isNumeric(decl.field(f).type)) needed.push_back(decl.field(f).name);
    if (!catalogue_) {
      catalogue_.emplace(openChecked(inst_, model::tableFile(inst_, "bhzjjzp"), {"tabcode", "bh", "bhname"}, catWhy_));
    }
    if (!*catalogue_) failures.push_back(catWhy_);
    auto& src = sources_[k.source];
    if (!src) src.emplace(openChecked(inst_, model::tableFile(inst_, k.source), needed, why));
    if (!*src) failures.push_back(why.empty() ? model::missingLine(inst_, model::tableFile(inst_, k.source)) : why);
    if (failures.empty()) return true;
    if (strict) throw Error(failures.front());
    for (const std::string& f : failures) add(f + ending);
    return false;
  }

  // The one grouped pass over the source.
  Pass pass(const Kind& k, std::size_t prefix) {
    const dbf::Table& s = **sources_[k.source];
    Pass p;
    const dbf::Structure& decl = model::tableDecl(k.code).structure;
    std::vector<int> from;
    for (int f = 0; f < decl.fieldCount(); ++f)
      if (isNumeric(decl.field(f).type)) {
        p.columns.push_back(decl.field(f).name);
        from.push_back(s.field(decl.field(f).name));
      }
    const int fCode = s.field("xxdm"), fBh = s.field("bh");
    const std::string last = k.rows == 26 ? "26" : "04";
    std::unordered_map<std::string, std::size_t> at;
    std::vector<std::string> seen;
    std::vector<std::vector<std::vector<dbf::Decimal>>> sums;
    auto blankRows = [&] {
      return std::vector<std::vector<dbf::Decimal>>(static_cast<std::size_t>(k.rows),
                                                    std::vector<dbf::Decimal>(from.size()));
    };
    s.forEachLive([&](std::size_t r) {
      p.empty = false;
      p.lastCode = std::string(s.raw(r, fCode));
      const std::string area = areaOf(s.raw(r, fCode), prefix);
      auto [it, fresh] = at.try_emplace(area, seen.size());
      if (fresh) {
        seen.push_back(area);
        sums.push_back(blankRows());
      }
      const std::string bh(text::cut(s.raw(r, fBh), 2));
      if (bh.size() < 2 || bh < "01" || bh > last || !std::isdigit(static_cast<unsigned char>(bh[0])) ||
          !std::isdigit(static_cast<unsigned char>(bh[1])))
        return;
      const std::size_t n = static_cast<std::size_t>((bh[0] - '0') * 10 + (bh[1] - '0') - 1);
      for (std::size_t c = 0; c < from.size(); ++c) {
        dbf::Decimal v;
        if (!dbf::Decimal::tryParse(s.raw(r, from[c]), v)) {
          add(k.source + "->学校(" + text::toUtf8(text::cut(s.raw(r, fCode), kWidth)) + ")->编号(" +
              text::toUtf8(text::trim(s.raw(r, fBh))) + ")->列[" + std::to_string(c + 1) + "]==>非数值,按0汇总");
          v = dbf::Decimal();
        }
        sums[it->second][n][c] += v;
      }
    });
    // Areas in ascending code order; the total block is their sum.
    std::vector<std::size_t> order(seen.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return seen[a] < seen[b]; });
    p.total = blankRows();
    for (std::size_t i : order) {
      p.areas.push_back(seen[i]);
      for (std::size_t n = 0; n < sums[i].size(); ++n)
        for (std::size_t c = 0; c < from.size(); ++c) p.total[n][c] += sums[i][n][c];
      p.sums.push_back(std::move(sums[i]));
    }
    return p;
  }

  // The catalogue's caption and code per row number (1 .. rows) of a county table code.
  std::vector<std::pair<std::string, std::string>> rowsOf(const Kind& k) {
    std::vector<std::pair<std::string, std::string>> out(static_cast<std::size_t>(k.rows));
    const dbf::Table& c = **catalogue_;
    const int ft = c.field("tabcode"), fb = c.field("bh"), fn = c.field("bhname");
    c.forEachLive([&](std::size_t r) {
      const std::string_view bh = text::trim(c.raw(r, fb));
      if (text::trim(c.raw(r, ft)) != k.catalogue || bh.empty()) return;
      const int n = std::atoi(std::string(bh).c_str());
      if (n >= 1 && n <= k.rows) out[static_cast<std::size_t>(n - 1)] = {std::string(c.raw(r, fn)), std::string(c.raw(r, fb))};
    });
    return out;
  }

  // The name and attribute code of each area, with its lines.
  std::vector<std::pair<std::string, std::string>> namesOf(const std::vector<std::string>& areas) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& a : areas) {
      const Department* d = departments().find(a);
      if (!d) {
        add("请在主管代码表中输入[" + text::toUtf8(a) + " ]代码及相关信息方可生成正确表!.");
        out.push_back({a, std::string()});
        continue;
      }
      if (text::trim(d->sxcode).empty()) add("请在主管代码表中输入[" + text::toUtf8(a) + " ]代码及相关信息方可生成正确综表!.");
      out.push_back({text::trimmed(d->name), d->sxcode});
    }
    return out;
  }

  // A result table built in memory: the lines in order.
  struct Out {
    std::string code, name, attr, caption, bh;
    const std::vector<dbf::Decimal>* values;
  };
  // Fills the target's table; false with the overflow line when a sum does not fit.
  bool build(dbf::Table& out, const std::vector<Out>& lines, const std::vector<std::string>& columns,
             const std::string& target, const std::string& ending) {
    const dbf::Structure& decl = out.structure();
    std::vector<int> cols;
    for (const std::string& c : columns) cols.push_back(decl.find(c));
    std::string cell;
    for (const Out& l : lines)
      for (std::size_t c = 0; c < cols.size(); ++c)
        if (cols[c] >= 0 && !(*l.values)[c].format(decl.field(cols[c]).width, decl.field(cols[c]).decimals, cell)) {
          add(target + "->列[" + std::to_string(c + 1) + "]==>合计值超出字段宽度" + ending);
          return false;
        }
    out.zap();
    const int fc = decl.find("distcode"), fn = decl.find("distname"), fa = decl.find("sxcode"), fb = decl.find("bhname"),
              fh = decl.find("bh");
    for (const Out& l : lines) {
      const std::size_t o = out.appendBlank();
      out.setText(o, fc, l.code);
      out.setText(o, fn, l.name);
      out.setText(o, fa, l.attr);
      out.setText(o, fb, l.caption);
      out.setText(o, fh, l.bh);
      for (std::size_t c = 0; c < cols.size(); ++c)
        if (cols[c] >= 0) out.setNumber(o, cols[c], (*l.values)[c]);
    }
    return true;
  }

  fs::path prepareTarget(const std::string& target) { return prepareResult(inst_, target); }

  // The summary transcription (glyf true) or a county table (false) of one kind.
  void run(const Kind& k, bool glyf, bool strict, std::optional<dbf::TableLock> locked = std::nullopt) {
    ctx_.step(k.code);
    const std::string target = glyf ? "gl" + k.code : k.catalogue;
    const std::string ending = "，" + target + (glyf ? "过录表未生成!." : "表未生成!.");
    if (level2_ != "2") {
      if (strict) throw Error("基表类别与本功能不符");
      return add("基表类别与本功能不符" + ending);
    }
    if (glyf && gllevel_ != "2" && gllevel_ != "3" && gllevel_ != "4") return add("县级以上行政单位方可作过录表生成");
    if (!open(k, ending, strict)) return;
    std::optional<dbf::TableLock> lock = std::move(locked);
    if (!lock) {
      try {
        lock.emplace(prepareTarget(target), inst_.io());
      } catch (const Error& e) {
        if (strict) throw;
        return add(inst_.shown(e) + ending);
      }
    }
    const std::size_t prefix = !glyf ? 6 : gllevel_ == "2" ? 2 : gllevel_ == "3" ? 4 : 6;
    const Pass p = pass(k, prefix);
    const auto rows = rowsOf(k);
    const auto names = namesOf(p.areas);
    std::vector<Out> lines;
    if (glyf) {
      // The stamp: the user's area of the last stored row.
      std::string code, name, attr;
      stamp(k, p, code, name, attr);
      for (std::size_t n = 0; n < rows.size(); ++n) {
        lines.push_back({code, name, attr, rows[n].first, rows[n].second, &p.total[n]});
        for (std::size_t a = 0; a < p.areas.size(); ++a)
          lines.push_back({code, name, attr, " " + names[a].first, rows[n].second, &p.sums[a][n]});
      }
    } else {
      for (std::size_t a = 0; a < p.areas.size(); ++a)
        for (std::size_t n = 0; n < rows.size(); ++n)
          lines.push_back({p.areas[a], names[a].first, names[a].second, rows[n].first, rows[n].second, &p.sums[a][n]});
    }
    try {
      dbf::Table out = dbf::Table::open(model::tableFile(inst_, target), std::move(*lock), inst_.io());
      lock.reset();
      if (!build(out, lines, p.columns, target, ending)) {
        if (strict) throw Error(target + " 的合计值超出字段宽度");
        return;
      }
      writes_.add(std::move(out));
      written_.push_back({target, ending});
    } catch (const Error& e) {
      if (strict) throw;
      add(inst_.shown(e) + ending);
      failed_ = true;
    }
  }

  // The county register from zpxj21's counties.
  void runRegister(bool strict, std::optional<dbf::TableLock> locked = std::nullopt) {
    const Kind k = kindOf("zpz21");
    const std::string ending = "，zpfj11表未生成!.";
    if (level2_ != "2") {
      if (strict) throw Error("基表类别与本功能不符");
      return add("基表类别与本功能不符" + ending);
    }
    if (!open(k, ending, strict)) return;
    std::optional<dbf::TableLock> lock = std::move(locked);
    if (!lock) {
      try {
        lock.emplace(prepareTarget("zpfj11"), inst_.io());
      } catch (const Error& e) {
        if (strict) throw;
        return add(inst_.shown(e) + ending);
      }
    }
    // The counties, ascending, each once.
    const dbf::Table& s = **sources_[k.source];
    std::map<std::string, bool> counties;
    const int fCode = s.field("xxdm");
    s.forEachLive([&](std::size_t r) { counties.emplace(areaOf(s.raw(r, fCode), 6), true); });
    std::optional<dbf::Table> dept;
    try {
      dept.emplace(model::openTable(inst_, "xxjdmzp"));
    } catch (const Error&) {
      // A missing department table reads as empty: every county gets its line.
    }
    std::unordered_map<std::string, std::size_t> first;
    if (dept && dept->findField("distcode") >= 0)
      dept->forEachLive([&](std::size_t r) {
        first.try_emplace(text::padRight(text::cut(dept->raw(r, dept->field("distcode")), kWidth), kWidth), r);
      });
    try {
      dbf::Table out = dbf::Table::open(model::tableFile(inst_, "zpfj11"), std::move(*lock), inst_.io());
      lock.reset();
      out.zap();
      const dbf::Structure& decl = out.structure();
      for (const auto& [county, unused] : counties) {
        const std::size_t o = out.appendBlank();
        auto found = first.find(county);
        if (found == first.end()) {
          add("请在主管代码表中输入[" + text::toUtf8(county) + " ]代码及相关信息方可生成正确表!.");
          out.setText(o, decl.find("distcode"), county);
          out.setText(o, decl.find("distname"), county);
          continue;
        }
        for (int f = 0; f < decl.fieldCount(); ++f) {
          const int from = dept->findField(decl.field(f).name == "dwfzr" ? "xxxz" : decl.field(f).name);
          if (from >= 0) out.setText(o, f, dept->raw(found->second, from));
        }
        for (const char* f : {"sxcode", "yzbm", "xxdz"})
          if (dept->findField(f) >= 0 && text::trim(dept->raw(found->second, dept->field(f))).empty()) {
            add("请在主管代码表中输入[" + text::toUtf8(county) + " ]代码及相关信息方可生成正确综表!.");
            break;
          }
      }
      writes_.add(std::move(out));
      written_.push_back({"zpfj11", ending});
    } catch (const Error& e) {
      if (strict) throw;
      add(inst_.shown(e) + ending);
      failed_ = true;
    }
  }

  // Locks a county target for the batch, naming it when it can't be.
  std::optional<dbf::TableLock> lockForBatch(const std::string& target) {
    std::optional<dbf::TableLock> l;
    l.emplace(prepareTarget(target), inst_.io());
    return l;
  }

  // Commits the call's tables as one group and saves the report. `strict`: a failed commit is
  // an error (nothing changed).
  void finish(bool strict) {
    if (!failed_) {
      if (std::string line = commitGroup(writes_, inst_, written_); !line.empty()) {
        ctx_.saveReport();
        if (strict) throw Error(line);
        add(line);
      }
    }
    ctx_.saveReport();
  }

  // The sources and catalogue of the batch, read before anything is locked.
  void openAll() {
    for (const char* code : {"zpz21", "zpz31"}) open(kindOf(code), std::string(), true);
  }

 private:
  void add(const std::string& utf8) { ctx_.report().add(gbk(utf8)); }
  const Departments& departments() {
    if (!departments_) departments_.emplace(inst_, "xxjdmzp", kWidth);
    return *departments_;
  }

  void stamp(const Kind& k, const Pass& p, std::string& code, std::string& name, std::string& attr) {
    std::size_t n;
    const char* word;
    if (level1_ == "1") n = 0, word = "国家级";
    else if (level1_ == "2") n = 2, word = "省级";
    else if (level1_ == "3") n = 4, word = "地市级";
    else if (level1_ == "4") n = 6, word = "县级";
    else return;  // a school-level user has no area to stamp
    const Department* d = departments().find(areaOf(p.lastCode, n));
    if (!d) {
      if (p.empty) add(k.source + " 表中无数据，不能生成正确表!.");
      else add(std::string("请在主管代码表中输入[") + word + " ]代码及相关信息方可生成正确综表!.");
      return;
    }
    code = d->code, name = text::trimmed(d->name), attr = d->sxcode;
    if (text::trim(attr).empty()) add(std::string("请在主管代码表中输入[") + word + " ]代码及相关信息方可生成正确综表!.");
  }

  model::RunContext& ctx_;
  const model::Installation& inst_;
  std::string level1_, level2_, gllevel_;
  std::optional<std::optional<dbf::Table>> catalogue_;
  std::string catWhy_;
  std::map<std::string, std::optional<std::optional<dbf::Table>>> sources_;
  std::optional<Departments> departments_;
  dbf::WriteSet writes_;
  std::vector<std::pair<std::string, std::string>> written_;  // target, its line's ending
  bool failed_ = false;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string countyGenerationTitleLine() { return std::string(24, ' ') + gbk("[职业技术培训机构县级基表生成报告]"); }
std::string trainingSummaryTitleLine() { return std::string(30, ' ') + gbk("[职业技术培训机构综表过录表生成报告]"); }

void gglzpz(model::RunContext& ctx, std::string_view code, bool provFlag, bool glyf) {
  const Kind k = kindOf(code);
  if (provFlag)
    ctx.report().start(gbk(glyf ? upper("gl" + k.code) + "->过 录 表 生 成 报 告" : upper(k.catalogue) + "->县级基表生成报告"), 45);
  Runs runs(ctx);
  runs.run(k, glyf, false);
  runs.finish(false);
}

void gglzpz11(model::RunContext& ctx, bool provFlag) {
  if (provFlag) ctx.report().start(gbk("ZPFJ11->县级基表生成报告"), 45);
  Runs runs(ctx);
  runs.runRegister(false);
  runs.finish(false);
}

void generateCountyTables(model::RunContext& ctx) {
  Runs runs(ctx);
  if (flag(ctx.installation(), "level2") != "2") {
    // Not over school base tables: each program says so and nothing changes.
    runs.runRegister(false);
    runs.run(kindOf("zpz21"), false, false);
    runs.run(kindOf("zpz31"), false, false);
    runs.finish(false);
    return;
  }
  runs.openAll();
  std::optional<dbf::TableLock> l11 = runs.lockForBatch("zpfj11");
  std::optional<dbf::TableLock> l21 = runs.lockForBatch("zpfj21");
  std::optional<dbf::TableLock> l31 = runs.lockForBatch("zpfj31");
  runs.runRegister(true, std::move(l11));
  ctx.fraction(1.0 / 3);
  runs.run(kindOf("zpz21"), false, true, std::move(l21));
  ctx.fraction(2.0 / 3);
  runs.run(kindOf("zpz31"), false, true, std::move(l31));
  ctx.fraction(1.0);
  runs.finish(true);
}

}  // namespace velm::transcribe
