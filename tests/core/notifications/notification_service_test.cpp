/*
 * Follows local notifications from scheduling to display and from a click back to the application.
 * A reminder is saved as JSON in the preference store and armed in the toast facility, which hands
 * it to the recording platform when it falls due. Clicks travel the other way, through the event
 * router and the facility to the service, which publishes a payload or calls the LAN handler.
 * Restarts are imitated by building a new facility and service over the same store and log. Times
 * are real, so the tests wait for them.
 */
#include "notifications/notification_service.h"
#include "notifications/toast_event_router.h"
#include "notifications/toast_local_notifications.h"
#include "notifications/windows_notification.h"

#include "models/clock.h"
#include "state/store/preference_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QSignalSpy>

namespace mesavo::notifications {
namespace {

using namespace std::chrono_literals;
using test::waitOrThrow;

struct LocalToastLog {
    QList<NotificationMessage> shown;
    QStringList removed; // "tag/group"
};

// Notes what would be shown or removed. Several facilities in one test write to the same log,
// which is how the restart test can tell that a toast was not shown twice.
class LocalToastRecorder final : public WindowsNotificationPlatform {
public:
    explicit LocalToastRecorder(std::shared_ptr<LocalToastLog> log) : m_log(std::move(log)) {}
    QCoro::Task<void> showPluginTemplate(NotificationMessage message, std::optional<QString>) override
    {
        m_log->shown << message;
        co_return;
    }
    QCoro::Task<void> removeNotification(QString tag, QString group, QString) override
    {
        m_log->removed << tag + QLatin1Char('/') + group;
        co_return;
    }
    QCoro::Task<void> registerAumid(QString, QString) override { co_return; }

private:
    std::shared_ptr<LocalToastLog> m_log;
};

class NotificationServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<ToastLocalNotifications> makeFacility()
    {
        // The facility works on the fixture's store, which outlives it because a test's local
        // objects are destroyed before the fixture's members.
        return std::make_shared<ToastLocalNotifications>(*store, std::make_shared<LocalToastRecorder>(log));
    }
    std::unique_ptr<NotificationService> makeService(std::shared_ptr<ToastLocalNotifications> facility)
    {
        NotificationService::Options options;
        options.reminderPeriod = 100ms;
        // The zone is fetched through a callback that reads the member, so a test picks the zone
        // simply by assigning it.
        options.localZone = [this] { return zone; };
        return std::make_unique<NotificationService>(std::move(facility), options);
    }
    static void pause(std::chrono::milliseconds ms) { waitOrThrow(QCoro::sleepFor(ms)); }
    // Gives a wall-clock time the given distance from now, cut to whole seconds. The result can be
    // almost a second early: 2000 ms asked for means between 1001 and 2000 ms ahead, so short
    // distances need that margin to stay in the future.
    static LocalDateTime localIn(std::chrono::milliseconds from)
    {
        const QDateTime at = QDateTime::currentDateTime().addMSecs(from.count());
        return LocalDateTime::fromParts(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                        at.time().minute(), at.time().second());
    }

    // Declared before the store so that it is destroyed after it, once the database file is no
    // longer in use.
    test::TempDataDir dataDir;
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(dataDir.filePath(QStringLiteral("prefs.sqlite")));
    std::shared_ptr<LocalToastLog> log = std::make_shared<LocalToastLog>();
    QTimeZone zone = QTimeZone::systemTimeZone();
};

TEST_F(NotificationServiceTest, ACashReminderIsShownAtItsTimeAndAClickOnItIsPublished)
{
    auto facility = makeFacility();
    auto service = makeService(facility);
    QSignalSpy opened(service.get(), &NotificationService::payloadOpened);
    waitOrThrow(service->scheduleCashReminder(7, QStringLiteral("Caixa aberto"), QStringLiteral("Feche o caixa"), localIn(2000ms),
                                              QStringLiteral("s-1")));
    // Nothing called initialize before; scheduling did so itself.
    EXPECT_TRUE(service->initialized());
    EXPECT_TRUE(log->shown.isEmpty());
    // The saved entries are keyed by the notification id written as text.
    EXPECT_TRUE(store->getString(kScheduledNotificationsKey)->contains(QLatin1String("\"7\"")));
    // Polls for up to three seconds, more than the two the reminder can take, and stops as soon as
    // the toast appears.
    for (int i = 0; i < 60 && log->shown.isEmpty(); ++i)
        pause(50ms);
    ASSERT_EQ(log->shown.size(), 1);
    const NotificationMessage& toast = log->shown[0];
    EXPECT_EQ(toast.tag, QStringLiteral("7"));
    EXPECT_EQ(toast.group, QStringLiteral("local_notifications"));
    // The launch text joins a fixed prefix with the last argument of the schedule call. The same
    // text comes back on a click and tells the service what was opened.
    EXPECT_EQ(toast.launch, QStringLiteral("cash_reminder:s-1"));
    EXPECT_EQ(toast.title, QStringLiteral("Caixa aberto"));
    // The entry leaves the store once shown; otherwise the next start would take it for one that
    // was missed.
    EXPECT_FALSE(store->getString(kScheduledNotificationsKey)->contains(QLatin1String("\"7\"")));

    // The plug-in's event for a click on it, through the router.
    ToastEventRouter router({[facility](const QString& tag, const QString& launch, const QString& arguments) {
                                 facility->handleActivation(tag, launch, arguments);
                             },
                             {}});
    QVariantMap event;
    // The event carries the toast's own payload as JSON text, from which the router learns the
    // group and the tag.
    event.insert(QStringLiteral("payload"), QString::fromStdString(toast.toPayloadMap().dump()));
    event.insert(QStringLiteral("arguments"), QStringLiteral("cash_reminder:s-1"));
    EXPECT_TRUE(router.route(QStringLiteral("activated"), event));
    pause(20ms);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("cash_reminder:s-1"));
}

TEST_F(NotificationServiceTest, OneThatFellDueWhileClosedIsShownOnceAtTheNextStart)
{
    {
        // Leaving this block destroys the service and the facility along with whatever was armed,
        // while both entries stay in the store.
        auto facility = makeFacility();
        auto service = makeService(facility);
        // After the cut to whole seconds this is 501 to 1500 ms ahead: still in the future now,
        // and past after the 1600 ms pause below.
        waitOrThrow(service->scheduleCashReminder(3, QStringLiteral("Caixa"), QStringLiteral("Aberto"), localIn(1500ms), QStringLiteral("s-2")));
        waitOrThrow(service->scheduleCashReminder(4, QStringLiteral("Depois"), QStringLiteral("Mais tarde"), localIn(3600s), QStringLiteral("s-3")));
    } // the program ends before the first one is due
    pause(1600ms);
    EXPECT_TRUE(log->shown.isEmpty());
    {
        auto facility = makeFacility();
        auto service = makeService(facility);
        // Initializing reads the store again, shows what fell due meanwhile and arms what is still
        // to come.
        waitOrThrow(service->initialize(false));
        ASSERT_EQ(log->shown.size(), 1);
        EXPECT_EQ(log->shown[0].tag, QStringLiteral("3"));
        EXPECT_EQ(facility->armedCount(), 1); // the later one is armed again
    }
    // A third start shows nothing new, because the overdue entry was removed when it was shown.
    auto facility = makeFacility();
    auto service = makeService(facility);
    waitOrThrow(service->initialize(false));
    EXPECT_EQ(log->shown.size(), 1); // not twice
    // Cancelling disarms the timer, deletes the stored entry and asks the platform to remove the
    // toast, even though this one was never shown.
    waitOrThrow(service->cancelNotification(4));
    EXPECT_EQ(facility->armedCount(), 0);
    EXPECT_EQ(log->removed, QStringList{QStringLiteral("4/local_notifications")});
    EXPECT_FALSE(store->getString(kScheduledNotificationsKey)->contains(QLatin1String("\"4\"")));
}

TEST_F(NotificationServiceTest, ATimeNotInTheFutureIsRefusedAndALaterOneReplacesTheEntry)
{
    auto facility = makeFacility();
    auto service = makeService(facility);
    // The refusal travels inside the task, and waitOrThrow raises it here.
    EXPECT_THROW(waitOrThrow(service->scheduleCashReminder(1, QStringLiteral("t"), QStringLiteral("b"), localIn(-5s), QStringLiteral("s"))),
                 std::invalid_argument);
    waitOrThrow(service->scheduleCashReminder(1, QStringLiteral("first"), QStringLiteral("b"), localIn(3600s), QStringLiteral("s")));
    // Using an id again replaces both the stored entry and the armed timer, so one remains of
    // each.
    waitOrThrow(service->scheduleCashReminder(1, QStringLiteral("second"), QStringLiteral("b"), localIn(7200s), QStringLiteral("s")));
    const QString stored = *store->getString(kScheduledNotificationsKey);
    EXPECT_TRUE(stored.contains(QLatin1String("second")));
    EXPECT_FALSE(stored.contains(QLatin1String("first")));
    EXPECT_EQ(facility->armedCount(), 1);
}

TEST_F(NotificationServiceTest, WithoutAValidZoneTheTimeIsTakenAsUtc)
{
    // A default-constructed QTimeZone is invalid, which is the case that makes the service fall
    // back to UTC.
    zone = QTimeZone();
    auto service = makeService(makeFacility());
    // The parts are taken from the UTC clock, so they match the stored instant only if the service
    // also reads them as UTC.
    const QDateTime utcSoon = QDateTime::currentDateTimeUtc().addSecs(3600);
    waitOrThrow(service->scheduleCashReminder(
        9, QStringLiteral("t"), QStringLiteral("b"),
        LocalDateTime::fromParts(utcSoon.date().year(), utcSoon.date().month(), utcSoon.date().day(), utcSoon.time().hour(),
                                 utcSoon.time().minute(), utcSoon.time().second()),
        QStringLiteral("s")));
    const auto stored = nlohmann::ordered_json::parse(store->getString(kScheduledNotificationsKey)->toStdString());
    // The stored time is in epoch milliseconds. The parts dropped up to 999 ms, hence the
    // tolerance of 1500.
    EXPECT_NEAR(double(stored["9"]["at"].get<qint64>()), double(utcSoon.toMSecsSinceEpoch()), 1500.0);
}

TEST_F(NotificationServiceTest, OnlineOrderNotificationsAreRequestedButThisDesktopShowsNone)
{
    auto facility = makeFacility();
    auto service = makeService(facility);
    waitOrThrow(service->showOnlineOrderAlert(QStringLiteral("o-1")));
    // The second request for the same order is accepted quietly, and the single cancel further
    // down ends the reminder.
    waitOrThrow(service->showOnlineOrderAlert(QStringLiteral("o-1")));
    EXPECT_TRUE(service->reminding(QStringLiteral("o-1")));
    // Two reminder periods of 100 ms pass here, so neither the alerts nor their repeats put a
    // toast on the screen.
    pause(250ms);
    EXPECT_TRUE(log->shown.isEmpty());
    // A blank id is ignored, while the padded id below is trimmed and finds its order.
    waitOrThrow(service->cancelOnlineOrderReminder(QStringLiteral("   ")));
    EXPECT_TRUE(log->removed.isEmpty());
    waitOrThrow(service->cancelOnlineOrderReminder(QStringLiteral(" o-1 ")));
    EXPECT_FALSE(service->reminding(QStringLiteral("o-1")));
    // The tag is a number derived from the order id. It must come out the same on each call, or
    // the cancel would not address the notification that the alert used.
    EXPECT_EQ(log->removed, QStringList{QString::number(NotificationService::orderNotificationId(QStringLiteral("o-1")))
                                        + QStringLiteral("/local_notifications")});
    EXPECT_EQ(NotificationService::orderNotificationId(QStringLiteral("o-1")), NotificationService::orderNotificationId(QStringLiteral("o-1")));
    EXPECT_GE(NotificationService::orderNotificationId(QStringLiteral("o-1")), 0);
}

TEST_F(NotificationServiceTest, ResponsesAreRoutedByPayloadAndAction)
{
    struct Case {
        const char* name;
        std::optional<QString> action;
        std::optional<QString> payload;
        const char* lanCall;   // "" none
        const char* published; // "" none
    };
    // An action decides the route by its prefix and the rest is the client id, so approve_c1
    // becomes approve:c1. Without an action the payload decides: main_notification opens the
    // server page with an empty client, and the two known prefixes are published unchanged.
    const Case cases[] = {
        {"click without payload", std::nullopt, std::nullopt, "", ""},
        {"main notification", std::nullopt, QStringLiteral("main_notification"), "open_server:", ""},
        {"online order", std::nullopt, QStringLiteral("online_order:o-9"), "", "online_order:o-9"},
        {"cash reminder", std::nullopt, QStringLiteral("cash_reminder:s-1"), "", "cash_reminder:s-1"},
        {"other payload", std::nullopt, QStringLiteral("whatever"), "", ""},
        {"approve", QStringLiteral("approve_c1"), std::nullopt, "approve:c1", ""},
        {"reject", QStringLiteral("reject_c2"), std::nullopt, "reject:c2", ""},
        {"unknown action", QStringLiteral("stop_everything"), std::nullopt, "", ""},
    };
    auto service = makeService(makeFacility());
    QStringList lanCalls;
    service->setLanActionHandler([&lanCalls](QString action, QString client) { lanCalls << action + QLatin1Char(':') + client; });
    for (const Case& c : cases) {
        lanCalls.clear();
        // A new spy for each row, so its first entry cannot come from an earlier one.
        QSignalSpy opened(service.get(), &NotificationService::payloadOpened);
        service->handleResponse(LocalNotificationResponse{1, c.action, {}, c.payload});
        pause(10ms);
        // Joining the calls makes an empty text mean none, and a second unexpected call would show
        // up after a comma.
        EXPECT_EQ(lanCalls.join(u','), QString::fromLatin1(c.lanCall)) << c.name;
        EXPECT_EQ(opened.isEmpty() ? QString() : opened[0][0].toString(), QString::fromLatin1(c.published)) << c.name;
    }
    // No host: an approve does nothing.
    auto lonely = makeService(makeFacility());
    // This service was given no LAN handler, so the action has nowhere to go and the call must
    // simply return.
    lonely->handleResponse(LocalNotificationResponse{1, QStringLiteral("approve_c1"), {}, {}});
}

// Checks which events the router accepts and which callback gets them. An activation is sorted by
// the group in its payload: the local notifications receive tag, launch and arguments, and the
// server's group passes on the button. For everything else here route returns false and neither
// callback runs.
TEST(ToastEventRouterTest, PassesActivationsOnByGroupAndDropsEverythingElse)
{
    QStringList local;
    QStringList buttons;
    ToastEventRouter router({[&local](const QString& tag, const QString& launch, const QString& args) {
                                 local << tag + QLatin1Char('|') + launch + QLatin1Char('|') + args;
                             },
                             [&buttons](const QString& button) { buttons << button; }});
    // Builds an event as the plug-in sends it: the payload is JSON text inside the map, and the
    // arguments stand beside it. The tag is 5 throughout.
    const auto eventOf = [](const char* group, const char* launch, const char* arguments) {
        nlohmann::ordered_json payload{{"tag", "5"}, {"group", group}, {"launch", launch}};
        QVariantMap event;
        event.insert(QStringLiteral("payload"), QString::fromStdString(payload.dump()));
        event.insert(QStringLiteral("arguments"), QString::fromLatin1(arguments));
        return event;
    };
    struct Case {
        const char* method;
        QVariantMap event;
        bool routed;
    };
    // The server's group needs a non-empty argument, since that is the button. A dismissal is
    // dropped even for the local group, and a payload that is not JSON gives false instead of an
    // exception.
    const Case cases[] = {
        {"activated", eventOf("local_notifications", "cash_reminder:s", "cash_reminder:s"), true},
        {"activated", eventOf("mesavo_server", "", "approve_c1"), true},
        {"activated", eventOf("mesavo_server", "", ""), false},        // a click on the host's toast itself
        {"activated", eventOf("online-orders", "", ""), false},        // the alerts' toasts have no effect
        {"activated", eventOf("print-failures", "x", "x"), false},
        {"dismissedByUser", eventOf("local_notifications", "x", "x"), false},
        {"activated", QVariantMap{{QStringLiteral("payload"), QStringLiteral("not json")}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(router.route(QString::fromLatin1(c.method), c.event), c.routed) << c.method;
    // One entry in each list after seven events shows that the refused ones did not reach a
    // callback.
    EXPECT_EQ(local, QStringList{QStringLiteral("5|cash_reminder:s|cash_reminder:s")});
    EXPECT_EQ(buttons, QStringList{QStringLiteral("approve_c1")});
}

} // namespace
} // namespace mesavo::notifications
