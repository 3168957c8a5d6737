#include "app/ui/dialog_service.h"

#include <QPrintPreviewDialog>

#include "app/ui/after_modal.h"

namespace velm::app {

QString Dialogs::title() { return QStringLiteral("信息窗口"); }

void Dialogs::printPreview(QPrintPreviewDialog& dialog) {
  AfterModal after(dialog.parentWidget());
  dialog.exec();
}

}  // namespace velm::app
