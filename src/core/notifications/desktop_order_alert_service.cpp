/*
 * Raises an alert for a new online order through three channels: chime, toast and a queued signal.
 * Announcing records the order id as active and starts a reminder that rings again; cancelling
 * undoes both, withdraws the toast and stops the sound once no order is left. Sound work goes
 * through one gate, so stop and play calls of different jobs do not interleave. Background work
 * holds the service by a guarded pointer, because the service may be destroyed while a task is
 * suspended.
 */
#include "notifications/desktop_order_alert_service.h"

#include "models/localization_preferences.h"
#include "notifications/notification_message.h"
#include "notifications/windows_notification.h"

#include <QDebug>
#include <QFile>
#include <QPointer>

namespace mesavo::notifications {

namespace {

QString alertErrorText(const std::exception_ptr& error)
{
    // Rethrowing gives access to the exception's type; anything not derived from std::exception
    // gets a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

} // namespace

DesktopOrderAlertService::DesktopOrderAlertService() : DesktopOrderAlertService(Dependencies{}) {}

DesktopOrderAlertService::DesktopOrderAlertService(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_reminders(std::make_unique<online::OnlineOrderReminders>(m_deps.reminderPeriod))
{
    // Lets the alert travel as a signal argument over queued connections, which copy it.
    qRegisterMetaType<DesktopOrderAlert>();
}

DesktopOrderAlertService::~DesktopOrderAlertService() = default;

DesktopOrderAlertService& DesktopOrderAlertService::instance()
{
    // Created on first use and never deleted, so it is not torn down with the static objects at
    // exit.
    static auto* service = new DesktopOrderAlertService();
    return *service;
}

void DesktopOrderAlertService::setDependencies(Dependencies dependencies)
{
    const bool newPeriod = dependencies.reminderPeriod != m_deps.reminderPeriod;
    m_deps = std::move(dependencies);
    // The next play job builds a player from the new factory.
    m_player.reset();
    // Reminders are rebuilt for a new period only while none is running; replacing the object
    // would drop the running ones.
    if (newPeriod && m_reminders->size() == 0)
        m_reminders = std::make_unique<online::OnlineOrderReminders>(m_deps.reminderPeriod);
}

const DesktopOrderAlert& DesktopOrderAlertService::testAlertValue()
{
    static const DesktopOrderAlert alert{QStringLiteral("desktop-alert-test"), QStringLiteral("Alerta de teste"), 0};
    return alert;
}

QString DesktopOrderAlertService::totalText(qint64 cents)
{
    return LocalizationPreferences::formatMoney(double(cents) / 100.0);
}

NotificationMessage DesktopOrderAlertService::toastOf(const DesktopOrderAlert& alert)
{
    NotificationMessage message;
    // The order id doubles as the toast's tag, which is how cancel finds the toast again.
    message.tag = alert.orderId;
    message.templateType = TemplateType::plugin;
    message.title = QStringLiteral("Novo pedido online");
    message.body = alert.customerName + QStringLiteral(" · ") + totalText(alert.totalCents);
    message.group = kOnlineOrdersToastGroup;
    message.audio.silent = true;
    return message;
}

QByteArray DesktopOrderAlertService::loadRingtoneBytes()
{
    QFile file(QStringLiteral(":/mesavo/sounds/novo_pedido.wav"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("toque de novo pedido ausente");
    return file.readAll();
}

void DesktopOrderAlertService::announce(QString customerName, QString orderId, qint64 totalCents)
{
    const QString id = orderId.trimmed();
    if (id.isEmpty())
        return;
    const DesktopOrderAlert alert{id, customerName, totalCents};
    // A repeated announcement rings and shows again but keeps one entry, so a single cancel clears
    // the order.
    if (!m_active.contains(id))
        m_active << id;
    playSound();
    QPointer<DesktopOrderAlertService> self(this);
    // The first chime has already been requested above; this callback serves the repeats and does
    // nothing once the service is gone.
    m_reminders->start(id, [self]() -> QCoro::Task<> {
        if (self)
            self->playSound();
        co_return;
    });
    showToast(alert);
    publish(alert);
}

void DesktopOrderAlertService::testAlert()
{
    playSound();
    showToast(testAlertValue());
    publish(testAlertValue());
}

void DesktopOrderAlertService::publish(const DesktopOrderAlert& alert)
{
    // Listeners hear of it on a later turn of the loop, never inside announce.
    QMetaObject::invokeMethod(this, [this, alert] { Q_EMIT alerted(alert); }, Qt::QueuedConnection);
}

void DesktopOrderAlertService::showToast(const DesktopOrderAlert& alert)
{
    // Service name and message are passed as parameters, not captures: parameters live in the
    // coroutine's frame, while the temporary lambda is gone after this statement. The task is not
    // awaited, so errors have to be caught inside.
    [](WindowsNotification facade, NotificationMessage message) -> QCoro::Task<> {
        try {
            auto showTask = facade.showNotificationPluginTemplate(std::move(message));
            co_await std::move(showTask);
        } catch (...) {
            qWarning().noquote() << "[DesktopOrderAlert] Falha na notificação da área de trabalho:" << alertErrorText(std::current_exception());
        }
    }(WindowsNotification(QString::fromLatin1(kDesktopAppUserModelId), m_deps.toasts), toastOf(alert));
}

void DesktopOrderAlertService::playSound()
{
    // Started without being awaited, like the toast, so the caller never waits for the audio gate.
    [](QPointer<DesktopOrderAlertService> self) -> QCoro::Task<> {
        try {
            if (!self)
                co_return;
            auto job = self->runAudioJob(true);
            co_await std::move(job);
        } catch (...) {
            qWarning().noquote() << "[DesktopOrderAlert] Falha de áudio:" << alertErrorText(std::current_exception());
        }
    }(QPointer<DesktopOrderAlertService>(this));
}

QCoro::Task<> DesktopOrderAlertService::runAudioJob(bool play)
{
    QPointer<DesktopOrderAlertService> self(this);
    // The turn is held until this coroutine ends, so the next job starts after this one's stop and
    // play are finished.
    auto turnTask = m_audioChain.acquire();
    auto turn = co_await std::move(turnTask);
    // The service may have been destroyed while the job waited for its turn.
    if (!self)
        co_return;
    try {
        if (play) {
            // Ringtone and player are created by the first play job and kept for later ones. A
            // failure here is logged below, and the next job tries again.
            if (m_ringtone.isEmpty())
                m_ringtone = m_deps.loadRingtone ? m_deps.loadRingtone() : loadRingtoneBytes();
            if (!m_player) {
                if (!m_deps.makePlayer)
                    throw std::runtime_error("sem reprodutor de áudio");
                m_player = m_deps.makePlayer();
            }
        }
        // A stop job never creates a player; without one there is nothing to silence.
        if (!m_player)
            co_return;
        // Play jobs stop first as well, which cuts off a chime still sounding.
        auto stopTask = m_player->stop();
        co_await std::move(stopTask);
        // Checked again because the service or its player may have gone during the wait for the
        // stop.
        if (play && self && m_player) {
            auto playTask = m_player->play(m_ringtone);
            co_await std::move(playTask);
        }
    } catch (...) {
        qWarning().noquote() << "[DesktopOrderAlert] Falha ao reproduzir toque:" << alertErrorText(std::current_exception());
    }
}

QCoro::Task<> DesktopOrderAlertService::audioIdle()
{
    // Getting a turn means the jobs queued earlier have released theirs; this turn is released on
    // return.
    auto turnTask = m_audioChain.acquire();
    auto turn = co_await std::move(turnTask);
}

QCoro::Task<> DesktopOrderAlertService::cancel(QString orderId)
{
    const QString id = orderId.trimmed();
    if (id.isEmpty())
        co_return;
    // Done before the active check, so a reminder ends even for an id no longer listed as active.
    m_reminders->cancel(id);
    if (!m_active.removeOne(id))
        co_return;
    QPointer<DesktopOrderAlertService> self(this);
    try {
        WindowsNotification facade(QString::fromLatin1(kDesktopAppUserModelId), m_deps.toasts);
        auto removeTask = facade.removeNotificationId(id, kOnlineOrdersToastGroup);
        co_await std::move(removeTask);
    } catch (...) {
        // A failed toast removal is only logged, so the sound below can still be stopped.
        qWarning().noquote() << "[DesktopOrderAlert] Falha ao limpar notificação:" << alertErrorText(std::current_exception());
    }
    // The list is read after the wait, so an order announced in the meantime keeps its chime.
    if (self && self->m_active.isEmpty() && self->m_player) {
        auto stopTask = self->runAudioJob(false);
        co_await std::move(stopTask);
    }
}

} // namespace mesavo::notifications
