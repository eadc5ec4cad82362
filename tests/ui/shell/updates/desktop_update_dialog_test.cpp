/*
 * Runs the update dialog and the updater against a loopback HTTPS server, with a shell script in
 * place of the helper program and a scratch preference store. SetUp builds the certificate
 * authority, server, store, telemetry and dialog dependencies. A test sets the stall and length
 * fields first, because manifest() reads them when it programs the server; then open() shows the
 * dialog and button clicks drive it. Results are read back from child widgets found by object
 * name, from the hook counters, from the telemetry records in the store and from the files left in
 * the updates folder.
 */
#include "shell/updates/desktop_update_dialog.h"
#include "shell/updates/desktop_updater.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "l10n/app_localizations_lookup.h"
#include "state/store/preference_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"
#include "support/throwaway_ca.h"
#include "support/updates/fake_update_server.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/desktop_update_installer.h"
#include "updates/desktop_update_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace mesavo::ui {
namespace {

using namespace std::chrono_literals;
using mesavo::test::FakeUpdateResponse;
using mesavo::test::FakeUpdateServer;
using mesavo::test::waitOrThrow;
using Json = nlohmann::ordered_json;

// Megabytes are rounded to one decimal while the percentage is cut down to a whole number. With no
// total the line is only the received amount.
TEST(DesktopUpdateDialogLineTest, ShowsMegabytesWithAPointAndTheWholePercentage)
{
    struct Case {
        qint64 received;
        std::optional<qint64> total;
        const char* line;
    };
    // A megabyte is 1048576 bytes here: 13107200 bytes are 12.5 MB, and 12.5 of 80.0 is 15.625%,
    // shown as 15%. One byte short of 104857600 rounds to 100.0 MB but stays at 99%. Receiving
    // 2000 of 1000 bytes is held at 100%, and a total of 0 leaves the percentage out instead of
    // dividing by it.
    const Case cases[] = {
        {52428800, 104857600, "50.0 MB de 100.0 MB · 50%"},
        {13107200, 83886080, "12.5 MB de 80.0 MB · 15%"},
        {3145728, std::nullopt, "3.0 MB"},
        {0, 0, "0.0 MB de 0.0 MB"},
        {2000, 1000, "0.0 MB de 0.0 MB · 100%"},
        {104857599, 104857600, "100.0 MB de 100.0 MB · 99%"},
    };
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    for (const Case& c : cases)
        EXPECT_EQ(DesktopUpdateDialog::progressLine(*l10n, c.received, c.total, true), QString::fromUtf8(c.line)) << c.line;
}

// The dialog over a loopback download server, a scratch store and a stand-in helper script.
class DesktopUpdateDialogTest : public ::testing::Test {
protected:
    // The steps depend on each other: the server needs the authority's certificate and key, the
    // endpoints need the server's host entry, and the telemetry needs the endpoints, the network
    // settings and the store.
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null server or store.
        try {
            ca = std::make_unique<mesavo::test::ThrowawayCa>();
        } catch (const std::exception& e) {
            FAIL() << "the test authority could not be made: " << e.what();
        }
        server = std::make_unique<FakeUpdateServer>(ca->serverCertificate(), ca->serverKey());
        server->start();
        store = std::make_unique<PreferenceStore>(dataDir.filePath(QStringLiteral("prefs.sqlite")));
        config.downloadHost = server->hostEntry();
        deps.endpoints = updates::UpdateEndpoints::fromConfig(config);
        // The server's certificate comes from an authority made for this run, which no system
        // store knows, so it has to be added here. This must come before the telemetry takes over
        // the same network settings below.
        deps.network.extraCaCertificates = {ca->caCertificate()};
        deps.network.chunkTimeout = 5s;
        updates::DesktopDownloadTelemetry::Options options;
        options.network = deps.network;
        telemetry = std::make_unique<updates::DesktopDownloadTelemetry>(deps.endpoints, *store, options);
        // A plain pointer: the fixture keeps ownership, so the telemetry has to live as long as a
        // dialog may use deps.
        deps.telemetry = telemetry.get();
        deps.updatesFolder = dataDir.filePath(QStringLiteral("updates"));
        helperScript(true);
        // The lambda reads the helper path when it is called, not when it is stored. A test can
        // therefore switch scripts with helperScript() after SetUp and the next installer picks up
        // the new one.
        deps.makeInstaller = [this] {
            updates::DesktopUpdateInstaller::Options o;
            o.helperProgram = helper;
            o.installDir = dataDir.filePath(QStringLiteral("install"));
            o.readyTimeout = 3s;
            o.readyStep = 20ms;
            return std::make_unique<updates::DesktopUpdateInstaller>(o);
        };
        parentWindow.resize(900, 700);
        // Looks are taken under the program's own style and faces.
        if (!qEnvironmentVariable("MESAVO_UPDATE_LOOK").isEmpty()) {
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
                applyDesktopTheme(*app);
            DesktopFonts::load(DesktopFonts::defaultFolder());
        }
    }

    // A stand-in for the helper: gets ready (or ends at once) and then waits.
    void helperScript(bool getsReady)
    {
        // Each behaviour has its own file name, and a repeated call with the same flag truncates
        // and rewrites that file. The member is updated here, before makeInstaller is next called.
        helper = dataDir.filePath(getsReady ? QStringLiteral("ready-helper.sh") : QStringLiteral("failing-helper.sh"));
        QFile script(helper);
        // A failed assertion only leaves helperScript(); the caller carries on with the path
        // already set.
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The ready script walks its arguments, creates an empty file at the path that follows
        // --ready-file, and then stays alive for two seconds. The failing one exits with code 3
        // and creates no file, so nothing ever signals readiness.
        script.write(getsReady ? "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --ready-file ] && : > \"$2\"; shift; done\nsleep 2\n"
                               : "#!/bin/sh\nexit 3\n");
        script.close();
        // Writing a file does not give it the execute bit, and without it the script could not be
        // started as a program.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    // Programs the server's answer for /r.zip and returns a manifest that matches it. The hash is
    // computed for the same size the server generates, so a complete download passes verification.
    // The stall and length fields are read now; changing them after this call has no effect on the
    // answer.
    updates::DesktopUpdateManifest manifest(qint64 size, const QString& notes = {})
    {
        FakeUpdateResponse answer;
        answer.generatedBytes = size;
        answer.announceLength = announce;
        answer.stallAfter = stallAfter;
        answer.stallMs = stallMs;
        server->setResponse(QStringLiteral("/r.zip"), answer);
        return updates::DesktopUpdateManifest::fromJson(
            Json{{"version", "1.8.0+5"},
                 {"downloadUrl", QStringLiteral("https://127.0.0.1:%1/r.zip").arg(server->port()).toStdString()},
                 {"sha256", FakeUpdateServer::patternSha256(size).toStdString()},
                 {"notes", notes.toStdString()}});
    }

    // The hooks only count their calls, and the second can be made to throw to imitate a window
    // that could not be closed. The dialog is a child of parentWindow; tests that wrap the pointer
    // in a unique_ptr delete it earlier, at the end of their scope.
    DesktopUpdateDialog* open(const updates::DesktopUpdateManifest& m)
    {
        UpdatePort::InstallHooks hooks;
        hooks.beforeInstall = [this]() -> QCoro::Task<> {
            ++beforeInstallCalls;
            co_return;
        };
        hooks.installReady = [this] {
            // Counted before the throw, so a failing call still shows up as a call.
            ++installReadyCalls;
            if (installReadyThrows)
                throw std::runtime_error("window stays");
        };
        auto* dialog = new DesktopUpdateDialog(*l10n, m, hooks, deps, &parentWindow);
        dialog->open();
        return dialog;
    }

    // Returns null when no child has this name and type.
    template <typename T = QWidget>
    static T* part(QWidget* dialog, const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // A missing widget and a hidden one both give false, so a false result alone does not prove
    // that the widget exists.
    static bool shown(QWidget* dialog, const char* name) { return part(dialog, name) && part(dialog, name)->isVisible(); }

    // Polls every 10 ms, sleeping in a coroutine so that network, timer and dialog events keep
    // running meanwhile. It returns silently when the limit passes; callers have to check the
    // outcome themselves afterwards.
    static void waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 8s)
    {
        QDeadlineTimer deadline(limit);
        while (!condition() && !deadline.hasExpired())
            waitOrThrow(QCoro::sleepFor(10ms));
    }
    // Turns the stored telemetry records into "stage/error" strings in their stored order. A
    // record with stage "failed" and error "http" becomes "failed/http", and one with an empty
    // error keeps the slash, as in "started/". A missing key gives an empty list.
    QStringList stages() const
    {
        QStringList out;
        const auto text = store->getString(updates::kDownloadEventsKey);
        if (text)
            for (const auto& record : Json::parse(text->toStdString()))
                out << QString::fromStdString(record["stage"].get<std::string>()) + QLatin1Char('/')
                           + QString::fromStdString(record["error"].get<std::string>());
        return out;
    }
    // Does nothing unless the environment variable names a folder, so normal runs write no
    // pictures.
    void saveLook(QWidget* dialog, const char* name)
    {
        const QString folder = qEnvironmentVariable("MESAVO_UPDATE_LOOK");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        dialog->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }

    // Members are destroyed in reverse order: parentWindow, with any dialog still parented to it,
    // goes before the telemetry, texts and store, and the scratch folder goes last, after
    // everything that keeps files in it.
    mesavo::test::TempDataDir dataDir;
    std::unique_ptr<mesavo::test::ThrowawayCa> ca;
    std::unique_ptr<FakeUpdateServer> server;
    std::unique_ptr<PreferenceStore> store;
    config::UpdatesConfig config;
    DesktopUpdateDialog::Dependencies deps;
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    std::unique_ptr<updates::DesktopDownloadTelemetry> telemetry;
    QString helper;
    QWidget parentWindow;
    bool announce = true;
    qint64 stallAfter = -1;
    int stallMs = 0;
    int beforeInstallCalls = 0;
    int installReadyCalls = 0;
    bool installReadyThrows = false;
};

// The manifest has empty notes here, so the dialog falls back to its own sentence.
TEST_F(DesktopUpdateDialogTest, IdleShowsTheNotesAndClosesOnEscape)
{
    auto* dialog = open(manifest(1000));
    QPointer<DesktopUpdateDialog> guard(dialog);
    saveLook(dialog, "idle");
    EXPECT_EQ(part<QLabel>(dialog, "update-dialog-title")->text(), QStringLiteral("Atualização 1.8.0+5"));
    EXPECT_EQ(part<QLabel>(dialog, "update-dialog-notes")->text(), QStringLiteral("Uma nova versão do Mesavo Desktop está pronta."));
    EXPECT_TRUE(shown(dialog, "update-dialog-later"));
    EXPECT_TRUE(shown(dialog, "update-dialog-start"));
    EXPECT_FALSE(shown(dialog, "update-dialog-cancel"));
    EXPECT_EQ(part<QPushButton>(dialog, "update-dialog-start")->text(), QStringLiteral("Atualizar agora"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    EXPECT_FALSE(dialog->isVisible());
    // The guard turns null if closing already deleted the dialog, and deleting null is harmless,
    // so both outcomes are handled.
    delete guard.data();
}

TEST_F(DesktopUpdateDialogTest, DownloadsVerifiesPreparesAndRunsTheHooksInOrder)
{
    // The server pauses for 400 ms halfway through the 1 MB file. This holds the dialog in its
    // downloading stage long enough to inspect the buttons and to try closing it.
    stallAfter = 512 * 1024;
    stallMs = 400;
    auto* dialog = open(manifest(1024 * 1024, QStringLiteral("Novidades da versão")));
    std::unique_ptr<DesktopUpdateDialog> owner(dialog);
    EXPECT_EQ(part<QLabel>(dialog, "update-dialog-notes")->text(), QStringLiteral("Novidades da versão"));
    part<QPushButton>(dialog, "update-dialog-start")->click();
    waitFor([&] { return dialog->busy() && part<QLabel>(dialog, "update-dialog-progress-line")->text().contains(QLatin1String("%")); });
    EXPECT_EQ(dialog->stage(), DesktopUpdateDialog::Stage::downloading);
    EXPECT_TRUE(shown(dialog, "update-dialog-cancel"));
    EXPECT_FALSE(shown(dialog, "update-dialog-later"));
    EXPECT_FALSE(shown(dialog, "update-dialog-start"));
    // A maximum above 0 means the bar shows a real value; Qt draws a bar whose minimum and maximum
    // are both 0 as a moving busy indicator.
    EXPECT_GT(part<QProgressBar>(dialog, "update-dialog-progress")->maximum(), 0);
    saveLook(dialog, "downloading");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    EXPECT_TRUE(dialog->isVisible()); // not while busy
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    // Also stops when the dialog is no longer busy, so a failed run reaches the checks at once
    // instead of using up the whole limit.
    waitFor([&] { return installReadyCalls > 0 || !dialog->busy(); });
    EXPECT_EQ(beforeInstallCalls, 1);
    EXPECT_EQ(installReadyCalls, 1);
    EXPECT_EQ(stages(), (QStringList{QStringLiteral("started/"), QStringLiteral("verified/"), QStringLiteral("install_started/")}));
    // The pending mark has to outlive a successful hand-over, while a failed preparation must
    // remove it, as the test with the failing helper checks.
    EXPECT_TRUE(store->contains(updates::kPendingInstallKey));
    const auto commits = QDir(deps.updatesFolder).entryList({QStringLiteral("*.commit")}, QDir::Files);
    ASSERT_EQ(commits.size(), 1);
    EXPECT_TRUE(QDir(deps.updatesFolder).entryList({QStringLiteral("*.ready")}, QDir::Files).isEmpty());
}

TEST_F(DesktopUpdateDialogTest, WithoutALengthTheBarMovesWithoutAValue)
{
    // Set before manifest(), which passes it on as announceLength. With no length there is no
    // percentage to wait for, so the test waits for the amount at the pause: 320 * 1024 = 327680
    // bytes, or 0.3125 MB, shown as "0.3 MB".
    announce = false;
    stallAfter = 320 * 1024;
    stallMs = 600;
    auto* dialog = open(manifest(512 * 1024));
    std::unique_ptr<DesktopUpdateDialog> owner(dialog);
    part<QPushButton>(dialog, "update-dialog-start")->click();
    waitFor([&] { return part<QLabel>(dialog, "update-dialog-progress-line")->text() == QStringLiteral("0.3 MB"); });
    EXPECT_EQ(part<QLabel>(dialog, "update-dialog-progress-line")->text(), QStringLiteral("0.3 MB"));
    EXPECT_EQ(part<QProgressBar>(dialog, "update-dialog-progress")->maximum(), 0);
    saveLook(dialog, "downloading-no-length");
    waitFor([&] { return dialog->stage() == DesktopUpdateDialog::Stage::verifying || !dialog->busy() || installReadyCalls > 0; });
    waitFor([&] { return !dialog->busy() || installReadyCalls > 0; });
    EXPECT_EQ(installReadyCalls, 1);
}

TEST_F(DesktopUpdateDialogTest, CancellingShowsItsTextAndOffersARetry)
{
    // The pause begins after 128 KB of 1 MB, an eighth of the file, and lasts three seconds, which
    // leaves time to cancel in the middle of the transfer.
    stallAfter = 128 * 1024;
    stallMs = 3000;
    auto* dialog = open(manifest(1024 * 1024));
    std::unique_ptr<DesktopUpdateDialog> owner(dialog);
    part<QPushButton>(dialog, "update-dialog-start")->click();
    waitFor([&] { return dialog->busy() && part<QLabel>(dialog, "update-dialog-progress-line")->text().contains(QLatin1String("%")); });
    part<QPushButton>(dialog, "update-dialog-cancel")->click();
    // Checked without running the event loop after the click, so the button has to hide inside the
    // click itself, before the download has wound down. The stage ends only later, which the next
    // wait covers.
    EXPECT_FALSE(shown(dialog, "update-dialog-cancel")); // gone at once
    waitFor([&] { return !dialog->busy(); });
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Download cancelado. Você pode tentar novamente."));
    EXPECT_EQ(part<QPushButton>(dialog, "update-dialog-start")->text(), QStringLiteral("Tentar novamente"));
    EXPECT_TRUE(shown(dialog, "update-dialog-later"));
    EXPECT_TRUE(shown(dialog, "update-dialog-error"));
    saveLook(dialog, "cancelled");
    EXPECT_EQ(installReadyCalls, 0);
    EXPECT_TRUE(QDir(deps.updatesFolder).entryList({QStringLiteral("*.part"), QStringLiteral("*.zip")}, QDir::Files).isEmpty());
}

TEST_F(DesktopUpdateDialogTest, AFailedPreparationLeavesNoPendingMarkAndRecordsIt)
{
    struct Case {
        const char* name;
        bool helperReady;
        bool windowStays;
        int beforeInstall;
    };
    // The first helper exits without a ready file, so preparation stops before beforeInstall runs
    // (0 calls). In the second case the helper is ready and beforeInstall has run once when
    // installReady throws. Both must end in the same text with the pending mark and commit file
    // gone.
    const Case cases[] = {{"helper never ready", false, false, 0}, {"window could not be destroyed", true, true, 1}};
    for (const Case& c : cases) {
        // The rounds share one store. Without this, the failure recorded in the first round would
        // satisfy the check in the second.
        store->remove(updates::kDownloadEventsKey);
        beforeInstallCalls = 0;
        helperScript(c.helperReady);
        installReadyThrows = c.windowStays;
        auto* dialog = open(manifest(64 * 1024));
        std::unique_ptr<DesktopUpdateDialog> owner(dialog);
        part<QPushButton>(dialog, "update-dialog-start")->click();
        waitFor([&] { return !dialog->busy(); });
        EXPECT_EQ(dialog->errorText(), QStringLiteral("Não foi possível atualizar. Verifique a conexão, o espaço em disco e a "
                                                      "permissão de escrita na pasta do Mesavo. Tente novamente."))
            << c.name;
        EXPECT_EQ(beforeInstallCalls, c.beforeInstall) << c.name;
        EXPECT_FALSE(store->contains(updates::kPendingInstallKey)) << c.name;
        EXPECT_TRUE(stages().contains(QStringLiteral("failed/installation"))) << c.name << stages().join(u' ').toStdString();
        EXPECT_TRUE(QDir(deps.updatesFolder).entryList({QStringLiteral("*.commit")}, QDir::Files).isEmpty()) << c.name;
        if (!c.windowStays)
            saveLook(dialog, "failed");
    }
}

TEST_F(DesktopUpdateDialogTest, ADownloadFailureShowsTheSameTextWithoutAnInstallationRecord)
{
    auto* dialog = open(manifest(64 * 1024));
    std::unique_ptr<DesktopUpdateDialog> owner(dialog);
    // Replaces the answer that manifest() registered for the same path, so it has to come after
    // that call and before the click.
    server->setResponse(QStringLiteral("/r.zip"), FakeUpdateResponse{500});
    part<QPushButton>(dialog, "update-dialog-start")->click();
    waitFor([&] { return !dialog->busy(); });
    EXPECT_TRUE(dialog->errorText()->startsWith(QStringLiteral("Não foi possível atualizar.")));
    EXPECT_EQ(stages(), (QStringList{QStringLiteral("started/"), QStringLiteral("failed/http")}));
}

TEST_F(DesktopUpdateDialogTest, TheUpdaterKeepsItsCheckAndOpensTheDialogOnlyForANewerVersion)
{
    DesktopUpdater::Options options;
    options.dialog = deps;
    options.store = store.get();
    options.runningVersion = [] { return QStringLiteral("1.8.0"); };
    DesktopUpdater updater(options);
    // Only the address and hash of this manifest are reused; the version the updater sees is the
    // 1.8.1 in the body below, which is newer than the running 1.8.0.
    const auto m = manifest(1000);
    FakeUpdateResponse body;
    body.body = QByteArray::fromStdString(Json{{"version", "1.8.1"}, {"downloadUrl", m.downloadUrl().toString().toStdString()},
                                               {"sha256", m.sha256().toStdString()}}
                                              .dump());
    server->setResponse(QStringLiteral("/desktop/manifest.json"), body);
    const DesktopUpdateNotice notice = waitOrThrow(updater.check());
    EXPECT_TRUE(notice.hasUpdate);
    EXPECT_EQ(notice.version, QStringLiteral("1.8.1"));

    bool closed = false;
    // The lambda captures nothing and gets its state as parameters, because the closure is a
    // temporary that dies at the end of this statement while the coroutine is still waiting for
    // the dialog to close.
    startDetached([](DesktopUpdater& u, QWidget* parent, const AppLocalizations& texts, bool& done) -> QCoro::Task<> {
        co_await u.showDialog(parent, texts, {});
        done = true;
    }(updater, &parentWindow, *l10n, closed), "test");
    DesktopUpdateDialog* dialog = nullptr;
    waitFor([&] { return (dialog = parentWindow.findChild<DesktopUpdateDialog*>()) != nullptr; });
    ASSERT_TRUE(dialog);
    saveLook(dialog, "idle-with-notes");
    part<QPushButton>(dialog, "update-dialog-later")->click();
    waitFor([&] { return closed; });
    EXPECT_TRUE(closed);

    // The same version as the running one: no notice, and no dialog.
    options.runningVersion = [] { return QStringLiteral("1.8.1"); };
    // With 1.8.1 both running and offered, showDialog() has to finish by itself: nobody clicks
    // here, so an opened dialog would keep this wait from completing.
    DesktopUpdater current(options);
    EXPECT_FALSE(waitOrThrow(current.check()).hasUpdate);
    waitOrThrow(current.showDialog(&parentWindow, *l10n, {}));
}

} // namespace
} // namespace mesavo::ui
