/*
 * Checks the files a run reads and writes, and turns failures into report text. An Error while
 * opening a source, reading its header or committing becomes a line instead of an exception, so a
 * run can report one table and go on with others. Creating a result table is different: its Error
 * reaches the caller.
 */
#include "core/transcribe/checked_table.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::transcribe {

std::string missingField(const model::Installation& inst, const std::filesystem::path& p,
                         const dbf::Structure& s, const std::vector<std::string>& fields) {
  for (const std::string& f : fields)
    if (s.find(f) < 0) return inst.displayPath(p) + " 缺少字段 " + text::asciiLower(f);
  return {};
}

std::optional<dbf::Table> openChecked(const model::Installation& inst,
                                      const std::filesystem::path& p,
                                      const std::vector<std::string>& fields, std::string& why) {
  if (!inst.io().exists(p)) {
    why = model::missingLine(inst, p);
    return std::nullopt;
  }
  std::optional<dbf::Table> t;
  try {
    t.emplace(dbf::Table::open(p, dbf::OpenMode::Shared, inst.io()));
  } catch (const Error& e) {
    why = inst.shown(e);
    return std::nullopt;
  }
  // Also empties `why` on success, whatever the caller had in it.
  why = missingField(inst, p, t->structure(), fields);
  if (!why.empty()) return std::nullopt;
  return t;
}

std::string checkHeader(const model::Installation& inst, const std::filesystem::path& p,
                        const std::vector<std::string>& fields) {
  if (!inst.io().exists(p)) return model::missingLine(inst, p);
  try {
    return missingField(inst, p, dbf::Table::readStructure(p, inst.io()), fields);
  } catch (const Error& e) {
    return inst.shown(e);
  }
}

std::filesystem::path prepareResult(const model::Installation& inst, const std::string& table) {
  const std::filesystem::path p = model::tableFile(inst, table);
  const dbf::Structure& decl = model::tableDecl(table).structure;
  bool fresh = !inst.io().exists(p);
  if (!fresh) {
    try {
      // A table that already has the declared structure is kept with its old rows. A header that
      // can't be read counts as a different structure, so that file is created anew too.
      fresh = !(dbf::Table::readStructure(p, inst.io()) == decl);
    } catch (const Error&) {
      fresh = true;
    }
  }
  if (fresh) dbf::Table::create(p, decl, inst.io());
  return p;
}

std::string commitGroup(dbf::WriteSet& writes, const model::Installation& inst,
                        const std::vector<std::pair<std::string, std::string>>& written) {
  if (written.empty()) return {};
  try {
    writes.commit();
    return {};
  } catch (const Error& e) {
    // The first table's ending is the fallback for when the failed path matches none of the group.
    // If the second of two tables failed, its path matches and its own ending replaces the
    // first's.
    std::string ending = written.front().second;
    for (const auto& [table, end] : written)
      if (model::tableFile(inst, table) == writes.failedTable()) ending = end;
    return inst.shown(e) + ending;
  }
}

std::string trimmedFlag(const model::Installation& inst, const char* table, const char* field) {
  try {
    // A failed read gives the same empty text as a blank field, so callers can't tell the two
    // apart.
    return text::trimmed(model::readFlag(inst, table, field));
  } catch (const Error&) {
    return {};
  }
}

model::UserScope runScope(model::RunContext& ctx, model::Edition edition) {
  try {
    return ctx.scope(edition);
  } catch (const Error&) {
    // Only the edition is filled in; the other members keep their defaults.
    model::UserScope none;
    none.edition = edition;
    return none;
  }
}

// Callers must refuse -1 before using the depth: the county run indexes its level names with it
// and doubles it for the length of a code prefix, so 2 (prefecture) gives 4 digits.
int officeDepth(const model::UserScope& scope) { return scope.atSchool() ? -1 : scope.depth(); }

}  // namespace velm::transcribe
