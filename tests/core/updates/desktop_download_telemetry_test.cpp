/*
 * Checks how download events are queued as JSON in the settings store and posted to a telemetry
 * host. Tests fill the queue through the telemetry object or straight into the store, then read it
 * back and count the requests that reached the fallback fake. A manual clock fixes record times,
 * so ages and expiry can be tested without waiting. The host in config is set or cleared before
 * endpoints() is called to build the object, which decides whether records are posted or stay
 * queued for inspection.
 */
#include "update_test_fixture.h"

#include "models/clock.h"

#include <QUuid>

namespace mesavo::updates {
namespace {

using namespace std::chrono_literals;
using test::FakeUpdateRequest;
using test::FakeUpdateResponse;
using test::waitOrThrow;

using Json = nlohmann::ordered_json;

const QString kEventsPath = QStringLiteral("/api/v1/downloads/events");
constexpr qint64 kDayMs = 86400000;

class DesktopDownloadTelemetryTest : public test::UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        // This instant is 2027-01-15T08:00:00.000Z, the text that later tests compare with
        // literally, so changing it means changing those expectations.
        clock = std::make_shared<ManualClock>(LocalDateTime::fromEpochMilliseconds(1'800'000'000'000));
    }
    // The control server on the fallback fake; answers come from the list, then 202.
    std::unique_ptr<DesktopDownloadTelemetry> delivering(std::chrono::milliseconds postTimeout = 3000ms)
    {
        config.telemetryHost = fallback->hostEntry();
        // The handler reads the list when a request arrives, so a test can fill answers after this
        // method has returned. Each request uses up one entry from the front.
        fallback->setHandler(kEventsPath, [this](const FakeUpdateRequest&) {
            FakeUpdateResponse answer{202};
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            return answer;
        });
        DesktopDownloadTelemetry::Options options;
        options.network = network;
        options.network.telemetryPostTimeout = postTimeout;
        options.clock = clock;
        return std::make_unique<DesktopDownloadTelemetry>(endpoints(), *store, options);
    }
    // Replaces the whole queue without going through event(), so no delivery pass starts by
    // itself. Ids run from r0 upwards in queue order, and all records share one time.
    void storeQueue(int count, qint64 atMs)
    {
        Json records = Json::array();
        for (int i = 0; i < count; ++i)
            records.push_back(Json{{"id", "r" + std::to_string(i)}, {"stage", "started"},
                                   {"at", DesktopDownloadTelemetry::utcText(atMs).toStdString()}});
        store->setString(kDownloadEventsKey, QString::fromStdString(records.dump()));
    }
    // Keeps the stored order, so front() is the oldest record and back() the one added last.
    QStringList queuedIds() const
    {
        QStringList ids;
        for (const auto& record : queuedEvents())
            ids << QString::fromStdString(record["id"].get<std::string>());
        return ids;
    }
    // Gives up quietly after 200 rounds, so a pass that hangs shows up in the caller's assertions
    // and not here.
    void waitIdle(DesktopDownloadTelemetry& t)
    {
        for (int i = 0; i < 200 && t.flushing(); ++i)
            settle(20);
        settle();
    }

    std::shared_ptr<ManualClock> clock;
    std::vector<FakeUpdateResponse> answers;
};

TEST_F(DesktopDownloadTelemetryTest, ARecordHasTheMembersInOrderWithAUtcTimeAndAFreshId)
{
    // Without a host the records stay in the store, where their contents can be examined.
    config.telemetryHost.clear();
    DesktopDownloadTelemetry::Options options;
    options.clock = clock;
    DesktopDownloadTelemetry t(endpoints(), *store, options);
    waitOrThrow(t.event(QStringLiteral("att"), QStringLiteral("vps"), QStringLiteral("failed"), QStringLiteral("1.8.0"),
                        42, QStringLiteral("http")));
    // Leaves out the last two arguments to show their defaults: zero bytes and an empty error.
    waitOrThrow(t.event(QStringLiteral("att"), QStringLiteral("vps"), QStringLiteral("started"), QStringLiteral("1.8.0")));
    const auto events = queuedEvents();
    ASSERT_EQ(events.size(), 2u);
    std::vector<std::string> keys;
    // The order can be compared because Json is ordered_json, which keeps members in insertion
    // order; plain nlohmann::json would sort them by key.
    for (const auto& [key, value] : events[0].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "attempt", "source", "version", "server", "stage", "bytes", "error", "at"}));
    EXPECT_EQ(events[0]["source"], "app_update");
    EXPECT_EQ(events[0]["bytes"], 42);
    EXPECT_EQ(events[1]["bytes"], 0);
    EXPECT_EQ(events[1]["error"], "");
    EXPECT_EQ(events[0]["at"], "2027-01-15T08:00:00.000Z");
    const QString id = QString::fromStdString(events[0]["id"].get<std::string>());
    EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random);
    // QUuid::toString() adds braces by default, so the id has to be written without them on
    // purpose.
    EXPECT_FALSE(id.contains(QLatin1Char('{')));
    EXPECT_NE(events[0]["id"], events[1]["id"]);
    // Gives an unwanted delivery pass time to show itself before the queue is counted again.
    settle(100);
    EXPECT_EQ(queuedEvents().size(), 2u); // no telemetry host: kept, never sent
}

TEST_F(DesktopDownloadTelemetryTest, TheQueueKeepsTheNewest100AndDropsWhatIsOldOrUnreadable)
{
    config.telemetryHost.clear();
    DesktopDownloadTelemetry::Options options;
    options.clock = clock;
    DesktopDownloadTelemetry t(endpoints(), *store, options);
    // Fills the queue to its limit of 100 with records one day old, which is young enough to
    // survive. The next event is the 101st, so r0 is dropped, r1 moves to the front and the new id
    // stands last.
    storeQueue(100, clock->epochMicroseconds() / 1000 - kDayMs);
    waitOrThrow(t.event(QStringLiteral("a"), QStringLiteral("vps"), QStringLiteral("started"), QStringLiteral("1.8.0")));
    auto ids = queuedIds();
    ASSERT_EQ(ids.size(), 100);
    EXPECT_EQ(ids.front(), QStringLiteral("r1"));
    EXPECT_NE(ids.back(), QStringLiteral("r99"));

    // Of these four entries, one has a time that cannot be parsed, one is eight days old, one is a
    // string and one is valid. The next event() drops the first three, leaving "ok" and the new
    // record.
    Json records = Json::array({Json{{"id", "bad"}, {"at", "yesterday"}}, Json{{"id", "old"}, {"at", DesktopDownloadTelemetry::utcText(
                                                                                                 clock->epochMicroseconds() / 1000 - 8 * kDayMs).toStdString()}},
                                "not an object", Json{{"id", "ok"}, {"at", DesktopDownloadTelemetry::utcText(clock->epochMicroseconds() / 1000).toStdString()}}});
    store->setString(kDownloadEventsKey, QString::fromStdString(records.dump()));
    waitOrThrow(t.event(QStringLiteral("a"), QStringLiteral("vps"), QStringLiteral("started"), QStringLiteral("1.8.0")));
    ids = queuedIds();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.front(), QStringLiteral("ok"));
}

TEST_F(DesktopDownloadTelemetryTest, APassStopsAtTheFirstAnswerThatIsNot202Or400)
{
    auto t = delivering();
    // The queue is written after the object exists and nothing has called event(), so the explicit
    // flush() below is the pass being measured.
    storeQueue(25, clock->epochMicroseconds() / 1000);
    // r0 and r2 are accepted and r1 is refused with 400, which also takes a record off the queue.
    // The 500 for r3 ends the pass with r3 still queued: four requests, 25 - 3 = 22 records left.
    answers = {FakeUpdateResponse{202}, FakeUpdateResponse{400}, FakeUpdateResponse{202}, FakeUpdateResponse{500}};
    waitOrThrow(t->flush());
    EXPECT_EQ(fallback->countRequests(kEventsPath), 4);
    const auto ids = queuedIds();
    ASSERT_EQ(ids.size(), 22);
    EXPECT_EQ(ids.front(), QStringLiteral("r3"));
    const auto& first = fallback->requests()[0];
    bool json = false;
    // Header names are case-insensitive in HTTP, so the name is compared that way while the value
    // must match exactly.
    for (const auto& [name, value] : first.headers)
        json = json || (name.compare("content-type", Qt::CaseInsensitive) == 0 && value == "application/json");
    EXPECT_TRUE(json);
    // Each POST carries a single record as its body, not an array, and the oldest goes first.
    EXPECT_EQ(Json::parse(first.body.toStdString())["id"], "r0");

    // The next pass sends at most 20.
    fallback->clearLog();
    // The answer list is used up, so every request now gets 202. The cap of 20 ends the pass, and
    // 22 - 20 = 2 records wait for another one.
    waitOrThrow(t->flush());
    EXPECT_EQ(fallback->countRequests(kEventsPath), 20);
    EXPECT_EQ(queuedIds().size(), 2);
}

TEST_F(DesktopDownloadTelemetryTest, ATimedOutPostRemovesNothingInThatPass)
{
    // The limit must stay well under the 1000 ms delay below, or the second post would succeed.
    auto t = delivering(300ms);
    storeQueue(3, clock->epochMicroseconds() / 1000);
    FakeUpdateResponse slow{202};
    slow.headerDelayMs = 1000;
    answers = {FakeUpdateResponse{202}, slow};
    waitOrThrow(t->flush());
    EXPECT_EQ(fallback->countRequests(kEventsPath), 2);
    // r0 got its 202 and is still queued with r1 and r2. This differs from a pass ended by a 500,
    // which does remove the records answered before it, so a later pass can post r0 again under
    // the same id.
    EXPECT_EQ(queuedIds().size(), 3);
    EXPECT_FALSE(t->flushing());
}

TEST_F(DesktopDownloadTelemetryTest, OpenedConfirmsAnInstallationOfTheRunningVersion)
{
    // confirmed means an update_confirmed event is queued; kept means the pending mark is still in
    // the store after opened().
    struct Case {
        const char* name;
        const char* stored;
        const char* running;
        qint64 ageMs;
        bool confirmed;
        bool kept;
    };
    // Build suffixes and a trailing zero group do not count in the comparison: 1.8.0+5 matches
    // both 1.8.0 and 1.8.0.0. A mark aged exactly seven days has already expired, and expiry wins
    // even when the versions match. A younger mark for another version stays for a later start.
    const Case cases[] = {
        {"same version, five days", "1.8.0", "1.8.0", 5 * kDayMs, true, false},
        {"build suffix", "1.8.0+5", "1.8.0", kDayMs, true, false},
        {"four groups", "1.8.0+5", "1.8.0.0", kDayMs, true, false},
        {"older version running", "1.8.0", "1.7.69", 5 * kDayMs, false, true},
        {"expired", "1.8.0", "1.7.69", 7 * kDayMs, false, false},
        {"expired, same version", "1.8.0", "1.8.0", 8 * kDayMs, false, false},
    };
    config.telemetryHost.clear();
    DesktopDownloadTelemetry::Options options;
    options.clock = clock;
    DesktopDownloadTelemetry t(endpoints(), *store, options);
    const qint64 now = clock->epochMicroseconds() / 1000;
    for (const Case& c : cases) {
        // Empties the queue so that the stages read below belong to this case alone.
        store->remove(kDownloadEventsKey);
        const Json pending{{"attempt", "att-1"}, {"version", c.stored}, {"server", "vps"},
                           {"at", DesktopDownloadTelemetry::utcText(now - c.ageMs).toStdString()}};
        store->setString(kPendingInstallKey, QString::fromStdString(pending.dump()));
        waitOrThrow(t.opened(QString::fromLatin1(c.running)));
        settle();
        EXPECT_EQ(store->contains(kPendingInstallKey), c.kept) << c.name;
        if (c.confirmed) {
            ASSERT_EQ(queuedStages(), QStringList{QStringLiteral("update_confirmed")}) << c.name;
            EXPECT_EQ(queuedEvents()[0]["attempt"], "att-1");
            EXPECT_EQ(queuedEvents()[0]["server"], "vps");
            // The event reports the version that is running, not the stored one: 1.8.0 where the
            // mark says 1.8.0+5.
            EXPECT_EQ(queuedEvents()[0]["version"], c.running);
        } else {
            EXPECT_TRUE(queuedStages().isEmpty()) << c.name;
        }
    }
    EXPECT_TRUE(t.timerRunning());
    // A mark whose time cannot be read has no age to judge, so it is removed even though its
    // version matches.
    store->setString(kPendingInstallKey, QStringLiteral("{\"at\":\"never\",\"version\":\"1.8.0\"}"));
    waitOrThrow(t.opened(QStringLiteral("1.8.0")));
    EXPECT_FALSE(store->contains(kPendingInstallKey));
}

TEST_F(DesktopDownloadTelemetryTest, MarkInstallationAndClearPending)
{
    config.telemetryHost.clear();
    DesktopDownloadTelemetry::Options options;
    options.clock = clock;
    DesktopDownloadTelemetry t(endpoints(), *store, options);
    // One call does two things: it stores the pending mark that opened() reads at a later start
    // and queues install_started. The version keeps its build suffix.
    waitOrThrow(t.markInstallation(QStringLiteral("att"), QStringLiteral("1.8.0+5"), QStringLiteral("firebase")));
    const auto pending = Json::parse(store->getString(kPendingInstallKey)->toStdString());
    EXPECT_EQ(pending["version"], "1.8.0+5");
    EXPECT_EQ(pending["server"], "firebase");
    EXPECT_EQ(pending["at"], "2027-01-15T08:00:00.000Z");
    EXPECT_EQ(queuedStages(), QStringList{QStringLiteral("install_started")});
    waitOrThrow(t.clearPending());
    EXPECT_FALSE(store->contains(kPendingInstallKey));
}

TEST_F(DesktopDownloadTelemetryTest, ADisabledInstanceStoresAndSendsNothing)
{
    // Called for its side effects: it sets the telemetry host and installs the handler, so a
    // request from the disabled instance would really arrive and be counted.
    auto enabled = delivering();
    (void)enabled;
    DesktopDownloadTelemetry::Options options;
    options.enabled = false;
    options.network = network;
    DesktopDownloadTelemetry t(endpoints(), *store, options);
    storeQueue(2, clock->epochMicroseconds() / 1000);
    waitOrThrow(t.event(QStringLiteral("a"), QStringLiteral("vps"), QStringLiteral("started"), QStringLiteral("1.8.0")));
    waitOrThrow(t.markInstallation(QStringLiteral("a"), QStringLiteral("1.8.0"), QStringLiteral("vps")));
    waitOrThrow(t.opened(QStringLiteral("1.8.0")));
    waitOrThrow(t.flush());
    settle(100);
    // The two stored records are still there, which shows both that nothing was added and that
    // flush() removed nothing.
    EXPECT_EQ(queuedIds().size(), 2);
    EXPECT_FALSE(store->contains(kPendingInstallKey));
    EXPECT_FALSE(t.timerRunning());
    EXPECT_EQ(fallback->countRequests(kEventsPath), 0);
}

TEST_F(DesktopDownloadTelemetryTest, AnEventStartsADeliveryPass)
{
    auto t = delivering();
    waitOrThrow(t->event(QStringLiteral("a"), QStringLiteral("vps"), QStringLiteral("started"), QStringLiteral("1.8.0")));
    // The pass started by event() may still be running when its task ends, so wait before
    // counting.
    waitIdle(*t);
    EXPECT_EQ(fallback->countRequests(kEventsPath), 1);
    EXPECT_TRUE(queuedIds().isEmpty());
}

} // namespace
} // namespace mesavo::updates
