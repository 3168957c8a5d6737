#pragma once
// Copies rows of a source table into a result table whose fields are the source's, matched by
// name, at the same or a greater width (the base-table transcription's lines). The record is
// formed from the source's bytes: a text is padded (or cut at a character boundary where the
// result is narrower), and a number whose bytes are already what the result would format moves
// into the wider field as it stands; anything else goes through the table's typed setters. So
// every line is byte for byte what setting each field by itself gives, at the cost of a copy.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"

namespace velm::transcribe {

// Whether numeric bytes are exactly what formatting their value at `decimals` decimals gives:
// right-aligned, a sign only before a value other than zero, no leading zeros, the decimals
// given, at most 18 digits.
bool formattedNumber(std::string_view bytes, int decimals);

// Puts a text into a record's field as setText would: cut at a character boundary, padded.
void putText(std::string& record, const dbf::Field& f, std::string_view gbk);

// Puts a whole number right-aligned into a cell of blanks `width` bytes wide, as Decimal::format
// writes it without decimals; false, nothing written, when it does not fit.
bool wholeNumber(std::int64_t units, char* cell, std::size_t width);

class RowCopy {
 public:
  // `own` are result fields the source does not give (the caller's texts, or left blank).
  RowCopy(const dbf::Structure& out, const dbf::Table& src, const std::vector<int>& own);

  // How the numeric fields are set.
  enum class Numbers {
    AsRead,  // each from its source cell, a cell holding no number as 0; a value that does not
             // fit is refused with velm::Error, as setNumber refuses it
    Summed,  // as a sum of the row alone: a source field that is not numeric gives 0, and a
             // value that does not fit leaves the row unwritten (see unfit())
    Left,    // blank, for the caller to set
  };
  struct Text {
    int field;
    std::string_view gbk;
  };
  // Marks source fields whose cells the caller reads anyway (dbf::KeyTotals::add) and so can
  // tell append() are formatted: where the result field has the same decimals, such a cell then
  // moves as it stands without being read again.
  void knownFormatted(const std::vector<int>& srcFields);
  // Appends row `row` of the source to `out` with the given texts in the caller's fields.
  // `formatted`: every cell of the marked fields in this row is known to be formatted.
  // Returns the result row, or nothing when a Summed value does not fit.
  std::optional<std::size_t> append(dbf::Table& out, std::size_t row, Numbers numbers,
                                    std::initializer_list<Text> texts, bool formatted = false);
  // The result field whose value did not fit.
  int unfit() const { return unfit_; }

 private:
  struct Copy {
    int out, src;  // fields
    std::size_t outOffset, outWidth, srcOffset, srcWidth;
    int decimals;     // of the result field
    bool srcNumeric;  // N or F in the source
    int srcDecimals;
    bool known = false;  // see knownFormatted()
  };
  const dbf::Structure& out_;
  const dbf::Table& src_;
  std::vector<Copy> texts_, numbers_, others_;
  std::string record_, cell_;
  std::vector<std::pair<int, dbf::Decimal>> slow_;  // numbers set through the table
  int unfit_ = -1;
};

}  // namespace velm::transcribe
