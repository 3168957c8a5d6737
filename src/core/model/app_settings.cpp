/*
 * Loads the key=value lines into a map once, in the constructor; get() and set() then work on the
 * map alone, and nothing reaches the disk until save(). A missing file leaves the map empty, so
 * get() returns the caller's fallback.
 */
#include "core/model/app_settings.h"

namespace velm::model {
namespace {
fs::path settingsPath(const Installation& inst) { return inst.resolve("local/settings.ini"); }
}  // namespace

AppSettings::AppSettings(const Installation& inst) : inst_(&inst) {
  fs::path p = settingsPath(inst);
  if (!inst.io().exists(p)) return;
  std::string text = inst.io().readAll(p);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    // Only the first '=' splits the line, so "web_link=a?b=c" gives the value "a?b=c"; a key that
    // occurs twice keeps its last value.
    values_[line.substr(0, eq)] = line.substr(eq + 1);
  }
}

std::string AppSettings::get(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

void AppSettings::set(std::string_view key, std::string_view value) {
  std::string v(value);
  // A line break inside a value would split it into two lines, and loading would cut the value at
  // the break.
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  values_[std::string(key)] = std::move(v);
}

void AppSettings::save() const {
  std::string text = "# Settings of this installation\n";
  for (const auto& [k, v] : values_) text += k + "=" + v + "\n";
  fs::path p = settingsPath(*inst_), tmp = p;
  tmp += ".tmp";
  auto out = inst_->io().create(tmp);
  out->write(text);
  out->flush();
  // The file is closed before it takes the place of the old one.
  out.reset();
  inst_->io().rename(tmp, p);
}

}  // namespace velm::model
