#pragma once
// Draws a document laid out in core on a printer, a PDF printer or a preview's printer.
#include <cstddef>

#include "core/print/document.h"

class QPrinter;

namespace velm::app {

// Pages first..last (counted from 1, inclusive; 0 for last: to the end).
struct PageRange {
  std::size_t first = 1;
  std::size_t last = 0;
  bool covers(std::size_t page) const { return page >= first && (last == 0 || page <= last); }
};

// Sets the printer's paper (A4, the document's orientation, the whole sheet as its page) and
// title.
void preparePrinter(QPrinter& printer, const print::Document& doc);

// Paints the pages of the range. False when the printer could not be started or a page could
// not be begun.
bool paintDocument(QPrinter& printer, const print::Document& doc, PageRange range = {});

}  // namespace velm::app
