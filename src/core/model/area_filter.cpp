#include "model/area_filter.h"

#include "base/text.h"
#include "model/flags.h"

namespace velm::model {

AreaFilter::AreaFilter(std::string_view level, std::string_view area) {
  level = text::trim(level);
  std::size_t n = level == "2" ? 2 : level == "3" ? 4 : level == "4" || level == "5" ? 6 : 0;
  if (n == 0) {
    all_ = true;
    return;
  }
  std::string_view code = text::trim(area);
  prefix_ = std::string(code.substr(0, n));
  // A blank or short area gives a prefix no code begins with.
  if (prefix_.size() < n) prefix_.assign(n, ' ');
}

AreaFilter AreaFilter::fromSettings(const Installation& inst, std::string_view flagTable) {
  FlagRecord f(inst, flagTable);
  std::string level = f.text("level1");
  std::string_view l = text::trim(level);
  std::string area = l == "2" ? f.text("dist1") : l == "3" ? f.text("dist2") : f.text("dist3");
  return AreaFilter(level, area);
}

bool AreaFilter::selects(std::string_view code) const {
  return all_ || code.substr(0, prefix_.size()) == prefix_;
}

}  // namespace velm::model
