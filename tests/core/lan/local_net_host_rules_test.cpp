/*
 * Checks the rules a host applies to waiter devices: how long approval lasts, how PINs are
 * compared, delayed, stored and hidden in logs, what the notification offers, and which locale and
 * log lines are chosen. Pure functions run against tables of inputs and results, while the trusted
 * device tests share a fixture with preferences, a manual clock and recorded callbacks. Expiry is
 * tested by moving a clock and PIN delays by passing times in, so nothing waits in real time.
 */
#include "lan/local_net_hello.h"
#include "lan/local_net_localizations.h"
#include "lan/local_net_main_notification.h"
#include "lan/local_net_service.h"
#include "lan/local_net_trusted_devices_registry.h"

#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace mesavo::lan {
namespace {

using namespace std::chrono_literals;

TEST(TrustPeriod, FromStoredHours)
{
    // Stored hours round up to the next period: 7 becomes twelve hours, and 13 and 18 become
    // twenty-four. Zero and negative values land on the shortest period, and values above 24 on
    // always.
    const std::vector<std::pair<qint64, TrustPeriod>> cases = {
        {-3, TrustPeriod::sixHours},        {0, TrustPeriod::sixHours},
        {6, TrustPeriod::sixHours},         {7, TrustPeriod::twelveHours},
        {12, TrustPeriod::twelveHours},     {13, TrustPeriod::twentyFourHours},
        {18, TrustPeriod::twentyFourHours}, {24, TrustPeriod::twentyFourHours},
        {25, TrustPeriod::always},          {876000, TrustPeriod::always},
    };
    for (const auto& [hours, period] : cases)
        EXPECT_EQ(trustPeriodFromHours(hours), period) << hours;
    // The period always has a finite length, 24 * 36500 = 876000 hours, the same number that the
    // last table row reads back as always.
    EXPECT_EQ(duration(TrustPeriod::always), std::chrono::hours(24 * 36500));
}

TEST(PinCheck, ComparesWholeTexts)
{
    EXPECT_TRUE(pinsMatch(QStringLiteral("1234"), QStringLiteral("1234")));
    EXPECT_TRUE(pinsMatch(QStringLiteral("çã1"), QStringLiteral("çã1")));
    for (const char* other : {"", "123", "12345", "1235", "1234 ", "\0" "1234"})
        EXPECT_FALSE(pinsMatch(QString::fromUtf8(other), QStringLiteral("1234"))) << other;
}

TEST(HelloDecision, DisplayNameFallsBackToTheWholeAddress)
{
    const auto request = parseLocalNetHelloRequest(Json::parse(R"({"type":"hello","name":"  "})"));
    const auto decision = evaluateLocalNetHello(QStringLiteral("192.168.0.15"), request, {}, 12h, std::nullopt);
    EXPECT_EQ(decision.displayName, QStringLiteral("Garcom 192.168.0.15"));
    EXPECT_EQ(decision.outcome, LocalNetHelloOutcome::pendingApproval);
}

struct PreviewCase {
    const char* name;
    QString frame;
    QString expected;
};

class LogPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(LogPreviewTest, MasksThePin)
{
    EXPECT_EQ(LocalNetService::logPreview(GetParam().frame).toStdString(), GetParam().expected.toStdString());
}

// An escaped key is recognised because the escape 0070 is the letter p, and it comes back as a
// plain pin. Text that cannot be parsed is masked too: an unfinished value is replaced up to the
// end, and the bare number 5555 becomes a quoted mask. The last case shows the length limit, 100
// characters cut to 80.
INSTANTIATE_TEST_SUITE_P(
    Frames, LogPreviewTest,
    ::testing::Values(
        PreviewCase{"hello", R"({"type":"hello","role":"garcom","pin":"5555","name":"Ana","deviceId":"d"})",
                    R"({"type":"hello","role":"garcom","pin":"***","name":"Ana","deviceId":"d"})"},
        PreviewCase{"escaped_key", R"({"type":"hello","\u0070in":"5555"})", R"({"type":"hello","pin":"***"})"},
        PreviewCase{"broken_json", R"({"type":"hello","pin":"5555)", R"({"type":"hello","pin":"***")"},
        PreviewCase{"broken_number", R"({"pin": 5555, "type")", R"({"pin": "***", "type")"},
        PreviewCase{"no_pin_long", QString(100, u'a'), QString(80, u'a')}),
    [](const auto& info) { return std::string(info.param.name); });

LocalNetClientEntry client(const char* id, GarcomConnectionState state, const char* name = nullptr)
{
    return {QString::fromLatin1(id), QStringLiteral("10.0.0.") + QString::fromLatin1(id), state,
            name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt};
}

TEST(MainNotification, PlansTextAndButtons)
{
    const auto l10n = lookupAppLocalizations(AppLocale{"pt", "BR"});
    using S = GarcomConnectionState;
    struct Case {
        const char* name;
        QList<LocalNetClientEntry> clients;
        int lastApproved, lastPending;
        bool silent;
        bool changed;
        QString text;
        QStringList buttonIds;
    };
    // Equal counts leave the plan unchanged only when silent is true: with one approved before and
    // now, the silent case stays empty and the loud one is rebuilt. In the last case one client is
    // approved and two are pending; the rejected one is in neither count. Only the first pending
    // client is named and gets approve and reject buttons.
    const QList<Case> cases = {
        {"none", {}, 1, 0, true, true, l10n->networkNoDeviceConnected(), {"stop_server"}},
        {"two_approved", {client("1", S::approved), client("2", S::approved)}, 0, 0, true, true,
         l10n->networkConnectedDevices(2), {"stop_server"}},
        {"silent_unchanged", {client("1", S::approved)}, 1, 0, true, false, {}, {}},
        {"loud_unchanged", {client("1", S::approved)}, 1, 0, false, true, l10n->networkConnectedDevices(1), {"stop_server"}},
        {"pending_first_named",
         {client("3", S::approved), client("4", S::pending, "Bia"), client("5", S::pending), client("6", S::rejected)},
         0, 0, true, true, l10n->networkConnectedAndPending(1, 2) + QStringLiteral("\nBia (10.0.0.4)"),
         {"approve_4", "reject_4", "stop_server"}},
    };
    for (const Case& c : cases) {
        const auto plan = buildLocalNetMainNotification(c.clients, c.lastApproved, c.lastPending, c.silent, *l10n);
        EXPECT_EQ(plan.changed, c.changed) << c.name;
        EXPECT_EQ(plan.text, c.text) << c.name;
        QStringList ids;
        for (const auto& b : plan.buttons)
            ids.append(b.id);
        EXPECT_EQ(ids, c.buttonIds) << c.name;
    }
}

TEST(MainNotification, ButtonsMapToActions)
{
    // The id is whatever follows the underscore after approve or reject, and may be empty. Without
    // the underscore, approve12 is no known button, and stop_server is matched whole although it
    // also contains one.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"approve_12", "approve", "12"}, {"reject_7", "reject", "7"}, {"approve_", "approve", ""},
        {"stop_server", "stop_server", ""}, {"open", "", ""}, {"approve12", "", ""},
    };
    for (const auto& [button, action, id] : cases) {
        const auto a = notificationActionForButton(button);
        EXPECT_EQ(a.action, action) << button.toStdString();
        EXPECT_EQ(a.clientId, id) << button.toStdString();
    }
}

TEST(MainNotification, HeartbeatTimeIsZeroPadded)
{
    const auto l10n = lookupAppLocalizations(AppLocale{"pt", "BR"});
    EXPECT_TRUE(buildNotificationText(9, 5, *l10n).endsWith(QStringLiteral("09:05")));
}

TEST(LocalNetLocalizations, ChoosesByLanguageWithBrazilianFallback)
{
    // Case is ignored, so PT with br is still Brazilian Portuguese. Other Portuguese locales,
    // English and Spanish lose their country, and French, German and C fall back to Brazilian
    // Portuguese.
    const std::vector<std::pair<AppLocale, AppLocale>> cases = {
        {{"pt", "BR"}, {"pt", "BR"}}, {{"pt", "PT"}, {"pt", ""}}, {{"PT", "br"}, {"pt", "BR"}},
        {{"en", "US"}, {"en", ""}},   {{"es", "MX"}, {"es", ""}}, {{"fr", "FR"}, {"pt", "BR"}},
        {{"de", "DE"}, {"pt", "BR"}}, {{"C", ""}, {"pt", "BR"}},
    };
    for (const auto& [platform, chosen] : cases)
        EXPECT_EQ(localNetLocaleFor(platform), chosen) << platform.toString().toStdString();
}

class TrustedDevicesRegistryTest : public ::testing::Test {
protected:
    // The callbacks write into the fixture through this, so a registry must not outlive it.
    // emitted records the size of each list handed out, not the devices.
    LocalNetTrustedDevicesRegistry registry()
    {
        return LocalNetTrustedDevicesRegistry(
            prefs, [this](const QString& l) { log.append(l); }, [this](const QList<TrustedDevice>& d) { emitted.append(d.size()); });
    }
    mesavo::test::TempDataDir dir;
    ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 2, 10, 0, 0)};
    // Opens a file inside dir, so dir has to be declared first; members are destroyed in reverse,
    // which ends prefs before dir.
    PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
    QStringList log;
    QList<qsizetype> emitted;
};

TEST_F(TrustedDevicesRegistryTest, SavesItsJsonFormAndPeriodTogether)
{
    auto r = registry();
    r.addOrUpdateTrustedDevice("d1", "10.0.0.2", "Ana", "garcom");
    clock.clock().advance(1h);
    r.addOrUpdateTrustedDevice("d1", "10.0.0.3", "Ana B", "garcom");
    // No period was set or loaded, so 12 hours is the registry's starting value, written along
    // with the devices.
    EXPECT_EQ(prefs.getInt(QString::fromLatin1(kTrustPeriodHoursKey)), 12);
    const qint64 approvedMs = Clock::currentEpochMilliseconds();
    // One element for two calls: the same deviceId renews the entry with the new name, address and
    // time. Key order is part of the comparison.
    EXPECT_EQ(prefs.getString(QString::fromLatin1(kTrustedDevicesKey))->toStdString(),
              R"([{"deviceId":"d1","name":"Ana B","lastApprovedAt":)" + std::to_string(approvedMs)
                  + R"(,"ipAddress":"10.0.0.3","role":"garcom"}])");
    EXPECT_TRUE(log.contains(QStringLiteral("🔄 Dispositivo renovado: Ana B")));
    EXPECT_THROW(r.addOrUpdateTrustedDevice("d2", "x", "K", "kitchen"), std::runtime_error);
    EXPECT_EQ(r.devices().size(), 1);
}

TEST_F(TrustedDevicesRegistryTest, LoadDropsExpiredAndForeignRoles)
{
    const qint64 now = Clock::currentEpochMilliseconds();
    prefs.setInt(QString::fromLatin1(kTrustPeriodHoursKey), 18);
    // With 18 hours read as twenty-four, a is one hour old and stays, and b is 25 hours old and is
    // dropped. c is as fresh as a but has the role kds; a has no role at all and is still
    // accepted. The first arg fills both %1 markers.
    prefs.setString(QString::fromLatin1(kTrustedDevicesKey),
                    QStringLiteral(R"([{"deviceId":"a","name":"A","lastApprovedAt":%1,"ipAddress":"1"},)"
                                   R"({"deviceId":"b","name":"B","lastApprovedAt":%2,"ipAddress":"2"},)"
                                   R"({"deviceId":"c","name":"C","lastApprovedAt":%1,"ipAddress":"3","role":"kds"}])")
                        .arg(now - 3'600'000)
                        .arg(now - 25 * 3'600'000LL));
    auto r = registry();
    r.load();
    EXPECT_EQ(r.trustPeriod(), TrustPeriod::twentyFourHours);
    ASSERT_EQ(r.devices().size(), 1);
    EXPECT_EQ(r.devices().first().deviceId, QStringLiteral("a"));
    EXPECT_EQ(emitted, (QList<qsizetype>{1}));
}

TEST_F(TrustedDevicesRegistryTest, BadElementStopsTheLoadButKeepsWhatCameBefore)
{
    // 100 hours is far past the starting period of 12, so finding a in the list afterwards shows
    // that the filter did not run: b's text value for lastApprovedAt ended the load first.
    const qint64 old = Clock::currentEpochMilliseconds() - 100 * 3'600'000LL;
    prefs.setString(QString::fromLatin1(kTrustedDevicesKey),
                    QStringLiteral(R"([{"deviceId":"a","name":"A","lastApprovedAt":%1,"ipAddress":"1"},)"
                                   R"({"deviceId":"b","name":"B","lastApprovedAt":"x","ipAddress":"2"}])")
                        .arg(old));
    auto r = registry();
    r.load();
    ASSERT_EQ(r.devices().size(), 1); // kept without the validity filter
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Erro ao carregar dispositivos confiáveis: ")));
}

TEST_F(TrustedDevicesRegistryTest, ShorterPeriodJudgesOldApprovalsAtTheNextLoad)
{
    auto r = registry();
    r.setTrustPeriod(TrustPeriod::twentyFourHours);
    r.addOrUpdateTrustedDevice("d1", "10.0.0.2", "Ana", "garcom");
    clock.clock().advance(10h);
    // Validity is worked out from the approval time and the period passed in. Ten hours after
    // approval, the same entry passes for 24 hours and fails for 6, and shortening the period
    // leaves it in the list.
    EXPECT_TRUE(r.findByDeviceId("d1")->isValid(duration(r.trustPeriod())));
    r.setTrustPeriod(TrustPeriod::sixHours);
    EXPECT_FALSE(r.findByDeviceId("d1")->isValid(duration(r.trustPeriod())));
    EXPECT_EQ(prefs.getInt(QString::fromLatin1(kTrustPeriodHoursKey)), 6);
}

TEST(SessionAuthorization, ExpiresOnTheCoreClock)
{
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 2, 10, 0, 0));
    LocalNetWaiterSessionAuthorization sessions;
    EXPECT_FALSE(sessions.isValid("1"));
    sessions.grant("1", 6h);
    // One microsecond before the six hours are up the session still holds; at exactly six hours it
    // has ended.
    clock.clock().advance(6h - 1us);
    EXPECT_TRUE(sessions.isValid("1"));
    clock.clock().advance(1us);
    EXPECT_FALSE(sessions.isValid("1"));
    sessions.grant("2", 6h);
    sessions.revoke("2");
    EXPECT_FALSE(sessions.isValid("2"));
}

TEST(PinAttemptThrottle, SpacesAttemptsFromOneAddressOnly)
{
    // The first wait is 100 ms and the longest step 400 ms. After one failure, each reserve at the
    // same instant queues behind the one before and doubles the step: 100, then 100 + 200 = 300,
    // then 300 + 400 = 700. A success clears the address, and b does not share a's wait.
    PinAttemptThrottle throttle(100ms, 400ms);
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_EQ(throttle.reserve("a", t0), 0ms);
    throttle.recordFailure("a", t0);
    EXPECT_EQ(throttle.reserve("a", t0), 100ms);
    EXPECT_EQ(throttle.reserve("a", t0), 100ms + 200ms);
    EXPECT_EQ(throttle.reserve("a", t0), 300ms + 400ms); // the ceiling
    EXPECT_EQ(throttle.reserve("b", t0), 0ms);
    throttle.recordSuccess("a");
    EXPECT_EQ(throttle.reserve("a", t0), 0ms);
    throttle.recordFailure("c", t0);
    EXPECT_EQ(throttle.reserve("c", t0 + 11min), 0ms); // forgotten after a quiet while
}

} // namespace
} // namespace mesavo::lan

namespace mesavo::lan {
namespace {

TEST(FilePinStore, KeepsThePinReadableByTheUserOnly)
{
    mesavo::test::TempDataDir dir;
    // Nothing here creates the folder sub, so write() has to.
    FilePinStore store(dir.filePath(QStringLiteral("sub/pin")));
    EXPECT_EQ(store.read(), QString()); // nothing stored yet
    store.write(QStringLiteral("7788"));
    EXPECT_EQ(store.read(), QStringLiteral("7788"));
    // Qt reports the owner's rights twice, as Owner and as User for the current user, so these
    // four flags mean owner read and write. An exact match also rules out group and others.
    EXPECT_EQ(QFile::permissions(store.filePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    store.write(QString());
    EXPECT_EQ(store.read(), QString());
}

} // namespace
} // namespace mesavo::lan

#include "lan/local_net_trace.h"

namespace mesavo::lan {
namespace {

TEST(LocalNetTrace, ShowsFailuresOnly)
{
    // The words are matched with their case, Erro and ERRO but not erro, and the cross mark counts
    // even in the middle of a line.
    for (const char* shown : {"Erro ao salvar", "ERRO ao iniciar", "Falha ao abrir", "[x] ❌ sem rede"})
        EXPECT_TRUE(localNetTraceShown(QString::fromUtf8(shown))) << shown;
    for (const char* hidden : {"[LocalNetService] Callback configurado: true", "erro minúsculo", "Broadcast enviado"})
        EXPECT_FALSE(localNetTraceShown(QString::fromUtf8(hidden))) << hidden;
}

} // namespace
} // namespace mesavo::lan
