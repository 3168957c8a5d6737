/*
 * Opens a table, looks for the needed fields and words a failure as one line, put together in
 * UTF-8 and converted to GBK on return.
 */
#include "core/history/table_check.h"

#include "core/base/text.h"

namespace velm::history {

std::string tableProblem(model::RunContext& ctx, const std::string& name,
                         const std::string& shownPath, const std::vector<std::string>& fields) {
  const model::SourceTable& st = ctx.sources().open(name);
  if (!st.ok()) {
    std::string line = ctx.sources().failureLine(st, {"{missing}  无法检测", "{reason}  无法检测"});
    // The missing line names the file as this report spells it ("\Velmarcorine\DATA\zjj231.DBF").
    const std::string own = ctx.installation().displayPath(st.path);
    // Only a path at the very start is swapped, so the reason after it stays as worded.
    if (st.problem == model::SourceTable::Problem::Missing && line.compare(0, own.size(), own) == 0)
      line.replace(0, own.size(), shownPath);
    return text::fromUtf8(line);
  }
  for (const std::string& f : fields)
    if (st.table->findField(f) < 0) return text::fromUtf8(shownPath + " 结构不符  无法检测");
  return {};
}

}  // namespace velm::history
