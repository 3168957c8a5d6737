#pragma once
// What the base-table and training runs share around their files: a source opened shared once it
// is known to exist, to read and to have the fields the run needs (otherwise the reason it can't
// be used, worded for the report); a result table made ready for its lock; the group commit with
// the line naming the table that failed; a trimmed settings field.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/model/installation.h"
#include "core/model/run_context.h"
#include "core/model/user_scope.h"

namespace velm::transcribe {

// `why` (UTF-8) is "<path> 不存在", "<path> 缺少字段 <field>" or the engine's message.
std::optional<dbf::Table> openChecked(const model::Installation& inst,
                                      const std::filesystem::path& p,
                                      const std::vector<std::string>& fields, std::string& why);
// The same checks on the file's header only, for a run that reads the rows later: the reason
// (UTF-8), empty when the file is there with those fields.
std::string checkHeader(const model::Installation& inst, const std::filesystem::path& p,
                        const std::vector<std::string>& fields);

// "<path> 缺少字段 <field>" (UTF-8) for the first of the fields the structure lacks, else empty.
std::string missingField(const model::Installation& inst, const std::filesystem::path& p,
                         const dbf::Structure& s, const std::vector<std::string>& fields);

// The result table's file, made anew (empty) when it is missing or of another structure.
std::filesystem::path prepareResult(const model::Installation& inst, const std::string& table);

// Commits the group of written tables (name, the ending of its report line). Empty when it was
// committed, else the line (UTF-8): the error's text and the failed table's ending.
std::string commitGroup(dbf::WriteSet& writes, const model::Installation& inst,
                        const std::vector<std::pair<std::string, std::string>>& written);

// A field of a settings record, trimmed; empty when the record can't be read.
std::string trimmedFlag(const model::Installation& inst, const char* table, const char* field);

// The user's scope in an edition, read once for the run; when the settings record can't be
// read, a scope of no known level, which every run refuses as it refuses a school's.
model::UserScope runScope(model::RunContext& ctx, model::Edition edition);
// The depth of an office above the school level (0 country, 1 province, 2 prefecture, 3
// county); -1 for a school, an institution or an unknown level.
int officeDepth(const model::UserScope& scope);

}  // namespace velm::transcribe
