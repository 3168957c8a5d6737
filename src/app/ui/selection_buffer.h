#pragma once
// The selection buffer list1 behind a screen's multi-select list (sending chosen tables, the
// chosen-table imports, clearing and deleting chosen tables, list prints): it holds exactly what
// the list has chosen, saved after every change.

namespace velm::app {

struct AppContext;
class MultiSelectList;

// Saves the chosen items of `list` into the buffer after every change of its selection; a
// failure shows as any operation's does.
void followSelection(AppContext& ctx, MultiSelectList* list);

}  // namespace velm::app
