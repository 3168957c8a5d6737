#include "model/installation.h"

#include <cstdlib>

#include "base/text.h"

namespace velm::model {

Installation::Installation(fs::path root, dbf::Io& io) : root_(std::move(root)), io_(&io) {}

fs::path Installation::defaultRoot() {
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / "Velmarcorine";
}

const std::vector<std::string>& Installation::folders() {
  static const std::vector<std::string> list{
      "data", "local", "reports", "graphics", "help", "temp", "接收", "上报", "xls", "上年数据"};
  return list;
}

fs::path Installation::resolve(std::string_view relative) const {
  fs::path p = root_;
  std::size_t pos = 0;
  // A leading "\Velmarcorine\" names the root itself.
  while (pos < relative.size()) {
    std::size_t end = relative.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (p == root_ && text::asciiLower(part) == "velmarcorine" &&
        dbf::findEntry(*io_, p, part).empty())
      continue;
    std::string found = dbf::findEntry(*io_, p, part);
    p /= found.empty() ? text::asciiLower(part) : found;
  }
  return p;
}

fs::path Installation::tablePath(std::string_view folder, std::string_view name) const {
  std::string rel(folder);
  rel += '/';
  rel += name;
  if (text::asciiLower(name).find(".dbf") == std::string::npos) rel += ".dbf";
  return resolve(rel);
}

std::string Installation::displayPath(const fs::path& p) const {
  std::string rel = p.lexically_relative(root_).generic_string();
  if (rel.empty() || rel.rfind("..", 0) == 0) return p.string();
  for (char& c : rel)
    if (c == '/') c = '\\';
  return "\\Velmarcorine\\" + rel;
}

bool Installation::exists(std::string_view relative) const {
  return io_->exists(resolve(relative));
}

}  // namespace velm::model
