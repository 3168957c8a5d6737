#pragma once
// The subtotal step of the specialty table zjj21: from a school's specialty rows and typed
// female rows, its fourteen total rows (grand total, female, and per student category its
// total and female rows), all-zero rows dropped, the school's rows stored together at the
// end of the table in row-code order. Rows whose code lies outside the scheme are kept as
// they are, uncounted.
#include <string>

#include "core/entry/entry_tables.h"

namespace velm::entry {

struct SubtotalOutcome {
  enum class Kind {
    Done,       // the rows are stored (or were already so: nothing written)
    NoData,     // no specialty or female rows: nothing changed
    Catalogue,  // bhzydm2 missing or lacking a row: nothing changed
  };
  Kind kind = Kind::Done;
  std::string message;          // UTF-8, for the user; empty when there is nothing to say
  std::size_t outOfScheme = 0;  // rows kept uncounted
  bool written = false;
};

// The code's place in the scheme of zjj21 row codes.
enum class RowKind { Total, FemaleTotal, CategoryTotal, Female, Specialty, OutOfScheme };
RowKind rowKind(std::string_view zydm);

// Runs the step for a school over the committed rows of data\zjj21. Throws velm::Error when
// a sum does not fit its field or the save fails; nothing is changed then.
SubtotalOutcome subtotal(EntryTables& tables, std::string_view xxdm);

// "此学校无分专业数据，无法生成小计。"
extern const char* const kNoSpecialtyData;

}  // namespace velm::entry
