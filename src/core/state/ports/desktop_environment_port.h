#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// What the desktop session offers the program, as far as it can be told without asking the user anything:
// none where it cannot be told.
struct DesktopEnvironmentReport {
    // A notification service answers on the session bus (online-order and waiter alerts).
    std::optional<bool> notifications;
    // A keyring answers on the session bus (PINs and sign-ins; without one they go to a 0600 file).
    std::optional<bool> keyring;
    // The panel shows tray icons (a window closed while serving waits there).
    std::optional<bool> tray;
};

class DesktopEnvironmentPort {
public:
    virtual ~DesktopEnvironmentPort() = default;
    // Never fails: what cannot be asked is none.
    virtual QCoro::Task<DesktopEnvironmentReport> probe() = 0;
};

// The folder the program keeps its data in: whether a file can be created in it, and the space left there.
struct DataFolderState {
    QString path;
    bool writable = false;
    std::optional<qint64> freeBytes;
};

// Creates and removes a small file in the folder; a folder that does not exist is not writable.
DataFolderState inspectDataFolder(const QString& folder);

} // namespace mesavo
