#pragma once
// What the maintenance screens over a code pick list share (code replacement, header copy,
// one-school deletion): the list, loaded and preset with the code chosen last.
#include "app/ui/screen.h"
#include "core/model/picklists.h"

class QWidget;

namespace velm::app {

struct AppContext;
class CodePickList;

// The screen's list, named "list", of `which` codes `width` wide. Each time the user reaches
// it, it selects the entry of the code the record's field holds, else none.
CodePickList* rememberingPickList(AppContext& ctx, model::PickList which, int width,
                                  const char* record, const char* field, QWidget* parent);

}  // namespace velm::app
