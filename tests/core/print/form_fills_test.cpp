#include "core/print/form_fills.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/fresh_installation.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::print {
namespace {

// Fills running side by side hand each form its own result in the forms' order, and the error
// of a fill to the one who takes that form.
TEST(FormFills, EachFormGetsItsOwnFillAndAFailedFillItsError) {
  test::TempDir dir;
  test::installFresh(dir.path());
  model::Installation inst(dir.path());
  for (const char* code : {"zjz231", "zjz232", "zjz233"}) {
    dbf::Table t = model::openTable(inst, code);
    t.zap();
    for (int i = 0; i < code[5] - '0'; ++i)
      t.setFromText(t.appendBlank(), t.field("bh"), "0" + std::to_string(i + 1));
    t.save();
  }
  const std::vector<BatchForm> forms{{"pzjz231", "genprdaz", {"zjz231", "pzjz231"}},
                                     {"pzjz232", "genprdaz", {"zjz232", "pnone"}},
                                     {"pzjz233", "genprdaz", {"zjz233", "pzjz233"}},
                                     {"pzjz232", "genprdaz", {"zjz232", "pzjz232"}}};
  FormFills fills(inst, forms, 3);
  const FillResult first = fills.take(0);
  ASSERT_TRUE(first.table("pzjz231"));
  EXPECT_EQ(first.table("pzjz231")->liveCount(), 1u);
  EXPECT_THROW(fills.take(1), Error) << "an unknown work table";
  // Fills already under way finish; what they hand over is still their own form's.
  for (std::size_t i : {2u, 3u}) {
    try {
      const FillResult r = fills.take(i);
      const std::string work = forms[i].args[1];
      ASSERT_TRUE(r.table(work)) << work;
      EXPECT_EQ(r.table(work)->liveCount(), static_cast<std::size_t>(work.back() - '0')) << work;
    } catch (const Error&) {
      ADD_FAILURE() << "form " << i << " has no error of its own";
    }
  }
}

}  // namespace
}  // namespace velm::print
