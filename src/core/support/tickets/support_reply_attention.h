#pragma once

// Watches the company account's tickets in the background and keeps those with a new reply of the support
// team, newest first, for the orders screen's alerts. Once asked to start, it keeps trying until it watches:
// a start that fails (no connection, no account or consent yet) or a watch that ends is tried again after a
// growing pause, and a sign-in tries at once.

#include "cloud/document_store.h"
#include "models/support_ticket.h"
#include "support/tickets/support_session.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::cloud {
class CloudApp;
}

namespace mesavo::support {

class SupportReplyAttentionController : public QObject {
    Q_OBJECT
public:
    SupportReplyAttentionController(cloud::CloudApp& cloud, PreferenceStore& store, QObject* parent = nullptr);
    ~SupportReplyAttentionController() override;

    // The program's, made on first use and kept for the process.
    static SupportReplyAttentionController& instance();

    // Starts watching when consent and a company account allow it; never fails. An overlapping call waits for
    // the start under way instead of making a second one.
    QCoro::Task<> startSilently();
    // Begins (or keeps) watching this user's tickets.
    QCoro::Task<> activate(SupportIdentity identity);
    QList<SupportTicket> pendingReplies() const { return m_pending; }
    std::optional<SupportIdentity> identity() const { return m_identity; }
    bool watching() const { return m_subscription != nullptr; }
    void dispose();

    // The pause before the next try while not watching: first, doubling up to ceiling.
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds ceiling);
    bool retryArmed() const { return m_retry.isActive(); }
    std::chrono::milliseconds nextRetryDelay() const { return m_nextDelay; }

    // Keeps those with a new reply, newest first (update time, else creation time, else the epoch).
    static QList<SupportTicket> ticketsWithNewReplies(const QList<SupportTicket>& tickets);

Q_SIGNALS:
    // The pending list changed.
    void changed();
    void startSettled();

private:
    QCoro::Task<> runStart();
    void replacePending(QList<SupportTicket> tickets);
    // Not watching although asked to: the next try after the current pause, which then grows.
    void scheduleRetry();
    void watchEnded();

    cloud::CloudApp& m_cloud;
    PreferenceStore& m_store;
    SupportAuthService m_auth;
    SupportConsentService m_consent;
    std::unique_ptr<cloud::ListenerHandle> m_subscription;
    std::optional<SupportIdentity> m_identity;
    QList<SupportTicket> m_pending;
    bool m_starting = false;
    bool m_wanted = false; // a start was asked for: keep trying
    bool m_disposed = false;
    QTimer m_retry;
    std::chrono::milliseconds m_firstDelay{5000};
    std::chrono::milliseconds m_ceilingDelay{300000};
    std::chrono::milliseconds m_nextDelay{5000};
};

// The push service of the support replies. This desktop has no push channel: it keeps the uid it was given
// and does nothing else.
class SupportPushNotificationService {
public:
    static SupportPushNotificationService& instance();
    void setUser(const QString& uid) { m_uid = uid; }
    const QString& uid() const { return m_uid; }

private:
    QString m_uid;
};

// What a background push message would do: an "online_order" message with an order id raises the online-order
// alert through showOnlineOrderAlert; anything else is ignored. No push channel registers it on this desktop.
QCoro::Task<> handleSupportBackgroundPush(cloud::CloudApp& cloud, QVariantMap data,
                                          std::function<QCoro::Task<>(QString orderId)> showOnlineOrderAlert);

} // namespace mesavo::support
