/*
 * Turns field declarations into a checked record layout and answers lookups by field name. The
 * constructor checks and places the fields in one pass; nothing changes the structure afterwards.
 * Lookups lower the asked name as the constructor lowered the stored ones.
 */
#include "core/dbf/structure.h"

#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::dbf {

Structure::Structure(const std::vector<FieldDecl>& decls, WideText wide) {
  if (decls.empty()) throw Error("表结构没有字段");
  if (decls.size() > 255) throw Error("表结构字段过多");
  for (const FieldDecl& d : decls) {
    // Lowered first, so NAME and name count as duplicates below. The limit of 10 counts bytes:
    // five double-byte characters fill it.
    std::string name = text::asciiLower(d.name);
    if (name.empty() || name.size() > 10) throw Error("字段名不合法: " + text::toUtf8(d.name));
    // Letters, digits, '_' and double-byte (GBK) characters, as other programs allow.
    for (char c : name)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
            static_cast<unsigned char>(c) >= 0x80))
        throw Error("字段名不合法: " + text::toUtf8(d.name));
    if (find(name) >= 0) throw Error("字段名重复: " + text::toUtf8(d.name));
    // recordLength_ starts at 1 and serves as the running offset: C 10 then N 8 get offsets 1 and
    // 11, and the record is 19 bytes long.
    Field f{name, d.type, d.width, d.decimals, recordLength_};
    bool ok = true;
    switch (d.type) {
      case 'C':
        // Widths past 254 (read from other programs' files) are kept in the decimals byte, as
        // FoxPro and Clipper do.
        ok = d.width >= 1 && d.width <= (wide == WideText::Kept ? 65535 : 254) && d.decimals == 0;
        if (d.width > 254 && wide == WideText::Refused)
          throw Error("字段 " + text::toUtf8(d.name) + " 的宽度 " + std::to_string(d.width) +
                      " 超过 254");
        break;
      case 'N':
      case 'F':
        // Decimals need a digit and the point before them: width 5 takes at most 3, widths 1 and 2
        // take none.
        ok = d.width >= 1 && d.width <= 32 && d.decimals >= 0 &&
             (d.decimals == 0 || d.decimals <= d.width - 2) && d.decimals <= 18;
        break;
      case 'L':
        ok = d.width == 1 && d.decimals == 0;
        break;
      case 'D':
        ok = d.width == 8 && d.decimals == 0;
        break;
      case 'M':
        ok = d.width == 10 && d.decimals == 0;
        hasMemo_ = true;
        break;
      default:
        ok = false;
    }
    if (!ok) throw Error("字段定义不合法: " + text::toUtf8(d.name));
    recordLength_ += d.width;
    fields_.push_back(std::move(f));
  }
  // 255 fields of at most 65535 bytes cannot overflow the int sum, so one check at the end is
  // enough.
  if (recordLength_ > 65535) throw Error("记录长度超出范围");
}

int Structure::find(std::string_view name) const {
  std::string key = text::asciiLower(name);
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == key) return static_cast<int>(i);
  return -1;
}

int Structure::require(std::string_view name) const {
  int i = find(name);
  if (i < 0) throw Error("字段 " + text::toUtf8(name) + " 不存在");
  return i;
}

std::vector<FieldDecl> Structure::decls() const {
  std::vector<FieldDecl> out;
  for (const Field& f : fields_) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

// Offsets are not compared, as they follow from the widths. Equal structures therefore share one
// byte layout, which Table::appendCopy relies on.
bool Structure::operator==(const Structure& o) const {
  if (fields_.size() != o.fields_.size()) return false;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const Field &a = fields_[i], &b = o.fields_[i];
    if (a.name != b.name || a.type != b.type || a.width != b.width || a.decimals != b.decimals)
      return false;
  }
  return true;
}

}  // namespace velm::dbf
