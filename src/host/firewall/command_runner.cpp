/*
 * Runs programs to their end under a time limit, and reads files and their state, for the firewall
 * code. run() resolves the name with findProgram and then waits in short slices, so that cancel(),
 * which sets a shared atomic flag, can stop a program while it runs. The flag is never cleared:
 * after a cancel, each later run() returns with started still false.
 */
#include "firewall/command_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>
#include <unistd.h>

namespace mesavo::host::firewall {

QString ProcessCommandRunner::findProgram(const QString& program)
{
    if (QDir::isAbsolutePath(program))
        return QFileInfo(program).isExecutable() ? program : QString();
    static const char* const kFolders[] = {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"};
    // The first hit wins, so a tool in /usr/local comes before the same name in /usr.
    for (const char* folder : kFolders) {
        const QFileInfo candidate(QDir(QString::fromLatin1(folder)).filePath(program));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return {};
}

CommandResult ProcessCommandRunner::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    CommandResult result;
    const QString path = findProgram(program);
    if (path.isEmpty() || m_cancelled.load())
        return result;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // the output is parsed
    process.setProcessEnvironment(environment);
    // A program that asks for input reads end of file instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForStarted(5000))
        return result;
    result.started = true;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        // Waits at most 100 ms at a time, which bounds how late a cancel or the time limit is
        // noticed.
        if (process.waitForFinished(100))
            break;
        // A negative limit switches the clock off but not the cancel. Both ends are reported as
        // timedOut.
        if (m_cancelled.load() || (timeoutMs >= 0 && clock.elapsed() >= timeoutMs)) {
            process.kill();
            // kill() only sends the signal; this wait lets the process end before QProcess is
            // destroyed.
            process.waitForFinished(2000);
            result.timedOut = true;
            return result;
        }
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

std::optional<QByteArray> ProcessCommandRunner::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QString> ProcessCommandRunner::fileStamp(const QString& path)
{
    struct stat info {};
    // stat needs access to the folders on the path but no right to read the file itself, so it
    // also works for rules only administrators may read.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Nanoseconds tell two changes within one second apart, and the inode changes when a file is
    // replaced by a new one.
    return QStringLiteral("%1.%2:%3:%4")
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec))
        .arg(qint64(info.st_size))
        .arg(quint64(info.st_ino));
}

bool ProcessCommandRunner::isPrivileged()
{
    return ::geteuid() == 0;
}

} // namespace mesavo::host::firewall
