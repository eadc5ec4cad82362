/*
 * Shows, schedules and cancels notifications through an exchangeable facility and routes the
 * user's responses back into the program. Showing and scheduling first initialize the facility if
 * that has not succeeded yet. Each notification carries a payload whose prefix tells its kind, and
 * the response handler reads the same prefix to decide where a click goes. Online orders are also
 * shown again by a reminder until they are cancelled.
 */
#include "notifications/notification_service.h"

#include <QDebug>
#include <QPointer>

namespace mesavo::notifications {

namespace {

std::shared_ptr<LocalNotificationFacility>& programFacility()
{
    // A function-local static is constructed on first use, so binding works whatever the
    // initialization order of other globals.
    static std::shared_ptr<LocalNotificationFacility> facility;
    return facility;
}

// A facility that shows nothing, until the program binds its own.
class SilentNotificationFacility final : public LocalNotificationFacility {
public:
    QCoro::Task<> initialize(ResponseHandler) override { co_return; }
    QCoro::Task<> show(int, QString, QString, QString, LocalNotificationKind) override { co_return; }
    QCoro::Task<> schedule(int, QString, QString, QDateTime, QString, LocalNotificationKind) override { co_return; }
    QCoro::Task<> cancel(int) override { co_return; }
};

QString notificationErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

// These prefixes are written into payloads when showing and matched again in handleResponse; both
// sides must use the same constants.
const QString kOnlineOrderPrefix = QStringLiteral("online_order:");
const QString kCashReminderPrefix = QStringLiteral("cash_reminder:");

} // namespace

void notificationTrace(const QString& line)
{
    // Only lines containing one of these words in any letter case are logged; progress lines such
    // as the one for a completed initialization are dropped.
    const QString lower = line.toLower();
    if (lower.contains(QLatin1String("erro")) || lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("falha")))
        qWarning().noquote() << line;
}

NotificationService::NotificationService(std::shared_ptr<LocalNotificationFacility> facility)
    : NotificationService(std::move(facility), Options{})
{
}

// A null facility is replaced by the silent one, so the methods below call m_facility without a
// null check.
NotificationService::NotificationService(std::shared_ptr<LocalNotificationFacility> facility, Options options)
    : m_facility(facility ? std::move(facility) : std::make_shared<SilentNotificationFacility>()),
      m_options(std::move(options)), m_reminders(std::make_unique<online::OnlineOrderReminders>(m_options.reminderPeriod))
{
}

NotificationService::~NotificationService() = default;

void NotificationService::setProgramFacility(std::shared_ptr<LocalNotificationFacility> facility)
{
    // Has to happen before the first call of instance(), which takes its facility once and keeps
    // it.
    programFacility() = std::move(facility);
}

NotificationService& NotificationService::instance()
{
    static auto* service = new NotificationService(programFacility());
    return *service;
}

int NotificationService::orderNotificationId(const QString& orderId)
{
    // FNV-1a over the UTF-8 bytes: the same id on every run and every machine.
    quint32 hash = 2166136261u;
    for (const char byte : orderId.toUtf8()) {
        // The cast keeps bytes above 127, as in accented letters, from being sign-extended; the
        // multiplication wraps modulo 2^32 by design of unsigned arithmetic.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the id from being negative: a hash of 2166136261 would become
    // 18652613.
    return int(hash & 0x7fffffffu);
}

QCoro::Task<bool> NotificationService::ensureNotificationPermission() { co_return true; }

QCoro::Task<> NotificationService::initialize(bool requestPermission)
{
    // Comes before the initialized check, so a caller asking for permission gets this step on
    // later calls too.
    if (requestPermission) {
        auto permission = ensureNotificationPermission();
        co_await std::move(permission);
    }
    if (m_initialized)
        co_return;
    // The facility may keep the handler longer than this service lives; the guarded pointer turns
    // late responses into no-ops.
    QPointer<NotificationService> self(this);
    try {
        auto init = m_facility->initialize([self](const LocalNotificationResponse& response) {
            if (self)
                self->handleResponse(response);
        });
        co_await std::move(init);
        // The service may have been destroyed during the wait, and its members must not be touched
        // then.
        if (!self)
            co_return;
        notificationTrace(QStringLiteral("[NotificationService] ✅ Canal de notificação criado"));
        notificationTrace(QStringLiteral("[NotificationService] ✅ Inicialização completa"));
        // Set only after success. A failure is logged instead of thrown and leaves the flag false,
        // so the next show or schedule call tries again.
        m_initialized = true;
    } catch (...) {
        notificationTrace(QStringLiteral("[NotificationService] ⚠️ Falha ao inicializar notificações: ")
                          + notificationErrorText(std::current_exception()));
    }
}

QCoro::Task<> NotificationService::showOnlineOrderAlert(QString orderId)
{
    if (!m_initialized) {
        auto init = initialize(false);
        co_await std::move(init);
    }
    // Derived from the order id, so the repeats below reuse the id of the first notification.
    const int id = orderNotificationId(orderId);
    const QString payload = kOnlineOrderPrefix + orderId;
    const QString title = QStringLiteral("Novo pedido online");
    const QString body = QStringLiteral("Um pedido online aguarda confirmação.");
    // A failure of this first show reaches the caller, and no reminder is started.
    auto first = m_facility->show(id, title, body, payload, LocalNotificationKind::onlineOrder);
    co_await std::move(first);
    // The reminder holds the facility weakly and so does not prolong its life; once it is gone,
    // the repeats do nothing. The lock below keeps it alive while a show is running.
    std::weak_ptr<LocalNotificationFacility> facility = m_facility;
    m_reminders->start(
        orderId,
        [facility, id, title, body, payload]() -> QCoro::Task<> {
            if (auto held = facility.lock()) {
                auto again = held->show(id, title, body, payload, LocalNotificationKind::onlineOrder);
                co_await std::move(again);
            }
        },
        [](std::exception_ptr error) { notificationTrace(QStringLiteral("Falha no alerta online: ") + notificationErrorText(error)); });
}

QCoro::Task<> NotificationService::cancelOnlineOrderReminder(QString orderId)
{
    const QString id = orderId.trimmed();
    // Ended before the notification is withdrawn, so an error from the facility cannot leave the
    // reminder running.
    m_reminders->cancel(id);
    if (id.isEmpty())
        co_return;
    auto cancelTask = m_facility->cancel(orderNotificationId(id));
    co_await std::move(cancelTask);
}

QCoro::Task<> NotificationService::cancelNotification(int id)
{
    auto cancelTask = m_facility->cancel(id);
    co_await std::move(cancelTask);
}

void NotificationService::prepareTimeZone()
{
    if (m_zoneReady)
        return;
    // The zone is looked up once. An invalid one is logged and m_zone keeps its value; the ready
    // flag is set either way, so there is no second lookup.
    const QTimeZone zone = m_options.localZone ? m_options.localZone() : QTimeZone::systemTimeZone();
    if (zone.isValid())
        m_zone = zone;
    else
        notificationTrace(QStringLiteral("[NotificationService] Falha ao identificar fuso local: fuso inválido"));
    m_zoneReady = true;
}

QCoro::Task<> NotificationService::scheduleCashReminder(int id, QString title, QString body, LocalDateTime at,
                                                        QString cashSessionId)
{
    if (!m_initialized) {
        auto init = initialize(true);
        co_await std::move(init);
    }
    // Must precede the conversion, which reads m_zone.
    prepareTimeZone();
    // The wall-clock fields are reinterpreted in m_zone and anything below a second is dropped:
    // 14:30:15.250 is scheduled for 14:30:15.
    const QDateTime when(QDate(at.year(), at.month(), at.day()), QTime(at.hour(), at.minute(), at.second()), m_zone);
    auto scheduleTask = m_facility->schedule(id, title, body, when, kCashReminderPrefix + cashSessionId,
                                             LocalNotificationKind::cashReminder);
    co_await std::move(scheduleTask);
}

QCoro::Task<> NotificationService::showCashReminderNow(int id, QString title, QString body, QString cashSessionId)
{
    if (!m_initialized) {
        auto init = initialize(true);
        co_await std::move(init);
    }
    // Reached even when initialization failed, since that only logs; an error from the facility
    // itself goes to the caller.
    auto showTask = m_facility->show(id, title, body, kCashReminderPrefix + cashSessionId, LocalNotificationKind::cashReminder);
    co_await std::move(showTask);
}

void NotificationService::handleResponse(const LocalNotificationResponse& response)
{
    notificationTrace(QStringLiteral("[NotificationService] Resposta: id=%1 ação=%2 payload=%3 entrada=%4 handler=%5")
                          .arg(response.id)
                          .arg(response.actionId.value_or(QStringLiteral("-")), response.payload.value_or(QStringLiteral("-")),
                               response.input, m_lanHandler ? QStringLiteral("sim") : QStringLiteral("não")));
    // An empty action id counts as a plain click, and the payload then decides.
    if (!response.actionId || response.actionId->isEmpty()) {
        if (!response.payload || response.payload->isEmpty()) {
            notificationTrace(QStringLiteral("[NotificationService] Resposta sem ação nem payload"));
            return;
        }
        const QString& payload = *response.payload;
        if (payload == QLatin1String("main_notification")) {
            if (m_lanHandler)
                m_lanHandler(QStringLiteral("open_server"), QString());
        } else if (payload.startsWith(kOnlineOrderPrefix) || payload.startsWith(kCashReminderPrefix)) {
            // Delivered on a later turn of the event loop, so listeners do not run inside the
            // facility's callback. The lambda holds its own copy of the payload, because the
            // response may be gone by then. The prefix is left on for listeners to tell the kind.
            QMetaObject::invokeMethod(this, [this, payload] { Q_EMIT payloadOpened(payload); }, Qt::QueuedConnection);
        }
        return;
    }
    const QString& action = *response.actionId;
    if (action.startsWith(QLatin1String("approve_"))) {
        // 8 is the length of "approve_": "approve_42" calls the handler with "approve" and "42".
        // The reject branch cuts 7 characters the same way. Without a handler the response is
        // dropped.
        if (m_lanHandler)
            m_lanHandler(QStringLiteral("approve"), action.mid(8));
    } else if (action.startsWith(QLatin1String("reject_"))) {
        if (m_lanHandler)
            m_lanHandler(QStringLiteral("reject"), action.mid(7));
    } else {
        notificationTrace(QStringLiteral("[NotificationService] Ação não reconhecida: ") + action);
    }
}

} // namespace mesavo::notifications
