/*
 * Drives the desktop order alert service through announcing, repeating and cancelling, with fakes
 * for the sound and the Windows toasts. An announcement leads to a ring, a toast and the alerted
 * signal, but not before announce has returned, so the tests call settle before they look. The
 * fakes write into one shared AlertRecording, which the assertions read. Reminders run on real
 * timers with a short period, so the waits are chosen relative to that period. Two plain tests at
 * the end check the money text and the built-in sound.
 */
#include "notifications/desktop_order_alert_service.h"
#include "notifications/notification_message.h"
#include "notifications/windows_notification.h"

#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QSignalSpy>

namespace mesavo::notifications {
namespace {

using namespace std::chrono_literals;
using test::waitOrThrow;

// The fakes look at failPlay and failToast on each call, so a test can switch failures on after
// SetUp has built the service.
struct AlertRecording {
    QStringList audio; // "play" and "stop", in order
    QList<NotificationMessage> shown;
    QList<QPair<QString, QString>> removed;
    bool failPlay = false;
    bool failToast = false;
};

// Records the sound calls in order. The byte count goes into each play entry, so play:100 shows
// that the ringtone supplied by SetUp reached the player.
class RecordingPlayer final : public AlertSoundPlayer {
public:
    explicit RecordingPlayer(std::shared_ptr<AlertRecording> recording) : m_recording(std::move(recording)) {}
    QCoro::Task<> play(QByteArray bytes) override
    {
        // Thrown inside a coroutine, the exception is kept in the returned task and surfaces where
        // that task is awaited.
        if (m_recording->failPlay)
            throw std::runtime_error("no audio device");
        m_recording->audio << QStringLiteral("play:%1").arg(bytes.size());
        co_return;
    }
    QCoro::Task<> stop() override
    {
        m_recording->audio << QStringLiteral("stop");
        co_return;
    }

private:
    std::shared_ptr<AlertRecording> m_recording;
};

class RecordingToasts final : public WindowsNotificationPlatform {
public:
    explicit RecordingToasts(std::shared_ptr<AlertRecording> recording) : m_recording(std::move(recording)) {}
    QCoro::Task<void> showPluginTemplate(NotificationMessage message, std::optional<QString>) override
    {
        // The failure comes before the append, so a toast that failed leaves no entry in shown.
        if (m_recording->failToast)
            throw std::runtime_error("no notification server");
        m_recording->shown << message;
        co_return;
    }
    QCoro::Task<void> removeNotification(QString tag, QString group, QString) override
    {
        m_recording->removed << qMakePair(tag, group);
        co_return;
    }
    // The co_return is what makes this a coroutine; without it the body would have to return a
    // task itself.
    QCoro::Task<void> registerAumid(QString, QString) override { co_return; }

private:
    std::shared_ptr<AlertRecording> m_recording;
};

// Members are destroyed in reverse order, so the service goes first, while the recording, the
// currency and the locale it was built under still exist.
class DesktopOrderAlertServiceTest : public ::testing::Test {
protected:
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    mesavo::test::ScopedCurrency currency{QStringLiteral("BRL")};
    void SetUp() override
    {
        DesktopOrderAlertService::Dependencies deps;
        auto r = recording;
        // The factory holds its own reference to the recording, and each player it makes writes to
        // that same one.
        deps.makePlayer = [r] { return std::make_unique<RecordingPlayer>(r); };
        deps.loadRingtone = [] { return QByteArray(100, 'x'); };
        deps.toasts = std::make_shared<RecordingToasts>(recording);
        // The default settle of 30 ms ends before the first reminder, while 400 ms spans two of
        // them, at about 150 and 300 ms.
        deps.reminderPeriod = 150ms;
        service = std::make_unique<DesktopOrderAlertService>(deps);
    }
    // The sleep lets delayed work and timers run; waiting for audioIdle then makes sure that sound
    // work already queued has reached the recording.
    void settle(std::chrono::milliseconds ms = 30ms)
    {
        waitOrThrow(QCoro::sleepFor(ms));
        waitOrThrow(service->audioIdle());
    }
    int plays() const { return int(recording->audio.filter(QStringLiteral("play")).size()); }

    std::shared_ptr<AlertRecording> recording = std::make_shared<AlertRecording>();
    std::unique_ptr<DesktopOrderAlertService> service;
};

TEST_F(DesktopOrderAlertServiceTest, AnAnnouncedOrderRingsShowsItsToastAndIsPublished)
{
    QSignalSpy published(service.get(), &DesktopOrderAlertService::alerted);
    // The id is passed with blanks around it; the toast tag, the published alert and the active
    // list below all carry the trimmed form.
    service->announce(QStringLiteral("Ana"), QStringLiteral(" o-1 "), 990);
    EXPECT_EQ(published.count(), 0); // delivered later, never inside announce
    settle();
    // A ring starts by stopping the player, so even the very first play is preceded by a stop.
    EXPECT_EQ(recording->audio, (QStringList{QStringLiteral("stop"), QStringLiteral("play:100")}));
    ASSERT_EQ(recording->shown.size(), 1);
    const NotificationMessage& toast = recording->shown[0];
    EXPECT_EQ(toast.tag, QStringLiteral("o-1"));
    EXPECT_EQ(toast.group, QStringLiteral("online-orders"));
    EXPECT_EQ(toast.title, QStringLiteral("Novo pedido online"));
    EXPECT_EQ(toast.body, QStringLiteral(u"Ana · R$\u00a09,90"));
    EXPECT_TRUE(toast.audio.silent);
    ASSERT_EQ(published.count(), 1);
    const auto alert = published[0][0].value<DesktopOrderAlert>();
    EXPECT_EQ(alert.orderId, QStringLiteral("o-1"));
    EXPECT_EQ(alert.totalCents, 990);
    EXPECT_EQ(service->activeOrderIds(), QStringList{QStringLiteral("o-1")});

    // The reminder rings again until the order is dealt with; a second announce adds no second reminder.
    service->announce(QStringLiteral("Ana"), QStringLiteral("o-1"), 990);
    settle(400ms);
    const int afterReminders = plays();
    // Two plays come from the two announcements and about two from reminders. Had the second
    // announcement started its own reminder, there would be about six, above the limit of five.
    EXPECT_GE(afterReminders, 3);
    EXPECT_LE(afterReminders, 2 + 3);
    // Two toasts for two announcements: the reminders repeat the sound without showing the toast
    // again.
    EXPECT_EQ(recording->shown.size(), 2);
    waitOrThrow(service->cancel(QStringLiteral("o-1")));
    EXPECT_EQ(recording->audio.last(), QStringLiteral("stop"));
    EXPECT_EQ(recording->removed, (QList<QPair<QString, QString>>{{QStringLiteral("o-1"), QStringLiteral("online-orders")}}));
    // The wait covers more than two reminder periods, long enough for a timer that survived the
    // cancel to show itself.
    settle(400ms);
    EXPECT_EQ(plays(), afterReminders);
}

TEST_F(DesktopOrderAlertServiceTest, CancellingOneOfTwoKeepsTheOtherRinging)
{
    service->announce(QStringLiteral("Ana"), QStringLiteral("a"), 100);
    service->announce(QStringLiteral("Bia"), QStringLiteral("b"), 200);
    settle();
    waitOrThrow(service->cancel(QStringLiteral("a")));
    EXPECT_EQ(recording->audio.last(), QStringLiteral("play:100")); // the player is not stopped
    EXPECT_FALSE(service->reminding(QStringLiteral("a")));
    EXPECT_TRUE(service->reminding(QStringLiteral("b")));
    const int before = plays();
    settle(400ms);
    EXPECT_GT(plays(), before);
    // Order a's toast is withdrawn even though the sound goes on for b.
    EXPECT_EQ(recording->removed.size(), 1);
}

TEST_F(DesktopOrderAlertServiceTest, BlankIdsAndInactiveOrdersDoNothing)
{
    QSignalSpy published(service.get(), &DesktopOrderAlertService::alerted);
    service->announce(QStringLiteral("Ana"), QStringLiteral("   "), 100);
    waitOrThrow(service->cancel(QStringLiteral("  ")));
    // Cancelling an unknown order must not reach the player or the toasts, or it could silence an
    // alert that has nothing to do with it.
    waitOrThrow(service->cancel(QStringLiteral("never-announced")));
    settle();
    EXPECT_TRUE(recording->audio.isEmpty());
    EXPECT_TRUE(recording->shown.isEmpty());
    EXPECT_TRUE(recording->removed.isEmpty());
    EXPECT_EQ(published.count(), 0);
}

TEST_F(DesktopOrderAlertServiceTest, TheTestAlertRingsOnceAndIsNeverActive)
{
    QSignalSpy published(service.get(), &DesktopOrderAlertService::alerted);
    service->testAlert();
    // Two reminder periods pass in this wait, so a single play proves that no reminder was
    // started.
    settle(400ms);
    EXPECT_EQ(plays(), 1);
    ASSERT_EQ(recording->shown.size(), 1);
    EXPECT_EQ(recording->shown[0].tag, QStringLiteral("desktop-alert-test"));
    EXPECT_EQ(recording->shown[0].body, QStringLiteral(u"Alerta de teste · R$\u00a00,00"));
    EXPECT_EQ(published.count(), 1);
    // As the test alert is not among the active orders, cancelling by its tag withdraws nothing.
    waitOrThrow(service->cancel(QStringLiteral("desktop-alert-test")));
    EXPECT_TRUE(recording->removed.isEmpty());
}

TEST_F(DesktopOrderAlertServiceTest, SoundAndToastFailuresAreLoggedAndTheBannerStillComes)
{
    // A message handler is a plain function pointer, so the lambda cannot capture and needs a
    // static list. The list is cleared because it outlives a single run of the test.
    static QStringList lines;
    lines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) { lines << line; });
    recording->failPlay = true;
    recording->failToast = true;
    QSignalSpy published(service.get(), &DesktopOrderAlertService::alerted);
    service->announce(QStringLiteral("Ana"), QStringLiteral("o-1"), 100);
    settle();
    // The earlier handler goes back before the checks, so that later messages are no longer
    // collected here.
    qInstallMessageHandler(previous);
    EXPECT_EQ(published.count(), 1);
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(all.contains(QLatin1String("[DesktopOrderAlert] Falha ao reproduzir toque:"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8("[DesktopOrderAlert] Falha na notificação da área de trabalho:"))) << all.toStdString();
}

TEST(DesktopOrderAlertTotalsTest, TheStoresMoneyFormat)
{
    const mesavo::test::ScopedLocale locale(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    const mesavo::test::ScopedCurrency currency(QStringLiteral("BRL"));
    // Amounts are in cents: 5 gives 0,05 with the padding zero, and 123456789 gives 1.234.567,89.
    // The symbol is followed by a no-break space, which an ordinary space would not match.
    const std::pair<qint64, const char16_t*> cases[] = {
        {12345, u"R$\u00a0123,45"}, {990, u"R$\u00a09,90"}, {0, u"R$\u00a00,00"}, {5, u"R$\u00a00,05"},
        {123456789, u"R$\u00a01.234.567,89"}};
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(DesktopOrderAlertService::totalText(cents), QString::fromUtf16(text));
    // The second argument decides the number format: English swaps the separators and drops the
    // space, while the currency stays BRL.
    const mesavo::test::ScopedLocale english(QStringLiteral("pt_BR"), QStringLiteral("en"));
    EXPECT_EQ(DesktopOrderAlertService::totalText(123456789), QStringLiteral("R$1,234,567.89"));
}

TEST(DesktopOrderAlertRingtoneTest, TheEmbeddedChimeIsAShortWave)
{
    const QByteArray bytes = DesktopOrderAlertService::loadRingtoneBytes();
    // The usual PCM wave header takes 44 bytes, so a longer array holds samples too. The WAVE mark
    // sits at offset 8, after RIFF and a four-byte size.
    ASSERT_GT(bytes.size(), 44);
    EXPECT_TRUE(bytes.startsWith("RIFF"));
    EXPECT_EQ(bytes.mid(8, 4), "WAVE");
}

} // namespace
} // namespace mesavo::notifications
