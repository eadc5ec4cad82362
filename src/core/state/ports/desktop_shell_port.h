#pragma once

#include <QString>

namespace mesavo {

// The shell's trace: prints a line only when its lower-cased text holds "erro", "error" or "falha".
class DesktopShellPort {
public:
    virtual ~DesktopShellPort() = default;
    virtual void mainTrace(const QString& message) = 0;
};

} // namespace mesavo
