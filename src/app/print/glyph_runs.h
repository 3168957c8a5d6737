#pragma once
// The text of a laid-out page as glyph runs of the paper font: each GBK character is looked up
// once per face and placed on the half-em grid the layout planned, and all the text of one face
// and size on a page is drawn in one call, so no cell is shaped again by the text engine.
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <array>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

class QFont;
class QPainter;

namespace velm::app {

// The glyphs of one face (regular or bold) of the paper font.
class FaceGlyphs {
 public:
  explicit FaceGlyphs(const QFont& face);
  bool valid() const { return raw_.isValid(); }
  // The face at a pixel size.
  const QRawFont& at(double pixelSize);
  // Appends the glyphs of `gbk`, its first byte's left edge at x and its baseline at y, a byte
  // taking `halfEm` pixels; blanks take room but no glyph. False, appending nothing, when a
  // character has no glyph in the face (the caller draws that text through the text engine).
  bool append(std::string_view gbk, double x, double y, double halfEm, QList<quint32>& glyphs,
              QList<QPointF>& positions);

 private:
  quint32 glyphOf(std::string_view ch);

  QRawFont raw_;
  std::map<double, QRawFont> sized_;
  std::array<qint64, 256> single_{};  // -1 not looked up yet
  std::unordered_map<quint16, quint32> pairs_;
};

// One page's glyphs, gathered per face and pixel size and drawn together.
class PageGlyphs {
 public:
  // False when the face lacks a character of the text (nothing is added).
  bool add(FaceGlyphs& face, double pixelSize, std::string_view gbk, double x, double y,
           double halfEm);
  void draw(QPainter& painter);

 private:
  struct Run {
    FaceGlyphs* face = nullptr;
    double pixelSize = 0;
    QList<quint32> glyphs;
    QList<QPointF> positions;
  };
  std::map<std::pair<FaceGlyphs*, double>, Run> runs_;
};

}  // namespace velm::app
