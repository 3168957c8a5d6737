/*
 * Serves GBK lines to a list view, decoding a row only when data is asked for its text. While
 * wrap_ is nonzero the rows are byte ranges in pieces_, otherwise the lines themselves. Both
 * setters reset the model only on a real change.
 */
#include "app/ui/report_model.h"

#include <QSize>
#include <algorithm>

#include "app/ui/widget_text.h"
#include "core/base/text.h"

namespace velm::app {

ReportModel::ReportModel(std::vector<std::string> linesGbk, QObject* parent)
    : QAbstractListModel(parent), lines_(std::move(linesGbk)) {
  for (const std::string& l : lines_) widest_ = std::max(widest_, l.size());
}

void ReportModel::setCell(int columnWidth, int lineHeight) {
  if (columnWidth == columnWidth_ && lineHeight == lineHeight_) return;
  beginResetModel();  // the view lays its rows out again at their new size
  columnWidth_ = columnWidth;
  lineHeight_ = lineHeight;
  endResetModel();
}

void ReportModel::setWrap(std::size_t columns) {
  // With a longest line of 80 bytes, 80 columns turns wrapping off and 79 wraps.
  if (columns >= widest_) columns = 0;
  if (columns == wrap_) return;
  beginResetModel();
  wrap_ = columns;
  pieces_.clear();
  if (wrap_ > 0) {
    for (std::size_t l = 0; l < lines_.size(); ++l) {
      const std::string_view line = lines_[l];
      std::size_t at = 0;
      // The body runs once even for an empty line, whose zero-size piece keeps its blank row.
      do {
        std::size_t n = text::cut(line.substr(at), wrap_).size();
        // Without this step at would never advance and the loop would not end.
        if (n == 0)
          n = std::min<std::size_t>(2, line.size() - at);  // a column narrower than a character
        pieces_.push_back({l, at, n});
        at += n;
      } while (at < line.size());
    }
  }
  endResetModel();
}

int ReportModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(wrap_ > 0 ? pieces_.size() : lines_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The same size for every row: 80 columns of 8 pixels give (80 + 2) * 8 = 656.
  if (role == Qt::SizeHintRole)
    return QSize(static_cast<int>((wrap_ > 0 ? wrap_ : widest_) + 2) * columnWidth_, lineHeight_);
  if (role != Qt::DisplayRole) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (wrap_ == 0) return fromGbk(lines_[row]);
  const Piece& p = pieces_[row];
  return fromGbk(lines_[p.line].substr(p.offset, p.size));
}

// Ignores the wrapping, so callers get whole lines.
QStringList ReportModel::allLines() const {
  QStringList out;
  out.reserve(static_cast<int>(lines_.size()));
  for (const std::string& l : lines_) out << fromGbk(l);
  return out;
}

}  // namespace velm::app
