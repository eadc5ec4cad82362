// Starts the real mesavo_off: from a copy of it beside the fake application library, or as built.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder like the installed one: mesavo_off, the plug-in library, data/app.so (the fake one).
class HostFolder {
public:
    // QFile::copy carries the file permissions over, so the copied program can still be executed.
    // Passing false leaves out data/app.so and its folder, which is the case of an installation
    // without its application.
    explicit HostFolder(bool withApplication = true)
    {
        const QDir dir(m_dir.path());
        QFile::copy(QStringLiteral(MESAVO_TEST_HOST_EXE), dir.filePath(QStringLiteral("mesavo_off")));
        QFile::copy(QStringLiteral(MESAVO_TEST_TOAST_LIBRARY), dir.filePath(QStringLiteral("libtoastbridge_plugin.so")));
        if (withApplication) {
            // QFile::copy does not create missing folders, so data has to exist before the library
            // is copied into it.
            dir.mkpath(QStringLiteral("data"));
            QFile::copy(QStringLiteral(MESAVO_TEST_FAKE_APP), dir.filePath(QStringLiteral("data/app.so")));
        }
    }
    QString program() const { return QDir(m_dir.path()).filePath(QStringLiteral("mesavo_off")); }
    QString reportPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("report.json")); }

private:
    // The folder is deleted together with this object, so a HostFolder has to live until the run
    // has ended and its report has been read.
    QTemporaryDir m_dir;
};

struct HostRun {
    // The starting values describe a failed run, so a process that never started or had to be
    // killed cannot pass for a clean exit with 0.
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray errors;
};

// Runs the program to its end and collects the result. A program that cannot be started, or one
// still running after 20000 ms, leaves exitCode at -1 and exitStatus at CrashExit.
HostRun runHost(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, const QString& cwd)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(cwd);
    process.start(program, arguments);
    HostRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        // kill only sends the signal; waiting here makes sure the process is gone before its
        // folder is deleted.
        process.waitForFinished();
        run.errors = "did not end by itself";
        return run;
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.errors = process.readAllStandardError();
    return run;
}

// The offscreen platform needs no display server, and without the bus address the child is not
// pointed at the session of whoever runs the tests.
QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}

} // namespace

TEST(HostProcess, StartsShowsItsWindowAndEndsWithZeroWhenItIsClosed)
{
    HostFolder folder;
    QProcessEnvironment environment = offscreen();
    // This variable makes the fake application close its window after writing the report; without
    // it the host would run into the time limit.
    environment.insert(QStringLiteral("FAKE_APP_REPORT"), folder.reportPath());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    // Started from another folder: the data folder is found beside the program, not in the current one.
    const HostRun run = runHost(folder.program(), {QStringLiteral("--mode"), QStringLiteral("two words"), QStringLiteral("Jo\u00e3o")},
                            environment, QDir::tempPath());
    // Stops the test here after a crash, since the report would then be missing or incomplete.
    ASSERT_EQ(run.exitStatus, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();

    QFile file(folder.reportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << run.errors.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(report.value(QLatin1String("arguments")).toArray(),
              (QJsonArray{QStringLiteral("--mode"), QStringLiteral("two words"), QStringLiteral("Jo\u00e3o")}));
    EXPECT_FALSE(report.value(QLatin1String("visibleDuringEntry")).toBool());
    EXPECT_EQ(report.value(QLatin1String("title")).toString(), QStringLiteral("mesavo_off"));
    // Qt sizes are in device-independent pixels, so a scale of 1.5 leaves 1280 by 720 as it is and
    // shows only in devicePixelRatio.
    EXPECT_EQ(report.value(QLatin1String("width")).toInt(), 1280);
    EXPECT_EQ(report.value(QLatin1String("height")).toInt(), 720);
    EXPECT_DOUBLE_EQ(report.value(QLatin1String("devicePixelRatio")).toDouble(), 1.5);
    // Every plug-in answers from the application's first call on.
    EXPECT_EQ(report.value(QLatin1String("toastInit")).toString(), QStringLiteral("success"));
    EXPECT_EQ(report.value(QLatin1String("firewallUnknown")).toString(), QStringLiteral("notImplemented"));
}

// Qt aborts the process when its platform plug-in cannot connect to a display. A normal exit with
// 1 and a message therefore shows that the host deals with this case before Qt does.
TEST(HostProcess, WithoutAnyDisplayItEndsWithOneAndDoesNotAbort)
{
    HostFolder folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const HostRun run = runHost(folder.program(), {}, environment, QDir::tempPath());
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("no display")) << run.errors.toStdString();
}

TEST(HostProcess, WithoutItsApplicationLibraryItEndsWithOne)
{
    HostFolder folder(false);
    const HostRun run = runHost(folder.program(), {}, offscreen(), QDir::tempPath());
    // Checked apart from the code, because a crash must not count as the orderly refusal expected
    // here.
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
}
