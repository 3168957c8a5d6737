#pragma once
#include <QAbstractListModel>
#include <QStringList>
#include <string>
#include <vector>

namespace velm::app {

// The report's lines for a list view; a line becomes text only when it is shown, so a report
// of a million lines opens at once. Every line is as wide as the longest, so the view scrolls
// to the end of the longest line and cuts none; or, wrapped at a number of columns, a longer
// line goes on in the rows below it.
class ReportModel : public QAbstractListModel {
 public:
  explicit ReportModel(std::vector<std::string> linesGbk, QObject* parent = nullptr);
  // The pixel size of one GBK byte (a Latin column) and of one line in the shown font.
  void setCell(int columnWidth, int lineHeight);
  // Columns of the longest line (a Chinese character counts two).
  std::size_t widestLine() const { return widest_; }
  // Wraps the lines longer than `columns` (never inside a Chinese character); 0 or a width the
  // longest line fits in shows every line on one row.
  void setWrap(std::size_t columns);
  std::size_t wrap() const { return wrap_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }
  QStringList allLines() const;

 private:
  struct Piece {
    std::size_t line, offset, size;
  };
  std::vector<std::string> lines_;
  std::vector<Piece> pieces_;  // the rows when wrapped
  std::size_t widest_ = 0;
  std::size_t wrap_ = 0;
  int columnWidth_ = 8;
  int lineHeight_ = 16;
};

}  // namespace velm::app
