#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo::settings {

// The version text and build number the settings and the release notes show.
struct AppVersionInfo {
    QString version;     // "1.6.8"
    QString buildNumber; // "42"
    // "1.6.8+42"
    QString line() const { return version + QStringLiteral("+") + buildNumber; }
};

// Answers the running program's version, or none when it cannot be read.
using AppVersionLoader = std::function<QCoro::Task<std::optional<AppVersionInfo>>()>;

// The build's own: the project version and the build number it was configured with.
AppVersionLoader buildVersionLoader();

} // namespace mesavo::settings
