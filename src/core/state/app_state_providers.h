#pragma once

#include "l10n/app_localizations.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mesavo {

// The author of history entries and payments: "Servidor" on a host, the waiter's name on a terminal.
using CurrentUserNameProvider = std::function<QCoro::Task<QString>()>;
// The catalogue of the stored interface language, else the system's, else Brazilian Portuguese.
using LocalizationProvider = std::function<std::unique_ptr<AppLocalizations>()>;
using TraceFunction = std::function<void(const QString&)>;
using NotifyFunction = std::function<void()>;

// For the facade operations another change will fill in.
[[noreturn]] void throwNotBuiltYet(const char* operation);

} // namespace mesavo
