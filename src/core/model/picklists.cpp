/*
 * Copies the code and name pairs that the user's area permits from a source table into a table
 * under local/, sorted by code. buildPickList picks the two columns and an AreaFilter from the
 * list kind and the user's settings, then leaves the copying to dbf::select through a row test.
 * The sponsor code list takes its own path: sponsorList composes it in memory, buildSponsorList
 * stores it, and ensureSponsorList calls that when no live row is stored.
 */
#include "core/model/picklists.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/ops.h"
#include "core/dbf/table.h"
#include "core/model/area_filter.h"
#include "core/model/flags.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/model/user_scope.h"

namespace velm::model {

// Schools and sponsors share one table, so building either list replaces the other; the two
// training lists share theirs in the same way.
const char* pickListTable(PickList list) {
  switch (list) {
    case PickList::Schools:
    case PickList::Sponsors:
      return "combtemp";
    case PickList::Departments:
      return "combtem1";
    default:
      return "combtempzp";
  }
}

std::size_t buildPickList(const Installation& inst, PickList list, std::string_view source) {
  fs::path srcPath = inst.resolve(std::string(source) + ".dbf");
  if (!inst.io().exists(srcPath)) throw Error(missingLine(inst, srcPath));
  dbf::Table src = dbf::Table::open(srcPath, dbf::OpenMode::Shared, inst.io());

  const bool training = list == PickList::TrainingUnits || list == PickList::TrainingDepartments;
  AreaFilter area = AreaFilter::within(-1, {});  // nothing, until the settings say otherwise
  std::string code = "xxdm", name = "xxmc";
  std::size_t zeroTail = 0;  // codes ending in this many zeros name an area, not a school
  if (list == PickList::Sponsors) {
    code = "xxjbz";
    name = "xxjbzname";
    area = AreaFilter::everything();
  } else {
    const Edition edition = training ? Edition::Training : Edition::School;
    const UserScope user = UserScope::read(inst, edition);
    area = user.areaFilter();
    if (list == PickList::Schools) {
      zeroTail = codeScheme(Edition::School).serialWidth;
    } else if (list == PickList::Departments || list == PickList::TrainingDepartments) {
      code = "distcode";
      name = "distname";
    } else {  // training units: by the kind of base tables
      const std::string& kind = user.kind;
      if (kind == "2") {
        zeroTail = codeScheme(Edition::Training).serialWidth;
      } else if (kind == "1") {
        code = "distcode";
        name = "distname";
      } else {
        area = AreaFilter::within(-1, {});
      }
    }
  }
  int c = src.field(code);
  src.field(name);
  dbf::Select q;
  q.fields = {code, name};
  q.orderBy = {code};
  q.where = [&](const dbf::Table& t, std::size_t r) {
    std::string_view v = t.raw(r, c);
    if (!area.selects(v)) return false;
    if (zeroTail) {
      // The column's padding has to go first, or a short code would end in blanks and slip past
      // the zero test. With a zeroTail of 4, "1234560000  " is trimmed and left out, while
      // "1234560012" stays.
      std::string_view trimmed = v;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
      if (trimmed.size() >= zeroTail &&
          trimmed.substr(trimmed.size() - zeroTail) == std::string(zeroTail, '0'))
        return false;
    }
    return true;
  };
  dbf::Table out = dbf::select(src, q);
  out.save(inst.resolve(std::string("local/") + pickListTable(list) + ".dbf"));
  return out.size();
}

dbf::Table sponsorList(const dbf::Table& src) {
  const TableDecl& d = tableDecl("xxjbzcode");
  dbf::Table out(d.structure);
  const int code = src.field("xxjbz"), name = src.field("xxjbzname");
  const int outName = out.field("xxjbzname");
  std::vector<std::pair<int, int>> copy;  // (out field, source field) by name
  for (int f = 0; f < out.structure().fieldCount(); ++f) {
    // Columns are paired by name: one the source lacks stays blank in the new row, and one the
    // declaration lacks is not copied.
    int s = src.findField(out.structure().field(f).name);
    if (s >= 0) copy.push_back({f, s});
  }
  src.forEachLive([&](std::size_t r) {
    std::size_t o = out.appendBlank();
    for (auto [of, sf] : copy) out.setFrom(o, of, src, r, sf);
    // The loop above may have put the bare name into xxjbzname, so the joined text must be written
    // after it. Code "12 " and name "Abc " give "12Abc".
    std::string joined(text::trim(src.text(r, code)));
    joined += text::trim(src.text(r, name));
    out.setText(o, outName, joined);
  });
  return out;
}

std::size_t buildSponsorList(const Installation& inst) {
  dbf::Table out = sponsorList(openTable(inst, "xxjbz"));
  const TableDecl& d = tableDecl("xxjbzcode");
  out.save(inst.tablePath(d.folder, d.name), inst.io());
  return out.size();
}

void ensureSponsorList(const Installation& inst) {
  const TableDecl& d = tableDecl("xxjbzcode");
  if (inst.io().exists(inst.tablePath(d.folder, d.name))) {
    dbf::Table list = openTable(inst, "xxjbzcode");
    bool any = false;
    // Only live rows count, so a list whose records are all marked deleted is built again like a
    // missing one.
    list.forEachLive([&](std::size_t) { any = true; });
    if (any) return;
  }
  buildSponsorList(inst);
}

}  // namespace velm::model
