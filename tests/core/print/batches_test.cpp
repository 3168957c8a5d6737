/*
 * Checks the print batches: which forms a batch prints, in what order, and which filler with which
 * arguments prepares each form. The shipped batches are looked up by name and compared row by row
 * or by their first and last forms. Small malformed texts then check that parseBatches throws on a
 * row that could not be carried out.
 */
#include "core/print/batches.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/print/layout.h"

namespace velm::print {
namespace {

// Expects the name of an existing batch, since the lookup result is used directly. The order of
// the rows is kept, as it is the order of printing.
std::vector<std::string> layoutsOf(const char* batch) {
  std::vector<std::string> out;
  for (const BatchForm& f : findPrintBatch(batch)->forms) out.push_back(f.layout);
  return out;
}

TEST(PrintBatches, TheShippedRowsInTheirOrder) {
  // Comparing with an empty list makes a failure print the complaints themselves.
  EXPECT_EQ(checkBatches(), std::vector<std::string>{});
  ASSERT_TRUE(findPrintBatch("prjkall"));
  EXPECT_EQ(layoutsOf("prjkall"),
            (std::vector<std::string>{"epzjj11", "epzjj21", "epzjj22", "epzjj231", "epzjj232",
                                      "epzjj24", "epzjj25", "epzjj26", "epzjj31", "epzjj32",
                                      "epzjj33", "epzjj34", "epzjj35k", "epzjj36", "epzjj37",
                                      "epzjj411k", "epzjj412k", "epzjj42k", "epzjj91"}));
  const PrintBatchDesc& one = *findPrintBatch("prj1all");
  EXPECT_EQ(one.caption, "一所学校全部基表打印");
  EXPECT_EQ(one.output, BatchOutput::Printer);
  // A hard assertion, as the lines below index into the forms.
  ASSERT_EQ(one.forms.size(), 19u);
  EXPECT_EQ(one.forms[1].filler, "genprdax");
  // This filler takes the source table first and the print table second.
  EXPECT_EQ(one.forms[1].args, (std::vector<std::string>{"zjj21", "pzjj21"}));
  EXPECT_EQ(findPrintBatch("prjk21x")->output, BatchOutput::Preview);
  EXPECT_EQ(layoutsOf("prjk21x"), std::vector<std::string>{"epzjj21x"});
}

TEST(PrintBatches, TheSummaryAndTranscriptionBatches) {
  // The order of the arguments belongs to the filler: genpremp takes the print table before the
  // source, genprdaz the source before the print table. The transcription fillers take three:
  // transcription table, print table and the table transcribed.
  struct Case {
    const char* batch;
    std::size_t forms;
    const char* firstFiller;
    std::vector<std::string> firstArgs;
    const char* lastLayout;
  } cases[] = {
      {"przeall", 85, "genpremp-cover", {"pzjz12", "zjz12"}, "pzjz91"},
      {"przall", 85, "genprdaz-cover", {"zjz12", "pzjz12"}, "pzjz91"},
      {"przgall", 85, "glprglqb", {"glzjz12", "pzjz12", "zjz12"}, "pzjz91gl"},
      {"prjgall", 17, "glprjgqb", {"glzjj21", "pzjj21", "zjj21"}, "pzjj42"},
      {"prjdall", 17, "transcription", {"glzjj21", "pzjj21", "zjj21"}, "pzjj42"},
  };
  for (const Case& c : cases) {
    const PrintBatchDesc* b = findPrintBatch(c.batch);
    ASSERT_TRUE(b) << c.batch;
    // Must hold before front() and back() are used.
    ASSERT_EQ(b->forms.size(), c.forms) << c.batch;
    EXPECT_EQ(b->output, BatchOutput::Printer) << c.batch;
    EXPECT_EQ(b->forms.front().filler, c.firstFiller) << c.batch;
    EXPECT_EQ(b->forms.front().args, c.firstArgs) << c.batch;
    EXPECT_EQ(b->forms.back().layout, c.lastLayout) << c.batch;
    // Starts at the second form, because the first may carry a filler with a cover.
    for (std::size_t i = 1; i < b->forms.size(); ++i)
      EXPECT_EQ(b->forms[i].filler.find("cover"), std::string::npos)
          << c.batch << ": only zjz12 has a cover";
  }
  // The summary transcription batch prints on layouts of its own ending in gl, while the single
  // school's batch below shares the ordinary one.
  EXPECT_EQ(layoutsOf("przgall").front(), "pzjz12gl");
  EXPECT_EQ(layoutsOf("prjgall").front(), "pzjj21") << "a school's own zjj21 layout, not pzjj21gl";
  EXPECT_EQ(findPrintBatch("przall")->caption, "全部综表打印");
}

TEST(PrintBatches, RowsNameOnlyKnownFillersWithTheirArguments) {
  // Each text breaks one rule. The first has a complete form row and lacks only the batch line
  // before it; the third gives genpremp its print table but not the source table that must follow.
  const char* bad[] = {
      "form\tpzjj22\tgenpremp\tpzjj22\tzjj22\n",                  // a form outside a batch
      "batch\tx\t某\tprinter\nform\tpzjj22\tgenprxx\tpzjj22\n",   // an unknown filler
      "batch\tx\t某\tprinter\nform\tpzjj22\tgenpremp\tpzjj22\n",  // one argument short
      "batch\tx\t某\tfax\n",                                      // an unknown output
  };
  for (const char* text : bad) EXPECT_THROW(parseBatches(text, "t"), Error) << text;
}

}  // namespace
}  // namespace velm::print
