#include "print/blank_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text.h"
#include "print/batches.h"
#include "print/print_batches.h"
#include "ui/app_context.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"
#include "ui/printing.h"
#include "ui/registry.h"

namespace velm::app {

namespace {

const print::PrintBatchDesc& batchOf(const BlankFormScreenDesc& d) {
  const print::PrintBatchDesc* b = print::findPrintBatch(d.batch);
  if (!b || b->forms.size() != d.titles.size()) throw std::logic_error(std::string("blank forms of ") + d.name);
  return *b;
}

}  // namespace

BlankFormScreen::BlankFormScreen(AppContext& ctx, const BlankFormScreenDesc& desc) : ctx_(ctx), desc_(desc) {
  setWindowTitle(QStringLiteral("基表空表打印"));
  setObjectName(QString::fromUtf8(desc.name));
  auto* prompt = new QLabel(QStringLiteral("请选择要打印哪一张基表空表："), this);
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("list"));
  list_->setFont(listingFont());
  const print::PrintBatchDesc& batch = batchOf(desc);
  for (std::size_t i = 0; i < batch.forms.size(); ++i) {
    const std::string code = batch.forms[i].args.at(0).substr(1);  // the work table p<code>
    list_->addItem(QString::fromStdString(text::padRight(code, desc.codeWidth)) + QString::fromUtf8(desc.titles[i]),
                   static_cast<int>(i));
  }
  list_->setCurrentIndex(-1);  // nothing chosen at the start
  list_->setMaxVisibleItems(20);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  prompt->setBuddy(list_);
  print_ = new QPushButton(QStringLiteral("打印(&C)"), this);
  print_->setObjectName(QStringLiteral("print"));
  back_ = new QPushButton(QStringLiteral("返回(&X)"), this);
  back_->setObjectName(QStringLiteral("back"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(14);
  layout->addWidget(prompt);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(print_);
  buttons->addSpacing(30);
  buttons->addWidget(back_);
  buttons->addStretch();
  layout->addLayout(buttons);
  setFocusProxy(list_);
  connect(print_, &QPushButton::clicked, this, &BlankFormScreen::print);
  connect(back_, &QPushButton::clicked, this, &BlankFormScreen::back);
}

void BlankFormScreen::print() {
  AppContext& ctx = ctx_;
  if (list_->currentIndex() < 0) {
    ctx.dialogs.warning(QStringLiteral("请选择表！"));
    return;
  }
  print::BatchForm form = batchOf(desc_).forms.at(static_cast<std::size_t>(list_->currentData().toInt()));
  if (desc_.blankLayouts) form.layout = "e" + form.layout;
  closeScreen();
  runPrintForms(ctx, "基表空表打印", print::BatchOutput::Preview, {form});
}

void BlankFormScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

void registerBlankFormScreens(Registry& r) {
  static const BlankFormScreenDesc screens[] = {
      {"prjk1", "prjkall", 8, false,
       {"基本情况", "分专业学生数", "在校学生分年龄情况", "学生变动情况", "学生休退学的主要原因", "在校学生中其他情况",
        "培训学生情况", "外国留学生情况", "教职工情况", "专任教师、聘请校外教师岗位分类情况",
        "专任教师、聘请校外教师学历情况", "专任教师分年龄情况", "分科专任教师数", "专任教师变动情况",
        "教职工中其他情况", "资产情况", "资产情况", "校舍情况", "补充资料"}},
      {"prjkzp1", "prjkzpall", 9, false, {"基本情况", "学生及教职工情况", "资产情况"}},
      {"prjkfzp1", "prjkfzpall", 9, true, {"基本情况", "学生及教职工情况", "资产情况"}},
  };
  for (const BlankFormScreenDesc& d : screens)
    r.add(d.name, [&d](AppContext& ctx) { showScreen(ctx, new BlankFormScreen(ctx, d), Frame::CaptionOnly); });
}

}  // namespace velm::app
