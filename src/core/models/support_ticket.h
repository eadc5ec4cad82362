#pragma once

#include "models/local_date_time.h"

#include <QString>
#include <optional>

namespace mesavo {

// The read side of the support documents. Values, built by the readers in support/tickets/ from the stored
// documents; they never fail on a missing or mistyped field.

// One ticket of the company account's support user.
struct SupportTicket {
    QString id;
    QString subject;
    QString category = QStringLiteral("geral");
    QString priority = QStringLiteral("normal");
    QString status = QStringLiteral("aberto");
    QString storeName;
    std::optional<LocalDateTime> createdAt;
    std::optional<LocalDateTime> updatedAt;
    std::optional<QString> lastMessagePreview;
    std::optional<QString> lastMessageSenderType;
    bool unreadByOwner = false;
    qint64 closureCycle = 0;
    std::optional<QString> resolutionSummary;
    std::optional<QString> closedReason;
    std::optional<LocalDateTime> closedAt;
    std::optional<QString> latestReopenRequestStatus;

    bool isClosed() const { return status == QLatin1String("fechado"); }
    bool isInProgress() const { return !isClosed(); }
    bool isWaitingForOwner() const
    {
        return status == QLatin1String("aguardando_usuario") || status == QLatin1String("respondido");
    }
    bool hasNewSupportReply() const
    {
        return unreadByOwner && lastMessageSenderType.value_or(QString()) == QLatin1String("support");
    }
    bool hasPendingReopenRequest() const
    {
        return latestReopenRequestStatus.value_or(QString()) == QLatin1String("pending");
    }
    // The number the reopen request and the rating of the last closing are filed under.
    qint64 effectiveClosureCycle() const
    {
        if (closureCycle > 0)
            return closureCycle;
        return isClosed() ? 1 : 0;
    }
};

// One message of a ticket's conversation.
struct SupportTicketMessage {
    QString id;
    QString senderType = QStringLiteral("user");
    QString text;
    std::optional<LocalDateTime> createdAt;
    std::optional<QString> senderLabel;
    std::optional<LocalDateTime> ownerReadAt;
    QString messageType = QStringLiteral("message");

    bool isFromSupport() const { return senderType == QLatin1String("support"); }
    // The store's own reopen request shows as an event too.
    bool isSystemEvent() const
    {
        return senderType == QLatin1String("system") || messageType != QLatin1String("message");
    }
};

// The reopen request of one closing ("cycle_<n>").
struct SupportTicketReopenRequest {
    QString status = QStringLiteral("pending");
};

// The rating of one closing ("cycle_<n>").
struct SupportTicketEvaluation {
    qint64 rating = 0;
};

} // namespace mesavo
