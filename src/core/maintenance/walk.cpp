/*
 * Turns the text of a walk file into Walk objects and keeps the shipped set in memory. parseWalks
 * splits each line into words, parseStep checks them and fills one step, and neighbouring steps of
 * the same name are gathered into one walk. Lookups by name return references into a list built
 * once, so a plan may keep a pointer to a shipped walk.
 */
#include "core/maintenance/walk.h"

#include <utility>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"

namespace velm::maintenance {
namespace {

template <typename E>
E pick(const std::string& word, std::initializer_list<std::pair<const char*, E>> names,
       const char* what) {
  for (const auto& [n, e] : names)
    if (word == n) return e;
  throw Error(std::string(what) + ": " + word);
}

WalkStep parseStep(const std::vector<std::string>& w) {
  if (w.size() != 7 && w.size() != 8)
    throw Error("行应为: <名> <表> <跳过> <路径> <代码字段> <行> <改动> [optional|trash]");
  WalkStep s;
  const std::string& tables = w[1];
  if (tables == "chosen") {
    s.tables = Tables::Chosen;
  } else if (tables == "fixed") {
    s.tables = Tables::Fixed;
  } else {
    const std::size_t slash = tables.find('/');
    // Both halves must be present: bhzjj1/zjj passes, /zjj and bhzjj1/ are refused.
    if (slash == std::string::npos || slash == 0 || slash + 1 == tables.size())
      throw Error("表应为 <目录表>/<前缀>、chosen 或 fixed: " + tables);
    s.catalogue = tables.substr(0, slash);
    s.prefix = tables.substr(slash + 1);
  }
  if (w[2] != "-") s.skip = text::splitNonEmpty(w[2], ',');
  // With fixed, the fourth word is the table's own path and is taken as written; the other kinds
  // must name one of the known path forms.
  if (s.tables == Tables::Fixed) {
    s.path = PathForm::Fixed;
    s.fixedPath = w[3];
  } else {
    s.path = pick<PathForm>(w[3],
                            {{"data", PathForm::Data},
                             {"local\\p", PathForm::Print},
                             {"local\\gl", PathForm::Transcription},
                             {"folder", PathForm::Folder}},
                            "未知的路径");
  }
  if (w[4] != "-") s.key = w[4];
  s.rows = pick<RowRule>(w[5],
                         {{"equal", RowRule::Equal},
                          {"notequal", RowRule::NotEqual},
                          {"begins", RowRule::BeginsWith},
                          {"notbegins", RowRule::NotBeginsWith},
                          {"blank", RowRule::Blank},
                          {"all", RowRule::All}},
                         "未知的行条件");
  s.change = pick<Change>(w[6],
                          {{"setcode", Change::SetCode},
                           {"prefix", Change::ReplacePrefix},
                           {"fields", Change::SetFields},
                           {"delete", Change::Delete},
                           {"empty", Change::Empty},
                           {"reindex", Change::Reindex}},
                          "未知的改动");
  if (w.size() == 8) {
    if (w[7] != "optional" && w[7] != "trash") throw Error("末列只能是 optional 或 trash: " + w[7]);
    s.optional = w[7] == "optional";
    s.trash = w[7] == "trash";
  }
  // Every row rule but all compares the key, and setcode and prefix write to it even when all rows
  // are taken. Only fields, delete, empty and reindex over all rows can do without one.
  const bool needsKey =
      s.rows != RowRule::All || s.change == Change::SetCode || s.change == Change::ReplacePrefix;
  if (needsKey && s.key.empty()) throw Error("此行需要代码字段");
  return s;
}

}  // namespace

std::vector<Walk> parseWalks(std::string_view bytes, const std::string& name) {
  std::vector<Walk> out;
  text::LineFile file(bytes, name);
  for (const text::Line& line : file.lines()) {
    try {
      const std::vector<std::string> w = text::words(line.text);
      WalkStep step = parseStep(w);
      // Only the last walk can grow. Lines named a, a, b give two walks; a further a would be
      // refused, since its steps would no longer run in file order.
      if (out.empty() || out.back().name != w[0]) {
        for (const Walk& seen : out)
          if (seen.name == w[0]) throw Error("同名的步骤应当相连: " + w[0]);
        out.push_back(Walk{w[0], {}});
      }
      out.back().steps.push_back(std::move(step));
    } catch (const Error& e) {
      throw line.error(e.what());
    }
  }
  return out;
}

const std::vector<Walk>& walks() {
  // Parsed on the first call. If parsing throws, the static stays uninitialised and the next call
  // tries again.
  static const std::vector<Walk> all =
      parseWalks(model::shippedFile("maintenance/walks.txt"), "maintenance/walks.txt");
  return all;
}

const Walk& walk(std::string_view name) {
  for (const Walk& w : walks())
    if (w.name == name) return w;
  throw Error("没有这个数据维护步骤: " + std::string(name));
}

}  // namespace velm::maintenance
