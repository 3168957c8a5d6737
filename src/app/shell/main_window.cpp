#include "shell/main_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>

#include "ui/pictures.h"

namespace velm::app {

// The workspace paints its picture scaled to cover it, centred and cut at the edges that do not
// fit, so the picture is never distorted.
class Workspace : public QMdiArea {
 public:
  explicit Workspace(QWidget* parent) : QMdiArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }

  void setPicture(QPixmap picture) {
    picture_ = std::move(picture);
    rescale();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QMdiArea::resizeEvent(event);
    rescale();
  }

 private:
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
};

QString MainWindow::restingPicture() { return QStringLiteral("graphics\\aaaa.gif"); }

MainWindow::MainWindow(const model::Installation& installation, QWidget* parent)
    : QMainWindow(parent), installation_(installation), workspace_(new Workspace(this)) {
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

void MainWindow::setPicture(const QString& relativePath) {
  picture_ = relativePath;
  if (training_ && relativePath.compare(restingPicture(), Qt::CaseInsensitive) == 0) {
    QPixmap own = loadPicture(installation_, QStringLiteral("graphics\\aaaazp.gif"));
    if (!own.isNull()) {
      shown_ = QStringLiteral("graphics\\aaaazp.gif");
      workspace_->setPicture(own);
      return;
    }
  }
  shown_ = relativePath;
  workspace_->setPicture(loadPicture(installation_, relativePath));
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
