#include "app/ui/registry.h"

#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "core/base/text.h"
#include "core/model/setup.h"

namespace velm::app {

Registry& Registry::instance() {
  static Registry r;
  return r;
}

void Registry::add(const std::string& name, Opener open) {
  openers_[text::asciiLower(name)] = [open = std::move(open)](AppContext& ctx, const Invocation&) {
    open(ctx);
  };
}

void Registry::addAction(const std::string& name, ActionOpener open) {
  openers_[text::asciiLower(name)] = std::move(open);
}

bool Registry::has(const std::string& name) const {
  return openers_.count(text::asciiLower(name)) != 0;
}

void Registry::needsCurrentSchool(const std::string& name, model::Edition edition) {
  needsSchool_[text::asciiLower(name)] = edition;
}

std::optional<QString> Registry::refusal(const std::string& name,
                                         const model::Installation& inst) const {
  auto it = needsSchool_.find(text::asciiLower(name));
  if (it == needsSchool_.end()) return std::nullopt;
  if (std::optional<std::string> no = model::currentSchoolRefusal(inst, it->second))
    return QString::fromStdString(*no);
  return std::nullopt;
}

bool Registry::open(const std::string& name, AppContext& ctx, const Invocation& how) const {
  auto it = openers_.find(text::asciiLower(name));
  if (it == openers_.end()) {
    ctx.dialogs.information(QString::fromStdString(name) + QStringLiteral(" 尚未提供"));
    ctx.lock.clear();
    return false;
  }
  bool refused = false;
  bool ok = runOperation(ctx, [&](Operation&) {
    if (std::optional<QString> no = refusal(name, ctx.installation)) {
      refused = true;
      ctx.dialogs.information(*no);
      ctx.lock.clear();
      return;
    }
    it->second(ctx, how);
  });
  return ok && !refused;
}

}  // namespace velm::app
