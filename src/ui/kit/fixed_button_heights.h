#pragma once

class QApplication;

namespace mesavo::ui {

// The theme's minimum button height replaces the minimum of a height the code fixed, so a 64 px button in a
// layout came out at its natural 42 px. This keeps, after every style pass, a push button's minimum height at
// its maximum when the code bounded it. Part of applyDesktopTheme; idempotent.
void keepFixedButtonHeights(QApplication& app);

} // namespace mesavo::ui
