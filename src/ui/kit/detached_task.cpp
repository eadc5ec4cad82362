#include "kit/detached_task.h"

#include "l10n/app_localizations_lookup.h"
#include "state/store/preference_store.h"

namespace mesavo::ui {

QString userErrorText(const std::exception& error)
{
    // A store write is one transaction and the state saves before it changes memory, so a refused write
    // changed nothing.
    if (dynamic_cast<const PreferenceError*>(&error)) {
        qWarning().noquote() << "[STORE] write failed:" << error.what();
        return lookupInterfaceAppLocalizations()->saveFailedNothingChanged();
    }
    return QString::fromUtf8(error.what());
}

QString currentErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userErrorText(e);
    } catch (...) {
        return lookupInterfaceAppLocalizations()->unknownError();
    }
}

} // namespace mesavo::ui
