/*
 * Runs the real update helper as a child process against stub releases and checks what it leaves
 * on disk. A test writes a ZIP, starts the helper with the process id of a sleeping parent, and
 * then talks to it through two files: the helper creates the ready file, the test writes or
 * removes the commit file. The helper decides once the parent ends or its commit window runs out.
 * Results are read from the exit code, the installed version.txt, the logs, and a marker to which
 * each stub program appends its version when started. For an install the order is ready, commit,
 * end of parent.
 */
#include "update_release_fixture.h"

#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <unistd.h>

namespace mesavo::updates {
namespace {

using namespace std::chrono_literals;
using test::StubEntry;

// The real helper on stub releases, parented by a short-lived process the test ends when it wants.
class UpdateHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Staging and kept folders are siblings of the install folder, so placing it inside root
        // keeps them in the temporary folder too.
        install = root.filePath(QStringLiteral("Mesavo"));
        marker = root.filePath(QStringLiteral("started.txt"));
        archive = root.filePath(QStringLiteral("release.zip"));
        // The installed stub and the releases share one marker, so its text tells which version
        // was started, not just that one was.
        test::installStub(install, QStringLiteral("old"), marker);
        // Thirty seconds outlasts the ten that waitReady allows, so the parent normally ends when
        // a test calls endParent.
        parent.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(parent.waitForStarted());
    }
    void TearDown() override
    {
        // A failed ASSERT returns from the test early, so both processes may still be running
        // here.
        endParent();
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished();
        }
    }
    // Waits after the kill, so the process is gone and reaped on return, not left as a zombie
    // whose id still exists. Calling it again does nothing, which lets TearDown repeat it.
    void endParent()
    {
        if (parent.state() != QProcess::NotRunning) {
            parent.kill();
            parent.waitForFinished();
        }
    }
    // The helper is told the ready and commit paths but not the staging path. The tests expect
    // staging beside the install folder with the same 77-1 part, so these names have to change
    // together.
    QString readyFile() const { return archive + QStringLiteral(".77-1.ready"); }
    QString commitFile() const { return archive + QStringLiteral(".77-1.commit"); }
    QString staging() const { return install + QStringLiteral(".staging-77-1"); }
    QString launchLog() const { return archive + QStringLiteral(".launch.log"); }

    // An empty installDir means the usual install folder. The QProcess is reused, so an earlier
    // run must have finished before this is called again.
    void startHelper(const QString& sha, QString installDir = {}, int windowMs = 20000)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The window travels as an environment variable, in milliseconds, added to a copy of the
        // system environment so that the helper keeps the rest of it.
        environment.insert(QStringLiteral("MESAVO_UPDATE_HELPER_COMMIT_WINDOW_MS"), QString::number(windowMs));
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(MESAVO_TEST_UPDATE_HELPER),
                     {QStringLiteral("--parent-pid"), QString::number(parent.processId()), QStringLiteral("--archive"), archive,
                      QStringLiteral("--sha256"), sha, QStringLiteral("--ready-file"), readyFile(),
                      QStringLiteral("--commit-file"), commitFile(), QStringLiteral("--install-dir"),
                      installDir.isEmpty() ? install : installDir, QStringLiteral("--log"), archive + QStringLiteral(".log"),
                      QStringLiteral("--launch-log"), launchLog()});
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(helper.waitForStarted());
    }
    // Polls every 20 ms for at most ten seconds. The result is the file's existence after the
    // loop, whatever ended the loop.
    bool waitReady()
    {
        QDeadlineTimer deadline(10s);
        while (!QFileInfo::exists(readyFile()) && helper.state() != QProcess::NotRunning && !deadline.hasExpired())
            QThread::msleep(20);
        return QFileInfo::exists(readyFile());
    }
    // The failed wait is an EXPECT, so the test goes on and still gets an exit code to compare.
    int finish()
    {
        EXPECT_TRUE(helper.waitForFinished(20000));
        return helper.exitCode();
    }
    // A missing marker reads as empty, which the tests take as "nothing was started". The stub
    // appends, so two starts would give two lines and fail an equality check.
    QString markerText() const { return QString::fromUtf8(test::readWhole(marker)).trimmed(); }
    QString installedVersion() const { return QString::fromUtf8(test::readWhole(install + QStringLiteral("/data/version.txt"))); }
    // The marker is written by the launched program, not by the helper, so it can appear after the
    // helper has exited. Running out of time is not reported here; the caller's comparison does
    // that.
    void waitForMarker()
    {
        QDeadlineTimer deadline(5s);
        while (markerText().isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
    }
    // The QFile closes on return, so the content is written out before the caller goes on to end
    // the parent.
    void writeCommit(const QByteArray& content)
    {
        QFile file(commitFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Declared first and so destroyed last: the folder is removed after both process objects are
    // gone.
    QTemporaryDir root;
    QString install;
    QString marker;
    QString archive;
    QProcess parent;
    QProcess helper;
};

TEST_F(UpdateHelperTest, InstallsAfterTheParentEndsWithACommitAndStartsTheNewVersion)
{
    QList<StubEntry> entries = test::stubRelease(QStringLiteral("new"), marker);
    // Modes wider than an installed file may keep. 04777 must come out as 0755, without setuid and
    // without write for group and others; 0666 must come out as 0644.
    entries << StubEntry{QStringLiteral("data/setuid-tool"), "x", S_IFREG | 04777}
            << StubEntry{QStringLiteral("data/open.txt"), "x", S_IFREG | 0666};
    test::writeStubZip(archive, entries);
    startHelper(test::fileSha256(archive));
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(QFileInfo(staging()).isDir());
    writeCommit("install");
    // Gives a swap that came too early time to show; without the pause the next check could pass
    // merely because the helper was slow.
    QThread::msleep(300);
    EXPECT_EQ(installedVersion(), QStringLiteral("old")); // nothing happens while the program runs
    endParent();
    EXPECT_EQ(finish(), 0);
    waitForMarker();
    EXPECT_EQ(markerText(), QStringLiteral("new"));
    EXPECT_EQ(installedVersion(), QStringLiteral("new"));
    EXPECT_EQ(test::readWhole(install + QStringLiteral(".previous/data/version.txt")), "old");
    EXPECT_FALSE(QFileInfo::exists(staging()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(install + QStringLiteral("/data/setuid-tool")).constData(), &info), 0);
    // The mask 07777 includes the setuid, setgid and sticky bits; with 0777 a kept setuid bit
    // would go unnoticed.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(QFile::encodeName(install + QStringLiteral("/data/open.txt")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_TRUE(QString::fromUtf8(test::readWhole(archive + QStringLiteral(".log"))).contains(QLatin1String("pastas trocadas")));

    // A second update replaces the older kept folder.
    QFile::remove(marker);
    test::writeStubZip(archive, test::stubRelease(QStringLiteral("newer"), marker));
    parent.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(parent.waitForStarted());
    // A ready file left from the first run would make waitReady return before the second helper is
    // ready.
    QFile::remove(readyFile());
    startHelper(test::fileSha256(archive));
    ASSERT_TRUE(waitReady());
    writeCommit("install");
    endParent();
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(installedVersion(), QStringLiteral("newer"));
    // Only one older version is kept: "new" has taken the place of "old" in the .previous folder.
    EXPECT_EQ(test::readWhole(install + QStringLiteral(".previous/data/version.txt")), "new");
}

// Exit code 0 in every case: an update that was not confirmed is no failure, so the version and
// the marker have to show that nothing was done.
TEST_F(UpdateHelperTest, WithoutAStandingCommitWhenTheParentEndsNothingChanges)
{
    struct Case {
        const char* name;
        QByteArray commit; // empty: none written
        bool takenBack;
    };
    const Case cases[] = {{"no commit", {}, false}, {"commit taken back", "install", true}, {"other content", "maybe", false}};
    for (const Case& c : cases) {
        test::writeStubZip(archive, test::stubRelease(QStringLiteral("new"), marker));
        // SetUp's parent serves the first case; each case ends its parent, so the later ones need
        // a fresh one.
        if (parent.state() == QProcess::NotRunning) {
            parent.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            ASSERT_TRUE(parent.waitForStarted());
        }
        startHelper(test::fileSha256(archive));
        ASSERT_TRUE(waitReady()) << c.name;
        // Removed once seen, so the next case waits for its own helper's file.
        QFile::remove(readyFile());
        if (!c.commit.isEmpty())
            writeCommit(c.commit);
        // Written and then deleted while the parent lives, so what counts is the commit at the
        // parent's end, not that there once was one.
        if (c.takenBack)
            QFile::remove(commitFile());
        endParent();
        EXPECT_EQ(finish(), 0) << c.name;
        EXPECT_EQ(installedVersion(), QStringLiteral("old")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(staging())) << c.name;
        EXPECT_TRUE(markerText().isEmpty()) << c.name;
        QFile::remove(commitFile());
    }
}

TEST_F(UpdateHelperTest, GivesUpWhenNoCommitComesWithinItsWindow)
{
    test::writeStubZip(archive, test::stubRelease(QStringLiteral("new"), marker));
    // The parent sleeps on, so with a window of 800 ms instead of 20000 it is the window that ends
    // the helper, well inside the 20 seconds finish() allows.
    startHelper(test::fileSha256(archive), {}, 800);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(finish(), 0); // the parent is still running
    EXPECT_FALSE(QFileInfo::exists(staging()));
    EXPECT_EQ(installedVersion(), QStringLiteral("old"));
}

TEST_F(UpdateHelperTest, RefusesHostileArchivesBeforeItIsReady)
{
    const QList<StubEntry> base = test::stubRelease(QStringLiteral("new"), marker);
    // The 20001 empty entries join the four of the stub release, 20005 in all, so the count is
    // what gets refused.
    QList<StubEntry> many = base;
    for (int i = 0; i < 20001; ++i)
        many << StubEntry{QStringLiteral("f/%1").arg(i), {}};
    struct Case {
        const char* name;
        QList<StubEntry> entries;
        // A fragment of the helper's log message; rewording that message means changing it here
        // too.
        const char* reason;
    };
    // Apart from the last two, the rows keep a whole release and add to it, so the addition is the
    // cause of the refusal. The last two pick entries by index and depend on stubRelease's order:
    // 0 is the program, 1 the data folder, 2 the library.
    const Case cases[] = {
        {"absolute name", base + QList<StubEntry>{{QStringLiteral("/etc/evil"), "x"}}, "nome recusado"},
        {"parent step", base + QList<StubEntry>{{QStringLiteral("data/../../evil"), "x"}}, "nome recusado"},
        {"backslash", base + QList<StubEntry>{{QStringLiteral("data\\evil"), "x"}}, "nome recusado"},
        {"link", base + QList<StubEntry>{{QStringLiteral("data/link"), "/etc/passwd", S_IFLNK | 0777}}, "nem pasta"},
        {"device", base + QList<StubEntry>{{QStringLiteral("data/dev"), {}, S_IFCHR | 0644}}, "nem pasta"},
        {"duplicate", base + QList<StubEntry>{{QStringLiteral("data/app.so"), "again"}}, "repetido"},
        {"too many entries", many, "entradas"},
        {"no program", QList<StubEntry>{base[1], base[2]}, "mesavo_off"},
        {"no application library", QList<StubEntry>{base[0]}, "data/app.so"},
    };
    for (const Case& c : cases) {
        QFile::remove(archive);
        // A reason left in the log by an earlier case must not satisfy this one.
        QFile::remove(launchLog());
        test::writeStubZip(archive, c.entries);
        startHelper(test::fileSha256(archive));
        // No commit is written and the parent lives on, so the helper stops by itself, with 1
        // where an unconfirmed update gives 0.
        EXPECT_EQ(finish(), 1) << c.name;
        EXPECT_FALSE(QFileInfo::exists(readyFile())) << c.name;
        EXPECT_FALSE(QFileInfo::exists(staging())) << c.name;
        // Where "data/../../evil" would land: one step up leaves data, the second leaves the
        // staging folder, and that is root.
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("evil")))) << c.name;
        EXPECT_EQ(installedVersion(), QStringLiteral("old")) << c.name;
        EXPECT_TRUE(QString::fromUtf8(test::readWhole(launchLog())).contains(QLatin1String(c.reason)))
            << c.name << ": " << test::readWhole(launchLog()).toStdString();
    }

    // A digest that does not match what is on disk: nothing unpacked.
    test::writeStubZip(archive, base);
    startHelper(QString(64, QLatin1Char('0')));
    EXPECT_EQ(finish(), 1);
    EXPECT_FALSE(QFileInfo::exists(staging()));
    EXPECT_TRUE(QString::fromUtf8(test::readWhole(launchLog())).contains(QLatin1String("assinatura")));
}

TEST_F(UpdateHelperTest, AnUnwritableParentFolderFailsBeforeItIsReady)
{
    test::writeStubZip(archive, test::stubRelease(QStringLiteral("new"), marker));
    QString installDir = install;
    if (::geteuid() == 0) {
        // Root writes anywhere a mode forbids; no one creates a folder beside one of /proc.
        installDir = QStringLiteral("/proc/self/fdinfo");
    } else {
        // Without write permission on root nothing new can be created beside the install folder,
        // while what is already there stays readable.
        ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    startHelper(test::fileSha256(archive), installDir);
    EXPECT_EQ(finish(), 1);
    // Given back straight after the run, since the temporary folder cannot be emptied at the end
    // without it.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(readyFile()));
    EXPECT_TRUE(QString::fromUtf8(test::readWhole(launchLog())).contains(QLatin1String("criar"))
                || QString::fromUtf8(test::readWhole(launchLog())).contains(QLatin1String("gravar")))
        << test::readWhole(launchLog()).toStdString();
    EXPECT_EQ(installedVersion(), QStringLiteral("old"));
}

TEST_F(UpdateHelperTest, ANewVersionThatCannotStartIsRolledBack)
{
    // The last argument gives mesavo_off mode 0644: the release is complete and unpacks, but its
    // program cannot be executed.
    test::writeStubZip(archive, test::stubRelease(QStringLiteral("new"), marker, false));
    startHelper(test::fileSha256(archive));
    ASSERT_TRUE(waitReady());
    writeCommit("install");
    endParent();
    EXPECT_EQ(finish(), 1);
    waitForMarker();
    // Nothing else in this test starts the old stub, so its text shows that the rollback also
    // launches the restored version.
    EXPECT_EQ(markerText(), QStringLiteral("old"));
    EXPECT_EQ(installedVersion(), QStringLiteral("old"));
    EXPECT_TRUE(QString::fromUtf8(test::readWhole(archive + QStringLiteral(".log"))).contains(QLatin1String("restaurada")));
}

} // namespace
} // namespace mesavo::updates
