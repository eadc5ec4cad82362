#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace mesavo::update_helper {

struct HelperArguments {
    qint64 parentPid = 0;
    QString archive;
    QString sha256;
    QString readyFile;
    QString commitFile;
    QString installDir;
    QString log;
    QString launchLog;
};

// Limits of an archive that may be unpacked.
struct ArchiveLimits {
    int maxEntries = 20000;
    qint64 maxUnpackedBytes = qint64(2) << 30;
};

// Reads the argument list; throws std::runtime_error naming what is missing or malformed.
HelperArguments parseArguments(const QStringList& arguments);

// The whole run; the exit code (0 installed or nothing to do, non-zero on a failure before the ready file).
int runHelper(const HelperArguments& arguments, std::chrono::milliseconds commitWindow);

} // namespace mesavo::update_helper
