/*
 * Builds the read-only listings of code tables from a fixed description of views and options.
 * makeListing picks an option by its index, filters the source by province, saves the copy as a
 * scratch table and returns it with the columns to show. closeListing then hands over the code
 * under the cursor and decides about printing, for which printedListing prepares the rows. The
 * Listing carries the state between these calls and points back to its view, which must outlive
 * it.
 */
#include "core/codes/code_views.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/ops.h"
#include "core/entry/catalogues.h"
#include "core/model/edition.h"
#include "core/model/flags.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::codes {
namespace {

// The columns of the training department codes; the county units list the same with their
// head in place of the department's.
std::vector<ViewColumn> departmentColumns(const char* headField) {
  return {{"distcode", "单位代码"},   {"distname", "单位名称"},  {"sxcode", "属性代码"},
          {"sx1", "属性代码第一位"},  {"sx2", "属性代码第二位"}, {"sx3", "属性代码第三位"},
          {"sx4", "属性代码第四位"},  {"sx5", "属性代码第五位"}, {"sx6", "属性代码第六位"},
          {"sx7", "属性代码第七位"},  {"sx8", "属性代码第八位"}, {"sx9", "属性代码第九位"},
          {"sx10", "属性代码第十位"}, {"yzbm", "邮政编码"},      {"xxdz", "详细地址"},
          {"lxdh", "电话号码"},       {"dzxx", "电子信箱"},      {headField, "单位负责人"},
          {"tbr", "填表人"}};
}

ViewOption trainingDepartments() {
  return {"主管代码", "xxjdmzp", "distcode", departmentColumns("xxxz"), "distcd"};
}

std::vector<CodeViewDesc> buildViews() {
  std::vector<CodeViewDesc> v;

  // The braces follow the member order of CodeViewDesc: action, hand-over table, print rule,
  // whether returning erases the scratch table, then options. Inserting a member there shifts
  // these values.
  CodeViewDesc school{"cdxx", "xxflag2", PrintRule::ProvinceChosen, true, {}};
  // The position of an option is its number in makeListing, so reordering changes what an index
  // shows. An empty code field means the province does not filter the table, and an empty last
  // name means closing writes nothing.
  school.options = {
      {"学校(机构)代码", "zjj11", "xxdm", {}, "xxdmcd"},
      {"教育行政管理部门代码",
       "xxjdm",
       "distcode",
       {{"distcode", "单位代码"},
        {"distname", "单位名称"},
        {"yzbm", "邮政编码"},
        {"xxdz", "单位地址"},
        {"lxdh", "电话号码"},
        {"dzxx", "单位电子信箱"},
        {"xxxz", "单位负责人"},
        {"tbr", "填表人"},
        {"xz", ""}},
       "distcd"},
      {"学校举办者代码",
       "xxjbz",
       "",
       {{"xxjbz", "学校举办者代码"}, {"xxjbzname", "学校举办者名称"}},
       ""},
      {"中等职业学校专业代码",
       "zzzydm",
       "",
       {{"zydmcode", "中等职业学校专业代码"},
        {"zydmname", "中等职业学校专业名称"},
        {"xslb", "学生类别"}},
       "",
       true},
      {"办学类型代码",
       "bxlxcode",
       "",
       {{"bxlx", "办学类型代码"}, {"bxlxname", "办学类型名称"}},
       ""},
      {"行政区划代码",
       "dqdm",
       "distcode",
       {{"distcode", "行政区划代码"}, {"distname", "行政区划名称"}},
       ""},
  };
  v.push_back(std::move(school));

  CodeViewDesc schools{"cdzpxj", "xxflagzp2", PrintRule::CursorRegional, false, {}};
  schools.options = {trainingDepartments(),
                     {"职业技术培训机构学校代码",
                      "zpxj11",
                      "xxdm",
                      {{"xxdm", "学校代码"},
                       {"xxmc", "学校名称"},
                       {"yzbm", "邮政编码"},
                       {"xxdz", "详细地址"},
                       {"lxdh", "电话号码"},
                       {"dzxx", "电子信箱"},
                       {"xxxz", "校长"},
                       {"tbr", "填表人"},
                       {"xz", "Xz(性质代码)"}},
                      "xxdmcd"}};
  v.push_back(std::move(schools));

  CodeViewDesc units{"cdzpfj", "xxflagzp2", PrintRule::CursorRegional, false, {}};
  std::vector<ViewColumn> unitColumns = departmentColumns("dwfzr");
  unitColumns.push_back({"xz", "Xz(性质代码)"});
  units.options = {
      trainingDepartments(),
      {"职业技术培训机构县级基表代码", "zpfj11", "distcode", std::move(unitColumns), "distcd"}};
  v.push_back(std::move(units));
  return v;
}

// The specialty codes as the specialty table takes them (see ViewOption): code, catalogue name,
// student category. The catalogue and the row names must both be there.
dbf::Table specialtyRowCodes(const model::Installation& inst) {
  // Throws the first missing item before any row is built, so an incomplete catalogue never gives
  // a partial list.
  model::SourceTables sources(inst);
  const entry::SpecialtyNaming naming(sources);
  if (!naming.missing().empty()) throw Error(naming.missing().front());
  dbf::Table out(dbf::Structure({{"zydmcode", 'C', 8}, {"zydmname", 'C', 60}, {"xslb", 'C', 40}}));
  for (const entry::SpecialtyNaming::Pick& p : naming.picks({})) {
    // Picks that are not row codes of the specialty table are left out.
    if (!entry::SpecialtyNaming::isSpecialtyRow(p.code)) continue;
    const std::size_t r = out.appendBlank();
    out.setText(r, 0, p.code);
    // The cut lengths repeat the widths of fields 1 and 2 in the structure above; change them
    // together.
    out.setText(r, 1, text::cut(p.name, 60));
    out.setText(r, 2, text::cut(p.category, 40));
  }
  return out;
}

}  // namespace

const std::vector<CodeViewDesc>& codeViews() {
  // Built once and kept for the run, which lets a Listing hold a plain pointer to its view.
  static const std::vector<CodeViewDesc> views = buildViews();
  return views;
}

const CodeViewDesc& codeView(std::string_view action) {
  for (const CodeViewDesc& v : codeViews())
    if (v.action == action) return v;
  throw Error("没有代码查看 " + std::string(action));
}

std::vector<ProvinceChoice> provinceChoices(const model::Installation& inst) {
  dbf::Table t = model::openTable(inst, "prov");
  const int bhm = t.field("bhm");
  const int uprov = t.field("uprov");
  std::vector<ProvinceChoice> out;
  t.forEachLive([&](std::size_t r) {
    out.push_back({std::string(t.text(r, bhm)), std::string(text::trim(t.text(r, uprov)))});
  });
  return out;
}

RememberedProvince::RememberedProvince() { reset(); }

void RememberedProvince::remember(std::string_view gbk) {
  text_ = std::string(text::trimRight(gbk));
}

// Converted to GBK because it is compared with names read from the province table.
void RememberedProvince::reset() { text_ = text::fromUtf8(kAllProvinces); }

std::size_t RememberedProvince::startIndex(const std::vector<ProvinceChoice>& choices) const {
  // Names must match byte for byte, inner blanks included. The fallback 0 is also returned for an
  // empty list, so it is not proof that an entry exists.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].name == text_) return i;
  return 0;
}

std::string Listing::code(std::optional<std::size_t> row) const {
  // The row is tested against the table's size before it is read, so a stale cursor gives an empty
  // code instead of a read past the end.
  if (!row || codeField < 0 || *row >= rows.size()) return {};
  return std::string(text::trimRight(rows.text(*row, codeField)));
}

Listing makeListing(const model::Installation& inst, const CodeViewDesc& view, int option,
                    std::string_view provinceCode) {
  if (option < 0 || option >= static_cast<int>(view.options.size()))
    throw Error("没有第" + std::to_string(option + 1) + "项查看内容");
  const ViewOption& opt = view.options[static_cast<std::size_t>(option)];
  dbf::Table src =
      opt.asSpecialtyRowCodes ? specialtyRowCodes(inst) : model::openTable(inst, opt.table);

  const std::string prefix(text::trim(provinceCode));
  const int codeField = opt.codeField.empty() ? -1 : src.field(opt.codeField);
  dbf::RowFilter filter;
  // The filter stays empty for "00" or an option without a code field, and then every row is
  // copied. With "32", a row coded 3201000000 is kept and 3301000000 is not.
  if (codeField >= 0 && prefix != kAllProvincesCode)
    filter = [codeField, prefix](const dbf::Table& t, std::size_t r) {
      return text::prefixEquals(t.raw(r, codeField), prefix);
    };

  Listing l(dbf::copyWhere(src, filter));
  l.view = &view;
  l.option = option;
  l.provinceCode = prefix;
  // The index was looked up in the source and is reused for the copy, which relies on the copy
  // keeping the source's field order.
  l.codeField = codeField;
  const dbf::Structure& s = l.rows.structure();
  // Fields and captions grow in step, so entry i of one belongs to entry i of the other. A skipped
  // column must add to neither.
  if (opt.columns.empty()) {
    for (int f = 0; f < s.fieldCount(); ++f) {
      l.fields.push_back(f);
      l.captions.push_back(s.field(f).name);
    }
  } else {
    // A field the file lacks (a table written elsewhere) is left out rather than refused.
    for (const ViewColumn& c : opt.columns) {
      int f = s.find(c.field);
      if (f < 0) continue;
      l.fields.push_back(f);
      l.captions.push_back(c.caption.empty() ? s.field(f).name : c.caption);
    }
  }
  // The saved table has all the fields of the source; the choice of columns lives only in the
  // returned Listing.
  l.rows.save(inst.tablePath("temp", "t1"));
  return l;
}

bool closeListing(const model::Installation& inst, const Listing& listing,
                  std::optional<std::size_t> cursorRow, bool closedByCtrlQ) {
  // A cursor past the last row becomes no cursor, so the hand-over and the print test below agree
  // that there is no row.
  if (cursorRow && *cursorRow >= listing.size()) cursorRow.reset();
  const CodeViewDesc& view = *listing.view;
  const ViewOption& opt = view.options[static_cast<std::size_t>(listing.option)];
  const std::string code = listing.code(cursorRow);
  // The hand-over comes before the print decision because it happens however the listing was
  // closed. Without a row it writes an empty code, replacing the one from an earlier listing.
  if (!opt.handOverField.empty())
    model::writeFlags(inst, view.handOverTable, {{opt.handOverField, code}});

  if (!closedByCtrlQ || listing.size() == 0) return false;
  switch (view.print) {
    case PrintRule::ProvinceChosen:
      return text::compare(listing.provinceCode, kAllProvincesCode) > 0;
    case PrintRule::CursorRegional:
      // Only the leading province digits are compared: a code starting with 32 ranks above "00"
      // and prints, one starting with 00 does not.
      return cursorRow && text::compare(text::cut(code, model::CodeScheme::areaDigits(1)),
                                        kAllProvincesCode) > 0;
  }
  return false;
}

std::string unprintedNotice(const Listing& listing, bool closedByCtrlQ) {
  // Uses the same province test as closeListing, and the two must stay in step or a printed
  // listing would also raise the notice. A chosen province with no rows neither prints nor gives a
  // notice.
  if (!closedByCtrlQ || listing.view->print != PrintRule::ProvinceChosen) return {};
  if (text::compare(listing.provinceCode, kAllProvincesCode) > 0) return {};
  return "选择“全 部”时不打印：代码表按选定的省份打印，请选择一个省份后再按 Ctrl+Q。";
}

print::Listing printedListing(const Listing& listing) {
  const dbf::Table& t = listing.rows;
  const dbf::Structure& s = t.structure();
  print::Listing out;
  out.title = kListingTitle;
  for (const dbf::Field& f : s.fields())
    out.columns.push_back({f.name, static_cast<std::size_t>(f.width)});
  // This is a field number of the table, and it fits the printed columns only because every field
  // was added above in table order. Without a code field the first column is the key.
  out.keyColumn = listing.codeField >= 0 ? listing.codeField : 0;
  out.rows.reserve(t.size());
  t.forEachLive([&](std::size_t r) {
    std::vector<std::string> row;
    row.reserve(static_cast<std::size_t>(s.fieldCount()));
    // Raw values match the column widths, which are taken from the field widths.
    for (int f = 0; f < s.fieldCount(); ++f) row.emplace_back(t.raw(r, f));
    out.rows.push_back(std::move(row));
  });
  return out;
}

void eraseScratch(const model::Installation& inst) {
  const std::filesystem::path p = inst.tablePath("temp", "t1");
  if (inst.io().exists(p)) inst.io().remove(p);
  // The memo file is looked for separately, so one left behind without its table is removed too.
  const std::filesystem::path memo = dbf::memoPathFor(p);
  if (inst.io().exists(memo)) inst.io().remove(memo);
}

}  // namespace velm::codes
