#pragma once
// The message report local\xxerr1: one text column, one line a row, the first row the title of
// the batch that emptied it. Batches write it; the viewers add their verdict.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::model {

// The report held open for the sole use of one batch. Lines are GBK bytes, one row each; a line
// longer than the column is cut at its width, never splitting a character, since every row
// counts in the verdict. Nothing is written until save(), which the destructor does not do: a
// failed program leaves the report as it was.
//
// After start() a save rewrites the whole table (a new file beside, flushed, renamed over it);
// else it appends the rows added since the last save in place: the records written and
// flushed, then the header's count, so a crash leaves the old report or the old one with the
// new lines.
//
// Memory stays at the new rows' own bytes: they are kept in fixed blocks that never move as
// the report grows, and the stored rows are read only when asked for (rowCount() or lines()
// before a start), never to be emptied.
class MessageReport {
 public:
  explicit MessageReport(const Installation& inst);

  // Empties the report and writes the title line (a run of spaces, then the title).
  void start(std::string_view title, int leadingSpaces);
  // Empties the report without a title line: a run whose every row is a finding.
  void clear();
  void add(std::string_view line);
  void addUtf8(std::string_view line);
  void blank();
  void save();

  std::size_t rowCount();
  std::vector<std::string> lines();

 private:
  // The rows added since the last save, each a whole record, in blocks that never move.
  class Rows {
   public:
    explicit Rows(std::size_t recordLength);
    char* append();  // a blank, live record
    std::size_t size() const { return size_; }
    std::string_view record(std::size_t i) const;
    // Calls f(bytes) for the records in stored order, a block's run at a time.
    template <class F>
    void forEachRun(F&& f) const;
    void clear();

   private:
    std::size_t recordLength_, perBlock_, size_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
  };

  // The stored rows, read on first use; the table then holds the lock.
  dbf::Table& stored();
  // Writes the rows after `saved_` behind the stored ones; false when the file on disk is not
  // the one this report holds (then the caller rewrites it).
  bool append();
  // Writes a new file of the added rows alone; false when the file's header is not one this
  // report can keep (then the caller rewrites it through the table).
  bool rewrite();
  // Whether the file holds exactly `head` and the added rows, as rewrite() would write them.
  bool holds(const std::string& head) const;

  fs::path path_;
  dbf::Io* io_;
  dbf::Structure structure_;
  int column_;
  std::optional<dbf::TableLock> lock_;  // until the stored rows are read
  std::optional<dbf::Table> table_;
  std::size_t saved_;  // rows the file holds
  bool rewrite_ = false;
  Rows added_;
};

// Starts a report on its own (empty + title) and saves it.
void startReport(const Installation& inst, std::string_view titleGbk, int leadingSpaces);
// Appends lines and saves.
void appendReport(const Installation& inst, const std::vector<std::string>& linesGbk);
// All rows of the report, in order (GBK, trailing blanks removed).
std::vector<std::string> readReport(const Installation& inst);

// The eleven viewers of the report and their verdict rules.
// Sderrzjj: the report of the check before reporting upward, which goes on to sending.
enum class Viewer {
  Xxerr1,
  Xxerr2,
  Xxerr3,
  Xxerr4,
  Xxerr5,
  Xxerr6,
  Xxerr7,
  Xxerr8,
  Xxerr9,
  Bxxerr1,
  Bxxerrzp1,
  Sderrzjj
};

struct VerdictRule {
  Viewer viewer;
  const char* name;  // "xxerr1" ...
  bool hasVerdict;   // xxerr4 and xxerr9 add nothing
  bool countTitle;   // xxerr7 and xxerr8 count every row; the others leave the title out
  int successSpaces;
  const char* success;  // UTF-8
  int failureSpaces;
  const char* failureBefore;  // UTF-8; the count goes between before and after
  const char* failureAfter;   // nullptr: the failure text shows no count
  const char* exitCaption;    // closing button
  char exitKey;
};

const std::vector<VerdictRule>& verdictRules();
const VerdictRule& verdictRule(Viewer v);
std::optional<Viewer> viewerByName(std::string_view name);

// The verdict line (UTF-8) for a report of `rows` rows; empty for viewers without a verdict.
std::string verdictLine(Viewer v, std::size_t rows);
// Appends the two blank rows and the verdict row to the report, as the viewer does when it
// opens; returns the verdict line (UTF-8), empty for viewers without a verdict.
std::string addVerdict(const Installation& inst, Viewer v);

}  // namespace velm::model
