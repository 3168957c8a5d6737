/*
 * Lets the user pick a province and a code table, then shows that table as a read-only listing.
 * The view screen turns its choices into a listing and closes; the listing opens in the workspace,
 * or as a window of its own when there is none. However the listing is closed, its closed signal
 * leads to one finishing step, which passes the row under the cursor on and decides whether to
 * print. The menu lock is cleared by the back button or by that finishing step, after the printing
 * if there is any.
 */
#include "app/codes/code_view_screen.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "app/shell/main_window.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"

namespace velm::app {
namespace {

// CodeListing falls back to this when it is handed an empty ListingPrinter, which is what the view
// screen passes unless setPrinter was called.
void printToSettingsPrinter(AppContext& ctx, const print::Listing& listing) {
  printListing(ctx, listing);
}

// The listing opens in the workspace with a close box, as large as the workspace allows.
void showListing(AppContext& ctx, CodeListing* listing) {
  // Without a workspace the listing is a top-level window that nothing owns, so it must delete
  // itself on closing.
  QMdiArea* area = ctx.mainWindow ? ctx.mainWindow->workspace() : nullptr;
  if (!area) {
    listing->setAttribute(Qt::WA_DeleteOnClose);
    listing->resize(1000, 600);
    listing->show();
    listing->grid()->setFocus();
    return;
  }
  // CustomizeWindowHint drops the default title bar buttons, so only the hints named here apply:
  // no minimise or maximise button.
  QMdiSubWindow* sub =
      area->addSubWindow(listing, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // Nine tenths of the room, but at least 480 by 320, and centred: a room 1000 wide gives 900 at x
  // = 50. A room 400 wide gives 480, and qMax keeps x at 0 instead of -40, so the left edge stays
  // in reach.
  const QSize room = area->viewport()->size();
  sub->resize(qMax(480, room.width() * 9 / 10), qMax(320, room.height() * 9 / 10));
  sub->move(qMax(0, (room.width() - sub->width()) / 2),
            qMax(0, (room.height() - sub->height()) / 2));
  sub->show();
  sub->raise();
  listing->grid()->setFocus();
}

// The keypad flag is ignored, but any other modifier disqualifies the key: Shift+Esc does not
// close the listing.
bool isEscape(const QKeyEvent* k) {
  return k->key() == Qt::Key_Escape && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
bool isCtrlQ(const QKeyEvent* k) {
  return k->key() == Qt::Key_Q && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

}  // namespace

// Made at the first call and kept until the program ends, so the choice outlives the screen that
// made it.
codes::RememberedProvince& rememberedProvince() {
  static codes::RememberedProvince recj;
  return recj;
}

// ---- the listing ----

int CodeListingModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent would ask for children of a cell, and there are none.
  return parent.isValid() ? 0 : static_cast<int>(listing_.size());
}

int CodeListingModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(listing_.fields.size());
}

// A view column is looked up in fields to find the field it shows, so column numbers must not be
// used as field numbers.
QVariant CodeListingModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return fromGbk(listing_.rows.text(static_cast<std::size_t>(index.row()),
                                    listing_.fields[static_cast<std::size_t>(index.column())]));
}

// Captions are UTF-8 and are converted as such, unlike the cells, which are GBK. The constructor
// of CodeListing reads one caption per field unchecked, so captions must not be shorter than
// fields.
QVariant CodeListingModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(listing_.captions.size()))
    return {};
  return QString::fromStdString(listing_.captions[static_cast<std::size_t>(section)]);
}

CodeListing::CodeListing(AppContext& ctx, codes::Listing listing, ListingPrinter printer,
                         QWidget* parent)
    : Screen(parent),
      ctx_(ctx),
      printer_(printer ? std::move(printer) : ListingPrinter(printToSettingsPrinter)),
      model_(new CodeListingModel(std::move(listing), this)),
      grid_(new QTableView(this)) {
  setWindowTitle(QString::fromUtf8(codes::kListingTitle));
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
  setUserClosable(true);

  grid_->setModel(model_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setWordWrap(false);
  grid_->setTextElideMode(Qt::ElideNone);
  grid_->verticalHeader()->hide();
  // Fixed row heights and column widths from the field widths: nothing measures every row.
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
  const QFontMetrics fm = grid_->fontMetrics();
  const QFontMetrics hm = grid_->horizontalHeader()->fontMetrics();
  const codes::Listing& l = model_->listing();
  for (std::size_t c = 0; c < l.fields.size(); ++c) {
    // One digit's width per byte and one to spare: with digits 7 pixels wide, a 10-byte field gets
    // 7 * 11 + 14 = 91 pixels, unless its heading needs more.
    const int bytes = l.rows.structure().field(l.fields[c]).width;
    // Wide enough for the field's whole width: no code or name is cut.
    const int cell = fm.horizontalAdvance(QLatin1Char('0')) * (bytes + 1) + 14;
    const int head = hm.horizontalAdvance(QString::fromStdString(l.captions[c])) + 20;
    grid_->setColumnWidth(static_cast<int>(c), qMax(cell, head));
  }
  // Puts a cursor on the first row, so closing at once still hands over a row. In an empty listing
  // finish finds no valid index and passes no cursor.
  if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
  // Keys go to whichever widget has the focus, so both the grid and the window around it are
  // watched.
  grid_->installEventFilter(this);
  installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
  // Bound to the signal and not to the keys, so the close box gets the same finish, with byCtrlQ_
  // still false.
  connect(this, &Screen::closed, this, &CodeListing::finish);
}

// Accepting a ShortcutOverride makes Qt deliver the key as a plain key press, which then comes
// through here again. Only that press closes the window, so one keystroke leaves once.
bool CodeListing::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (isEscape(k) || isCtrlQ(k)) {
      // Claim the key before any shortcut of the main window takes it.
      event->accept();
      if (event->type() == QEvent::KeyPress) leave(isCtrlQ(k));
      return true;
    }
  }
  return Screen::eventFilter(watched, event);
}

// The flag is set before closing because finish, run by the closed signal, reads it.
void CodeListing::leave(bool byCtrlQ) {
  byCtrlQ_ = byCtrlQ;
  closeScreen();
}

// Runs once however often closed is emitted; a second pass would hand over and print again.
void CodeListing::finish() {
  if (finished_) return;
  finished_ = true;
  std::optional<std::size_t> cursor;
  const QModelIndex at = grid_->currentIndex();
  if (at.isValid()) cursor = static_cast<std::size_t>(at.row());
  std::optional<print::Listing> toPrint;
  std::string notice;
  runOperation(ctx_, [&](Operation&) {
    const codes::Listing& l = model_->listing();
    notice = codes::unprintedNotice(l, byCtrlQ_);
    // When closeListing returns false, toPrint stays empty, and that is how the code below knows
    // there is nothing to print.
    if (!codes::closeListing(ctx_.installation, l, cursor, byCtrlQ_)) return;
    toPrint = codes::printedListing(l);
    const auto& options = l.view->options;
    // The caption of the chosen option replaces the title; an option number out of range keeps the
    // one printedListing gave.
    if (l.option >= 0 && l.option < static_cast<int>(options.size()))
      toPrint->title = options[static_cast<std::size_t>(l.option)].caption;
  });
  if (!toPrint) {
    if (!notice.empty()) ctx_.dialogs.information(fromUtf8(notice));
    ctx_.lock.clear();
    return;
  }
  // The window is still closing here: the preview opens once it has gone.
  AppContext& ctx = ctx_;
  // The timer's context is qApp, since a context of this would cancel the call once the window is
  // deleted. For the same reason the printer is copied and the listing moved into the lambda; ctx
  // is held by reference and must outlive the call. The lock stays set until the printing step
  // returns.
  QTimer::singleShot(0, qApp, [&ctx, printer = printer_, listing = std::move(*toPrint)] {
    runOperation(ctx, [&](Operation&) { printer(ctx, listing); });
    ctx.lock.clear();
  });
}

// ---- the view screen ----

CodeViewScreen::CodeViewScreen(AppContext& ctx, const codes::CodeViewDesc& view,
                               std::vector<codes::ProvinceChoice> provinces, QWidget* parent)
    : Screen(parent),
      ctx_(ctx),
      view_(view),
      choices_(std::move(provinces)),
      provinces_(new QComboBox(this)),
      options_(new QButtonGroup(this)),
      ok_(new QPushButton(QStringLiteral("确定(&Y)"), this)),
      back_(new QPushButton(QStringLiteral("返回(&R)"), this)) {
  setWindowTitle(QString::fromUtf8(codes::kViewTitle));
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 20, 28, 20);
  layout->setSpacing(12);

  auto* provinceRow = new QHBoxLayout;
  provinceRow->addWidget(new QLabel(QStringLiteral("请选择要查看的省市:"), this));
  provinces_->setEditable(false);
  provinces_->setMinimumWidth(200);
  provinces_->setObjectName(QStringLiteral("province"));
  // Items are added in the order of choices_, so an index in the box is also an index into
  // choices_; confirm and the handler below rely on it.
  for (const codes::ProvinceChoice& c : choices_)
    provinces_->addItem(fromGbk(c.name), fromGbk(c.code));
  provinceRow->addWidget(provinces_);
  provinceRow->addStretch();
  layout->addLayout(provinceRow);
  // Set before the signal is connected, so restoring the earlier choice is not itself remembered
  // as a new one.
  if (!choices_.empty())
    provinces_->setCurrentIndex(static_cast<int>(rememberedProvince().startIndex(choices_)));
  connect(provinces_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0 && i < static_cast<int>(choices_.size()))
      rememberedProvince().remember(choices_[static_cast<std::size_t>(i)].name);
  });

  auto* group = new QGroupBox(this);
  auto* optionsLayout = new QVBoxLayout(group);
  // The button's id is the option's index, which confirm reads back as the option number.
  for (std::size_t i = 0; i < view.options.size(); ++i) {
    auto* b = new QRadioButton(QString::fromStdString(view.options[i].caption), group);
    options_->addButton(b, static_cast<int>(i));
    optionsLayout->addWidget(b);
  }
  if (QAbstractButton* first = options_->button(0)) first->setChecked(true);
  layout->addWidget(group);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_->setObjectName(QStringLiteral("ok"));
  back_->setObjectName(QStringLiteral("back"));
  ok_->setMinimumWidth(90);
  back_->setMinimumWidth(90);
  buttons->addWidget(ok_);
  buttons->addSpacing(24);
  buttons->addWidget(back_);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &CodeViewScreen::confirm);
  connect(back_, &QPushButton::clicked, this, &CodeViewScreen::goBack);

  // The size is fixed from what adjustSize worked out, so it must run first, after all rows are in
  // the layout.
  adjustSize();
  setFixedSize(qMax(width(), 420), height());
}

// Null when the view has no option of that number.
QRadioButton* CodeViewScreen::optionButton(int option) const {
  return qobject_cast<QRadioButton*>(options_->button(option));
}

void CodeViewScreen::confirm() {
  // An empty province list gives index -1, and the code for all provinces is used. Likewise
  // checkedId is -1 when no button is checked, and option 0 is taken.
  const int at = provinces_->currentIndex();
  const std::string code = at >= 0 && at < static_cast<int>(choices_.size())
                               ? choices_[static_cast<std::size_t>(at)].code
                               : std::string(codes::kAllProvincesCode);
  const int option = qMax(0, options_->checkedId());
  // The screen is gone before the listing shows; what the listing needs is taken first.
  AppContext& ctx = ctx_;
  const codes::CodeViewDesc& view = view_;
  ListingPrinter printer = printer_;
  closeScreen();
  runOperation(ctx, [&](Operation&) {
    codes::Listing listing = codes::makeListing(ctx.installation, view, option, code);
    showListing(ctx, new CodeListing(ctx, std::move(listing), std::move(printer)));
  });
}

void CodeViewScreen::goBack() {
  closeScreen();
  if (view_.returnErasesScratch)
    runOperation(ctx_, [&](Operation&) { codes::eraseScratch(ctx_.installation); });
  // No listing will follow to clear the lock, so it is done here.
  ctx_.lock.clear();
}

void CodeViewScreen::open(AppContext& ctx, const codes::CodeViewDesc& view) {
  std::vector<codes::ProvinceChoice> provinces = codes::provinceChoices(ctx.installation);
  showScreen(ctx, new CodeViewScreen(ctx, view, std::move(provinces)), Frame::CaptionOnly);
}

void registerCodeViews(Registry& registry) {
  // The handler keeps a reference to the descriptor, so the list behind codeViews must live as
  // long as the registry.
  for (const codes::CodeViewDesc& view : codes::codeViews())
    registry.add(view.action, [&view](AppContext& ctx) { CodeViewScreen::open(ctx, view); });
}

}  // namespace velm::app
