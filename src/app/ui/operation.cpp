/*
 * Runs a piece of work and turns an exception into clean-up and a warning, so callers get a bool.
 * run() calls the body and, on an exception, passes the message to fail(), which runs the
 * clean-ups registered through onFailure(), clears the menu lock and shows the message.
 */
#include "app/ui/operation.h"

#include <QMdiArea>
#include <QtGlobal>
#include <exception>

#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/window_host.h"
#include "core/base/error.h"

namespace velm::app {

void Operation::onFailure(std::function<void()> cleanup) {
  cleanups_.push_back(std::move(cleanup));
}

bool Operation::run(const std::function<void(Operation&)>& body) {
  failure_.clear();
  cleanups_.clear();
  try {
    body(*this);
    // Clean-ups are for failure only; after success they are dropped without being run.
    cleanups_.clear();
    return true;
  } catch (const std::exception& e) {
    fail(QString::fromStdString(inst_ ? inst_->shownFailure(e) : failureText(e)));
  } catch (...) {
    fail(QStringLiteral("发生未知错误，操作已中止。"));
  }
  return false;
}

void Operation::fail(QString message) {
  // Clean-up runs newest first, as unwinding would; a clean-up that fails itself is reported
  // with the original failure rather than hiding it.
  std::vector<std::function<void()>> cleanups;
  // Swapped out first, so a clean-up that calls onFailure() does not alter the vector being
  // walked.
  cleanups.swap(cleanups_);
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) {
    try {
      (*it)();
    } catch (const std::exception& e) {
      message += QLatin1Char('\n') +
                 QString::fromStdString(inst_ ? inst_->shownFailure(e) : failureText(e));
    } catch (...) {
      message += QStringLiteral("\n清理时发生未知错误。");
    }
  }
  lock_.clear();
  failure_ = message;
  qWarning("operation failed: %s", qUtf8Printable(message));
  dialogs_.warning(message);
}

bool runOperation(AppContext& ctx, const std::function<void(Operation&)>& body) {
  Operation op(ctx.dialogs, ctx.lock, ctx.installation);
  return op.run([&](Operation& o) {
    // Registered before the body and therefore run last: if the body adds A and B, the order is B,
    // A, picture.
    if (WindowHost* w = ctx.mainWindow) o.onFailure([w] { w->showRestingPicture(); });
    body(o);
  });
}

}  // namespace velm::app
