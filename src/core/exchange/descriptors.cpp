/*
 * Turns the shipped descriptor tables into typed sets that the sending and receiving code looks up
 * by name. Each list is read on its first use and kept in a function-local static, so references
 * handed out stay valid while the program runs. readAll loads a file and passes its rows as Row
 * views to a lambda that fills one set; byName then searches the finished list and throws when the
 * name is not there.
 */
#include "core/exchange/descriptors.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/shipped.h"

namespace velm::exchange {

namespace {

using model::TextTable;

TextTable load(const char* file) {
  std::string path = std::string("exchange/") + file;
  return model::parseTextTable(model::shippedFile(path), path);
}

// A view of one descriptor row by column name. It holds references to the table and the row, so it
// must not outlive the loop in readAll that makes it.
struct Row {
  const TextTable& t;
  const std::vector<std::string>& r;
  std::string get(const char* col) const {
    const std::string& v = r[static_cast<std::size_t>(t.needColumn(col))];
    // A lone "-" in the file stands for an empty value; list() and gbk() go through here and see
    // it as empty too.
    return v == "-" ? std::string() : v;
  }
  std::vector<std::string> list(const char* col) const {
    return text::splitNonEmpty(get(col), ',');
  }
  std::string gbk(const char* col) const { return text::fromUtf8(get(col)); }
};

// Every row of a descriptor file, made into a T by `make`.
template <class T, class Make>
std::vector<T> readAll(const char* file, Make make) {
  TextTable t = load(file);
  std::vector<T> out;
  out.reserve(t.rows.size());
  for (const auto& r : t.rows) out.push_back(make(Row{t, r}));
  return out;
}

// Returns the first entry with the name, as a reference into `all`, which therefore has to outlive
// the caller's use of it. `what` opens the error message.
template <class T>
const T& byName(const std::vector<T>& all, std::string_view name, const char* what) {
  for (const T& x : all)
    if (x.name == name) return x;
  throw Error(std::string(what) + " " + std::string(name) + " 未定义");
}

}  // namespace

std::string ReceiveVariant::headField(std::string_view table) const {
  for (const auto& [t, f] : headFields)
    if (t == table) return f;
  return "bh";
}

// With prefix "ab" and sourcePrefix "cd", code "ab12" is copied from "cd12", while "xy12" does not
// begin with the family prefix and stays "xy12".
std::string SendSet::sourceOf(const std::string& code) const {
  if (sourcePrefix.empty() || code.rfind(prefix, 0) != 0) return code;
  return sourcePrefix + code.substr(prefix.size());
}

const std::vector<SendSet>& sendSets() {
  static const std::vector<SendTexts> texts =
      readAll<SendTexts>("send_texts.txt", [](const Row& row) {
        // The values fill SendTexts by position, so their order must follow the members: "disk"
        // lands in diskFull and "level" in wrongLevel.
        return SendTexts{row.get("name"), row.get("ask"),  row.get("sending"), row.get("replacing"),
                         row.get("done"), row.get("disk"), row.get("level")};
      });
  static const std::vector<SendSet> all = readAll<SendSet>("sends.txt", [](const Row& row) {
    SendSet s;
    s.name = row.get("name");
    s.registerTable = row.get("register");
    s.prefix = row.get("prefix");
    s.exclude = row.list("exclude");
    s.list = row.list("list");
    s.folder = row.get("folder");
    s.outPrefix = row.get("out");
    std::string f = row.get("filter");
    // A word other than "whole" or "department", an empty one included, selects by area.
    s.filter = f == "whole"        ? SendFilter::Whole
               : f == "department" ? SendFilter::Department
                                   : SendFilter::Area;
    s.key = row.get("key");
    s.flag = row.get("flag");
    s.selection = row.get("selection");
    s.schoolLevel = row.get("school");
    s.sourcePrefix = row.get("source");
    s.onlyLevel = row.get("level");
    std::string t = row.get("texts");
    // Each set gets its own copy of the texts, those named "send" when its column is empty. An
    // unknown name throws while the static list is being built; the list then stays uninitialised
    // and the next call reads the files again.
    s.texts = byName(texts, t.empty() ? "send" : t, "上报文字");
    return s;
  });
  return all;
}

const SendSet& sendSet(std::string_view name) { return byName(sendSets(), name, "上报"); }

const std::vector<ReceiveVariant>& receiveVariants() {
  static const std::vector<ReceiveVariant> all =
      readAll<ReceiveVariant>("receives.txt", [](const Row& row) {
        ReceiveVariant v;
        v.name = row.get("name");
        v.flag = row.get("flag");
        v.registerTable = row.get("register");
        v.key = row.get("key");
        v.nameField = row.get("name_field");
        v.schoolLevel = row.get("school");
        v.tables = row.list("tables");
        for (const std::string& h : row.list("head")) {
          std::size_t c = h.find(':');
          // An item "t1:f1" makes f1 the head field of table t1. An item without a colon is
          // skipped, and headField() then answers "bh" for that table.
          if (c != std::string::npos) v.headFields.emplace_back(h.substr(0, c), h.substr(c + 1));
        }
        v.overwrite = row.list("overwrite");
        v.title = row.gbk("title");
        v.designation = row.gbk("designation");
        v.codeWords = row.gbk("code_words");
        v.fieldCount = row.get("field_count") == "yes";
        v.counted = row.get("counted");
        return v;
      });
  return all;
}

const ReceiveVariant& receiveVariant(std::string_view name) {
  return byName(receiveVariants(), name, "接收");
}

const std::vector<AppendSet>& appendSets() {
  static const std::vector<AppendSet> all = readAll<AppendSet>("appends.txt", [](const Row& row) {
    AppendSet a;
    a.name = row.get("name");
    a.tables = row.list("tables");
    a.localOnly = row.get("filter") == "local";
    a.flag = row.get("flag");
    a.key = row.get("key");
    return a;
  });
  return all;
}

const AppendSet& appendSet(std::string_view name) { return byName(appendSets(), name, "接收"); }

const std::vector<DepartmentSet>& departmentSets() {
  static const std::vector<DepartmentSet> all =
      readAll<DepartmentSet>("departments.txt", [](const Row& row) {
        DepartmentSet d;
        d.name = row.get("name");
        d.table = row.get("table");
        d.file = row.get("file");
        // The order matters: receiveDepartments matches records by the first field listed.
        d.fields = row.list("fields");
        d.title = row.gbk("title");
        return d;
      });
  return all;
}

const DepartmentSet& departmentSet(std::string_view name) {
  return byName(departmentSets(), name, "接收");
}

}  // namespace velm::exchange
