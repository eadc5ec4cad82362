#pragma once

// The support records read from their stored documents, with the tolerant conversions the support side's
// documents need: nothing here fails on a missing or mistyped field.

#include "cloud/cloud_value.h"
#include "cloud/document_store.h"
#include "models/support_ticket.h"

#include <optional>

namespace mesavo::support {

// The conversions, public for the repository's own reads of a ticket inside a transaction.
// A value's text form: a number 5 reads "5", a floating value keeps its fraction ("2.0"); none for null.
std::optional<QString> cloudText(const cloud::CloudValue* value);
// An integer, or a text (or any other value's text form) that spells one in decimal; a double never does.
std::optional<qint64> cloudInteger(const cloud::CloudValue* value);
// Timestamps, and integers as milliseconds since the epoch (the ticket and message rule).
std::optional<LocalDateTime> cloudTicketTime(const cloud::CloudValue* value);
// Timestamps only (the reopen request and evaluation rule).
std::optional<LocalDateTime> cloudStrictTime(const cloud::CloudValue* value);
// Only the boolean true.
bool cloudFlag(const cloud::CloudValue* value);

SupportTicket supportTicketFromMap(const cloud::CloudMap& data, const QString& id);
SupportTicket supportTicketFromDocument(const cloud::CloudDocument& document);

SupportTicketMessage supportTicketMessageFromMap(const cloud::CloudMap& data, const QString& id);
// The id is the last segment of the document's path.
SupportTicketMessage supportTicketMessageFromDocument(const cloud::CloudDocument& document);

SupportTicketReopenRequest supportTicketReopenRequestFromMap(const cloud::CloudMap& data);
SupportTicketEvaluation supportTicketEvaluationFromMap(const cloud::CloudMap& data);
// None for a document that does not exist.
std::optional<SupportTicketReopenRequest> supportTicketReopenRequestFromDocument(const std::optional<cloud::CloudDocument>& document);
std::optional<SupportTicketEvaluation> supportTicketEvaluationFromDocument(const std::optional<cloud::CloudDocument>& document);

} // namespace mesavo::support
