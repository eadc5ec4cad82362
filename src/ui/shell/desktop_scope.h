#pragma once

#include "shell/ports/desktop_ports.h"

#include <QString>
#include <functional>

namespace mesavo {
class AppLocalizations;
class AppState;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::ui {

class DesktopWindowControl;

// What every screen below the application frame reaches: the one application state, the catalogue of
// the interface locale, the preference store the state runs on, the services and the main window. The
// root control owns all of it and hands it down explicitly; a screen keeps the reference, never a copy of
// the state.
struct DesktopScope {
    AppState& state;
    PreferenceStore& store;
    const AppLocalizations& l10n;
    DesktopServices services;
    DesktopWindowControl& window;
    // Shows the mode transition screen for the target mode's label, then rebuilds from the mode gate.
    std::function<void(const QString& modeLabel)> showModeTransition;
};

} // namespace mesavo::ui
