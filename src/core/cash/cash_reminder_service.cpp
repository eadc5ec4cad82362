/*
 * Reminds the user of a cash session left open, through notifications that are shown at once or
 * scheduled. syncOpenSession() is the centre: it cancels everything for a closed session or
 * disabled reminders, and otherwise shows at most one overdue reminder and schedules those still
 * to come. The preference store holds the shared state: the settings, the types already sent for
 * each session, and the time a reminder was last shown at once. saveSettings() writes the settings
 * first, then cancels and syncs the open session again. Notifier failures are traced and do not
 * reach the caller.
 */
#include "cash/cash_reminder_service.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "state/state_trace.h"
#include "state/store/preference_store.h"

#include <algorithm>

namespace mesavo {

namespace {

const QString kEnabledKey = QStringLiteral("cash_reminders_enabled_v1");
const QString kWarningHoursKey = QStringLiteral("cash_reminders_warning_hours_v1");
const QString kOvernightKey = QStringLiteral("cash_reminders_overnight_v1");
const QString kClosingHourKey = QStringLiteral("cash_reminders_closing_hour_v1");
const QString kClosingMinuteKey = QStringLiteral("cash_reminders_closing_minute_v1");
const QString kLastShownKey = QStringLiteral("cash_reminders_last_shown_v1");
// Two hours, 7200000 ms, between two reminders shown at once. kLastShownKey carries no session id,
// so the gap holds across sessions.
constexpr qint64 kMinimumGapMs = 2LL * 60 * 60 * 1000;

// cancelSession() walks this list, so a type left out of it would keep its notification after the
// session closes.
constexpr CashReminderType kAllTypes[] = {CashReminderType::duration, CashReminderType::overnight,
                                          CashReminderType::closingTime};

QString reminderTitle(const AppLocalizations& l10n, CashReminderType type)
{
    switch (type) {
    case CashReminderType::duration:
        return l10n.cashReminderDurationTitle();
    case CashReminderType::overnight:
        return l10n.cashReminderOvernightTitle();
    case CashReminderType::closingTime:
        return l10n.cashReminderClosingTitle();
    }
    return {};
}

// The order count is that of the moment the text is built, also for a reminder scheduled hours
// ahead. A count of 0 adds no sentence.
QString reminderBody(const AppLocalizations& l10n, CashReminderType type, const CashReminderSettings& settings,
                     int openOrdersCount)
{
    QString body;
    switch (type) {
    case CashReminderType::duration:
        body = l10n.cashReminderDurationBody(settings.firstWarningHours);
        break;
    case CashReminderType::overnight:
        body = l10n.cashReminderOvernightBody();
        break;
    case CashReminderType::closingTime:
        body = l10n.cashReminderClosingBody();
        break;
    }
    if (openOrdersCount > 0)
        body += QStringLiteral(" ") + l10n.cashReminderOpenOrders(openOrdersCount);
    return body;
}

void traceReminderFailure(const char* what, const std::exception_ptr& error)
{
    QString text;
    try {
        // Rethrowing is the way to get at the text inside an exception_ptr. The pointer must not
        // be null, which holds for the callers here: they pass current_exception() from within a
        // catch block.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("desconhecido");
    }
    appTrace(QStringLiteral("[CashReminderService] Falha ao ") + QString::fromUtf8(what) + QStringLiteral(": ") + text);
}

} // namespace

CashReminderSettings CashReminderSettings::copyWith(const Changes& changes) const
{
    CashReminderSettings next = *this;
    if (changes.enabled)
        next.enabled = *changes.enabled;
    if (changes.firstWarningHours)
        next.firstWarningHours = *changes.firstWarningHours;
    if (changes.overnightEnabled)
        next.overnightEnabled = *changes.overnightEnabled;
    if (changes.closingHour)
        next.closingHour = changes.closingHour;
    if (changes.closingMinute)
        next.closingMinute = *changes.closingMinute;
    // An unset closingHour in the changes means "leave it", so removing the hour needs a flag of
    // its own. It is applied last and wins over an hour given in the same call; the minute stays.
    if (changes.clearClosingTime)
        next.closingHour.reset();
    return next;
}

// These names are stored in the sent marks. Renaming one would make existing marks unknown, and a
// reminder already sent could appear again.
QString toStorage(CashReminderType type)
{
    switch (type) {
    case CashReminderType::duration:
        return QStringLiteral("duration");
    case CashReminderType::overnight:
        return QStringLiteral("overnight");
    case CashReminderType::closingTime:
        return QStringLiteral("closingTime");
    }
    return {};
}

CashReminderService::CashReminderService(PreferenceStore& store, std::shared_ptr<CashReminderNotifier> notifier)
    : m_store(store), m_notifier(std::move(notifier))
{
}

std::shared_ptr<CashReminderService> CashReminderService::instance()
{
    static const auto service = std::make_shared<CashReminderService>(PreferenceStore::instance());
    return service;
}

// The id is computed anew for each call and not stored, so the same session and type must give the
// same number in every run; otherwise cancelSession() could not find what was scheduled earlier.
int CashReminderService::notificationId(const QString& sessionId, CashReminderType type)
{
    quint32 h = 0x811c9dc5u;
    for (const QChar c : sessionId)
        h = ((h ^ c.unicode()) * 16777619u) & 0x7fffffffu;
    // The remainder stays below 700000000 and each step of the type adds 100000000, so the types
    // of one session get different ids. With a type value of 2 the largest is 999999999, which
    // still fits an int.
    return int(h % 700000000u) + (int(type) + 1) * 100000000;
}

QString CashReminderService::sentKey(const QString& sessionId)
{
    return QStringLiteral("cash_reminders_sent_v1_") + sessionId;
}

QStringList CashReminderService::sentMarks(const QString& sessionId) const
{
    return m_store.getStringList(sentKey(sessionId)).value_or(QStringList());
}

void CashReminderService::markSent(const QString& sessionId, CashReminderType type)
{
    QStringList marks = sentMarks(sessionId);
    const QString name = toStorage(type);
    if (!marks.contains(name))
        marks.append(name);
    m_store.setStringList(sentKey(sessionId), marks);
}

// For a session opened at 18:00, a closing time of 23:00 falls on the same day and one of 02:00 on
// the next. Opening exactly at the closing time also gives the next day. Callers check that
// closingHour is set; the 0 is a mere fallback.
LocalDateTime CashReminderService::closingDateForSession(const CashSession& session,
                                                         const CashReminderSettings& settings)
{
    const LocalDateTime opened = session.openedAt;
    const LocalDateTime atClosing = LocalDateTime::fromParts(opened.year(), opened.month(), opened.day(),
                                                             settings.closingHour.value_or(0), settings.closingMinute);
    // The next calendar day at the same time, also across a daylight-saving change.
    return atClosing > opened ? atClosing : atClosing.addDays(1);
}

// The order of the tests is the priority. Opened at 18:00 with closing at 23:00 and an 8-hour
// warning, a session is overdue for closingTime at 23:30 and for overnight from midnight on, as a
// changed date is enough. A limit reached to the minute counts as overdue.
std::optional<CashReminderType> CashReminderService::overdueType(const CashSession& session,
                                                                 const CashReminderSettings& settings,
                                                                 const LocalDateTime& now)
{
    if (settings.overnightEnabled && session.openedAt.date() != now.date())
        return CashReminderType::overnight;
    if (settings.closingHour && !(now < closingDateForSession(session, settings)))
        return CashReminderType::closingTime;
    if (!(now < session.openedAt + std::chrono::hours(settings.firstWarningHours)))
        return CashReminderType::duration;
    return std::nullopt;
}

QList<CashReminderCandidate> CashReminderService::futureCandidates(const CashSession& session,
                                                                   const CashReminderSettings& settings,
                                                                   const LocalDateTime& now)
{
    QList<CashReminderCandidate> candidates;
    candidates.append({CashReminderType::duration, session.openedAt + std::chrono::hours(settings.firstWarningHours), 1});
    if (settings.closingHour)
        candidates.append({CashReminderType::closingTime, closingDateForSession(session, settings), 2});
    if (settings.overnightEnabled) {
        // Eight in the morning of the calendar day after opening, even for a session opened
        // shortly after midnight.
        const LocalDateTime opened = session.openedAt;
        candidates.append(
            {CashReminderType::overnight,
             LocalDateTime::fromParts(opened.year(), opened.month(), opened.day(), 8, 0).addDays(1), 3});
    }
    QList<CashReminderCandidate> future;
    // Strictly later than now: for closing time and duration, an instant that is already reached
    // belongs to overdueType() instead.
    for (const auto& c : candidates)
        if (c.at > now)
            future.append(c);
    // Highest priority first, so that the loop below drops the less important of two close
    // reminders. Opened at 10:00 with an 8-hour warning and closing at 19:00, the session keeps
    // overnight at 08:00 and closing at 19:00; duration at 18:00 is one hour from closing and
    // goes. A gap of exactly two hours keeps both.
    std::stable_sort(future.begin(), future.end(), [](const auto& a, const auto& b) { return a.priority > b.priority; });
    QList<CashReminderCandidate> kept;
    for (const auto& candidate : future) {
        const bool close = std::any_of(kept.cbegin(), kept.cend(), [&](const CashReminderCandidate& k) {
            const auto gap = candidate.at > k.at ? candidate.at - k.at : k.at - candidate.at;
            return gap < std::chrono::hours(2);
        });
        if (!close)
            kept.append(candidate);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return kept;
}

// Keys never written fall back to reminders on, 8 hours, overnight on and minute 0. A missing hour
// is not replaced by a default, because its absence means that there is no closing time.
QCoro::Task<CashReminderSettings> CashReminderService::loadSettings()
{
    CashReminderSettings settings;
    settings.enabled = m_store.getBool(kEnabledKey).value_or(true);
    settings.firstWarningHours = int(m_store.getInt(kWarningHoursKey).value_or(8));
    settings.overnightEnabled = m_store.getBool(kOvernightKey).value_or(true);
    if (const auto hour = m_store.getInt(kClosingHourKey))
        settings.closingHour = int(*hour);
    settings.closingMinute = int(m_store.getInt(kClosingMinuteKey).value_or(0));
    co_return settings;
}

QCoro::Task<> CashReminderService::saveSettings(CashReminderSettings settings, std::optional<CashSession> openSession,
                                                int openOrdersCount)
{
    m_store.setBool(kEnabledKey, settings.enabled);
    m_store.setInt(kWarningHoursKey, settings.firstWarningHours);
    m_store.setBool(kOvernightKey, settings.overnightEnabled);
    m_store.setInt(kClosingMinuteKey, settings.closingMinute);
    // An unset hour is stored as a missing key; without the removal, the old hour would come back
    // at the next load.
    if (settings.closingHour)
        m_store.setInt(kClosingHourKey, *settings.closingHour);
    else
        m_store.remove(kClosingHourKey);
    if (!openSession)
        co_return;
    // Clearing the history lets the new settings start afresh: a type already sent under the old
    // ones may be sent again, though the two-hour gap still applies to showing it at once.
    co_await cancelSession(openSession->id, true);
    if (settings.enabled && !openSession->closedAt)
        co_await syncOpenSession(*openSession, openOrdersCount, settings);
}

QCoro::Task<> CashReminderService::syncOpenSession(CashSession session)
{
    return syncOpenSession(std::move(session), 0, std::nullopt);
}

QCoro::Task<> CashReminderService::syncOpenSession(CashSession session, int openOrdersCount,
                                                   std::optional<CashReminderSettings> settings)
{
    if (session.closedAt) {
        co_await cancelSession(session.id, true);
        co_return;
    }
    if (!m_notifier)
        co_return;
    try {
        CashReminderSettings used;
        if (settings)
            used = *settings;
        else
            used = co_await loadSettings();
        if (!used.enabled) {
            // The marks are kept here, so what was already sent for this session stays known.
            co_await cancelSession(session.id, false);
            co_return;
        }
        co_await m_notifier->initialize();
        // Both helpers take references across their awaits; session and used live in this
        // coroutine's frame, which outlasts them.
        co_await showHighestPriorityOverdueReminder(session, used, openOrdersCount);
        co_await scheduleFutureReminders(session, used, openOrdersCount);
    } catch (...) {
        traceReminderFailure("sincronizar lembretes", std::current_exception());
    }
}

QCoro::Task<> CashReminderService::cancelSession(QString sessionId) { return cancelSession(std::move(sessionId), true); }

QCoro::Task<> CashReminderService::cancelSession(QString sessionId, bool clearHistory)
{
    if (!m_notifier)
        co_return;
    try {
        for (const auto type : kAllTypes)
            co_await m_notifier->cancelNotification(notificationId(sessionId, type));
        // Reached once the cancels have gone through; if one throws, the marks stay.
        if (clearHistory)
            m_store.remove(sentKey(sessionId));
    } catch (...) {
        traceReminderFailure("cancelar lembretes", std::current_exception());
    }
}

QCoro::Task<> CashReminderService::showHighestPriorityOverdueReminder(const CashSession& session,
                                                                      const CashReminderSettings& settings,
                                                                      int openOrdersCount)
{
    const LocalDateTime now = Clock::now();
    const auto type = overdueType(session, settings, now);
    if (!type)
        co_return;
    // Scheduling marks a type too, so a reminder handed over earlier is not shown a second time.
    // Synced at 18:00, overnight is scheduled for 08:00 and marked; a sync at 00:30 finds it
    // overdue and stays quiet.
    if (sentMarks(session.id).contains(toStorage(*type)))
        co_return;
    // Nothing is marked when the gap holds a reminder back, so a later sync can still show it.
    if (const auto last = m_store.getInt(kLastShownKey); last && now.toEpochMilliseconds() - *last < kMinimumGapMs)
        co_return;
    const auto l10n = catalogue::systemLocale();
    co_await m_notifier->showCashReminderNow(notificationId(session.id, *type), reminderTitle(*l10n, *type),
                                             reminderBody(*l10n, *type, settings, openOrdersCount), session.id);
    // Marked after the notifier has succeeded: if it throws, the next sync tries again.
    markSent(session.id, *type);
    m_store.setInt(kLastShownKey, now.toEpochMilliseconds());
}

QCoro::Task<> CashReminderService::scheduleFutureReminders(const CashSession& session,
                                                           const CashReminderSettings& settings, int openOrdersCount)
{
    const auto l10n = catalogue::systemLocale();
    for (const auto& candidate : futureCandidates(session, settings, Clock::now())) {
        // The try sits inside the loop so that one failed reminder does not stop the others; the
        // failed one stays unmarked.
        try {
            co_await m_notifier->scheduleCashReminder(notificationId(session.id, candidate.type),
                                                      reminderTitle(*l10n, candidate.type),
                                                      reminderBody(*l10n, candidate.type, settings, openOrdersCount),
                                                      candidate.at, session.id);
            markSent(session.id, candidate.type);
        } catch (...) {
            traceReminderFailure("agendar lembrete", std::current_exception());
        }
    }
}

} // namespace mesavo
