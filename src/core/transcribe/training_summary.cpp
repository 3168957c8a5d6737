#include "core/transcribe/training_summary.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/transcribe/checked_table.h"
#include "core/transcribe/members.h"
#include "core/transcribe/transcribe.h"

namespace velm::transcribe {
namespace {

namespace fs = std::filesystem;

const model::CodeScheme& kCodes = model::codeScheme(model::Edition::Training);
const std::size_t kWidth = kCodes.codeWidth;

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }
bool isNumeric(char t) { return t == 'N' || t == 'F'; }
std::string areaOf(std::string_view code, std::size_t prefix) {
  return text::padRight(text::cut(code, kWidth), kWidth).substr(0, prefix) +
         std::string(kWidth - prefix, '0');
}

// The kind of base tables the user works over (level2): "1" county, "2" school base tables.
std::string baseKind(model::RunContext& ctx) {
  return std::string(text::trim(runScope(ctx, model::Edition::Training).kind));
}

// A summary table's source and its county table (the catalogue rows' code).
struct TableKind {
  std::string code;       // zpz21
  std::string source;     // zpxj21
  std::string catalogue;  // zpfj21
};

TableKind kindOf(std::string_view code) {
  if (code == "zpz21") return {"zpz21", "zpxj21", "zpfj21"};
  if (code == "zpz31") return {"zpz31", "zpxj31", "zpfj31"};
  throw Error("综表 " + std::string(code) + " 没有过录");
}

// The two tables of the school-base summaries as members of the transcription, as a
// transcription (Kind::Training) and as county tables (Kind::County).
const Member& member(std::string_view code, Kind kind) {
  static const std::vector<Member> all = [] {
    std::vector<Member> v;
    for (const Kind kd : {Kind::Training, Kind::County})
      for (const aggregate::Definition& d : aggregate::definitionList("training-school")) {
        if (d.sources.empty() || d.code == "zpz11") continue;
        Member m;
        m.code = d.code;
        m.form = Form::B;  // every row of the source gives its area
        m.keySource = d.sources.front().table;
        m.emptyLine = m.keySource + " 表中无数据，不能生成正确表!.";
        m.definition = &d;
        m.kind = kd;
        v.push_back(std::move(m));
      }
    return v;
  }();
  for (const Member& m : all)
    if (m.code == code && m.kind == kind) return m;
  throw Error("综表 " + std::string(code) + " 没有过录");
}

class Runs {
 public:
  explicit Runs(model::RunContext& ctx)
      : ctx_(ctx), inst_(ctx.installation()), level2_(baseKind(ctx)) {}

  // Reads and checks what a run needs; false with its lines when it can't run. `strict`:
  // refusals are errors (the county batch), not lines.
  bool open(const TableKind& k, const std::string& ending, bool strict) {
    std::vector<std::string> failures;
    std::string why;
    const std::vector<std::string> needed = neededFields(k);
    if (!catalogue_) {
      catalogue_.emplace(openChecked(inst_, model::tableFile(inst_, "bhzjjzp"),
                                     {"tabcode", "bh", "bhname"}, catWhy_));
    }
    if (!*catalogue_) failures.push_back(catWhy_);
    auto& src = sources_[k.source];
    if (!src) src.emplace(openChecked(inst_, model::tableFile(inst_, k.source), needed, why));
    if (!*src)
      failures.push_back(why.empty() ? model::missingLine(inst_, model::tableFile(inst_, k.source))
                                     : why);
    if (failures.empty()) return true;
    if (strict) throw Error(failures.front());
    for (const std::string& f : failures) add(f + ending);
    return false;
  }

  // The county register from zpxj21's counties: `found` (ascending, each once) when the caller
  // has them from its own pass over the rows.
  void runRegister(bool strict, std::optional<dbf::TableLock> locked = std::nullopt,
                   const std::vector<std::string>* found = nullptr) {
    const TableKind k = kindOf("zpz21");
    const std::string ending = "，zpfj11表未生成!.";
    if (level2_ != "2") {
      if (strict) throw Error("基表类别与本功能不符");
      return add("基表类别与本功能不符" + ending);
    }
    if (!found && !open(k, ending, strict)) return;
    std::optional<dbf::TableLock> lock = std::move(locked);
    if (!lock) {
      try {
        lock.emplace(prepareResult(inst_, "zpfj11"), inst_.io());
      } catch (const Error& e) {
        if (strict) throw;
        return add(inst_.shown(e) + ending);
      }
    }
    // The counties, ascending, each once: a unit's rows lie together, and so do a county's
    // units, so a county is taken again only where the unit code changes and is kept only where
    // the county changes.
    std::vector<std::string> counties;
    if (found) {
      counties = *found;
    } else {
      const dbf::Table& s = **sources_[k.source];
      const int fCode = s.field("xxdm");
      std::optional<std::string_view> last;
      s.forEachLive([&](std::size_t r) {
        const std::string_view c = s.raw(r, fCode);
        if (last && *last == c) return;
        last = c;
        std::string county = areaOf(c, 6);
        if (counties.empty() || counties.back() != county) counties.push_back(std::move(county));
      });
      std::sort(counties.begin(), counties.end());
      counties.erase(std::unique(counties.begin(), counties.end()), counties.end());
    }
    std::optional<dbf::Table> dept;
    try {
      dept.emplace(model::openTable(inst_, "xxjdmzp"));
    } catch (const Error&) {
      // A missing department table reads as empty: every county gets its line.
    }
    std::unordered_map<std::string, std::size_t> first;
    if (dept && dept->findField("distcode") >= 0)
      dept->forEachLive([&](std::size_t r) {
        first.try_emplace(
            text::padRight(text::cut(dept->raw(r, dept->field("distcode")), kWidth), kWidth), r);
      });
    // A county's line: its code between two fixed texts, converted once (a code is digits).
    const std::string head = gbk("请在主管代码表中输入["),
                      missingTail = gbk(" ]代码及相关信息方可生成正确表!."),
                      blankTail = gbk(" ]代码及相关信息方可生成正确综表!.");
    auto countyLine = [&](const std::string& county, const std::string& tail,
                          const char* tailUtf8) {
      const bool ascii = std::all_of(county.begin(), county.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      if (ascii)
        ctx_.report().add(head + county + tail);
      else
        add("请在主管代码表中输入[" + text::toUtf8(county) + tailUtf8);
    };
    try {
      dbf::Table out =
          dbf::Table::open(model::tableFile(inst_, "zpfj11"), std::move(*lock), inst_.io());
      lock.reset();
      out.zap();
      const dbf::Structure& decl = out.structure();
      const int oCode = decl.find("distcode"), oName = decl.find("distname");
      // Each field's source in the department table (dwfzr from xxxz), and the fields a county
      // must have filled in.
      std::vector<int> from(static_cast<std::size_t>(decl.fieldCount()), -1);
      std::vector<int> required;
      if (dept) {
        for (int f = 0; f < decl.fieldCount(); ++f)
          from[static_cast<std::size_t>(f)] =
              dept->findField(decl.field(f).name == "dwfzr" ? "xxxz" : decl.field(f).name);
        for (const char* f : {"sxcode", "yzbm", "xxdz"})
          if (dept->findField(f) >= 0) required.push_back(dept->field(f));
      }
      out.reserve(counties.size());
      for (const std::string& county : counties) {
        const std::size_t o = out.appendBlank();
        auto found = first.find(county);
        if (found == first.end()) {
          countyLine(county, missingTail, " ]代码及相关信息方可生成正确表!.");
          out.setText(o, oCode, county);
          out.setText(o, oName, county);
          continue;
        }
        for (int f = 0; f < decl.fieldCount(); ++f)
          if (from[static_cast<std::size_t>(f)] >= 0)
            out.setText(o, f, dept->raw(found->second, from[static_cast<std::size_t>(f)]));
        for (const int f : required)
          if (text::trim(dept->raw(found->second, f)).empty()) {
            countyLine(county, blankTail, " ]代码及相关信息方可生成正确综表!.");
            break;
          }
      }
      ctx_.writes().add(std::move(out));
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
    l.emplace(prepareResult(inst_, target), inst_.io());
    return l;
  }

  // Commits the call's tables as one group and saves the report. `strict`: a failed commit is
  // an error (nothing changed).
  void finish(bool strict) {
    if (!failed_) {
      if (std::string line = commitGroup(ctx_.writes(), inst_, written_); !line.empty()) {
        ctx_.saveReport();
        if (strict) throw Error(line);
        add(line);
      }
    }
    ctx_.saveReport();
  }

  // The catalogue and the sources' headers of the batch, checked before anything is locked;
  // the sources' rows are read once, by the pass.
  void checkAll() {
    if (!catalogue_)
      catalogue_.emplace(openChecked(inst_, model::tableFile(inst_, "bhzjjzp"),
                                     {"tabcode", "bh", "bhname"}, catWhy_));
    if (!*catalogue_) throw Error(catWhy_);
    for (const char* code : {"zpz21", "zpz31"}) {
      const TableKind k = kindOf(code);
      if (std::string why = checkHeader(inst_, model::tableFile(inst_, k.source), neededFields(k));
          !why.empty())
        throw Error(why);
    }
  }

 private:
  // The fields a source must have: the unit code, the row code and the target's numbers.
  static std::vector<std::string> neededFields(const TableKind& k) {
    std::vector<std::string> needed{"xxdm", "bh"};
    const dbf::Structure& decl = model::tableDecl(k.code).structure;
    for (int f = 0; f < decl.fieldCount(); ++f)
      if (isNumeric(decl.field(f).type)) needed.push_back(decl.field(f).name);
    return needed;
  }

  void add(const std::string& utf8) { ctx_.report().add(gbk(utf8)); }
  model::RunContext& ctx_;
  const model::Installation& inst_;
  std::string level2_;
  std::optional<std::optional<dbf::Table>> catalogue_;
  std::string catWhy_;
  std::map<std::string, std::optional<std::optional<dbf::Table>>> sources_;
  std::vector<std::pair<std::string, std::string>> written_;  // target, its line's ending
  bool failed_ = false;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string countyGenerationTitleLine() {
  return std::string(24, ' ') + gbk("[职业技术培训机构县级基表生成报告]");
}
std::string trainingSummaryTitleLine() {
  return std::string(30, ' ') + gbk("[职业技术培训机构综表过录表生成报告]");
}

void gglzpz(model::RunContext& ctx, std::string_view code, bool provFlag, bool glyf) {
  const TableKind k = kindOf(code);
  if (provFlag)
    ctx.report().start(gbk(glyf ? upper("gl" + k.code) + "->过 录 表 生 成 报 告"
                                : upper(k.catalogue) + "->县级基表生成报告"),
                       45);
  transcribe(ctx, {&member(k.code, glyf ? Kind::Training : Kind::County)});
}

void gglzpzAll(model::RunContext& ctx) {
  transcribe(ctx, {&member("zpz21", Kind::Training), &member("zpz31", Kind::Training)});
}

void gglzpz11(model::RunContext& ctx, bool provFlag) {
  if (provFlag) ctx.report().start(gbk("ZPFJ11->县级基表生成报告"), 45);
  Runs runs(ctx);
  runs.runRegister(false);
  runs.finish(false);
}

void generateCountyTables(model::RunContext& ctx) {
  const std::vector<const Member*> tables{&member("zpz21", Kind::County),
                                          &member("zpz31", Kind::County)};
  Runs runs(ctx);
  if (baseKind(ctx) != "2") {
    // Not over school base tables: each program says so and nothing changes.
    runs.runRegister(false);
    runs.finish(false);
    transcribe(ctx, tables);
    return;
  }
  // Catalogue, sources' headers and the register's lock first, then the two tables in one pass,
  // which gives the register zpxj21's counties (zpz21's first source, by county) as it reads
  // them; the register is committed with the tables or dropped with them.
  runs.checkAll();
  std::optional<dbf::TableLock> lock = runs.lockForBatch("zpfj11");
  const std::string failed = transcribeAllOrNothing(
      ctx, tables,
      [&](const std::string& name, const dbf::Table&, const std::vector<std::string>& counties) {
        if (name == "zpxj21") runs.runRegister(true, std::move(lock), &counties);
      });
  if (!failed.empty()) throw Error(failed);
  ctx.fraction(1.0);
}

}  // namespace velm::transcribe
