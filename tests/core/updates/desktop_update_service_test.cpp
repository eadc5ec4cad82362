/*
 * Checks how the update manifest is looked up: the primary host first, then the fallback, then the
 * copy cached in the store. Each call of check() builds a new service, so the store is what
 * carries the cached manifest, the last error and the time of the last check from one to the next.
 * The tests shape both servers' answers and then compare the result, the stored keys and the
 * queued telemetry.
 */
#include "update_test_fixture.h"

#include "updates/desktop_update_service.h"

namespace mesavo::updates {
namespace {

using namespace std::chrono_literals;
using test::FakeUpdateResponse;
using test::manifestBody;
using test::waitOrThrow;

const QString kPath = QStringLiteral("/desktop/manifest.json");
// Has the length and characters of a SHA-256 in hex, which is enough here because no archive is
// downloaded.
const QString kDigest = QString(64, QLatin1Char('b'));

class DesktopUpdateServiceTest : public test::UpdateFixture {
protected:
    DesktopUpdateCheckResult check()
    {
        DesktopUpdateService::Options options;
        options.network = network;
        // Well below the 1500 ms delay of the slow answers, so those always run into the limit.
        options.network.checkTimeout = 600ms;
        options.telemetry = telemetry.get();
        // Fixed so that hasUpdate() does not depend on the build; 1.7.70 and 1.7.80 both count as
        // newer.
        options.runningVersion = [] { return QStringLiteral("1.7.69"); };
        DesktopUpdateService service(endpoints(), *store, options);
        auto result = waitOrThrow(service.check());
        settle();
        return result;
    }
    static FakeUpdateResponse manifestAnswer(const QString& version)
    {
        FakeUpdateResponse answer;
        answer.body = manifestBody(version, QStringLiteral("https://dl.example/r.zip"), kDigest);
        return answer;
    }
    // A missing key reads as an empty string; use contains() where the difference matters.
    QString storedError() const { return store->getString(kUpdateErrorKey).value_or(QString()); }
};

TEST_F(DesktopUpdateServiceTest, ThePrimaryManifestIsUsedAndCached)
{
    // An error from an earlier check, which a successful one has to remove.
    store->setString(kUpdateErrorKey, QStringLiteral("old failure"));
    primary->setResponse(kPath, manifestAnswer(QStringLiteral("1.8.0+5")));
    const auto result = check();
    ASSERT_TRUE(result.manifest());
    EXPECT_EQ(result.manifest()->version(), QStringLiteral("1.8.0+5"));
    EXPECT_TRUE(result.hasUpdate());
    EXPECT_EQ(result.runningVersion(), QStringLiteral("1.7.69"));
    // The cache holds the body as the server sent it, not a rewritten form.
    EXPECT_EQ(store->getString(kUpdateManifestKey), QString::fromUtf8(manifestAnswer(QStringLiteral("1.8.0+5")).body));
    EXPECT_FALSE(store->contains(kUpdateErrorKey));
    EXPECT_TRUE(store->getInt(kUpdateLastCheckKey).has_value());
    EXPECT_EQ(fallback->requests().size(), 0);
    EXPECT_TRUE(queuedStages().isEmpty());
}

TEST_F(DesktopUpdateServiceTest, EachPrimaryFailureFallsBackAndRecordsOneFallbackEvent)
{
    struct Case {
        const char* name;
        FakeUpdateResponse answer;
    };
    FakeUpdateResponse notFound;
    notFound.status = 404;
    FakeUpdateResponse array;
    array.body = "[1,2]";
    FakeUpdateResponse notJson;
    notJson.body = "<html>";
    FakeUpdateResponse invalid = manifestAnswer(QStringLiteral("v2"));
    FakeUpdateResponse huge;
    // 1048577 bytes, one more than the 1 MiB limit.
    huge.generatedBytes = (1 << 20) + 1;
    FakeUpdateResponse slow = manifestAnswer(QStringLiteral("9.0"));
    slow.headerDelayMs = 1500;
    FakeUpdateResponse redirect;
    // A redirect counts as a failure for the manifest, although the release download does follow
    // them.
    redirect.status = 302;
    redirect.headers = {{"Location", "https://127.0.0.1/elsewhere"}};
    const Case cases[] = {{"404", notFound}, {"array", array}, {"not json", notJson}, {"invalid manifest", invalid},
                          {"over 1 MiB", huge}, {"too slow", slow}, {"redirect", redirect}};
    for (const Case& c : cases) {
        store->remove(kDownloadEventsKey);
        primary->setResponse(kPath, c.answer);
        fallback->setResponse(kPath, manifestAnswer(QStringLiteral("1.7.70")));
        const auto result = check();
        ASSERT_TRUE(result.manifest()) << c.name;
        EXPECT_EQ(result.manifest()->version(), QStringLiteral("1.7.70")) << c.name;
        // One event for the whole check, naming the fallback as server and the version it
        // supplied.
        EXPECT_EQ(queuedStages(), QStringList{QStringLiteral("fallback")}) << c.name;
        const auto event = queuedEvents()[0];
        EXPECT_EQ(event["server"], "firebase");
        EXPECT_EQ(event["version"], "1.7.70");
    }
}

TEST_F(DesktopUpdateServiceTest, BothFailingAnswersWithTheCachedManifestAndRecordsTheLastFailure)
{
    store->setString(kUpdateManifestKey, QString::fromUtf8(manifestAnswer(QStringLiteral("1.7.80")).body));
    // Its version, 9.0, would show up in the result if the late answer were used after all.
    FakeUpdateResponse slow = manifestAnswer(QStringLiteral("9.0"));
    slow.headerDelayMs = 1500;
    primary->setResponse(kPath, slow);
    fallback->stop();
    QElapsedTimer elapsed;
    elapsed.start();
    const auto result = check();
    // Leaves room above the 600 ms limit but stays under the server's 1500 ms delay.
    EXPECT_LT(elapsed.elapsed(), 1400); // the whole-response limit, not the server's delay
    ASSERT_TRUE(result.manifest());
    EXPECT_EQ(result.manifest()->version(), QStringLiteral("1.7.80"));
    EXPECT_TRUE(result.hasUpdate());
    // The stored text is the fallback's refused connection, the later failure, and not the
    // primary's timeout.
    EXPECT_TRUE(storedError().contains(QLatin1String("rede"))) << storedError().toStdString();
    EXPECT_TRUE(store->getInt(kUpdateLastCheckKey).has_value());
    // The fallback event records a manifest that the fallback supplied, so nothing is queued when
    // it fails too.
    EXPECT_TRUE(queuedStages().isEmpty());
}

TEST_F(DesktopUpdateServiceTest, ACachedManifestIsValidatedAgainOnEveryRead)
{
    primary->setResponse(kPath, FakeUpdateResponse{503});
    fallback->setResponse(kPath, FakeUpdateResponse{500});
    // A manifest that does not pass validation, JSON of the wrong type, text that is not JSON and
    // an empty value: each must give no manifest, and none may make check() throw.
    for (const char* cached : {"{\"version\":\"2\",\"downloadUrl\":\"https://x/a\",\"sha256\":\"\"}", "[]", "oops", ""}) {
        store->setString(kUpdateManifestKey, QString::fromLatin1(cached));
        const auto result = check();
        EXPECT_FALSE(result.manifest()) << cached;
        // The 500 is the fallback's answer; the primary's 503 is not the one kept.
        EXPECT_EQ(storedError(), QStringLiteral("http: Servidor de atualizacao respondeu 500."));
    }
}

TEST_F(DesktopUpdateServiceTest, WithoutConfiguredHostsNoRequestIsMade)
{
    // Must happen before check() calls endpoints(). The cleared hosts give their own error text
    // instead of an http or network one.
    config = {};
    const auto result = check();
    EXPECT_FALSE(result.manifest());
    EXPECT_EQ(storedError(), QStringLiteral("Servidor de atualizacao nao configurado."));
    EXPECT_EQ(primary->requests().size() + fallback->requests().size(), 0);
}

TEST_F(DesktopUpdateServiceTest, AServerOutsideTheSystemAuthoritiesIsNotTrusted)
{
    primary->setResponse(kPath, manifestAnswer(QStringLiteral("1.8.0")));
    // Removes the extra authorities that let the fakes' certificates pass. The primary has a valid
    // manifest ready, so an empty result comes from the refused connection and not from the
    // answer.
    network.extraCaCertificates.clear();
    const auto result = check();
    EXPECT_FALSE(result.manifest());
}

} // namespace
} // namespace mesavo::updates
