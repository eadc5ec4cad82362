#pragma once

// Makes a new online order impossible to miss: the chime at once and every 20 s until the order is dealt
// with, a toast, and the alert published to the shell (which shows its banner). Sound and toast failures
// are logged and never reach a caller.

#include "backup/serial_gate.h"
#include "online/online_order_reminders.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace mesavo::notifications {

class WindowsNotificationPlatform;
struct NotificationMessage;

// One new online order.
struct DesktopOrderAlert {
    QString orderId;
    QString customerName;
    qint64 totalCents = 0;
};

inline const QString kOnlineOrdersToastGroup = QStringLiteral("online-orders");

// Plays the chime; a play starts it from the beginning. Both throw on failure.
class AlertSoundPlayer {
public:
    virtual ~AlertSoundPlayer() = default;
    virtual QCoro::Task<> play(QByteArray bytes) = 0;
    virtual QCoro::Task<> stop() = 0;
};

class DesktopOrderAlertService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::unique_ptr<AlertSoundPlayer>()> makePlayer; // none: no sound (logged)
        std::function<QByteArray()> loadRingtone;                      // none: the built-in chime
        std::shared_ptr<WindowsNotificationPlatform> toasts;            // none: the program's channel
        std::chrono::milliseconds reminderPeriod{20000};
    };

    DesktopOrderAlertService();
    explicit DesktopOrderAlertService(Dependencies dependencies);
    ~DesktopOrderAlertService() override;

    static DesktopOrderAlertService& instance();

    // Returns at once; the sound and the toast run in the background.
    void announce(QString customerName, QString orderId, qint64 totalCents);
    // Completes once the toast removal was asked for and, after the last alert, the sound was stopped.
    QCoro::Task<> cancel(QString orderId);
    // Rings once, shows the test toast and publishes it; never active, no reminder.
    void testAlert();

    // The chime embedded in the program. Throws when it is missing.
    static QByteArray loadRingtoneBytes();
    static const DesktopOrderAlert& testAlertValue();
    // 12345 cents in the store's money format ("R$ 123,45").
    static QString totalText(qint64 cents);
    static NotificationMessage toastOf(const DesktopOrderAlert& alert);

    // Replaces the sound and toast layers of this instance (the program binds its player at start).
    void setDependencies(Dependencies dependencies);
    const QStringList& activeOrderIds() const { return m_active; }
    bool reminding(const QString& orderId) const { return m_reminders->contains(orderId); }
    // Completes when every audio job queued so far has run (tests).
    QCoro::Task<> audioIdle();

Q_SIGNALS:
    void alerted(const mesavo::notifications::DesktopOrderAlert& alert);

private:
    void playSound();
    void showToast(const DesktopOrderAlert& alert);
    void publish(const DesktopOrderAlert& alert);
    QCoro::Task<> runAudioJob(bool play);

    Dependencies m_deps;
    QStringList m_active;
    std::unique_ptr<online::OnlineOrderReminders> m_reminders;
    backup::SerialGate m_audioChain;
    std::unique_ptr<AlertSoundPlayer> m_player;
    QByteArray m_ringtone;
};

} // namespace mesavo::notifications

Q_DECLARE_METATYPE(mesavo::notifications::DesktopOrderAlert)
