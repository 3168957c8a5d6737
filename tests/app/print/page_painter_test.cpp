// The painter draws a page's text as glyph runs: what it draws must show in the preview (which
// records pages as pictures) as on paper, and read back from the PDF word for word.
#include "app/print/page_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "app/app_test_support.h"
#include "app/print/pdf_text.h"
#include "app/print/print_output.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "core/base/text.h"

namespace velm::app {
namespace {

// One page: a big title and a small line of mixed text, without rules, so all ink is text.
print::Document textOnly() {
  print::Document doc;
  doc.title = "text";
  print::Page page;
  page.texts.push_back({60, 80, 40, text::fromUtf8("中职综表"), true});
  page.texts.push_back(
      {60, 200, 9, text::fromUtf8("填报单位：长安区 学生 人员 4217 第 1 页"), false});
  doc.pages.push_back(page);
  return doc;
}

// Dark pixels of an image.
int ink(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++n;
  return n;
}

// The dark pixels of a document's first page as the preview shows it.
int previewInk(const print::Document& doc) {
  test::TempRoot root;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(root.qpath() + QStringLiteral("/unused.pdf"));
  preparePrinter(printer, doc);
  QPrintPreviewWidget preview(&printer);
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                   [&](QPrinter* p) { EXPECT_TRUE(paintDocument(*p, doc)); });
  preview.resize(600, 800);
  preview.show();
  preview.updatePreview();
  QApplication::processEvents();
  EXPECT_EQ(preview.pageCount(), 1);
  return ink(preview.grab().toImage());
}

TEST(PagePainter, ThePreviewShowsTheText) {
  print::Document blank = textOnly();
  blank.pages[0].texts.clear();
  EXPECT_GT(previewInk(textOnly()), previewInk(blank) + 200)
      << "the glyphs reach the preview's pictures";
}

// Ideographs some faces share with a radical's glyph (生 页 长 人) read back as the ideographs, so
// a search or a copy of the PDF finds what was printed.
TEST(PagePainter, ThePdfReadsBackWordForWord) {
  test::TempRoot root;
  const std::string pdf = (root.path() / "t.pdf").string();
  ASSERT_TRUE(printOutput().toPdf(textOnly(), QString::fromStdString(pdf), {}));
  const std::vector<std::string> words = test::pdfWords(pdf, 1);
  EXPECT_EQ(words, (std::vector<std::string>{"中职综表", "填报单位：长安区", "学生", "人员", "4217",
                                             "第", "1", "页"}));
}

}  // namespace
}  // namespace velm::app
