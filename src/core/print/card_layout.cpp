/*
 * Lays out the live records of a work table as ruled cards on upright A4 pages. cardFields picks
 * the fields and captions, wrapText breaks both into lines, and layoutCards measures a whole card
 * before placing it, so that the page break can be decided first. A running y carries the position
 * from card to card, and each new page resets it. Footers come last because they state the page
 * total.
 */
#include "core/print/card_layout.h"

#include <algorithm>

#include "core/base/text.h"

namespace velm::print {
namespace {

constexpr double kMarginPt = 36;
constexpr double kFontPt = 9;
constexpr double kTitlePt = 14;
// 9 * 1.5 = 13.5 points a line.
constexpr double kLinePt = kFontPt * 1.5;

}  // namespace

std::vector<CardField> cardFields(const Layout& layout, const model::FormDescription* form,
                                  const dbf::Table& work) {
  std::vector<CardField> out;
  auto add = [&](const std::string& field, const std::string& caption) {
    // A field the work table lacks is left out without an error.
    const int f = work.findField(field);
    if (f >= 0) out.push_back({f, text::fromUtf8(caption)});
  };
  if (!layout.columns.empty()) {
    for (const LayoutColumn& c : layout.columns) add(c.field, c.heading);
  } else if (form) {
    for (const model::FormColumn& c : form->columns) add(c.field, c.header);
    if (!form->historyField.empty()) add(form->historyField, form->historyLabel);
  }
  return out;
}

// Returns at least one line, even for an empty value: the loop also runs when start equals the
// size, and the last step never removes the only line. The card code relies on this to give an
// empty field a row of normal height.
std::vector<std::string> wrapText(std::string_view s, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view rest = text::trimRight(s.substr(start, end - start));
    do {
      // A GBK character can take two bytes. With a width of 1 the cut could return nothing, rest
      // would never shrink and the loop would not end.
      std::string_view segment = text::cut(rest, std::max<std::size_t>(width, 2));
      lines.emplace_back(segment);
      rest.remove_prefix(segment.size());
    } while (!rest.empty());
    // CR LF counts as one break; taken singly, the pair would put an empty line after each line.
    if (end < s.size() && s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ++end;
    start = end + 1;
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

Document layoutCards(const Layout& layout, const model::FormDescription* form,
                     const dbf::Table& work, const std::string& year) {
  Document doc;
  const std::string titleUtf8 = !layout.title.empty() ? layout.title
                                : form                ? form->title
                                                      : layout.name;
  doc.title = (form ? form->designation + " " : std::string()) + titleUtf8;
  doc.orientation = Orientation::Portrait;
  const PaperSize paper = a4(doc.orientation);
  const std::vector<CardField> fields = cardFields(layout, form, work);
  // The caption column in bytes: as wide as the longest caption, but at least 8 and at most 48.
  // Longer captions wrap.
  std::size_t captionWidth = 8;
  for (const CardField& f : fields) captionWidth = std::max(captionWidth, f.caption.size());
  captionWidth = std::min<std::size_t>(captionWidth, 48);
  const double em2 = kFontPt / 2;
  const double left = kMarginPt, right = paper.widthPt - kMarginPt;
  const double split = left + static_cast<double>(captionWidth + 2) * em2;
  // The 2 bytes taken off leave half an em free on either side of the value. With a caption width
  // of 8, split is 36 + 10 * 4.5 = 81, and (559.276 - 81) / 4.5 gives 106, so values wrap at 104
  // bytes.
  const auto valueWidth = static_cast<std::size_t>((right - split) / em2) - 2;
  const std::string designation = form ? text::fromUtf8(form->designation) : std::string();
  const std::string title = text::fromUtf8(titleUtf8);
  const std::string yearText = year.empty() ? std::string() : year + text::fromUtf8("年");
  // Keeps two lines above the lower margin free; the footer is placed in the second of them.
  const double bottom = paper.heightPt - kMarginPt - 2 * kLinePt;

  std::vector<Page> pages;
  double y = 0;
  // Growing `pages` may move its elements, so a Page pointer taken earlier must be fetched again
  // after this call. It leaves y at 36 + 21 + 13.5 = 70.5, where the first card starts.
  auto newPage = [&] {
    pages.emplace_back();
    Page& p = pages.back();
    p.orientation = doc.orientation;
    y = kMarginPt;
    if (!designation.empty()) p.texts.push_back({left, y + 3, kFontPt, designation, false});
    p.texts.push_back(
        {(paper.widthPt - textWidth(title.size(), kTitlePt)) / 2, y, kTitlePt, title, true});
    if (!yearText.empty())
      p.texts.push_back(
          {right - textWidth(yearText.size(), kFontPt), y + 3, kFontPt, yearText, false});
    y += kTitlePt * 1.5 + kLinePt;
  };
  newPage();
  std::vector<std::size_t> rows = work.live();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const std::size_t r = rows[n];
    // Each field's lines first, so a card that fits a page is kept whole on one.
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> lines;
    double height = 0;
    for (const CardField& f : fields) {
      const dbf::Field& decl = work.structure().field(f.field);
      // A blank layout prints captions with empty values, but still one card for each live record.
      std::string value = layout.blank       ? std::string()
                          : decl.type == 'M' ? work.memo(r, f.field)
                                             : std::string(text::trim(work.raw(r, f.field)));
      lines.push_back({wrapText(f.caption, captionWidth), wrapText(value, valueWidth)});
      // Has to stay the same sum as h below, or the test for a whole card would misjudge the space
      // it needs.
      height +=
          static_cast<double>(std::max(lines.back().first.size(), lines.back().second.size())) *
              kLinePt +
          3;
    }
    if (n > 0) y += kLinePt;
    // A fresh page starts at 70.5, below the limit of 77.5, so a card already at the top is not
    // moved on: a new page would offer no more room and leave an empty one behind.
    if (y + height > bottom && y > kMarginPt + kTitlePt * 2 + kLinePt) newPage();
    Page* page = &pages.back();
    page->rules.push_back({left, y, right, y, 0.5});
    double top = y;
    for (const auto& [caption, value] : lines) {
      const double h = static_cast<double>(std::max(caption.size(), value.size())) * kLinePt + 3;
      if (y + h > bottom) {  // a card taller than a page goes on on the next
        // The vertical rules so far are closed here, while y still holds the end of the last row
        // on this page; newPage resets it.
        page->rules.push_back({left, top, left, y, 0.5});
        page->rules.push_back({split, top, split, y, 0.5});
        page->rules.push_back({right, top, right, y, 0.5});
        newPage();
        page = &pages.back();
        page->rules.push_back({left, y, right, y, 0.5});
        top = y;
      }
      for (std::size_t i = 0; i < caption.size(); ++i)
        if (!caption[i].empty())
          page->texts.push_back(
              {left + em2, y + 1.5 + static_cast<double>(i) * kLinePt, kFontPt, caption[i], false});
      for (std::size_t i = 0; i < value.size(); ++i)
        if (!value[i].empty())
          page->texts.push_back(
              {split + em2, y + 1.5 + static_cast<double>(i) * kLinePt, kFontPt, value[i], false});
      y += h;
      page->rules.push_back({left, y, right, y, 0.5});
    }
    page->rules.push_back({left, top, left, y, 0.5});
    page->rules.push_back({split, top, split, y, 0.5});
    page->rules.push_back({right, top, right, y, 0.5});
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string footer = pageFooter(p + 1, pages.size());
    pages[p].texts.push_back({(paper.widthPt - textWidth(footer.size(), kFontPt)) / 2,
                              paper.heightPt - kMarginPt - kLinePt, kFontPt, footer, false});
  }
  doc.pages = std::move(pages);
  return doc;
}

}  // namespace velm::print
