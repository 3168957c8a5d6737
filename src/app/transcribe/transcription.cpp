#include "transcribe/transcription.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text.h"
#include "model/flags.h"
#include "ui/report_viewer.h"
#include "transcribe/members.h"
#include "transcribe/transcribe.h"
#include "ui/app_context.h"
#include "ui/batch.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"
#include "ui/operation.h"
#include "ui/printing.h"
#include "ui/registry.h"

namespace velm::app {

namespace {
const QString kWaitText = QStringLiteral("正在进行综表过录,请稍候...");

bool schoolLevel(const AppContext& ctx) {
  return text::trim(model::readFlag(ctx.installation, "flag1", "level1")) == "5";
}

// A member by its program name: wait window, the member alone, then xxerr3.
void runMember(AppContext& ctx, const std::string& code) {
  bool ok = runOperation(ctx, [&](Operation&) {
    runSteps(ctx, QString(), kWaitText,
             {{QString(), [&](model::RunContext& run) { transcribe::transcribeOne(run, code, true); }}});
  });
  // The lock stays set until the user leaves the viewer.
  if (ok) ReportViewer::open(ctx, model::Viewer::Xxerr3);
}
}  // namespace

TranscriptionLevelScreen::TranscriptionLevelScreen(AppContext& ctx) : ctx_(ctx) {
  setObjectName(QStringLiteral("gllevel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 20, 28, 20);
  layout->setSpacing(12);
  layout->addWidget(new QLabel(QStringLiteral("请选择过录级别："), this));
  const struct {
    const char* caption;
    const char* name;
    const char* level;  // nullptr: writes nothing
  } buttons[] = {{"按省级码过录(&P)", "province", "2"},
                 {"按地级码过录(&D)", "prefecture", "3"},
                 {"按县级码过录(&C)", "county", "4"},
                 {"放弃[&N]", "cancel", nullptr}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
    button->setObjectName(QString::fromUtf8(b.name));
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, level = b.level] { choose(level); });
  }
}

void TranscriptionLevelScreen::choose(const char* level) {
  AppContext& ctx = ctx_;
  closeScreen();
  runOperation(ctx, [&](Operation&) {
    if (level) model::writeFlags(ctx.installation, "flag1", {{"gllevel", level}});
  });
  ctx.lock.clear();
}

TranscriptionChoiceScreen::TranscriptionChoiceScreen(AppContext& ctx) : ctx_(ctx) {
  setWindowTitle(QStringLiteral("综表过录"));
  setObjectName(QStringLiteral("glz1"));
  auto* prompt = new QLabel(QStringLiteral("请选择要对哪一张综表进行过录："), this);
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("list"));
  list_->setFont(listingFont());
  for (const transcribe::Member& m : transcribe::members())
    list_->addItem(QString::fromStdString(transcribe::listEntry(m)), QString::fromStdString(m.code));
  list_->setCurrentIndex(-1);  // nothing chosen at the start
  list_->setMaxVisibleItems(20);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  prompt->setBuddy(list_);
  run_ = new QPushButton(QStringLiteral("过录(&C)"), this);
  run_->setObjectName(QStringLiteral("run"));
  back_ = new QPushButton(QStringLiteral("返回(&X)"), this);
  back_->setObjectName(QStringLiteral("back"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(14);
  layout->addWidget(prompt);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(run_);
  buttons->addSpacing(30);
  buttons->addWidget(back_);
  buttons->addStretch();
  layout->addLayout(buttons);
  setFocusProxy(list_);
  connect(run_, &QPushButton::clicked, this, &TranscriptionChoiceScreen::runChosen);
  connect(back_, &QPushButton::clicked, this, &TranscriptionChoiceScreen::back);
}

void TranscriptionChoiceScreen::runChosen() {
  const int i = list_->currentIndex();
  if (i < 0) {
    ctx_.dialogs.information(QStringLiteral("请选择表！"));
    return;
  }
  // The table code is the entry's first seven bytes without blanks.
  const std::string code(text::trim(text::cut(list_->itemText(i).toStdString(), 7)));
  if (schoolLevel(ctx_)) {
    ctx_.dialogs.warning(QStringLiteral("学校级没有此功能！"));
    return;
  }
  AppContext& ctx = ctx_;
  closeScreen();
  Registry::instance().open("ggl" + code, ctx);
}

void TranscriptionChoiceScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

void runAllTranscriptions(AppContext& ctx) {
  ReportBatch batch;
  batch.title = text::fromUtf8("[综表过录表生成报告]");
  batch.waitText = kWaitText;
  batch.viewer = model::Viewer::Xxerr3;
  if (schoolLevel(ctx)) {
    batch.steps.push_back({QString(), [](model::RunContext& run) {
                             run.report().blank();
                             run.report().addUtf8("学校级用户没有此功能！");
                           }});
  } else {
    batch.picture = QStringLiteral("graphics\\gggg.gif");
    batch.steps.push_back({QString(), [](model::RunContext& run) { transcribe::transcribeAll(run); }});
  }
  runReportBatch(ctx, batch);
}

void registerTranscribe(Registry& r) {
  r.add("gllevel", [](AppContext& ctx) { showScreen(ctx, new TranscriptionLevelScreen(ctx), Frame::None); });
  r.add("glz1", [](AppContext& ctx) { showScreen(ctx, new TranscriptionChoiceScreen(ctx), Frame::CaptionOnly); });
  r.add("glzall", [](AppContext& ctx) { runAllTranscriptions(ctx); });
  // The fixed program names of the members.
  for (const transcribe::Member& m : transcribe::members())
    r.add("ggl" + m.code, [code = m.code](AppContext& ctx) { runMember(ctx, code); });
}

}  // namespace velm::app
