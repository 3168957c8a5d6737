/*
 * Turns GBK text into positioned glyphs and paints them in batches. PageGlyphs sorts text into
 * runs by face and pixel size, and FaceGlyphs looks up and caches the glyph numbers. Drawing
 * paints each run in one call and empties the page for the next.
 */
#include "app/print/glyph_runs.h"

#include <QFont>
#include <QPainter>
#include <QString>

#include "core/base/text.h"

namespace velm::app {

// The array starts as zeros, and 0 means a missing glyph, so it is refilled with -1 for "not
// looked up".
FaceGlyphs::FaceGlyphs(const QFont& face) : raw_(QRawFont::fromFont(face)) { single_.fill(-1); }

const QRawFont& FaceGlyphs::at(double pixelSize) {
  auto it = sized_.find(pixelSize);
  if (it == sized_.end()) {
    QRawFont f = raw_;
    f.setPixelSize(pixelSize);
    it = sized_.emplace(pixelSize, f).first;
  }
  return it->second;
}

quint32 FaceGlyphs::glyphOf(std::string_view ch) {
  const QList<quint32> g = raw_.glyphIndexesForString(QString::fromStdString(text::toUtf8(ch)));
  return g.size() == 1 ? g.front() : 0;
}

// Offsets count bytes: with x 100 and halfEm 5, a one-byte, a two-byte and a one-byte character
// land at 100, 105 and 115.
bool FaceGlyphs::append(std::string_view gbk, double x, double y, double halfEm,
                        QList<quint32>& glyphs, QList<QPointF>& positions) {
  const qsizetype start = glyphs.size();
  for (std::size_t i = 0; i < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    quint32 glyph = 0;
    std::size_t len = 1;
    // A lead byte at the very end has no partner and is looked up as a single byte.
    if (text::isLeadByte(b) && i + 1 < gbk.size()) {
      len = 2;
      const auto key = static_cast<quint16>(b << 8 | static_cast<unsigned char>(gbk[i + 1]));
      auto it = pairs_.find(key);
      if (it == pairs_.end()) it = pairs_.emplace(key, glyphOf(gbk.substr(i, 2))).first;
      glyph = it->second;
    } else if (b != ' ') {
      if (single_[b] < 0) single_[b] = glyphOf(gbk.substr(i, 1));
      glyph = static_cast<quint32>(single_[b]);
    } else {
      ++i;
      continue;
    }
    if (glyph == 0) {
      // Cuts both lists back to their old length, keeping them equally long and leaving earlier
      // text in the run.
      glyphs.resize(start);
      positions.resize(start);
      return false;
    }
    glyphs.push_back(glyph);
    positions.push_back(QPointF(x + static_cast<double>(i) * halfEm, y));
    i += len;
  }
  return true;
}

bool PageGlyphs::add(FaceGlyphs& face, double pixelSize, std::string_view gbk, double x, double y,
                     double halfEm) {
  // The key holds the face's address, so the face must stay in place until draw().
  Run& run = runs_[{&face, pixelSize}];
  run.face = &face;
  run.pixelSize = pixelSize;
  return face.append(gbk, x, y, halfEm, run.glyphs, run.positions);
}

void PageGlyphs::draw(QPainter& painter) {
  for (auto& [key, run] : runs_) {
    if (run.glyphs.isEmpty()) continue;
    QGlyphRun glyphs;
    glyphs.setRawFont(run.face->at(run.pixelSize));
    glyphs.setGlyphIndexes(run.glyphs);
    glyphs.setPositions(run.positions);
    painter.drawGlyphRun(QPointF(0, 0), glyphs);
  }
  runs_.clear();
}

}  // namespace velm::app
