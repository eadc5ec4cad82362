/*
 * Checks that a restore is atomic by killing a real process in the middle of it. The parent test
 * prepares a folder with an old store and a large payload, then starts this same program again,
 * filtered down to the child test. The child restores the payload and announces on standard output
 * that the commit is about to begin; the parent waits for that word, sleeps for a varying time and
 * sends SIGKILL. It then reopens the store and accepts only the complete old data or the complete
 * new data.
 */
#include "backup_fixture.h"

#include "backup/backup_restorer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace mesavo::test {
namespace {

using namespace backupfix;

// Carries the folder to the child. In an ordinary run it is unset, and the child test skips
// itself.
constexpr const char* kKillChildEnv = "MESAVO_BACKUP_KILL_CHILD";
// Enough that the commit takes a while to write; the sanitized build writes several times slower, so fewer
// make as long a commit there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MESAVO_SLOW_BUILD 1
#endif
#endif
#ifdef MESAVO_SLOW_BUILD
constexpr int kNewProducts = 6000;
#else
constexpr int kNewProducts = 20000;
#endif

// The other process of the test below, started from this same program: it restores the payload waiting in
// the folder named by the environment and says "committing" just before the one batch goes in.
TEST(BackupKillChild, RestoresThePayloadOfItsFolder)
{
    const QString dir = qEnvironmentVariable(kKillChildEnv);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledDuringTheCommitReopensAllOldOrAllNew";
    PreferenceStore store(dir + QStringLiteral("/prefs.sqlite"));
    AppState state(store);
    waitOrThrow(state.initialize());
    backup::BackupService service(backup::BackupServiceDeps{&store, {}, {}, {}, dir + QStringLiteral("/docs"), QString(), {}, {}, {}});
    // Must be set before restoreFile is called, as the parent relies on the message to time its
    // kill.
    service.restorer().stageHook = [](backup::RestoreStage s) {
        if (s == backup::RestoreStage::assetsMoved) {
            std::fputs("committing\n", stdout);
            // Standard output is a pipe here and therefore buffered; without the flush the word
            // might reach the parent only after the commit.
            std::fflush(stdout);
        }
    };
    QFile payload(dir + QStringLiteral("/payload.json"));
    ASSERT_TRUE(payload.open(QIODevice::ReadOnly));
    waitOrThrow(service.restorer().restoreFile(state, payload.readAll()));
    // Printed only when the child was not killed before the restore had finished.
    std::fputs("restored\n", stdout);
    std::fflush(stdout);
    state.dispose();
}

// Holds as many customers as products, so a commit that wrote only one of the two would show in
// the counts. For i = 7 it adds product "new7" and customer "cn7" with the phone "11997".
QByteArray bigPayload()
{
    Json catalog = Json::array();
    Json customers = Json::array();
    for (int i = 0; i < kNewProducts; ++i) {
        const std::string n = std::to_string(i);
        catalog.push_back(Json{{"id", "new" + n}, {"name", "Produto novo " + n}, {"price", 10.5}});
        customers.push_back(Json{{"i", "cn" + n}, {"n", "Cliente " + n}, {"a", "Rua " + n}, {"nu", n}, {"p", "1199" + n}});
    }
    Json payload{{"version", 1}, {"createdAt", "2026-03-05T10:00:00.000"}, {"catalog", catalog},
                 {"categories", Json::array()}, {"tables", Json::array()}, {"orders", Json::array()},
                 {"orderItems", Json::array()}, {"customers", customers}};
    return QByteArray::fromStdString(payload.dump());
}

// A restore killed with SIGKILL at any moment of its commit leaves the store wholly old or wholly new.
TEST(BackupKillTest, KilledDuringTheCommitReopensAllOldOrAllNew)
{
    const QByteArray payload = bigPayload();
    int sawOld = 0;
    int sawNew = 0;
    // Milliseconds between seeing the message and the kill. Each round starts again from a new
    // folder.
    for (int delayMs : {0, 2, 5, 10, 25, 60}) {
        TempDataDir dir;
        const QString prefs = dir.filePath(QStringLiteral("prefs.sqlite"));
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        {
            // The inner scope closes this store before the child opens the same database.
            PreferenceStore store(prefs);
            SharedPrefsCatalogPersistence(store).saveProducts(
                {Product{QStringLiteral("old1"), QStringLiteral("Antigo"), 5.0}});
            CustomerPersistence(store).save({Customer{QStringLiteral("co1"), QStringLiteral("Ana"), {}, {}, {}, 0}});
        }
        QFile file(dir.filePath(QStringLiteral("payload.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(payload);
        // Closed so that the whole payload is on disk before the child reads it.
        file.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKillChildEnv), dir.path());
        child.setProcessEnvironment(env);
        // Keeps standard error out of the text that is searched for the message.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=BackupKillChild.RestoresThePayloadOfItsFolder")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        // Output can arrive in pieces, so it is collected until the word is complete. A child that
        // dies early ends the loop as well, and the ASSERT then prints what it said.
        while (!out.contains("committing") && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("committing")) << out.toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // The child must be gone before the store is reopened, so that it no longer holds the
        // database.
        child.waitForFinished(10000);

        // Opened like after a crash, with whatever files the killed process left behind.
        PreferenceStore store(prefs);
        const auto products = SharedPrefsCatalogPersistence(store).loadFullProducts().value_or(QList<Product>());
        const auto customers = CustomerPersistence(store).load();
        const bool allOld = products.size() == 1 && customers.size() == 1 && products.first().id == QStringLiteral("old1");
        // The counts must match exactly: the old product left among the new ones would make 20001
        // and fail, as would a partly written list.
        const bool allNew = products.size() == kNewProducts && customers.size() == kNewProducts;
        EXPECT_TRUE(allOld || allNew) << "after " << delayMs << " ms: " << products.size() << " products, "
                                      << customers.size() << " customers";
        // Adds 1 when the condition holds. The totals are only recorded, not checked, because
        // which side a kill lands on depends on the speed of the machine.
        sawOld += allOld;
        sawNew += allNew;
    }
    // The delays straddle the commit: some kills land before it ends, some after.
    RecordProperty("killedBeforeTheEnd", sawOld);
    RecordProperty("killedAfterTheEnd", sawNew);
}

} // namespace
} // namespace mesavo::test
