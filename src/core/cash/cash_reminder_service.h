#pragma once

#include "models/cash_session.h"
#include "models/local_date_time.h"
#include "state/ports/cash_reminder_port.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

class PreferenceStore;

struct CashReminderSettings {
    bool enabled = true;
    int firstWarningHours = 8;
    bool overnightEnabled = true;
    std::optional<int> closingHour; // none: no closing-time reminder
    int closingMinute = 0;

    struct Changes {
        std::optional<bool> enabled;
        std::optional<int> firstWarningHours;
        std::optional<bool> overnightEnabled;
        std::optional<int> closingHour;
        std::optional<int> closingMinute;
        bool clearClosingTime = false; // wins over closingHour; closingMinute stays
    };
    CashReminderSettings copyWith(const Changes& changes) const;
    bool operator==(const CashReminderSettings&) const = default;
};

// The order is the order of cancelling; the index enters the notification id.
enum class CashReminderType { duration, overnight, closingTime };
QString toStorage(CashReminderType type); // "duration", "overnight", "closingTime"

// The local notifications the reminders go through (the notification service binds it). A scheduled one
// with an id already scheduled or shown replaces it.
class CashReminderNotifier {
public:
    virtual ~CashReminderNotifier() = default;
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> showCashReminderNow(int id, QString title, QString body, QString sessionId) = 0;
    virtual QCoro::Task<> scheduleCashReminder(int id, QString title, QString body, LocalDateTime at,
                                               QString sessionId) = 0;
    virtual QCoro::Task<> cancelNotification(int id) = 0;
};

// One future reminder of a session.
struct CashReminderCandidate {
    CashReminderType type = CashReminderType::duration;
    LocalDateTime at;
    int priority = 0; // the higher wins when two fall within 2 hours
};

// Warns of a cash session left open: some hours after the opening, at the usual closing time and the next
// morning. Future warnings are scheduled when a session opens or the settings change; one already due is
// shown at once, each type once per session and at most one every 2 hours over all sessions. Without a
// notifier (no UI binding) only the settings are read and written.
class CashReminderService : public CashReminderPort {
public:
    explicit CashReminderService(PreferenceStore& store, std::shared_ptr<CashReminderNotifier> notifier = nullptr);

    // The program's instance, over the program's preference store, made without a notifier.
    static std::shared_ptr<CashReminderService> instance();
    void setNotifier(std::shared_ptr<CashReminderNotifier> notifier) { m_notifier = std::move(notifier); }
    bool hasNotifier() const { return bool(m_notifier); }

    // Both pass on a failure of the store.
    QCoro::Task<CashReminderSettings> loadSettings();
    QCoro::Task<> saveSettings(CashReminderSettings settings, std::optional<CashSession> openSession,
                               int openOrdersCount);

    // Never fail towards the caller.
    QCoro::Task<> syncOpenSession(CashSession session) override;
    QCoro::Task<> syncOpenSession(CashSession session, int openOrdersCount,
                                  std::optional<CashReminderSettings> settings);
    QCoro::Task<> cancelSession(QString sessionId) override;
    QCoro::Task<> cancelSession(QString sessionId, bool clearHistory);

    static int notificationId(const QString& sessionId, CashReminderType type);
    // The reminders due later than now, without those within 2 hours of a stronger one, earliest first.
    static QList<CashReminderCandidate> futureCandidates(const CashSession& session,
                                                         const CashReminderSettings& settings,
                                                         const LocalDateTime& now);
    static std::optional<CashReminderType> overdueType(const CashSession& session,
                                                       const CashReminderSettings& settings,
                                                       const LocalDateTime& now);
    static LocalDateTime closingDateForSession(const CashSession& session, const CashReminderSettings& settings);
    static QString sentKey(const QString& sessionId);
    QStringList sentMarks(const QString& sessionId) const;

private:
    QCoro::Task<> showHighestPriorityOverdueReminder(const CashSession& session, const CashReminderSettings& settings,
                                                     int openOrdersCount);
    QCoro::Task<> scheduleFutureReminders(const CashSession& session, const CashReminderSettings& settings,
                                          int openOrdersCount);
    void markSent(const QString& sessionId, CashReminderType type);

    PreferenceStore& m_store;
    std::shared_ptr<CashReminderNotifier> m_notifier;
};

} // namespace mesavo
