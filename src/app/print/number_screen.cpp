/*
 * Asks for a transcription number and whether all-zero data is printed, and stores both for later
 * printing. The number box starts with the stored number for the screen's edition and kind. The
 * button and Enter in the box both lead to accept(), which reads the widgets, closes the screen,
 * writes the choice and clears the lock. The exit handler closes without writing.
 */
#include "app/print/number_screen.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/widget_text.h"

namespace velm::app {

NumberScreen::NumberScreen(AppContext& ctx, const NumberScreenDesc& desc) : ctx_(ctx), desc_(desc) {
  setWindowTitle(QString::fromUtf8(desc.caption));
  setObjectName(QString::fromUtf8(desc.name));
  auto* prompt = new QLabel(QStringLiteral("请输入要打印的过录编号"), this);
  number_ = new QLineEdit(this);
  number_->setObjectName(QStringLiteral("number"));
  number_->setMaxLength(2);
  // Allows an empty box as well as one or two digits, so accept() can meet an empty text.
  number_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), number_));
  number_->setFixedWidth(48);
  // Only the number is taken from the stored choice; its zero setting is not shown.
  number_->setText(
      fromGbk(print::readTranscriptionChoice(ctx.installation, desc.edition, desc.kind).number));
  prompt->setBuddy(number_);
  drop_ = new QRadioButton(QStringLiteral("不打印数值全为零的数据"), this);
  drop_->setObjectName(QStringLiteral("drop"));
  keep_ = new QRadioButton(QStringLiteral("打印数值全为零的数据"), this);
  keep_->setObjectName(QStringLiteral("keep"));
  // The group makes the two options exclusive, so reading keep_ alone is enough in accept().
  auto* group = new QButtonGroup(this);
  group->addButton(drop_);
  group->addButton(keep_);
  drop_->setChecked(true);  // the screen opens on leaving them out
  ok_ = new QPushButton(QStringLiteral("确定(&Y)"), this);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 20, 30, 18);
  layout->setSpacing(10);
  auto* row = new QHBoxLayout;
  row->addWidget(prompt);
  row->addWidget(number_);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(new QLabel(QStringLiteral("若输入‘99’则打印全部数据"), this));
  layout->addWidget(new QLabel(QStringLiteral("零值选择："), this));
  layout->addWidget(drop_);
  layout->addWidget(keep_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  layout->addLayout(buttons);
  setFocusProxy(number_);
  connect(ok_, &QPushButton::clicked, this, &NumberScreen::accept);
  connect(number_, &QLineEdit::returnPressed, this, &NumberScreen::accept);
  // Esc leaves without storing the number.
  setExit([this] {
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
}

void NumberScreen::accept() {
  AppContext& ctx = ctx_;
  // Built before closeScreen() because it reads the widgets. The text goes through core's
  // printNumber() whatever it holds: 99, which the label gives as printing everything, has no
  // special case here.
  const print::TranscriptionChoice choice{print::printNumber(toGbk(number_->text())),
                                          keep_->isChecked()};
  // A copy, so the write after closeScreen() does not depend on a member of this screen.
  const NumberScreenDesc desc = desc_;
  closeScreen();
  runOperation(ctx, [&](Operation&) {
    print::writeTranscriptionChoice(ctx.installation, desc.edition, desc.kind, choice);
  });
  // Runs whether or not the write succeeded, since the screen is closed in both cases.
  ctx.lock.clear();
}

void registerNumberScreens(Registry& r) {
  // Two kinds in two editions make four screens that differ only in these rows. The table is
  // static because each action holds a reference to its row and uses it whenever the screen is
  // opened.
  static const NumberScreenDesc screens[] = {
      {"glbh1", "综表过录表打印编号设定与零值选择", print::TranscriptionKind::Summary,
       model::Edition::School},
      {"glbh", "基表过录表打印编号设定与零值选择", print::TranscriptionKind::Base,
       model::Edition::School},
      {"glbhzp1", "综表过录表打印编号设定与零值选择", print::TranscriptionKind::Summary,
       model::Edition::Training},
      {"glbhzp", "基表过录表打印编号设定与零值选择", print::TranscriptionKind::Base,
       model::Edition::Training},
  };
  for (const NumberScreenDesc& d : screens)
    r.add(d.name,
          [&d](AppContext& ctx) { showScreen(ctx, new NumberScreen(ctx, d), Frame::CaptionOnly); });
}

}  // namespace velm::app
