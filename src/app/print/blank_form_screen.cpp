/*
 * Offers a list of blank base forms and previews the one picked. Each description names a print
 * batch and gives a title for each of its forms. open() pairs the two by position into list
 * entries whose value is the form's index. When an entry is run, that index finds the form in the
 * batch again and a copy of it goes to the preview.
 */
#include "app/print/blank_form_screen.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "app/print/print_batches.h"
#include "app/ui/choice_screen.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/print/batches.h"

namespace velm::app {

namespace {

// The titles must stand in the order of the batch's forms, since nothing but position links them.
struct BlankForms {
  const char* name;                 // "prjk1"
  const char* batch;                // the batch whose rows fill and print each form
  std::size_t codeWidth;            // the code's width in the entry before the title
  bool blankLayouts;                // preview through "e" + the row's layout (the county forms)
  std::vector<const char*> titles;  // per row of the batch
};

void open(AppContext& ctx, const BlankForms& d) {
  const print::PrintBatchDesc* batch = print::findPrintBatch(d.batch);
  // A count mismatch would put titles on the wrong forms or read past their end, so it stops the
  // screen with an exception.
  if (!batch || batch->forms.size() != d.titles.size())
    throw std::logic_error(std::string("blank forms of ") + d.name);
  ChoiceScreenDef def;
  def.name = QString::fromUtf8(d.name);
  def.title = QStringLiteral("基表空表打印");
  def.prompt = QStringLiteral("请选择要打印哪一张基表空表：");
  for (std::size_t i = 0; i < batch->forms.size(); ++i) {
    // Drops the leading letter, so a first argument "pabc" is listed as "abc", padded to codeWidth
    // to line the titles up. A form without arguments makes at(0) throw.
    const std::string code = batch->forms[i].args.at(0).substr(1);  // the work table p<code>
    def.entries.push_back(
        {QString::fromStdString(text::padRight(code, d.codeWidth)) + QString::fromUtf8(d.titles[i]),
         std::to_string(i)});
  }
  def.runCaption = QStringLiteral("打印(&C)");
  def.runName = QStringLiteral("print");
  def.startOnList = true;
  def.run = [batch, blank = d.blankLayouts](AppContext& c, const std::string& row) {
    // A copy, so the prefix added below does not reach the shared batch and pile up with each
    // preview.
    print::BatchForm form = batch->forms.at(std::stoul(row));
    if (blank) form.layout = "e" + form.layout;
    runPrintForms(c, "基表空表打印", print::BatchOutput::Preview, {form});
  };
  openChoiceScreen(ctx, std::move(def));
}

}  // namespace

void registerBlankFormScreens(Registry& r) {
  // Static because the registered actions keep references to these rows and run long after this
  // function returns.
  static const BlankForms screens[] = {
      {"prjk1",
       "prjkall",
       8,
       false,
       {"基本情况", "分专业学生数", "在校学生分年龄情况", "学生变动情况", "学生休退学的主要原因",
        "在校学生中其他情况", "培训学生情况", "外国留学生情况", "教职工情况",
        "专任教师、聘请校外教师岗位分类情况", "专任教师、聘请校外教师学历情况",
        "专任教师分年龄情况", "分科专任教师数", "专任教师变动情况", "教职工中其他情况", "资产情况",
        "资产情况", "校舍情况", "补充资料"}},
      {"prjkzp1", "prjkzpall", 9, false, {"基本情况", "学生及教职工情况", "资产情况"}},
      {"prjkfzp1", "prjkfzpall", 9, true, {"基本情况", "学生及教职工情况", "资产情况"}},
  };
  for (const BlankForms& d : screens) r.add(d.name, [&d](AppContext& ctx) { open(ctx, d); });
}

}  // namespace velm::app
