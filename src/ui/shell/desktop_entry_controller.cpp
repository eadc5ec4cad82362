/*
 * Keeps the chosen runtime mode in memory and as text in the preference store: load() parses the
 * text, select() writes it, and both then notify listeners, except when select() finds memory and
 * store already agreeing.
 */
#include "shell/desktop_entry_controller.h"

#include "state/store/preference_store.h"

namespace mesavo::ui {

const QString DesktopEntryController::kPreferenceKey = QStringLiteral("desktop_runtime_mode_v1");

QString toStorage(DesktopRuntimeMode mode)
{
    return mode == DesktopRuntimeMode::waiter ? QStringLiteral("waiter") : QStringLiteral("server");
}

std::optional<DesktopRuntimeMode> runtimeModeFromStorage(const QString& text)
{
    if (text == QLatin1String("server"))
        return DesktopRuntimeMode::server;
    if (text == QLatin1String("waiter"))
        return DesktopRuntimeMode::waiter;
    return std::nullopt;
}

namespace {

std::optional<QString> storedText(const PreferenceStore& store, const QString& key)
{
    try {
        return store.getString(key);
    } catch (const std::exception&) {
        return std::nullopt; // a value of another type is no valid mode
    }
}

} // namespace

void DesktopEntryController::load()
{
    const auto stored = storedText(m_store, kPreferenceKey);
    m_mode = stored ? runtimeModeFromStorage(*stored) : std::nullopt;
    m_loaded = true;
    notifyListeners();
}

void DesktopEntryController::select(DesktopRuntimeMode mode)
{
    const QString name = toStorage(mode);
    // Both copies must match to skip the write, so a stored text that was removed or altered since
    // load() is written again.
    if (m_mode == mode && storedText(m_store, kPreferenceKey) == name)
        return;
    // Written before m_mode changes: an exception here leaves the old mode in place and notifies
    // nobody.
    m_store.setString(kPreferenceKey, name);
    m_mode = mode;
    m_loaded = true;
    notifyListeners();
}

} // namespace mesavo::ui
