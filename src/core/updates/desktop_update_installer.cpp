/*
 * Starts the install helper as a detached process and talks to it only through files and its
 * process id. prepare() comes first: it checks the archive, chooses the commit file's name,
 * launches the helper and polls until the ready file appears, the helper ends or time runs out.
 * commit() then writes the file named in m_commitFile, and abort() deletes it.
 */
#include "updates/desktop_update_installer.h"

#include "models/clock.h"
#include "updates/desktop_update_download.h"
#include "updates/update_errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QCoroTimer>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace mesavo::updates {

namespace {

// A detached helper belongs to whoever adopted it; one that ended but was not reaped yet counts as ended.
bool helperRunning(qint64 pid)
{
    // Signal 0 only tests whether the process exists; EPERM means it does, under another user.
    // Values up to 0 are refused first because kill() takes them as process groups.
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without a readable stat entry the answer of kill() stands.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the name in parentheses, and the name may itself contain one. In
    // "812 (a) b) Z 1" the last ")" plus 2 lands on "Z", an ended process not yet reaped.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

void appendLaunchLog(const QString& path, const QString& reason)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write((QStringLiteral("[programa] ") + reason + QLatin1Char('\n')).toUtf8());
}

} // namespace

DesktopUpdateInstaller::DesktopUpdateInstaller() : DesktopUpdateInstaller(Options{}) {}

DesktopUpdateInstaller::DesktopUpdateInstaller(Options options) : m_options(std::move(options)) {}

QString DesktopUpdateInstaller::failureMessage()
{
    return QStringLiteral("A instalação não foi autorizada ou não pôde iniciar. O Mesavo continuará aberto.");
}

QCoro::Task<void> DesktopUpdateInstaller::prepare(QString archive, QString sha256)
{
    auto verifyTask = DesktopUpdateDownload::verify(archive, sha256);
    if (!co_await std::move(verifyTask))
        throw UpdateFormatError(QStringLiteral("O instalador foi alterado. Baixe novamente."));

    // Process id and microseconds make the names new for each attempt, so a ready or commit file
    // left by an earlier one is not taken for this one's.
    const QString token = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(Clock::currentEpochMicroseconds());
    const QString ready = archive + QLatin1Char('.') + token + QStringLiteral(".ready");
    const QString commitFile = archive + QLatin1Char('.') + token + QStringLiteral(".commit");
    // This name is the same for each attempt, so the old log is deleted below and the file tells
    // only of the latest start.
    const QString launchLog = archive + QStringLiteral(".launch.log");
    m_commitFile = commitFile;
    auto abortTask = abort();
    co_await std::move(abortTask);
    QFile::remove(ready);
    QFile::remove(launchLog);

    const QString helper = m_options.helperProgram.isEmpty()
        ? QCoreApplication::applicationDirPath() + QStringLiteral("/mesavo_update_helper")
        : m_options.helperProgram;
    const QString installDir = m_options.installDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.installDir;
    // An argument list, never a shell: paths pass as they are.
    const QStringList arguments{
        QStringLiteral("--parent-pid"),  QString::number(QCoreApplication::applicationPid()),
        QStringLiteral("--archive"),     archive,
        QStringLiteral("--sha256"),      sha256,
        QStringLiteral("--ready-file"),  ready,
        QStringLiteral("--commit-file"), commitFile,
        QStringLiteral("--install-dir"), installDir,
        QStringLiteral("--log"),         archive + QStringLiteral(".log"),
        QStringLiteral("--launch-log"),  launchLog,
    };
    QString failure;
    qint64 pid = 0;
    // The working folder is the parent of the install folder, so the helper does not sit inside
    // the folder it is to swap.
    if (!QProcess::startDetached(helper, arguments, QFileInfo(installDir).path(), &pid)) {
        failure = QStringLiteral("não foi possível iniciar %1").arg(helper);
    } else {
        m_helperPid = pid;
        // By default 90000 ms in steps of 200 ms, about 450 looks at most. Sleeping through the
        // event loop keeps the program responsive meanwhile.
        const QDeadlineTimer deadline(m_options.readyTimeout);
        while (!QFileInfo::exists(ready)) {
            if (!helperRunning(pid)) {
                // It may have written the file just before it ended.
                if (!QFileInfo::exists(ready))
                    failure = QStringLiteral("o assistente de instalação terminou antes de ficar pronto");
                break;
            }
            if (deadline.hasExpired()) {
                ::kill(pid_t(pid), SIGTERM);
                failure = QStringLiteral("tempo esgotado aguardando o assistente de instalação");
                break;
            }
            auto sleepTask = QCoro::sleepFor(m_options.readyStep);
            co_await std::move(sleepTask);
        }
    }
    QFile::remove(ready);
    // The exact reason goes to the program's log and the launch log; the caller gets only the
    // general message.
    if (!failure.isEmpty()) {
        qWarning().noquote() << "[UPDATE] Instalação não iniciada:" << failure;
        appendLaunchLog(launchLog, failure);
        throw UpdateStateError(failureMessage());
    }
}

QCoro::Task<void> DesktopUpdateInstaller::commit()
{
    if (!m_commitFile)
        throw UpdateStateError(QStringLiteral("Instalação não preparada."));
    // Whole or not at all: the helper never reads half a file.
    QSaveFile file(*m_commitFile);
    // 7 is the length of "install", so a short write counts as failure. QSaveFile writes to a
    // temporary file and puts it under the final name in its commit(); a failure before that
    // leaves no new commit file.
    if (!file.open(QIODevice::WriteOnly) || file.write("install") != 7 || !file.commit())
        throw UpdateFileSystemError(QStringLiteral("Não foi possível autorizar a instalação."));
    co_return;
}

QCoro::Task<void> DesktopUpdateInstaller::abort()
{
    // Does nothing when no file is there. The name is kept, so a later commit() can give the
    // permission again.
    if (m_commitFile && QFileInfo::exists(*m_commitFile))
        QFile::remove(*m_commitFile);
    co_return;
}

} // namespace mesavo::updates
