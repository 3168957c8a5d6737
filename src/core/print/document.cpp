/*
 * Gives A4's size for an orientation, joins documents and words the page footer.
 */
#include "core/print/document.h"

#include "core/base/text.h"

namespace velm::print {

PaperSize a4(Orientation o) {
  if (o == Orientation::Landscape) return {kA4LongPt, kA4ShortPt};
  return {kA4ShortPt, kA4LongPt};
}

void Document::append(Document other) {
  // Only a document still without pages takes over the other's orientation; later pages carry
  // their own.
  if (pages.empty()) orientation = other.orientation;
  for (Page& p : other.pages) pages.push_back(std::move(p));
}

std::string pageFooter(std::size_t page, std::size_t pages) {
  return text::fromUtf8("第 " + std::to_string(page) + " 页 共 " + std::to_string(pages) + " 页");
}

}  // namespace velm::print
