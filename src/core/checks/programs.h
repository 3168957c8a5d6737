#pragma once
// The check programs by name and the drivers that run them.
//
// The registry is fixed (data/checks/programs.txt): `chkzjj11`, `chkzjj11_nj`, `chkzjj21` ...
// `chkzjj91` and the single-school programs `bchkzjj11`, `bchkzjj21` ... `bchkzjj91` (the same
// checks, called by the row editors with (true, false)), the department-code checks `chkxxjdm`,
// `bchkxxjdm`, `chkxxjdmzp`, `bchkxxjdmzp` (the two without "b" always take every department), and
// the training edition's `chkzpxj11`, `chkzpxj11_nj`, `chkzpxj21`, `chkzpxj31`, `chkzpfj11`,
// `chkzpfj21`, `chkzpfj31`, `chkzpz11`, `chkzpz21`, `chkzpz31`. Each runs a rule set of
// data/checks on the one check engine. An unknown name is refused.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/checks/engine.h"

namespace velm::checks {

using CheckProgram = std::function<std::size_t(CheckRun&, bool chkFlag, bool flag)>;

// nullptr for a name the registry does not hold.
const CheckProgram* findCheck(std::string_view name);
// Runs a program by name; throws velm::Error "<name> 尚未提供" for an unknown one.
std::size_t runCheck(std::string_view name, CheckRun& run, bool chkFlag, bool flag);
// The same as a run of its own, its tables read for it alone.
std::size_t runCheck(std::string_view name, model::RunContext& ctx, bool chkFlag, bool flag);

// One entry of the table list of the check screens (data/checks/list.txt).
struct TableEntry {
  std::string text;  // UTF-8, as shown, trailing blanks kept
  std::string code;  // the first six characters without blanks: "zjj231"
};
// The nineteen entries in check order, the register first.
const std::vector<TableEntry>& tableList();
// The entries of a shipped list file ("checks/list.txt"): one a line, '#' lines left out.
std::vector<TableEntry> readTableList(const std::string& shippedPath);

// Runs a batch of data/checks/programs.txt: its title line, then its programs in order, each
// with (false, its switch); the shown ones as steps of the progress. Throws velm::Error for an
// unknown batch. `passOver`, when set, is asked for each program: a line it gives is written in
// the program's place and the program does not run (a table that would only yield findings of
// its empty source).
using PassOver = std::function<std::optional<std::string>(std::string_view program)>;
void runBatch(CheckRun& run, std::string_view batch, const PassOver& passOver = {});

// The drivers. Each writes into the run's message report; the caller saves it.
// All tables: 45 blanks and "[基表数据检测报告]", then chkzjj11 (or chkzjj11_nj without the
// institution-code rules) and the eighteen base-table checks with (false, true).
void checkAllTables(CheckRun& run, bool institutionCodes);
// One table, every school: "chk" + code with (true, true). "zjj11" runs chkzjj11.
void checkOneTable(CheckRun& run, std::string_view code);
// The one-school screen's record of the school to check: looks the code up in the register and,
// when there, writes it into xxdm1 (chkxxdm, delxxdm, xxdm), flag1 (xxdm) and xxflag2 (xxdm).
// False, recording nothing, when the register lacks it.
bool recordSchool(const model::Installation& inst, std::string_view code);
// All tables for the run's chosen school (or the one in xxdm1.chkxxdm): the title, chkzjj11 and the
// eighteen with (false, false).
void checkSchoolAllTables(CheckRun& run);
// One table for that school: (true, false).
void checkSchoolOneTable(CheckRun& run, std::string_view code);
// Before reporting upward: 25 blanks and the title, chkzjj11_nj and the eighteen with
// (false, true).
void preUploadCheck(CheckRun& run);

}  // namespace velm::checks
