#include "app/ui/report_model.h"

#include <QSize>
#include <algorithm>

#include "app/ui/widget_text.h"

namespace velm::app {

ReportModel::ReportModel(std::vector<std::string> linesGbk, QObject* parent)
    : QAbstractListModel(parent), lines_(std::move(linesGbk)) {
  for (const std::string& l : lines_) widest_ = std::max(widest_, l.size());
}

void ReportModel::setCell(int columnWidth, int lineHeight) {
  columnWidth_ = columnWidth;
  lineHeight_ = lineHeight;
}

int ReportModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::SizeHintRole)
    return QSize(static_cast<int>(widest_ + 2) * columnWidth_, lineHeight_);
  if (role != Qt::DisplayRole) return {};
  return fromGbk(lines_[static_cast<std::size_t>(index.row())]);
}

QStringList ReportModel::allLines() const {
  QStringList out;
  out.reserve(static_cast<int>(lines_.size()));
  for (const std::string& l : lines_) out << fromGbk(l);
  return out;
}

}  // namespace velm::app
