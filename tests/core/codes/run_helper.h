#pragma once
// A run context for one call in a test: `chkzjj11(OneRun(inst), true, true)` runs the check and
// saves its report at the end of the statement, as a batch does at its end.
#include <exception>

#include "core/model/run_context.h"

namespace velm::codes {

struct OneRun {
  explicit OneRun(const model::Installation& inst) : context(inst) {}
  ~OneRun() noexcept(false) {
    if (std::uncaught_exceptions() == 0) context.saveReport();
  }
  operator model::RunContext&() { return context; }
  model::RunContext context;
};

}  // namespace velm::codes

#include <string_view>

#include "core/model/area_filter.h"

namespace velm::codes {

// The user's area as the settings would give it: the level's own area of the three.
inline model::AreaFilter areaOf(std::string_view level, std::string_view dist1,
                                std::string_view dist2, std::string_view dist3,
                                model::Edition e = model::Edition::School) {
  const bool county = level == "4" || level == (e == model::Edition::Training ? "6" : "5");
  return model::AreaFilter(level,
                           level == "2"   ? dist1
                           : level == "3" ? dist2
                           : county       ? dist3
                                          : "",
                           e);
}
inline model::AreaFilter trainingAreaOf(std::string_view level, std::string_view dist1,
                                        std::string_view dist2, std::string_view dist3) {
  return areaOf(level, dist1, dist2, dist3, model::Edition::Training);
}

}  // namespace velm::codes
