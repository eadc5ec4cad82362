#pragma once

#include "models/change_notifier.h"

#include <QString>
#include <optional>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::ui {

enum class DesktopRuntimeMode { server, waiter };
QString toStorage(DesktopRuntimeMode mode); // "server", "waiter"
std::optional<DesktopRuntimeMode> runtimeModeFromStorage(const QString& text);

// The runtime mode this machine was set to, under "desktop_runtime_mode_v1".
class DesktopEntryController : public ChangeNotifier {
public:
    static const QString kPreferenceKey;

    explicit DesktopEntryController(PreferenceStore& store) : m_store(store) {}

    std::optional<DesktopRuntimeMode> mode() const { return m_mode; }
    bool isLoaded() const { return m_loaded; }

    // Reads the stored mode: absent when missing or neither name exactly. Notifies.
    void load();
    // Stores the mode unless it is already the stored one. Notifies when anything changed.
    void select(DesktopRuntimeMode mode);

private:
    PreferenceStore& m_store;
    std::optional<DesktopRuntimeMode> m_mode;
    bool m_loaded = false;
};

} // namespace mesavo::ui
