/*
 * Keeps one ticket listener running and turns its deliveries into a sorted list of tickets with
 * new replies. A silent start checks the consent, gets the session and activates the watch; it
 * then resets the pause or arms the single-shot timer, which starts it again. A listener that ends
 * with an error comes back to the same timer. The wanted, disposed and subscription members decide
 * together whether another try is due, and nothing clears the disposed flag once it is set.
 */
#include "support/tickets/support_reply_attention.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "state/signal_wait.h"
#include "state/store/preference_store.h"
#include "support/tickets/support_ticket_repository.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace mesavo::support {

SupportReplyAttentionController::SupportReplyAttentionController(cloud::CloudApp& cloud, PreferenceStore& store, QObject* parent)
    : QObject(parent), m_cloud(cloud), m_store(store), m_auth(cloud, store), m_consent(store)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        auto start = startSilently();
        // A plain slot cannot await, so the task is handed over with an empty continuation;
        // startSilently arms the next try itself.
        QCoro::connect(std::move(start), this, [] {});
    });
    // A sign-in may make support available: try now rather than at the end of the pause.
    connect(&m_cloud.auth(), &cloud::CloudAuth::userChanged, this, [this] {
        if (!m_wanted || m_disposed || m_subscription)
            return;
        // Back to the first pause, so a try that fails right after the sign-in is not followed by
        // a long wait.
        m_nextDelay = m_firstDelay;
        // Restarts a timer that is already running, replacing what was left of its pause, and runs
        // the try from the event loop rather than inside the signal.
        m_retry.start(0);
    });
}

SupportReplyAttentionController::~SupportReplyAttentionController() = default;

SupportReplyAttentionController& SupportReplyAttentionController::instance()
{
    // Never deleted, so its timer and listener are not torn down with the other statics at exit.
    static auto* controller = new SupportReplyAttentionController(cloud::CloudApp::instance(), PreferenceStore::instance());
    return *controller;
}

QCoro::Task<> SupportReplyAttentionController::startSilently()
{
    if (m_starting) {
        QPointer<SupportReplyAttentionController> self(this);
        // The running start emits this signal last, after it has cleared m_starting and decided on
        // a retry, so the waiting caller goes on with a settled state.
        co_await awaitSignal(this, &SupportReplyAttentionController::startSettled, {.guard = this});
        co_return;
    }
    if (m_disposed)
        co_return;
    // Set before the first suspension, so a call that arrives while this one waits takes the
    // branch above.
    m_starting = true;
    m_wanted = true;
    QPointer<SupportReplyAttentionController> self(this);
    try {
        auto start = runStart();
        co_await std::move(start);
    } catch (const std::exception& error) {
        // Silent by design: tried again after the pause.
        qDebug().noquote() << "support replies: not watching:" << error.what();
    }
    // The controller may have been destroyed while the start was suspended; no member may be
    // touched before this check.
    if (!self)
        co_return;
    m_starting = false;
    // Judged by the subscription and not by the lack of an exception: without consent runStart
    // returns normally, yet nothing is being watched.
    if (m_subscription) {
        m_retry.stop();
        m_nextDelay = m_firstDelay;
    } else {
        scheduleRetry();
    }
    Q_EMIT startSettled();
}

void SupportReplyAttentionController::setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds ceiling)
{
    m_firstDelay = first;
    // The ceiling is never below the first pause: first 5000 with ceiling 1000 gives 5000 for
    // both.
    m_ceilingDelay = std::max(first, ceiling);
    m_nextDelay = first;
}

void SupportReplyAttentionController::scheduleRetry()
{
    // A timer already running is left alone, so a second request neither postpones the try nor
    // doubles the pause twice.
    if (!m_wanted || m_disposed || m_subscription || m_retry.isActive())
        return;
    m_retry.start(m_nextDelay);
    // With the default delays the pauses are 5, 10, 20, 40, 80 and 160 seconds, then 300, because
    // 320 exceeds the ceiling.
    m_nextDelay = std::min(m_nextDelay * 2, m_ceilingDelay);
}

void SupportReplyAttentionController::watchEnded()
{
    // Inside the listener's own callback: let it go on the next turn, then start again after the pause. A
    // watch made meanwhile (another account activated) is not the one that ended.
    cloud::ListenerHandle* ended = m_subscription.get();
    QTimer::singleShot(0, this, [this, ended] {
        if (!ended || m_subscription.get() != ended)
            return;
        m_subscription.reset();
        // Nothing would update the pending replies until a new watch delivers, so they go with the
        // watch that ended.
        replacePending({});
        scheduleRetry();
    });
}

QCoro::Task<> SupportReplyAttentionController::runStart()
{
    if (m_subscription)
        co_return;
    // Read afresh on each try, so consent given between two tries counts at the next one.
    if (!m_consent.load().accepted)
        co_return;
    // Throws when there is no company account; startSilently catches that and schedules the next
    // try.
    auto session = m_auth.ensureSupportSession();
    SupportIdentity identity = co_await std::move(session);
    auto activation = activate(std::move(identity));
    co_await std::move(activation);
}

QCoro::Task<> SupportReplyAttentionController::activate(SupportIdentity identity)
{
    if (m_disposed)
        co_return;
    m_wanted = true;
    if (m_identity && m_identity->uid == identity.uid && m_subscription)
        co_return;
    m_retry.stop();
    m_nextDelay = m_firstDelay;
    m_subscription.reset();
    m_identity = identity;
    // The callbacks hold this guarded pointer instead of this, so a delivery after the controller
    // is gone changes nothing.
    QPointer<SupportReplyAttentionController> self(this);
    m_subscription = SupportTicketRepository(m_cloud, m_store)
                         .watchTickets(
                             identity.uid, m_cloud.config().backgroundPoll,
                             [self](QList<SupportTicket> tickets) {
                                 if (self)
                                     self->replacePending(ticketsWithNewReplies(tickets));
                             },
                             [self](const cloud::CloudError& error) {
                                 qDebug().noquote() << "support replies: listener ended:" << error.what();
                                 if (self)
                                     self->watchEnded();
                             });
    SupportPushNotificationService::instance().setUser(identity.uid);
    co_return;
}

void SupportReplyAttentionController::dispose()
{
    // A start suspended at this moment is not cancelled; activate and scheduleRetry see the flag
    // and do nothing. The pending list and the identity stay readable.
    m_disposed = true;
    m_retry.stop();
    m_subscription.reset();
}

QList<SupportTicket> SupportReplyAttentionController::ticketsWithNewReplies(const QList<SupportTicket>& tickets)
{
    QList<SupportTicket> kept;
    for (const auto& ticket : tickets)
        if (ticket.hasNewSupportReply())
            kept << ticket;
    const auto when = [](const SupportTicket& t) { return t.updatedAt.value_or(t.createdAt.value_or(LocalDateTime::fromParts(1970, 1, 1))); };
    // Stable, so tickets with equal times keep the order in which they were delivered; one without
    // either time goes after the dated ones of later years.
    std::stable_sort(kept.begin(), kept.end(), [&](const SupportTicket& a, const SupportTicket& b) { return when(a) > when(b); });
    return kept;
}

void SupportReplyAttentionController::replacePending(QList<SupportTicket> tickets)
{
    // Compared by id and position: A, B followed by A, B raises no signal, while B, A or a
    // different length does.
    const bool same = std::equal(m_pending.begin(), m_pending.end(), tickets.begin(), tickets.end(),
                                 [](const SupportTicket& a, const SupportTicket& b) { return a.id == b.id; });
    if (same)
        return;
    m_pending = std::move(tickets);
    Q_EMIT changed();
}

SupportPushNotificationService& SupportPushNotificationService::instance()
{
    static SupportPushNotificationService service;
    return service;
}

// The data is taken by value because the coroutine may suspend before reading it; the cloud app is
// a reference and must outlive the task.
QCoro::Task<> handleSupportBackgroundPush(cloud::CloudApp& cloud, QVariantMap data,
                                          std::function<QCoro::Task<>(QString orderId)> showOnlineOrderAlert)
{
    if (!cloud.initialized()) {
        auto init = cloud.ensureInitialized();
        co_await std::move(init);
    }
    if (data.value(QStringLiteral("type")).toString() != QLatin1String("online_order"))
        co_return;
    const QString orderId = data.value(QStringLiteral("orderId")).toString().trimmed();
    if (orderId.isEmpty() || !showOnlineOrderAlert)
        co_return;
    auto alert = showOnlineOrderAlert(orderId);
    co_await std::move(alert);
}

} // namespace mesavo::support
