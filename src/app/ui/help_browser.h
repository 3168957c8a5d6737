#pragma once
// The help pages' browser: a page from help\ of the installation, else the shipped copy.
#include <QString>
#include <QTextBrowser>

#include "core/model/installation.h"

namespace velm::app {

// Pages by name ("index.html"), from help\ of the installation or else as shipped.
class HelpBrowser : public QTextBrowser {
 public:
  HelpBrowser(const model::Installation& inst, QWidget* parent = nullptr)
      : QTextBrowser(parent), inst_(inst) {}
  // The page's HTML (UTF-8 text), empty when neither the installation nor the program has it.
  QString page(const QString& name) const;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  const model::Installation& inst_;
};

}  // namespace velm::app
