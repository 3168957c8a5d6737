/*
 * Builds one screen from a row of level buttons and three dependent drop lists, and keeps flagzp1
 * in step with them, so closing the screen has nothing left to save. The constructor preselects
 * the stored level and fills the lists from the top down. Each lower list takes its rows from the
 * code chosen in the list above and is filled again when the user enters it. Filling and storing
 * each run as an operation of their own.
 */
#include "app/maintenance/area_choice_screen.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/maintenance/screen_parts.h"
#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/maintenance/deletion.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {

namespace {
// Indexed like lists_: entry i is the flagzp1 field behind list i, so the order here must follow
// the order of the lists.
const char* const kFields[] = {"deldist1", "deldist2", "deldist3"};
}  // namespace

AreaChoiceScreen::AreaChoiceScreen(AppContext& ctx) : ctx_(ctx), levels_(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("删除一个省(或地或县)的全部基表数据---删除选择"));
  setObjectName(QStringLiteral("delsdxzpx"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  auto* levelRow = new QHBoxLayout;
  levelRow->addWidget(new QLabel(QStringLiteral("请选择删除级别:"), this));
  const char* captions[] = {"省级(&A)", "地级(&B)", "县级(&C)"};
  const std::string level(text::trim(model::readFlag(ctx.installation, "flagzp1", "dellevel")));
  for (int i = 0; i < 3; ++i) {
    auto* option = new QRadioButton(QString::fromUtf8(captions[i]), this);
    // Button ids are the stored level values, from 2 up: i = 0 gives id 2, and i = 2 gives id 4. A
    // stored level outside 2 to 4 matches no button and leaves the group unselected.
    option->setObjectName(QStringLiteral("level%1").arg(i + 2));
    levels_->addButton(option, i + 2);
    levelRow->addWidget(option);
    if (level == std::to_string(i + 2)) option->setChecked(true);
  }
  layout->addLayout(levelRow);
  // idClicked comes from a click and not from setChecked, so preselecting the stored level writes
  // nothing back.
  connect(levels_, &QButtonGroup::idClicked, this,
          [this](int id) { store("dellevel", std::to_string(id)); });
  auto* grid = new QGridLayout;
  const char* labels[] = {"省级设定：", "地级设定：", "县级设定："};
  for (int i = 0; i < 3; ++i) {
    auto* list = new DropList(this);
    list->setObjectName(QStringLiteral("list%1").arg(i + 1));
    lists_[i] = list;
    auto* label = new QLabel(QString::fromUtf8(labels[i]), this);
    label->setBuddy(list);
    grid->addWidget(label, i, 0);
    grid->addWidget(list, i, 1);
    // The first list depends on no other and is filled once. The lower two are filled again on
    // entry, because the choice above them may have changed since.
    if (i > 0)
      list->onUserFocus([this, i] {
        fill(i);
        return true;
      });
    // activated is emitted for a choice by the user only, so the clearing and selecting done in
    // fill does not reach store.
    connect(list, qOverload<int>(&QComboBox::activated), this, [this, i](int row) {
      store(kFields[i], lists_[i]->itemData(row).toString().toStdString());
    });
  }
  layout->addLayout(grid);
  // The order matters: fill(1) reads the current code of list 0, and fill(2) that of list 1.
  for (int i = 0; i < 3; ++i) fill(i);
  layout->addWidget(new QLabel(QStringLiteral("直接按[确定]保留上次设定值"), this));
  auto* ok = namedButton(QStringLiteral("确定(&Y)"), "ok", this);
  auto* back = namedButton(QStringLiteral("返回(&X)"), "back", this);
  layout->addLayout(buttonRow(ok, back));
  setFocusProxy(ok);
  for (QPushButton* b : {ok, back})
    connect(b, &QPushButton::clicked, this, [this] {
      // The context is taken before the screen closes, so nothing after closeScreen reads a
      // member.
      AppContext& c = ctx_;
      closeScreen();
      c.lock.clear();
    });
}

void AreaChoiceScreen::fill(int i) {
  QComboBox* list = lists_[i];
  runOperation(ctx_, [&](Operation&) {
    const std::string stored(text::trim(model::readFlag(ctx_.installation, "flagzp1", kFields[i])));
    const std::string above =
        i == 0 ? std::string()
               : std::string(text::trim(lists_[i - 1]->currentData().toString().toStdString()));
    const auto rows = maintenance::areasOfLevel(ctx_.installation, i, above);
    list->clear();
    for (const auto& [c, n] : rows)
      list->addItem(fromGbk(c) + QLatin1Char(' ') + fromGbk(n), fromGbk(c));
    // findData gives -1 when the stored code is not among the rows. The list then shows no choice,
    // and the list below it is filled with an empty code above.
    list->setCurrentIndex(list->findData(fromGbk(stored)));
  });
}

void AreaChoiceScreen::store(const char* field, const std::string& value) {
  runOperation(ctx_, [&](Operation&) {
    model::writeFlags(ctx_.installation, "flagzp1", {{field, value}});
  });
}

}  // namespace velm::app
