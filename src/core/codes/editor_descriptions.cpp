/*
 * Turns a tab-separated text into editor descriptions and finds one by its table name. An editor
 * line opens a block, a like line fills it with a copy of an earlier block, and other lines are
 * applied to the block opened last. Lines work in file order, so a later one overwrites a single
 * value but appends a column or box. An unknown key, a wrong count or a bad value raises an error
 * for that line. The shipped file is parsed on the first lookup and shared by reference
 * afterwards.
 */
#include "core/codes/editor_descriptions.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/model/shipped.h"

namespace velm::codes {

namespace {

// The keys that take one text and go straight into `texts`. A new caption needs its key here, or
// apply refuses the line as an unknown item.
const std::set<std::string>& textKeys() {
  static const std::set<std::string> keys{
      "chooserCaption", "editorCaption", "listLabel",       "inputLabel",    "addCaption",
      "codeLabel",      "calculatorTip", "nextCaption",     "nextTip",       "saveCaption",
      "saveTip",        "browseTitle",   "replaceQuestion", "deleteQuestion"};
  return keys;
}

// The names allowed on an on or off line; a misspelt switch is thus an error rather than a setting
// nobody reads.
const std::set<std::string>& switchKeys() {
  static const std::set<std::string> keys{
      "firstSaveGate",  "deletionOnlyBySave",   "checkEnabled",          "gridShortMenu",
      "browseCleansUp", "browseByRecordNumber", "showAllAfterFirstSave", "chooserExitCleansUp",
      "chooserKeysAll", "trainingArea",         "replacePacks"};
  return keys;
}

const std::set<std::string> kInputs{"text", "digits", "phone"};
const std::set<std::string> kPickLists{"schools", "sponsors", "departments", "trainingUnits",
                                       "trainingDepartments"};
const std::set<std::string> kEntries{"schoolTypes", "sponsors", "locations"};

// One line split at its tabs: parts[0] is the key and values count from 1. It refers to the line
// without owning it, so the LineFile must outlive it.
struct LineReader {
  const text::Line& line;
  std::vector<std::string> parts;

  std::size_t count() const { return parts.size() - 1; }
  // Has to run before the values are read, since at() and number() do not test the index.
  void need(std::size_t least, std::size_t most) const {
    if (count() < least || count() > most) throw line.error(parts[0] + " 的值个数不对");
  }
  const std::string& at(std::size_t i) const { return parts[i]; }
  int number(std::size_t i) const {
    const std::string& s = parts[i];
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole value must be a number: "96" is taken, while "96px", "-1", an empty value and one
    // too large for int are refused.
    if (ec != std::errc() || p != s.data() + s.size() || v < 0) throw line.error("不是数字: " + s);
    return v;
  }
  const std::string& oneOf(std::size_t i, const std::set<std::string>& allowed) const {
    if (!allowed.count(parts[i])) throw line.error("未知的值: " + parts[i]);
    return parts[i];
  }
};

void apply(EditorDescription& d, const LineReader& r) {
  const std::string& key = r.at(0);
  if (textKeys().count(key)) {
    r.need(1, 1);
    d.texts[key] = r.at(1);
  } else if (key == "table") {
    r.need(1, 1);
    d.table = r.at(1);
  } else if (key == "key") {
    r.need(2, 2);
    d.keyField = r.at(1);
    d.keyWidth = static_cast<std::size_t>(r.number(2));
  } else if (key == "name") {
    r.need(1, 1);
    d.nameField = r.at(1);
  } else if (key == "screens") {
    r.need(2, 2);
    d.chooserName = r.at(1);
    d.editorName = r.at(2);
  } else if (key == "selection") {
    r.need(2, 2);
    d.selectionTable = r.at(1);
    d.selectionField = r.at(2);
  } else if (key == "lastChoice") {
    r.need(1, 1);
    d.lastChoiceField = r.at(1);
  } else if (key == "unit") {
    r.need(2, 2);
    d.unitTable = r.at(1);
    d.unitCheckField = r.at(2);
  } else if (key == "picks") {
    r.need(2, 2);
    d.pickList = r.oneOf(1, kPickLists);
    d.pickSource = r.at(2);
  } else if (key == "viewer") {
    r.need(1, 1);
    d.viewer = r.at(1);
  } else if (key == "check") {
    r.need(1, 1);
    d.checkProgram = r.at(1);
  } else if (key == "gridHeight" || key == "screenWidth") {
    r.need(1, 1);
    (key == "gridHeight" ? d.gridHeight : d.screenWidth) = r.number(1);
  } else if (key == "on" || key == "off") {
    // One line may name several switches. After a like line, on and off also flip the switches
    // copied from the other block.
    r.need(1, switchKeys().size());
    for (std::size_t i = 1; i <= r.count(); ++i) d.switches[r.oneOf(i, switchKeys())] = key == "on";
  } else if (key == "column") {
    // Values are positional, so a byte limit needs the input kind before it, and "fixed" needs
    // both. The values f, h, 60, digits, 4, fixed give width 60, at most 4 bytes and no editing.
    r.need(3, 6);
    EditorColumn c;
    c.field = r.at(1);
    c.header = r.at(2);
    c.width = r.number(3);
    if (r.count() >= 4) c.input = r.oneOf(4, kInputs);
    if (r.count() >= 5) c.maxBytes = r.number(5);
    if (r.count() >= 6) {
      if (r.at(6) != "fixed") throw r.line.error("未知的值: " + r.at(6));
      c.editable = false;
    }
    // Appended, so after a like line new columns stand behind the copied ones.
    d.columns.push_back(std::move(c));
  } else if (key == "attributes") {
    // One line makes ten columns. The values 110, 60, 2, 1 give sx1 to sx3 width 110 and 2 bytes,
    // sx4 to sx10 width 60 and 1 byte. With two values maxBytes stays 0, the field's own width.
    if (r.count() != 2 && r.count() != 4) throw r.line.error("attributes 需要两个或四个值");
    for (int i = 1; i <= 10; ++i) {
      EditorColumn c;
      c.field = "sx" + std::to_string(i);
      c.width = r.number(i <= 3 ? 1 : 2);
      if (r.count() == 4) c.maxBytes = r.number(i <= 3 ? 3 : 4);
      c.attribute = i;
      d.columns.push_back(std::move(c));
    }
  } else if (key == "box") {
    r.need(5, 7);
    EditorExtra e;
    e.field = r.at(1);
    e.label = r.at(2);
    e.input = r.oneOf(3, kInputs);
    e.maxBytes = r.number(4);
    e.width = r.number(5);
    // The two optional values may come in either order. "before" is a reserved word and cannot be
    // a hint; of two hints the last stays.
    for (std::size_t i = 6; i <= r.count(); ++i) {
      if (r.at(i) == "before")
        e.beforeGrid = true;
      else
        e.hint = r.at(i);
    }
    d.extras.push_back(std::move(e));
  } else if (key == "choice") {
    r.need(6, 7);
    EditorExtra e;
    e.choice = true;
    e.field = r.at(1);
    e.label = r.at(2);
    e.listLabel = r.at(3);
    e.width = r.number(4);
    e.maxBytes = r.number(5);
    e.entries = r.oneOf(6, kEntries);
    if (r.count() == 7) {
      if (r.at(7) != "preset") throw r.line.error("未知的值: " + r.at(7));
      e.presetStored = true;
    }
    d.extras.push_back(std::move(e));
  } else if (key == "chooserHeader" || key == "browseCaption") {
    r.need(2, 2);
    (key == "chooserHeader" ? d.chooserHeaders : d.browseCaptions)[r.at(1)] = r.at(2);
  } else {
    throw r.line.error("未知的项目: " + key);
  }
}

}  // namespace

std::string EditorDescription::text(const std::string& key, std::string_view otherwise) const {
  auto it = texts.find(key);
  // A key given with an empty text returns that empty text; `otherwise` stands in only for a key
  // not given.
  return it == texts.end() ? std::string(otherwise) : it->second;
}

// A switch has three states, on, off and not given, and the caller's default applies to the last
// alone.
bool EditorDescription::on(const std::string& key, bool otherwise) const {
  auto it = switches.find(key);
  return it == switches.end() ? otherwise : it->second;
}

std::vector<EditorDescription> parseEditorDescriptions(std::string_view bytes,
                                                       const std::string& name) {
  const text::LineFile file(bytes, name);
  std::vector<EditorDescription> out;
  for (const text::Line& line : file.lines()) {
    LineReader r{line, text::split(line.text, '\t')};
    if (r.at(0) == "editor") {
      r.need(1, 1);
      // Compared before the new block is added, so it cannot meet itself.
      for (const EditorDescription& d : out)
        if (d.table == r.at(1)) throw line.error("重复: " + r.at(1));
      out.emplace_back();
      out.back().table = r.at(1);
      continue;
    }
    if (out.empty()) throw line.error("第一行应为 editor");
    if (r.at(0) == "like") {
      r.need(1, 1);
      // The search stops short of the last block, which is the one being filled; a block naming
      // itself is therefore not found.
      auto base = std::find_if(out.begin(), out.end() - 1,
                               [&](const EditorDescription& d) { return d.table == r.at(1); });
      if (base == out.end() - 1) throw line.error("like 的编辑器未在前面给出: " + r.at(1));
      // The copy replaces the whole block, including whatever its earlier lines set, so only the
      // table name is kept aside and a like line belongs directly after editor.
      const std::string table = out.back().table;
      out.back() = *base;
      out.back().table = table;
      continue;
    }
    apply(out.back(), r);
  }
  // Tested after the last line because a block's lines may come in any order. A block without a
  // key field is exempt.
  for (const EditorDescription& d : out)
    if (!d.keyField.empty() && (d.chooserName.empty() || d.nameField.empty()))
      throw file.error(d.table + " 缺少 screens 或 name");
  return out;
}

const EditorDescription& editorDescription(std::string_view table) {
  // If parsing throws, the static stays uninitialised and the next call parses again. Once built,
  // the vector never changes, so returned references stay valid.
  static const std::vector<EditorDescription> all =
      parseEditorDescriptions(model::shippedFile("codes/editors.txt"), "codes/editors.txt");
  for (const EditorDescription& d : all)
    if (d.table == table) return d;
  throw Error("codes/editors.txt: 没有编辑器 " + std::string(table));
}

}  // namespace velm::codes
