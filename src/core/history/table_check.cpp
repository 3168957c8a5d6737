#include "core/history/table_check.h"

#include "core/base/text.h"

namespace velm::history {

std::string tableProblem(model::RunContext& ctx, const std::string& name, const std::string& shownPath,
                         const std::vector<std::string>& fields) {
  const model::SourceTable& st = ctx.sources().open(name);
  if (st.problem == model::SourceTable::Problem::Missing) return text::fromUtf8(shownPath + " 不存在  无法检测");
  if (!st.ok()) return text::fromUtf8(st.reason + "  无法检测");
  for (const std::string& f : fields)
    if (st.table->findField(f) < 0) return text::fromUtf8(shownPath + " 结构不符  无法检测");
  return {};
}

}  // namespace velm::history
