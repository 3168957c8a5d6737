/*
 * Turns the text of a menu file into a MenuBar in two passes. RowReader checks each row by itself,
 * then gather() folds the flat list into a tree by depth. parseMenuBar() runs both and makes the
 * check that needs the whole bar, that no access key repeats. menuBar() keeps the parsed bars for
 * the life of the process, and refusal() reads only the gate of a finished item.
 */
#include "core/model/menus.h"

#include <map>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"

namespace velm::model {
namespace {

// The place stays with the row so that gather() can still point at it when the nesting turns out
// wrong.
struct Row {
  int depth = 0;
  MenuItem item;
  text::Place place;
};

class RowReader {
 public:
  explicit RowReader(const TextTable& t) : table_(t) {
    for (const char* c : {"depth", "kind", "caption", "key", "skip", "action", "args", "lock",
                          "levels", "picklist", "picture", "then"})
      columns_[c] = t.needColumn(c);
  }

  Row read(std::size_t index) {
    // Set before anything else, because cell() and fail() both work on the row index_ names.
    index_ = index;
    Row row;
    row.place = table_.places[index];
    MenuItem& m = row.item;
    const std::string& depth = cell("depth");
    if (depth.size() != 1 || depth[0] < '0' || depth[0] > '9') fail("层次不是数字: " + depth);
    row.depth = depth[0] - '0';

    const std::string& kind = cell("kind");
    if (kind == "pad")
      m.kind = MenuKind::Pad;
    else if (kind == "cascade")
      m.kind = MenuKind::Cascade;
    else if (kind == "action")
      m.kind = MenuKind::Action;
    else if (kind == "separator")
      m.kind = MenuKind::Separator;
    else
      fail("未知的类型: " + kind);
    // Refuses both mismatches: a pad at depth 1 and an action at depth 0.
    if ((row.depth == 0) != (m.kind == MenuKind::Pad)) fail("只有菜单栏上的项层次为 0");

    m.caption = cell("caption");
    if (m.kind == MenuKind::Separator ? !m.caption.empty() : m.caption.empty())
      fail(m.kind == MenuKind::Separator ? "分隔线不能有提示文字" : "缺少提示文字");

    const std::string& key = cell("key");
    const std::string& skip = cell("skip");
    if (m.kind == MenuKind::Pad) {
      if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z') fail("访问键须为一个大写字母: " + key);
      m.key = key[0];
      if (skip == "yes")
        m.skippedWhileLocked = true;
      else if (skip != "no")
        fail("skip 须为 yes 或 no: " + skip);
    } else if (!key.empty() || !skip.empty()) {
      fail("只有菜单栏上的项有访问键和 skip");
    }

    m.action = cell("action");
    bool runs = m.kind == MenuKind::Action || (m.kind == MenuKind::Pad && !m.action.empty());
    if (m.kind == MenuKind::Action && m.action.empty()) fail("缺少操作");
    // Items that run nothing end here with the default lock None. Their lock cell must be empty,
    // while an item that runs must spell out "none", since lockPolicy() refuses an empty word.
    if (!runs) {
      for (const char* c : {"action", "args", "lock", "levels", "picklist", "picture", "then"})
        if (!cell(c).empty()) fail(std::string("不执行操作的项不能有 ") + c);
      return row;
    }

    if (!cell("args").empty()) m.args = text::split(cell("args"), '|');
    m.lock = lockPolicy(cell("lock"));
    m.gate = levelGate(cell("levels"));
    // A gate needs level or first; level cannot do without a gate, first can.
    if (!m.gate.empty() && m.lock != LockPolicy::Level && m.lock != LockPolicy::First)
      fail("级别限制只能与 lock=level 或 lock=first 同用");
    if (m.lock == LockPolicy::Level && m.gate.empty()) fail("lock=level 缺少级别限制");
    if (!cell("picklist").empty()) m.pickList = pickList(cell("picklist"));
    m.picture = cell("picture");
    m.then = follow(cell("then"));
    if (m.lock == LockPolicy::After && m.then.kind != MenuFollow::Kind::Screen)
      fail("lock=after 须接一个 screen");
    return row;
  }

  [[noreturn]] void fail(const std::string& what) const { throw table_.places[index_].error(what); }

 private:
  // The reference points into table_, so it holds only as long as the table does.
  const std::string& cell(const char* column) const {
    return table_.rows[index_][columns_.at(column)];
  }

  LockPolicy lockPolicy(const std::string& s) const {
    if (s == "first") return LockPolicy::First;
    if (s == "question") return LockPolicy::Question;
    if (s == "level") return LockPolicy::Level;
    if (s == "after") return LockPolicy::After;
    if (s == "none") return LockPolicy::None;
    fail("未知的 lock: " + s);
  }

  // "1,2,3,4:message"
  LevelGate levelGate(const std::string& s) const {
    LevelGate g;
    if (s.empty()) return g;
    // The first colon divides the cell, so the message may hold colons itself: "1,2:a:b" refuses
    // levels 1 and 2 with "a:b".
    std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == s.size())
      fail("级别限制须为 级别,...:提示: " + s);
    for (const std::string& level : text::split(std::string_view(s).substr(0, colon), ',')) {
      if (level.empty()) fail("级别限制中有空级别: " + s);
      g.refused.insert(level);
    }
    g.message = s.substr(colon + 1);
    return g;
  }

  // "builder(source)"
  MenuPickList pickList(const std::string& s) const {
    std::size_t open = s.find('(');
    // An empty source is refused: "combtemp()" has open = 8 and size 10, and 8 + 2 >= 10. With
    // "combtemp(data\zjj11)" the size is 20, so the source is the 10 characters from position 9.
    if (open == std::string::npos || s.back() != ')' || open + 2 >= s.size())
      fail("选择列表须为 builder(source): " + s);
    static const std::map<std::string, PickList, std::less<>> builders = {
        {"combtemp", PickList::Schools},
        {"combtem2", PickList::Sponsors},
        {"combtemz", PickList::Departments},
        {"combtempzp", PickList::TrainingUnits},
        {"combtemzp1", PickList::TrainingDepartments},
    };
    std::string builder = s.substr(0, open);
    auto it = builders.find(builder);
    if (it == builders.end()) fail("未知的选择列表: " + builder);
    return {it->second, builder, s.substr(open + 1, s.size() - open - 2)};
  }

  // "viewer:xxerr1", "preview:pxxjdm", "screen:zzddm"
  MenuFollow follow(const std::string& s) const {
    MenuFollow f;
    if (s.empty()) return f;
    std::size_t colon = s.find(':');
    std::string kind = s.substr(0, colon);
    if (colon == std::string::npos || colon + 1 == s.size()) fail("then 须为 kind:name: " + s);
    if (kind == "viewer")
      f.kind = MenuFollow::Kind::Viewer;
    else if (kind == "preview")
      f.kind = MenuFollow::Kind::Preview;
    else if (kind == "screen")
      f.kind = MenuFollow::Kind::Screen;
    else
      fail("未知的 then: " + s);
    f.name = s.substr(colon + 1);
    return f;
  }

  // Held by reference: the table must outlive the reader.
  const TextTable& table_;
  std::map<std::string, int> columns_;
  std::size_t index_ = 0;
};

// The items of one pop-up (or of the bar) at `depth`, starting at rows[i]; the deeper rows
// after an item are its pop-up.
std::vector<MenuItem> gather(std::vector<Row>& rows, std::size_t& i, int depth) {
  // The index i is shared by all levels of the recursion. For depths 0, 1, 2, 1 the call at depth
  // 1 takes the second row, a nested call takes the third and stops at the fourth, and the call at
  // depth 1 goes on from there.
  std::vector<MenuItem> out;
  while (i < rows.size() && rows[i].depth == depth) {
    std::size_t at = i++;
    // Only the item is moved out; the row's depth and place are still read afterwards.
    MenuItem item = std::move(rows[at].item);
    auto fail = [&](const std::string& what) { throw rows[at].place.error(what); };
    if (i < rows.size() && rows[i].depth > depth) {
      if (rows[i].depth != depth + 1) fail("下一项的层次跳级");
      if (item.kind != MenuKind::Pad && item.kind != MenuKind::Cascade)
        fail("只有菜单栏上的项和级联项有弹出菜单");
      if (!item.action.empty()) fail("有操作的项不能再有弹出菜单");
      item.children = gather(rows, i, depth + 1);
    }
    if (item.kind == MenuKind::Cascade && item.children.empty()) fail("级联项缺少弹出菜单");
    if (item.kind == MenuKind::Pad && item.children.empty() && item.action.empty())
      fail("菜单栏上的项既无弹出菜单也无操作");
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

MenuBar parseMenuBar(std::string_view text, const std::string& name) {
  TextTable table = parseTextTable(text, "menus/" + name + ".txt");
  RowReader reader(table);
  std::vector<Row> rows;
  rows.reserve(table.rows.size());
  for (std::size_t i = 0; i < table.rows.size(); ++i) rows.push_back(reader.read(i));
  if (rows.empty()) throw Error(table.name + ": 没有任何项");

  MenuBar bar;
  bar.name = name;
  std::size_t i = 0;
  bar.pads = gather(rows, i, 0);
  // gather() consumes or refuses every deeper row that follows an item, so rows are left over only
  // when the very first one is not at depth 0.
  if (i != rows.size()) throw rows[i].place.error("第一项不在菜单栏上");

  std::set<char> keys;
  for (const MenuItem& pad : bar.pads)
    if (!keys.insert(pad.key).second)
      throw Error(table.name + ": 访问键 " + std::string(1, pad.key) + " 用了两次");
  return bar;
}

const MenuBar& menuBar(std::string_view name) {
  // The first call parses all three bars, so an error in one of them fails a request for any
  // other, and the next call tries again. The map never changes afterwards, so returned references
  // stay valid.
  static const std::map<std::string, MenuBar, std::less<>> bars = [] {
    std::map<std::string, MenuBar, std::less<>> m;
    for (const char* n : {"velm", "zpschool", "zpnschoo"})
      m.emplace(n, parseMenuBar(shippedFile(std::string("menus/") + n + ".txt"), n));
    return m;
  }();
  auto it = bars.find(name);
  if (it == bars.end()) throw Error("没有菜单 " + std::string(name));
  return it->second;
}

std::optional<std::string> refusal(const MenuItem& item, std::string_view level) {
  // Codes are compared as text once trimmed: " 2 " matches "2", "02" does not. An item without a
  // gate has an empty set and never refuses.
  auto it = item.gate.refused.find(std::string(text::trim(level)));
  if (it == item.gate.refused.end()) return std::nullopt;
  return item.gate.message;
}

}  // namespace velm::model
