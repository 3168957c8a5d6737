#pragma once
// The school list of the institution counts: one entry per school code met in the rows of
// zjj231 and the head rows (bh "01") of zjj25, zjj31, zjj36 and zjj42, its type and sponsor
// those of its first row in that order; listed in ascending code order.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dbf/table.h"

namespace velm::aggregate {

class SchoolList {
 public:
  struct Entry {
    std::string xxdm, bxlx, xxjbz;
  };
  // The tables it is built from, in their order.
  static const std::vector<std::string>& tables();
  // Takes the rows of one of tables(); the tables may come in any order.
  void add(std::string_view table, const dbf::Table& t);
  // Takes what another list took (as if its rows came after this one's).
  void absorb(SchoolList&& other);
  // The entries in ascending code order.
  std::vector<Entry> entries() const;

 private:
  struct Seen {
    int priority;
    Entry entry;
  };
  std::unordered_map<std::string, Seen> byCode_;
};

}  // namespace velm::aggregate
