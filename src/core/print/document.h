#pragma once
// A printed document as laid out in core: pages of text runs and rules placed in points from
// the paper's top-left corner. Every text is in one fixed-pitch font, where a byte of
// GBK text takes half an em, so widths are known here without asking a device; the renderer
// only draws what this says.
#include <cstddef>
#include <string>
#include <vector>

namespace velm::print {

enum class Orientation { Portrait, Landscape };

// A4 in points.
inline constexpr double kA4ShortPt = 595.276;
inline constexpr double kA4LongPt = 841.89;

struct PaperSize {
  double widthPt = kA4ShortPt;
  double heightPt = kA4LongPt;
};
PaperSize a4(Orientation o);

// The width in points of `bytes` bytes of text at a font size: half an em each.
inline double textWidth(std::size_t bytes, double sizePt) {
  return static_cast<double>(bytes) * sizePt / 2;
}

struct TextRun {
  double xPt = 0;  // left edge
  double yPt = 0;  // top of the run's line box, one and a half ems tall
  double sizePt = 9;
  std::string text;  // GBK
  bool bold = false;
};

struct Rule {
  double x1Pt = 0, y1Pt = 0, x2Pt = 0, y2Pt = 0;
  double widthPt = 0.5;
};

struct Page {
  Orientation orientation = Orientation::Portrait;
  std::vector<TextRun> texts;
  std::vector<Rule> rules;
};

struct Document {
  std::string title;  // UTF-8: the job's name on a printer, the PDF's title
  Orientation orientation = Orientation::Portrait;  // of the first page
  std::vector<Page> pages;
  PaperSize paper() const { return a4(orientation); }
  // Appends another document's pages (a batch's layouts in one file), each in its orientation.
  void append(Document other);
};

// The page footer every document carries: "第 n 页 共 m 页" (GBK).
std::string pageFooter(std::size_t page, std::size_t pages);

}  // namespace velm::print
