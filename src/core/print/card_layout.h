#pragma once
// The card kind of the report layouts: each record of the work table as a ruled card of its
// fields, one caption and value a line, long values (a history memo) wrapped over as many
// lines as they take; cards follow each other down the pages, one never split unless taller
// than a page.
#include <string>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/form.h"
#include "core/print/document.h"
#include "core/print/layout.h"

namespace velm::print {

struct CardField {
  int field = -1;       // in the work table
  std::string caption;  // GBK
};

// The fields a card shows: the layout's columns, else the form's columns and its history.
std::vector<CardField> cardFields(const Layout& layout, const model::FormDescription* form,
                                  const dbf::Table& work);

// Cuts a value into lines of at most `width` bytes at character boundaries (and at its own line
// breaks).
std::vector<std::string> wrapText(std::string_view gbk, std::size_t width);

Document layoutCards(const Layout& layout, const model::FormDescription* form,
                     const dbf::Table& work, const std::string& year);

}  // namespace velm::print
