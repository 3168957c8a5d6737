#include "transcribe/members.h"

#include <sstream>

#include "base/error.h"
#include "base/text.h"
#include "model/shipped.h"

namespace velm::transcribe {
namespace {

// Words of a line; "..." keeps blanks inside a word.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::size_t j;
    if (line[i] == '"') {
      j = line.find('"', i + 1);
      if (j == std::string_view::npos) throw Error("引号未闭合");
      out.emplace_back(line.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    for (j = i; j < line.size() && line[j] != ' ' && line[j] != '\t';) ++j;
    out.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

Member parseRow(const std::vector<std::string>& w) {
  if (w.size() != 4 && w.size() != 5) throw Error("行应为: <代码> <A|B> <主源表> \"<无数据行>\" [\"<标题>\"]");
  Member m;
  m.code = w[0];
  if (w[1] != "A" && w[1] != "B") throw Error("形式应为 A 或 B: " + w[1]);
  m.form = w[1] == "A" ? Form::A : Form::B;
  m.keySource = w[2];
  m.emptyLine = w[3];
  m.titleWords = w.size() == 5 ? w[4] : m.form == Form::A ? "数 据 汇 总 报 告" : "过 录 表 生 成 报 告";
  m.definition = aggregate::findDefinition(m.code);
  if (!m.definition || m.definition->kind != aggregate::DefKind::Engine)
    throw Error("没有综表定义: " + m.code);
  if (m.definition->primary() != m.keySource)
    throw Error(m.code + " 的主源表应为 " + m.definition->primary() + ": " + m.keySource);
  return m;
}

}  // namespace

std::vector<Member> parseMembers(std::string_view text) {
  std::vector<Member> out;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line[0] == '#') continue;
    try {
      std::vector<std::string> w = words(line);
      if (w.empty()) continue;
      Member m = parseRow(w);
      for (const Member& seen : out)
        if (seen.code == m.code) throw Error("重复: " + m.code);
      out.push_back(std::move(m));
    } catch (const Error& e) {
      throw Error("members.txt 第 " + std::to_string(lineNo) + " 行: " + e.what());
    }
  }
  return out;
}

const std::vector<Member>& members() {
  static const std::vector<Member> all = parseMembers(model::shippedFile("transcribe/members.txt"));
  return all;
}

const Member* findMember(std::string_view code) {
  for (const Member& m : members())
    if (m.code == code) return &m;
  return nullptr;
}

std::string titleLine(const Member& m) {
  return std::string(45, ' ') + text::fromUtf8(m.table() + "->" + m.titleWords);
}

std::string listEntry(const Member& m) {
  std::string code = m.code;
  if (code.size() < 8) code.append(8 - code.size(), ' ');
  return code + m.definition->title;
}

std::string describe(const Member& m) {
  std::ostringstream o;
  const aggregate::Definition& d = *m.definition;
  o << m.table() << " " << (m.form == Form::A ? "A" : "B") << " | " << listEntry(m) << " | N=" << d.n()
    << " K=" << d.k << " | key " << m.keySource << " | sources";
  for (const aggregate::Source& s : d.sources) {
    o << " " << s.table;
    if (!s.filter.field.empty()) {
      o << "[" << s.filter.field;
      for (const std::string& v : s.filter.values) o << " " << v;
      o << "]";
    }
  }
  o << "\n  title \"" << m.table() << "->" << m.titleWords << "\"\n  empty \"" << m.emptyLine << "\"\n";
  return o.str();
}

}  // namespace velm::transcribe
