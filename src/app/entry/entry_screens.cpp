/*
 * Builds the chooser and the row editor of each base table from its form description and runs the
 * way between them. The chooser turns a picked code into the stored selection and opens the editor
 * by its registered name; the editor reads that selection, lays the school's rows under the grid
 * and saves, leaves and opens the next screen at the press of a key. The screens share one set of
 * loaded tables, kept on the application context, made on first use and dropped on failure or
 * exit. Steps that go elsewhere keep a fixed order: save, stop if that failed, copy what is still
 * needed, leave, then open. Forms with free rows use a specialised editor that also names
 * specialties by their code.
 */
#include "app/entry/entry_screens.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <set>

#include "app/shell/main_window.h"
#include "app/ui/app_context.h"
#include "app/ui/browse_window.h"
#include "app/ui/caption_band.h"
#include "app/ui/dialogs.h"
#include "app/ui/frozen_split.h"
#include "app/ui/input_guard.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/short_menu.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/entry/choice.h"
#include "core/entry/subtotal.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"
#include "core/model/structures.h"

namespace velm::app {

namespace {

const QString kNotYet = QStringLiteral("尚未提供");
// The tooltip of a specialty row code that neither catalogue names.
const QString kUnknownSpecialtyCode = QStringLiteral(
    "专业代码表中没有此代码，标准专业名称为空。\n"
    "专业代码共8位：学生类别2位（如职业高中学生为62）＋专业目录代码4位（如0999）"
    "＋序号2位（标准专业为00，其他从01起），例如62099901。\n"
    "按Alt+↓可从代码表中选择。");
const QString kSaving = QStringLiteral("正在保存数据，请稍候。。。");

void greyEntryBox(QLineEdit* box, bool editable) {
  EditorFrame::greyBox(box, editable, QColor(0xE4, 0xE4, 0xE4));
}

// A letter of 0 marks the picture button, which gets neither caption nor access key. The pointers
// are not owned: buildLayout may aim them at the form's strings, and copies the text into a
// ButtonDef at once.
struct KeyButton {
  int key;
  const char* caption;  // UTF-8, with its leading blank where the form has one
  char letter;
  const char* tag;
  const char* tooltip;
};

const KeyButton kButtons[] = {
    {Qt::Key_F2, "", 0, "", "计算器，功能键F2"},
    {Qt::Key_F3, " 浏览", 'B', "|F3", "保存并浏览表中全部数据，功能键F3或ALT+B"},
    {Qt::Key_F4, "下一所", 'N', "|F4", "保存，进入下一所学校，功能键F4或ALT+N"},
    {Qt::Key_F5, "上一张表", 'L', "|F5", "保存，进入上一张表，功能键F5或ALT+L"},
    {Qt::Key_F6, "下一张表", 'T', "|F6", "保存，进入下一张表，功能键F6或ALT+T"},
    {Qt::Key_F7, "保存", 'S', "|F7", "保存，功能键F7或ALT+S"},
    {Qt::Key_F8, " 校验", 'C', "|F8", "保存，进行数据校验，功能键F8或ALT+C"},
    {Qt::Key_F9, " 退出", 'X', "|F9", "不保存退出本表，功能键F9或ALT+X"},
    {Qt::Key_F11, " 打印", 'P', "|F11", "保存，预览打印此学校基表，功能键F11或ALT+P"},
    {Qt::Key_F12, "第一张表", 'U', "|F12", "保存，进入第一张表，功能键F12或ALT+U"},
};
// Takes the place of the first-table button under the same key, so lookups by Qt::Key_F12 and the
// key12 override work for both.
const KeyButton kSubtotal{Qt::Key_F12, "生成小计", 'U', "|F12",
                          "保存，自动求小计、总计，功能键F12或ALT+U"};

// F2 and F9 give an empty name here; buildLayout sets their object names itself.
const char* keyName(int key) {
  switch (key) {
    case Qt::Key_F3:
      return "F3";
    case Qt::Key_F4:
      return "F4";
    case Qt::Key_F5:
      return "F5";
    case Qt::Key_F6:
      return "F6";
    case Qt::Key_F7:
      return "F7";
    case Qt::Key_F8:
      return "F8";
    case Qt::Key_F11:
      return "F11";
    case Qt::Key_F12:
      return "F12";
    default:
      return "";
  }
}

// Header fields that have no box on the entry screens, headed as the register editor heads them.
const std::pair<const char*, const char*> kHeaderCaptions[] = {
    {"xxqhm", "学校（机构）地址代码"},
    {"bxlx", "办学类型"},
    {"xxjbz", "学校举办者"},
    {"xxjbzname", "学校举办者名称"},
    {"xxszd", "学校所在地"},
    {"xz", "XZ(性质代码)"},
    // The row caption and code of a form whose grid does not show them.
    {"bhname", "项目"},
    {"bh", "编号"},
};

}  // namespace

// Where a field has several possible captions the earliest source wins: grid columns assign, while
// the header fields, boxes, history and kHeaderCaptions use emplace, which leaves an existing
// entry alone.
TableBrowseModel::Captions browseCaptions(const model::FormDescription& form) {
  TableBrowseModel::Captions out;
  auto label = [](std::string text) {
    // Drops the colons a label ends with, full-width or ASCII, since a column heading needs none:
    // "学校名称：" becomes "学校名称".
    QString s = QString::fromStdString(text).trimmed();
    while (s.endsWith(QChar(0xFF1A)) || s.endsWith(QLatin1Char(':'))) s.chop(1);
    return s;
  };
  // The grid's columns: the band's labels from the top over the grid header, as on the screen.
  for (const model::FormColumn& c : form.columns) {
    QStringList lines;
    for (const std::string& b : c.band) lines << QString::fromStdString(b);
    lines << QString::fromStdString(c.header);
    out[c.field] = lines.join(QLatin1Char('\n'));
  }
  // The header fields by the labels of their boxes.
  if (!form.header.empty()) out.emplace(form.header[0], label(form.codeLabel));
  if (form.header.size() > 1) out.emplace(form.header[1], label(form.nameLabel));
  for (const model::FormDescription::HeaderBox& b : form.boxes)
    out.emplace(b.field, label(b.label));
  if (!form.historyField.empty()) out.emplace(form.historyField, label(form.historyLabel));
  for (const auto& [field, caption] : kHeaderCaptions)
    out.emplace(field, QString::fromUtf8(caption));
  return out;
}

// Makes the tables on first use, so every screen on the same context works on the same loaded
// rows. Do not keep the reference across releaseEntryTables: the next call builds a new set.
entry::EntryTables& entryTables(AppContext& ctx) {
  if (!ctx.entryTables) ctx.entryTables = std::make_shared<entry::EntryTables>(ctx.installation);
  return *ctx.entryTables;
}

void releaseEntryTables(AppContext& ctx) { ctx.entryTables.reset(); }

bool entryTablesHeld(const AppContext& ctx) { return ctx.entryTables != nullptr; }

// ---------------------------------------------------------------------------------------------

EntryScreen::EntryScreen(AppContext& ctx, const model::FormDescription& form, bool chooser)
    : EditorFrame(ctx), form_(form), chooser_(chooser) {
  setWindowTitle(fromUtf8(form.caption()));
  // Every screen of the chain opens at the same place, whatever its number of rows.
  setPlaceTop(20);
}

// Null for a key this form or mode has no button for, such as F12 on a form with neither a first
// table nor free rows.
QPushButton* EntryScreen::button(int key) const {
  auto it = buttons_.find(key);
  return it == buttons_.end() ? nullptr : it->second;
}

// grid_ is tested because it exists only once buildLayout has run.
bool EntryScreen::editHeld() const { return grid_ && grid_->cellDelegate()->holding(); }

void EntryScreen::dropEdit() {
  if (grid_) grid_->abandonEdit();
}

// Called from the constructors of the chooser and the editor, which pass their own code widget:
// the pick list or a grey line edit. It creates the name box, grid, band and buttons, so those
// constructors may touch these members only after this call.
void EntryScreen::buildLayout(QWidget* codeWidget) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->setSpacing(6);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("nameBox"));
  name_->setFixedWidth(300);
  greyEntryBox(name_, !chooser_);
  // The further header boxes of the form: type and sponsor of a school, a unit's attribute code.
  std::vector<QLineEdit*> boxes;
  for (std::size_t i = 0; i < form_.boxes.size(); ++i) {
    auto* box = new QLineEdit(this);
    // The object name typeBox goes to the field bxlx only when it is the first box; elsewhere it
    // is named bxlxBox, though type_ points to it either way.
    box->setObjectName(i == 0 && form_.boxes[i].field == "bxlx" ? QStringLiteral("typeBox")
                       : form_.boxes[i].field == "xxjbz"        ? QStringLiteral("sponsorBox")
                                                         : fromUtf8(form_.boxes[i].field + "Box"));
    box->setFixedWidth(form_.boxes[i].width);
    greyEntryBox(box, false);
    // These boxes only show values, in the editor too; showRows fills them from the header by way
    // of boxFields_.
    box->setEnabled(false);
    boxes.push_back(box);
    if (form_.boxes[i].field == "bxlx")
      type_ = box;
    else if (form_.boxes[i].field == "xxjbz")
      sponsor_ = box;
    boxFields_.push_back({form_.boxes[i].field, box});
  }
  if (chooser_) {
    name_->setEnabled(false);
  } else {
    // Limits typing to the width of the field the name is stored in. at(1) throws if the form
    // lists fewer than two header fields, so a form with an editor has to name both code and name.
    const dbf::Structure& st = model::tableDecl(form_.table).structure;
    guardInput(name_, InputKind::Text, st.field(st.require(form_.header.at(1))).width);
  }
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(new QLabel(fromUtf8(form_.codeLabel), this));
  top->addWidget(codeWidget);
  top->addSpacing(10);
  top->addWidget(new QLabel(fromUtf8(form_.nameLabel), this));
  top->addWidget(name_);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    top->addSpacing(10);
    top->addWidget(new QLabel(fromUtf8(form_.boxes[i].label), this));
    top->addWidget(boxes[i]);
  }
  top->addStretch();
  layout->addLayout(top);
  layout->addSpacing(4);

  grid_ = new EntryGrid(form_, this);
  grid_->setObjectName(QStringLiteral("grid"));
  band_ = new CaptionBand(grid_, model::bandCells(form_), form_.bandDepth(), this);
  band_->setObjectName(QStringLiteral("band"));
  int gridWidth = 2 * grid_->frameWidth() + 2;
  for (int c = 0; c < grid_->gridModel()->columnCount(); ++c) gridWidth += grid_->columnWidth(c);
  // The grid and its band get the same width, capped at 1000: columns adding up to 700 give 718,
  // while 1100 gives 1000 and the grid scrolls sideways.
  const int visibleWidth = std::min(gridWidth + 18, 1000);
  grid_->setFixedWidth(visibleWidth);
  band_->setFixedWidth(visibleWidth);
  const int rowH = grid_->verticalHeader()->defaultSectionSize();
  int shownRows = form_.rowModel == model::RowModel::Free ? 14 : 16;
  // A catalogue form shows as many rows as its catalogue has, between 1 and 16: 9 rows give 9, 40
  // give 16. If the operation ends before the count is made, n stays 0 and the grid is one row
  // high.
  if (form_.rowModel == model::RowModel::Catalogue) {
    std::size_t n = 0;
    runOperation(ctx_, [&](Operation&) {
      n = entry::catalogueRows(entryTables(ctx_).sources(), form_.catalogueCode,
                               std::string(form_.scheme().catalogue))
              .size();
    });
    shownRows = std::clamp(static_cast<int>(n), 1, 16);
  }
  // A grid that hits the width cap gets 20 pixels of extra height instead of 2.
  grid_->setFixedHeight(rowH * shownRows + grid_->horizontalHeader()->sizeHint().height() +
                        2 * grid_->frameWidth() + (gridWidth + 18 > 1000 ? 20 : 2));
  layout->addWidget(band_, 0, Qt::AlignLeft);
  layout->addWidget(grid_, 0, Qt::AlignLeft);
  // Spacing belongs to the whole layout, so this replaces the 6 set at the top. The band then sits
  // directly on the grid, and the remaining gaps come from the addSpacing calls.
  layout->setSpacing(0);
  if (!form_.historyField.empty()) {
    layout->addSpacing(8);
    layout->addWidget(new QLabel(fromUtf8(form_.historyLabel), this));
    history_ = new QPlainTextEdit(this);
    history_->setObjectName(QStringLiteral("historyBox"));
    history_->setFixedHeight(110);
    history_->setFixedWidth(visibleWidth);
    layout->addWidget(history_, 0, Qt::AlignLeft);
    if (chooser_) {
      history_->setEnabled(false);
      history_->setReadOnly(true);
    } else {
      guardInput(history_);
    }
  }
  // Chooser and editor may freeze a different number of columns; 0 means no split, and split_ is
  // then not set here.
  const int split = chooser_ ? form_.splitChooser : form_.splitEditor;
  if (split > 0) split_ = new FrozenSplit(grid_, split, band_);
  if (form_.gridShortMenu)
    attachShortMenu(grid_);
  else
    grid_->setContextMenuPolicy(Qt::PreventContextMenu);

  std::vector<ButtonDef> defs;
  for (const KeyButton& kb0 : kButtons) {
    const bool free = form_.rowModel == model::RowModel::Free;
    // Without a first table, F12 makes the subtotals of free rows, or there is no such button.
    if (kb0.key == Qt::Key_F12 && form_.first.empty() && !free) continue;
    // kb is a copy, so the captions put in below do not change the shared kButtons table for other
    // forms.
    KeyButton kb = (kb0.key == Qt::Key_F12 && form_.first.empty()) ? kSubtotal : kb0;
    if (kb.key == Qt::Key_F4) {
      kb.caption = form_.nextCaption.c_str();
      kb.tooltip = form_.nextTooltip.c_str();
    }
    if (chooser_ && kb.key == Qt::Key_F8 && !form_.chooserF8Caption.empty()) {
      kb.caption = form_.chooserF8Caption.c_str();
      kb.tooltip = form_.chooserF8Tooltip.c_str();
    }
    if (chooser_ && kb.key == Qt::Key_F11 && !form_.chooserPrint) continue;
    ButtonDef def;
    def.key = kb.key;
    def.tooltip = fromUtf8(kb.tooltip);
    def.objectName =
        kb.key == Qt::Key_F2 ? QStringLiteral("calc") : QString::fromLatin1(keyName(kb.key));
    if (kb.key == Qt::Key_F9) def.objectName = QStringLiteral("F9");
    def.minWidth = kb.letter == 0 ? 52 : 88;
    if (kb.letter == 0) {
      def.picture = QStringLiteral("graphics\\calc2.ico");
    } else if (chooser_ && kb.key == Qt::Key_F9) {
      // The chooser's exit button has no key tag, and its tooltip names only ALT+X.
      def.caption = QStringLiteral("退出");
      def.accessKey = QLatin1Char('X');
      def.tooltip = QStringLiteral("不保存退出本表，功能键ALT+X");
    } else {
      def.caption = fromUtf8(kb.caption);
      def.accessKey = QLatin1Char(kb.letter);
      def.tag = fromUtf8(kb.tag);
    }
    defs.push_back(def);
  }
  std::vector<QPushButton*> made;
  QHBoxLayout* row = buttonRow(defs, made, !chooser_ || form_.chooserKeys);
  row->setSpacing(4);
  // Pairs keys and buttons by position, so it relies on buttonRow putting one button into made for
  // each entry of defs, in the same order.
  for (std::size_t i = 0; i < defs.size(); ++i) buttons_[defs[i].key] = made[i];
  layout->addSpacing(10);
  layout->addLayout(row);
  setScreenWidth(std::max(visibleWidth + 28, 1000));
}

// ---------------------------------------------------------------------------------------------
// The chooser.

EntryChooser::EntryChooser(AppContext& ctx, const model::FormDescription& form, QWidget* parent)
    : EntryScreen(ctx, form, true),
      list_(new CodePickList(static_cast<int>(form.scheme().codeWidth), this)) {
  if (parent) setParent(parent);
  list_->setObjectName(QStringLiteral("schoolList"));
  buildLayout(list_);
  setFocusPolicy(Qt::ClickFocus);  // a click on the screen takes the focus from the list

  // The chooser shows the editor's row of buttons for looks only; all are disabled and then the
  // exit button alone is opened again.
  for (auto& [key, b] : buttons_) b->setEnabled(false);
  exit_ = button(Qt::Key_F9);
  exit_->setObjectName(QStringLiteral("chooserExit"));
  exit_->setEnabled(true);
  connect(exit_, &QPushButton::clicked, this, [this] { choose(); });
  // A pick by the user replaces the preset, so a code kept outside the list no longer counts.
  connect(list_, &QComboBox::activated, this, [this] { preset_.clear(); });

  // With only a blank table attached the model gives its cells no enabled flag, so nothing in the
  // chooser's grid can be edited.
  grid_->gridModel()->attachBlank(blankRecord(form.table));
  grid_->setDisabledLook(true);
  watchList(list_);
  setTabOrder(list_, exit_);
}

EntryChooser* EntryChooser::open(AppContext& ctx, const model::FormDescription& form) {
  auto* c = new EntryChooser(ctx, form);
  showChooser(ctx, c, c->list_, [c] {
    // The training edition lists training units, any other edition schools.
    c->list_->load(c->ctx_.installation, c->form_.edition == model::Edition::Training
                                             ? model::PickList::TrainingUnits
                                             : model::PickList::Schools);
  });
  return c;
}

// A selected list entry comes first. preset_ matters only when nothing is selected, and the result
// can be empty when neither is there.
std::string EntryChooser::chosenCode() const {
  const int i = list_->currentIndex();
  return i >= 0 ? list_->codeAt(i) : preset_;
}

bool EntryChooser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && !going()) {
    // Focus changes not made by the user, and those after a choice is under way, go straight to
    // the base class.
    if (event->type() == QEvent::FocusOut && isVisible() &&
        byUser(static_cast<QFocusEvent*>(event)->reason())) {
      // Only a move within the chooser chooses (Tab, a click on the screen or a button); the
      // focus taken by another screen of the workspace does not.
      QWidget* to = QApplication::focusWidget();
      if (to && (to == this || isAncestorOf(to))) choose();
    } else if (event->type() == QEvent::KeyPress) {
      int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
          key == Qt::Key_Backtab) {
        choose();
        // The key is consumed, so Tab does not also move the focus and Enter does not also reach
        // the combo box.
        return true;
      }
    }
  }
  return EntryScreen::eventFilter(watched, event);
}

void EntryChooser::listFocused() {
  if (going()) return;
  // The preset by the user's level: the last chosen school, or the first of the list; at
  // country level even a code the list does not hold.
  presetList(list_, exit_, [this] {
    const model::CodeScheme& scheme = form_.scheme();
    std::string level = model::readFlag(ctx_.installation, std::string(scheme.settings), "level1");
    std::string last =
        model::readFlag(ctx_.installation, std::string(scheme.selection), form_.lastChosenField);
    std::string want = entry::presetSchool(level, last, list_->codeAt(0), false, scheme);
    int at = want.empty() ? -1 : list_->findText(fromGbk(want));
    list_->setCurrentIndex(at);
    // Remembers the wanted code only if the list lacks it. If the preset is "0123" and no entry
    // matches, the list shows no selection and chosenCode still returns "0123"; if an entry
    // matches, the list alone decides.
    preset_ = at >= 0 ? std::string() : want;
  });
}

void EntryChooser::choose() {
  // One gesture can lead here twice, for example a click on the exit button that first takes the
  // focus from the list. The first call sets the going state and later ones return.
  if (going()) return;
  setGoing();
  // Read before the operation starts, while the list still holds the selection.
  const std::string code = chosenCode();
  act([&](Operation& op) {
    // Captures the context rather than this, so the clean-up does not depend on the screen still
    // being there.
    op.onFailure([&ctx = ctx_] { releaseEntryTables(ctx); });
    entry::EntryTables& tables = entryTables(ctx_);
    if (!entry::chooseUnit(tables, code, form_)) {
      ctx_.dialogs.information(QString::fromStdString(form_.notFound));
      // The clean-up of a leaving chooser: stray rows of the table go, as at every leave.
      tables.get(form_.table, form_.keyField).purge();
      // The following lines still use members, so the screen object has to outlive closeScreen
      // until this step ends.
      closeScreen();
      ctx_.lock.clear();
      releaseEntryTables(ctx_);
      return;
    }
    closeScreen();
    // The code is not passed on: the editor reads the stored selection when it loads. The tables
    // are not released on this path, so the editor finds them loaded.
    Registry::instance().open(form_.editorName(), ctx_);
  });
}

// ---------------------------------------------------------------------------------------------
// The editor.

RowEditor::RowEditor(AppContext& ctx, const model::FormDescription& form, QWidget* parent)
    : EntryScreen(ctx, form, false), code_(new QLineEdit(this)) {
  if (parent) setParent(parent);
  code_->setObjectName(QStringLiteral("codeBox"));
  code_->setFixedWidth(120);
  greyEntryBox(code_, false);
  buildLayout(code_);
  // Trimmed here, on leaving by Tab or Enter and again before saving, so blanks around the name do
  // not get stored whichever way the user goes on.
  connect(name_, &QLineEdit::editingFinished, this,
          [this] { name_->setText(name_->text().trimmed()); });

  connect(button(Qt::Key_F2), &QPushButton::clicked, this, [this] { startCalculator(); });
  connect(button(Qt::Key_F3), &QPushButton::clicked, this,
          [this] { keyAct("F3", [this] { browse(); }); });
  connect(button(Qt::Key_F4), &QPushButton::clicked, this,
          [this] { keyAct("F4", [this] { nextSchool(); }); });
  connect(button(Qt::Key_F5), &QPushButton::clicked, this,
          [this] { keyAct("F5", [this] { chain(form_.prev); }); });
  connect(button(Qt::Key_F6), &QPushButton::clicked, this,
          [this] { keyAct("F6", [this] { chain(form_.next); }); });
  connect(button(Qt::Key_F7), &QPushButton::clicked, this,
          [this] { keyAct("F7", [this] { save(); }); });
  connect(button(Qt::Key_F8), &QPushButton::clicked, this,
          [this] { keyAct("F8", [this] { check(); }); });
  connect(button(Qt::Key_F9), &QPushButton::clicked, this,
          [this] { keyAct("F9", [this] { exitEditor(); }); });
  // F9 reverts whatever a cell holds, so it is never held back by a refused value.
  setDiscardKey(Qt::Key_F9);
  button(Qt::Key_F9)->setProperty(kDiscardsEdit, true);
  connect(button(Qt::Key_F11), &QPushButton::clicked, this,
          [this] { keyAct("F11", [this] { print(); }); });
  // F12 is the one button that may be missing in an editor, depending on the form; the others are
  // made for every editor.
  if (button(Qt::Key_F12))
    connect(button(Qt::Key_F12), &QPushButton::clicked, this,
            [this] { keyAct("F12", [this] { key12(); }); });

  // Keys whose target is not there yet.
  auto gate = [&](int key, bool there) {
    // A missing target leaves the button visible but disabled, with a tooltip saying so, and keeps
    // the row of buttons the same from form to form.
    if (!there) {
      button(key)->setEnabled(false);
      button(key)->setToolTip(kNotYet);
    }
  };
  gate(Qt::Key_F5, hasTarget(form_.prev));
  gate(Qt::Key_F6, hasTarget(form_.next));
  gate(Qt::Key_F8, !form_.check.empty() && Registry::instance().has(form_.check));
  gate(Qt::Key_F11, !form_.print.empty() && Registry::instance().has(form_.print));
  // Only the first-table meaning of F12 needs a registered screen; the subtotal of free rows is
  // done by the editor itself.
  if (!form_.first.empty()) gate(Qt::Key_F12, hasTarget(form_.first));

  // Tied to the selection model the grid has now. Giving the grid another model would replace it,
  // and this connection would have to be made again.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &RowEditor::currentMoved);
  // Without protected cells the hook stays unset, which the model takes to mean that no cell is
  // protected.
  if (!form_.readOnlyCells.empty())
    grid_->gridModel()->protectedCell = [this](int row, int col) {
      return isProtectedCell(row, col);
    };
  connect(grid_, &EntryGrid::enterInLastColumn, this, [this](int row) { enterInLastColumn(row); });
  showRefusals(grid_);

  // The tab chain runs from name box to grid, then to the history box if the form has one, then to
  // the save button.
  setTabOrder(name_, grid_);
  name_->installEventFilter(this);
  if (history_) {
    setTabOrder(grid_, history_);
    setTabOrder(history_, button(Qt::Key_F7));
    history_->installEventFilter(this);
  } else {
    setTabOrder(grid_, button(Qt::Key_F7));
  }
}

bool RowEditor::eventFilter(QObject* watched, QEvent* event) {
  // The history text goes into the table when the box loses the focus; the event itself is passed
  // on.
  if (watched == history_ && event->type() == QEvent::FocusOut) takeHistory();
  if (watched == name_ && event->type() == QEvent::KeyPress) {
    auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    // Tab or Enter from the name box: into the grid at its first cell that takes input.
    if ((key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        press->modifiers() == Qt::NoModifier) {
      name_->setText(name_->text().trimmed());
      toFirstCell();
      return true;
    }
  }
  return EntryScreen::eventFilter(watched, event);
}

// The history is one text per school, kept in the memo field of its first row; showRows reads it
// from the same place. Nothing is stored before the rows are loaded or when there is no row to
// hold it, and an unchanged text is not written.
void RowEditor::takeHistory() {
  if (!history_ || !rows_ || rows_->rows().size() == 0) return;
  dbf::Table& t = rows_->rows();
  const int f = t.field(form_.historyField);
  std::string gbk = toGbk(history_->toPlainText());
  if (t.memo(0, f) != gbk) t.setMemo(0, f, gbk);
}

// The grid and its model are child widgets and outlive rows_, which goes as soon as this body
// ends, so the model must let go of the rows first.
RowEditor::~RowEditor() { grid_->gridModel()->detach(); }

bool RowEditor::hasTarget(const std::string& screen) const {
  return !screen.empty() && Registry::instance().has(screen);
}

RowEditor* RowEditor::open(AppContext& ctx, const model::FormDescription& form) {
  // Free rows need the specialty handling, so the row model, not the caller, decides which editor
  // class is made.
  RowEditor* e = form.rowModel == model::RowModel::Free ? new SpecialtyEditor(ctx, form)
                                                        : new RowEditor(ctx, form);
  // The rows are loaded in the first callback, the second names the widget that gets the focus,
  // and the last drops the tables if opening fails.
  showEditor(
      ctx, e, [e] { e->load(); }, [e]() -> QWidget* { return e->name_; },
      [&ctx] { releaseEntryTables(ctx); });
  return e;
}

// Picks up the selection the chooser made. The model is given only a raw pointer; rows_ keeps
// ownership and has to live as long as the model is attached.
void RowEditor::load() {
  entry::SchoolHeader header = entry::readSelection(ctx_.installation, form_);
  rows_ = std::make_unique<entry::SchoolRows>(entryTables(ctx_), form_, header);
  grid_->gridModel()->attach(rows_.get());
  showRows();
}

// Brings the whole screen in line with rows_: used after loading and after every successful save.
void RowEditor::showRows() {
  const entry::SchoolHeader& h = rows_->header();
  code_->setText(fromGbk(h.code()));
  name_->setText(fromGbk(h.name()));
  for (const auto& [field, box] : boxFields_) box->setText(fromGbk(h.value(field)));
  if (history_) {
    const dbf::Table& t = rows_->rows();
    // Signals are held so that filling the box from the table is not taken for typing.
    history_->blockSignals(true);
    history_->setPlainText(t.size() > 0 ? fromGbk(t.memo(0, t.field(form_.historyField)))
                                        : QString());
    history_->blockSignals(false);
  }
  grid_->gridModel()->refresh();
  // Must come after refresh, because the reset clears the current cell. A grid with no cell that
  // takes input is left without one.
  const QModelIndex first = grid_->firstEditable(0);
  if (first.isValid()) grid_->setCurrentIndex(first);
}

void RowEditor::toFirstCell() {
  const QModelIndex first = grid_->firstEditable(0);
  if (first.isValid()) grid_->setCurrentIndex(first);
  grid_->setFocus(Qt::TabFocusReason);
}

bool RowEditor::saveStep() { return saveRows(false); }

// The common save of all keys. On false the caller must stop: the screen stays open with what was
// typed. On true the screen has been filled again from the rows and the cursor is back at the
// first cell that takes input. Only the specialty editor's own save passes sortToEnd as true.
bool RowEditor::saveRows(bool sortToEnd) {
  name_->setText(name_->text().trimmed());
  if (!commitShown(ctx_.dialogs, ctx_.installation,
                   [&] { rows_->save(toGbk(name_->text()), sortToEnd); })) {
    // Everything typed stays on the screen; no leave, no move.
    grid_->gridModel()->refresh();
    return false;
  }
  showRows();
  return true;
}

// The model is detached before the rows are left, so no repaint can read them meanwhile. Callers
// take the school code from the header before calling this.
void RowEditor::leave() {
  grid_->gridModel()->detach();
  rows_->leave();
  closeScreen();
}

void RowEditor::currentMoved(const QModelIndex& now, const QModelIndex& before) {
  if (!now.isValid()) return;
  afterMove(now, before);
}

bool RowEditor::isProtectedCell(int viewRow, int column) const {
  if (form_.readOnlyCells.empty()) return false;
  // Rows stored out of order or missing keep their cells by their code.
  int row = viewRow + 1;
  // By default the row number is the view position plus 1. A stored row with a bh field goes by
  // its code instead: view row 4 holding "07" counts as row 7, and a code that is not two digits
  // gives 0.
  if (rows_ && rows_->isBuffered(static_cast<std::size_t>(viewRow))) {
    const dbf::Table& t = rows_->rows();
    const int bh = t.findField("bh");
    if (bh >= 0) {
      std::string_view code = text::trim(t.text(static_cast<std::size_t>(viewRow), bh));
      row = (code.size() == 2 && std::isdigit(static_cast<unsigned char>(code[0])) &&
             std::isdigit(static_cast<unsigned char>(code[1])))
                ? (code[0] - '0') * 10 + (code[1] - '0')
                : 0;
    }
  }
  for (const model::CellRange& r : form_.readOnlyCells)
    if (r.contains(row, column + 1)) return true;
  return false;
}

void RowEditor::afterMove(const QModelIndex&, const QModelIndex&) {}

void RowEditor::moveToNextRow(int viewRow) {
  // The next row's first value cell that takes input (else its first cell that does).
  QModelIndex first;
  EntryGridModel* m = grid_->gridModel();
  for (std::size_t i = 0; i < form_.columns.size() && !first.isValid(); ++i) {
    // Past the last row this index is invalid, and the model's flags for an invalid index are not
    // editable, so first stays unset.
    const QModelIndex at = m->index(viewRow + 1, static_cast<int>(i));
    if (form_.columns[i].role == model::ColumnRole::Value && (m->flags(at) & Qt::ItemIsEditable))
      first = at;
  }
  if (!first.isValid()) first = grid_->firstEditable(viewRow + 1);
  // The value typed stays in its row; on the last row the cursor stays where it is.
  if (viewRow + 1 < m->rowCount() && first.isValid())
    grid_->setCurrentIndex(first);
  else if (QWidget* ed = grid_->indexWidget(grid_->currentIndex()))
    ed->setFocus();
}

void RowEditor::enterInLastColumn(int viewRow) { moveToNextRow(viewRow); }

// The form lists the keys that show the saving message while they run; the others pass an empty
// text.
void RowEditor::keyAct(const char* key, const std::function<void()>& body) {
  runKey(body, form_.waitKeys.count(key) ? kSaving : QString());
}

// After a failed key the loaded tables are not trusted to match the files, so the next use loads a
// new set.
void RowEditor::keyFailed() { releaseEntryTables(ctx_); }

void RowEditor::browse() {
  if (!saveStep()) return;
  entry::EntryTables& tables = entryTables(ctx_);
  // Copied before leave, since the code is needed afterwards to find the school's rows.
  const std::string school = rows_->header().code();
  leave();
  // The browse shows the table the entry screens hold loaded (every school, every field, as
  // the save left it); the model reads a cell only when it is painted.
  entry::LoadedTable& loaded = tables.get(form_.table, form_.keyField);
  // The browse opens at the school's first row; it opens at the top if the form asks for that or
  // the school has no rows.
  std::size_t start = 0;
  if (!form_.browseFromTop) {
    const auto& rows = loaded.rowsOf(school);
    if (!rows.empty()) start = rows.front();
  }
  browseTable(loaded.shared(), fromUtf8(form_.browseTitle), start, browseCaptions(form_),
              form_.editorName());
}

void RowEditor::nextSchool() {
  saveLeaveThen([this] { Registry::instance().open(form_.chooserName(), ctx_); });
}

void RowEditor::chain(const std::string& screen) {
  // The screen name is captured by value, so the later step does not depend on the caller's
  // string.
  saveLeaveThen([this, screen] { Registry::instance().open(screen, ctx_); });
}

void RowEditor::save() { saveStep(); }

void RowEditor::check() {
  if (!saveStep()) return;
  // Both callbacks run after the editor has been left, so they carry their own copies of the code
  // and the viewer's name.
  const std::string code = rows_->header().code();
  leave();
  const model::CodeScheme& scheme = form_.scheme();
  checkUnit(
      std::string(scheme.unitRecord), form_.checkField, code, form_.editorName(),
      [this, code] {
        Invocation how;
        how.args = {"true", "false"};
        how.unit = code;
        return Registry::instance().open(form_.check, ctx_, how);
      },
      [this, viewer = std::string(scheme.checkViewer)] {
        Registry::instance().open(viewer, ctx_);
      });
}

// The only key that leaves without calling saveStep; the tables are released so that unsaved edits
// in them are not seen by the next screen.
void RowEditor::exitEditor() {
  exitPair([&ctx = ctx_] { releaseEntryTables(ctx); });
}

void RowEditor::print() {
  saveLeaveThen([this] { Registry::instance().open(form_.print, ctx_); });
}

void RowEditor::key12() { chain(form_.first); }

// ---------------------------------------------------------------------------------------------
// The specialty table.

void SpecialtyEditor::load() {
  // Made first because the hooks set below use it as soon as a code is typed or the choices are
  // opened.
  naming_ = std::make_unique<entry::SpecialtyNaming>(entryTables(ctx_).sources());
  RowEditor::load();
  // The base load moves the cursor; the own names are closed after it, so the editor starts with
  // that column shut.
  grid_->gridModel()->setOwnNameOpen(false);
  grid_->gridModel()->keyTaken = [this](int viewRow) { nameRow(viewRow); };
  // A row is entered as code, own name, programme length, then the values.
  const int key = form_.columnOf("zydm"), own = form_.columnOf("zydmname2"),
            nz = form_.columnOf("nz");
  grid_->enterTarget = [key, own, nz](int col) {
    return col == key ? own : col == own ? nz : col + 1;
  };
  grid_->cellDelegate()->keyChoices = [this](int viewRow) { return codeChoices(viewRow); };
  grid_->gridModel()->keyNote = [this](int viewRow) { return codeNote(viewRow); };
}

// Builds the drop-down of a code cell: the codes of other rows are handed to the naming as taken,
// while this row's own code is not, and the list is opened near the kind of code used above.
EntryCellDelegate::KeyChoices SpecialtyEditor::codeChoices(int viewRow) const {
  EntryCellDelegate::KeyChoices out;
  const dbf::Table& t = rows_->rows();
  const int zydm = t.field("zydm");
  std::set<std::string> taken;
  char category = 0;  // of the nearest row above that has a code
  for (std::size_t r = 0; r < t.size(); ++r) {
    if (static_cast<int>(r) == viewRow) continue;
    const std::string code(text::trim(t.text(r, zydm)));
    if (code.empty()) continue;
    taken.insert(code);
    // The loop runs downwards and overwrites, so the nearest filled row above wins: codes starting
    // with 6 and then 7 above this row leave '7'.
    if (static_cast<int>(r) < viewRow) category = code[0];
  }
  const auto picks = naming_->picks(
      [&taken](std::string_view code) { return taken.count(std::string(code)) > 0; });
  for (const entry::SpecialtyNaming::Pick& p : picks) {
    // start is set once, to the position the pick is about to take, so the list opens at the first
    // specialty row whose code begins with that character.
    if (out.start < 0 && category && p.code[0] == category &&
        entry::SpecialtyNaming::isSpecialtyRow(p.code))
      out.start = static_cast<int>(out.rows.size());
    out.rows.push_back({fromGbk(p.code), fromGbk(p.category), fromGbk(p.name)});
  }
  return out;
}

QString SpecialtyEditor::codeNote(int viewRow) const {
  if (!rows_ || !rows_->isBuffered(static_cast<std::size_t>(viewRow))) return {};
  const dbf::Table& t = rows_->rows();
  const std::size_t r = static_cast<std::size_t>(viewRow);
  // A note is due when the row has a code but no standard name. A row not stored yet, or one
  // without a code, gets none, so its cell is not marked red.
  if (text::trim(t.text(r, t.field("zydm"))).empty() ||
      !text::trim(t.text(r, t.field("zydmname1"))).empty())
    return {};
  return kUnknownSpecialtyCode;
}

void SpecialtyEditor::nameRow(int viewRow) {
  // The missing catalogues are reported once per editor. The zero timer lets the dialog open after
  // the cell's value has been taken instead of in the middle of setData, and with this as its
  // context it is dropped if the editor is gone.
  if (!naming_->missing().empty() && !missingShown_) {
    missingShown_ = true;
    QStringList lines;
    for (const std::string& m : naming_->missing()) lines << fromUtf8(m);
    QTimer::singleShot(
        0, this, [this, text = lines.join(QLatin1Char('\n'))] { ctx_.dialogs.information(text); });
  }
  dbf::Table& t = rows_->rows();
  const std::size_t r = static_cast<std::size_t>(viewRow);
  if (!rows_->isBuffered(r)) return;
  const int zydm = t.field("zydm"), n1 = t.field("zydmname1"), n2 = t.field("zydmname2");
  if (!naming_->missing().empty()) return;  // names stay as they are
  // The result is complete before the first setText, because the arguments are read straight from
  // the fields written next. The code itself may come back changed. No signal is needed here, as
  // the model's setData, which calls this hook, repaints the whole row afterwards.
  entry::SpecialtyNaming::Result res = naming_->name(t.text(r, zydm), t.text(r, n2));
  t.setText(r, zydm, res.code);
  t.setText(r, n1, res.name1);
  t.setText(r, n2, res.name2);
}

void SpecialtyEditor::afterMove(const QModelIndex& now, const QModelIndex& before) {
  // Leaving the code cell opens the own names. Enter goes on to the own name (enterTarget);
  // Tab, the arrows and a click go where they point, so the next key lands there.
  const int key = form_.columnOf("zydm");
  // After a model reset there is no earlier cell, so placing the cursor after loading or saving
  // does not open the own names.
  if (before.isValid() && before.column() == key && now != before)
    grid_->gridModel()->setOwnNameOpen(true);
}

void SpecialtyEditor::enterInLastColumn(int viewRow) {
  // The row is finished, so the own names close again before the cursor moves; they reopen when
  // the next row's code cell is left.
  grid_->gridModel()->setOwnNameOpen(false);
  RowEditor::moveToNextRow(viewRow);
  // The next row starts at its code.
  const int key = form_.columnOf("zydm");
  // The base step has put the cursor on a value cell of the next row; this moves it back to the
  // code. On the last row there is no next code cell and the cursor stays.
  if (viewRow + 1 < grid_->gridModel()->rowCount())
    grid_->setCurrentIndex(grid_->gridModel()->index(viewRow + 1, key));
}

void SpecialtyEditor::save() {
  // The school's rows are stored together at the end in code order; the editor then starts
  // afresh on them.
  if (!saveRows(true)) return;
  leave();
  Registry::instance().open(form_.editorName(), ctx_);
}

void SpecialtyEditor::key12() {
  if (!saveStep()) return;
  // The subtotal works on the shared tables after this editor has let go of its rows, so the
  // school code is copied first. The editor is then opened anew to show the resulting rows,
  // whether or not there was a message.
  const std::string school = rows_->header().code();
  leave();
  entry::SubtotalOutcome out = entry::subtotal(entryTables(ctx_), school);
  if (!out.message.empty()) ctx_.dialogs.information(fromUtf8(out.message));
  Registry::instance().open(form_.editorName(), ctx_);
}

// ---------------------------------------------------------------------------------------------

void registerEntryScreens(Registry& r) {
  for (const std::string& table : model::formTables()) {
    // The openers keep this pointer, so the description that model::form returns must stay at its
    // address as long as the registry can open these screens.
    const model::FormDescription* f = &model::form(table);
    r.add(f->chooserName(), [f](AppContext& ctx) { EntryChooser::open(ctx, *f); });
    r.add(f->editorName(), [f](AppContext& ctx) { RowEditor::open(ctx, *f); });
  }
}

}  // namespace velm::app
