/*
 * Checks the download of a release archive: source query, redirects, the .part file, digest check
 * and move to a file named after its digest, along with the telemetry events each outcome queues.
 * Two fake HTTPS servers stand for the primary and the fallback host, and run() drives one
 * download while recording its callbacks. Limits in network are copied when makeDownload() is
 * called, so tests change them first. Failed runs throw, and the tests then look for leftovers in
 * the folder and for the error category in the queue.
 */
#include "update_test_fixture.h"
#include "support/test_timing.h"

#include "updates/desktop_update_download.h"
#include "updates/update_errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrlQuery>

namespace mesavo::updates {
namespace {

using namespace std::chrono_literals;
using test::FakeUpdateResponse;
using test::FakeUpdateServer;
using test::waitOrThrow;

using Json = nlohmann::ordered_json;

class DesktopUpdateDownloadTest : public test::UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        folder = dataDir.filePath(QStringLiteral("updates"));
        // The limits and the delays that cross them scale together in a slow build.
        network.headerTimeout = test::scaled(500ms);
        network.chunkTimeout = test::scaled(500ms);
    }
    // The download gets a copy of network and a plain pointer to the fixture's telemetry, so later
    // changes to the limits do not reach it and the telemetry must outlive it.
    std::unique_ptr<DesktopUpdateDownload> makeDownload()
    {
        DesktopUpdateDownload::Options options;
        options.network = network;
        options.telemetry = telemetry.get();
        return std::make_unique<DesktopUpdateDownload>(folder, endpoints(), options);
    }
    static DesktopUpdateManifest manifestFor(const QString& url, const QString& sha)
    {
        return DesktopUpdateManifest::fromJson(
            Json{{"version", "1.8.0+5"}, {"downloadUrl", url.toStdString()}, {"sha256", sha.toStdString()}});
    }
    // Reads the server's current port, so build the address while that server is still running.
    QString urlOn(const FakeUpdateServer& server, const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server.port()).arg(path);
    }
    // The name depends on the digest alone, so two addresses with the same digest share one cached
    // file.
    QString target(const QString& sha) const { return folder + QLatin1Char('/') + sha + QStringLiteral(".zip"); }
    bool partFileLeft() const
    {
        return !QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty();
    }
    // The body is generated by size. Pair it with patternSha256() of the same size to get a
    // matching digest.
    static FakeUpdateResponse release(qint64 size)
    {
        FakeUpdateResponse answer;
        answer.generatedBytes = size;
        return answer;
    }

    QString folder;
    // Grows over several calls of run(); a test that looks at one download clears it first.
    std::vector<std::pair<qint64, std::optional<qint64>>> progress;
    int verifying = 0;

    // An exception leaves before settle() is reached, so tests that expect a failure call settle()
    // themselves before they read the queue.
    QString run(DesktopUpdateDownload& download, const DesktopUpdateManifest& manifest)
    {
        auto result = waitOrThrow(download.download(
            manifest, [this](qint64 received, std::optional<qint64> total) { progress.emplace_back(received, total); },
            [this] { ++verifying; }));
        settle();
        return result;
    }
};

TEST_F(DesktopUpdateDownloadTest, DownloadsFromThePrimaryWithItsSourceVerifiesAndMovesIntoPlace)
{
    // The 17 extra bytes keep the size from being a multiple of 1024, so the last piece is a
    // partial one.
    const qint64 size = 300 * 1024 + 17;
    const QString sha = FakeUpdateServer::patternSha256(size);
    primary->setResponse(QStringLiteral("/r.zip"), release(size));
    auto download = makeDownload();
    // The address already has a source. The request must carry app_update in its place, not a
    // second value beside it, and must keep the unrelated k.
    const QString file = run(*download, manifestFor(urlOn(*primary, QStringLiteral("/r.zip?source=old&k=1")), sha));
    EXPECT_EQ(file, target(sha));
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_FALSE(partFileLeft());
    ASSERT_EQ(primary->requests().size(), 1);
    const QUrlQuery query(primary->requests()[0].query);
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("source")), QStringList{QStringLiteral("app_update")});
    EXPECT_EQ(query.queryItemValue(QStringLiteral("k")), QStringLiteral("1"));
    ASSERT_FALSE(progress.empty());
    // Progress starts with zero bytes and the announced total, before any data is counted.
    EXPECT_EQ(progress.front(), std::make_pair(qint64(0), std::optional<qint64>(size)));
    EXPECT_EQ(progress.back(), std::make_pair(size, std::optional<qint64>(size)));
    EXPECT_EQ(verifying, 1);
    EXPECT_EQ(queuedStages(), (QStringList{QStringLiteral("started"), QStringLiteral("verified")}));
    const auto events = queuedEvents();
    EXPECT_EQ(events[1]["server"], "vps");
    EXPECT_EQ(events[1]["bytes"], size);
    EXPECT_EQ(events[1]["attempt"], download->attemptId().toStdString());
    EXPECT_EQ(events[1]["version"], "1.8.0+5");

    // The next attempt reuses the verified file without a request.
    progress.clear();
    // Drops the events of the first run so that cache_reused is seen alone.
    store->remove(kDownloadEventsKey);
    // The file at target(sha) satisfies this manifest, so the request count stays at one and the
    // event names "local" as its server.
    EXPECT_EQ(run(*download, manifestFor(urlOn(*primary, QStringLiteral("/r.zip")), sha)), target(sha));
    EXPECT_EQ(primary->requests().size(), 1);
    EXPECT_EQ(queuedStages(), QStringList{QStringLiteral("cache_reused")});
    EXPECT_EQ(queuedEvents()[0]["server"], "local");
}

TEST_F(DesktopUpdateDownloadTest, ADamagedCachedFileIsDownloadedAgain)
{
    const QString sha = FakeUpdateServer::patternSha256(4096);
    QDir().mkpath(folder);
    // Seven bytes under the final name: a file that merely exists there must not be taken as the
    // release. Its digest differs, so the download has to run and replace it.
    QFile damaged(target(sha));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("damaged");
    damaged.close();
    fallback->setResponse(QStringLiteral("/r.zip"), release(4096));
    auto download = makeDownload();
    run(*download, manifestFor(urlOn(*fallback, QStringLiteral("/r.zip")), sha));
    EXPECT_EQ(QFileInfo(target(sha)).size(), 4096);
    ASSERT_EQ(fallback->requests().size(), 1);
    EXPECT_TRUE(fallback->requests()[0].query.isEmpty()); // no source off the download server
    EXPECT_EQ(queuedEvents()[0]["server"], "firebase");
}

TEST_F(DesktopUpdateDownloadTest, RedirectsAreFollowedOnlyToAllowedAddresses)
{
    const QString sha = FakeUpdateServer::patternSha256(2048);
    fallback->setResponse(QStringLiteral("/final.zip"), release(2048));
    const auto redirectTo = [](QByteArray location) {
        FakeUpdateResponse answer;
        answer.status = 302;
        answer.headers = {{"Location", location}};
        answer.body = "moved";
        return answer;
    };
    const QByteArray onFallback = QStringLiteral("https://127.0.0.1:%1/final.zip").arg(fallback->port()).toLatin1();
    primary->setResponse(QStringLiteral("/hop"), redirectTo(onFallback));
    // A relative Location is resolved against the current address. The path is /relative, then
    // /hop, both on the primary, then /final.zip on the fallback, hence two requests on the
    // primary.
    primary->setResponse(QStringLiteral("/relative"), redirectTo("/hop"));
    auto download = makeDownload();
    EXPECT_EQ(run(*download, manifestFor(urlOn(*primary, QStringLiteral("/relative")), sha)), target(sha));
    EXPECT_EQ(primary->requests().size(), 2);

    struct Case {
        const char* name;
        QByteArray location;
        const char* message;
    };
    // The target must be https, on an update host with its port, and without user information;
    // otherwise it is refused as not authorised. A missing Location and a chain that is too long
    // share the other message.
    const Case cases[] = {
        {"plain http", "http://127.0.0.1:" + QByteArray::number(fallback->port()) + "/final.zip", "Redirecionamento não autorizado."},
        {"another port", "https://127.0.0.1:1/final.zip", "Redirecionamento não autorizado."},
        {"user information", "https://u:p@127.0.0.1:" + QByteArray::number(fallback->port()) + "/final.zip", "Redirecionamento não autorizado."},
        {"no location", "", "Redirecionamento inválido."},
        {"six redirects", "/loop", "Redirecionamento inválido."},
    };
    for (const Case& c : cases) {
        // The successful download above left the file in place. Without this removal the cache
        // would answer and no redirect would be tried.
        QFile::remove(target(sha));
        store->remove(kDownloadEventsKey);
        primary->clearLog();
        // An empty location stands for a 302 that has no Location header at all. The "/loop" case
        // points back to itself.
        primary->setResponse(QStringLiteral("/loop"), c.location.isEmpty() ? FakeUpdateResponse{302} : redirectTo(c.location));
        try {
            run(*download, manifestFor(urlOn(*primary, QStringLiteral("/loop")), sha));
            ADD_FAILURE() << c.name << " was followed";
        } catch (const UpdateFormatError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
        }
        settle();
        EXPECT_EQ(queuedStages(), (QStringList{QStringLiteral("started"), QStringLiteral("failed")})) << c.name;
        // A refused redirect is reported as integrity, not as an http or network failure.
        EXPECT_EQ(queuedEvents()[1]["error"], "integrity") << c.name;
        EXPECT_FALSE(download->inProgress());
    }
    // The log is cleared at the start of each case, so this counts the loop alone: five redirects
    // are followed and the sixth answer throws.
    EXPECT_EQ(primary->requests().size(), 6); // the last of the six redirects ends it
}

TEST_F(DesktopUpdateDownloadTest, EachFailureHasItsCategoryAndLeavesNoPartFile)
{
    const qint64 size = 200 * 1024;
    const QString sha = FakeUpdateServer::patternSha256(size);
    struct Case {
        const char* name;
        FakeUpdateResponse answer;
        const char* category;
        const char* message; // empty: any
    };
    FakeUpdateResponse notFound{404};
    // Announces 1000 bytes and stops after 999, so a single missing byte must be noticed.
    FakeUpdateResponse cut = release(1000);
    cut.cutAfter = 999;
    // Without a length there is nothing to compare the size with, so a body of zero bytes has to
    // be refused for being empty.
    FakeUpdateResponse empty;
    empty.announceLength = false;
    FakeUpdateResponse stall = release(size);
    // Half the body arrives before the pause. The pause is three times the chunk limit, and both
    // are scaled alike.
    stall.stallAfter = 100 * 1024;
    stall.stallMs = test::scaled(1500);
    FakeUpdateResponse silentHeaders = release(size);
    silentHeaders.headerDelayMs = test::scaled(1500);
    // One byte more than the digest was made for. The announced length agrees with the body, so
    // the digest check is what stops it.
    FakeUpdateResponse wrongBytes = release(size + 1);
    FakeUpdateResponse noLengthTooLong = release(size);
    noLengthTooLong.announceLength = false;
    const Case cases[] = {
        {"404", notFound, "http", "Não foi possível baixar a atualização."},
        {"cut body", cut, "http", "Download incompleto."},
        {"empty body without length", empty, "http", "Download incompleto."},
        {"stall in the body", stall, "timeout", ""},
        {"silent headers", silentHeaders, "timeout", ""},
        {"digest mismatch", wrongBytes, "integrity", "Arquivo inválido. Baixe a atualização novamente."},
        {"past the cap without a length", noLengthTooLong, "http", "Download incompleto."},
    };
    // Set before makeDownload() copies it. The cap concerns bodies without a length: 200 KiB
    // without one fails, while the digest case, slightly larger but announced, gets as far as
    // verification.
    network.maxUnannouncedBytes = 150 * 1024;
    // One instance serves all the cases, so each failure must also leave it ready for the next
    // download.
    auto download = makeDownload();
    for (const Case& c : cases) {
        store->remove(kDownloadEventsKey);
        primary->setResponse(QStringLiteral("/r.zip"), c.answer);
        try {
            run(*download, manifestFor(urlOn(*primary, QStringLiteral("/r.zip")), sha));
            ADD_FAILURE() << c.name << " succeeded";
        } catch (const UpdateError& e) {
            // Timeout cases have an empty message because just their category is fixed.
            if (*c.message)
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
        }
        settle();
        EXPECT_FALSE(partFileLeft()) << c.name;
        EXPECT_FALSE(QFile::exists(target(sha))) << c.name;
        ASSERT_EQ(queuedStages(), (QStringList{QStringLiteral("started"), QStringLiteral("failed")})) << c.name;
        EXPECT_EQ(queuedEvents()[1]["error"], c.category) << c.name;
    }

    // Nobody listening: a network failure.
    store->remove(kDownloadEventsKey);
    // Taken before stop(), while the server still has its port; afterwards a connection there is
    // refused.
    const QString refused = urlOn(*primary, QStringLiteral("/r.zip"));
    primary->stop();
    EXPECT_THROW(run(*download, manifestFor(refused, sha)), UpdateNetworkError);
    settle();
    EXPECT_EQ(queuedEvents()[1]["error"], "network");
}

TEST_F(DesktopUpdateDownloadTest, RefusesAnAddressOffTheUpdateHostsAndASecondDownloadWithoutATrace)
{
    const QString sha = FakeUpdateServer::patternSha256(10);
    auto download = makeDownload();
    // Port 1 belongs to neither fake, so the address is refused before the attempt begins and no
    // started event is queued.
    EXPECT_THROW(run(*download, manifestFor(QStringLiteral("https://127.0.0.1:1/r.zip"), sha)), UpdateFormatError);
    EXPECT_TRUE(queuedStages().isEmpty());

    FakeUpdateResponse slow = release(10);
    // Holds the first download open long enough for the second call to meet it. It stays below the
    // scaled 500 ms header limit, so the first still succeeds.
    slow.headerDelayMs = test::scaled(300);
    primary->setResponse(QStringLiteral("/r.zip"), slow);
    auto first = download->download(manifestFor(urlOn(*primary, QStringLiteral("/r.zip")), sha), {}, {});
    try {
        waitOrThrow(download->download(manifestFor(urlOn(*primary, QStringLiteral("/r.zip")), sha), {}, {}));
        ADD_FAILURE() << "a second download started";
    } catch (const UpdateStateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já existe um download em andamento."));
    }
    // The refused call must not disturb the running one, which finishes and delivers its file.
    EXPECT_EQ(waitOrThrow(std::move(first)), target(sha));
}

TEST_F(DesktopUpdateDownloadTest, CancelWhileTheBodyStreamsLeavesNothing)
{
    const qint64 size = 2 * 1024 * 1024;
    const QString sha = FakeUpdateServer::patternSha256(size);
    FakeUpdateResponse answer = release(size);
    // The pause after 256 KiB keeps the body unfinished while the cancellation, asked for from 128
    // KiB on, is carried out.
    answer.stallAfter = 256 * 1024;
    answer.stallMs = 400;
    primary->setResponse(QStringLiteral("/r.zip"), answer);
    // Must exceed the 400 ms pause, or the run could end as a timeout instead of a cancellation.
    network.chunkTimeout = 5s;
    auto download = makeDownload();
    DesktopUpdateDownload* raw = download.get();
    bool asked = false;
    EXPECT_THROW(waitOrThrow(download->download(
                     manifestFor(urlOn(*primary, QStringLiteral("/r.zip")), sha),
                     [raw, &asked](qint64 received, std::optional<qint64>) {
                         // Progress is reported repeatedly, so the flag makes sure that one
                         // cancellation is queued.
                         if (received >= 128 * 1024 && !asked) {
                             asked = true;
                             // Runs cancel() from the event loop once the callback has returned,
                             // not from inside the download's own progress call.
                             QTimer::singleShot(0, [raw] { raw->cancel(); });
                         }
                     },
                     {})),
                 UpdateCancelled);
    settle();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(partFileLeft());
    EXPECT_FALSE(QFile::exists(target(sha)));
    EXPECT_EQ(queuedStages(), (QStringList{QStringLiteral("started"), QStringLiteral("cancelled")}));
    // A cancellation is its own stage and carries no error category.
    EXPECT_EQ(queuedEvents()[1]["error"], "");
}

TEST_F(DesktopUpdateDownloadTest, VerifyComparesTheWholeDigest)
{
    const QString file = dataDir.filePath(QStringLiteral("x.bin"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("hello");
    out.close();
    // toHex() gives lower case, the form verify() expects: the same digest in upper case is
    // rejected, as is its first 63 characters. A missing file gives false and does not throw.
    const QString sha = QString::fromLatin1(QCryptographicHash::hash("hello", QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(waitOrThrow(DesktopUpdateDownload::verify(file, sha)));
    EXPECT_FALSE(waitOrThrow(DesktopUpdateDownload::verify(file, sha.toUpper())));
    EXPECT_FALSE(waitOrThrow(DesktopUpdateDownload::verify(file, sha.left(63))));
    EXPECT_FALSE(waitOrThrow(DesktopUpdateDownload::verify(file + QStringLiteral(".missing"), sha)));
}

} // namespace
} // namespace mesavo::updates
