#include "transcribe/checked_table.h"

#include "base/error.h"
#include "base/text.h"
#include "model/source_tables.h"

namespace velm::transcribe {

std::optional<dbf::Table> openChecked(const model::Installation& inst, const std::filesystem::path& p,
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
  for (const std::string& f : fields)
    if (t->findField(f) < 0) {
      why = inst.displayPath(p) + " 缺少字段 " + text::asciiLower(f);
      return std::nullopt;
    }
  return t;
}

}  // namespace velm::transcribe
