/*
 * Runs the small tool windows behind the menu: default printer, file manager, survey year, mail
 * and web link, plus a wait for removable media. The windows are ToolScreens that hold the main
 * window's menus locked while open, so each way out has to both close the screen and clear
 * ctx.lock. Simple tools are free functions that wire lambdas to the buttons; the survey year
 * needs a class because it stores while the user types. waitForRemovableMedia differs from the
 * rest: it blocks its caller in a local event loop and returns a folder, or an empty string when
 * the user gives up.
 */
#include "app/shell/tools.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>

#include "app/shell/main_window.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/printing.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/model/tools.h"

namespace velm::app {
ToolScreen::ToolScreen(AppContext& ctx, const QString& caption, QWidget* parent)
    : Screen(parent), ctx_(ctx) {
  setWindowTitle(caption);
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
}

// The button belongs to the screen but is in no layout yet; the caller places it. The object name
// is the key by which button finds it again.
QPushButton* ToolScreen::addButton(const QString& caption, const QString& objectName) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(objectName);
  b->setMinimumSize(96, 30);
  return b;
}

// Null when no button carries the name, so names must be set on buttons made outside addButton
// too.
QPushButton* ToolScreen::button(const QString& objectName) const {
  return findChild<QPushButton*>(objectName);
}

// The common way out for subclasses. A screen closed without clearing the lock would leave the
// menu pads disabled.
void ToolScreen::finish() {
  closeScreen();
  ctx_.lock.clear();
}

// ---- commdlog --------------------------------------------------------------------------------

void openPrinterSetup(AppContext& ctx) {
  auto* s = new ToolScreen(ctx, QString());
  auto* setup = new QPushButton(QStringLiteral("打印机设置(&P)"), s);
  setup->setObjectName(QStringLiteral("setup"));
  auto* back = new QPushButton(QStringLiteral("返回(&R)"), s);
  back->setObjectName(QStringLiteral("back"));
  auto* layout = new QVBoxLayout(s);
  layout->addWidget(new QLabel(QStringLiteral("设置默认打印机："), s));
  auto* row = new QHBoxLayout;
  row->addWidget(setup);
  row->addWidget(back);
  layout->addLayout(row);
  // The screen is the connection's context, so the handler goes when the screen does. ctx is held
  // by reference and must outlive the screen.
  QObject::connect(setup, &QPushButton::clicked, s, [&ctx] {
    runOperation(ctx, [&](Operation&) {
      QPrinter printer;
      preparePrinterSetup(ctx, printer);
      QPrintDialog dialog(&printer);
      // The dialog only chooses the default printer: its button confirms, it prints nothing.
      for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
          ok->setText(QStringLiteral("确定"));
      // Cancelling the dialog remembers nothing, so the earlier default printer stays.
      if (dialog.exec() == QDialog::Accepted) rememberPrinter(ctx, printer);
      // The tool screen is still open after the dialog, so the menus stay locked until the back
      // button clears them.
      ctx.lock.set();
    });
  });
  QObject::connect(back, &QPushButton::clicked, s, [s, &ctx] {
    s->closeScreen();
    ctx.lock.clear();
  });
  showScreen(ctx, s, Frame::None);
}

// ---- explore ---------------------------------------------------------------------------------

void openExplorer(AppContext& ctx) {
  auto* s = new ToolScreen(ctx, QString());
  auto* explore = new QPushButton(s);
  explore->setObjectName(QStringLiteral("explore"));
  auto* back = new QPushButton(s);
  back->setObjectName(QStringLiteral("back"));
  const std::tuple<QPushButton*, const char*, const char*> pics[] = {
      {explore, "graphics\\explore.gif", "资源管理器"}, {back, "graphics\\return1.gif", "返回"}};
  auto* row = new QHBoxLayout(s);
  for (auto [b, pic, name] : pics) {
    makePictureButton(b, loadPicture(ctx.installation, QString::fromUtf8(pic)),
                      QString::fromUtf8(name));
    row->addWidget(b);
  }
  // Opening the file manager also ends the tool: the screen is closed and the menus freed before
  // the folder is handed to the desktop.
  QObject::connect(explore, &QPushButton::clicked, s, [s, &ctx] {
    ctx.lock.clear();
    s->closeScreen();
    // The desktop's file manager, on the installation folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(ctx.installation.root())));
  });
  QObject::connect(back, &QPushButton::clicked, s, [s, &ctx] {
    ctx.lock.clear();
    s->closeScreen();
  });
  showScreen(ctx, s, Frame::None);
}

// ---- year1 -----------------------------------------------------------------------------------

SurveyYearScreen::SurveyYearScreen(AppContext& ctx, QWidget* parent)
    : ToolScreen(ctx, QStringLiteral("调查年度设定"), parent),
      year_(new QLineEdit(this)),
      next_(new QLineEdit(this)) {
  year_->setObjectName(QStringLiteral("year1"));
  next_->setObjectName(QStringLiteral("year2"));
  // Allows zero to four digits so that the box can be emptied and retyped; confirm is what insists
  // on four.
  auto* digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this);
  year_->setValidator(digits);
  year_->setMaxLength(4);
  // The second year is derived from the first by store and never typed, hence read-only and
  // disabled.
  next_->setReadOnly(true);
  next_->setEnabled(false);
  QString stored = QString::fromStdString(model::readFlag(ctx.installation, "year1", "year1"));
  // Blanks are trimmed because the box holds four characters and confirm counts them: " 2023"
  // would be cut to " 202", while the trimmed text fits whole.
  year_->setText(stored.trimmed());
  next_->setText(QString::fromStdString(model::readFlag(ctx.installation, "year1", "year2")));
  QPushButton* ok = addButton(QStringLiteral("确定(&Y)"), QStringLiteral("ok"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("请输入调查年度"), this), 0, 0);
  grid->addWidget(year_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("学年初"), this), 1, 0);
  grid->addWidget(next_, 1, 1);
  grid->addWidget(ok, 2, 0, 1, 2, Qt::AlignCenter);
  // Fires on Enter or when the box loses focus, so the year is stored and the second box updated
  // before OK is pressed.
  connect(year_, &QLineEdit::editingFinished, this, &SurveyYearScreen::store);
  connect(ok, &QPushButton::clicked, this, &SurveyYearScreen::confirm);
  // Esc leaves without keeping what was typed since the last store.
  setExit([this] {
    // Closing takes the focus from the box, which would emit editingFinished and store the
    // abandoned text, so the connection is cut before finish.
    disconnect(year_, &QLineEdit::editingFinished, this, nullptr);
    finish();
  });
}

void SurveyYearScreen::store() {
  runOperation(ctx_, [&](Operation&) {
    std::string y = year_->text().toStdString();
    model::storeSurveyYear(ctx_.installation, y);
    // Comes after the store, so if that throws, the second box keeps showing the year that belongs
    // to the last stored one.
    next_->setText(QString::fromStdString(model::followingYear(y)));
    ctx_.lock.set();
  });
}

// Refuses a short year and leaves the screen open with the cursor back in the box. The validator
// already keeps typing to digits, so only the length is tested.
void SurveyYearScreen::confirm() {
  if (year_->text().size() != 4) {
    // Four digits make a survey year; an empty box is not kept.
    ctx_.dialogs.information(QStringLiteral("请输入四位数字的调查年度！"));
    year_->setFocus();
    return;
  }
  // Stores once more so that the year is written even if the box has not emitted editingFinished
  // since the last change. It must precede finish, which closes the screen.
  store();
  finish();
}

void openSurveyYear(AppContext& ctx) {
  showScreen(ctx, new SurveyYearScreen(ctx), Frame::CaptionOnly);
}

// ---- se_email --------------------------------------------------------------------------------

void openEmail(AppContext& ctx) {
  // The label names the folder the report has to be sent from, taken from the installation so that
  // it matches where this copy is installed.
  auto* s = new ToolScreen(ctx, QStringLiteral("发送电子邮件"));
  auto* ok = new QPushButton(QStringLiteral("确定(&Y)"), s);
  ok->setObjectName(QStringLiteral("ok"));
  auto* back = new QPushButton(QStringLiteral("返回(&R)"), s);
  back->setObjectName(QStringLiteral("back"));
  auto* layout = new QVBoxLayout(s);
  layout->addWidget(new QLabel(QStringLiteral("注：发送路径必须是'") +
                                   fromUtf8(ctx.installation.location("上报")) +
                                   QStringLiteral("'"),
                               s));
  auto* row = new QHBoxLayout;
  row->addWidget(ok);
  row->addWidget(back);
  layout->addLayout(row);
  // The mail address is opened last, when the screen is gone and the menus are free again, so the
  // user returns from the mail program to a usable main window.
  QObject::connect(ok, &QPushButton::clicked, s, [s, &ctx] {
    s->closeScreen();
    ctx.lock.clear();
    QDesktopServices::openUrl(QUrl(QString::fromStdString(model::reportMailUrl())));
  });
  QObject::connect(back, &QPushButton::clicked, s, [s, &ctx] {
    s->closeScreen();
    ctx.lock.clear();
  });
  showScreen(ctx, s, Frame::CaptionOnly);
}

// ---- hyplink ---------------------------------------------------------------------------------

void openWebLink(AppContext& ctx) {
  // Read once when the screen opens; a link changed in the settings later shows only after
  // reopening. With no link stored, the button below is disabled.
  QString link = QString::fromStdString(
      model::AppSettings(ctx.installation).get(model::AppSettings::kWebLink));
  auto* s = new ToolScreen(ctx, QStringLiteral("超级链接"));
  auto* go = new QPushButton(QStringLiteral("链接到Dorvathine(&L)"), s);
  go->setObjectName(QStringLiteral("link"));
  go->setEnabled(!link.isEmpty());
  auto* back = new QPushButton(QStringLiteral("返回(&R)"), s);
  back->setObjectName(QStringLiteral("back"));
  auto* row = new QHBoxLayout(s);
  row->addWidget(go);
  row->addWidget(back);
  // The link is captured by value because the local string is gone when the button is clicked. The
  // screen stays open, so the link can be followed again and the lock holds until back is pressed.
  QObject::connect(go, &QPushButton::clicked, s, [link] { QDesktopServices::openUrl(QUrl(link)); });
  QObject::connect(back, &QPushButton::clicked, s, [s, &ctx] {
    ctx.lock.clear();
    s->closeScreen();
  });
  showScreen(ctx, s, Frame::CaptionOnly);
}

// ---- waitdisk --------------------------------------------------------------------------------

QString waitForRemovableMedia(AppContext& ctx) {
  // Returns the folder once it can be read, asking for it only if none is stored. Callers must
  // treat an empty result as cancelled, whether the user left the folder dialog or pressed F11.
  model::AppSettings settings(ctx.installation);
  QString folder = QString::fromStdString(settings.get(model::AppSettings::kRemovableFolder));
  if (folder.isEmpty()) {
    folder = ctx.dialogs.chooseFolder(QStringLiteral("请选择移动存储器"), QDir::rootPath());
    if (folder.isEmpty()) return {};
    // Saved before the medium is checked, so the folder is remembered even if the wait that
    // follows is cancelled.
    settings.set(model::AppSettings::kRemovableFolder, folder.toStdString());
    settings.save();
  }
  auto present = [&folder] {
    QDir d(folder);
    return d.exists() && d.isReadable();
  };
  // A folder that is already readable skips the wait window and the event loop altogether.
  if (present()) return folder;
  WaitWindow wait(QStringLiteral("软盘驱动器中无软盘，按 F11 键取消"),
                  ctx.mainWindow ? static_cast<QWidget*>(ctx.mainWindow) : nullptr);
  // There is no progress to measure while waiting, so the bar is hidden and the text stands alone.
  wait.bar()->hide();
  // The local loop keeps the windows painting and the timer and shortcut working while the caller
  // waits. The handlers refer to local variables, which is sound because exec returns before these
  // leave scope.
  QEventLoop loop;
  bool cancelled = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (present()) loop.quit();
  });
  QShortcut f11(QKeySequence(Qt::Key_F11),
                ctx.mainWindow ? static_cast<QWidget*>(ctx.mainWindow) : &wait);
  // Works in whichever window of the program is active; the default context would tie F11 to the
  // window owning the shortcut.
  f11.setContext(Qt::ApplicationShortcut);
  QObject::connect(&f11, &QShortcut::activated, &loop, [&] {
    cancelled = true;
    loop.quit();
  });
  // Looks twice a second, so a medium is noticed at most about half a second after it becomes
  // readable.
  poll.start(500);
  loop.exec();
  // Both handlers end the same loop, so the flag tells them apart: F11 gives an empty string, a
  // found medium the folder.
  return cancelled ? QString() : folder;
}

}  // namespace velm::app
