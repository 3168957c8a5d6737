/*
 * Reads tab-separated form descriptions into FormDescription objects, lays out their caption bands
 * and answers lookups by table name. A text goes through parseFile, which records what the lines
 * say, and then through complete, which fills in values that depend on the finished column list.
 * Summary files pass through resolveSummaryForms in between, because they may borrow columns from
 * an entry form and split into one form per member. The lookups, the table lists and checkForms
 * share one map that shippedForms builds on first use, so a faulty shipped file throws out of
 * whichever of them is called first.
 */
#include "core/model/form.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"

namespace velm::model {

namespace {

// A backslash before any character but n, or at the end, stays as written. The three characters
// backslash, backslash, n therefore give one backslash and a line break.
std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Only plain digits pass: a sign, a blank or an empty string throws, with the place of the line in
// the message.
int toInt(const std::string& s, const std::string& where) {
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw Error(where + ": 不是数字: " + s);
  return std::stoi(s);
}

// "8-14" or "11".
std::pair<int, int> range(const std::string& s, const std::string& where) {
  // Splits at the first dash: "8-14" gives {8, 14}, "11" gives {11, 11}, and "8-" throws because
  // toInt refuses the empty half. The order of the two ends is not looked at here; checkForms
  // reports reversed rows of entry forms.
  std::size_t dash = s.find('-');
  if (dash == std::string::npos) {
    int v = toInt(s, where);
    return {v, v};
  }
  return {toInt(s.substr(0, dash), where), toInt(s.substr(dash + 1), where)};
}

// The role words are matched exactly, in lower case, unlike field names, which parseFile lowers
// first.
ColumnRole roleOf(const std::string& s, const std::string& where) {
  static const std::map<std::string, ColumnRole> roles{
      {"caption", ColumnRole::Caption}, {"code", ColumnRole::Code}, {"name", ColumnRole::Name},
      {"ownname", ColumnRole::OwnName}, {"key", ColumnRole::Key},   {"text", ColumnRole::Text},
      {"value", ColumnRole::Value}};
  auto it = roles.find(s);
  if (it == roles.end()) throw Error(where + ": 未知的栏目类别 " + s);
  return it->second;
}

}  // namespace

// The comparison is exact and fields are stored in lower case, so the caller must pass lower case.
// With duplicate fields the first column wins.
int FormDescription::columnOf(std::string_view field) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].field == field) return static_cast<int>(i);
  return -1;
}

// The longest band sets the depth; 0 means that no column has a label, and bandCells then returns
// no cells.
int FormDescription::bandDepth() const {
  std::size_t d = 0;
  for (const FormColumn& c : columns) d = std::max(d, c.band.size());
  return static_cast<int>(d);
}

// Columns without labels come out first, then the labelled cells row by row from the left, so the
// result is not in column order. Example: bands {A, B}, {A, C} and {D} have depth 2. Row 0 gives A
// over columns 0 to 1 and D in column 2 with a row span of 2; row 1 gives B and C.
std::vector<BandCell> bandCells(const FormDescription& f) {
  std::vector<BandCell> out;
  const int depth = f.bandDepth();
  if (depth == 0) return out;
  const int n = static_cast<int>(f.columns.size());
  // Tells whether columns a and b may share one cell in this row. The size test comes first
  // because the lines below index both bands, and bandOwn, with row.
  auto agree = [&](int a, int b, int row) {
    const auto& x = f.columns[static_cast<std::size_t>(a)].band;
    const auto& y = f.columns[static_cast<std::size_t>(b)].band;
    if (static_cast<int>(x.size()) <= row || static_cast<int>(y.size()) <= row) return false;
    // Both end at this row or both go on below it.
    bool xEnds = static_cast<int>(x.size()) == row + 1,
         yEnds = static_cast<int>(y.size()) == row + 1;
    // A label that ends here reaches to the bottom while one that goes on covers a single row, so
    // the two could not form one rectangle.
    if (xEnds != yEnds) return false;
    const auto& xo = f.columns[static_cast<std::size_t>(a)].bandOwn;
    const auto& yo = f.columns[static_cast<std::size_t>(b)].bandOwn;
    // A mark on either side stops the merge, so a marked label neither joins its left neighbour
    // nor takes in its right one.
    if (xo[static_cast<std::size_t>(row)] || yo[static_cast<std::size_t>(row)]) return false;
    // The whole path from the top must match, not just this row; otherwise equal sub-labels under
    // different upper labels would run together.
    for (int d = 0; d <= row; ++d)
      if (x[static_cast<std::size_t>(d)] != y[static_cast<std::size_t>(d)]) return false;
    return true;
  };
  for (int c = 0; c < n; ++c)
    if (f.columns[static_cast<std::size_t>(c)].band.empty()) out.push_back({0, depth, c, 1, ""});
  for (int row = 0; row < depth; ++row) {
    for (int c = 0; c < n;) {
      const auto& band = f.columns[static_cast<std::size_t>(c)].band;
      if (static_cast<int>(band.size()) <= row) {
        ++c;
        continue;
      }
      int last = c;
      while (last + 1 < n && agree(c, last + 1, row)) ++last;
      // The last label of a column takes the rows left below it: in a band of depth 3, a label
      // ending in row 1 spans 3 - 1 = 2 rows.
      const bool ends = static_cast<int>(band.size()) == row + 1;
      out.push_back(
          {row, ends ? depth - row : 1, c, last - c + 1, band[static_cast<std::size_t>(row)]});
      // Jumps past the merged run, so no column is covered twice in a row.
      c = last + 1;
    }
  }
  return out;
}

namespace {

// The catalogue code, the browse title and the Enter column once the columns are known.
void complete(FormDescription& f, const std::string& name) {
  // Must hold before the Enter default below, which reads the last column.
  if (f.columns.empty()) throw Error(name + ": 没有栏目");
  if (f.rowModel == RowModel::Catalogue) {
    const std::size_t width = f.scheme().catalogueWidth;
    // The table name stands in when no code is given. The length is tested before padding, as a
    // longer code could not fit the catalogue's width; at a width of 7, "zjj24" gains two blanks.
    if (f.catalogueCode.empty()) f.catalogueCode = f.table;
    if (f.catalogueCode.size() > width)
      throw Error(name + ": 表代码超过 " + std::to_string(width) + " 个字符");
    f.catalogueCode = text::padRight(f.catalogueCode, width);
  }
  if (f.browseTitle.empty()) f.browseTitle = "浏览" + f.designation;
  // An empty field means that no enter line was read and selects the last column. parseFile stores
  // "-" for "enter none"; it is cleared only after the default, which would otherwise fill it
  // again.
  if (f.enterField.empty()) f.enterField = f.columns.back().field;
  if (f.enterField == "-") f.enterField.clear();
}

// Each line is a key cell followed by its values. Repeating a key with a single value overwrites
// the earlier one, while column, member, box and readonly lines add up. The result is not ready
// for use: callers still have to run complete or resolveSummaryForms on it.
SummaryFormFile parseFile(std::string_view text, const std::string& name) {
  SummaryFormFile out;
  FormDescription& f = out.form;
  text::LineFile file(text, name);
  for (const text::Line& line : file.lines()) {
    const std::string where = line.where();
    std::vector<std::string> cell = text::split(line.text, '\t');
    // This and the result of one() refer into cell, so cell must not change while the line is
    // handled.
    const std::string& key = cell[0];
    // Demands n cells after the key; it counts cells only, so an empty one passes.
    auto need = [&](std::size_t n) {
      if (cell.size() < n + 1) throw Error(where + ": " + key + " 缺少内容");
    };
    auto one = [&]() -> const std::string& {
      need(1);
      return cell[1];
    };
    if (key == "table") {
      f.table = text::asciiLower(one());
    } else if (key == "kind") {
      // "entry" needs no assignment because it is the default kind, which also applies to a file
      // without a kind line.
      if (one() == "summary")
        f.kind = FormKind::Summary;
      else if (one() == "list")
        f.kind = FormKind::List;
      else if (one() != "entry")
        throw Error(where + ": 未知的表样种类 " + one());
    } else if (key == "like") {
      out.like = text::asciiLower(one());
      // Remembers how many columns were read so far: after two column lines the borrowed ones go
      // in at index 2.
      out.likeAt = f.columns.size();
      // Each pair is the field taken and the name it gets here; "x11" alone becomes {x11, x11}.
      // With no fields listed the pairs stay empty, which resolveSummaryForms reads as all value
      // columns.
      for (std::size_t i = 2; i < cell.size(); ++i) {
        const std::string field = text::asciiLower(cell[i]);
        const std::size_t colon = field.find(':');
        if (colon == std::string::npos)
          out.likeFields.emplace_back(field, field);
        else
          out.likeFields.emplace_back(field.substr(0, colon), field.substr(colon + 1));
      }
    } else if (key == "member") {
      need(2);
      out.members.emplace_back(text::asciiLower(cell[1]), cell[2]);
    } else if (key == "designation") {
      f.designation = one();
    } else if (key == "title") {
      f.title = one();
    } else if (key == "prompt") {
      f.prompt = one();
    } else if (key == "browse") {
      f.browseTitle = one();
    } else if (key == "edition") {
      if (one() == "training")
        f.edition = Edition::Training;
      else if (one() != "school")
        throw Error(where + ": 未知的版本 " + one());
    } else if (key == "unit") {
      need(4);
      f.unitField = text::asciiLower(cell[1]);
      f.lastChosenField = text::asciiLower(cell[2]);
      f.checkField = text::asciiLower(cell[3]);
      f.deleteField = text::asciiLower(cell[4]);
    } else if (key == "register") {
      f.registerTable = text::asciiLower(one());
    } else if (key == "current") {
      if (one() != "no") throw Error(where + ": 未知的选项 " + one());
      f.current = false;
    } else if (key == "header") {
      need(2);
      // The first header line replaces the default list instead of extending it. Whether it starts
      // with the unit field is tested after the last line, so the unit line may come later.
      f.header.clear();
      for (std::size_t i = 1; i < cell.size(); ++i) f.header.push_back(text::asciiLower(cell[i]));
    } else if (key == "restamp") {
      if (one() != "no") throw Error(where + ": 未知的选项 " + one());
      f.restamp = false;
    } else if (key == "labels") {
      need(2);
      f.codeLabel = cell[1];
      f.nameLabel = cell[2];
      // Drops the default boxes and any read so far, so box lines have to follow the labels line.
      // Without a labels line they are added to the defaults.
      f.boxes.clear();
    } else if (key == "box") {
      need(3);
      f.boxes.push_back({text::asciiLower(cell[1]), cell[2], toInt(cell[3], where)});
    } else if (key == "next-unit") {
      need(2);
      f.nextCaption = cell[1];
      f.nextTooltip = cell[2];
    } else if (key == "chooser-f8") {
      need(2);
      f.chooserF8Caption = cell[1];
      f.chooserF8Tooltip = cell[2];
    } else if (key == "notfound") {
      f.notFound = one();
    } else if (key == "catalogue") {
      f.rowModel = RowModel::Catalogue;
      f.catalogueCode = one();
    } else if (key == "free") {
      need(2);
      f.rowModel = RowModel::Free;
      f.keyField = text::asciiLower(cell[1]);
      f.blankRows = toInt(cell[2], where);
    } else if (key == "split") {
      need(2);
      f.splitEditor = toInt(cell[1], where);
      f.splitChooser = toInt(cell[2], where);
    } else if (key == "enter") {
      // An empty field would be taken as "not given", so "none" is carried as "-" until complete
      // turns it into empty.
      f.enterField = one() == "none" ? std::string("-") : text::asciiLower(one());
    } else if (key == "history") {
      need(2);
      f.historyField = text::asciiLower(cell[1]);
      f.historyLabel = cell[2];
    } else if (key == "prev") {
      f.prev = one();
    } else if (key == "next") {
      f.next = one();
    } else if (key == "first") {
      f.first = one();
    } else if (key == "check") {
      f.check = one();
    } else if (key == "print") {
      f.print = one();
    } else if (key == "chooser") {
      need(1);
      for (std::size_t i = 1; i < cell.size(); ++i) {
        if (cell[i] == "print")
          f.chooserPrint = true;
        else if (cell[i] == "keys")
          f.chooserKeys = true;
        else
          throw Error(where + ": 未知的选项 " + cell[i]);
      }
    } else if (key == "browse-from") {
      if (one() != "top") throw Error(where + ": 未知的选项 " + one());
      f.browseFromTop = true;
    } else if (key == "grid-menu") {
      if (one() != "no") throw Error(where + ": 未知的选项 " + one());
      f.gridShortMenu = false;
    } else if (key == "wait") {
      need(1);
      for (std::size_t i = 1; i < cell.size(); ++i) f.waitKeys.insert(cell[i]);
    } else if (key == "readonly") {
      need(2);
      auto [r1, r2] = range(cell[1], where);
      auto [c1, c2] = range(cell[2], where);
      f.readOnlyCells.push_back({r1, r2, c1, c2});
    } else if (key == "column") {
      need(4);
      FormColumn c;
      c.field = text::asciiLower(cell[1]);
      c.header = cell[2];
      c.role = roleOf(cell[3], where);
      c.width = toInt(cell[4], where);
      // An empty band cell leaves the column without labels, while options can still follow in the
      // later cells.
      if (cell.size() > 5 && !cell[5].empty())
        for (const std::string& label : text::split(cell[5], '|')) {
          // A leading "!" marks the label as keeping its own cell and is not part of the text.
          // band and bandOwn must grow together, since bandCells indexes both by the same row.
          const bool own = !label.empty() && label[0] == '!';
          c.band.push_back(unescape(own ? label.substr(1) : label));
          c.bandOwn.push_back(own);
        }
      // Empty option cells are skipped and unknown ones throw; "mask=4" gives maskDigits 4.
      for (std::size_t i = 6; i < cell.size(); ++i) {
        const std::string& opt = cell[i];
        if (opt == "zero=shown")
          c.zeroBlank = false;
        else if (opt.rfind("mask=", 0) == 0)
          c.maskDigits = toInt(opt.substr(5), where);
        else if (opt.rfind("allow=", 0) == 0)
          c.allowed = opt.substr(6);
        else if (!opt.empty())
          throw Error(where + ": 未知的选项 " + opt);
      }
      f.columns.push_back(std::move(c));
    } else {
      throw Error(where + ": 未知的项目 " + key);
    }
  }
  // These checks wait until the whole file is read, so they do not depend on the order of the
  // lines.
  if (f.table.empty()) throw Error(name + ": 缺少 table");
  if (f.title.empty()) throw Error(name + ": 缺少 designation 或 title");
  if (f.kind == FormKind::Entry) {
    if (f.designation.empty()) throw Error(name + ": 缺少 designation 或 title");
    if (!out.like.empty() || !out.members.empty())
      throw Error(name + ": like 和 member 只用于综表");
    if (f.header.size() < 2 || f.header[0] != f.unitField)
      throw Error(name + ": header 须以单位代码和名称开头");
  } else {
    // Header and boxes start out with defaults meant for entry screens, so they have to be emptied
    // even if the file never mentions them.
    f.header.clear();
    f.boxes.clear();
  }
  return out;
}

// "zjz4111" -> "中职综4111": the summary forms are designated like the base forms ("中职基22").
std::string summaryDesignation(const std::string& table) {
  // The limit keeps substr from throwing on a table name shorter than three characters.
  return "中职综" + table.substr(std::min<std::size_t>(3, table.size()));
}

}  // namespace

// Entry and list forms are completed at once. A summary form can be resolved without a lender only
// because like and member are refused first, which also means that exactly one form comes back for
// front().
FormDescription parseForm(std::string_view text, const std::string& name) {
  SummaryFormFile file = parseFile(text, name);
  if (file.form.kind == FormKind::Summary) {
    if (!file.like.empty() || !file.members.empty())
      throw Error(name + ": like 和 member 须经 resolveSummaryForms");
    std::vector<FormDescription> forms = resolveSummaryForms(file, nullptr);
    return std::move(forms.front());
  }
  complete(file.form, name);
  return std::move(file.form);
}

SummaryFormFile parseSummaryFormFile(std::string_view text, const std::string& name) {
  SummaryFormFile file = parseFile(text, name);
  if (file.form.kind != FormKind::Summary) throw Error(name + ": 不是综表说明");
  return file;
}

// The borrowed columns are worked into one base form first, and each resulting form is a copy of
// it. Columns are copied out of the lender, so the results do not depend on it afterwards.
std::vector<FormDescription> resolveSummaryForms(const SummaryFormFile& file,
                                                 const FormDescription* lender) {
  FormDescription base = file.form;
  const std::string name = "forms/" + base.table + ".txt";
  if (!file.like.empty()) {
    if (!lender) throw Error(name + ": like 的表样 " + file.like + " 不存在");
    std::vector<FormColumn> lent;
    auto lend = [&](const FormColumn& c, const std::string& as) {
      // Header, width, role, band and allowed characters are kept from the lender; the field name,
      // the zero display and the mask are set anew.
      FormColumn copy = c;
      copy.field = as;
      copy.zeroBlank = false;  // summary forms show their zeros
      copy.maskDigits = 0;
      lent.push_back(std::move(copy));
    };
    // Without named fields only the lender's value columns are taken. Named fields may have any
    // role and keep the order of the like line, and a name the lender lacks throws.
    if (file.likeFields.empty()) {
      for (const FormColumn& c : lender->columns)
        if (c.role == ColumnRole::Value) lend(c, c.field);
    } else {
      for (const auto& [from, as] : file.likeFields) {
        const int i = lender->columnOf(from);
        if (i < 0) throw Error(name + ": 表样 " + file.like + " 没有栏目 " + from);
        lend(lender->columns[static_cast<std::size_t>(i)], as);
      }
    }
    // With own columns a and b, likeAt 1 and borrowed x and y, the order becomes a, x, y, b. The
    // limit keeps the position inside the vector whatever likeAt holds.
    base.columns.insert(base.columns.begin() +
                            static_cast<std::ptrdiff_t>(std::min(file.likeAt, base.columns.size())),
                        lent.begin(), lent.end());
  }
  std::vector<FormDescription> out;
  auto finish = [&](FormDescription f) {
    // Has to precede complete, which builds the default browse title from the designation.
    if (f.designation.empty()) f.designation = summaryDesignation(f.table);
    // Emptied so that complete derives the code from this form's own table, not from one given in
    // the file.
    f.catalogueCode.clear();
    complete(f, name);
    // complete has just defaulted this to the last column, so clearing it earlier would have no
    // effect.
    f.enterField.clear();
    out.push_back(std::move(f));
  };
  if (file.members.empty()) {
    finish(base);
  } else {
    const std::string designation = base.designation;
    for (const auto& [table, words] : file.members) {
      // Starting from base each time keeps one member's bracketed words out of the next member's
      // title.
      FormDescription f = base;
      f.table = table;
      f.title = base.title + "（" + words + "）";
      f.designation = designation;
      finish(std::move(f));
    }
  }
  return out;
}

namespace {

// Entry forms first, then the summary files, which may borrow from them.
const std::map<std::string, std::unique_ptr<FormDescription>, std::less<>>& shippedForms() {
  // Built once, on the first call; if building throws, the next call tries again. The map is never
  // changed afterwards, so pointers and references from findForm and form stay valid while the
  // program runs.
  static const auto forms = [] {
    std::map<std::string, std::unique_ptr<FormDescription>, std::less<>> m;
    std::vector<SummaryFormFile> summaries;
    auto add = [&](FormDescription f, const std::string& path) {
      // Copied before f is moved away, because both the map key and the error message need the
      // name.
      std::string table = f.table;
      if (!m.emplace(table, std::make_unique<FormDescription>(std::move(f))).second)
        throw Error(path + ": 表样 " + table + " 重复");
    };
    for (const auto& [path, bytes] : embeddedData()) {
      // "forms/" and ".txt" take 10 characters together, so the length test keeps the two from
      // overlapping and size() - 4 from wrapping below zero.
      if (path.rfind("forms/", 0) != 0 || path.size() < 10 ||
          path.compare(path.size() - 4, 4, ".txt") != 0)
        continue;
      SummaryFormFile file = parseFile(bytes, path);
      if (file.form.kind == FormKind::Summary) {
        // Held back until every entry form is in the map, so borrowing does not depend on the
        // order of the embedded files.
        summaries.push_back(std::move(file));
        continue;
      }
      complete(file.form, path);
      add(std::move(file.form), path);
    }
    for (const SummaryFormFile& file : summaries) {
      // Stays null if the named form is missing or is not an entry form; resolveSummaryForms then
      // throws because like is set.
      const FormDescription* lender = nullptr;
      if (!file.like.empty()) {
        auto it = m.find(file.like);
        if (it != m.end() && it->second->kind == FormKind::Entry) lender = it->second.get();
      }
      for (FormDescription& f : resolveSummaryForms(file, lender))
        add(std::move(f), "forms/" + file.form.table + ".txt");
    }
    return m;
  }();
  return forms;
}

// The map's sorted keys give the name order. List forms appear in neither public list, though
// findForm does find them.
std::vector<std::string> tablesOf(FormKind kind) {
  std::vector<std::string> out;
  for (const auto& [name, f] : shippedForms())
    if (f->kind == kind) out.push_back(name);
  return out;
}

// "zjj22b" -> "zjj22" when the name is an editor or chooser of a table with a form.
std::string tableOfScreen(std::string_view screen) {
  // Cuts the last character whatever it is. A shorter name gives an empty string, which no form
  // has as its table, since parseFile refuses an empty one.
  if (screen.size() < 2) return {};
  return std::string(screen.substr(0, screen.size() - 1));
}

}  // namespace

const FormDescription* findForm(std::string_view table) {
  const auto& m = shippedForms();
  // The keys were lowered when parsed, so the caller may use any case.
  auto it = m.find(text::asciiLower(table));
  return it == m.end() ? nullptr : it->second.get();
}

const FormDescription& form(std::string_view table) {
  const FormDescription* f = findForm(table);
  if (!f) throw Error("没有 " + std::string(table) + " 的表格说明");
  return *f;
}

std::vector<std::string> formTables() { return tablesOf(FormKind::Entry); }

std::vector<std::string> summaryFormTables() { return tablesOf(FormKind::Summary); }

// Collects mismatches and goes on to the next check, but an error while the shipped forms are
// first read still leaves as an exception.
std::vector<std::string> checkForms() {
  std::vector<std::string> faults;
  for (const auto& [name, fp] : shippedForms()) {
    const FormDescription& f = *fp;
    const TableDecl* d = findTableDecl(f.table);
    if (!d) {
      faults.push_back(f.table + ": 没有该表的结构");
      // Every check below needs the declaration, so nothing more can be said about this form.
      continue;
    }
    auto hasField = [&](const std::string& field) { return d->structure.find(field) >= 0; };
    // The type is looked up only after the field is known to exist, so a failed find never serves
    // as an index.
    for (const FormColumn& c : f.columns) {
      if (!hasField(c.field))
        faults.push_back(f.table + ": 栏目 " + c.field + " 不是表中的字段");
      else if (c.role == ColumnRole::Value &&
               d->structure.field(d->structure.find(c.field)).type != 'N')
        faults.push_back(f.table + ": 栏目 " + c.field + " 不是数值字段");
    }
    if (f.kind != FormKind::Entry) {
      // A summary or list form shows every value column of its table.
      for (int i = 0; i < d->structure.fieldCount(); ++i) {
        const std::string& field = d->structure.field(i).name;
        if (d->structure.field(i).type == 'N' && f.columnOf(field) < 0)
          faults.push_back(f.table + ": 数值字段 " + field + " 不在表样中");
      }
      // The checks below, on key, header, boxes, protected cells and neighbours, are for entry
      // forms alone.
      continue;
    }
    if (!f.historyField.empty() &&
        (!hasField(f.historyField) ||
         d->structure.field(d->structure.find(f.historyField)).type != 'M'))
      faults.push_back(f.table + ": 历史栏 " + f.historyField + " 不是备注字段");
    for (const FormDescription::HeaderBox& b : f.boxes)
      if (!hasField(b.field)) faults.push_back(f.table + ": 表头框 " + b.field + " 不是表中的字段");
    for (const std::string& h : f.header)
      if (!hasField(h)) faults.push_back(f.table + ": 表头字段 " + h + " 不是表中的字段");
    if (!hasField(f.keyField))
      faults.push_back(f.table + ": 行键 " + f.keyField + " 不是表中的字段");
    // An empty field is valid and means that Enter has no special column.
    if (!f.enterField.empty() && f.columnOf(f.enterField) < 0)
      faults.push_back(f.table + ": 回车换行栏 " + f.enterField + " 不在表格中");
    // Grid columns count from 1, so with 9 columns an upper end of 9 passes and 10 is reported.
    for (const CellRange& r : f.readOnlyCells)
      if (r.col1 < 1 || r.col2 > static_cast<int>(f.columns.size()) || r.row1 < 1 ||
          r.row2 < r.row1)
        faults.push_back(f.table + ": 只读单元格超出表格");
    // Chain neighbours that have a form must name this editor back.
    auto back = [&](const std::string& screen, bool prevKey) {
      // Only names ending in "b" are editors; an empty neighbour or another kind of screen is
      // passed over.
      if (screen.empty() || screen.back() != 'b') return;
      const FormDescription* o = findForm(tableOfScreen(screen));
      if (!o) return;
      // Looks the opposite way in the neighbour: if the form of zjj24 has "zjj232b" as prev, the
      // next of zjj232 must be "zjj24b" or "zjj24a".
      const std::string& theirs = prevKey ? o->next : o->prev;
      // The last table leads on to the first table's chooser rather than its editor.
      if (theirs != f.editorName() && theirs != f.chooserName())
        faults.push_back(f.table + ": " + screen + " 的" + (prevKey ? "下一张表" : "上一张表") +
                         "不是 " + f.editorName());
    };
    back(f.prev, true);
    back(f.next, false);
  }
  return faults;
}

}  // namespace velm::model
