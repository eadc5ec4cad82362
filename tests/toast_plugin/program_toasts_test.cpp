// The program's own toasts through the real plug-in and a notification server: the online-order alert and the
// waiters' host notification with its buttons.

#include "plugin_on_private_bus.h"

#include "lan/local_net_platform.h"
#include "lan/local_net_service.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"
#include "notifications/desktop_order_alert_service.h"
#include "notifications/toast_event_router.h"
#include "notifications/windows_notification.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

namespace mesavo::test {
namespace {

class SilentPlayer final : public notifications::AlertSoundPlayer {
public:
    explicit SilentPlayer(QStringList* log) : m_log(log) {}
    QCoro::Task<> play(QByteArray) override
    {
        m_log->append(QStringLiteral("play"));
        co_return;
    }
    QCoro::Task<> stop() override
    {
        m_log->append(QStringLiteral("stop"));
        co_return;
    }

private:
    QStringList* m_log;
};

class ProgramToastsTest : public PluginOnPrivateBus {
protected:
    void SetUp() override
    {
        PluginOnPrivateBus::SetUp();
        channel = std::make_shared<notifications::MethodChannelWindowsNotification>(m_messenger.application());
    }
    void TearDown() override
    {
        notifications::WindowsNotificationPlatform::setInstance(nullptr);
        PluginOnPrivateBus::TearDown();
    }
    // Waits by turning the loop, not with a nested loop: an earlier test of this program may have asked the
    // application to quit, and a nested loop then ends before the task does.
    static bool finish(QCoro::Task<> task)
    {
        bool done = false;
        QObject context;
        QCoro::connect(std::move(task), &context, [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 3000);
    }
    bool waitForNotifications(int count)
    {
        return QTest::qWaitFor([&] { return m_server->notifications.size() >= count; }, 3000);
    }

    std::shared_ptr<notifications::WindowsNotificationPlatform> channel;
};

TEST_F(ProgramToastsTest, AnOnlineOrderRingsShowsItsToastAndCancellingClosesItAndStopsTheSound)
{
    QStringList sound;
    // The toast shows the order in the store's money format.
    ScopedLocale locale(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    ScopedCurrency currency(QStringLiteral("BRL"));
    notifications::DesktopOrderAlertService::Dependencies deps;
    deps.makePlayer = [&sound] { return std::make_unique<SilentPlayer>(&sound); };
    deps.loadRingtone = [] { return QByteArray(64, 'x'); };
    deps.toasts = channel;
    notifications::DesktopOrderAlertService alerts(deps);

    alerts.announce(QStringLiteral("Ana"), QStringLiteral("order-7"), 1250);
    ASSERT_TRUE(waitForNotifications(1));
    const auto shown = m_server->notifications.first();
    EXPECT_EQ(shown.summary, QStringLiteral("Novo pedido online"));
    EXPECT_EQ(shown.body, QStringLiteral(u"Ana · R$\u00a012,50"));
    ASSERT_TRUE(finish(alerts.audioIdle()));
    EXPECT_EQ(sound, (QStringList{QStringLiteral("stop"), QStringLiteral("play")}));

    ASSERT_TRUE(finish(alerts.cancel(QStringLiteral("order-7"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->closeRequests.contains(shown.id); }, 3000));
    ASSERT_TRUE(finish(alerts.audioIdle()));
    EXPECT_EQ(sound.last(), QStringLiteral("stop"));
    EXPECT_TRUE(alerts.activeOrderIds().isEmpty());
}

TEST_F(ProgramToastsTest, TheHostNotificationsButtonsComeBackThroughTheRouter)
{
    notifications::WindowsNotificationPlatform::setInstance(channel);
    QStringList pressed;
    notifications::ToastEventRouter router{{{}, [&pressed](const QString& button) { pressed << button; }}};
    router.install(m_messenger.application());

    lan::ToastHostNotifier notifier;
    notifier.show(QStringLiteral("Servidor local"), QStringLiteral("1 celular aguardando aprovação"),
                  {{QStringLiteral("approve_dev-ana"), QStringLiteral("Aprovar")},
                   {QStringLiteral("stop_server"), QStringLiteral("Parar servidor")}});
    ASSERT_TRUE(waitForNotifications(1));
    const auto shown = m_server->notifications.first();
    // The server is given each button's label under its position; the plug-in keeps the arguments.
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("default"), QString(), QStringLiteral("0"), QStringLiteral("Aprovar"),
                                          QStringLiteral("1"), QStringLiteral("Parar servidor")}));

    m_server->invokeAction(shown.id, QStringLiteral("0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 3000));
    m_server->invokeAction(shown.id, QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 3000));
    EXPECT_EQ(pressed, (QStringList{QStringLiteral("approve_dev-ana"), QStringLiteral("stop_server")}));
}

class QuietKeepAwake final : public lan::KeepAwake {
public:
    void acquire(const lan::LogSink&) override { m_held = true; }
    void release() override { m_held = false; }
    bool held() const override { return m_held; }

private:
    bool m_held = false;
};

class MemoryPinStore final : public lan::LocalNetPinStore {
public:
    QCoro::Task<QString> readPin() override
    {
        QString copy = m_pin;
        co_return copy;
    }
    QCoro::Task<void> writePin(QString pin) override
    {
        m_pin = pin;
        co_return;
    }

private:
    QString m_pin;
};

// Nothing took the host's notification away: after a stop its "Parar Servidor" and approval buttons stayed,
// and after a failed start it still read "Serviço ativo…". It follows the host's real state now.
TEST_F(ProgramToastsTest, TheHostNotificationGoesWhenTheHostStopsOrFailsToStart)
{
    notifications::WindowsNotificationPlatform::setInstance(channel);
    TempDataDir dir;
    ScopedLocale locale(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.sqlite")));
    lan::LocalNetServiceDeps deps;
    deps.preferences = &prefs;
    deps.pinStore = std::make_shared<MemoryPinStore>();
    deps.keepAwake = std::make_shared<QuietKeepAwake>(); // the notifier is the program's toast one
    lan::LocalNetServiceConfig config;
    config.listenAddress = QHostAddress::LocalHost;
    config.announcement.address = QHostAddress::LocalHost;
    config.announcement.port = 9; // discard
    lan::LocalNetService host(deps, config);

    ASSERT_TRUE(finish(host.start(0)));
    ASSERT_EQ(host.status(), lan::GarcomHostStatus::running);
    ASSERT_TRUE(waitForNotifications(1));
    const auto running = m_server->notifications.last();
    EXPECT_EQ(running.summary, QStringLiteral("Gestão de Pedidos"));
    EXPECT_TRUE(running.actions.contains(QStringLiteral("Parar Servidor")));
    EXPECT_TRUE(m_server->closeRequests.isEmpty());
    ASSERT_TRUE(finish(host.stop()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->closeRequests.contains(running.id); }, 3000));

    // A start that cannot take its port shows "Serviço ativo…" while it tries; the failure takes it away.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const qsizetype before = m_server->notifications.size();
    ASSERT_TRUE(finish(host.start(taken.serverPort())));
    EXPECT_EQ(host.status(), lan::GarcomHostStatus::error);
    ASSERT_TRUE(waitForNotifications(int(before) + 1));
    const auto attempt = m_server->notifications.last();
    EXPECT_TRUE(attempt.body.startsWith(QStringLiteral("Serviço ativo"))) << attempt.body.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->closeRequests.contains(attempt.id); }, 3000));
}

} // namespace
} // namespace mesavo::test
