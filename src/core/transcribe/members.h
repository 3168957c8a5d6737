#pragma once
// The summary transcription members (综表过录): one per summary table zjz12 .. zjz91, shipped as
// data (data/transcribe/members.txt). A member runs its summary definition's classification
// once per area of the transcription level and once for the total, into local\gl<code>.
#include <string>
#include <string_view>
#include <vector>

#include "core/aggregate/definition.h"

namespace velm::transcribe {

// A: areas from the key source's rows that pass its filter; B: from every key-source row.
enum class Form { A, B };

// What a member builds: the school edition's transcription table; the training edition's
// (settings in flagzp1, twelve-digit codes, areas from the source only, every line stamped with
// the user's area as distcode, distname, sxcode); or the training edition's county base table
// from school data (each county's rows under the county's own code, name and attribute code,
// no total).
enum class Kind { School, Training, County };

struct Member {
  std::string code;  // zjz231: the definition and the catalogue rows it reads
  Form form = Form::A;
  std::string keySource;   // the definition's first source ("schools": its school list)
  std::string emptyLine;   // UTF-8, as it stands
  std::string titleWords;  // UTF-8: the title line's words after "->"
  const aggregate::Definition* definition = nullptr;
  Kind kind = Kind::School;

  // gl<code>; a county table zpfj<number> (zpz21: zpfj21).
  std::string table() const { return kind == Kind::County ? "zpfj" + code.substr(3) : "gl" + code; }
  // The tail of a line that leaves the table unwritten (UTF-8).
  std::string ending() const {
    return "，" + table() + (kind == Kind::County ? "表未生成!." : "过录表未生成!.");
  }
};

// Parses a members text against the summary definitions; throws velm::Error naming the line on
// a malformed row, an unknown code or a key source that is not the definition's first source.
std::vector<Member> parseMembers(std::string_view bytes);
// The shipped members, in the order of the list of tables.
const std::vector<Member>& members();
const Member* findMember(std::string_view code);

// The title line of a single-table run (GBK): 45 blanks, gl<code>, "->", the title words.
std::string titleLine(const Member& m);
// The entry of the single-table screen (UTF-8): the code left-aligned in 8, then the title.
std::string listEntry(const Member& m);
// A readable listing of one member (the golden test of the shipped data).
std::string describe(const Member& m);

}  // namespace velm::transcribe
