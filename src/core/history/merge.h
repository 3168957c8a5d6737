#pragma once
// The last-year merge: every school of this year's and of last year's tables in one record,
// with its code, name, sponsor and type of each year and the figure pairs of the descriptor;
// the schools of each type counted per year. Each table of each year is read once, in stored
// order; schools are matched by their whole code through hash maps.
#include <cstdint>
#include <string>
#include <vector>

#include "core/dbf/decimal.h"
#include "core/history/merge_descriptor.h"
#include "core/model/run_context.h"

namespace velm::history {

// One school of either year. Texts are GBK, padded to the width of their base-table field;
// a year in which the school is absent keeps blank texts and zero figures.
struct MergedSchool {
  std::string code[2], name[2], sponsor[2], type[2];
  std::vector<dbf::Decimal> figures[2];  // by figure pair, as the descriptor lists them
};

struct TypeCounts {
  std::vector<std::int64_t> byType;  // as the descriptor's types
  std::int64_t units = 0;            // the counted types added
  std::int64_t schools = 0;          // the types counted as schools added
};

struct MergeResult {
  // This year's schools in ascending code order, then last year's that this year lacks,
  // likewise (with "order met": each year's in the order their tables first show them).
  std::vector<MergedSchool> schools;
  TypeCounts counts[2];
  // "<t>->学校(<code>)->编号(<row>)->列[<j>]==>非数值,按0汇总" per figure cell that held no
  // number (counted 0), GBK, with the year of its table.
  struct NumberLine {
    Year year;
    std::string line;
  };
  std::vector<NumberLine> numberLines;
  // The one line of a table missing, unreadable or of another structure (GBK); when set, the
  // merge stopped there and nothing else is filled.
  std::string stopLine;
  bool stopped() const { return !stopLine.empty(); }

  // A school is present in a year when the first bytes of its code are not all blanks.
  bool present(const MergedSchool& s, Year y) const;
  int presentBytes = 5;
};

MergeResult mergeYears(model::RunContext& ctx, const MergeDescriptor& d, Format format);

}  // namespace velm::history
