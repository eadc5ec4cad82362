/*
 * Runs usage counters, heartbeats and events against a fake cloud server and checks what arrives
 * there. Counter calls first consult a switch document, then gather for a short delay and go out
 * as a commit; flush() sends what is pending, so the tests flush before they read counters.
 * Heartbeats are written without a flush and leave the time of their last success in the
 * preference store. A manual clock drives the day in the document paths, the heartbeat interval
 * and how long a read switch stays valid.
 */
#include "core/cloud/cloud_test_fixture.h"

#include "cloud/firestore_document_store.h"
#include "l10n/app_locale.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "support/usage/app_analytics.h"

#include <QRegularExpression>

namespace mesavo::support {
namespace {

using test::waitOrThrow;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

TEST(UsageLabelsTest, SegmentRule)
{
    // Names are trimmed and lower-cased, and each run of other characters, underscores included,
    // becomes one underscore. In "Ação" the two accented letters form one run, which gives "a_o".
    // An underscore at either end stays, but a name with nothing else left falls back to "direct".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"orders_created", "orders_created"},
        {"  Menu Share Opened! ", "menu_share_opened_"},
        {"1.4.2_45", "1_4_2_45"},
        {"a--b__c", "a_b_c"},
        {"_lead", "_lead"},
        {"Ação", "a_o"},
        {"!!!", "direct"},
        {"   ", "direct"},
        {"", "direct"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeUsagePathSegment(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(UsageLabelsTest, LocaleLabels)
{
    // Without a country the combined label is the language alone, but without a language it is
    // "unknown" even if a country is given. "C" and "POSIX" count as no language. Spaces and
    // hyphens around a part are cut off.
    const struct {
        const char* language;
        const char* country;
        AppUsageLocaleLabels labels;
    } cases[] = {
        {"pt", "BR", {"pt", "BR", "pt_BR"}},
        {"pt", "", {"pt", "unknown", "pt"}},
        {"EN", "us", {"en", "US", "en_US"}},
        {"", "BR", {"unknown", "BR", "unknown"}},
        {"C", "", {"unknown", "unknown", "unknown"}},
        {"POSIX", "", {"unknown", "unknown", "unknown"}},
        {" es- ", "-419-", {"es", "419", "es_419"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usageLocaleLabelsForLocale(AppLocale{QString::fromLatin1(c.language), QString::fromLatin1(c.country)}), c.labels)
            << c.language << "_" << c.country;
    EXPECT_EQ(usageInstallationModeFields(true).size(), 2u);
    // With false the result has no field for waiter mode, so writing it cannot reset a mark set
    // earlier.
    EXPECT_EQ(usageInstallationModeFields(false), (cloud::CloudMap{{"currentMode", cloud::CloudValue("server")}}));
    EXPECT_TRUE(usageDailyModeFields(false).empty());
}

// Gives each test a manual clock at noon, a preference store and an AppAnalytics with a fixed
// installation id, so that document paths can be spelled out beforehand. The switch document does
// not exist at first: a test that expects counters must call switchOn() before its first logging
// call, because an "off" that was already read stays valid for 300 seconds.
class AppAnalyticsTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        // Keeps the wait before a repeated commit short.
        app->firestore().setRetryBaseDelay(5ms);
        analytics = makeAnalytics(*app);
    }
    // The cloud is a parameter so that a test can bring an unconfigured app or a server of its
    // own. The preference store is shared by all instances made here, including the time of the
    // last heartbeat.
    std::unique_ptr<AppAnalytics> makeAnalytics(cloud::CloudApp& cloud)
    {
        auto made = std::make_unique<AppAnalytics>(prefs, cloud, AppVersionInfo{"1.4.2", "45"},
                                                   [] { return AppUsageLocaleLabels{"pt", "BR", "pt_BR"}; });
        made->setCoalesceDelay(50ms);
        waitOrThrow(made->initialize());
        // Set after initialize(), so that this id is the one in force whatever the store held.
        made->setUsageInstallationId(QStringLiteral("desktop_abc123"));
        return made;
    }
    // Values use Firestore's typed JSON form. Extra fields are merged in afterwards, so one named
    // "enabled" would replace the default.
    void switchOn(Json extra = Json::object())
    {
        Json fields{{"enabled", {{"booleanValue", true}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            fields[it.key()] = it.value();
        server.putDocument(QStringLiteral("support_settings/app_usage_tracking"), fields);
    }
    // Firestore's JSON carries integers as text, hence stoll. The result is empty for a field that
    // is absent or of another type, so EXPECT_FALSE on it means "not written" and would fail for a
    // stored 0.
    std::optional<qint64> counter(const QString& path, const QString& field)
    {
        const auto value = server.fieldValue(path, field);
        if (!value || !value->contains("integerValue"))
            return std::nullopt;
        return std::stoll((*value)["integerValue"].get<std::string>());
    }
    // Read from the clock at each call, so the paths below move to the next day once a test passes
    // midnight.
    QString day() const { return Clock::now().dayKey(); }
    QString daily() const { return QStringLiteral("app_usage_daily/") + day(); }
    QString dayDevice() const { return daily() + QStringLiteral("/devices/desktop_abc123"); }
    static QString device() { return QStringLiteral("app_usage_devices/desktop_abc123"); }
    QString deviceDay() const { return device() + QStringLiteral("/daily/") + day(); }
    // Counts commit requests of every kind, those of heartbeats included.
    int counterWrites() { return server.countRequests(QStringLiteral(":commit")); }

    ScopedManualClock clock{LocalDateTime::fromParts(2025, 5, 1, 12, 0)};
    PreferenceStore prefs{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
    // Declared after the clock and the store, and therefore destroyed before them.
    std::unique_ptr<AppAnalytics> analytics;
};

TEST_F(AppAnalyticsTest, SwitchedOffOnlyTheSwitchIsReadOncePerFiveMinutes)
{
    // "No document" has to stay first: the later cases store a switch document and nothing removes
    // it again. The text "true" must not pass for the boolean.
    const struct {
        const char* name;
        std::optional<Json> enabled;
    } cases[] = {
        {"no document", std::nullopt},
        {"false", Json{{"booleanValue", false}}},
        {"the text true", Json{{"stringValue", "true"}}},
    };
    for (const auto& c : cases) {
        // A new instance has not read the switch yet. The log is cleared after it is made, so
        // requests from its start do not count.
        auto local = makeAnalytics(*app);
        server.clearLog();
        if (c.enabled)
            server.putDocument(QStringLiteral("support_settings/app_usage_tracking"), Json{{"enabled", *c.enabled}});
        for (int i = 0; i < 5; ++i) {
            waitOrThrow(local->logAppUsageOperationalMetric(QStringLiteral("orders_created")));
            // The last argument forces the heartbeat past its interval, but not past the switch.
            waitOrThrow(local->logAppUsageHeartbeat(false, QStringLiteral("desktop_periodic"), true));
        }
        // Concurrent first reads share one request.
        auto a = local->logWaiterCommand(QStringLiteral("add_item"));
        auto b = local->logWaiterCommand(QStringLiteral("add_item"));
        waitOrThrow(std::move(a));
        waitOrThrow(std::move(b));
        waitOrThrow(local->flush());
        // One request in total, and the next line finds that it was the read of the switch; no
        // commit was sent.
        EXPECT_EQ(server.requests().size(), 1u) << c.name;
        EXPECT_EQ(server.countRequests(QStringLiteral("support_settings/app_usage_tracking")), 1) << c.name;
        // 299 s after the read the answer is still valid; 2 s more make 301, past the limit of
        // 300.
        clock.clock().advance(299s);
        waitOrThrow(local->logAppUsageOperationalMetric(QStringLiteral("orders_created")));
        EXPECT_EQ(server.requests().size(), 1u) << c.name;
        clock.clock().advance(2s);
        waitOrThrow(local->logAppUsageOperationalMetric(QStringLiteral("orders_created")));
        EXPECT_EQ(server.requests().size(), 2u) << c.name << ": read again after 300 s";
    }
}

TEST_F(AppAnalyticsTest, UnconfiguredSendsNothingAtAll)
{
    // An empty configuration leaves the cloud not ready, yet starting, logging and flushing must
    // all complete without throwing.
    cloud::CloudApp unconfigured(config::CloudServicesConfig{}, secrets);
    auto local = makeAnalytics(unconfigured);
    EXPECT_FALSE(local->cloudReady());
    EXPECT_FALSE(local->analyticsReady());
    server.clearLog();
    waitOrThrow(local->logAppUsageOperationalMetric(QStringLiteral("orders_created")));
    waitOrThrow(local->logAppUsageHeartbeat(false, QStringLiteral("desktop_startup"), true));
    waitOrThrow(local->logWaiterConnection(QStringLiteral("w1")));
    waitOrThrow(local->logEvent(QStringLiteral("menu_share_opened")));
    waitOrThrow(local->flush());
    // Not even the switch is looked up.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AppAnalyticsTest, CloseCountersLandAsOneCommitOfTheirSums)
{
    switchOn();
    // Five calls become a single increment of 5, stored under the sanitized name.
    for (int i = 0; i < 5; ++i)
        waitOrThrow(analytics->logAppUsageOperationalMetric(QStringLiteral("Orders Created")));
    // Names are sanitized before duplicates within one call are dropped: the two cash names become
    // one, and "%%%" becomes "direct".
    waitOrThrow(analytics->logAppUsageOperationalMetrics({QStringLiteral("cash_sessions_opened"), QStringLiteral("CASH sessions opened"),
                                                          QStringLiteral("%%%")}));
    waitOrThrow(analytics->flush());
    EXPECT_EQ(counterWrites(), 1);
    for (const QString& path : {daily(), device(), deviceDay()}) {
        EXPECT_EQ(counter(path, QStringLiteral("totals.orders_created")), 5) << path.toStdString();
        EXPECT_EQ(counter(path, QStringLiteral("totals.cash_sessions_opened")), 1) << "names that become equal count once";
        EXPECT_EQ(counter(path, QStringLiteral("totals.direct")), 1);
    }
    // The backticks quote a path segment that starts with a digit, as Firestore field paths
    // require. The segment is version and build joined and sanitized: 1.4.2 and 45 give 1_4_2_45.
    EXPECT_EQ(counter(daily(), QStringLiteral("versions.`1_4_2_45`.orders_created")), 5);
    EXPECT_EQ(counter(daily(), QStringLiteral("platforms.linux.orders_created")), 5);
    EXPECT_EQ(counter(daily(), QStringLiteral("locales.pt_BR.orders_created")), 5);
    // The short id is the first eight characters of desktop_abc123.
    EXPECT_EQ(server.fieldValue(device(), QStringLiteral("installIdShort")), (Json{{"stringValue", "desktop_"}}));
    EXPECT_FALSE(server.documentFields(dayDevice())) << "counters alone write no day device document";
}

TEST_F(AppAnalyticsTest, CallsOfTwoDaysNeverShareACommit)
{
    switchOn();
    // Two seconds later it is 00:00:01 on May 2. Both calls are still pending at the flush, so
    // each amount must keep the day of its call. The paths are written out because daily() would
    // give the second day alone.
    clock.clock().setNow(LocalDateTime::fromParts(2025, 5, 1, 23, 59, 59));
    waitOrThrow(analytics->logAppUsageOperationalMetric(QStringLiteral("orders_closed")));
    clock.clock().advance(2s);
    waitOrThrow(analytics->logAppUsageOperationalMetric(QStringLiteral("orders_closed")));
    waitOrThrow(analytics->flush());
    EXPECT_EQ(counter(QStringLiteral("app_usage_daily/2025-05-01"), QStringLiteral("totals.orders_closed")), 1);
    EXPECT_EQ(counter(QStringLiteral("app_usage_daily/2025-05-02"), QStringLiteral("totals.orders_closed")), 1);
}

TEST_F(AppAnalyticsTest, HeartbeatCountsNewInstallationsAndDaysOnce)
{
    switchOn();
    waitOrThrow(analytics->logAppUsageHeartbeat(true, QStringLiteral("desktop_startup")));
    // The first heartbeat creates all three documents, and each notes when it was first seen.
    for (const QString& path : {dayDevice(), device(), deviceDay()})
        EXPECT_TRUE(server.fieldValue(path, QStringLiteral("firstSeenAt"))) << path.toStdString();
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.active_devices")), 1);
    EXPECT_EQ(counter(device(), QStringLiteral("totals.active_days")), 1);
    EXPECT_EQ(server.fieldValue(device(), QStringLiteral("usedWaiterMode")), (Json{{"booleanValue", true}}));
    // Stored after a successful write; the next unforced heartbeat measures its interval from
    // here.
    EXPECT_EQ(prefs.getInt(QStringLiteral("app_usage_last_ping_at_v1")), Clock::currentEpochMilliseconds());

    const auto firstSeen = server.fieldValue(dayDevice(), QStringLiteral("firstSeenAt"));
    // Just past the default interval of 60 minutes and still on the same day, so pings rise to 2
    // while active devices and active days stay at 1.
    clock.clock().advance(61min);
    waitOrThrow(analytics->logAppUsageHeartbeat(false, QStringLiteral("desktop_periodic")));
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.pings")), 2);
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.active_devices")), 1);
    EXPECT_EQ(counter(device(), QStringLiteral("totals.active_days")), 1);
    EXPECT_EQ(counter(dayDevice(), QStringLiteral("pingCount")), 2);
    EXPECT_EQ(server.fieldValue(dayDevice(), QStringLiteral("firstSeenAt")), firstSeen);
    EXPECT_EQ(server.fieldValue(dayDevice(), QStringLiteral("lastTrigger")), (Json{{"stringValue", "desktop_periodic"}}));
    EXPECT_EQ(server.fieldValue(device(), QStringLiteral("currentMode")), (Json{{"stringValue", "server"}}));
    EXPECT_EQ(server.fieldValue(device(), QStringLiteral("usedWaiterMode")), (Json{{"booleanValue", true}})) << "never written false";
}

TEST_F(AppAnalyticsTest, HeartbeatInterval)
{
    // The limit is inclusive: a gap of 60 minutes writes, 59 does not. A stored double of 0.4
    // rounds to an interval of 0 and writes at once, whereas a stored integer 0 falls back to 60,
    // as a text does.
    const struct {
        const char* name;
        std::optional<Json> minutes;
        std::chrono::minutes gap;
        bool force;
        bool writes;
    } cases[] = {
        {"59 of 60 minutes", std::nullopt, 59min, false, false},
        {"exactly 60", std::nullopt, 60min, false, true},
        {"forced", std::nullopt, 1min, true, true},
        {"0.4 rounds to 0", Json{{"doubleValue", 0.4}}, 0min, false, true},
        {"0 means 60", Json{{"integerValue", "0"}}, 59min, false, false},
        {"a text means 60", Json{{"stringValue", "5"}}, 59min, false, false},
        {"30", Json{{"integerValue", "30"}}, 30min, false, true},
    };
    for (const auto& c : cases) {
        // A server per case keeps the commit counts and the interval setting apart.
        test::FakeCloudServer fake;
        fake.start();
        if (c.minutes)
            fake.putDocument(QStringLiteral("support_settings/app_usage_tracking"),
                             Json{{"enabled", {{"booleanValue", true}}}, {"minIntervalMinutes", *c.minutes}});
        else
            fake.putDocument(QStringLiteral("support_settings/app_usage_tracking"), Json{{"enabled", {{"booleanValue", true}}}});
        cloud::CloudApp cloud(fake.cloudConfig(), secrets);
        // The store outlives the cases. With the previous heartbeat's time left in it, the first
        // heartbeat of a case could be held back and the count before the gap would be 0.
        prefs.remove(QStringLiteral("app_usage_last_ping_at_v1"));
        auto local = makeAnalytics(cloud);
        waitOrThrow(local->logAppUsageHeartbeat(false, QStringLiteral("desktop_periodic")));
        const int before = fake.countRequests(QStringLiteral(":commit"));
        EXPECT_EQ(before, 1) << c.name << ": the first heartbeat always writes";
        clock.clock().advance(c.gap);
        waitOrThrow(local->logAppUsageHeartbeat(false, QStringLiteral("desktop_periodic"), c.force));
        // The difference leaves out the first heartbeat's commit.
        EXPECT_EQ(fake.countRequests(QStringLiteral(":commit")) - before, c.writes ? 1 : 0) << c.name;
    }
}

TEST_F(AppAnalyticsTest, AHeartbeatAbortedOnceCountsOnce)
{
    switchOn();
    // The server turns down one commit, so the heartbeat has to be sent again. A total of 1 shows
    // both that the repeat took place and that the aborted attempt added nothing.
    server.abortNextCommits(1);
    waitOrThrow(analytics->logAppUsageHeartbeat(false, QStringLiteral("desktop_startup")));
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.pings")), 1);
    EXPECT_EQ(counter(daily(), QStringLiteral("versions.`1_4_2_45`.pings")), 1);
}

TEST_F(AppAnalyticsTest, AFailedHeartbeatStoresNoPingAndNeverReachesTheCaller)
{
    switchOn();
    server.failNext(QStringLiteral(":commit"), 500, R"({"error":{"code":500,"status":"INTERNAL"}})");
    // waitOrThrow passes on an error held by the result, so no exception here means that logging
    // kept the failure to itself.
    EXPECT_NO_THROW(waitOrThrow(analytics->logAppUsageHeartbeat(false, QStringLiteral("desktop_startup"))));
    // Without a stored time the interval does not hold back the next heartbeat, which is why the
    // one below writes although the clock stands still.
    EXPECT_FALSE(prefs.getInt(QStringLiteral("app_usage_last_ping_at_v1")));
    // The same holds for counters: the failed commit must not surface from flush().
    server.failNext(QStringLiteral(":commit"), 500, "{}");
    waitOrThrow(analytics->logAppUsageOperationalMetric(QStringLiteral("orders_created")));
    EXPECT_NO_THROW(waitOrThrow(analytics->flush()));
    waitOrThrow(analytics->logAppUsageHeartbeat(false, QStringLiteral("desktop_startup")));
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.pings")), 1) << "the next heartbeat tries again";
}

TEST_F(AppAnalyticsTest, OnlyTheThirteenWaiterCommandsCount)
{
    switchOn();
    // Thirteen counted commands, then three that are not: "ping", "sync_menu" and "CREATE_ORDER",
    // since types are matched by exact letter case.
    for (const char* type : {"create_order", "add_item", "remove_item", "update_item_quantity", "update_item_note",
                             "update_item_served", "update_item_additions", "update_order_adjustments", "add_payment",
                             "clear_payments", "remove_payment", "set_delivery_settlement_plan", "close_order", "ping",
                             "sync_menu", "CREATE_ORDER"})
        waitOrThrow(analytics->logWaiterCommand(QString::fromLatin1(type)));
    waitOrThrow(analytics->logWaiterCommand(QStringLiteral("create_order")));
    waitOrThrow(analytics->flush());
    // The thirteen plus the repeated create_order. Only create_order also raises the count of
    // orders, hence 2 on the next line.
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.waiter_actions")), 14);
    EXPECT_EQ(counter(device(), QStringLiteral("totals.waiter_orders_created")), 2);
    ASSERT_EQ(server.analyticsEvents().size(), 1u) << "the first order only";
    EXPECT_EQ(server.analyticsEvents()[0]["name"], "waiter_first_order_created");
    EXPECT_EQ(server.analyticsEvents()[0]["client_id"], "desktop_abc123");
}

TEST_F(AppAnalyticsTest, WaiterConnections)
{
    switchOn();
    // A missing or blank waiter id still counts as a session and marks this host as active for the
    // day, but it must not create a device document for a waiter.
    waitOrThrow(analytics->logWaiterConnection(std::nullopt));
    waitOrThrow(analytics->logWaiterConnection(QStringLiteral("  ")));
    waitOrThrow(analytics->flush());
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.waiter_connection_sessions")), 2);
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.waiter_host_active_devices")), 1);
    EXPECT_FALSE(counter(daily(), QStringLiteral("totals.waiter_active_devices")));
    EXPECT_EQ(server.fieldValue(dayDevice(), QStringLiteral("waiterHostActive")), (Json{{"booleanValue", true}}));
    for (const QString& path : server.documentPaths())
        EXPECT_FALSE(path.contains(QLatin1String("/devices/waiter_"))) << path.toStdString();

    // The id is sanitized into the document name: ç and the space each become an underscore,
    // giving waiter_gar_om_1. The second connection of the same waiter adds a session but no
    // active device.
    waitOrThrow(analytics->logWaiterConnection(QStringLiteral("Garçom 1")));
    waitOrThrow(analytics->logWaiterConnection(QStringLiteral("Garçom 1")));
    waitOrThrow(analytics->flush());
    EXPECT_EQ(counter(daily(), QStringLiteral("totals.waiter_active_devices")), 1);
    EXPECT_TRUE(server.documentFields(daily() + QStringLiteral("/devices/waiter_gar_om_1")));
    // Two sessions without an id and two with one. The host had already been counted for this day,
    // so its own total stays at 1.
    EXPECT_EQ(counter(device(), QStringLiteral("totals.waiter_connection_sessions")), 4);
    EXPECT_EQ(counter(device(), QStringLiteral("totals.waiter_host_active_devices")), 1);
    EXPECT_FALSE(counter(device(), QStringLiteral("totals.waiter_active_devices"))) << "counted per day only";
    // One event for each connection, with or without a waiter id.
    EXPECT_EQ(server.analyticsEvents().size(), 4u);
}

TEST_F(AppAnalyticsTest, InstallationIds)
{
    EXPECT_EQ(analytics->getOrCreateUsageInstallId(), QStringLiteral("desktop_abc123"));
    // The id becomes one segment of document paths, which a slash would split in two. Such ids and
    // blank ones are ignored and the previous id stays; a usable id is trimmed.
    for (const char* bad : {"with/slash", "   ", ""})
        analytics->setUsageInstallationId(QString::fromLatin1(bad));
    EXPECT_EQ(analytics->getOrCreateUsageInstallId(), QStringLiteral("desktop_abc123"));
    analytics->setUsageInstallationId(QStringLiteral("  desktop_x  "));
    EXPECT_EQ(analytics->getOrCreateUsageInstallId(), QStringLiteral("desktop_x"));
    prefs.remove(QStringLiteral("app_usage_installation_id_v1"));
    // A store without one: the next start makes an id, stores it and keeps it.
    AppAnalytics fresh(prefs, *app, AppVersionInfo{"1.4.2", "45"}, [] { return AppUsageLocaleLabels{"pt", "BR", "pt_BR"}; });
    // Asked without a call to initialize(), so the id is made on first use: 32 lower-case hex
    // digits. The same value must come back on the second call and be found in the store.
    const QString made = fresh.getOrCreateUsageInstallId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(fresh.getOrCreateUsageInstallId(), made);
    EXPECT_EQ(prefs.getString(QStringLiteral("app_usage_installation_id_v1")), made);
}

TEST_F(AppAnalyticsTest, EventParametersAreFlattened)
{
    // The switch is not turned on here: a plain event goes out without it, unlike the counters.
    waitOrThrow(analytics->logEvent(QStringLiteral("menu_share_generated"),
                                    {{"format", QStringLiteral("story")}, {"photos", true}, {"count", 3}, {"empty", QString()},
                                     {"none", QVariant()}, {"ratio", 0.5}}));
    ASSERT_EQ(server.analyticsEvents().size(), 1u);
    // The boolean true becomes 1, numbers stay numbers, and the empty text and the null value are
    // dropped. The keys are listed alphabetically because ordered_json compares objects in key
    // order.
    EXPECT_EQ(server.analyticsEvents()[0]["params"], (Json{{"count", 3}, {"format", "story"}, {"photos", 1}, {"ratio", 0.5}}));
}

} // namespace
} // namespace mesavo::support
