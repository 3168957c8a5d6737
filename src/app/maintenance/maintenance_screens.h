#pragma once
// The screens of data maintenance: confirmations, code replacements, chosen tables and the
// table viewers, each kind one class over descriptor rows.
namespace velm::app {

class Registry;

void registerMaintenance(Registry& r);

}  // namespace velm::app
