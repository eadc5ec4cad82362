#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace mesavo::host::firewall {

struct CommandResult {
    bool started = false;  // false: the program was not found or could not be started
    bool timedOut = false; // stopped at the time limit
    int exitCode = -1;     // the exit code when it ended by itself; -1 after a crash
    QByteArray output;     // standard output
};

// How the firewall code reaches the system: programs with an argument list (never through a shell) and
// readable files. Tests replace it with a recorded fake.
class CommandRunner {
public:
    static constexpr int kNoTimeLimit = -1;

    virtual ~CommandRunner() = default;

    // program: a name looked up in the system's program folders, or an absolute path.
    virtual CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
    virtual std::optional<QByteArray> readFile(const QString& path) = 0;
    // What tells a file's versions apart (modification time, size, inode), also for a file this process may
    // not read; none when the file is not there.
    virtual std::optional<QString> fileStamp(const QString& path) = 0;
    // Whether this process already has the rights to change the firewall.
    virtual bool isPrivileged() = 0;
    // Stops whatever is running now and refuses what comes after; for shutting down.
    virtual void cancel() {}
};

// The real system, through QProcess. Programs are looked up only in the fixed system folders, so nothing in
// the user's PATH can stand in for a firewall tool.
class ProcessCommandRunner : public CommandRunner {
public:
    CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) override;
    std::optional<QByteArray> readFile(const QString& path) override;
    std::optional<QString> fileStamp(const QString& path) override;
    bool isPrivileged() override;
    void cancel() override { m_cancelled.store(true); }

    static QString findProgram(const QString& program);

private:
    std::atomic<bool> m_cancelled{false};
};

} // namespace mesavo::host::firewall
