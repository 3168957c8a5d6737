#pragma once
// The dialogs service with both its implementations, for the screens and tests that use them.
#include "ui/dialog_service.h"
#include "ui/qt_dialogs.h"
#include "ui/scripted_dialogs.h"
