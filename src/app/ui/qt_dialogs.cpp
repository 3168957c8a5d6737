#include "app/ui/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTranslator>

#include "app/ui/after_modal.h"

namespace velm::app {

bool installQtChinese() {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  static QTranslator* qtbase = nullptr;
  if (qtbase) return true;
  auto* t = new QTranslator(qApp);
  if (!t->load(QStringLiteral("qtbase_zh_CN"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  qtbase = t;
  return true;
}

QWidget* QtDialogs::parent() const {
  if (parent_) return parent_;
  return QApplication::activeWindow();
}

namespace {

// Room beside a caption's text for the window's icon and its buttons.
constexpr int kCaptionRoom = 160;

// A box is never narrower than its caption, however short its text ("完成！").
void fitCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int width = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                        .horizontalAdvance(box.windowTitle()) +
                    kCaptionRoom;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(),
                0, 1, grid->columnCount());
}

// The buttons read as the system names them ("确定", "取消", "是", "否"); Y and N (alone or with
// Alt) still press Yes and No.
void nameButtons(QMessageBox& box) {
  fitCaption(box);
  const struct {
    QMessageBox::StandardButton button;
    const char16_t* text;
    int key;
  } names[] = {{QMessageBox::Ok, u"确定", 0},
               {QMessageBox::Cancel, u"取消", 0},
               {QMessageBox::Yes, u"是", Qt::Key_Y},
               {QMessageBox::No, u"否", Qt::Key_N}};
  for (const auto& n : names) {
    QAbstractButton* b = box.button(n.button);
    if (!b) continue;
    b->setText(QString::fromUtf16(n.text));
    if (n.key) b->setShortcut(QKeySequence(Qt::ALT | Qt::Key(n.key)));
  }
}

}  // namespace

void QtDialogs::information(const QString& text, const QString& boxTitle) {
  QMessageBox box(QMessageBox::Information, boxTitle, text, QMessageBox::Ok, parent());
  nameButtons(box);
  AfterModal after(box.parentWidget());
  box.exec();
}

void QtDialogs::warning(const QString& text, const QString& boxTitle) {
  QMessageBox box(QMessageBox::Warning, boxTitle, text, QMessageBox::Ok, parent());
  nameButtons(box);
  AfterModal after(box.parentWidget());
  box.exec();
}

namespace {

QMessageBox::StandardButton standardButton(Answer a) {
  switch (a) {
    case Answer::Ok:
      return QMessageBox::Ok;
    case Answer::Cancel:
      return QMessageBox::Cancel;
    case Answer::Yes:
      return QMessageBox::Yes;
    case Answer::No:
      return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

}  // namespace

Answer QtDialogs::question(const QString& text, Buttons buttons, Answer defaultAnswer) {
  QMessageBox::StandardButtons set;
  Answer escape = Answer::Cancel;
  switch (buttons) {
    case Buttons::YesNo:
      set = QMessageBox::Yes | QMessageBox::No;
      escape = Answer::No;
      break;
    case Buttons::YesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case Buttons::OkCancel:
      set = QMessageBox::Ok | QMessageBox::Cancel;
      break;
  }
  QMessageBox box(QMessageBox::Question, title(), text, set, parent());
  nameButtons(box);
  box.setDefaultButton(standardButton(defaultAnswer));
  box.setEscapeButton(standardButton(escape));
  AfterModal after(box.parentWidget());
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    default:
      return escape;
  }
}

QString QtDialogs::chooseFolder(const QString& caption, const QString& startFolder) {
  AfterModal after(parent());
  return QFileDialog::getExistingDirectory(parent(), caption.isEmpty() ? title() : caption,
                                           startFolder);
}

}  // namespace velm::app
