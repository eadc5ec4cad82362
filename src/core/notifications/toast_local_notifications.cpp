/*
 * Keeps each pending notification twice, as a JSON entry in the preference store and as a
 * single-shot timer, both keyed by id. schedule() writes the entry and then arms the timer; when
 * it runs out, fire() reads the entry back, removes it and posts the toast. The store decides: a
 * timer whose entry is gone shows nothing. initialize() rearms what an earlier run left and sets
 * the handler without which handleActivation() does nothing.
 */
#include "notifications/toast_local_notifications.h"

#include "models/clock.h"
#include "notifications/notification_service.h"
#include "notifications/windows_notification.h"
#include "state/store/preference_store.h"

#include <QDebug>
#include <QPointer>

namespace mesavo::notifications {

namespace {
using Json = nlohmann::ordered_json;
} // namespace

ToastLocalNotifications::ToastLocalNotifications(PreferenceStore& store, std::shared_ptr<WindowsNotificationPlatform> toasts,
                                                 std::shared_ptr<Clock> clock)
    : m_store(store), m_toasts(std::move(toasts)), m_clock(std::move(clock))
{
}

ToastLocalNotifications::~ToastLocalNotifications() = default;

qint64 ToastLocalNotifications::nowMs() const
{
    // An injected clock counts in microseconds: 1,500,000 becomes 1500, in the milliseconds that
    // atMs uses.
    return m_clock ? m_clock->epochMicroseconds() / 1000 : Clock::currentEpochMilliseconds();
}

// Missing text, broken JSON or a value that is not an object all give an empty map, so callers
// need no error path of their own.
std::map<int, ToastLocalNotifications::Scheduled> ToastLocalNotifications::readScheduled() const
{
    std::map<int, Scheduled> entries;
    try {
        const auto text = m_store.getString(kScheduledNotificationsKey);
        if (!text)
            return entries;
        const Json json = Json::parse(text->toStdString(), nullptr, false);
        if (!json.is_object())
            return entries;
        for (const auto& [key, value] : json.items()) {
            bool ok = false;
            const int id = QString::fromStdString(key).toInt(&ok);
            // A key that is no int, such as "abc", or an entry without a whole-number time is
            // skipped by itself and the loop goes on.
            if (!ok || !value.is_object() || !value.value("at", Json()).is_number_integer())
                continue;
            entries[id] = Scheduled{QString::fromStdString(value.value("title", std::string())),
                                    QString::fromStdString(value.value("body", std::string())), value["at"].get<qint64>(),
                                    QString::fromStdString(value.value("payload", std::string()))};
        }
    } catch (const std::exception& e) {
        notificationTrace(QStringLiteral("[NotificationService] Falha ao ler notificações agendadas: ") + QString::fromUtf8(e.what()));
    }
    return entries;
}

void ToastLocalNotifications::writeScheduled(const std::map<int, Scheduled>& entries)
{
    Json json = Json::object();
    for (const auto& [id, entry] : entries)
        json[std::to_string(id)] = Json{{"title", entry.title.toStdString()}, {"body", entry.body.toStdString()},
                                        {"at", entry.atMs}, {"payload", entry.payload.toStdString()}};
    m_store.setString(kScheduledNotificationsKey, QString::fromStdString(json.dump()));
}

QCoro::Task<> ToastLocalNotifications::initialize(ResponseHandler onResponse)
{
    // Replaced on every call, even when the start-up work below has already been done.
    m_onResponse = std::move(onResponse);
    if (m_started)
        co_return;
    // Set before the first co_await, so a second call made while late toasts are being posted
    // cannot show or arm them again.
    m_started = true;
    // What fell due while the program was closed is shown once now; the rest is armed again.
    auto entries = readScheduled();
    const qint64 now = nowMs();
    std::vector<std::pair<int, Scheduled>> due;
    for (auto it = entries.begin(); it != entries.end();) {
        // A time equal to now counts as due. With now at 1000, an entry at 1000 is shown and one
        // at 1500 is armed for about 500 ms.
        if (it->second.atMs <= now) {
            due.emplace_back(*it);
            it = entries.erase(it);
        } else {
            arm(it->first, it->second);
            ++it;
        }
    }
    // The due entries leave the store before any is posted, so a late one whose toast fails is not
    // tried again at the next start.
    if (!due.empty())
        writeScheduled(entries);
    for (const auto& [id, entry] : due) {
        // Each post has its own try, so one failing toast does not hold back those after it.
        try {
            auto postTask = post(id, entry.title, entry.body, entry.payload);
            co_await std::move(postTask);
        } catch (const std::exception& e) {
            notificationTrace(QStringLiteral("[NotificationService] Falha ao mostrar lembrete atrasado: ") + QString::fromUtf8(e.what()));
        }
    }
}

// The decimal id becomes the tag, which cancel() uses to remove the toast and handleActivation()
// turns back into a number. A null m_toasts makes the facade use the process-wide platform.
QCoro::Task<> ToastLocalNotifications::post(int id, QString title, QString body, QString payload)
{
    NotificationMessage message;
    message.tag = QString::number(id);
    message.title = title;
    message.body = body;
    message.group = kLocalNotificationsGroup;
    message.launch = payload;
    WindowsNotification facade(QString::fromLatin1(kDesktopAppUserModelId), m_toasts);
    auto showTask = facade.showNotificationPluginTemplate(std::move(message));
    co_await std::move(showTask);
}

QCoro::Task<> ToastLocalNotifications::show(int id, QString title, QString body, QString payload, LocalNotificationKind kind)
{
    // The online-order alert toast is this desktop's; a second one every 20 s would be noise.
    if (kind == LocalNotificationKind::onlineOrder)
        co_return;
    auto postTask = post(id, title, body, payload);
    co_await std::move(postTask);
}

QCoro::Task<> ToastLocalNotifications::schedule(int id, QString title, QString body, QDateTime at, QString payload,
                                                LocalNotificationKind kind)
{
    if (kind == LocalNotificationKind::onlineOrder)
        co_return;
    const qint64 atMs = at.toMSecsSinceEpoch();
    // The present moment is refused too. Since this is a coroutine, the exception reaches the
    // caller when the task is awaited.
    if (!at.isValid() || atMs <= nowMs())
        throw std::invalid_argument("horário do lembrete não está no futuro");
    auto entries = readScheduled();
    const Scheduled entry{title, body, atMs, payload};
    // An id already in use is overwritten here and its timer replaced in arm(), so scheduling
    // again moves the reminder instead of adding one.
    entries[id] = entry;
    writeScheduled(entries);
    arm(id, entry);
    co_return;
}

void ToastLocalNotifications::arm(int id, const Scheduled& entry)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    connect(timer.get(), &QTimer::timeout, this, [this, id] { fire(id); });
    // The clock is read again here and may have passed atMs since the caller's check; the lower
    // bound of 0 then fires the timer at once.
    timer->start(std::chrono::milliseconds(std::max<qint64>(0, entry.atMs - nowMs())));
    // Assigning over an older timer of the same id destroys it, which also stops it.
    m_timers[id] = std::move(timer);
}

void ToastLocalNotifications::fire(int id)
{
    auto entries = readScheduled();
    const auto it = entries.find(id);
    const auto timer = m_timers.find(id);
    if (timer != m_timers.end()) {
        // This runs inside the timer's own timeout signal, so the timer must not be deleted on the
        // spot. Ownership is released and deletion waits for the event loop.
        timer->second.release()->deleteLater();
        m_timers.erase(timer);
    }
    if (it == entries.end())
        return;
    const Scheduled entry = it->second;
    // Removed before posting, so the entry is used up even if the toast fails. A failed write is
    // only traced and does not stop the toast.
    entries.erase(it);
    try {
        writeScheduled(entries);
    } catch (const std::exception& e) {
        notificationTrace(QStringLiteral("[NotificationService] Falha ao gravar notificações agendadas: ") + QString::fromUtf8(e.what()));
    }
    // The lambda is a temporary and may be gone while the coroutine is still suspended, so
    // everything is passed as parameters, which are copied into the coroutine frame, and nothing
    // is captured. No one awaits the task, so failures have to be caught and traced inside it.
    [](QPointer<ToastLocalNotifications> self, int id, Scheduled entry) -> QCoro::Task<> {
        if (!self)
            co_return;
        try {
            auto postTask = self->post(id, entry.title, entry.body, entry.payload);
            co_await std::move(postTask);
        } catch (const std::exception& e) {
            notificationTrace(QStringLiteral("[NotificationService] Falha ao mostrar lembrete: ") + QString::fromUtf8(e.what()));
        }
    }(QPointer<ToastLocalNotifications>(this), id, entry);
}

// Covers both states of a notification: the timer and stored entry if it is still pending, and the
// toast if it was already shown. An unknown id leaves the store unwritten, but the removal is
// still sent.
QCoro::Task<> ToastLocalNotifications::cancel(int id)
{
    m_timers.erase(id);
    auto entries = readScheduled();
    if (entries.erase(id))
        writeScheduled(entries);
    WindowsNotification facade(QString::fromLatin1(kDesktopAppUserModelId), m_toasts);
    auto removeTask = facade.removeNotificationId(QString::number(id), kLocalNotificationsGroup);
    co_await std::move(removeTask);
}

void ToastLocalNotifications::handleActivation(const QString& tag, const QString& launch, const QString& arguments)
{
    if (!m_onResponse)
        return;
    LocalNotificationResponse response;
    // A tag that is not a number gives id 0.
    response.id = tag.toInt();
    // A click hands back the launch text; a button its own arguments.
    if (arguments.isEmpty() || arguments == launch)
        response.payload = launch;
    else
        response.actionId = arguments;
    m_onResponse(response);
}

} // namespace mesavo::notifications
