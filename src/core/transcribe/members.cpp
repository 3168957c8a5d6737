/*
 * Turns the shipped members text into checked Member records and formats the lines that show them.
 * parseRow ties each row to its summary definition, parseMembers adds the line to any error, and
 * members() keeps the result for findMember and the callers.
 */
#include "core/transcribe/members.h"

#include <sstream>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/model/shipped.h"

namespace velm::transcribe {
namespace {

Member parseRow(const std::vector<std::string>& w) {
  if (w.size() != 4 && w.size() != 5)
    throw Error("行应为: <代码> <A|B> <主源表> \"<无数据行>\" [\"<标题>\"]");
  Member m;
  m.code = w[0];
  if (w[1] != "A" && w[1] != "B") throw Error("形式应为 A 或 B: " + w[1]);
  m.form = w[1] == "A" ? Form::A : Form::B;
  m.keySource = w[2];
  m.emptyLine = w[3];
  // Without a fifth word the title follows the form, so A and B get different default words.
  m.titleWords = w.size() == 5       ? w[4]
                 : m.form == Form::A ? "数 据 汇 总 报 告"
                                     : "过 录 表 生 成 报 告";
  m.definition = aggregate::findDefinition(m.code);
  // Only Engine definitions pass. The pointer is checked here once, which lets listEntry and
  // describe dereference it without a test.
  if (!m.definition || m.definition->kind != aggregate::DefKind::Engine)
    throw Error("没有综表定义: " + m.code);
  if (m.definition->primary() != m.keySource)
    throw Error(m.code + " 的主源表应为 " + m.definition->primary() + ": " + m.keySource);
  return m;
}

}  // namespace

std::vector<Member> parseMembers(std::string_view bytes) {
  std::vector<Member> out;
  text::LineFile file(bytes, "transcribe/members.txt");
  for (const text::Line& line : file.lines()) {
    try {
      Member m = parseRow(text::words(line.text, text::Quotes::Double));
      // findMember returns the first match, so a second row with the same code would never be
      // reached. Throwing inside the try gives the duplicate its line as well.
      for (const Member& seen : out)
        if (seen.code == m.code) throw Error("重复: " + m.code);
      out.push_back(std::move(m));
    } catch (const Error& e) {
      throw line.error(e.what());
    }
  }
  return out;
}

const std::vector<Member>& members() {
  // Parsed on the first call and kept until the program ends, so pointers from findMember stay
  // valid. If parsing throws, the next call parses again.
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
  // zjz231 gets two blanks before its title; a code of eight or more characters is followed by the
  // title directly.
  if (code.size() < 8) code.append(8 - code.size(), ' ');
  return code + m.definition->title;
}

std::string describe(const Member& m) {
  std::ostringstream o;
  const aggregate::Definition& d = *m.definition;
  o << m.table() << " " << (m.form == Form::A ? "A" : "B") << " | " << listEntry(m)
    << " | N=" << d.n() << " K=" << d.k << " | key " << m.keySource << " | sources";
  for (const aggregate::Source& s : d.sources) {
    o << " " << s.table;
    // A filtered source is listed as table[field value value], an unfiltered one by its table
    // alone.
    if (!s.filter.field.empty()) {
      o << "[" << s.filter.field;
      for (const std::string& v : s.filter.values) o << " " << v;
      o << "]";
    }
  }
  o << "\n  title \"" << m.table() << "->" << m.titleWords << "\"\n  empty \"" << m.emptyLine
    << "\"\n";
  return o.str();
}

}  // namespace velm::transcribe
