#include "transcribe/base_run.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/error.h"
#include "base/text.h"
#include "dbf/lock.h"
#include "dbf/ops.h"
#include "dbf/table.h"
#include "dbf/write_set.h"
#include "model/flags.h"
#include "model/structures.h"
#include "transcribe/base_tables.h"
#include "transcribe/checked_table.h"
#include "transcribe/departments.h"
#include "transcribe/fill_schools.h"

namespace velm::transcribe {
namespace {

namespace fs = std::filesystem;

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }
bool isNumeric(char t) { return t == 'N' || t == 'F'; }

// What the editions' base-table runs differ in.
struct Family {
  const char* flags;        // the settings record
  const char* departments;  // the department code table
  std::size_t codeWidth;    // of school and area codes
  bool grouped;             // the grouping code djgllevel chooses the groups; else by row code
  const char* kind;         // the level2 the run needs; null: none
  const char* levelRefusal;  // level1 outside "1" to "4"
  const char* prefecture;    // the level word of level1 "3"
  const char* missingArea;   // the line's head when the user's area lacks a department record
  bool emptyByRows;          // "表中无数据" when the source has no rows; else when its first code is blank
};

const Family kSchool{"flag1", "xxjdm", 10, true, nullptr, "学校级用户无需使用该功能", "地级", "请在行政辖区代码库中输入[", false};
const Family kTraining{"flagzp1", "xxjdmzp", 12, false, "2", "学校级用户没有此功能！", "地市级", "请在主管代码库中输入[", true};

std::string flag(const model::Installation& inst, const char* table, const char* field) {
  return trimmedFlag(inst, table, field);
}

// The table naming the groups of a grouping: code -> trimmed name of its first stored row.
struct Names {
  std::string failure;  // UTF-8, without the table's ending
  std::unordered_map<std::string, std::string> byCode;
};

// One line of a result table before it is written.
struct Line {
  enum Kind {
    Subtotal,  // totals[index]: the sums, the other fields of source row `row`
    Row,       // source row `row` as it stands
    Merged,    // merged[index]: one school's rows of one row code summed, fields of row `row`
    Zero,      // school `index` of the fill list under catalogue code `code2`, every value 0
  };
  const std::string* key;  // group code + row code
  Kind kind;
  std::string_view code;   // the school code (ten bytes) of a school line
  std::size_t row = 0;
  std::size_t index = 0;
  const std::string* code2 = nullptr;
  bool school() const { return kind != Subtotal; }
};

// The runs of one call, sharing the settings, the naming and department tables, and the write
// set that commits every table of the call as one group.
class BaseRuns {
 public:
  BaseRuns(model::RunContext& ctx, const Family& family, bool fill)
      : ctx_(ctx),
        family_(family),
        fill_(fill),
        inst_(ctx.installation()),
        level1_(flag(inst_, family.flags, "level1")),
        level2_(family.kind ? flag(inst_, family.flags, "level2") : std::string()),
        grouping_(family.grouped ? flag(inst_, family.flags, "djgllevel") : std::string("1")),
        writes_(inst_.io(), inst_.root()) {}

  void run(const BaseTable& b, BaseMode mode) {
    ctx_.step(b.code);
    const std::string ending = "，" + b.table() + ".dbf 未生成!.";
    auto fail = [&](const std::string& whyUtf8) { add(whyUtf8 + ending); };
    if (family_.kind && level2_ != family_.kind) return add("基表类别与本功能不符" + ending);
    if (level1_ != "1" && level1_ != "2" && level1_ != "3" && level1_ != "4") return add(family_.levelRefusal);
    if (grouping_ != "1" && grouping_ != "2" && grouping_ != "3") return add("请先选择按何种代码过录(迭加)！");

    // Every file the run reads, before anything changes.
    const dbf::Structure& decl = model::tableDecl(b.table()).structure;
    const BaseLayout& l = b.layout;
    const char* groupField = grouping_ == "2" ? "bxlx" : grouping_ == "3" ? "xxjbz" : nullptr;
    std::vector<std::string> needed{decl.field(l.key).name, decl.field(l.name).name, decl.field(l.caption).name,
                                    decl.field(l.rowCode).name};
    if (groupField) needed.push_back(groupField);
    for (int v : l.values) needed.push_back(decl.field(v).name);
    const fs::path srcPath = model::tableFile(inst_, b.code);
    std::vector<std::string> failures;  // every file the run can't use, each named once
    std::string why;
    std::optional<dbf::Table> src = openChecked(inst_, srcPath, needed, why);
    if (!src) failures.push_back(why);
    const Names* names = nullptr;
    if (groupField) {
      names = &naming();
      if (!names->failure.empty()) failures.push_back(names->failure);
    }
    const bool filling = fill_ && mode == BaseMode::Transcription;
    const std::vector<FillSchool>* schools = nullptr;
    const std::vector<std::string>* catalogue = nullptr;
    if (filling) {
      const FillSchools& list = fillSchools();
      failures.insert(failures.end(), list.failures.begin(), list.failures.end());
      schools = b.variant == Variant::Specialty ? &list.allRows : &list.headRows;
      const FillCatalogue& cat = fillCatalogue(b.catalogue);
      if (!cat.failure.empty()) failures.push_back(cat.failure);
      static const std::vector<std::string> none;
      auto found = cat.codes.find(b.code);
      catalogue = found == cat.codes.end() ? &none : &found->second;
    }
    if (!failures.empty()) {
      for (const std::string& f : failures) fail(f);
      return;
    }

    // The result table, locked before any work; one of another structure is made anew.
    std::optional<dbf::TableLock> lock;
    fs::path outPath;
    try {
      outPath = prepareResult(inst_, b.table());
      lock.emplace(outPath, inst_.io());
    } catch (const Error& e) {
      return fail(inst_.shown(e));
    }

    const dbf::Table& s = *src;
    std::vector<int> from(static_cast<std::size_t>(decl.fieldCount()));
    for (int f = 0; f < decl.fieldCount(); ++f) from[static_cast<std::size_t>(f)] = s.findField(decl.field(f).name);
    auto at = [&](int f) { return from[static_cast<std::size_t>(f)]; };
    const int sKey = at(l.key), sCode = at(l.rowCode), sName = at(l.name);
    const int sGroup = groupField ? s.field(groupField) : sCode;
    const std::size_t groupWidth = grouping_ == "3" ? 3 : 2;
    const bool specialty = b.variant == Variant::Specialty;

    // The reference school of the area stamp: the first stored row's.
    const std::size_t w = family_.codeWidth;
    std::string reference(w, ' ');
    bool empty = true;
    for (std::size_t r = 0; r < s.size(); ++r)
      if (!s.isDeleted(r)) {
        reference = text::padRight(text::cut(s.raw(r, sKey), w), w);
        empty = false;
        break;
      }

    // One pass: each row's key (group code + row code) computed once, the subtotals by it.
    dbf::RowFilter filter;
    if (specialty)  // the total and category rows alone: zydm blank in bytes 3 to 8
      filter = [&](const dbf::Table& t, std::size_t r) { return text::trim(t.raw(r, sCode).substr(2)).empty(); };
    std::vector<std::string> keyOf(s.size());
    const std::vector<int> nums = dbf::numericFields(s.structure());
    auto column = [&](int srcField) {  // the value column (from 1) of a source field, 0 if none
      for (std::size_t j = 0; j < l.values.size(); ++j)
        if (at(l.values[j]) == srcField) return static_cast<int>(j + 1);
      return 0;
    };
    std::vector<dbf::KeyTotal> totals = dbf::totalByKey(
        s,
        [&](const dbf::Table& t, std::size_t r) {
          std::string k(text::cut(t.raw(r, sGroup), groupWidth));
          k.resize(groupWidth, ' ');
          k.append(t.raw(r, sCode));
          keyOf[r] = k;
          return k;
        },
        filter,
        [&](std::size_t r, int f) {
          const int j = column(f);
          if (!j) return;
          add(b.code + "->学校(" + text::toUtf8(text::cut(s.raw(r, sKey), w)) + (specialty ? ")->专业(" : ")->编号(") +
              text::toUtf8(text::trim(s.raw(r, sCode))) + ")->列[" + std::to_string(j) + "]==>非数值,按0汇总");
        });
    // The sum of each value column per total, checked against the column's width.
    std::vector<int> sumAt(l.values.size(), -1);
    for (std::size_t j = 0; j < l.values.size(); ++j)
      for (std::size_t i = 0; i < nums.size(); ++i)
        if (nums[i] == at(l.values[j])) sumAt[j] = static_cast<int>(i);
    // A school's rows of one row code merged into one line (the fill): the key is its school
    // code and row code; text in a number was reported by the pass above.
    std::vector<dbf::KeyTotal> merged;
    if (filling)
      merged = dbf::totalByKey(
          s, [&](const dbf::Table& t, std::size_t r) { return std::string(t.raw(r, sKey)) + std::string(t.raw(r, sCode)); },
          [&](const dbf::Table&, std::size_t r) { return !keyOf[r].empty(); }, [](std::size_t, int) {});
    std::string cell;
    for (const std::vector<dbf::KeyTotal>* sums : {&totals, &merged})
      for (const dbf::KeyTotal& t : *sums)
        for (std::size_t j = 0; j < l.values.size(); ++j) {
          const dbf::Field& f = decl.field(l.values[j]);
          if (sumAt[j] >= 0 && !t.sums[static_cast<std::size_t>(sumAt[j])].format(f.width, f.decimals, cell))
            return add(b.table() + "->列[" + std::to_string(j + 1) + "]==>合计值超出字段宽度" + ending);
        }

    // Labels, per subtotal line in key order.
    std::vector<std::string> labels(totals.size());
    for (std::size_t i = 0; i < totals.size(); ++i) {
      const std::string caption(text::trim(s.raw(totals[i].first, at(l.caption))));
      if (!names) {
        labels[i] = " " + caption;
        continue;
      }
      const std::string group = totals[i].key.substr(0, groupWidth);
      auto found = names->byCode.find(std::string(text::trimRight(group)));
      if (found == names->byCode.end()) add("错误的编码==》[" + text::toUtf8(group) + " ].");
      labels[i] = " " + (found == names->byCode.end() ? std::string() : found->second) + gbk(":") + caption;
    }

    // Every line, in one sort: by key, the subtotal first, then the schools by code, ties in
    // stored order.
    std::vector<Line> lines;
    for (std::size_t i = 0; i < totals.size(); ++i)
      lines.push_back({&totals[i].key, Line::Subtotal, {}, totals[i].first, i});
    std::vector<std::string> zeroKeys;  // of the zero lines; reserved, so the lines may point into it
    std::vector<std::string> zeroCodes;
    if (filling) {
      std::unordered_set<std::string> own;
      for (std::size_t i = 0; i < merged.size(); ++i) {
        own.insert(merged[i].key);
        lines.push_back({&keyOf[merged[i].first], Line::Merged, text::cut(s.raw(merged[i].first, sKey), w),
                         merged[i].first, i});
      }
      const dbf::Field& codeField = s.structure().field(sCode);
      for (const std::string& c : *catalogue)
        zeroCodes.push_back(text::padRight(text::cut(c, codeField.width), codeField.width));
      zeroKeys.reserve(schools->size() * zeroCodes.size());
      for (std::size_t k = 0; k < schools->size(); ++k) {
        const FillSchool& school = (*schools)[k];
        const std::string& group = grouping_ == "2" ? school.bxlx : school.xxjbz;
        for (const std::string& c : zeroCodes) {
          if (own.count(text::padRight(text::cut(school.xxdm, s.structure().field(sKey).width),
                                       s.structure().field(sKey).width) + c))
            continue;
          std::string key(text::cut(grouping_ == "1" ? std::string_view(c) : std::string_view(group), groupWidth));
          key.resize(groupWidth, ' ');
          zeroKeys.push_back(key + c);
          lines.push_back({&zeroKeys.back(), Line::Zero, text::cut(school.xxdm, w), 0, k, &c});
        }
      }
    } else if (mode == BaseMode::Transcription) {
      s.forEachLive([&](std::size_t r) {
        if (!keyOf[r].empty()) lines.push_back({&keyOf[r], Line::Row, text::cut(s.raw(r, sKey), w), r});
      });
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
      if (int c = a.key->compare(*b.key)) return c < 0;
      if (a.school() != b.school()) return b.school();
      if (int c = a.code.compare(b.code)) return c < 0;
      return a.row < b.row;
    });

    // The area stamp on every line.
    std::string areaCode, areaName;
    if (const Department* d = stampOf(reference, empty, srcPath)) areaCode = d->code, areaName = d->name;

    try {
      dbf::Table out = dbf::Table::open(outPath, std::move(*lock), inst_.io());
      lock.reset();
      out.zap();
      for (const Line& line : lines) {
        const std::size_t o = out.appendBlank();
        if (line.kind == Line::Zero) {
          const FillSchool& school = (*schools)[line.index];
          if (const int f = decl.find("bxlx"); f >= 0) out.setText(o, f, school.bxlx);
          if (const int f = decl.find("xxjbz"); f >= 0) out.setText(o, f, school.xxjbz);
          out.setText(o, l.rowCode, *line.code2);
          out.setText(o, l.caption, school.xxmc);
          for (int f : l.values) out.setNumber(o, f, dbf::Decimal());
        } else {
          const std::vector<dbf::KeyTotal>* sums =
              line.kind == Line::Subtotal ? &totals : line.kind == Line::Merged ? &merged : nullptr;
          for (int f = 0; f < decl.fieldCount(); ++f) {
            const int sf = at(f);
            if (sf < 0 || f == l.key || f == l.name || f == l.caption) continue;
            if (isNumeric(decl.field(f).type)) {
              dbf::Decimal v;
              if (sums) {
                const auto j = static_cast<std::size_t>(std::find(l.values.begin(), l.values.end(), f) - l.values.begin());
                if (sumAt[j] >= 0) v = (*sums)[line.index].sums[static_cast<std::size_t>(sumAt[j])];
              } else if (!dbf::Decimal::tryParse(s.raw(line.row, sf), v)) {
                v = dbf::Decimal();
              }
              out.setNumber(o, f, v);
            } else if (decl.field(f).type == 'C') {
              out.setText(o, f, s.raw(line.row, sf));
            } else {
              out.setFrom(o, f, s, line.row, sf);
            }
          }
          out.setText(o, l.caption,
                      line.kind == Line::Subtotal ? std::string_view(labels[line.index]) : s.raw(line.row, sName));
        }
        out.setText(o, l.key, areaCode);
        out.setText(o, l.name, areaName);
      }
      writes_.add(std::move(out));  // written beside and flushed now, then freed
      written_.push_back({b.table(), ending});
    } catch (const Error& e) {
      fail(inst_.shown(e));
      writeFailed_ = true;
    }
  }

  // Commits the call's tables as one group and saves the report.
  void finish() {
    if (!writeFailed_)
      if (std::string line = commitGroup(writes_, inst_, written_); !line.empty()) add(line);
    ctx_.saveReport();
  }

 private:
  void add(const std::string& utf8) { ctx_.report().add(gbk(utf8)); }

  // The naming table of the grouping, read once per call.
  const Names& naming() {
    if (names_) return *names_;
    names_.emplace();
    const bool type = grouping_ == "2";
    const std::string code = type ? "bxlx" : "xxjbz", name = type ? "name1" : "xxjbzname";
    std::optional<dbf::Table> t = openChecked(inst_, model::tableFile(inst_, code), {code, name}, names_->failure);
    if (!t) return *names_;
    const int fc = t->field(code), fn = t->field(name);
    t->forEachLive([&](std::size_t r) {
      names_->byCode.try_emplace(std::string(text::trimRight(t->raw(r, fc))), text::trimmed(t->raw(r, fn)));
    });
    return *names_;
  }

  // The fill's school list and catalogues, read once per call.
  const FillSchools& fillSchools() {
    if (!fillSchools_) fillSchools_.emplace(readFillSchools(inst_));
    return *fillSchools_;
  }
  const FillCatalogue& fillCatalogue(const std::string& name) {
    auto found = catalogues_.find(name);
    if (found == catalogues_.end()) found = catalogues_.emplace(name, readFillCatalogue(inst_, name)).first;
    return found->second;
  }

  // The department record of the user level's area for the reference school; null with its
  // line when the department code table lacks it.
  const Department* stampOf(const std::string& reference, bool empty, const fs::path& srcPath) {
    const std::size_t w = family_.codeWidth;
    if (!departments_) departments_.emplace(inst_, family_.departments, w);
    std::string area, word;
    auto cut = [&](std::size_t n) { return reference.substr(0, n) + std::string(w - n, '0'); };
    if (level1_ == "1") area = std::string(w, '0'), word = "国家级";
    else if (level1_ == "2") area = cut(2), word = "省级";
    else if (level1_ == "3") area = cut(4), word = family_.prefecture;
    else area = cut(6), word = "县级";
    if (const Department* d = departments_->find(area)) return d;
    if (family_.emptyByRows ? empty : reference.compare(0, 2, "  ") == 0)
      add(inst_.displayPath(srcPath) + " 表中无数据，不能生成正确表!.");
    else
      add(family_.missingArea + word + " ]代码及相关信息方可生成正确表!.");
    return nullptr;
  }

  model::RunContext& ctx_;
  const Family& family_;
  bool fill_;
  const model::Installation& inst_;
  std::string level1_, level2_, grouping_;
  std::optional<Names> names_;
  std::optional<Departments> departments_;
  std::optional<FillSchools> fillSchools_;
  std::map<std::string, FillCatalogue> catalogues_;
  dbf::WriteSet writes_;
  std::vector<std::pair<std::string, std::string>> written_;  // table, its line's ending
  bool writeFailed_ = false;
};

}  // namespace

std::string baseTitleLine(std::string_view code) {
  return std::string(45, ' ') + gbk("gl" + std::string(code) + ".dbf ->迭加、过 录 表 生 成 报 告");
}

std::string baseBatchTitleLine(BaseMode mode) {
  return std::string(45, ' ') + gbk(mode == BaseMode::Transcription ? "[基表过录表生成报告]" : "[基表迭加表生成报告]");
}

namespace {

void runOne(model::RunContext& ctx, const Family& family, const BaseTable* b, std::string_view code, BaseMode mode,
            bool fill) {
  if (!b) throw Error("基表 " + std::string(code) + " 没有过录");
  ctx.report().start(baseTitleLine(code).substr(45), 45);
  BaseRuns runs(ctx, family, fill);
  runs.run(*b, mode);
  runs.finish();
}

void runAll(model::RunContext& ctx, const Family& family, const std::vector<BaseTable>& all, BaseMode mode, bool fill) {
  BaseRuns runs(ctx, family, fill);
  for (std::size_t i = 0; i < all.size(); ++i) {
    ctx.fraction(static_cast<double>(i) / static_cast<double>(all.size()));
    runs.run(all[i], mode);
  }
  ctx.fraction(1.0);
  runs.finish();
}

}  // namespace

void gglzjjal(model::RunContext& ctx, std::string_view code, BaseMode mode) {
  runOne(ctx, kSchool, findBaseTable(code), code, mode, false);
}
void gglzjjalbdm(model::RunContext& ctx, std::string_view code, BaseMode mode) {
  runOne(ctx, kSchool, findBaseTable(code), code, mode, true);
}
void gglzjjalAll(model::RunContext& ctx, BaseMode mode) {
  ctx.report().start(baseBatchTitleLine(mode).substr(45), 45);
  runAll(ctx, kSchool, baseTables(), mode, false);
}
void gglzjjalbdmAll(model::RunContext& ctx, BaseMode mode) {
  ctx.report().start(baseBatchTitleLine(mode).substr(45), 45);
  runAll(ctx, kSchool, baseTables(), mode, true);
}

std::string trainingBatchTitleLine(BaseMode mode) {
  return std::string(30, ' ') + gbk(mode == BaseMode::Transcription ? "[职业技术培训机构基表过录表生成报告]"
                                                                    : "[职业技术培训机构基表迭加表生成报告]");
}
void gglzpxjal(model::RunContext& ctx, std::string_view code, BaseMode mode) {
  runOne(ctx, kTraining, findTrainingBaseTable(code), code, mode, false);
}
void gglzpxjalAll(model::RunContext& ctx, BaseMode mode) {
  runAll(ctx, kTraining, trainingBaseTables(), mode, false);
}

}  // namespace velm::transcribe
