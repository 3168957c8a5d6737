#pragma once
// The part of a table that other programs' seeks read, held in place of the whole table.
//
// A seek ("seek zjj31 code2(r)") reads the first row of the current school whose row code
// begins with a key, and a few fields of that row. A batch that holds a table only for such
// seeks keeps the part of it they can reach: the key fields and the fields the seeks read,
// the rows in key order whose row code begins with one of the keys the compiled rules ask for
// (every row when a key is known only at run time). A seek finds the same row there, with the
// same bytes, as in the whole table, so its lines are the same.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/dbf/table.h"

namespace velm::checks {

struct RuleSet;

// The keys a seek asks for: each a constant of the compiled rules (loops unrolled, parameters
// bound), or `any` when one is known only at run time. A seek the rules never reach has none.
struct SeekKeys {
  bool any = false;
  std::set<std::string> keys;
};

// What the seeks of a batch read of one table.
struct SeekNeed {
  std::set<std::string> fields;  // the fields read in the found row, lower case
  SeekKeys keys;                 // the keys asked for, over all the seeks
};

// The keys each seek of a rule set asks for, from its rules compiled over the declared
// structures of its tables.
std::vector<SeekKeys> seekKeysOf(const RuleSet& rs);

// What the seeks of these rule sets read, by table.
std::map<std::string, SeekNeed, std::less<>> seekNeedsOf(const std::vector<const RuleSet*>& sets);

// The part of `t` that seeks with `need` read, with the tag `tag` on `keyFields` (school code,
// row code) as `t` has it: rows in that tag's order. Nothing when a field to keep is a memo
// (its text lives in the memo file): the seeks then read the whole table. A large table is cut
// in stretches of its rows on up to `workers` threads.
std::optional<dbf::Table> soughtPart(const dbf::Table& t, const std::string& tag,
                                     const std::vector<std::string>& keyFields,
                                     const SeekNeed& need, int workers = 1);

// The same part cut while the table's file is streamed once (dbf::streamRecords), without the
// table in memory: the same rows, in the same key order, with the same bytes. Nothing when the
// stream can't serve or a kept field is a memo: the caller then reads the table whole. A large
// file streams in stretches on up to `workers` threads, their rows joined in stored order.
std::optional<dbf::Table> streamedPart(const std::filesystem::path& path, dbf::Io& io,
                                       const std::string& tag,
                                       const std::vector<std::string>& keyFields,
                                       const SeekNeed& need, int workers = 1);

}  // namespace velm::checks
