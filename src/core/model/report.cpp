#include "core/model/report.h"

#include <cstdint>
#include <memory>

#include "core/base/error.h"
#include "core/model/structures.h"
#include "core/base/text.h"

namespace velm::model {

MessageReport::MessageReport(const Installation& inst)
    : table_(openTable(inst, "xxerr1", dbf::OpenMode::Exclusive)),
      column_(table_.field("xx")),
      io_(&inst.io()),
      saved_(table_.size()) {}

void MessageReport::start(std::string_view title, int leadingSpaces) {
  rewrite_ = true;
  table_.zap();
  add(std::string(static_cast<std::size_t>(leadingSpaces), ' ') + std::string(title));
}

void MessageReport::clear() {
  rewrite_ = true;
  table_.zap();
}

void MessageReport::add(std::string_view line) {
  // One finding is one row: every row counts in a viewer's verdict.
  const std::size_t width = static_cast<std::size_t>(table_.structure().field(column_).width);
  table_.setText(table_.appendBlank(), column_, text::cut(line, width));
}

void MessageReport::addUtf8(std::string_view line) { add(text::fromUtf8(line)); }

void MessageReport::blank() { table_.appendBlank(); }

void MessageReport::save() {
  if (rewrite_ || table_.structure().hasMemo() || !append()) table_.save();
  saved_ = table_.size();
  rewrite_ = false;
}

bool MessageReport::append() {
  const std::size_t rows = table_.size();
  if (rows == saved_) return true;
  const std::string head = io_->readPrefix(table_.path(), 12);
  if (head.size() < 12) return false;
  auto number = [&](std::size_t at, std::size_t bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = bytes; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  const std::uint64_t count = number(4, 4), headerLength = number(8, 2), recordLength = number(10, 2);
  if (count != saved_ || recordLength != static_cast<std::uint64_t>(table_.structure().recordLength()))
    return false;
  std::string records;
  for (std::size_t r = saved_; r < rows; ++r) records.append(table_.record(r));
  records.push_back('\x1A');
  std::string newCount(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) newCount[i] = static_cast<char>((rows >> (8 * i)) & 0xFF);
  std::unique_ptr<dbf::OutFile> out = io_->openForUpdate(table_.path());
  out->writeAt(headerLength + count * recordLength, records);
  out->flush();
  out->writeAt(4, newCount);
  out->flush();
  return true;
}

std::vector<std::string> MessageReport::lines() const {
  std::vector<std::string> out;
  table_.forEachLive([&](std::size_t r) { out.emplace_back(table_.text(r, column_)); });
  return out;
}

void startReport(const Installation& inst, std::string_view titleGbk, int leadingSpaces) {
  MessageReport r(inst);
  r.start(titleGbk, leadingSpaces);
  r.save();
}

void appendReport(const Installation& inst, const std::vector<std::string>& linesGbk) {
  MessageReport r(inst);
  for (const std::string& l : linesGbk) {
    if (l.empty()) r.blank();
    else r.add(l);
  }
  r.save();
}

std::vector<std::string> readReport(const Installation& inst) {
  dbf::Table t = openTable(inst, "xxerr1");
  int c = t.field("xx");
  std::vector<std::string> out;
  t.forEachLive([&](std::size_t r) { out.emplace_back(t.text(r, c)); });
  return out;
}

const std::vector<VerdictRule>& verdictRules() {
  static const std::vector<VerdictRule> rules{
      {Viewer::Xxerr1, "xxerr1", true, false, 45, "***本次校验没有发现错误***", 45,
       "***本次校验共有[ ", " ]条警示信息***", "退出", 'X'},
      {Viewer::Xxerr2, "xxerr2", true, false, 45, "***本次汇总完毕，成功生成综表！***", 45,
       "***本次汇总共有[ ", " ]条警示信息，未生成正确综表！***", "退出", 'R'},
      {Viewer::Xxerr3, "xxerr3", true, false, 45, "***本次过录表生成完毕***", 38,
       "***本次过录表生成共有[ ", " ]条警示信息，未生成正确过录表！***", "退出", 'X'},
      {Viewer::Xxerr4, "xxerr4", false, false, 0, "", 0, "", nullptr, "退出", 'X'},
      {Viewer::Xxerr5, "xxerr5", true, false, 26, "***本次县级基表生成完毕***", 6,
       "***本次县级基表生成共有[ ", " ]条警示信息，未生成正确县级基表！***", "退出", 'X'},
      {Viewer::Xxerr6, "xxerr6", true, false, 45, "***本次基表迭加完毕***", 26,
       "***本次基表迭加共有[ ", " ]条警示信息，未生成正确迭加表！***", "退出", 'X'},
      {Viewer::Xxerr7, "xxerr7", true, true, 45, "***本次数据接收成功***", 40,
       "***上述表未接收，其余表接收成功。***", nullptr, "退出", 'X'},
      {Viewer::Xxerr8, "xxerr8", true, true, 45, "***本次数据装入成功***", 40,
       "***上述表未装入，其余表装入成功。***", nullptr, "退出", 'X'},
      {Viewer::Xxerr9, "xxerr9", false, false, 0, "", 0, "", nullptr, "退出", 'X'},
      {Viewer::Bxxerr1, "bxxerr1", true, false, 45, "***本次校验没有发现错误***", 40,
       "***本次校验共有[ ", " ]条警示信息***", "返回到本表数据编辑", 'R'},
      {Viewer::Bxxerrzp1, "bxxerrzp1", true, false, 45, "***本次校验没有发现错误***", 40,
       "***本次校验共有[ ", " ]条警示信息***", "返回到本表数据编辑", 'R'},
      {Viewer::Sderrzjj, "sderrzjj", true, false, 30, "***本次校验没有发现错误***", 26,
       "***本次校验共有[ ", " ]条警示信息***", "退出", 'X'},
  };
  return rules;
}

const VerdictRule& verdictRule(Viewer v) {
  for (const VerdictRule& r : verdictRules())
    if (r.viewer == v) return r;
  throw Error("未知的报告窗口");
}

std::optional<Viewer> viewerByName(std::string_view name) {
  std::string n = text::asciiLower(name);
  for (const VerdictRule& r : verdictRules())
    if (n == r.name) return r.viewer;
  return std::nullopt;
}

std::string verdictLine(Viewer v, std::size_t rows) {
  const VerdictRule& r = verdictRule(v);
  if (!r.hasVerdict) return {};
  std::size_t n = r.countTitle ? rows : (rows > 0 ? rows - 1 : 0);
  if (n == 0) return std::string(static_cast<std::size_t>(r.successSpaces), ' ') + r.success;
  std::string line = std::string(static_cast<std::size_t>(r.failureSpaces), ' ') + r.failureBefore;
  if (r.failureAfter) line += std::to_string(n) + r.failureAfter;
  return line;
}

std::string addVerdict(const Installation& inst, Viewer v) {
  if (!verdictRule(v).hasVerdict) return {};
  MessageReport rep(inst);
  std::string line = verdictLine(v, rep.rowCount());
  rep.blank();
  rep.blank();
  rep.addUtf8(line);
  rep.save();
  return line;
}

}  // namespace velm::model
