/*
 * Paints a laid-out document on a printer, turning its points into device pixels. A caller runs
 * preparePrinter first for paper and title, then paintDocument, which checks that output can start
 * and walks the pages of the range. Rules are drawn at once; text is gathered as glyphs and drawn
 * at the page's end, and runs the glyph faces cannot take go through QPainter's own text drawing.
 */
#include "app/print/page_painter.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include "app/print/glyph_runs.h"
#include "app/ui/printing.h"
#include "core/base/text.h"

namespace velm::app {

namespace {

QPageLayout a4Layout(print::Orientation o) {
  return QPageLayout(
      QPageSize(QPageSize::A4),
      o == print::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(0, 0, 0, 0));
}

}  // namespace

void preparePrinter(QPrinter& printer, const print::Document& doc) {
  printer.setFullPage(true);
  printer.setPageLayout(
      a4Layout(doc.pages.empty() ? doc.orientation : doc.pages.front().orientation));
  printer.setDocName(QString::fromStdString(doc.title));
  printer.setCreator(QStringLiteral("Velmarcorine"));
}

namespace {

// Whether the printer can start, asked before a painter tries it (which would only complain on
// the console).
bool canStart(const QPrinter& printer) {
  // A PDF needs a file name in a writable folder, and a file already there must be writable too; a
  // device only has to be valid.
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    const QFileInfo file(printer.outputFileName());
    return !printer.outputFileName().isEmpty() && QFileInfo(file.absolutePath()).isWritable() &&
           (!file.exists() || file.isWritable());
  }
  return printer.isValid();
}

}  // namespace

bool paintDocument(QPrinter& printer, const print::Document& doc, PageRange range) {
  if (!canStart(printer)) return false;
  // The first sheet takes the layout in force when the painter begins, so the first covered page
  // sets it: for the range {3, 3} that is page 3, not page 1.
  for (std::size_t n = 1; n <= doc.pages.size(); ++n)
    if (range.covers(n)) {
      printer.setPageLayout(a4Layout(doc.pages[n - 1].orientation));
      break;
    }
  QPainter p;
  if (!p.begin(&printer)) return false;
  // Layouts count 72 points to the inch: at 600 dpi px is 8.33, so 12 points become 100 pixels.
  const double px = printer.resolution() / 72.0;
  QFont font = paperFont();
  QFont boldFont = font;
  boldFont.setBold(true);
  FaceGlyphs regular(font), bold(boldFont);
  // Text the faces cannot show goes through the text engine, which finds another font.
  double fallbackSize = -1;
  bool fallbackBold = false;
  auto drawShaped = [&](const print::TextRun& t, double box) {
    if (t.sizePt != fallbackSize || t.bold != fallbackBold) {
      fallbackSize = t.sizePt;
      fallbackBold = t.bold;
      font.setPointSizeF(fallbackSize);
      font.setBold(fallbackBold);
      p.setFont(font);
    }
    const QFontMetricsF fm(font, &printer);
    p.drawText(QPointF(t.xPt * px, t.yPt * px + (box - fm.height()) / 2 + fm.ascent()),
               QString::fromStdString(text::toUtf8(t.text)));
  };
  bool first = true;
  for (std::size_t n = 1; n <= doc.pages.size(); ++n) {
    if (!range.covers(n)) continue;
    const print::Page& page = doc.pages[n - 1];
    // A page in another orientation than the one before turns the sheet for itself.
    if (!first) {
      // The layout must be set before newPage(), as it applies to the sheet begun there.
      if (printer.pageLayout().orientation() != a4Layout(page.orientation).orientation())
        printer.setPageLayout(a4Layout(page.orientation));
      if (!printer.newPage()) return false;
    }
    first = false;
    for (const print::Rule& r : page.rules) {
      QPen pen(Qt::black);
      pen.setWidthF(r.widthPt * px);
      p.setPen(pen);
      p.drawLine(QPointF(r.x1Pt * px, r.y1Pt * px), QPointF(r.x2Pt * px, r.y2Pt * px));
    }
    p.setPen(Qt::black);
    // Gathered anew for each page and drawn before the next newPage(), or the text would land on
    // another sheet.
    PageGlyphs glyphs;
    for (const print::TextRun& t : page.texts) {
      // The run's line box is one and a half ems tall; the text sits in its middle.
      const double box = t.sizePt * 1.5 * px;
      FaceGlyphs& face = t.bold && bold.valid() ? bold : regular;
      const double size = t.sizePt * px;
      if (!face.valid()) {
        drawShaped(t, box);
        continue;
      }
      const QRawFont& raw = face.at(size);
      // At 600 dpi a 12 pt run has a box of 150 pixels; with ascent 90 and descent 30 the baseline
      // lies 15 + 90 = 105 pixels below the run's top.
      const double baseline = t.yPt * px + (box - raw.ascent() - raw.descent()) / 2 + raw.ascent();
      if (!glyphs.add(face, size, t.text, t.xPt * px, baseline, size / 2)) drawShaped(t, box);
    }
    glyphs.draw(p);
  }
  return p.end();
}

}  // namespace velm::app
