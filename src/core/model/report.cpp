/*
 * Holds the message report in one of two states: new rows buffered as raw records while the stored
 * ones stay on disk, or all rows in a dbf::Table once stored() has run. save() writes the buffer
 * alone where the file's header allows it, by rewrite() after a start or by append() otherwise,
 * and falls back to the table. The file lock is taken before the header is read and moves into the
 * table when that opens. The functions at the end turn a row count into a viewer's verdict line by
 * a table of rules.
 */
#include "core/model/report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::model {

namespace {

// Blocks of about 1 MB: few enough allocations, and a report of a few lines stays small.
constexpr std::size_t kBlockBytes = 1 << 20;

// The number is stored low byte first, so the loop runs from the last byte down: the bytes 2C 01
// give 0x012C, which is 300.
std::uint64_t headerNumber(std::string_view head, std::size_t at, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = bytes; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
  return v;
}

// Overwrites four bytes in place, low byte first, so the string must already reach at + 4. 300
// becomes 2C 01 00 00.
void putNumber(std::string& head, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 4; ++i) head[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// A record length of 101 gives 1048576 / 101 = 10381 records a block. A record longer than a block
// still gets a block of its own, and the length must not be zero.
MessageReport::Rows::Rows(std::size_t recordLength)
    : recordLength_(recordLength),
      perBlock_(std::max<std::size_t>(1, kBlockBytes / recordLength)) {}

// The full-blocks test also covers the empty start, where 0 == 0 * perBlock_. A block's memory
// comes uninitialised, so each record is filled with blanks before it is handed out; the blank
// first byte is what marks it live.
char* MessageReport::Rows::append() {
  if (size_ == blocks_.size() * perBlock_)
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(perBlock_ * recordLength_));
  char* r = blocks_.back().get() + (size_ % perBlock_) * recordLength_;
  std::memset(r, ' ', recordLength_);
  ++size_;
  return r;
}

// There is no range check, so i must be below size(). At 10381 records a block, row 10382 is the
// second record of the second block.
std::string_view MessageReport::Rows::record(std::size_t i) const {
  return {blocks_[i / perBlock_].get() + (i % perBlock_) * recordLength_, recordLength_};
}

template <class F>
void MessageReport::Rows::forEachRun(F&& f) const {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    // Full blocks give perBlock_ records; the last one gives just what is left, so its unused,
    // uninitialised end is never passed on.
    const std::size_t n = std::min(perBlock_, size_ - b * perBlock_);
    f(std::string_view(blocks_[b].get(), n * recordLength_));
  }
}

void MessageReport::Rows::clear() {
  blocks_.clear();
  size_ = 0;
}

// The declared structure only gives the members a valid start. Once the lock is held, the file's
// own structure replaces it, and the column and the row buffer are set up again, because field
// offsets and record length must match the file being written.
MessageReport::MessageReport(const Installation& inst)
    : path_(tableFile(inst, "xxerr1")),
      io_(&inst.io()),
      structure_(tableDecl("xxerr1").structure),
      column_(structure_.require("xx")),
      added_(static_cast<std::size_t>(structure_.recordLength())) {
  if (!io_->exists(path_)) throw Error(missingLine(inst, path_));
  lock_.emplace(path_, *io_);
  structure_ = dbf::Table::readStructure(path_, *io_);
  column_ = structure_.require("xx");
  added_ = Rows(static_cast<std::size_t>(structure_.recordLength()));
  const std::string head = io_->readPrefix(path_, 12);
  saved_ = static_cast<std::size_t>(headerNumber(head, 4, 4));
  // The size the header promises: its own length plus the rows. A 65-byte header with 10 rows of
  // 101 bytes needs 65 + 1010 = 1075 bytes.
  const std::uint64_t need = headerNumber(head, 8, 2) + saved_ * headerNumber(head, 10, 2);
  // A memo column is written through the table, as is a short file, which its open refuses.
  if (structure_.hasMemo() || io_->info(path_).size < need) stored();
}

// Goes over to the table state, once; later calls return the same table. The lock is handed to the
// open table, and the buffered rows are appended behind the stored ones, which keeps their order.
// rewrite_ stays set, so a started report is still saved whole.
dbf::Table& MessageReport::stored() {
  if (!table_) {
    table_.emplace(dbf::Table::open(path_, std::move(*lock_), *io_));
    lock_.reset();
    defineTags(*table_, tableDecl("xxerr1"));
    structure_ = table_->structure();
    // After a start the old rows no longer count. They must go before the buffered rows come in,
    // or those would be emptied out with them.
    if (rewrite_) table_->zap();
    table_->reserve(added_.size());
    for (std::size_t i = 0; i < added_.size(); ++i) table_->appendRecord(added_.record(i));
    added_.clear();
  }
  return *table_;
}

void MessageReport::start(std::string_view title, int leadingSpaces) {
  clear();
  // leadingSpaces must not be negative, since the cast would turn it into a huge count.
  add(std::string(static_cast<std::size_t>(leadingSpaces), ' ') + std::string(title));
}

// Without an open table the stored rows are not touched here: the flag makes the next save leave
// them out. An open table is emptied at once, in memory.
void MessageReport::clear() {
  rewrite_ = true;
  added_.clear();
  if (table_) table_->zap();
}

void MessageReport::add(std::string_view line) {
  // One finding is one row: every row counts in a viewer's verdict.
  const dbf::Field& f = structure_.field(column_);
  // Once the table is open the row must go there, because the buffer is no longer consulted for
  // the save.
  const std::string_view cut = text::cut(line, static_cast<std::size_t>(f.width));
  if (table_)
    table_->setText(table_->appendBlank(), column_, cut);
  else
    std::memcpy(added_.append() + f.offset, cut.data(), cut.size());
}

void MessageReport::addUtf8(std::string_view line) { add(text::fromUtf8(line)); }

void MessageReport::blank() {
  if (table_)
    table_->appendBlank();
  else
    added_.append();
}

void MessageReport::save() {
  // Tries the buffer alone first. When neither way fits the file, the table is loaded, and the
  // next line settles the write through it.
  if (!table_ && !(rewrite_ ? rewrite() : append())) stored();
  // append() copies only records, so a table with a memo column is saved whole.
  if (table_ && (rewrite_ || table_->structure().hasMemo() || !append())) table_->save();
  // Worked out before the buffer and the flag are reset, as it needs both. With 12 rows stored and
  // 3 added, the file now holds 3 after a start and 15 otherwise.
  saved_ = table_ ? table_->size() : (rewrite_ ? 0 : saved_) + added_.size();
  added_.clear();
  rewrite_ = false;
}

// After a start the buffer is the whole report and nothing is read. Otherwise the stored rows are
// loaded, and those marked deleted are not counted, although saved_ does include them.
std::size_t MessageReport::rowCount() {
  if (!table_ && rewrite_) return added_.size();
  return stored().liveCount();
}

bool MessageReport::append() {
  const std::size_t rows = table_ ? table_->size() : saved_ + added_.size();
  // With no new rows the file is left untouched.
  if (rows == saved_) return true;
  const std::string head = io_->readPrefix(path_, 12);
  if (head.size() < 12) return false;
  const std::uint64_t count = headerNumber(head, 4, 4), headerLength = headerNumber(head, 8, 2),
                      recordLength = headerNumber(head, 10, 2);
  // The write position follows from the header, so a count or record length other than the one
  // this report knows means the rows would land in the wrong place.
  if (count != saved_ || recordLength != static_cast<std::uint64_t>(structure_.recordLength()))
    return false;
  std::string newCount(4, '\0');
  putNumber(newCount, 0, rows);
  std::unique_ptr<dbf::OutFile> out = io_->openForUpdate(path_);
  // The first byte after the stored records. The old end mark there is overwritten and a new one
  // follows the added rows.
  std::uint64_t at = headerLength + count * recordLength;
  if (table_) {
    std::string records;
    for (std::size_t r = saved_; r < rows; ++r) records.append(table_->record(r));
    out->writeAt(at, records);
    at += records.size();
  } else {
    added_.forEachRun([&](std::string_view run) {
      out->writeAt(at, run);
      at += run.size();
    });
  }
  out->writeAt(at, "\x1A");
  // Without this flush the new count could reach the disk ahead of the rows it counts.
  out->flush();
  out->writeAt(4, newCount);
  out->flush();
  return true;
}

bool MessageReport::holds(const std::string& head) const {
  const std::uint64_t size =
      head.size() + added_.size() * static_cast<std::uint64_t>(structure_.recordLength()) + 1;
  // The size, with one byte for the end mark, settles most differences before anything is
  // compared.
  if (io_->info(path_).size != size) return false;
  std::uint64_t at = 0;
  std::string old;
  bool same = true;
  auto compare = [&](std::string_view bytes) {
    // forEachRun cannot be stopped early, so after the first difference the remaining runs return
    // here without reading.
    if (!same) return;
    old.resize(bytes.size());
    same = io_->readAt(path_, at, old.data(), old.size()) == old.size() &&
           std::string_view(old) == bytes;
    at += bytes.size();
  };
  compare(head);
  added_.forEachRun(compare);
  compare("\x1A");
  return same;
}

bool MessageReport::rewrite() {
  // The file's own header is kept, with today's date and the new count, when it is the plain
  // header a save writes for this structure; any other is left to the table's save.
  const std::string first = io_->readPrefix(path_, 32);
  if (first.size() < 32) return false;
  const std::size_t headerLength = static_cast<std::size_t>(headerNumber(first, 8, 2));
  std::string head = io_->readPrefix(path_, headerLength);
  // A plain header is 32 bytes, 32 for each field and a closing 0D, so one field makes 65. The
  // first byte 03 stands for a table without a memo file.
  if (head.size() != headerLength || head[0] != '\x03' ||
      headerLength != 33 + 32 * static_cast<std::size_t>(structure_.fieldCount()) ||
      headerNumber(head, 10, 2) != static_cast<std::uint64_t>(structure_.recordLength()) ||
      head.back() != '\x0D')
    return false;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 2025 is stored as 125; tm_mon starts at 0, hence the added one.
  head[1] = static_cast<char>(tm.tm_year);
  head[2] = static_cast<char>(tm.tm_mon + 1);
  head[3] = static_cast<char>(tm.tm_mday);
  // Date and count go in before the comparison below, so the same report saved on a later day is
  // written again.
  putNumber(head, 4, added_.size());
  // A report saved again as it stands (a run that found what the last one found, a clean one's
  // title alone) is left as it is, as a group save leaves a table whose bytes would not change.
  if (holds(head)) return true;
  fs::path tmp = path_;
  tmp += ".tmp";
  try {
    std::unique_ptr<dbf::OutFile> out = io_->create(tmp);
    out->write(head);
    added_.forEachRun([&](std::string_view run) { out->write(run); });
    out->write("\x1A");
    out->flush();
    // Closes the new file before it takes the report's name.
    out.reset();
    io_->rename(tmp, path_);
  } catch (...) {
    // A failure to remove the temporary file is swallowed, so the caller gets the error that
    // stopped the write.
    try {
      io_->remove(tmp);
    } catch (...) {
    }
    throw;
  }
  // Makes the rename itself last through a crash, not just the new file's contents.
  io_->syncDir(path_.parent_path());
  return true;
}

// Works as rowCount() does: the buffer alone after a start, otherwise the live rows of the loaded
// table.
std::vector<std::string> MessageReport::lines() {
  std::vector<std::string> out;
  if (!table_ && rewrite_) {
    const dbf::Field& f = structure_.field(column_);
    for (std::size_t i = 0; i < added_.size(); ++i)
      out.emplace_back(text::trimRight(added_.record(i).substr(static_cast<std::size_t>(f.offset),
                                                               static_cast<std::size_t>(f.width))));
    return out;
  }
  const dbf::Table& t = stored();
  t.forEachLive([&](std::size_t r) { out.emplace_back(t.text(r, column_)); });
  return out;
}

void startReport(const Installation& inst, std::string_view titleGbk, int leadingSpaces) {
  MessageReport r(inst);
  r.start(titleGbk, leadingSpaces);
  r.save();
}

// The single save comes after the loop, so an error while adding lines leaves the file as it was.
void appendReport(const Installation& inst, const std::vector<std::string>& linesGbk) {
  MessageReport r(inst);
  for (const std::string& l : linesGbk) {
    if (l.empty())
      r.blank();
    else
      r.add(l);
  }
  r.save();
}

// Reads the saved file, so rows still waiting in an open MessageReport do not show up.
std::vector<std::string> readReport(const Installation& inst) {
  dbf::Table t = openTable(inst, "xxerr1");
  int c = t.field("xx");
  std::vector<std::string> out;
  t.forEachLive([&](std::size_t r) { out.emplace_back(t.text(r, c)); });
  return out;
}

const std::vector<VerdictRule>& verdictRules() {
  // Built once and kept for the life of the program, so the references verdictRule() returns stay
  // valid.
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
  // The given name is lowered before comparing, so the names in the rules must be lower case.
  std::string n = text::asciiLower(name);
  for (const VerdictRule& r : verdictRules())
    if (n == r.name) return r.viewer;
  return std::nullopt;
}

std::string verdictLine(Viewer v, std::size_t rows) {
  const VerdictRule& r = verdictRule(v);
  if (!r.hasVerdict) return {};
  // The title row is left out unless the rule counts it, and an empty report stays at 0 instead of
  // wrapping round. For Xxerr1, 4 rows report 3 findings and 1 row is a success; for Xxerr7 a
  // single row is already a failure.
  std::size_t n = r.countTitle ? rows : (rows > 0 ? rows - 1 : 0);
  if (n == 0) return std::string(static_cast<std::size_t>(r.successSpaces), ' ') + r.success;
  std::string line = std::string(static_cast<std::size_t>(r.failureSpaces), ' ') + r.failureBefore;
  if (r.failureAfter) line += std::to_string(n) + r.failureAfter;
  return line;
}

std::string addVerdict(const Installation& inst, Viewer v) {
  if (!verdictRule(v).hasVerdict) return {};
  MessageReport rep(inst);
  // The rows are counted before the blank ones are added, which would otherwise count as findings.
  std::string line = verdictLine(v, rep.rowCount());
  rep.blank();
  rep.blank();
  rep.addUtf8(line);
  rep.save();
  return line;
}

}  // namespace velm::model
