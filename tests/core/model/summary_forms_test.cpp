/*
 * Compares the summary forms with the generator definitions and with the entry forms whose column
 * headings they borrow. A summary form file may name a lender in a like line, and
 * resolveSummaryForms then copies the lender's value columns into it. The shipped forms are
 * checked for agreement in title, kind, column count and headings, and small texts check the
 * refusals and the expansion of one file into several member forms.
 */
#include <gtest/gtest.h>

#include "core/aggregate/definition.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/form.h"

namespace velm::model {
namespace {

// The band of a form's value columns only, so a summary form can be held against its lender.
std::vector<std::string> valueBand(const FormDescription& f) {
  // Each entry joins the field name and its heading labels, as in "x1=A|". Two bands are equal
  // only if names, labels and order agree, while caption and code columns are left out.
  std::vector<std::string> out;
  for (const FormColumn& c : f.columns) {
    if (c.role != ColumnRole::Value) continue;
    std::string labels = c.field + "=";
    for (const std::string& l : c.band) labels += l + "|";
    out.push_back(labels);
  }
  return out;
}

TEST(SummaryForms, EverySummaryTableHasItsFormTitledAsItsGenerator) {
  const std::vector<std::string> tables = summaryFormTables();
  // Equal counts, together with the lookup of each definition below, also reveal a form that no
  // generator stands behind.
  EXPECT_EQ(tables.size(), aggregate::definitions().size());
  for (const aggregate::Definition& d : aggregate::definitions()) {
    const FormDescription* f = findForm(d.code);
    ASSERT_NE(f, nullptr) << d.code;
    EXPECT_EQ(f->kind, FormKind::Summary) << d.code;
    EXPECT_EQ(f->title, d.title) << d.code;
    if (d.kind == aggregate::DefKind::Engine) {
      // The catalogue code is filled with blanks to seven characters: zjz12 gets two, while
      // zjz4123 already fills it.
      EXPECT_EQ(f->catalogueCode, text::padRight(d.code, 7)) << d.code;
      // The two extra columns are the row caption and the row code, which precede the k value
      // columns.
      EXPECT_EQ(f->columns.size(), static_cast<std::size_t>(d.k) + 2) << d.code;
    }
  }
  EXPECT_EQ(form("zjz4123").designation, "中职综4123");
  EXPECT_EQ(form("zjz4123").title, "资产情况（普通中专学校）");
  EXPECT_TRUE(checkForms().empty());
  // Summary forms open no entry screens.
  for (const std::string& t : formTables()) EXPECT_EQ(form(t).kind, FormKind::Entry) << t;
}

TEST(SummaryForms, BorrowedColumnsKeepTheLendersBand) {
  // An empty list compares the whole value band, field names included. Otherwise only the listed
  // pairs are compared, because a borrowed column may carry another name: x6 of zjz425 has the
  // heading of the lender's x7.
  struct Case {
    const char* summary;
    const char* lender;
    std::vector<std::pair<std::string, std::string>> fields;  // summary field, lender field
  } cases[] = {
      {"zjz241", "zjj22", {}},
      {"zjz316", "zjj31", {}},
      {"zjz425", "zjj42", {{"x5", "x5"}, {"x6", "x7"}}},
      {"zjz237", "zjj21", {{"x6", "x6"}, {"x7", "x11"}}},
  };
  for (const Case& c : cases) {
    const FormDescription& s = form(c.summary);
    const FormDescription& l = form(c.lender);
    if (c.fields.empty()) {
      EXPECT_EQ(valueBand(s), valueBand(l)) << c.summary;
      continue;
    }
    for (const auto& [mine, theirs] : c.fields) {
      const int i = s.columnOf(mine), j = l.columnOf(theirs);
      // columnOf gives a negative number for an unknown field, which must not reach the index
      // below.
      ASSERT_GE(i, 0) << c.summary << " " << mine;
      EXPECT_EQ(s.columns[static_cast<std::size_t>(i)].band,
                l.columns[static_cast<std::size_t>(j)].band)
          << c.summary << " " << mine;
    }
  }
  // The borrowed columns follow the summary's own caption and code columns.
  EXPECT_EQ(form("zjz241").columns[0].field, "bhname");
  EXPECT_EQ(form("zjz241").columns[1].field, "bh");
  EXPECT_EQ(form("zjz241").columns[2].field, "x1");
}

TEST(SummaryForms, MalformedFilesAreRefused) {
  // A valid beginning without a like line; the cases below add the part that matters to each.
  const std::string head = "table\tzjz9\nkind\tsummary\ntitle\tT\ncolumn\tbh\t乙\tcode\t40\n";
  const FormDescription lender = parseForm(
      "table\tzjj9\ndesignation\tD\ntitle\tT\ncolumn\tx1\t1\tvalue\t60\tA\n", "forms/zjj9.txt");
  // The lender has only x1, so borrowing x2 fails.
  EXPECT_THROW(resolveSummaryForms(parseSummaryFormFile(head + "like\tzjj9\tx2\n", "z"), &lender),
               Error);
  // The same kind of line is refused when there is no lender to take columns from.
  EXPECT_THROW(resolveSummaryForms(parseSummaryFormFile(head + "like\tzjj9\n", "z"), nullptr),
               Error);
  EXPECT_THROW(parseForm("table\tzjj9\ndesignation\tD\ntitle\tT\nmember\tzjj91\tA\n"
                         "column\tx1\t1\tvalue\t60\n",
                         "z"),
               Error);
  // Two member lines make two forms that share the columns. In x1:x3 the lender's field comes
  // first and the summary's own name second, so the last column is called x3 but keeps the heading
  // A of the lender's x1. The member's label goes in brackets after the common title.
  const std::vector<FormDescription> family = resolveSummaryForms(
      parseSummaryFormFile(head + "member\tzjz91\t总计\nmember\tzjz92\t其他\nlike\tzjj9\tx1:x3\n",
                           "z"),
      &lender);
  ASSERT_EQ(family.size(), 2u);
  EXPECT_EQ(family[1].table, "zjz92");
  EXPECT_EQ(family[1].title, "T（其他）");
  EXPECT_EQ(family[1].columns.back().field, "x3");
  EXPECT_EQ(family[1].columns.back().band, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace velm::model
