#pragma once
// The boundary of an operation. A failure inside it (velm::Error or any standard exception) ends
// that operation, not the program: the clean-up it registered runs (edit buffers reverted,
// tables closed), the menu lock is cleared and the message is shown in "信息窗口".
//
// Qt must never see an exception: every slot that calls into core runs its work through here.
#include <QString>
#include <functional>
#include <vector>

#include "core/model/installation.h"

namespace velm::app {

class Dialogs;
class MenuLock;
struct AppContext;

class Operation {
 public:
  Operation(Dialogs& dialogs, MenuLock& lock) : dialogs_(dialogs), lock_(lock) {}
  // Messages that name a file of the installation show it as "\Velmarcorine\data\zjj21.dbf".
  Operation(Dialogs& dialogs, MenuLock& lock, const model::Installation& inst)
      : dialogs_(dialogs), lock_(lock), inst_(&inst) {}
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Work to undo if the operation fails; run newest first. Dropped when the body completes.
  void onFailure(std::function<void()> cleanup);

  // Runs body. True when it completed; false when it failed and the failure was handled.
  bool run(const std::function<void(Operation&)>& body);

  // The message of the last failure, empty after a success.
  const QString& failure() const { return failure_; }

 private:
  void fail(QString message);

  Dialogs& dialogs_;
  MenuLock& lock_;
  const model::Installation* inst_ = nullptr;
  std::vector<std::function<void()>> cleanups_;
  QString failure_;
};

// An operation of the application: on failure the main window also shows its resting picture
// again.
bool runOperation(AppContext& ctx, const std::function<void(Operation&)>& body);

}  // namespace velm::app
