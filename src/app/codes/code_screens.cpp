/*
 * Puts up two screens for a code table, both laid out from one descriptor: a chooser where a code
 * is picked or typed, and an editor for the records of that code. They pass control through the
 * Registry by name and the code through the selection table, so the chooser hands over before the
 * editor opens and reads it back. The editor works on a buffered view of a table opened
 * exclusively, and its actions run the save step first where they keep the input. The view must be
 * let go before anything else opens that table. A register's editor goes further on save and
 * carries the change, or a deletion, into related tables.
 */
#include "app/codes/code_screens.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/main_window.h"
#include "app/ui/app_context.h"
#include "app/ui/browse_window.h"
#include "app/ui/dialogs.h"
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "app/ui/short_menu.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "app/ui/window_host.h"
#include "core/base/text.h"
#include "core/codes/code_editing.h"
#include "core/codes/register_edit.h"
#include "core/codes/save_rules.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/print/code_lists.h"

namespace velm::app {

namespace {

// The colour comes from the box's own disabled palette, so it follows the platform's theme.
void greyReadOnly(QLineEdit* box) {
  EditorFrame::greyBox(box, false, box->palette().color(QPalette::Disabled, QPalette::Window));
}

// A wait window that is shown and goes again by itself ("置换完成!").
void flashNotice(AppContext& ctx, const QString& text) { showPassingNotice(text, ctx.mainWindow); }

// The record is read, changed in one field and saved within the call, so a screen opened right
// afterwards finds the new value.
void writeLogical(const model::Installation& inst, const std::string& table, const char* field,
                  bool value) {
  model::FlagRecord f(inst, table);
  f.setLogical(field, value);
  f.save();
}

// Buttons 1 to 8, on F2 to F9.
std::vector<ButtonDef> buttonDefs(const CodeEditorDescriptor& d) {
  // The position in this vector identifies a button: buildForm() stores the made buttons under the
  // same index, the editor connects them by it, and the chooser takes the last one as its exit. A
  // new order here has to be matched in all three places.
  std::vector<ButtonDef> defs(8);
  defs[0] = {QString(), QChar(), d.calculatorTip, QStringLiteral("graphics\\calc2.ico"),
             QStringLiteral("calc")};
  defs[1] = {QStringLiteral("浏览"),
             QLatin1Char('B'),
             QStringLiteral("保存并浏览表中全部数据，功能键ALT+B"),
             {},
             QStringLiteral("browse")};
  defs[2] = {d.nextCaption, QLatin1Char('N'), d.nextTip, {}, QStringLiteral("next")};
  defs[3] = {QStringLiteral("代码校验"),
             QLatin1Char('T'),
             QStringLiteral("保存并进行代码校验，功能键ALT+T"),
             {},
             QStringLiteral("check")};
  defs[4] = {QStringLiteral("代码打印"),
             QLatin1Char('P'),
             QStringLiteral("保存并预览打印代码，功能键ALT+P"),
             {},
             QStringLiteral("print")};
  defs[5] = {d.saveCaption, QLatin1Char('S'), d.saveTip, {}, QStringLiteral("save")};
  defs[6] = {QStringLiteral("作废"),
             QLatin1Char('C'),
             QStringLiteral("作废本次输入或修改，重新输入，功能键ALT+C"),
             {},
             QStringLiteral("cancel")};
  defs[7] = {QStringLiteral("退出"),
             QLatin1Char('X'),
             QStringLiteral("退出本表，功能键ALT+X"),
             {},
             QStringLiteral("exit")};
  // Qt numbers the function keys consecutively, so index 0 gets F2 and index 5, the save button,
  // gets F2 + 5 = F7.
  for (int i = 0; i < 8; ++i) defs[static_cast<std::size_t>(i)].key = Qt::Key_F2 + i;
  return defs;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CodeScreen::CodeScreen(AppContext& ctx, const CodeEditorDescriptor& d, QWidget* parent)
    : EditorFrame(ctx, parent), d_(d) {}

// Gives null for a key the descriptor does not have, and for any key before buildForm() has run.
QLineEdit* CodeScreen::extraBox(const std::string& key) const {
  for (const Extra& e : extras_)
    if (e.def->key == key) return e.box;
  return nullptr;
}

// Gives null for an unknown key and also for an extra that is not a Choice, since only those get a
// list.
DropList* CodeScreen::extraList(const std::string& key) const {
  for (const Extra& e : extras_)
    if (e.def->key == key) return e.list;
  return nullptr;
}

// Extras before the grid are made in a first pass and those below it in a second, so extras_
// follows the screen from top to bottom, not necessarily the descriptor's order. The tab order and
// the search for the first box after the grid rely on this.
void CodeScreen::buildForm(QVBoxLayout* layout, bool chooser) {
  auto makeExtra = [&](const CodeExtra& def) {
    // Keeps a pointer into the descriptor's extras, so that vector must neither move nor change
    // while the screen lives.
    Extra e{&def};
    e.box = new QLineEdit(this);
    e.box->setObjectName(QString::fromStdString(def.key));
    e.box->setFixedWidth(def.width);
    // A Choice shows the stored value in a grey box and takes input in the list beside it, so the
    // input guard goes on the list. The list is editable, but NoInsert keeps typed text from
    // becoming a new entry.
    if (def.kind == CodeExtra::Kind::Choice) {
      greyReadOnly(e.box);
      e.list = new DropList(this);
      e.list->setObjectName(QString::fromStdString(def.key) + QStringLiteral("List"));
      e.list->setEditable(true);
      e.list->setInsertPolicy(QComboBox::NoInsert);
      e.list->setFixedWidth(def.width);
      guardInput(e.list, InputKind::Text, def.maxBytes);
    } else {
      guardInput(e.box, def.input, def.maxBytes);
    }
    if (chooser) {
      e.box->setEnabled(false);
      if (e.list) e.list->setEnabled(false);
    }
    extras_.push_back(e);
    return e;
  };

  for (const CodeExtra& def : d_.extras) {
    if (!def.beforeGrid) continue;
    Extra e = makeExtra(def);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(def.label, this));
    row->addWidget(e.box);
    if (!def.hint.isEmpty()) row->addWidget(new QLabel(def.hint, this));
    row->addStretch();
    layout->addLayout(row);
  }

  // Works on a copy, because the chooser may head some columns differently and the descriptor also
  // serves the editor. A field without an entry in chooserHeaders keeps its usual header.
  std::vector<GridColumn> columns = d_.columns;
  if (chooser)
    for (GridColumn& c : columns)
      if (auto h = d_.chooserHeaders.find(c.field); h != d_.chooserHeaders.end())
        c.header = h->second;
  grid_ = new RecordGrid(std::move(columns), this);
  grid_->setFixedHeight(d_.gridHeight);
  showRefusals(grid_);
  if (d_.gridShortMenu) attachShortMenu(grid_);
  layout->addWidget(grid_);

  auto* below = new QGridLayout;
  below->setHorizontalSpacing(10);
  int r = 0;
  for (const CodeExtra& def : d_.extras) {
    if (def.beforeGrid) continue;
    Extra e = makeExtra(def);
    below->addWidget(new QLabel(def.label, this), r, 0, Qt::AlignRight);
    below->addWidget(e.box, r, 1);
    if (e.list) {
      below->addWidget(new QLabel(def.listLabel, this), r, 2, Qt::AlignRight);
      below->addWidget(e.list, r, 3);
    }
    ++r;
  }
  // Columns 0 to 3 hold the label, box, list label and list; the empty fifth column takes the
  // spare width and keeps them together on the left.
  below->setColumnStretch(4, 1);
  layout->addLayout(below);

  // The chooser shows buttons 1 to 7, disabled; it binds their keys where the member says so.
  std::vector<ButtonDef> defs = buttonDefs(d_);
  // Drops the exit button, the last definition, because the chooser makes its own beside the code
  // box. The last slot of buttons_ is therefore not filled in a chooser.
  if (chooser) defs.pop_back();
  std::vector<QPushButton*> made;
  QHBoxLayout* buttons = buttonRow(defs, made, !chooser || d_.chooserKeysAll);
  for (std::size_t i = 0; i < made.size(); ++i) {
    buttons_[i] = made[i];
    if (chooser) made[i]->setEnabled(false);
  }
  layout->addSpacing(6);
  layout->addLayout(buttons);
}

// ---------------------------------------------------------------------------------------------
// The chooser.

CodeChooser::CodeChooser(AppContext& ctx, const CodeEditorDescriptor& d, QWidget* parent)
    : CodeScreen(ctx, d, parent),
      list_(new CodePickList(static_cast<int>(d.keyWidth), this)),
      code_(new QLineEdit(this)) {
  setWindowTitle(d.chooserCaption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);

  ButtonDef addDef{d.addCaption,
                   QLatin1Char('A'),
                   QStringLiteral("若组合框中没有你要选择的学校时，点击此按钮"),
                   {},
                   QStringLiteral("add")};
  ButtonDef enterDef{QStringLiteral("进入编辑"),
                     QLatin1Char('E'),
                     QStringLiteral("从组合框中选择学校后，点击此按钮"),
                     {},
                     QStringLiteral("enter")};
  add_ = makeButton(addDef);
  enter_ = makeButton(enterDef);
  // Takes the same definition that buildForm() leaves out for the chooser, so exit looks alike on
  // both screens; its key F9 is bound separately below.
  exit_ = makeButton(buttonDefs(d).back());
  exit_->setObjectName(QStringLiteral("chooserExit"));

  list_->setObjectName(QStringLiteral("pickList"));
  code_->setObjectName(QStringLiteral("codeBox"));
  guardInput(code_, InputKind::Digits, static_cast<int>(d.keyWidth));
  code_->setFixedWidth(
      fontMetrics().horizontalAdvance(QLatin1Char('0')) * static_cast<int>(d.keyWidth + 3) + 40);
  // The typed way in is closed until add() opens it; eventFilter() ignores the box while it is
  // disabled.
  code_->setEnabled(false);

  auto* top = new QGridLayout;
  top->setHorizontalSpacing(10);
  top->addWidget(new QLabel(d.listLabel, this), 0, 0, Qt::AlignRight);
  top->addWidget(list_, 0, 1, Qt::AlignLeft);
  top->addWidget(new QLabel(d.inputLabel, this), 1, 0, Qt::AlignRight);
  top->addWidget(code_, 1, 1, Qt::AlignLeft);
  auto* topButtons = new QHBoxLayout;
  topButtons->addWidget(add_);
  topButtons->addWidget(enter_);
  topButtons->addWidget(exit_);
  top->addLayout(topButtons, 0, 2, 2, 1);
  top->setColumnStretch(3, 1);
  layout->addLayout(top);
  layout->addSpacing(8);

  buildForm(layout, true);
  // The grid shows one empty record, read-only; nothing is written anywhere.
  grid_->gridModel()->attach(blankRecord(d.table), nullptr, {0});
  grid_->setReadOnly(true);

  connect(add_, &QPushButton::clicked, this, &CodeChooser::add);
  connect(enter_, &QPushButton::clicked, this, &CodeChooser::enter);
  connect(exit_, &QPushButton::clicked, this, &CodeChooser::leaveChooser);
  watchList(list_);
  code_->installEventFilter(this);
  bindFunctionKey(Qt::Key_F9, exit_);

  setTabOrder(list_, exit_);
  setTabOrder(exit_, add_);
  setTabOrder(add_, enter_);
  setTabOrder(enter_, code_);
  setScreenWidth(d.screenWidth);
}

CodeChooser* CodeChooser::open(AppContext& ctx, const CodeEditorDescriptor& d) {
  auto* c = new CodeChooser(ctx, d);
  showChooser(ctx, c, c->list_, [c] { c->list_->load(c->ctx_.installation, c->d_.pickList); });
  return c;
}

std::string CodeChooser::chosenCode() const { return list_->chosenCode(); }

// Runs the test of a typed code when the user leaves the code box. Enter is turned into a Tab and
// swallowed, so both keys take the same path: the focus moves on, and the focus-out event starts
// the test.
bool CodeChooser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == code_ && event->type() == QEvent::KeyPress && code_->isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter leaves the code box as Tab does, and so runs the typed code's test.
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QApplication::sendEvent(code_, &tab);
      return true;
    }
  }
  // Focus also leaves the box when the screen closes after a hand-over. By then going() is true,
  // which keeps the same code from being tested and handed over twice.
  if (watched == code_ && event->type() == QEvent::FocusOut &&
      byUser(static_cast<QFocusEvent*>(event)->reason()) && code_->isEnabled() && !going()) {
    typedCodeLeft();
  }
  return CodeScreen::eventFilter(watched, event);
}

void CodeChooser::listFocused() {
  // After add() the list is disabled, and the way in by choosing stays shut.
  if (going() || !list_->isEnabled()) return;
  // The user leaves by choosing, or by adding a code; the register starts from the last choice.
  std::function<void()> preset;
  if (!d_.lastChoiceField.empty())
    preset = [this] {
      std::string last(
          text::trim(model::readFlag(ctx_.installation, d_.selectionTable, d_.lastChoiceField)));
      // findText() gives -1 when the last choice is no longer in the list; the current selection
      // is then left alone.
      int at = list_->findText(fromGbk(last));
      if (at >= 0) list_->setCurrentIndex(at);
    };
  presetList(list_, exit_, preset);
}

// Switches from choosing to typing: with the list and the enter button off, a code can go to the
// editor only through typedCodeLeft().
void CodeChooser::add() {
  if (going()) return;
  list_->setEnabled(false);
  enter_->setEnabled(false);
  code_->setEnabled(true);
  exit_->setEnabled(true);
  code_->setFocus(Qt::OtherFocusReason);
}

// A chosen code is tested by itself, without the installation, unlike a typed one. A refusal
// leaves the chooser open for another choice.
void CodeChooser::enter() {
  if (going()) return;
  std::string code = chosenCode();
  if (std::optional<std::string> refusal = d_.checkChosen(code)) {
    ctx_.dialogs.information(QString::fromStdString(*refusal));
    return;
  }
  handOver(code, true);
}

// The test reads the installation, so it runs inside act(). If act() reports failure, no verdict
// is there to use and nothing is handed over. After a refusal the text stays in the box, and
// leaving the box again repeats the test.
void CodeChooser::typedCodeLeft() {
  std::string code = toGbk(code_->text());
  std::optional<std::string> refusal;
  if (!act([&](Operation&) { refusal = d_.checkTyped(ctx_.installation, code); })) return;
  if (refusal) {
    ctx_.dialogs.information(QString::fromStdString(*refusal));
    return;
  }
  handOver(code, false);
}

// The order matters. The descriptor's hand-over comes first because the editor's load() reads its
// code from the selection table. setGoing() comes before closeScreen() so that focus events raised
// by the closing are ignored. The editor is opened last.
void CodeChooser::handOver(const std::string& code, bool fromList) {
  act([&](Operation&) {
    d_.handOver(ctx_.installation, code, fromList);
    setGoing();
    closeScreen();
    Registry::instance().open(d_.editorName, ctx_);
  });
}

void CodeChooser::leaveChooser() {
  if (going()) return;
  act([&](Operation&) {
    setGoing();
    if (d_.chooserExitCleansUp) codes::leavingCleanUp(ctx_.installation, d_.table);
    if (d_.atEnd) d_.atEnd(ctx_.installation);
    closeScreen();
    // The lock goes last, after the clean-up and the end step have finished with the tables and
    // the screen is closed.
    ctx_.lock.clear();
  });
}

// ---------------------------------------------------------------------------------------------
// The editor.

CodeEditor::CodeEditor(AppContext& ctx, const CodeEditorDescriptor& d, QWidget* parent)
    : CodeScreen(ctx, d, parent), code_(new QLineEdit(this)) {
  setWindowTitle(d.editorCaption);
  // A closed editor lets go of its table at once, not when it is deleted later.
  connect(this, &Screen::closed, this, [this] { closeView(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(d.codeLabel, this));
  code_->setObjectName(QStringLiteral("codeBox"));
  code_->setFixedWidth(
      fontMetrics().horizontalAdvance(QLatin1Char('0')) * static_cast<int>(d.keyWidth + 2) + 16);
  greyReadOnly(code_);
  top->addWidget(code_);
  top->addStretch();
  layout->addLayout(top);
  buildForm(layout, false);

  connect(button(Calculator), &QPushButton::clicked, this, [this] { startCalculator(); });
  connect(button(Browse), &QPushButton::clicked, this, &CodeEditor::browse);
  connect(button(Next), &QPushButton::clicked, this, &CodeEditor::next);
  connect(button(Check), &QPushButton::clicked, this, &CodeEditor::check);
  connect(button(Print), &QPushButton::clicked, this, &CodeEditor::printCodes);
  // The call is made on this object at click time, so a RegisterEditor runs its own saveButton()
  // from the same connection.
  connect(button(Save), &QPushButton::clicked, this, [this] { saveButton(); });
  connect(button(Cancel), &QPushButton::clicked, this, &CodeEditor::cancel);
  connect(button(Exit), &QPushButton::clicked, this, &CodeEditor::exitEditor);
  // The code-list print where the table has one (not the sponsor table); check as the member
  // allows.
  button(Print)->setEnabled(print::codeListOf(d.table) != nullptr);
  button(Check)->setEnabled(d.checkEnabled);

  // A list starts from the stored value (where the member says so) and drops down.
  for (const Extra& e : extras_)
    if (e.list)
      e.list->onUserFocus([e] {
        // Only an empty list takes the stored value; coming back to a list keeps what was chosen
        // or typed there.
        if (e.def->presetStored && e.list->currentText().trimmed().isEmpty())
          e.list->setCurrentText(e.box->text());
        return true;
      });
  // Enter in the last column goes on to the boxes below the grid, else to the save button.
  QWidget* afterGrid = button(Save);
  for (const Extra& e : extras_)
    if (!e.def->beforeGrid) {
      // For a Choice the goal is the list, since its box is grey and takes no input.
      afterGrid = e.list ? static_cast<QWidget*>(e.list) : e.box;
      break;
    }
  connect(grid_, &RecordGrid::enterOnLastColumn, this,
          [afterGrid] { afterGrid->setFocus(Qt::TabFocusReason); });
  // Once the grid shows the whole table, the code box follows the row under the cursor.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) {
            // Before the first save has widened the grid, its rows belong to the code already in
            // the box. The view is tested as well because closeView() takes the table away while
            // the grid still exists.
            if (!showingAll_ || !now.isValid() || !view_.isOpen()) return;
            std::size_t row = grid_->gridModel()->tableRow(now.row());
            code_->setText(
                fromGbk(text::trim(view_.table().text(row, view_.table().field(d_.keyField)))));
          });

  // Tab order: the boxes before the grid, the grid, the save button, the rest.
  QWidget* prev = nullptr;
  // setTabOrder() links two widgets at a time, so the previous one is remembered. A widget must be
  // chained once only, which is why the last loop passes over the save button.
  auto chain = [&](QWidget* w) {
    if (prev) setTabOrder(prev, w);
    prev = w;
  };
  for (const Extra& e : extras_)
    if (e.def->beforeGrid) chain(e.box);
  chain(grid_);
  chain(button(Save));
  for (const Extra& e : extras_)
    if (!e.def->beforeGrid) chain(e.list ? static_cast<QWidget*>(e.list) : e.box);
  for (int i = 0; i < 8; ++i)
    if (i != Save) chain(buttons_[static_cast<std::size_t>(i)]);
  setScreenWidth(d.screenWidth);
}

CodeEditor::~CodeEditor() {
  // A screen that goes without its leaving steps (the program ends) keeps nothing buffered.
  grid_->gridModel()->detach();
  view_.discard();
}

CodeEditor* CodeEditor::open(AppContext& ctx, const CodeEditorDescriptor& d) {
  return show(ctx, new CodeEditor(ctx, d));
}

// The first function fills the screen, the second names the widget that gets the focus: the first
// box above the grid, or the grid itself where there is none.
CodeEditor* CodeEditor::show(AppContext& ctx, CodeEditor* e) {
  showEditor(
      ctx, e, [e] { e->load(); },
      [e]() -> QWidget* {
        for (const Extra& x : e->extras_)
          if (x.def->beforeGrid) return x.box;
        return e->grid_;
      });
  return e;
}

// Takes the code from the selection table and shows its records, or starts a new one. An older
// editor of the same table is closed before the open, because the exclusive mode would otherwise
// meet that editor's own hold on the table.
void CodeEditor::load() {
  const model::Installation& inst = ctx_.installation;
  codeGbk_ = std::string(text::trim(model::readFlag(inst, d_.selectionTable, d_.selectionField)));
  // The editor holds its table's lock while it is open (until it closes); an editor of the same
  // table opened again replaces the one still open.
  if (ctx_.mainWindow)
    for (QMdiSubWindow* sub : ctx_.mainWindow->workspace()->subWindowList())
      if (auto* other = qobject_cast<CodeEditor*>(sub->widget());
          other && other != this && other->d_.table == d_.table && other->view_.isOpen())
        other->closeScreen();
  view_.open(inst, d_.table, dbf::OpenMode::Exclusive);
  view_.rows() = view_.rowsWhere(d_.keyField, codeGbk_);
  newRecord_ = view_.rows().empty();
  if (newRecord_) {
    // A code the table does not hold: one new record carrying it.
    std::size_t r = view_.buffer().appendBlank();
    view_.buffer().setText(r, view_.table().field(d_.keyField), codeGbk_);
    view_.rows() = {r};
  }
  grid_->gridModel()->attach(&view_.table(), &view_.buffer(), view_.rows());
  grid_->setCurrentIndex(grid_->gridModel()->index(0, 0));
  code_->setText(fromGbk(codeGbk_));

  const std::size_t row = view_.rows().front();
  for (const Extra& e : extras_) {
    int f = view_.table().field(e.def->key);
    e.box->setText(fromGbk(view_.table().text(row, f)));
    if (e.list) {
      e.list->clear();
      if (e.def->entries) e.list->addItems(e.def->entries(inst));
      // QComboBox selects the first entry when items go into an empty list. Clearing the index and
      // the text makes the list start blank, so an untouched list cannot pass for a choice.
      e.list->setCurrentIndex(-1);
      e.list->setCurrentText(QString());
    }
  }
  // Where the descriptor asks for the gate, the four buttons that leave the editor for other work
  // stay off until the flag has been set. Without the gate they depend on the descriptor alone.
  bool gateOpen = true;
  if (d_.firstSaveGate) gateOpen = model::FlagRecord(inst, d_.selectionTable).logical("savecod1");
  openGatedButtons(gateOpen);
}

std::size_t CodeEditor::currentRow() const {
  return grid_->gridModel()->tableRow(grid_->currentViewRow());
}

// Reads the key and the grid columns as the table holds them, without trimming. Extras are left
// out, because their boxes exist once for the screen and not for each row. The cast is needed only
// to read the table from a const method.
CodeValues CodeEditor::collectRow(std::size_t row) const {
  CodeValues v;
  const dbf::Table& t = const_cast<BufferedView&>(view_).table();
  v[d_.keyField] = std::string(t.text(row, t.field(d_.keyField)));
  for (const GridColumn& c : d_.columns) v[c.field] = std::string(t.text(row, t.field(c.field)));
  return v;
}

// Adds the boxes to the current row's values, in GBK as the table stores text. A Choice goes in
// twice, under its key with "Box" for the stored value and with "List" for the new input, and has
// no entry under the plain key.
CodeValues CodeEditor::collect() const {
  CodeValues v = collectRow(currentRow());
  v[d_.keyField] = toGbk(code_->text());
  for (const Extra& e : extras_) {
    if (e.list) {
      v[e.def->key + "Box"] = toGbk(e.box->text());
      v[e.def->key + "List"] = toGbk(e.list->currentText());
    } else {
      v[e.def->key] = toGbk(e.box->text());
    }
  }
  return v;
}

// Brings values that the rules changed or filled in back to the grid's columns. Equal fields are
// skipped, so a row the rules left alone gets no write and the grid is not redrawn for nothing.
void CodeEditor::writeBack(std::size_t row, const CodeValues& values) {
  dbf::Table& t = view_.table();
  bool changed = false;
  for (const GridColumn& c : d_.columns) {
    auto it = values.find(c.field);
    int f = t.field(c.field);
    if (it != values.end() && t.text(row, f) != std::string_view(it->second)) {
      view_.buffer().setText(row, f, it->second);
      changed = true;
    }
  }
  if (changed) grid_->gridModel()->refresh();
}

namespace {

// The names a caption goes by in a message: itself, and the parts outside and inside its
// brackets ("Xz(性质代码)").
QStringList captionNames(const QString& caption) {
  QStringList names{caption};
  const qsizetype open = caption.indexOf(QLatin1Char('('));
  // For "Xz(性质代码)" the brackets stand at 2 and 7, so left(2) gives "Xz" and mid(3, 4) gives
  // "性质代码". A caption that begins with a bracket keeps only its full form.
  if (open > 0) {
    names << caption.left(open);
    const qsizetype close = caption.indexOf(QLatin1Char(')'), open);
    if (close > open + 1) names << caption.mid(open + 1, close - open - 1);
  }
  // A single character would turn up in almost any message and send the cursor to the wrong field.
  names.removeIf([](const QString& n) { return n.trimmed().size() < 2; });
  return names;
}

}  // namespace

// Shows the message, then puts the cursor where the correction belongs: in the field the rule
// names, or else at the caption found in the text.
void CodeEditor::refuse(const std::string& message) {
  const QString text = fromUtf8(message);
  ctx_.dialogs.information(text);
  qsizetype best = 0;
  int column = -1;
  QWidget* box = nullptr;
  auto consider = [&](const QString& caption, int col, QWidget* w) {
    for (const QString& name : captionNames(caption))
      if (name.size() > best && text.contains(name)) {
        best = name.size();
        column = col;
        box = w;
      }
  };
  const std::vector<GridColumn>& columns = grid_->gridModel()->columns();
  // A field rule names its field; the frame's rules are found by the captions they name.
  if (const int named = grid_->gridModel()->columnOf(codes::refusedField(message)); named >= 0) {
    grid_->setFocus(Qt::OtherFocusReason);
    grid_->setCurrentIndex(grid_->gridModel()->index(grid_->currentViewRow(), named));
    return;
  }
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (columns[c].editable) consider(columns[c].header, static_cast<int>(c), nullptr);
  for (const Extra& e : extras_) {
    QWidget* w = e.list ? static_cast<QWidget*>(e.list) : e.box;
    // A box that cannot take the focus is no help to the user, so its label is not considered; a
    // Choice is represented by its list.
    if (w->isEnabled() && w->focusPolicy() != Qt::NoFocus) consider(e.def->label, -1, w);
    if (e.list) consider(e.def->listLabel, -1, e.list);
  }
  if (box) {
    box->setFocus(Qt::OtherFocusReason);
    return;
  }
  // With no caption found, the grid gets the focus and its current cell stays as it was.
  grid_->setFocus(Qt::OtherFocusReason);
  if (column >= 0)
    grid_->setCurrentIndex(grid_->gridModel()->index(grid_->currentViewRow(), column));
}

// Checks, then commits, what the editor holds. False means a refusal or a failed commit, and
// callers must then stay on the screen. True usually means the data is stored, with one exception:
// a deletion name that is left to the save button.
bool CodeEditor::saveStep() {
  const auto& rules = printing_ && d_.checkPrint ? d_.checkPrint : d_.checkSave;
  RecordGridModel* model = grid_->gridModel();
  const std::size_t row = currentRow();
  std::vector<std::pair<std::size_t, CodeValues>> others;
  if (showingAll_) {
    // Every changed row is held to the same rules before anything is committed.
    for (std::size_t r : view_.buffer().uncommitted()) {
      // The current row is checked separately below, because only it is joined with the boxes
      // outside the grid. Buffered rows that the grid does not show are passed over.
      if (r == row || model->viewRowOf(r) < 0) continue;
      CodeValues v = collectRow(r);
      std::optional<std::string> refusal = rules(v);
      // Written back before the verdict is looked at, so values the rules filled in are on screen
      // even when the row is refused.
      writeBack(r, v);
      if (refusal) {
        grid_->setCurrentIndex(model->index(model->viewRowOf(r), 0));
        refuse(*refusal);
        return false;
      }
      others.emplace_back(r, std::move(v));
    }
  }
  CodeValues v = collect();
  std::optional<std::string> refusal = rules(v);
  writeBack(row, v);
  if (refusal) {
    refuse(*refusal);
    return false;
  }
  // Returns before any commit, the other changed rows included. RegisterEditor::saveButton()
  // recognises the same name afterwards and asks about the deletion.
  if (d_.deletionOnlyBySave && codes::isDeletionName(v[d_.nameField])) return true;

  dbf::EditBuffer& buffer = view_.buffer();
  for (const auto& [r, values] : others) d_.commitRecord(buffer, r, values);
  d_.commitRecord(buffer, row, v);
  // Done ahead of the commit, so that the marks are stored together with the edits.
  codes::markDeletionNames(buffer, view_.rows(), view_.table().field(d_.nameField));
  const bool committed = view_.commit(ctx_.dialogs);
  model->refresh();
  if (!committed) return false;

  newRecord_ = false;
  dbf::Table& t = view_.table();
  if (d_.showAllAfterFirstSave && !showingAll_) {
    // From the first save on, the grid shows the whole table.
    std::vector<std::size_t> all;
    for (std::size_t r = 0; r < t.size(); ++r)
      if (!t.isDeleted(r) || model->viewRowOf(r) >= 0) all.push_back(r);
    // Set before the rows change, because the handler that moves the code box along with the
    // cursor tests it.
    showingAll_ = true;
    view_.rows() = all;
    model->setRows(all);
    grid_->setCurrentIndex(model->index(model->viewRowOf(row), 0));
  }
  // Read back from the table, since the commit may have changed the key. browse() and check() go
  // on using this code after the view is closed.
  codeGbk_ = std::string(text::trim(t.text(row, t.field(d_.keyField))));
  code_->setText(fromGbk(codeGbk_));
  return true;
}

// Also connected to the closed signal, so it has to bear a second call after leave() has already
// run it. Whatever was not committed is lost here.
void CodeEditor::closeView() {
  grid_->gridModel()->detach();
  view_.discard();
}

// The view goes first, because the clean-up works on the very table it holds exclusively.
void CodeEditor::leave() {
  closeView();
  codes::leavingCleanUp(ctx_.installation, d_.table);
  closeScreen();
}

// An open gate is not enough for check and print: the descriptor must allow the check, and the
// table must have a code list.
void CodeEditor::openGatedButtons(bool open) {
  button(Browse)->setEnabled(open);
  button(Next)->setEnabled(open);
  button(Check)->setEnabled(open && d_.checkEnabled);
  button(Print)->setEnabled(open && print::codeListOf(d_.table) != nullptr);
}

// The new editor loads the code named in the selection table, not the one held by this screen.
void CodeEditor::reopen() { Registry::instance().open(d_.editorName, ctx_); }

// Does nothing for a descriptor without the gate. Call it before reopening the editor, whose
// load() reads the flag.
void CodeEditor::setFirstSave(bool saved) {
  if (d_.firstSaveGate) writeLogical(ctx_.installation, d_.selectionTable, "savecod1", saved);
}

void CodeEditor::keyFailed() { closeView(); }

void CodeEditor::saveButton() {
  runKey([this] { saveStep(); });
}

// Sources are taken in order of precedence. Grid headers are assigned first, and emplace() never
// replaces an entry, so extras, the code label and finally browseCaptions only fill fields that
// have no caption yet.
TableBrowseModel::Captions browseCaptions(const CodeEditorDescriptor& d) {
  auto label = [](QString s) {
    // Labels end in a full-width or a plain colon that a column header does not want: "代码："
    // becomes "代码".
    s = s.trimmed();
    while (s.endsWith(QChar(0xFF1A)) || s.endsWith(QLatin1Char(':'))) s.chop(1);
    return s.trimmed();
  };
  // The columns are headed as the editor heads them, the code by its box's label.
  TableBrowseModel::Captions captions;
  for (const GridColumn& c : d.columns) captions[c.field] = c.header;
  for (const CodeExtra& e : d.extras)
    if (!e.label.isEmpty()) captions.emplace(e.key, label(e.label));
  if (!d.codeLabel.isEmpty()) captions.emplace(d.keyField, label(d.codeLabel));
  for (const auto& [field, caption] : d.browseCaptions) captions.emplace(field, caption);
  return captions;
}

void CodeEditor::browse() {
  runKey([this] {
    if (!saveStep()) return;
    // Row and code are copied while the view is still open; after it closes, the grid has no table
    // to ask.
    const std::size_t record = currentRow();
    const std::string code = codeGbk_;
    if (d_.browseCleansUp) {
      leave();
    } else {
      closeView();
      closeScreen();
    }
    // Opened only now, after the editor has given up its exclusive hold. The browse window shares
    // ownership of this read-only copy.
    auto t = std::make_shared<const dbf::Table>(model::openTable(ctx_.installation, d_.table));
    std::size_t start = 0;
    if (d_.browseByRecordNumber) {
      // The table may have become shorter in the meantime: record 12 of a table that now has 10
      // starts at 0.
      start = record < t->size() ? record : 0;
    } else {
      const int key = t->field(d_.keyField);
      // The first live record with the code wins; if there is none, browsing starts at 0.
      for (std::size_t r : t->live())
        if (text::trim(t->text(r, key)) == code) {
          start = r;
          break;
        }
    }
    TableBrowseModel::Captions captions = browseCaptions(d_);
    std::function<void()> beforeReopen;
    if (d_.firstSaveGate) {
      // Captures the installation and a copy of the name instead of this, because the editor may
      // be gone when the browse window calls back.
      const model::Installation* inst = &ctx_.installation;
      const std::string record1 = d_.selectionTable;
      beforeReopen = [inst, record1] { writeLogical(*inst, record1, "savecod1", true); };
    }
    browseTable(std::move(t), d_.browseTitle, start, std::move(captions), d_.editorName,
                beforeReopen);
  });
}

void CodeEditor::next() {
  runKey([this] {
    saveLeaveThen([this] {
      // Rebuilt before the chooser opens, since the chooser loads its list from it and a save may
      // have added or renamed a code.
      model::buildPickList(ctx_.installation, d_.pickList, d_.pickSource);
      Registry::instance().open(d_.chooserName, ctx_);
    });
  });
}

void CodeEditor::check() {
  runKey([this] {
    if (!saveStep()) return;
    // Copied because the check runs after this screen has been left.
    const std::string code = codeGbk_;
    leave();
    setFirstSave(true);
    checkUnit(
        d_.unitTable, d_.unitCheckField, code, d_.editorName,
        [this, code] {
          d_.check(ctx_.installation, code);
          return true;
        },
        [this] { ReportViewer::open(ctx_, d_.viewer); });
  });
}

void CodeEditor::printCodes() {
  runKey([this] {
    // Makes saveStep() use the print rules where the descriptor has them. The flag is reset on
    // both the normal and the exception path, or the next plain save would be held to the print
    // rules.
    printing_ = true;
    bool saved = false;
    try {
      saved = saveStep();
    } catch (...) {
      printing_ = false;
      throw;
    }
    printing_ = false;
    if (!saved) return;
    leave();
    setFirstSave(true);
    // Back at the menu once the preview closes: the list clears the lock.
    if (const print::CodeListDesc* list = print::codeListOf(d_.table))
      Registry::instance().open(list->filler, ctx_);
  });
}

void CodeEditor::cancel() {
  runKey([this] {
    leave();
    // Sits between leaving and reopening: the fresh editor then starts with its gated buttons off,
    // just as before a first save.
    setFirstSave(false);
    reopen();
  });
}

void CodeEditor::exitEditor() {
  runKey([this] {
    exitPair([this] {
      if (d_.atEnd) d_.atEnd(ctx_.installation);
    });
  });
}

// ---------------------------------------------------------------------------------------------
// The register's save button.

void RegisterEditor::saveButton() {
  // Runs the ordinary save step and then asks whether to carry the result into the related tables.
  // A deletion name takes the second half, which ends in the chooser; otherwise the editor stays
  // or is opened afresh on the same code.
  runKey([this] {
    if (!saveStep()) return;
    // What the screen shows after the save step, the values its rules filled in included.
    const CodeValues values = collect();
    const model::Installation& inst = ctx_.installation;
    const RegisterCascade& cascade = *d_.cascade;
    const bool deletion = codes::isDeletionName(values.at(d_.nameField));

    if (!deletion) {
      Answer a = ctx_.dialogs.question(cascade.replaceQuestion, Buttons::YesNo, Answer::Yes);
      if (a != Answer::Yes) {
        // The save step is already done, so declining only skips the replacement. The screen stays
        // open with its gated buttons on, and the stored flag is not touched.
        openGatedButtons(true);
        return;
      }
      {
        // The inner block ends the wait window before the closing notice appears.
        WaitWindow wait(QStringLiteral("正在置换,请稍候..."), ctx_.mainWindow);
        wait.bar()->hide();
        // Both ways free the table before the replacement runs; leave() adds the clean-up for
        // descriptors that ask for it.
        if (cascade.replacePacks) {
          leave();
        } else {
          closeView();
          closeScreen();
        }
        model::RunContext run(inst, &wait);
        cascade.replace(run, values);
      }
      flashNotice(ctx_, QStringLiteral("置换完成!"));
      setFirstSave(true);
      reopen();
      return;
    }

    Answer a = ctx_.dialogs.question(cascade.deleteQuestion, Buttons::OkCancel, Answer::Ok);
    if (a == Answer::Ok) {
      const std::string code(text::trim(values.at(d_.keyField)));
      {
        WaitWindow wait(QStringLiteral("正在删除,请稍候..."), ctx_.mainWindow);
        wait.bar()->hide();
        // The deletion-named record is not committed: the deletion removes every record of
        // the code, in the register and in every table of its family, or changes nothing.
        closeView();
        closeScreen();
        model::RunContext run(inst, &wait);
        cascade.remove(run, code);
        codes::leavingCleanUp(inst, d_.table);
      }
      flashNotice(ctx_, QStringLiteral("删除完成!"));
    } else {
      // Without consent the cascade is not run, and leave() drops what is still buffered.
      leave();
    }
    // Goes to the chooser with a fresh list instead of reopening the editor: for a deleted code,
    // load() would find no rows and start a new record with it.
    model::buildPickList(inst, d_.pickList, d_.pickSource);
    Registry::instance().open(d_.chooserName, ctx_);
  });
}

// ---------------------------------------------------------------------------------------------

void registerCodeScreens(Registry& r) {
  // The registered functions keep these pointers, so the descriptors must live as long as the
  // registry does. The array itself may go.
  const CodeEditorDescriptor* members[] = {&registerDescriptor(),
                                           &departmentDescriptor(),
                                           &sponsorDescriptor(),
                                           &trainingDepartmentDescriptor(),
                                           &institutionRegisterDescriptor(),
                                           &countyUnitRegisterDescriptor()};
  for (const CodeEditorDescriptor* d : members) {
    // These names are the ones the screens use to open each other, from handOver(), next() and
    // reopen(), so both screens of a descriptor have to be registered.
    r.add(d->chooserName, [d](AppContext& ctx) { CodeChooser::open(ctx, *d); });
    // A register's save button replaces or deletes the code in its family's tables.
    if (d->cascade)
      r.add(d->editorName,
            [d](AppContext& ctx) { CodeEditor::show(ctx, new RegisterEditor(ctx, *d)); });
    else
      r.add(d->editorName, [d](AppContext& ctx) { CodeEditor::open(ctx, *d); });
  }
}

}  // namespace velm::app
