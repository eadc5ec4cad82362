#pragma once

#include <QString>

namespace mesavo::host {

// Whether Qt's platform plug-in will find a display to open windows on. Qt aborts the process when its
// platform plug-in cannot start, so the host asks first. Platforms without a display server to reach
// (offscreen, vnc, …) always pass.
bool displayAvailable(int argc, char** argv, QString* reason);

// While Qt starts: a fatal Qt message ends the process with exit code 1 instead of aborting it.
void installStartupFatalGuard();
void removeStartupFatalGuard();

} // namespace mesavo::host
