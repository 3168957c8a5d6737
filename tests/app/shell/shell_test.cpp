/*
 * Drives a real Shell over a temporary installation folder, with scripted dialogs that record
 * messages instead of waiting for a user. The ShellTest fixture starts the shell; its tests then
 * click the edition choice or the exit screen and compare caption, picture, lock and open
 * sub-windows with what should follow. Control runs from a button through the shell to a set-up
 * callback or a notice, and back to the edition choice after a notice, a failure or a cancelled
 * exit. Screens close and open again along the way, so their pointers have to be fetched anew
 * after such a step.
 */
#include "app/shell/shell.h"
#include "app/shell/wiring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/app_test_support.h"
#include "app/ui/dialogs.h"
#include "core/base/error.h"

namespace velm::app {
namespace {

// Receives the URLs the program asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

// Hands a test a shell that has already started. A test about a start that fails has to build its
// own shell, as the first one below does.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = std::make_unique<Shell>(model::Installation(root.path()), dialogs);
    // A fatal failure here keeps the test body from running, so the bodies can use the main window
    // without checking it first.
    ASSERT_TRUE(shell->start());
  }

  MainWindow& window() { return *shell->mainWindow(); }
  // A QMdiSubWindow is the parent of the widget it holds. The cast gives null for a screen that
  // sits elsewhere, but screen itself is dereferenced and must not be null.
  QMdiSubWindow* frameOf(QWidget* screen) {
    return qobject_cast<QMdiSubWindow*>(screen->parentWidget());
  }

  // Members are destroyed in reverse order, so the shell goes while its dialogs and its folder
  // still exist. Keep shell last.
  test::TempRoot root;
  ScriptedDialogs dialogs;
  std::unique_ptr<Shell> shell;
};

TEST(Shell, StartStopsWithAMessageWhenTheInstallationCannotBeMade) {
  test::TempRoot tmp;
  // A plain file takes the place of a parent folder, so no directory can be made beneath it and
  // start() has to fail.
  QFile blocker(tmp.qpath() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ScriptedDialogs dialogs;
  Shell shell(model::Installation(tmp.path() / "file" / "Velmarcorine"), dialogs);
  EXPECT_FALSE(shell.start());
  EXPECT_FALSE(shell.mainWindow());
  // Asserted rather than expected, because the next check indexes the first entry.
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::Warning);
}

TEST_F(ShellTest, StartShowsTheMainWindowAndTheEditionChoiceCentred) {
  EXPECT_EQ(window().windowTitle(), "Velmarcorine");
  EXPECT_TRUE(window().isVisible());
  EXPECT_TRUE(window().windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(window().windowIcon().isNull());
  EXPECT_FALSE(window().menuBar()->isVisible());
  EXPECT_EQ(window().picture(), "graphics\\aaaa.gif");
  EXPECT_TRUE(shell->lock().isSet());
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.texts().join('|').toStdString();
  for (const char* folder : {"temp", "接收", "上报", "xls", "上年数据"})
    EXPECT_TRUE(std::filesystem::is_directory(root.path() / folder)) << folder;

  EditionChoice* choice = shell->editionChoice();
  ASSERT_TRUE(choice);
  QMdiSubWindow* frame = frameOf(choice);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(frame->size(), QSize(720, 440));
  // Sub-windows are children of the workspace's viewport, so both rectangles use the same
  // coordinates.
  const QRect area = window().workspace()->viewport()->rect();
  // Whole-pixel rounding can put the centres one apart. In a viewport 1001 wide the centre is 500,
  // while a frame 720 wide placed at x 140 spans 140 to 859 and has its centre at 499.
  EXPECT_LE(std::abs(frame->geometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(frame->geometry().center().y() - area.center().y()), 1);
  for (QPushButton* b : {choice->schoolButton(), choice->trainingButton(), choice->exitButton()})
    EXPECT_FALSE(b->icon().isNull());
}

TEST_F(ShellTest, NeitherTheMainWindowNorTheChoiceCanBeClosedByTheUser) {
  EXPECT_FALSE(window().close());
  EXPECT_TRUE(window().isVisible());
  QMdiSubWindow* frame = frameOf(shell->editionChoice());
  EXPECT_FALSE(frame->close());  // what Ctrl+F4 would do
  ASSERT_TRUE(shell->editionChoice());
  EXPECT_TRUE(shell->editionChoice()->isVisible());
}

TEST_F(ShellTest, AnEditionButtonSetsTheCaptionAndOpensThatSetup) {
  struct Case {
    // Points to the getter, not to a button, because the buttons belong to a choice screen that is
    // closed and replaced in each round.
    QPushButton* (EditionChoice::*button)() const;
    const char* caption;
    const char* notice;
    const char* idlePicture;  // the edition's background
  } cases[] = {
      {&EditionChoice::schoolButton, "Scolvane", "学校版设定窗口尚未提供", "graphics\\aaaa.gif"},
      {&EditionChoice::trainingButton, "Trevindal", "培训机构版设定窗口尚未提供",
       "graphics\\aaaazp.gif"},
  };
  for (const Case& c : cases) {
    dialogs.clear();
    QString captionAtNotice, pictureAtNotice;
    // Starts at the failing value, so a hook that did not run cannot pass for a closed choice.
    bool choiceOpenAtNotice = true;
    // Samples the shell while the notice is up. Once mouseClick returns, the shell is back at the
    // choice and shows the neutral picture again, so a later look would miss the edition's state.
    dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
      captionAtNotice = window().windowTitle();
      pictureAtNotice = window().shownPicture();
      choiceOpenAtNotice = shell->editionChoice() != nullptr;
    };
    QTest::mouseClick((shell->editionChoice()->*c.button)(), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1u) << c.caption;
    EXPECT_TRUE(dialogs.showed(c.notice)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(captionAtNotice, c.caption);
    EXPECT_EQ(pictureAtNotice, c.idlePicture);
    EXPECT_EQ(window().picture(), "graphics\\aaaa.gif");
    EXPECT_FALSE(choiceOpenAtNotice) << "the choice closes before the set-up opens";
    // Standing in for the set-up screen, the notice leads back to the edition choice, which
    // belongs to neither edition.
    EXPECT_TRUE(shell->editionChoice());
    EXPECT_EQ(window().shownPicture(), "graphics\\aaaa.gif") << c.caption;
  }
}

TEST_F(ShellTest, BackAtTheEditionChoiceNoMenuBarIsShown) {
  wire(*shell);
  QTest::mouseClick(shell->editionChoice()->schoolButton(), Qt::LeftButton);
  shell->installMenuBar("velm");
  QCoreApplication::processEvents();
  // Asserted first, so that the last check cannot pass merely because the bar was not shown at
  // all.
  ASSERT_TRUE(window().menuBar()->isVisible());
  shell->showEditionChoice();
  EXPECT_FALSE(window().menuBar()->isVisible());
}

TEST_F(ShellTest, TheSetupScreenReplacesTheNotice) {
  int opened = 0;
  // Runs inside the click below, when caption and lock must already be in place. The counter
  // proves that the expectations in here were reached, and reached once.
  shell->setSchoolSetup([&](AppContext& ctx) {
    ++opened;
    EXPECT_EQ(ctx.mainWindow->windowTitle(), "Scolvane");
    EXPECT_TRUE(ctx.lock.isSet());
  });
  QTest::mouseClick(shell->editionChoice()->schoolButton(), Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(dialogs.shown().empty());
  // A set-up that returns normally leaves the choice closed; the way back is taken after the
  // notice or an error.
  EXPECT_FALSE(shell->editionChoice());
}

TEST_F(ShellTest, ASetupThatFailsToOpenLeadsBackToTheChoice) {
  // The error must not escape through the click handler: its text becomes the message, and the
  // lock stays set because the user is still choosing an edition.
  shell->setTrainingSetup([](AppContext&) { throw velm::Error("local\\flagzp1.dbf 无法读取"); });
  QTest::mouseClick(shell->editionChoice()->trainingButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("local\\flagzp1.dbf 无法读取"));
  EXPECT_TRUE(shell->editionChoice());
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(ShellTest, ExitThenCancelKeepsTheEditionChoiceWorking) {
  QTest::mouseClick(shell->editionChoice()->exitButton(), Qt::LeftButton);
  ExitScreen* exit = shell->exitScreen();
  ASSERT_TRUE(exit);
  QMdiSubWindow* frame = frameOf(exit);
  EXPECT_EQ(frame->windowTitle(), "Velmarcorine");
  EXPECT_FALSE(frame->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(exit->confirmButton()->text(), "确定[&Y]");
  EXPECT_EQ(exit->cancelButton()->text(), "放弃[&N]");
  EXPECT_TRUE(shell->editionChoice()->isVisible()) << "the choice stays open behind";

  // Using the choice behind leaves the exit screen in front; a second exit click brings the same
  // screen forward instead of another one.
  window().workspace()->setActiveSubWindow(frameOf(shell->editionChoice()));
  // In stacking order the last entry is the topmost, so the exit frame stays above the choice
  // although the choice was just activated.
  EXPECT_EQ(window().workspace()->subWindowList(QMdiArea::StackingOrder).last(), frame);
  QTest::mouseClick(shell->editionChoice()->exitButton(), Qt::LeftButton);
  EXPECT_EQ(shell->exitScreen(), exit);
  // The choice and one exit screen; a third entry would mean that the second click had opened
  // another.
  EXPECT_EQ(window().workspace()->subWindowList().size(), 2);

  QTest::mouseClick(exit->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(shell->exitScreen());
  ASSERT_TRUE(shell->editionChoice());
  QTest::mouseClick(shell->editionChoice()->schoolButton(), Qt::LeftButton);
  EXPECT_EQ(window().windowTitle(), "Scolvane");
}

TEST_F(ShellTest, TheAccessKeysAnswerTheExitScreen) {
  window().activateWindow();
  // QApplication::focusWidget() needs an active window to name a receiver for the keys sent below.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  // N alone and Alt+N must both press the cancel button. Each round opens a new exit screen, since
  // the round before has closed its own.
  for (Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::AltModifier}) {
    shell->showExitScreen();
    ASSERT_TRUE(shell->exitScreen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, modifier);
    // An access key animates the click, which lands a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell->exitScreen(); }, 2000))
        << "modifier " << modifier;
  }
  EXPECT_TRUE(shell->editionChoice());
}

TEST_F(ShellTest, ExitThenConfirmEndsTheEventLoop) {
  QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
  // The zero timer fires once exec() below is running, so the confirm button has an event loop to
  // end.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(shell->editionChoice()->exitButton(), Qt::LeftButton);
    QTest::mouseClick(shell->exitScreen()->confirmButton(), Qt::LeftButton);
  });
  // In case it does not end. The timer goes with the test: fired later, outside the loop, its
  // exit would make every later event loop of the run return at once.
  QTimer stop;
  stop.setSingleShot(true);
  // The code 99 tells a timeout from a normal quit: exec() would return it and fail the comparison
  // with 0.
  QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  stop.start(5000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(aboutToQuit.count(), 1);
}

TEST_F(ShellTest, TheLogoSlidesInThenAlternatesEverySecond) {
  EditionChoice* choice = shell->editionChoice();
  EXPECT_TRUE(choice->logoTimer()->isActive());
  EXPECT_EQ(choice->logoTimer()->interval(), 1000);
  EXPECT_EQ(choice->logo()->x(), EditionChoice::kLogoStart);
  EXPECT_EQ(choice->logoPicture(), "graphics\\e标.gif");

  const QString front = "graphics\\e标.gif", back = "graphics\\ostrel标.gif";
  struct Tick {
    int x;
    QString picture;
  };
  // The slide shows the back picture from its first tick and moves 10 to the left down to 271.
  // Three rounds of 281 with the front picture and 271 with the back one, six ticks in all, then
  // show that it has settled into alternating.
  std::vector<Tick> expected;
  for (int x = EditionChoice::kLogoStart - 10; x >= 271; x -= 10) expected.push_back({x, back});
  for (int i = 0; i < 3; ++i) {
    expected.push_back({281, front});
    expected.push_back({271, back});
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Steps are called directly and no events are processed in between, so the running timer
    // cannot add a tick of its own.
    choice->stepLogo();
    EXPECT_EQ(choice->logo()->x(), expected[i].x) << "tick " << i + 1;
    EXPECT_EQ(choice->logoPicture(), expected[i].picture) << "tick " << i + 1;
    EXPECT_FALSE(choice->logo()->pixmap().isNull());
  }
}

}  // namespace
}  // namespace velm::app

#include "shell_test.moc"
