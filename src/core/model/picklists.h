#pragma once
// Pick lists: small sorted tables in local\ of the codes and names a chooser may offer,
// rebuilt from scratch before the chooser opens and limited to the user's area.
#include <optional>
#include <string>
#include <string_view>

#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::model {

enum class PickList {
  Schools,              // combtemp from the register: xxdm, xxmc
  Sponsors,             // combtemp from the sponsor table: xxjbz, xxjbzname
  Departments,          // combtem1 from a department table: distcode, distname
  TrainingUnits,        // combtempzp from zpxj11 (xxdm, xxmc) or zpfj11 (distcode, distname)
  TrainingDepartments,  // combtempzp from xxjdmzp: distcode, distname
};

// Rebuilds the pick list from the source table (a path of the system's form, e.g.
// "data\zjj11"), replacing the previous file. Settings the builders do not know give an empty
// list, so a chooser never offers a stale one. The rows are those of the user's area
// (AreaFilter of the edition's settings); the sponsor list is not restricted. Returns the number of
// rows.
std::size_t buildPickList(const Installation& inst, PickList list, std::string_view source);

// The sponsor list local\xxjbzcode: every live record of local\xxjbz in stored order, with
// xxjbzname the trimmed code and the trimmed name run together, cut at the declared width.
// Replaces the previous list atomically. Returns the number of records.
std::size_t buildSponsorList(const Installation& inst);
// That list made in memory from a sponsor table (the start writes it with the other tables).
dbf::Table sponsorList(const dbf::Table& sponsors);
// Builds the sponsor list when it is missing or holds no record (a fresh installation, or
// one whose list was lost), so the register editor offers the sponsors from the first start.
void ensureSponsorList(const Installation& inst);

// The pick-list table a builder writes ("combtemp", "combtem1", "combtempzp").
const char* pickListTable(PickList list);

}  // namespace velm::model
