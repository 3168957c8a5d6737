#include "app/shell/main_window.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <algorithm>

#include "app/ui/pictures.h"
#include "core/model/shipped.h"

namespace velm::app {

// The caption each operation picture stands for, written under the product name.
struct PictureCaption {
  const char* stem;
  const char16_t* caption;
  bool waiting;  // a batch runs: "请稍候……" follows
};
constexpr PictureCaption kCaptions[] = {
    {"aaaa", u"中等职业教育统计", false}, {"aaaazp", u"培训机构统计", false},
    {"cccc", u"数据校验", true},          {"codechec", u"代码校验", true},
    {"wzx", u"数据完整性检测", true},     {"jbqk", u"基本情况生成", true},
    {"kkkk", u"数据汇总", true},          {"gggg", u"过录表生成", true},
    {"dddd", u"基表迭加", true},          {"duizhao", u"与上年数据对照", true},
};

// The workspace paints its picture scaled to cover it, centred and cut at the edges that do not
// fit, so the picture is never distorted. Over it stand the product name and the picture's
// caption: in the upper part while no screen is open, else in the free band above or below the
// screens, and not at all where a screen would cut them.
class Workspace : public QMdiArea {
 public:
  explicit Workspace(QWidget* parent) : QMdiArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->installEventFilter(this);
  }

  // `written`: whether the name and caption go over this picture.
  void setPicture(QPixmap picture, const QString& file, bool written) {
    picture_ = std::move(picture);
    written_ = written;
    caption_.clear();
    note_.clear();
    const QString stem = QFileInfo(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')))
                             .completeBaseName()
                             .toLower();
    for (const PictureCaption& c : kCaptions)
      if (stem == QLatin1String(c.stem)) {
        caption_ = QString::fromUtf16(c.caption);
        if (c.waiting) note_ = QStringLiteral("请稍候……");
      }
    rescale();
    viewport()->update();
  }

  void setMarkShown(bool shown) {
    markShown_ = shown;
    viewport()->update();
  }

  // Where the name and caption stand now; empty while screens leave them no whole place.
  QRect markRect() const {
    const QRect room = viewport()->rect();
    if (!markShown_ || !written_) return {};
    const int nameSize = std::clamp(room.height() / 14, 28, 72);
    const QSize mark = markSize(nameSize);
    if (room.isEmpty() || mark.width() > room.width()) return {};
    auto at = [&](int top) { return QRect(QPoint((room.width() - mark.width()) / 2, top), mark); };
    QRect screens;
    for (QMdiSubWindow* sub : subWindowList())
      if (sub->isVisible()) screens |= sub->geometry();
    // With no screen open they stand high, clear of the wait window in the middle.
    if (screens.isEmpty()) return at(room.height() * 14 / 100);
    const int margin = nameSize / 3;
    const int above = screens.top(), below = room.height() - screens.bottom() - 1;
    if (above >= below && above >= mark.height() + 2 * margin)
      return at((above - mark.height()) / 2);
    if (below >= mark.height() + 2 * margin)
      return at(screens.bottom() + 1 + (below - mark.height()) / 2);
    return {};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QMdiArea::resizeEvent(event);
    rescale();
  }

  void paintEvent(QPaintEvent* event) override {
    QMdiArea::paintEvent(event);
    const QRect where = markRect();
    if (where.isEmpty()) return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::TextAntialiasing);
    const int nameSize = std::clamp(viewport()->height() / 14, 28, 72);
    const QColor ink(38, 66, 104);
    int y = where.top();
    auto line = [&](const QString& text, int pixels, const QColor& colour) {
      if (text.isEmpty()) return;
      QFont f = font();
      f.setPixelSize(pixels);
      p.setFont(f);
      p.setPen(colour);
      const int h = QFontMetrics(f).height();
      p.drawText(QRect(where.left(), y, where.width(), h), Qt::AlignCenter, text);
      y += h;
    };
    line(QStringLiteral("Velmarcorine"), nameSize, ink);
    y += nameSize / 6;
    p.setPen(QPen(QColor(ink.red(), ink.green(), ink.blue(), 110), 2));
    p.drawLine(where.center().x() - where.width() / 3, y, where.center().x() + where.width() / 3,
               y);
    y += nameSize / 4;
    line(caption_, nameSize / 2, ink);
    line(note_, nameSize / 3, QColor(ink.red(), ink.green(), ink.blue(), 170));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Screens coming, going, moving or changing size move the name and caption.
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (watched == viewport())
          static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        viewport()->update();
        break;
      case QEvent::ChildRemoved:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        viewport()->update();
        break;
      default:
        break;
    }
    return QMdiArea::eventFilter(watched, event);
  }

 private:
  QSize markSize(int nameSize) const {
    QFont big = font(), mid = font(), small = font();
    big.setPixelSize(nameSize);
    mid.setPixelSize(nameSize / 2);
    small.setPixelSize(nameSize / 3);
    int w = QFontMetrics(big).horizontalAdvance(QStringLiteral("Velmarcorine")) * 3 / 2;
    int h = QFontMetrics(big).height() + nameSize / 6 + nameSize / 4;
    if (!caption_.isEmpty()) {
      w = std::max(w, QFontMetrics(mid).horizontalAdvance(caption_) + nameSize);
      h += QFontMetrics(mid).height();
    }
    if (!note_.isEmpty()) h += QFontMetrics(small).height();
    return {w, h};
  }

  void rescale() {
    const QSize size = viewport()->size();
    if (picture_.isNull() || size.isEmpty()) {
      setBackground(palette().brush(QPalette::Window));
      return;
    }
    QPixmap scaled =
        picture_.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap canvas(size);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
                 scaled);
    p.end();
    setBackground(QBrush(canvas));
  }

  QPixmap picture_;
  QString caption_;
  QString note_;
  bool markShown_ = true;
  bool written_ = true;
};

// The name and caption are written over the pictures as shipped (and over the plain background
// of a missing one) only: a picture of the installation's own, or one of an older release, may
// carry words of its own.
static bool writtenOver(const model::Installation& inst, const QString& relative) {
  QFile file(installedFile(inst, relative));
  if (!file.exists()) return true;
  const std::string key =
      QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower().toStdString();
  auto shipped = model::embeddedData().find(key);
  if (shipped == model::embeddedData().end() || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
         shipped->second;
}

QString MainWindow::restingPicture() { return QStringLiteral("graphics\\aaaa.gif"); }

MainWindow::MainWindow(const model::Installation& installation, QWidget* parent)
    : WindowHost(parent), installation_(installation), workspace_(new Workspace(this)) {
  // A close box without effect; the minimize and maximize buttons stay.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setWindowTitle(QStringLiteral("Velmarcorine"));
  setWindowIcon(loadIcon(installation_, QStringLiteral("graphics\\graph07.ico")));
  setCentralWidget(workspace_);
  menuBar()->hide();
  resize(1024, 720);
  showRestingPicture();

  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::ApplicationShortcut);
  connect(help, &QShortcut::activated, this, &MainWindow::helpRequested);
}

QMdiArea* MainWindow::workspace() const { return workspace_; }

QRect MainWindow::wordMark() const { return workspace_->markRect(); }

void MainWindow::setWordMarkShown(bool shown) { workspace_->setMarkShown(shown); }

void MainWindow::setPicture(const QString& relativePath) {
  picture_ = relativePath;
  if (training_ && relativePath.compare(restingPicture(), Qt::CaseInsensitive) == 0) {
    QPixmap own = loadPicture(installation_, QStringLiteral("graphics\\aaaazp.gif"));
    if (!own.isNull()) {
      shown_ = QStringLiteral("graphics\\aaaazp.gif");
      workspace_->setPicture(own, shown_, writtenOver(installation_, shown_));
      return;
    }
  }
  shown_ = relativePath;
  workspace_->setPicture(loadPicture(installation_, relativePath), relativePath,
                         writtenOver(installation_, relativePath));
}

void MainWindow::setTrainingEdition(bool training) {
  training_ = training;
  setPicture(picture_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closePermitted_)
    event->accept();
  else
    event->ignore();
}

}  // namespace velm::app
