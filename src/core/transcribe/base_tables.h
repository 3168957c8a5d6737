#pragma once
// The base tables of the transcription and overlay (基表过录, 基表迭加), shipped as data
// (data/transcribe/base.txt) in the order the batches run them. The layout of each result
// table comes from its declared structure: the header is every field before the first bhname or
// zydmname1, its first field the key (xxdm), its second the name (xxmc); the caption is the
// first field after the header, the row code the second (bh) or, for specialty rows, the third
// (zydm); the value fields are the numeric ones.
#include <string>
#include <string_view>
#include <vector>

namespace velm::transcribe {

// fixed: rows coded by bh; specialty (zjj21): rows coded by zydm, of which only the total and
// category rows take part.
enum class Variant { Fixed, Specialty };

struct BaseLayout {
  int header = 0;   // fields 0 .. header-1
  int key = 0;      // xxdm
  int name = 1;     // xxmc
  int caption = 0;  // bhname, zydmname1
  int rowCode = 0;  // bh, zydm
  std::vector<int> values;
};

struct BaseTable {
  std::string code;  // zjj22
  Variant variant = Variant::Fixed;
  std::string catalogue;  // bhzjj, bhzydm2: the rows a filled-in transcription writes
  std::string title;      // UTF-8, as it stands
  BaseLayout layout;      // of the result table, field positions shared by the base table

  std::string table() const { return "gl" + code; }
  // The single-table list's entry (UTF-8): the code padded to 8, then the title.
  std::string listEntry() const;
};

// Parses a base-table text against the declared structures; throws velm::Error naming the line
// on a malformed row, a duplicate, or a result table whose layout does not fit its base table.
std::vector<BaseTable> parseBaseTables(std::string_view bytes);
// The shipped base tables, in batch order.
const std::vector<BaseTable>& baseTables();
const BaseTable* findBaseTable(std::string_view code);
// The training edition's school base tables (data/transcribe/training_base.txt).
const std::vector<BaseTable>& trainingBaseTables();
const BaseTable* findTrainingBaseTable(std::string_view code);

}  // namespace velm::transcribe
