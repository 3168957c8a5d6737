#pragma once
// The year-on-year listing (format one of the comparison with last year): the listing table
// emptied and filled anew with the counts of both years, the new, closed and changed schools,
// the carried figures that disagree with last year's and every indicator of every school of
// both years by the rate rule.
#include <string_view>

#include "core/model/run_context.h"

namespace velm::history {

// chkzzhis1 with the school descriptor and sndzzz; the training edition's chkzpfhis1 with its
// descriptor and sndzzpf. A table that stops the merge leaves its one line as the listing's only
// content. A line wider than the 内容 field goes on in the rows after it, cut between characters.
void writeListing(model::RunContext& ctx, std::string_view descriptor = "school",
                  std::string_view table = "sndzzz");

}  // namespace velm::history
