/*
 * Holds what the dialog implementations share: the default title, the folder text's ending and a
 * print preview they may override.
 */
#include "app/ui/dialog_service.h"

#include <QDir>
#include <QPrintPreviewDialog>

#include "app/ui/after_modal.h"

namespace velm::app {

QString Dialogs::title() { return QStringLiteral("信息窗口"); }

QString Dialogs::chooseFolderForBox(const QString& caption, const QString& startFolder) {
  QString f = chooseFolder(caption, startFolder);
  // "/data" becomes "/data/", while a text already ending in a separator stays.
  if (!f.isEmpty() && !f.endsWith(QDir::separator()) && !f.endsWith('/')) f += QDir::separator();
  return f;
}

void Dialogs::printPreview(QPrintPreviewDialog& dialog) {
  AfterModal after(dialog.parentWidget());
  dialog.exec();
}

}  // namespace velm::app
