#pragma once
// The read-only code views of both editions (cdxx, cdzpxj, cdzpfj): the user picks a province
// and one of the view's code tables; the matching rows are copied into the scratch table
// temp\t1 and listed. What each view offers is data (codeViews()); one engine serves them all.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"
#include "core/print/listing.h"

namespace velm::codes {

// One column of a listing: a field of the source and its heading (UTF-8; the field's name when
// empty).
struct ViewColumn {
  std::string field;
  std::string caption;
};

// One table a view can show.
struct ViewOption {
  std::string caption;    // the option's text, UTF-8
  std::string table;      // declared table name
  std::string codeField;  // the field whose first digits the province filters; empty: no filter
  std::vector<ViewColumn> columns;  // empty: every field, headed by its name
  // The field of the list scratch record that receives the code under the cursor when the
  // listing closes; empty: nothing is handed over.
  std::string handOverField;
  // The specialty catalogue listed as the codes the specialty table takes: each catalogue code
  // under each student category, eight characters as typed into its row-code cell.
  bool asSpecialtyRowCodes = false;
};

// When Ctrl+Q, closing a listing, prints it.
enum class PrintRule {
  ProvinceChosen,  // a province (code above "00") was chosen for the listing
  CursorRegional,  // the code of the row under the cursor begins above "00"
};

struct CodeViewDesc {
  std::string action;         // the name the menus open it by
  std::string handOverTable;  // the list scratch record: xxflag2 or xxflagzp2
  PrintRule print = PrintRule::ProvinceChosen;
  bool returnErasesScratch = false;  // "返回" erases temp\t1
  std::vector<ViewOption> options;   // option 1 first
};

// Every code view, in menu order: cdxx, cdzpxj, cdzpfj.
const std::vector<CodeViewDesc>& codeViews();
// The view of an action name; throws velm::Error when unknown.
const CodeViewDesc& codeView(std::string_view action);

// The heading of the listing window.
inline constexpr const char* kViewTitle = "请选择查看内容";
inline constexpr const char* kListingTitle = "按 Ctrl Q 键打印";
// The choice of every province, and its code.
inline constexpr const char* kAllProvinces = "全  部";
inline constexpr const char* kAllProvincesCode = "00";

// One entry of the province list local\prov. GBK, trailing blanks removed.
struct ProvinceChoice {
  std::string name;  // bhm
  std::string code;  // uprov
};

// The live rows of local\prov in stored order.
std::vector<ProvinceChoice> provinceChoices(const model::Installation& inst);

// The province choice made last in any code view (`recj`): "全  部" until a choice is made,
// then kept for the run. GBK.
class RememberedProvince {
 public:
  RememberedProvince();
  const std::string& text() const { return text_; }
  void remember(std::string_view gbk);
  void reset();
  // The entry the list starts on: the one whose text is remembered, else the first.
  std::size_t startIndex(const std::vector<ProvinceChoice>& choices) const;

 private:
  std::string text_;
};

// The rows one listing shows: a copy of the chosen source, in its stored order.
struct Listing {
  const CodeViewDesc* view = nullptr;
  int option = 0;            // from 0
  std::string provinceCode;  // uprov of the choice it was made for
  dbf::Table rows;
  std::vector<int> fields;            // the shown fields of rows, in column order
  std::vector<std::string> captions;  // UTF-8 headings of those columns
  int codeField = -1;                 // the option's code field in rows, -1 when none

  explicit Listing(dbf::Table t) : rows(std::move(t)) {}
  std::size_t size() const { return rows.size(); }
  // The code of a row (GBK, trailing blanks removed); empty without a row or a code field.
  std::string code(std::optional<std::size_t> row) const;
};

// Copies the rows of the option's source whose code begins with the province code (every row
// for "00", or when the option is not filtered) into temp\t1, replacing what it held, and
// returns them. A missing source gives velm::Error "<path> 不存在".
Listing makeListing(const model::Installation& inst, const CodeViewDesc& view, int option,
                    std::string_view provinceCode);

// Closing a listing with the cursor on a row (none when the listing is empty): hands the code
// under the cursor (blank without a row) to the list scratch record where the option says so,
// and tells whether the listing is to be printed.
bool closeListing(const model::Installation& inst, const Listing& listing,
                  std::optional<std::size_t> cursorRow, bool closedByCtrlQ);

// What the user hears when Ctrl+Q closed a listing of every province ("全 部"), which does
// not print: the listing prints for a chosen province. Empty for any other close.
std::string unprintedNotice(const Listing& listing, bool closedByCtrlQ);

// The printed form of a listing's rows: a heading of the field names and one line per row with
// every field of the table (also those the screen does not show), the code field repeated on
// continuation pages.
print::Listing printedListing(const Listing& listing);

// Removes temp\t1 (nothing when it is absent).
void eraseScratch(const model::Installation& inst);

}  // namespace velm::codes
