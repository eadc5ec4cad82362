/*
 * Turns loosely typed cloud documents into tickets, messages, reopen requests and evaluations. The
 * mappers look fields up by name and pass the result to small converters for text, integers, times
 * and flags. These accept a null pointer and answer a missing or unsuitable value with nothing or
 * false instead of an error, after which the mapper puts in a default or leaves the field empty.
 * One odd field therefore does not cost the rest of the document.
 */
#include "support/tickets/support_ticket_documents.h"

#include <QRegularExpression>
#include <cmath>

namespace mesavo::support {

using cloud::CloudMap;
using cloud::CloudValue;

namespace {

std::optional<QString> ticketDocText(const CloudMap& data, const char* key)
{
    return cloudText(cloud::findField(data, QString::fromLatin1(key)));
}

// The fallback replaces only a missing or null field; stored empty text stays empty.
QString ticketDocTextOr(const CloudMap& data, const char* key, const QString& fallback)
{
    return ticketDocText(data, key).value_or(fallback);
}

QString doubleText(double v)
{
    // Handled before the general case, where Qt would write nan and inf and the last step would
    // add a fraction to them.
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The shortest text that reads back as the same number: 0.5 stays 0.5, 3.0 comes out as 3 and
    // gets its fraction below, and 1e+20 is left alone because of its exponent.
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // A whole floating value keeps its fraction, so it never reads as an integer.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

std::optional<QString> cloudText(const CloudValue* value)
{
    if (!value || value->isNull())
        return std::nullopt;
    // The type is matched exactly at compile time, so a bool never passes for an integer. Stored
    // text is returned untrimmed, and types without a branch of their own become JSON text, or
    // empty text for a sentinel.
    return std::visit(
        [](const auto& v) -> std::optional<QString> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return doubleText(v);
            else if constexpr (std::is_same_v<T, cloud::CloudTimestamp>)
                return cloud::formatTimestamp(v.epochMicroseconds);
            else if constexpr (std::is_same_v<T, QByteArray>)
                return QString::fromUtf8(v.toBase64());
            else if constexpr (std::is_same_v<T, cloud::CloudReference>)
                return v.name;
            else if constexpr (std::is_same_v<T, std::monostate>)
                return std::nullopt;
            else
                return QString::fromStdString(CloudValue(v).isSentinel() ? std::string() : CloudValue(v).toJson().dump());
        },
        value->storage());
}

// A stored integer is returned as it is; other types go through their text form, so an integer
// written as text is accepted too.
std::optional<qint64> cloudInteger(const CloudValue* value)
{
    if (!value || value->isNull())
        return std::nullopt;
    if (const auto* n = value->as<qint64>())
        return *n;
    const auto text = cloudText(value);
    if (!text)
        return std::nullopt;
    // Allows a sign and digits only. Text " 42 " gives 42 and "+7" gives 7, while the floating
    // value 3.0 becomes "3.0" and gives nothing.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text->trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern does not limit the length, so 9223372036854775808, one above the 64-bit maximum,
    // matches it and is turned away by this flag.
    bool ok = false;
    const qint64 parsed = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

std::optional<LocalDateTime> cloudTicketTime(const CloudValue* value)
{
    if (!value)
        return std::nullopt;
    // An integer is taken as milliseconds since the epoch; anything else must be a timestamp, so a
    // date written as text gives nothing.
    if (const auto* ms = value->as<qint64>())
        return LocalDateTime::fromEpochMilliseconds(*ms);
    return cloudStrictTime(value);
}

// Unlike cloudTicketTime, this gives nothing for an integer.
std::optional<LocalDateTime> cloudStrictTime(const CloudValue* value)
{
    if (!value)
        return std::nullopt;
    if (const auto* stamp = value->as<cloud::CloudTimestamp>())
        return stamp->local();
    return std::nullopt;
}

bool cloudFlag(const CloudValue* value)
{
    if (!value)
        return false;
    // Only a stored boolean counts: the text "true" and the integer 1 both give false.
    const auto* flag = value->as<bool>();
    return flag && *flag;
}

// The id comes from the caller, since the field map is not searched for one. Texts without a
// fallback stay optional, so a ticket that has no closing reason differs from one whose reason is
// empty.
SupportTicket supportTicketFromMap(const CloudMap& data, const QString& id)
{
    SupportTicket t;
    t.id = id;
    t.subject = ticketDocTextOr(data, "subject", QString());
    t.category = ticketDocTextOr(data, "category", QStringLiteral("geral"));
    t.priority = ticketDocTextOr(data, "priority", QStringLiteral("normal"));
    t.status = ticketDocTextOr(data, "status", QStringLiteral("aberto"));
    t.storeName = ticketDocTextOr(data, "storeName", QString());
    t.createdAt = cloudTicketTime(cloud::findField(data, QStringLiteral("createdAt")));
    t.updatedAt = cloudTicketTime(cloud::findField(data, QStringLiteral("updatedAt")));
    t.lastMessagePreview = ticketDocText(data, "lastMessagePreview");
    t.lastMessageSenderType = ticketDocText(data, "lastMessageSenderType");
    t.unreadByOwner = cloudFlag(cloud::findField(data, QStringLiteral("unreadByOwner")));
    // The text "2" gives 2, but a floating 2.0 is not read as an integer and falls back to 0.
    t.closureCycle = cloudInteger(cloud::findField(data, QStringLiteral("closureCycle"))).value_or(0);
    t.resolutionSummary = ticketDocText(data, "resolutionSummary");
    t.closedReason = ticketDocText(data, "closedReason");
    t.closedAt = cloudTicketTime(cloud::findField(data, QStringLiteral("closedAt")));
    t.latestReopenRequestStatus = ticketDocText(data, "latestReopenRequestStatus");
    return t;
}

SupportTicket supportTicketFromDocument(const cloud::CloudDocument& document)
{
    return supportTicketFromMap(document.fields, document.id());
}

SupportTicketMessage supportTicketMessageFromMap(const CloudMap& data, const QString& id)
{
    SupportTicketMessage m;
    m.id = id;
    // A message that does not name its sender type counts as the user's own.
    m.senderType = ticketDocTextOr(data, "senderType", QStringLiteral("user"));
    m.text = ticketDocTextOr(data, "text", QString());
    m.createdAt = cloudTicketTime(cloud::findField(data, QStringLiteral("createdAt")));
    m.senderLabel = ticketDocText(data, "senderLabel");
    m.ownerReadAt = cloudTicketTime(cloud::findField(data, QStringLiteral("ownerReadAt")));
    m.messageType = ticketDocTextOr(data, "messageType", QStringLiteral("message"));
    return m;
}

SupportTicketMessage supportTicketMessageFromDocument(const cloud::CloudDocument& document)
{
    return supportTicketMessageFromMap(document.fields, document.id());
}

SupportTicketReopenRequest supportTicketReopenRequestFromMap(const CloudMap& data)
{
    SupportTicketReopenRequest r;
    r.status = ticketDocTextOr(data, "status", QStringLiteral("pending"));
    return r;
}

SupportTicketEvaluation supportTicketEvaluationFromMap(const CloudMap& data)
{
    SupportTicketEvaluation e;
    // A missing rating and one such as 4.5 both become 0, the same as a stored 0.
    e.rating = cloudInteger(cloud::findField(data, QStringLiteral("rating"))).value_or(0);
    return e;
}

// No document means no request, whereas a document without a status gives a pending one.
std::optional<SupportTicketReopenRequest> supportTicketReopenRequestFromDocument(const std::optional<cloud::CloudDocument>& document)
{
    if (!document)
        return std::nullopt;
    return supportTicketReopenRequestFromMap(document->fields);
}

// No document gives no evaluation; one without a rating gives an evaluation rated 0, so the two
// cases stay apart.
std::optional<SupportTicketEvaluation> supportTicketEvaluationFromDocument(const std::optional<cloud::CloudDocument>& document)
{
    if (!document)
        return std::nullopt;
    return supportTicketEvaluationFromMap(document->fields);
}

} // namespace mesavo::support
