/*
 * Appends the incoming files of a set to the local tables, one table at a time. The locks on all
 * local tables are taken first, then the report is emptied, and only then does the loop find,
 * check, append and save. A table that is absent or does not fit adds lines to the report and the
 * loop goes on with the next, so tables saved earlier stay received.
 */
#include "core/exchange/append.h"

#include <memory>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/dbf/ops.h"
#include "core/exchange/receive.h"
#include "core/model/structures.h"

namespace velm::exchange {

namespace {
std::string g(const char* utf8) { return text::fromUtf8(utf8); }
}  // namespace

void receiveUnconditional(model::RunContext& ctx, const AppendSet& set,
                          std::string_view folderTextUtf8) {
  const model::Installation& inst = ctx.installation();
  dbf::Io& io = inst.io();
  LevelFilter area;
  if (set.localOnly) {
    const model::UserScope& scope = ctx.scope(model::UserScope::editionOfSettings(set.flag));
    area = LevelFilter::fromScope(scope, scope.codes().schoolLevel);
  }
  const fs::path folder = resolveFolder(inst, folderTextUtf8);
  const std::string F = folderLine(folderTextUtf8);
  // Held for the whole set before the first append, so a table that cannot be locked stops the run
  // while all of them are still unchanged.
  std::vector<std::unique_ptr<dbf::TableLock>> locks;
  for (const std::string& t : set.tables) {
    requireLocal(ctx, "data\\" + t);
    fs::path p = inst.tablePath("data", t);
    locks.push_back(std::make_unique<dbf::TableLock>(p, io));
  }
  // The report is emptied and gets no title: only the lines of tables not received, so an
  // empty report means every table was received.
  dbf::Table rep = model::openTable(inst, "xxerr1", dbf::OpenMode::Exclusive);
  const int xx = rep.field("xx");
  const std::size_t width = static_cast<std::size_t>(rep.structure().field(xx).width);
  rep.zap();
  // A line longer than the column is cut at a character boundary, as every report line is.
  auto add = [&](std::string_view line) {
    rep.setText(rep.appendBlank(), xx, text::cut(line, width));
  };
  rep.save();
  for (std::size_t i = 0; i < set.tables.size(); ++i) {
    const std::string& t = set.tables[i];
    const std::string file = t + ".dbf";
    ctx.step(t);
    ctx.fraction(static_cast<double>(i) / static_cast<double>(set.tables.size()));
    fs::path lpath = inst.tablePath("data", t);
    fs::path in = findFile(io, folder, file);
    if (in.empty()) {
      add("");
      add("??[" + F + file + g("] 不存在  无法接收??"));
      add(g("请先将此表数据拷入[") + F + g("]目录中 再做接收"));
      rep.save();
      continue;
    }
    // The lock taken above moves into the opened table, so slot i must not be used again.
    dbf::Table local = dbf::Table::open(lpath, std::move(*locks[i]), io);
    std::string reason;
    std::size_t appended = 0;
    try {
      dbf::Table src = dbf::Table::open(in, dbf::OpenMode::Shared, io);
      // The structure is checked first, because the text check and the append rely on the fields
      // matching.
      if (auto f = structureFault(local.structure(), src.structure())) {
        reason = *f;
      } else if (auto t = textFault(local.structure(), src)) {
        reason = *t;
      } else {
        int key = src.field(set.key);
        // The index stays -1 when all rows are taken; the filter then returns before using it.
        int sponsor = set.localOnly ? src.field("xxjbz") : -1;
        appended = dbf::appendFrom(local, src, [&](const dbf::Table& s, std::size_t r) {
          if (!set.localOnly) return true;
          // The comparison is strict, so a row with sponsor "810" itself is left out.
          return area.selects(s.text(r, key)) && text::compare(s.text(r, sponsor), "810") > 0;
        });
      }
    } catch (const Error& e) {
      // An error while opening or appending becomes the reason in the report. The save below is
      // then skipped, even if some rows had already been appended in memory.
      reason = inst.shownIn(e, folder);
    }
    if (!reason.empty()) {
      add("");
      add("????[" + F + file + g("] 与本机的该表结构不匹配 接收失败????"));
      add(g("    原因：") + text::fromUtf8(reason));
    } else if (appended) {
      local.save();
    }
    // Saved after each table, so the lines so far are on disk if a later table ends the run.
    rep.save();
  }
}

}  // namespace velm::exchange
