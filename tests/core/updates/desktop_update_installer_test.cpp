/*
 * Runs the update hand-off with real helper processes in a temporary folder. prepare() checks the
 * archive's digest, starts the helper and waits for its ready file; commit() then writes the file
 * that tells it to install, and abort() takes that file away. The handshake files and the launch
 * log sit beside the archive, while the helper unpacks into a staging folder beside the
 * installation. Process state is read from /proc, so that check needs Linux.
 */
#include "update_release_fixture.h"

#include "support/task_wait.h"
#include "updates/desktop_update_installer.h"
#include "updates/update_errors.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace mesavo::updates {
namespace {

using namespace std::chrono_literals;
using test::waitOrThrow;

// The name in the stat line is in parentheses and may itself hold spaces or parentheses, so the
// state is found from the last one. In "42 (a b) Z 1" that is index 7, and index 9 gives Z. A
// zombie counts as ended because it keeps its /proc entry until its parent reaps it.
bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// The hand-off with the real helper, whose parent is this test process: it never ends here, so the helper
// gives up after the short commit window the test gives it.
class DesktopUpdateInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        install = root.filePath(QStringLiteral("Mesavo"));
        marker = root.filePath(QStringLiteral("started.txt"));
        archive = root.filePath(QStringLiteral("updates/abc.zip"));
        QDir().mkpath(root.filePath(QStringLiteral("updates")));
        test::installStub(install, QStringLiteral("old"), marker);
        // Set in this process's environment before any helper starts, because a child inherits it.
        qputenv("MESAVO_UPDATE_HELPER_COMMIT_WINDOW_MS", "1500");
    }
    // Clears it again, since the environment is shared with other tests in the same process.
    void TearDown() override { qunsetenv("MESAVO_UPDATE_HELPER_COMMIT_WINDOW_MS"); }

    // A test can pass another program to play a helper that is missing or does not answer.
    DesktopUpdateInstaller::Options options(QString helper = QStringLiteral(MESAVO_TEST_UPDATE_HELPER)) const
    {
        DesktopUpdateInstaller::Options o;
        o.helperProgram = helper;
        o.installDir = install;
        o.readyTimeout = 5s;
        o.readyStep = 50ms;
        return o;
    }
    QStringList handshakeFiles(const char* suffix) const
    {
        return QDir(root.filePath(QStringLiteral("updates"))).entryList({QStringLiteral("*") + QLatin1String(suffix)}, QDir::Files);
    }
    QString launchLog() const { return archive + QStringLiteral(".launch.log"); }
    // Callers get one general message whatever went wrong; the cause is in the launch log. No
    // handshake file may remain, or it could be mistaken for part of a later attempt.
    void expectRefused(DesktopUpdateInstaller& installer, const QString& sha)
    {
        try {
            waitOrThrow(installer.prepare(archive, sha));
            ADD_FAILURE() << "prepared";
        } catch (const UpdateStateError& e) {
            EXPECT_EQ(e.message(), DesktopUpdateInstaller::failureMessage());
        }
        EXPECT_TRUE(handshakeFiles(".ready").isEmpty());
        EXPECT_TRUE(handshakeFiles(".commit").isEmpty());
    }

    QTemporaryDir root;
    QString install;
    QString marker;
    QString archive;
};

TEST_F(DesktopUpdateInstallerTest, PrepareWaitsForTheHelperAndLeavesNoReadyFile)
{
    test::writeStubZip(archive, test::stubRelease(QStringLiteral("new"), marker));
    DesktopUpdateInstaller installer(options());
    waitOrThrow(installer.prepare(archive, test::fileSha256(archive)));
    EXPECT_TRUE(handshakeFiles(".ready").isEmpty());
    ASSERT_TRUE(installer.commitFile());
    const QString commitName = QFileInfo(*installer.commitFile()).fileName();
    // The name joins the archive's name, this process's id and a further part after the hyphen.
    EXPECT_TRUE(commitName.startsWith(QStringLiteral("abc.zip.%1-").arg(QCoreApplication::applicationPid())));
    // prepare() settles the path without creating the file, as its presence is the signal to
    // install.
    EXPECT_FALSE(QFileInfo::exists(*installer.commitFile()));
    // The new release is already unpacked when prepare() returns, with the installation itself
    // still unchanged.
    EXPECT_EQ(QDir(root.path()).entryList({QStringLiteral("Mesavo.staging-*")}, QDir::Dirs).size(), 1);

    waitOrThrow(installer.commit());
    EXPECT_EQ(test::readWhole(*installer.commitFile()), "install");
    waitOrThrow(installer.abort());
    EXPECT_FALSE(QFileInfo::exists(*installer.commitFile()));

    // This process goes on, so the helper gives up at the end of its window and leaves the folder as it was.
    QDeadlineTimer deadline(10s);
    // Ten seconds leave ample room for the 1500 ms commit window. Sleeping through the coroutine
    // timer keeps the event loop running meanwhile.
    while (!QDir(root.path()).entryList({QStringLiteral("Mesavo.staging-*")}, QDir::Dirs).isEmpty() && !deadline.hasExpired())
        waitOrThrow(QCoro::sleepFor(100ms));
    EXPECT_TRUE(QDir(root.path()).entryList({QStringLiteral("Mesavo.staging-*")}, QDir::Dirs).isEmpty());
    EXPECT_EQ(test::readWhole(install + QStringLiteral("/data/version.txt")), "old");
}

TEST_F(DesktopUpdateInstallerTest, AFileChangedSinceItsDownloadStartsNothing)
{
    test::writeStubZip(archive, test::stubRelease(QStringLiteral("new"), marker));
    // The digest is taken before the bytes are appended, so it describes the file as downloaded.
    const QString sha = test::fileSha256(archive);
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("tampered");
    file.close();
    DesktopUpdateInstaller installer(options());
    try {
        waitOrThrow(installer.prepare(archive, sha));
        ADD_FAILURE() << "prepared";
    } catch (const UpdateFormatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O instalador foi alterado. Baixe novamente."));
    }
    // Zero means that no helper was started: the digest is checked before anything runs.
    EXPECT_EQ(installer.helperPid(), 0);
    EXPECT_FALSE(installer.commitFile());
}

TEST_F(DesktopUpdateInstallerTest, EveryWayTheHelperFailsSaysWhyInTheLaunchLog)
{
    const QString sleeper = root.filePath(QStringLiteral("sleeper.sh"));
    {
        QFile script(sleeper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // exec replaces the shell, so the process id the installer knows is that of sleep itself.
        // It never writes a ready file.
        script.write("#!/bin/sh\nexec sleep 30\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    struct Case {
        const char* name;
        QString helper;
        QList<test::StubEntry> entries;
        const char* reason;
    };
    // The first program does not exist. The second is the real helper with an archive that holds
    // just a readme, so it ends by itself. The third keeps running past the ready limit.
    const Case cases[] = {
        {"not started", root.filePath(QStringLiteral("missing-helper")), test::stubRelease(QStringLiteral("new"), marker), "iniciar"},
        {"ended early", QStringLiteral(MESAVO_TEST_UPDATE_HELPER), {{QStringLiteral("readme.txt"), "x"}}, "mesavo_off"},
        {"timed out", sleeper, test::stubRelease(QStringLiteral("new"), marker), "tempo esgotado"},
    };
    for (const Case& c : cases) {
        QFile::remove(archive);
        test::writeStubZip(archive, c.entries);
        auto o = options(c.helper);
        o.readyTimeout = 800ms;
        DesktopUpdateInstaller installer(o);
        // The digest matches the archive, so the refusal comes from the helper and not from the
        // file check.
        expectRefused(installer, test::fileSha256(archive));
        EXPECT_TRUE(QString::fromUtf8(test::readWhole(launchLog())).contains(QLatin1String(c.reason)))
            << c.name << ": " << test::readWhole(launchLog()).toStdString();
        // The case whose program is missing has no process to look for.
        if (installer.helperPid() > 0) {
            // Three seconds is far less than the script's 30 second sleep, so a pass means the
            // helper was ended and did not simply run out.
            QDeadlineTimer deadline(3s);
            while (processRunning(installer.helperPid()) && !deadline.hasExpired())
                QThread::msleep(20);
            EXPECT_FALSE(processRunning(installer.helperPid())) << c.name << ": the helper still runs";
        }
    }
}

} // namespace
} // namespace mesavo::updates
