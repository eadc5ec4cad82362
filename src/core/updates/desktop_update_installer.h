#pragma once

// Hands a verified release over to mesavo_update_helper: it unpacks the archive beside the install folder
// and says so through the ready file; the program commits through a second file once its state is saved,
// then ends; the helper swaps the folders only after the program has ended with that commit in place.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

namespace mesavo::updates {

class DesktopUpdateInstaller {
public:
    struct Options {
        QString helperProgram;  // empty: mesavo_update_helper beside the running program
        QString installDir;     // empty: the running program's folder
        std::chrono::milliseconds readyTimeout{90000};
        std::chrono::milliseconds readyStep{200};
    };

    DesktopUpdateInstaller();
    explicit DesktopUpdateInstaller(Options options);

    // Completes once the helper is waiting with the release unpacked. Throws UpdateFormatError when the file
    // changed since its download, UpdateStateError when the helper did not get ready. No ready file is left.
    QCoro::Task<void> prepare(QString archive, QString sha256);
    // Lets the helper install once the program has ended.
    QCoro::Task<void> commit();
    // Takes the permission back (deletes the commit file).
    QCoro::Task<void> abort();

    const std::optional<QString>& commitFile() const { return m_commitFile; }
    // The helper's process id once started (for diagnosis).
    qint64 helperPid() const { return m_helperPid; }

    static QString failureMessage();

private:
    Options m_options;
    std::optional<QString> m_commitFile;
    qint64 m_helperPid = 0;
};

} // namespace mesavo::updates
