#pragma once
#include <QAbstractListModel>
#include <QStringList>
#include <string>
#include <vector>

namespace velm::app {

// The report's lines for a list view; a line becomes text only when it is shown, so a report
// of a million lines opens at once. Every line is as wide as the longest, so the view scrolls
// to the end of the longest line and cuts none.
class ReportModel : public QAbstractListModel {
 public:
  explicit ReportModel(std::vector<std::string> linesGbk, QObject* parent = nullptr);
  // The pixel size of one GBK byte (a Latin column) and of one line in the shown font.
  void setCell(int columnWidth, int lineHeight);
  // Columns of the longest line (a Chinese character counts two).
  std::size_t widestLine() const { return widest_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }
  QStringList allLines() const;

 private:
  std::vector<std::string> lines_;
  std::size_t widest_ = 0;
  int columnWidth_ = 8;
  int lineHeight_ = 16;
};

}  // namespace velm::app
