/*
 * Runs the backup service against a fake drive server, with a scripted browser and an in-memory
 * secret store in place of the real ones. A DriveRig holds all of these over one data folder.
 * Tests reach a signed-in state in one of two ways: through the browser redirect, or by writing a
 * refresh token to the secret store before the service is first used. The outcome is then read
 * from the outside, through the server's files and request log, the secret store, the preferences
 * and the service's own log. Failures are scripted on the server before the call they should hit.
 */
#include "backup_fixture.h"

#include "backup/backup_exception.h"
#include "backup/cloud/drive_session.h"
#include "cloud/secret_store.h"
#include "cloud/url_launcher.h"
#include "config/remote_services_config.h"
#include "models/clock.h"
#include "state/signal_wait.h"
#include "support/cloud/fake_drive_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace mesavo::test {
namespace {

using namespace backupfix;
using backup::BackupException;

// The system browser of a test: it opens the authorize address and follows its one redirect to the
// program's local port, as a user's browser would after the consent page.
class FollowingBrowser final : public cloud::UrlLauncher {
public:
    // Addresses in the order they were launched; an empty list shows that a sign-in stayed silent.
    QStringList opened;
    bool follow = true;
    int callbacksSent = 0; // answers carried back to the program's port

    // Answers as soon as the address is handed over, the way a desktop launcher does. The visit is
    // started but not awaited, so the redirect travels while the service is already waiting on its
    // local port.
    QCoro::Task<bool> launch(QString url) override
    {
        opened << url;
        if (follow)
            visit(&m_network, url, &callbacksSent);
        co_return true;
    }

private:
    // Static, with plain pointers to the browser's members, so after each wait it must check its
    // QPointer before it touches anything. A destroyed reply means that the browser may be gone
    // too, and sent with it.
    static QCoro::Task<> visit(QNetworkAccessManager* network, QString url, int* sent)
    {
        QNetworkRequest first{QUrl(url)};
        // The redirect has to stay visible as a reply. If the manager followed it by itself, the
        // Location could not be read and the callback could not be counted.
        first.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* page = network->get(first);
        // The replies go with the browser's network manager when the test ends first.
        const QPointer<QNetworkReply> watchedPage(page);
        co_await awaitSignal(page, &QNetworkReply::finished);
        if (!watchedPage)
            co_return;
        // A Location may be relative, so it is resolved against the address of the page that sent
        // it.
        const QUrl back = page->url().resolved(QUrl::fromEncoded(page->rawHeader("Location")));
        page->deleteLater();
        if (!back.isValid() || back.isEmpty())
            co_return;
        // Counted when the callback is about to go out, not when its answer arrives, so the count
        // holds even if the test ends before the port has replied.
        ++*sent;
        QNetworkReply* callback = network->get(QNetworkRequest(back));
        const QPointer<QNetworkReply> watchedCallback(callback);
        co_await awaitSignal(callback, &QNetworkReply::finished);
        if (watchedCallback)
            callback->deleteLater();
    }
    QNetworkAccessManager m_network;
};

// A data folder with a service that signs in against the fake drive.
struct DriveRig {
    // The timeout goes into the drive config. The default of 5 seconds is long enough not to
    // matter except where a test asks for a shorter one.
    explicit DriveRig(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        // The server comes first, since makeService builds the drive config from it.
        server.start();
        // Points into the folder, so another folder.load() would leave it dangling. That call also
        // builds a service in folder.service; the tests here use the rig's own one, which has the
        // drive config.
        state = &folder.load();
        makeService(timeout);
    }
    // Can be called again in the middle of a test to imitate a restart: the store, secrets and
    // browser carry over, while whatever the old service held in memory is lost.
    void makeService(std::chrono::milliseconds timeout)
    {
        service.reset();
        service = std::make_unique<backup::BackupService>(backup::BackupServiceDeps{
            &folder.store, folder.dialogs, folder.share, {}, folder.docs, std::nullopt,
            std::make_shared<const config::GoogleDriveConfig>(server.driveConfig(timeout)), secrets, browser});
    }
    // Asks the secret store directly, so the answer does not depend on what the service remembers.
    // No value means that the token was never stored or has been removed.
    std::optional<QString> storedRefreshToken()
    {
        return waitOrThrow(secrets->read(backup::drive::driveRefreshTokenKey()));
    }
    QString logs() const { return service->getRecentLogs().join(QLatin1Char('\n')); }

    // Members are destroyed in reverse order, so the server outlives everything that might still
    // talk to it.
    FakeDriveServer server;
    DataFolder folder;
    AppState* state = nullptr;
    std::shared_ptr<cloud::MemorySecretStore> secrets = std::make_shared<cloud::MemorySecretStore>();
    std::shared_ptr<FollowingBrowser> browser = std::make_shared<FollowingBrowser>();
    // Declared last so that it goes first: it holds a raw pointer to the folder's store.
    std::unique_ptr<backup::BackupService> service;
};

// Gives "code:message" of the BackupException, or an empty string when the task ends normally. Any
// other exception passes through and fails the test. The task's own result is dropped.
template <typename T>
QString raisedCode(QCoro::Task<T> task)
{
    try {
        waitOrThrow(std::move(task));
    } catch (const BackupException& e) {
        return e.code() + QLatin1Char(':') + e.message();
    }
    return {};
}

// The same for createBackup. Its bool is dropped, so an empty string says only that nothing was
// thrown.
QString raisedCodeOfCreate(DriveRig& rig)
{
    try {
        waitOrThrow(rig.service->createBackup(*rig.state));
    } catch (const BackupException& e) {
        return e.code() + QLatin1Char(':') + e.message();
    }
    return {};
}

class BackupDriveTest : public ::testing::Test {
protected:
    // The tests compare Portuguese message texts, so the language must not depend on the machine.
    ScopedLocale locale{QStringLiteral("pt_BR")};
    ScopedCurrency currency{std::nullopt};
};

// One continuous story in which each stage needs the one before it: sign in, upload, check, clear,
// restore. The ASSERTs stop it where a later line would read something that is not there.
TEST_F(BackupDriveTest, LinkUploadCheckAndRestoreThroughTheBrowserFlow)
{
    DriveRig rig;
    const auto email = waitOrThrow(rig.service->linkAccountInteractive());
    ASSERT_EQ(email, QStringLiteral("loja@exemplo.com")) << rig.logs().toStdString();
    EXPECT_EQ(rig.folder.store.getString(QStringLiteral("gdrive_confirmed_email_v1")), email);
    // S256 means that the authorize address carries a SHA-256 hash of the verifier rather than the
    // verifier itself.
    EXPECT_EQ(rig.server.lastChallengeMethod(), QStringLiteral("S256"));
    EXPECT_EQ(rig.server.codeExchanges(), 1);
    ASSERT_TRUE(rig.storedRefreshToken().has_value());
    ASSERT_EQ(rig.browser->opened.size(), 1);
    const QUrl authorize(rig.browser->opened.first());
    // The scope is percent-encoded inside the query, so it has to be decoded before the
    // comparison.
    EXPECT_TRUE(QUrlQuery(authorize).queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded)
                    .contains(QStringLiteral("https://www.googleapis.com/auth/drive.appdata")));
    // The redirect must lead to the loopback address, because that is where the program listens
    // for the callback.
    EXPECT_TRUE(QUrl(QUrlQuery(authorize).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).host()
                    .startsWith(QStringLiteral("127.0.0.1")));

    rig.state->replaceBackupCatalogData({Category{QStringLiteral("c1"), QStringLiteral("Bebidas"), 0}}, {}, {});
    EXPECT_TRUE(waitOrThrow(rig.service->createBackup(*rig.state)));
    ASSERT_EQ(rig.server.files().size(), 1);
    const auto& copy = rig.server.files().first();
    EXPECT_EQ(copy.name, QStringLiteral("mesavo_backup.json"));
    const Json uploaded = Json::parse(copy.content.toStdString());
    EXPECT_EQ(uploaded["categories"][0]["name"], "Bebidas");
    EXPECT_TRUE(rig.service->getLastBackupTime().has_value());
    EXPECT_EQ(rig.browser->opened.size(), 1); // the account is kept: no second sign-in

    const auto remote = waitOrThrow(rig.service->checkRemoteBackup());
    EXPECT_TRUE(remote.exists);
    ASSERT_TRUE(remote.modifiedAt.has_value());
    EXPECT_TRUE(remote.modifiedAt->endsWith(QLatin1Char('Z')));

    // Emptied so that the category found afterwards can only have come from the drive copy.
    rig.state->replaceBackupCatalogData({}, {}, {});
    waitOrThrow(rig.service->restoreBackup(*rig.state));
    ASSERT_EQ(rig.state->categories().size(), 1);
    EXPECT_EQ(rig.state->categories().first().name, QStringLiteral("Bebidas"));

    // The tokens travel in headers only: never in an address, a preference or a log line.
    for (const auto& request : rig.server.requests())
        EXPECT_FALSE(request.query.contains(QStringLiteral("access-")) || request.query.contains(QStringLiteral("refresh-")))
            << request.path.toStdString();
    // Covers every key of the store whatever its type, so a token saved under an unexpected name
    // would be found too.
    const auto stored = dumpStore(rig.folder.store);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_FALSE(it.value().contains(QStringLiteral("access-")) || it.value().contains(QStringLiteral("refresh-")))
            << it.key().toStdString();
    EXPECT_FALSE(rig.logs().contains(QStringLiteral("access-")) || rig.logs().contains(QStringLiteral("refresh-")));
}

// Each case gets its own rig, so no token or count carries over from the case before.
TEST_F(BackupDriveTest, AnInteractiveSignInThatIsRefusedEndsWithNone)
{
    struct Case {
        const char* name;
        FakeDriveServer::Consent consent;
        int exchanges; // code exchanges the fake saw
    };
    // The first two are turned down on the callback alone, so no code is exchanged. The missing
    // scope comes to light only after an exchange, hence the 1.
    const Case cases[] = {
        {"cancelled at the consent page", FakeDriveServer::Consent::deny, 0},
        {"an answer with another state", FakeDriveServer::Consent::wrongState, 0},
        {"the drive scope left unticked", FakeDriveServer::Consent::withoutDriveScope, 1},
    };
    for (const auto& c : cases) {
        DriveRig rig;
        rig.server.consent = c.consent;
        // A refusal is an empty result here, not an exception.
        EXPECT_FALSE(waitOrThrow(rig.service->linkAccountInteractive()).has_value()) << c.name;
        EXPECT_EQ(rig.browser->callbacksSent, 1) << c.name; // ended by the answer, not by the wait
        EXPECT_EQ(rig.server.codeExchanges(), c.exchanges) << c.name;
        EXPECT_FALSE(rig.folder.store.contains(QStringLiteral("gdrive_confirmed_email_v1"))) << c.name;
        EXPECT_TRUE(rig.logs().contains(QString::fromUtf8("Login cancelado pelo usuário ou permissão do Drive não concedida")))
            << c.name;
        // With no account to use, createBackup does throw, and nothing reaches the drive.
        EXPECT_TRUE(raisedCodeOfCreate(rig).startsWith(QStringLiteral("signin_failed:"))) << c.name;
        EXPECT_TRUE(rig.server.files().isEmpty()) << c.name;
    }
}

TEST_F(BackupDriveTest, AStoredRefreshTokenSignsInWithoutTheBrowser)
{
    DriveRig rig;
    // Written before the first call on the service, so the sign-in finds it and can trade it for
    // an access token.
    waitOrThrow(rig.secrets->write(backup::drive::driveRefreshTokenKey(), rig.server.issueRefreshToken()));
    EXPECT_TRUE(waitOrThrow(rig.service->createBackup(*rig.state)));
    EXPECT_TRUE(rig.browser->opened.isEmpty());
    EXPECT_EQ(rig.server.refreshGrants(), 1);
    EXPECT_EQ(rig.server.files().size(), 1);

    // A revoked grant is forgotten; the silent check then finds no account and asks nobody.
    rig.server.revokeAll();
    // A fresh service has no access token in memory and must go back to the stored refresh token,
    // which the server now turns down.
    rig.makeService(std::chrono::milliseconds(5000));
    // The failed sign-in is not thrown: the check reports that nothing exists and leaves the
    // reason in the status message below.
    EXPECT_FALSE(waitOrThrow(rig.service->checkRemoteBackup()).exists);
    EXPECT_TRUE(rig.browser->opened.isEmpty());
    EXPECT_FALSE(rig.storedRefreshToken().has_value());
    EXPECT_EQ(rig.service->status().lastRemoteCheck().message,
              QStringLiteral("Falha ao autenticar para verificar o backup remoto."));
}

TEST_F(BackupDriveTest, UploadGoesFirstThenTheOtherCopiesAreDeletedByIdAndNewestIsTaken)
{
    const QDateTime older = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.006Z"), Qt::ISODateWithMs);
    const QByteArray oldPayload = R"({"createdAt":"old","categories":[]})";
    struct Case {
        const char* name;
        int oldCopies;
        bool failDelete;
        // Old copies plus the new one, less the successful deletes: 2 + 1 - 2 = 1, and 1 + 1 - 0 =
        // 2.
        int copiesLeft;
    };
    const Case cases[] = {
        {"two earlier copies are both removed", 2, false, 1},
        {"a failed delete leaves the old copy beside the new", 1, true, 2},
    };
    for (const auto& c : cases) {
        DriveRig rig;
        waitOrThrow(rig.secrets->write(backup::drive::driveRefreshTokenKey(), rig.server.issueRefreshToken()));
        // One second apart, so the old copies have distinct times, all earlier than the upload.
        for (int i = 0; i < c.oldCopies; ++i)
            rig.server.addFile(QStringLiteral("mesavo_backup.json"), oldPayload, older.addSecs(i));
        // A file with another name, which the clean-up must leave alone.
        rig.server.addFile(QStringLiteral("outro.json"), "{}", older);
        if (c.failDelete)
            rig.server.failNext("DELETE", QStringLiteral("/files/"), 500);
        // True in both cases: once the upload is in, a failed delete does not fail the backup.
        EXPECT_TRUE(waitOrThrow(rig.service->createBackup(*rig.state))) << c.name;
        EXPECT_EQ(rig.server.filesNamed(QStringLiteral("mesavo_backup.json")).size(), c.copiesLeft) << c.name;
        EXPECT_EQ(rig.server.filesNamed(QStringLiteral("outro.json")).size(), 1) << c.name;
        // The upload came before any delete.
        const auto& log = rig.server.requests();
        // Positions in the request log stand for time. With no upload in the log this would be
        // end(), and the comparison below would fail.
        const auto upload = std::find_if(log.begin(), log.end(), [](const FakeDriveRequest& r) { return r.method == "POST" && r.path.startsWith("/upload"); });
        const auto firstDelete = std::find_if(log.begin(), log.end(), [](const FakeDriveRequest& r) { return r.method == "DELETE"; });
        EXPECT_LT(upload - log.begin(), firstDelete - log.begin()) << c.name;
        // Whatever is left, the download takes the new copy.
        const Json downloaded = waitOrThrow(rig.service->downloadBackup());
        // Only the old copies carry "old", so any other value shows that the new one was taken.
        EXPECT_NE(downloaded["createdAt"], "old") << c.name;
        if (c.failDelete)
            EXPECT_TRUE(rig.logs().contains(QStringLiteral("Erro ao remover backup anterior: "))) << c.name;
    }
}

TEST_F(BackupDriveTest, AFailedUploadKeepsTheOldCopyAndRecordsTheIssue)
{
    DriveRig rig;
    waitOrThrow(rig.secrets->write(backup::drive::driveRefreshTokenKey(), rig.server.issueRefreshToken()));
    // A day old and the only copy, so its id shows below whether it was kept or replaced.
    const QString oldId = rig.server.addFile(QStringLiteral("mesavo_backup.json"), R"({"createdAt":"old"})",
                                             QDateTime::currentDateTimeUtc().addDays(-1));
    rig.server.failNext("POST", QStringLiteral("/upload/"), 503);
    const QString raised = raisedCodeOfCreate(rig);
    EXPECT_TRUE(raised.startsWith(QStringLiteral("generic:"))) << raised.toStdString();
    ASSERT_EQ(rig.server.files().size(), 1);
    EXPECT_EQ(rig.server.files().first().id, oldId);
    // Deleting starts only after a successful upload, so here it must not have begun.
    EXPECT_EQ(rig.server.count("DELETE", QString()), 0);
    EXPECT_TRUE(rig.service->getLastIssueMessage().value_or(QString()).startsWith(
        QStringLiteral("Falha ao criar backup no Google Drive: ")));
    // The time of the last backup is recorded on success only.
    EXPECT_FALSE(rig.service->getLastBackupTime().has_value());
}

TEST_F(BackupDriveTest, ASilentDriveTimesOut)
{
    // Short enough to keep the test quick; the first listing request is then left without an
    // answer.
    DriveRig rig(std::chrono::milliseconds(300));
    waitOrThrow(rig.secrets->write(backup::drive::driveRefreshTokenKey(), rig.server.issueRefreshToken()));
    rig.server.stallNext("GET", QStringLiteral("/drive/v3/files"));
    QElapsedTimer elapsed;
    elapsed.start();
    const QString raised = raisedCodeOfCreate(rig);
    EXPECT_TRUE(raised.startsWith(QStringLiteral("generic:")) && raised.contains(QStringLiteral("tempo esgotado")))
        << raised.toStdString();
    // Slightly under the 300 ms, to leave room for timer precision.
    EXPECT_GE(elapsed.elapsed(), 250);
    // Below the default of 5000 ms, so passing shows that the configured timeout was the one that
    // ended the wait.
    EXPECT_LT(elapsed.elapsed(), 4000);
    EXPECT_TRUE(rig.server.files().isEmpty());
}

TEST_F(BackupDriveTest, DownloadRefusesWhatIsNotAPayloadObject)
{
    struct Case {
        const char* name;
        QByteArray content;
        // When false no file is added, and the content is ignored.
        bool present;
        QString expected;
    };
    const Case cases[] = {
        {"an array", "[1,2,3]", true, QString::fromUtf8("invalid_format:Formato inválido do backup.")},
        {"not JSON", "{broken", true, QString::fromUtf8("invalid_format:Formato inválido do backup.")},
        {"no copy at all", {}, false, QStringLiteral("not_found:Nenhum backup encontrado.")},
    };
    for (const auto& c : cases) {
        DriveRig rig;
        waitOrThrow(rig.secrets->write(backup::drive::driveRefreshTokenKey(), rig.server.issueRefreshToken()));
        if (c.present)
            rig.server.addFile(QStringLiteral("mesavo_backup.json"), c.content, QDateTime::currentDateTimeUtc());
        // Taken before the restore, so that the comparison shows a refused payload leaving the
        // state as it was.
        const auto before = dumpMemory(*rig.state);
        EXPECT_EQ(raisedCode(rig.service->restoreBackup(*rig.state)), c.expected) << c.name;
        EXPECT_EQ(dumpMemory(*rig.state), before) << c.name;
    }
}

TEST_F(BackupDriveTest, CheckWithoutSizeWritesAQuestionMark)
{
    DriveRig rig;
    waitOrThrow(rig.secrets->write(backup::drive::driveRefreshTokenKey(), rig.server.issueRefreshToken()));
    // The last argument makes the fake leave out the size, which the service then writes as "?".
    rig.server.addFile(QStringLiteral("mesavo_backup.json"), "{}",
                       QDateTime::fromString(QStringLiteral("2026-02-03T04:05:06.789Z"), Qt::ISODateWithMs), false);
    const auto remote = waitOrThrow(rig.service->checkRemoteBackup());
    EXPECT_TRUE(remote.exists);
    // The time is passed on with a space in place of the T, keeping the milliseconds and the Z.
    EXPECT_EQ(remote.modifiedAt, QStringLiteral("2026-02-03 04:05:06.789Z"));
    EXPECT_TRUE(rig.logs().contains(QStringLiteral("Tamanho: ?KB, modificado em: 2026-02-03 04:05:06.789Z")));
    EXPECT_EQ(rig.service->status().lastRemoteCheck().message,
              QStringLiteral("Backup remoto encontrado e atualizado em 2026-02-03 04:05:06.789Z."));
}

TEST_F(BackupDriveTest, SignOutForgetsTheAccountWithoutANetworkCall)
{
    DriveRig rig;
    ASSERT_TRUE(waitOrThrow(rig.service->linkAccountInteractive()).has_value());
    // Set by hand, so that signOut has an authed address to remove.
    rig.folder.store.setString(QStringLiteral("gdrive_authed_email_v1"), QStringLiteral("loja@exemplo.com"));
    // Compared after signOut, to show that forgetting the account is purely local.
    const auto requestsBefore = rig.server.requests().size();
    waitOrThrow(rig.service->signOut());
    EXPECT_EQ(rig.server.requests().size(), requestsBefore);
    EXPECT_FALSE(rig.storedRefreshToken().has_value());
    EXPECT_FALSE(rig.service->getAuthedEmail().has_value());
    EXPECT_FALSE(rig.folder.store.contains(QStringLiteral("gdrive_confirmed_email_v1")));
    // The next silent use has no account.
    EXPECT_FALSE(waitOrThrow(rig.service->checkRemoteBackup()).exists);
    // Still only the launch from the linking above: the check did not open the browser again.
    EXPECT_EQ(rig.browser->opened.size(), 1);
}

} // namespace
} // namespace mesavo::test
