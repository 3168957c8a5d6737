/*
 * Asks whether to leave the system. Confirming only emits a signal, so ending the program is left
 * to whoever listens, while giving up closes the screen directly. The plain Y and N keys are
 * routed through the two buttons, so keyboard and mouse take the same path.
 */
#include "app/shell/exit_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/ui/pictures.h"

namespace velm::app {

ExitScreen::ExitScreen(const model::Installation& installation, QWidget* parent)
    : Screen(parent),
      background_(loadPicture(installation, QStringLiteral("graphics\\bbbb.gif"))),
      confirm_(new QPushButton(QStringLiteral("确定[&Y]"), this)),
      cancel_(new QPushButton(QStringLiteral("放弃[&N]"), this)) {
  setWindowTitle(QStringLiteral("Velmarcorine"));
  setWindowIcon(loadIcon(installation, QStringLiteral("graphics\\graph07.ico")));

  auto* picture = new QLabel(this);
  picture->setPixmap(
      loadIcon(installation, QStringLiteral("graphics\\graph03.ico")).pixmap(32, 32));
  auto* question = new QLabel(QStringLiteral("退出系统吗？"), this);
  QFont f = question->font();
  // Scaled from the label's own size, so the question stays larger than ordinary text: 10 points
  // become 14.
  f.setPointSizeF(f.pointSizeF() * 1.4);
  question->setFont(f);

  auto* top = new QHBoxLayout;
  top->addStretch();
  top->addWidget(picture);
  top->addSpacing(16);
  top->addWidget(question);
  top->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {confirm_, cancel_}) {
    b->setMinimumSize(96, 32);
    buttons->addWidget(b);
    buttons->addSpacing(12);
  }
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 28, 32, 24);
  layout->addLayout(top);
  layout->addSpacing(24);
  layout->addLayout(buttons);
  setFixedSize(360, 170);

  confirm_->setDefault(true);
  connect(confirm_, &QPushButton::clicked, this, &ExitScreen::confirmed);
  connect(cancel_, &QPushButton::clicked, this, &ExitScreen::closeScreen);
  // The access keys also work without Alt, as in a question box.
  auto* y = new QShortcut(QKeySequence(Qt::Key_Y), this);
  // Limits the key to focus within this screen. The default context covers the whole window, where
  // a Y typed elsewhere would count as an answer.
  y->setContext(Qt::WidgetWithChildrenShortcut);
  // Going through click keeps the button's rules: a disabled button ignores the key.
  connect(y, &QShortcut::activated, confirm_, &QPushButton::click);
  auto* n = new QShortcut(QKeySequence(Qt::Key_N), this);
  n->setContext(Qt::WidgetWithChildrenShortcut);
  connect(n, &QShortcut::activated, cancel_, &QPushButton::click);
}

// Paints the backdrop only; the labels and buttons are child widgets and draw themselves over it.
void ExitScreen::paintEvent(QPaintEvent* /*event*/) { paintBackground(this, background_); }

}  // namespace velm::app
