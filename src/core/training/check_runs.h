#pragma once
// The check runs of the training edition: the programs each run takes, in which order, with
// which switches, under which title. Both variants go through the one check registry.
#include <string>
#include <string_view>
#include <vector>

#include "core/checks/engine.h"
#include "core/checks/programs.h"

namespace velm::training {

// The kind of base tables of an installation (flagzp1.level2): "2" school-base, "1" county-base.
enum class Variant { SchoolBase, CountyBase };

// The three tables of a variant as the check screens list them ("zpxj21   学生及教职工情况").
const std::vector<checks::TableEntry>& checkTables(Variant v);

// All tables: 45 blanks and "[基表数据检测报告]", then the register, table 21 and table 31 with
// (false, true); the school-base register check without institution codes when asked.
void checkAllTables(checks::CheckRun& run, Variant v, bool institutionCodes = true);
// All tables of the unit recorded in xxdmzp1: the same title, the three programs with
// (false, false).
void checkUnitAllTables(checks::CheckRun& run, Variant v);
// All summary tables: 30 blanks and "[职业技术培训机构综表数据检测报告]", chkzpz11, chkzpz21,
// chkzpz31 with (false, true).
void checkSummaries(checks::CheckRun& run);
// Before reporting upward: 25 blanks and "[基表数据检测报告]", chkzpxj11_nj (school-base) or
// chkzpfj11 (county-base), then tables 21 and 31, with (false, true).
void preUploadCheck(checks::CheckRun& run, Variant v);
// The single-table runs are checks::checkOneTable (true, true) and checks::checkSchoolOneTable
// (true, false) with the table code: "chk" + code through the registry.

// The single-unit screens' record of the unit to check: looks the code up in the variant's
// register and, when there, writes it into xxdmzp1 (chkxxdm, delxxdm, xxdm or chkdist, deldist,
// distcode), flagzp1 (xxdm or distcode) and xxflagzp2. False, recording nothing, when the
// register lacks it.
bool recordUnit(const model::Installation& inst, Variant v, std::string_view code);

}  // namespace velm::training
