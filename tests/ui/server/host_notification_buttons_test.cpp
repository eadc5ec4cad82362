/*
 * Follows each button of the host's notification from press to effect. A press is sent over the
 * notification channel, the router hands the button's text to the LAN service, and the service's
 * status and the terminals' own clients show what came of it. Those clients are real and answer
 * over loopback, so effects are awaited, not read at once.
 */
#include "kit/detached_task.h"
#include "notifications/toast_event_router.h"
#include "notifications/windows_notification.h"
#include "ui/server/lan_admin_fixture.h"

#include <nlohmann/json.hpp>

namespace mesavo::test {
namespace {

class HostNotificationButtonsTest : public LanAdminFixture {
protected:
    HostNotificationButtonsTest()
    {
        // The program's route for the host's buttons.
        router.install(messenger.application());
    }
    // The plug-in hands a pressed button back as its "activated" event.
    void press(const QString& button)
    {
        // The payload travels as JSON text and names the host's group; the button itself goes
        // apart from it, in "arguments".
        nlohmann::ordered_json payload{{"group", notifications::kHostToastGroup.toStdString()}, {"launch", "main_notification"}};
        QVariantMap event{{QStringLiteral("payload"), QString::fromStdString(payload.dump())},
                          {QStringLiteral("arguments"), button}};
        engine::MethodChannel(messenger.platform(), QString::fromLatin1(notifications::kNotificationChannel))
            .invokeMethod(QStringLiteral("activated"), event);
    }

    notifications::ToastEventRouter router{{{}, [this](const QString& button) {
                                                ui::startDetached(service().handleNotificationButton(button), "test");
                                            }}};
};

TEST_F(HostNotificationButtonsTest, ApproveRejectAndStopFromTheNotification)
{
    QCoro::waitFor(service().start(0, true));
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    auto& bia = makeTerminal(QStringLiteral("dev-bia"));
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana")));
    ASSERT_TRUE(connectTerminal(bia, QStringLiteral("Bia")));
    const auto clients = service().getClients();
    // Ana connected first, so clients[0] is taken as hers and clients[1] as Bia's; a button's text
    // is its action followed by that id.
    ASSERT_EQ(clients.size(), 2);

    press(QStringLiteral("approve_") + clients[0].id);
    EXPECT_TRUE(waitClientStatusConnected(*ana.client));
    press(QStringLiteral("reject_") + clients[1].id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bia.client->lastError() == QStringLiteral("Conexão rejeitada pelo Host"); }, 3000));
    // The body's activation only opens the program: nothing changes.
    press(QStringLiteral("main_notification"));
    // No change is expected, so there is no condition to poll; the pause gives a wrong reaction
    // time to show.
    QTest::qWait(50);
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::running);
    press(QStringLiteral("stop_server"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service().status() == lan::GarcomHostStatus::stopped; }, 3000));
}

} // namespace
} // namespace mesavo::test
