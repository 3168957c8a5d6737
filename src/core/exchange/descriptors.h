#pragma once
// The exchange sets and receives as the shipped descriptors in data/exchange/ give them: which
// tables a sending screen writes and how it selects records, how a register and its base
// tables are received school by school, what the unconditional and department-code receives
// append and merge.
#include <string>
#include <string_view>
#include <vector>

namespace velm::exchange {

enum class SendFilter { Area, Whole, Department };

// The texts of a sending run (UTF-8): data/exchange/send_texts.txt.
struct SendTexts {
  std::string name;
  std::string ask;         // the overall question when the set's first file is there
  std::string sending;     // the wait window while a new set is written
  std::string replacing;   // ... while an old set is replaced
  std::string done;        // the closing window
  std::string diskFull;    // a removable medium too small
  std::string wrongLevel;  // a level the set is not for
};

struct SendSet {
  std::string name;           // sendzjj, sendtabn, sendglzjz, sd1xxjdm ...
  std::string registerTable;  // bhzjj1 / bhzjjzp1; empty when the set is a fixed list
  std::string prefix;         // family prefix of the register's table codes
  std::vector<std::string> exclude;
  std::vector<std::string> list;  // fixed list (or the tables a list screen offers)
  std::string folder;             // "data" or "local"
  std::string outPrefix;          // "" or "gl"
  SendFilter filter = SendFilter::Area;
  std::string key;           // compared field of the area filter
  std::string flag;          // settings record
  std::string selection;     // current selection record (sendbs, sendname)
  std::string schoolLevel;   // "5", "6" or empty
  std::string sourcePrefix;  // the source table's prefix in place of the family's; empty: the same
  std::string onlyLevel;     // the one level that may write the set; empty: any
  SendTexts texts;

  // The table a file of the set is copied from (its code in the register or list).
  std::string sourceOf(const std::string& code) const;
};

struct ReceiveVariant {
  std::string name;  // school, zpxj, zpfj
  std::string flag;
  std::string registerTable;
  std::string key, nameField;
  std::string schoolLevel;  // "5", "6" or empty
  std::vector<std::string> tables;
  std::vector<std::pair<std::string, std::string>> headFields;  // table, field other than bh
  std::vector<std::string> overwrite;
  std::string title;        // GBK
  std::string designation;  // GBK
  std::string codeWords;    // GBK
  bool fieldCount = false;
  std::string counted;  // school type field, or empty

  // The field whose "01" marks a school's head row in a table.
  std::string headField(std::string_view table) const;
};

struct AppendSet {
  std::string name;
  std::vector<std::string> tables;
  bool localOnly = false;  // the user's area and a sponsor above "810"
  std::string flag;
  std::string key;
};

struct DepartmentSet {
  std::string name;
  std::string table;
  std::string file;
  std::vector<std::string> fields;  // the first is the key
  std::string title;                // GBK
};

const std::vector<SendSet>& sendSets();
const SendSet& sendSet(std::string_view name);
const std::vector<ReceiveVariant>& receiveVariants();
const ReceiveVariant& receiveVariant(std::string_view name);
const std::vector<AppendSet>& appendSets();
const AppendSet& appendSet(std::string_view name);
const std::vector<DepartmentSet>& departmentSets();
const DepartmentSet& departmentSet(std::string_view name);

}  // namespace velm::exchange
