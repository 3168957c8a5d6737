#pragma once
// The dialogs service with both its implementations, for the screens and tests that use them.
#include "app/ui/dialog_service.h"
#include "app/ui/qt_dialogs.h"
#include "app/ui/scripted_dialogs.h"
