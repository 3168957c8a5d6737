// F11 of an entry editor: the school's rows of its table printed through the form's layout.
#include "app/print/form_prints.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/print/pdf_text.h"
#include "app/print/print_output.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/model/flags.h"

namespace velm::app {
namespace {

// Prints an entry editor's form for one chosen school and reads the result back from a PDF. Two
// schools get three rows each, the choice is written to xxflag1, and the registry item pzjj22 then
// prints through the recorder. The first recorded document is written out as a PDF, whose first
// page must hold the chosen school's values and the form's headings but nothing of the other
// school.
TEST(FormPrints, TheSchoolsRowsPrintUnderTheFormsBandWithYearAndPages) {
  test::TempRoot root;
  ScriptedDialogs dialogs;
  Shell shell(model::Installation(root.path()), dialogs);
  wire(shell);
  ASSERT_TRUE(shell.start());
  const model::Installation& inst = shell.installation();
  dbf::Table t = model::openTable(inst, "zjj22");
  t.zap();
  // The school that is not chosen is stored first, so a form that ignores the choice would show
  // its rows.
  for (const char* school : {"1101010001", "1101010002"})
    for (int i = 1; i <= 3; ++i) {
      const std::size_t r = t.appendBlank();
      t.setText(r, t.field("xxdm"), school);
      t.setText(r, t.field("xxmc"), text::fromUtf8(std::string("学校") + school));
      t.setText(r, t.field("bh"), "0" + std::to_string(i));
      t.setText(r, t.field("bhname"), text::fromUtf8("年龄行" + std::to_string(i)));
      t.setFromText(r, t.field("x2"), std::string(school).substr(9) + std::to_string(i) + "7");
    }
  t.save();
  model::writeFlags(inst, "xxflag1", {{"combxxdm", "1101010002"}});

  RecordingOutput output;
  ASSERT_TRUE(Registry::instance().has("pzjj22"));
  Registry::instance().open("pzjj22", shell.context());
  ASSERT_FALSE(output.jobs.empty());
  const print::Document doc = output.jobs[0].doc;
  const std::string pdf = (root.path() / "form.pdf").string();
  output.writePdfs = true;
  ASSERT_TRUE(printOutput().toPdf(doc, QString::fromStdString(pdf), {}));
  EXPECT_EQ(test::pdfPages(pdf), static_cast<int>(doc.pages.size()));
  const std::vector<std::string> words = test::pdfWords(pdf, 1);
  auto has = [&](const std::string& w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  // This title and the heading 14岁 are in none of the rows stored above, so they can come only
  // from the form's layout.
  EXPECT_TRUE(has("在校学生分年龄情况"));
  EXPECT_TRUE(has("2026年")) << "the survey year";
  EXPECT_TRUE(has("填报单位：学校1101010002"));
  EXPECT_TRUE(has("14岁"));
  EXPECT_TRUE(has("年龄行3"));
  EXPECT_TRUE(has("237")) << "the chosen school's values";
  EXPECT_FALSE(has("137")) << "and no other school's";
}

}  // namespace
}  // namespace velm::app
