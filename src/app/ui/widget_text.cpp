/*
 * GBK passes through UTF-8 on its way to and from QString, so the core's text functions alone know
 * the table encoding.
 */
#include "app/ui/widget_text.h"

#include "core/base/text.h"

namespace velm::app {

QString fromGbk(std::string_view gbk) { return fromUtf8(text::toUtf8(gbk)); }

std::string toGbk(const QString& s) { return text::fromUtf8(s.toStdString()); }

QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& s) { return s.toStdString(); }

}  // namespace velm::app
