/*
 * Checks the list of transcription members from three sides: its full printed text against a
 * stored golden file, its order and target tables against the aggregate definitions and table
 * declarations, and its parser against rows it must refuse. The tests are independent of each
 * other, and the golden file is the one thing on disk they touch, rewritten only on request before
 * it is compared.
 */
#include "core/transcribe/members.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/structures.h"

namespace velm::transcribe {
namespace {

const std::filesystem::path kGolden =
    std::filesystem::path(VELM_TEST_SOURCE_DIR) / "core" / "transcribe" / "members.golden";

std::string listing() {
  std::string out;
  for (const Member& m : members()) out += describe(m);
  return out;
}

// The reviewed listing of every member. To refresh it after a deliberate change:
// VELM_WRITE_GOLDEN=1 core_tests --gtest_filter=TranscriptionMembers.*, then review the diff.
TEST(TranscriptionMembers, MatchTheReviewedListing) {
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // opened for reading below.
  if (std::getenv("VELM_WRITE_GOLDEN")) std::ofstream(kGolden) << listing();
  std::ifstream in(kGolden);
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(listing(), want.str());
}

TEST(TranscriptionMembers, EightyFiveInListOrderEachOnItsDeclaredTable) {
  const std::vector<aggregate::Definition>& defs = aggregate::definitions();
  ASSERT_EQ(members().size(), 85u);
  for (std::size_t i = 0; i < members().size(); ++i) {
    const Member& m = members()[i];
    EXPECT_EQ(m.code, defs[i + 1].code);  // the list of tables without the cover sheet
    const model::TableDecl& t = model::tableDecl(m.table());
    EXPECT_EQ(t.folder, "local");
    // k is the number of value columns, so x1 to xk must exist in the target.
    for (int c = 1; c <= m.definition->k; ++c)
      EXPECT_GE(t.structure.find("x" + std::to_string(c)), 0) << m.code;
    EXPECT_GE(t.structure.field(t.structure.require("bhname")).width, 41) << m.code;
  }
  // The code is padded to eight columns: zjz12 gets three blanks, zjz4111 gets one.
  EXPECT_EQ(listEntry(*findMember("zjz12")), "zjz12   中等职业学校机构数");
  EXPECT_EQ(listEntry(*findMember("zjz4111")), "zjz4111 资产情况（总计）");
  EXPECT_EQ(listEntry(*findMember("zjz26")), "zjz26   中职在校学生中其他情况）");
  EXPECT_EQ(titleLine(*findMember("zjz372")),
            std::string(45, ' ') + text::fromUtf8("glzjz372->过录表生成 报 告"));
  EXPECT_EQ(titleLine(*findMember("zjz341")),
            std::string(45, ' ') + text::fromUtf8("glzjz341->过 录 表 生 成 报 告"));
  EXPECT_EQ(titleLine(*findMember("zjz336")),
            std::string(45, ' ') + text::fromUtf8("glzjz336->数 据 汇 总 报 告"));
}

TEST(TranscriptionMembers, MalformedRowsAreRefusedWithTheirLine) {
  // The last text repeats a code, so the check has to span rows.
  for (const char* text :
       {"zjz12 C schools \"x\"\n", "zjz99 A zjj21 \"x\"\n", "zjz211 A zjj25 \"x\"\n",
        "zjz211 A zjj21\n", "zjz211 A zjj21 \"x\n", "zjz211 A zjj21 \"x\"\nzjz211 A zjj21 \"y\"\n"})
    EXPECT_THROW(parseMembers(text), Error) << text;
}

}  // namespace
}  // namespace velm::transcribe
