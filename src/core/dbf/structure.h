#pragma once
// The structure of a table: its fields with type, width and decimals, in record order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velm::dbf {

// Field types held in memory and written: C text, N and F numbers, L logical, D date
// (YYYYMMDD), M memo. Types read from other programs' files (I, Y, B, T) are turned into
// N and D on reading.
struct FieldDecl {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

struct Field {
  std::string name;  // lower case
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // in the record, after the deletion flag byte
};

class Structure {
 public:
  Structure() = default;
  // Text fields wider than 254 bytes: refused in declarations (dBASE III readers misread the
  // width byte); kept when they come from another program's file.
  enum class WideText { Refused, Kept };
  // Checks the declaration (names, types, widths) and lays the fields out.
  // Throws velm::Error naming the fault.
  explicit Structure(const std::vector<FieldDecl>& decls, WideText wide = WideText::Refused);

  const std::vector<Field>& fields() const { return fields_; }
  int fieldCount() const { return static_cast<int>(fields_.size()); }
  const Field& field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  // Index of a field by name, letter case ignored; -1 when there is none.
  int find(std::string_view name) const;
  // Like find, but throws velm::Error when the field is missing.
  int require(std::string_view name) const;
  // Record length including the deletion flag byte.
  int recordLength() const { return recordLength_; }
  bool hasMemo() const { return hasMemo_; }
  std::vector<FieldDecl> decls() const;
  bool operator==(const Structure& o) const;

 private:
  std::vector<Field> fields_;
  int recordLength_ = 1;
  bool hasMemo_ = false;
};

}  // namespace velm::dbf
