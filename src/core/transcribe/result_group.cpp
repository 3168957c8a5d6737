/*
 * Carries the result tables of one call from preparation to a single commit. prepare() readies a
 * file, write() adds the finished table to the write set and notes its report ending, and commit()
 * writes the group unless failed() was called before it.
 */
#include "core/transcribe/result_group.h"

#include "core/dbf/lock.h"
#include "core/model/structures.h"
#include "core/transcribe/checked_table.h"

namespace velm::transcribe {

ResultGroup::ResultGroup(const model::Installation& inst)
    : inst_(inst), writes_(inst.io(), inst.root(), inst.resolve("temp")) {}

std::filesystem::path ResultGroup::prepare(const std::string& table) {
  std::filesystem::path p = prepareResult(inst_, table);
  // Only tried here: the write set takes the lock again when the table is handed over.
  dbf::TableLock lock(p, inst_.io());
  return p;
}

dbf::Table ResultGroup::blank(const std::string& table) {
  return dbf::Table(model::tableDecl(table).structure);
}

void ResultGroup::write(dbf::Table&& out, const std::string& table, const std::string& ending) {
  writes_.add(std::move(out),
              model::tableFile(inst_, table));  // written beside and flushed now, then freed
  // Noted only after add() returns, so a table whose write threw is not listed.
  written_.push_back({table, ending});
}

void ResultGroup::write(std::vector<dbf::Table>&& parts, const std::string& table,
                        const std::string& ending) {
  writes_.add(std::move(parts), model::tableFile(inst_, table));
  written_.push_back({table, ending});
}

std::string ResultGroup::failed(const Error& e, const std::string& ending) {
  failed_ = true;
  return inst_.shown(e) + ending;
}

std::string ResultGroup::commit() {
  // An empty string also comes back when the group was dropped; the line from failed() is then the
  // only notice of it.
  return failed_ ? std::string() : commitGroup(writes_, inst_, written_);
}

}  // namespace velm::transcribe
