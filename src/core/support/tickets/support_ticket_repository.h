#pragma once

// The only reader and writer of the support documents under "support_users/{uid}", and the only caller of
// the ticket-creation function. Stateless: it works on the cloud app and preference store it is given.

#include "cloud/document_store.h"
#include "models/support_ticket.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QList>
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

// The ids, in list order, of the support team's messages the store has not acknowledged yet.
QStringList supportMessageIdsNeedingReadReceipt(const QList<SupportTicketMessage>& messages);

// Whether a ticket id the backend returns can name a document of the tickets collection.
bool isUsableSupportTicketId(const QString& id);

// Refusals are StateError (message() the text for the user) and StateArgumentError; cloud errors pass
// through unchanged.
class SupportTicketRepository {
public:
    using Listener = std::unique_ptr<cloud::ListenerHandle>;
    using ErrorHandler = cloud::ListenerErrorHandler;

    // The program's cloud app and preference store.
    SupportTicketRepository();
    SupportTicketRepository(cloud::CloudApp& cloud, PreferenceStore& store);

    static QString userPath(const QString& uid);
    static QString ticketPath(const QString& uid, const QString& ticketId);
    static QString cycleKey(qint64 cycle);

    // Listeners poll at the interval given; screens pass the cloud configuration's screen interval, the reply
    // watcher its background one. Destroying the handle cancels.
    Listener watchTickets(const QString& uid, std::chrono::milliseconds interval, std::function<void(QList<SupportTicket>)> onChange,
                          ErrorHandler onError) const;
    Listener watchTicket(const QString& uid, const QString& ticketId, std::chrono::milliseconds interval,
                         std::function<void(SupportTicket)> onChange, ErrorHandler onError) const;
    Listener watchMessages(const QString& uid, const QString& ticketId, std::chrono::milliseconds interval,
                           std::function<void(QList<SupportTicketMessage>)> onChange, ErrorHandler onError) const;
    Listener watchReopenRequest(qint64 closureCycle, const QString& ticketId, const QString& uid, std::chrono::milliseconds interval,
                                std::function<void(std::optional<SupportTicketReopenRequest>)> onChange, ErrorHandler onError) const;
    Listener watchEvaluation(qint64 closureCycle, const QString& ticketId, const QString& uid, std::chrono::milliseconds interval,
                             std::function<void(std::optional<SupportTicketEvaluation>)> onChange, ErrorHandler onError) const;

    QCoro::Task<void> ensureSupportUserProfile(QString uid, QString email, std::optional<QString> displayName, QString storeName,
                                               std::optional<LocalDateTime> consentAcceptedAt) const;
    QCoro::Task<void> markTicketSeenByOwner(QString ticketId, QString uid) const;
    // Receipts in batches of 400, each after the previous one landed; a failed batch ends it with its error.
    QCoro::Task<void> markSupportMessagesSeenByOwner(QList<SupportTicketMessage> messages, QString ticketId, QString uid) const;
    QCoro::Task<void> replyToTicket(QString text, QString senderLabel, QString ticketId, QString uid) const;
    QCoro::Task<void> requestReopen(qint64 closureCycle, QString reason, QString senderLabel, QString ticketId, QString uid) const;
    QCoro::Task<void> submitEvaluation(qint64 closureCycle, QString comment, int rating, QString ticketId, QString uid) const;
    // The new ticket's id. featureInsights is sent only when it is a non-empty object.
    QCoro::Task<QString> createTicket(QString appVersion, QString category, QString message, QString ownerEmail, QString priority,
                                      QString storeName, QString subject, QString uid,
                                      std::optional<nlohmann::ordered_json> featureInsights = std::nullopt) const;

    static constexpr int kReceiptBatchSize = 400;

private:
    cloud::CloudApp& m_cloud;
    PreferenceStore& m_store;
};

} // namespace mesavo::support
