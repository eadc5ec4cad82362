/*
 * Runs the order alert service with its toasts recorded in memory and the bridge passing its
 * alerts on as a signal for the banner. One test announces and cancels an order with the real
 * sound player and reads the log to learn whether the sound failed; the other starts from the
 * bridge's own test alert. The work is asynchronous, so both wait before checking.
 */
#include "shell/desktop_order_alerts_bridge.h"
#include "shell/qt_alert_sound_player.h"

#include "notifications/notification_message.h"
#include "notifications/windows_notification.h"
#include "support/task_wait.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>

namespace mesavo::ui {
namespace {

using namespace std::chrono_literals;

// Keeps only the tag of each toast shown or removed, which is enough to match it to an order.
class ChimeToastRecorder final : public notifications::WindowsNotificationPlatform {
public:
    QCoro::Task<void> showPluginTemplate(notifications::NotificationMessage message, std::optional<QString>) override
    {
        shown << message.tag;
        co_return;
    }
    QCoro::Task<void> removeNotification(QString tag, QString, QString) override
    {
        removed << tag;
        co_return;
    }
    QCoro::Task<void> registerAumid(QString, QString) override { co_return; }
    QStringList shown;
    QStringList removed;
};

// The real chime through the real player: it plays where there is an audio output; elsewhere the failure is
// logged and the toast and the banner still come.
TEST(QtAlertSoundPlayerTest, TheChimePlaysOrItsFailureIsLoggedAndTheAlertStillShows)
{
    // Static because Qt takes the message handler as a plain function pointer: the lambda can't
    // capture, but it can use a static local. Clearing it drops lines left by an earlier run in
    // the same process.
    static QStringList lines;
    lines.clear();
    // The handler is process-wide, so the previous one is kept and put back before the checks.
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) { lines << line; });
    auto toasts = std::make_shared<ChimeToastRecorder>();
    notifications::DesktopOrderAlertService::Dependencies deps;
    deps.makePlayer = [] { return std::make_unique<QtAlertSoundPlayer>(); };
    deps.toasts = toasts;
    notifications::DesktopOrderAlertService service(deps);
    DesktopOrderAlertsBridge bridge(service);
    QSignalSpy banner(&bridge, &OrderAlertsPort::alert);
    service.announce(QStringLiteral("Ana"), QStringLiteral("o-1"), 990);
    // The order matters: give the alert time to go out, wait until the audio is idle so that a
    // playback failure is already logged, then cancel to have the toast removed.
    mesavo::test::waitOrThrow(QCoro::sleepFor(300ms));
    mesavo::test::waitOrThrow(service.audioIdle());
    mesavo::test::waitOrThrow(service.cancel(QStringLiteral("o-1")));
    qInstallMessageHandler(previous);
    EXPECT_EQ(toasts->shown, QStringList{QStringLiteral("o-1")});
    EXPECT_EQ(toasts->removed, QStringList{QStringLiteral("o-1")});
    EXPECT_EQ(banner.count(), 1);
    // The player's failure is visible only as this log line, so the check depends on its exact
    // text. Whether it is expected depends on the machine: with no audio output it must appear,
    // otherwise it must not.
    const bool failed = lines.join(u'\n').contains(QLatin1String("[DesktopOrderAlert] Falha ao reproduzir toque:"));
    if (QMediaDevices::audioOutputs().isEmpty())
        EXPECT_TRUE(failed) << lines.join(u'\n').toStdString();
    else
        EXPECT_FALSE(failed) << lines.join(u'\n').toStdString();
}

TEST(DesktopOrderAlertsBridgeTest, TheBoardsTestAlertGoesToTheService)
{
    auto toasts = std::make_shared<ChimeToastRecorder>();
    notifications::DesktopOrderAlertService::Dependencies deps;
    // No makePlayer is set here, unlike in the test above, since only the toast and the banner are
    // checked.
    deps.toasts = toasts;
    notifications::DesktopOrderAlertService service(deps);
    DesktopOrderAlertsBridge bridge(service);
    QSignalSpy banner(&bridge, &OrderAlertsPort::alert);
    bridge.testAlert();
    mesavo::test::waitOrThrow(QCoro::sleepFor(50ms));
    EXPECT_EQ(toasts->shown, QStringList{QStringLiteral("desktop-alert-test")});
    // Stops the test if no alert came, because the next line indexes the first recorded signal and
    // its first argument.
    ASSERT_EQ(banner.count(), 1);
    EXPECT_EQ(banner[0][0].value<notifications::DesktopOrderAlert>().customerName, QStringLiteral("Alerta de teste"));
}

} // namespace
} // namespace mesavo::ui
