// The cloud layer under load, against the loopback fake served from a thread of its own:
//   1. 50 usage-counter calls a second for 20 s: requests per call, the most requests in flight at once, and
//      the event loop's largest lateness against the same loop idle for as long, woken by an empty call as often;
//   2. a 500-document collection polled with nothing changed: this program's CPU per poll (the fake's thread
//      left out) against a bare parse of the same answer, and how many callbacks came after the first.
// Options: --seconds N (the counter run, 20 by default), --polls N (40 by default).

#include "cloud/cloud_app.h"
#include "cloud/cloud_http.h"
#include "cloud/firestore_document_store.h"
#include "cloud/secret_store.h"
#include "state/store/preference_store.h"
#include "support/cloud/fake_cloud_server.h"
#include "support/usage/app_analytics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <vector>

using namespace mesavo;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The fake on its own thread, so its work neither delays this program's event loop nor counts as its CPU.
class ServedFake {
public:
    ServedFake()
    {
        m_thread.start();
        run([this] {
            m_server = new test::FakeCloudServer;
            m_server->start();
            pthread_getcpuclockid(pthread_self(), &m_clock);
        });
    }
    ~ServedFake()
    {
        run([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }
    template <typename F>
    void run(F f)
    {
        QObject context;
        context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&context, f, Qt::BlockingQueuedConnection);
    }
    test::FakeCloudServer& server() { return *m_server; }
    double cpu() const { return cpuSeconds(m_clock); }

private:
    QThread m_thread;
    test::FakeCloudServer* m_server = nullptr;
    clockid_t m_clock{};
};

// The largest lateness of a 5 ms precise timer over the given time, in ms.
double largestLateness(std::chrono::milliseconds over)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QElapsedTimer since;
    qint64 last = 0;
    double worst = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = since.nsecsElapsed();
        worst = std::max(worst, double(now - last) / 1e6 - 5.0);
        last = now;
    });
    QTimer::singleShot(over, &loop, &QEventLoop::quit);
    since.start();
    tick.start();
    loop.exec();
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 20;
    int polls = 40;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--polls"))
            polls = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    ServedFake fake;
    config::CloudServicesConfig config;
    fake.run([&] {
        config = fake.server().cloudConfig();
        fake.server().putDocument(QStringLiteral("support_settings/app_usage_tracking"),
                                  Json{{"enabled", {{"booleanValue", true}}}});
        for (int i = 0; i < 500; ++i)
            fake.server().putDocument(QStringLiteral("menu_items/item%1").arg(i, 3, 10, QLatin1Char('0')),
                                      Json{{"name", {{"stringValue", "Pizza " + std::to_string(i)}}},
                                           {"sortOrder", {{"integerValue", std::to_string(i)}}},
                                           {"price", {{"doubleValue", 39.9 + i}}},
                                           {"active", {{"booleanValue", i % 7 != 0}}},
                                           {"description", {{"stringValue", std::string(120, 'x')}}}});
    });
    auto http = std::make_shared<cloud::CloudHttp>();
    cloud::CloudApp cloudApp(config, std::make_shared<cloud::MemorySecretStore>(), http);
    QCoro::waitFor(cloudApp.ensureInitialized());
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.sqlite")));
    support::AppAnalytics analytics(prefs, cloudApp, support::AppVersionInfo{"1.4.2", "45"},
                                    [] { return support::AppUsageLocaleLabels{"pt", "BR", "pt_BR"}; });
    QCoro::waitFor(analytics.initialize());
    analytics.setUsageInstallationId(QStringLiteral("desktop_bench"));

    // 1. Counters.
    // Idle over as long as under load, and woken as often: the largest lateness grows with the time it is
    // watched and with the number of wake-ups, which on a virtual machine come late now and then by themselves.
    QTimer idleCaller;
    idleCaller.setTimerType(Qt::PreciseTimer);
    idleCaller.setInterval(20);
    QObject::connect(&idleCaller, &QTimer::timeout, [] {});
    idleCaller.start();
    const double idleLateness = largestLateness(std::chrono::seconds(seconds));
    idleCaller.stop();
    int before = 0;
    fake.run([&] { before = int(fake.server().requests().size()); });
    const int calls = seconds * 50;
    std::vector<QCoro::Task<void>> pending;
    pending.reserve(std::size_t(calls));
    QTimer caller;
    caller.setTimerType(Qt::PreciseTimer);
    caller.setInterval(20);
    QObject::connect(&caller, &QTimer::timeout, [&] {
        if (int(pending.size()) < calls)
            pending.push_back(analytics.logAppUsageOperationalMetric(QStringLiteral("orders_created")));
        else
            caller.stop();
    });
    caller.start();
    const double loadLateness = largestLateness(std::chrono::seconds(seconds));
    for (auto& task : pending)
        QCoro::waitFor(std::move(task));
    QCoro::waitFor(analytics.flush());
    int after = 0;
    fake.run([&] { after = int(fake.server().requests().size()); });
    std::printf("counters: %d calls in %d s, %d requests (%.3f per call), most in flight %d\n", calls, seconds,
                after - before, double(after - before) / calls, http->mostInFlight());
    std::printf("event loop: largest lateness %.2f ms under load, %.2f ms idle (%.2fx)\n", loadLateness, idleLateness,
                idleLateness > 0 ? loadLateness / idleLateness : 0.0);

    // 2. An unchanged collection, polled.
    cloud::CollectionQuery query;
    query.collectionId = QStringLiteral("menu_items");
    query.orderBy = cloud::FieldPath::of({QStringLiteral("sortOrder")});
    cloud::CloudHttpRequest raw;
    raw.method = "POST";
    raw.url = QUrl(config.firestoreBaseUrl + QStringLiteral("/projects/%1/databases/%2/documents:runQuery")
                                                 .arg(config.projectId, config.databaseId));
    raw.headers.push_back({"Content-Type", "application/json"});
    raw.body = QByteArray::fromStdString(
        Json{{"structuredQuery",
              {{"from", Json::array({Json{{"collectionId", "menu_items"}}})},
               {"orderBy", Json::array({Json{{"field", Json{{"fieldPath", "sortOrder"}}}, {"direction", "ASCENDING"}}})}}}}
            .dump());
    raw.maxResponseBytes = 16LL << 20;
    const QByteArray answer = QCoro::waitFor(http->send(raw)).body;
    constexpr int kParses = 200;
    const double parseStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    std::size_t parsedCount = 0;
    for (int i = 0; i < kParses; ++i)
        parsedCount += Json::parse(answer.constData(), answer.constData() + answer.size()).size();
    const double bareParse = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - parseStart) / kParses;

    int callbacks = 0;
    std::size_t firstSize = 0;
    int pollsBefore = 0;
    fake.run([&] { pollsBefore = fake.server().countRequests(QStringLiteral(":runQuery")); });
    auto handle = cloudApp.firestore().listenQuery(
        query, 50ms,
        [&](const std::vector<cloud::CloudDocument>& docs) {
            if (++callbacks == 1)
                firstSize = docs.size();
        },
        [](const cloud::CloudError& e) { std::fprintf(stderr, "listener failed: %s\n", e.what()); });
    // The first answer is delivered; the polls after it are the ones measured.
    while (callbacks == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    auto pollCount = [&] {
        int made = 0;
        fake.run([&] { made = fake.server().countRequests(QStringLiteral(":runQuery")) - pollsBefore; });
        return made;
    };
    const int pollsAtStart = pollCount();
    const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double fakeStart = fake.cpu();
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(polls * 50), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuSpent = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart - (fake.cpu() - fakeStart);
    const int measured = std::max(1, pollCount() - pollsAtStart);
    const double perPoll = cpuSpent / measured;
    handle.reset();
    std::printf("poll of %zu documents (%lld bytes): %.3f ms CPU per poll, bare parse %.3f ms (%.2fx); %d callbacks "
                "after the first over %d polls\n",
                firstSize, qint64(answer.size()), perPoll * 1e3, bareParse * 1e3, perPoll / bareParse, callbacks - 1,
                measured);
    return parsedCount > 0 ? 0 : 1;
}
