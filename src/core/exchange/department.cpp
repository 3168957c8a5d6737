/*
 * Merges one department code file from a chosen folder into the local table of the same set. The
 * local table is locked and opened first, then the incoming file is found, opened and checked; a
 * fault found there is reported and ends the run with the local table as it was. Rows are matched
 * by code in memory, and the table is saved once, after the last row.
 */
#include "core/exchange/department.h"

#include <unordered_map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/exchange/receive.h"
#include "core/model/structures.h"

namespace velm::exchange {

namespace {
std::string g(const char* utf8) { return text::fromUtf8(utf8); }
}  // namespace

void receiveDepartments(model::RunContext& ctx, const DepartmentSet& set,
                        std::string_view folderTextUtf8) {
  const model::Installation& inst = ctx.installation();
  dbf::Io& io = inst.io();
  requireLocal(ctx, "local\\" + set.table);
  const fs::path lpath = inst.tablePath("local", set.table);
  dbf::Table local = dbf::Table::open(lpath, dbf::TableLock(lpath, io), io);
  const fs::path folder = resolveFolder(inst, folderTextUtf8);
  const std::string F = folderLine(folderTextUtf8);
  model::MessageReport& rep = ctx.report();
  rep.start(set.title, 30);
  fs::path in = findFile(io, folder, set.file);
  if (in.empty()) {
    rep.blank();
    rep.add(F + set.file + g("--->不存在，无法接收！"));
    rep.add(set.file + g("--->请先将该表数据拷入[") + F + g("]目录中，再做接收！"));
    ctx.saveReport();
    return;
  }
  std::string reason;
  std::vector<int> lf, inf;
  dbf::Table src(local.structure());
  try {
    src = dbf::Table::open(in, dbf::OpenMode::Shared, io);
    if (src.structure().fieldCount() != local.structure().fieldCount())
      reason = "字段个数为" + std::to_string(src.structure().fieldCount()) + "，本机为" +
               std::to_string(local.structure().fieldCount());
    // lf and inf run in parallel: entry i of each is the same field in the local and in the
    // incoming table. A missing field puts -1 in inf, but its reason ends the run before that
    // index is used.
    for (const std::string& f : set.fields) {
      if (!reason.empty()) break;
      int i = src.findField(f);
      if (i < 0) reason = "缺少字段 " + f;
      lf.push_back(local.field(f));
      inf.push_back(i);
    }
    if (reason.empty())
      if (auto t = textFault(local.structure(), src)) reason = *t;
  } catch (const Error& e) {
    reason = inst.shownIn(e, folder);
  }
  if (!reason.empty()) {
    rep.blank();
    rep.add("????[" + F + set.file + g("] 与本机的主管代码(") + set.table +
            g(")表结构不匹配,主管代码接收失败????"));
    rep.add(g("    原因：") + text::fromUtf8(reason));
    ctx.saveReport();
    return;
  }
  // The first local record of each code; a record appended here is the one later copies of
  // its code update, so the last of them wins.
  std::unordered_map<std::string, std::size_t> row;
  local.forEachLive([&](std::size_t r) { row.emplace(std::string(local.text(r, lf[0])), r); });
  bool changed = false;
  src.forEachLive([&](std::size_t r) {
    std::string code(src.text(r, inf[0]));
    auto it = row.find(code);
    std::size_t dst;
    if (it != row.end()) {
      dst = it->second;
    } else {
      // With local code 01 at rows 0 and 3 and incoming 01, 02, 02, row 0 is updated, one record
      // is appended for the first 02 and the second 02 overwrites it.
      dst = local.appendBlank();
      row.emplace(code, dst);
    }
    // Fields outside the set are not copied, so an updated record keeps its local values in them.
    for (std::size_t i = 0; i < lf.size(); ++i) local.setFrom(dst, lf[i], src, r, inf[i]);
    changed = true;
  });
  rep.blank();
  rep.add(g(" 主管代码---> ") + set.table + g(" 数据接收成功!"));
  if (changed) local.save();
  ctx.saveReport();
}

}  // namespace velm::exchange
