#include "state/ports/desktop_environment_port.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace mesavo {

DataFolderState inspectDataFolder(const QString& folder)
{
    DataFolderState state;
    state.path = QFileInfo(folder).absoluteFilePath();
    if (!QFileInfo(folder).isDir())
        return state;
    // A real write: permission bits say nothing of a read-only mount or of the user the program runs as.
    QTemporaryFile probe(state.path + QStringLiteral("/.mesavo-write-check-XXXXXX"));
    state.writable = probe.open() && probe.write("x", 1) == 1 && probe.flush();
    const QStorageInfo storage(state.path);
    if (storage.isValid() && storage.isReady())
        state.freeBytes = storage.bytesAvailable();
    return state;
}

} // namespace mesavo
