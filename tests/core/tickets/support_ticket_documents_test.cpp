/*
 * Checks how loosely typed cloud fields become support ticket, message, reopen request and
 * evaluation structs. Tables of field maps go through the FromMap readers and the resulting struct
 * is compared; the FromDocument readers are tried on the id they take from a path and on a missing
 * document. Text and whole numbers are read leniently and fall back to a default, while flags and
 * times need the right kind of value. Nothing here needs a server or a signed-in user.
 */
#include "support/tickets/support_ticket_documents.h"

#include <gtest/gtest.h>

namespace mesavo::support {
namespace {

using cloud::CloudMap;
using cloud::CloudTimestamp;
using cloud::CloudValue;

// 2025-03-07T14:05:09Z
constexpr qint64 kTicketDocsMs = 1741356309000;

// A row asserts just the fields it is about, on a ticket the loop has already converted, so a new
// row needs no values for the rest.
struct TicketReadCase {
    const char* name;
    CloudMap data;
    std::function<void(const SupportTicket&)> check;
};

TEST(SupportTicketDocuments, TicketFieldsReadTolerantly)
{
    // The cycle rows fix the whole-number rule: an integer is kept, text is trimmed and parsed
    // with its sign (" 3 " gives 3, "-2" gives -2), and a double is refused even when it is whole,
    // so 2.0 gives 0 just as 2.5 does. Time fields take integer milliseconds or a timestamp; ISO
    // text and a double leave them empty.
    const std::vector<TicketReadCase> cases = {
        {"only a subject", {{QStringLiteral("subject"), CloudValue("Impressora")}},
         [](const SupportTicket& t) {
             EXPECT_EQ(t.subject, QStringLiteral("Impressora"));
             EXPECT_EQ(t.category, QStringLiteral("geral"));
             EXPECT_EQ(t.priority, QStringLiteral("normal"));
             EXPECT_EQ(t.status, QStringLiteral("aberto"));
             EXPECT_EQ(t.closureCycle, 0);
             EXPECT_FALSE(t.unreadByOwner);
             EXPECT_TRUE(t.isInProgress());
             EXPECT_FALSE(t.isWaitingForOwner());
             EXPECT_FALSE(t.hasNewSupportReply());
             EXPECT_FALSE(t.createdAt);
             EXPECT_FALSE(t.lastMessagePreview);
         }},
        {"a number as text", {{QStringLiteral("subject"), CloudValue(5)}, {QStringLiteral("storeName"), CloudValue(2.0)}},
         [](const SupportTicket& t) {
             // An integer becomes its digits, but a double keeps its fraction, so 2.0 reads as
             // "2.0" and not "2".
             EXPECT_EQ(t.subject, QStringLiteral("5"));
             EXPECT_EQ(t.storeName, QStringLiteral("2.0"));
         }},
        {"null text is the default", {{QStringLiteral("category"), CloudValue(nullptr)}},
         [](const SupportTicket& t) { EXPECT_EQ(t.category, QStringLiteral("geral")); }},
        {"cycle as text", {{QStringLiteral("closureCycle"), CloudValue(" 3 ")}},
         [](const SupportTicket& t) { EXPECT_EQ(t.closureCycle, 3); }},
        {"cycle signed text", {{QStringLiteral("closureCycle"), CloudValue("-2")}},
         [](const SupportTicket& t) { EXPECT_EQ(t.closureCycle, -2); }},
        {"cycle 2.5", {{QStringLiteral("closureCycle"), CloudValue(2.5)}},
         [](const SupportTicket& t) { EXPECT_EQ(t.closureCycle, 0); }},
        {"cycle 2.0 never an integer", {{QStringLiteral("closureCycle"), CloudValue(2.0)}},
         [](const SupportTicket& t) { EXPECT_EQ(t.closureCycle, 0); }},
        {"cycle of words", {{QStringLiteral("closureCycle"), CloudValue("três")}},
         [](const SupportTicket& t) { EXPECT_EQ(t.closureCycle, 0); }},
        {"closed without cycle", {{QStringLiteral("status"), CloudValue("fechado")}},
         [](const SupportTicket& t) {
             EXPECT_TRUE(t.isClosed());
             // A closed ticket with no stored cycle counts as its first closing: closureCycle
             // reads 0 and the effective cycle is raised to 1. A stored 4 is passed on as it is.
             EXPECT_EQ(t.effectiveClosureCycle(), 1);
         }},
        {"closed with cycle 4", {{QStringLiteral("status"), CloudValue("fechado")}, {QStringLiteral("closureCycle"), CloudValue(4)}},
         [](const SupportTicket& t) { EXPECT_EQ(t.effectiveClosureCycle(), 4); }},
        {"open without cycle", {{QStringLiteral("status"), CloudValue("respondido")}},
         [](const SupportTicket& t) {
             // The raise to 1 is for closed tickets; an answered one keeps 0. Both "respondido"
             // and "aguardando_usuario" count as waiting for the owner.
             EXPECT_EQ(t.effectiveClosureCycle(), 0);
             EXPECT_TRUE(t.isWaitingForOwner());
         }},
        {"waiting for the owner", {{QStringLiteral("status"), CloudValue("aguardando_usuario")}},
         [](const SupportTicket& t) { EXPECT_TRUE(t.isWaitingForOwner()); }},
        {"unread as text true",
         {{QStringLiteral("unreadByOwner"), CloudValue("true")}, {QStringLiteral("lastMessageSenderType"), CloudValue("support")}},
         [](const SupportTicket& t) {
             // The flag takes a real boolean; the text "true" and the number 1 both read as false.
             // With the flag down there is no new reply, although support wrote last.
             EXPECT_FALSE(t.unreadByOwner);
             EXPECT_FALSE(t.hasNewSupportReply());
         }},
        {"unread as 1", {{QStringLiteral("unreadByOwner"), CloudValue(1)}},
         [](const SupportTicket& t) { EXPECT_FALSE(t.unreadByOwner); }},
        {"new support reply",
         {{QStringLiteral("unreadByOwner"), CloudValue(true)}, {QStringLiteral("lastMessageSenderType"), CloudValue("support")}},
         [](const SupportTicket& t) { EXPECT_TRUE(t.hasNewSupportReply()); }},
        {"unread but the store wrote last",
         {{QStringLiteral("unreadByOwner"), CloudValue(true)}, {QStringLiteral("lastMessageSenderType"), CloudValue("user")}},
         [](const SupportTicket& t) { EXPECT_FALSE(t.hasNewSupportReply()); }},
        {"created as milliseconds", {{QStringLiteral("createdAt"), CloudValue(kTicketDocsMs)}},
         [](const SupportTicket& t) { EXPECT_EQ(t.createdAt, LocalDateTime::fromEpochMilliseconds(kTicketDocsMs)); }},
        {"updated as timestamp", {{QStringLiteral("updatedAt"), CloudValue(CloudTimestamp{kTicketDocsMs * 1000})}},
         [](const SupportTicket& t) { EXPECT_EQ(t.updatedAt, LocalDateTime::fromEpochMilliseconds(kTicketDocsMs)); }},
        {"created as ISO text", {{QStringLiteral("createdAt"), CloudValue("2025-03-07T14:05:09Z")}},
         [](const SupportTicket& t) { EXPECT_FALSE(t.createdAt); }},
        {"closed at as double", {{QStringLiteral("closedAt"), CloudValue(double(kTicketDocsMs))}},
         [](const SupportTicket& t) { EXPECT_FALSE(t.closedAt); }},
        {"pending reopen", {{QStringLiteral("latestReopenRequestStatus"), CloudValue("pending")}},
         [](const SupportTicket& t) { EXPECT_TRUE(t.hasPendingReopenRequest()); }},
        {"rejected reopen", {{QStringLiteral("latestReopenRequestStatus"), CloudValue("rejected")}},
         [](const SupportTicket& t) { EXPECT_FALSE(t.hasPendingReopenRequest()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id comes in as a separate argument; none of the maps holds one.
        const SupportTicket t = supportTicketFromMap(c.data, QStringLiteral("t1"));
        EXPECT_EQ(t.id, QStringLiteral("t1"));
        c.check(t);
    }
}

// The id is the last part of the path, so "support_users/u1/tickets/abc" gives "abc". No fields
// are set on the document, and it still reads as an open ticket.
TEST(SupportTicketDocuments, TicketDocumentTakesItsId)
{
    cloud::CloudDocument doc;
    doc.path = QStringLiteral("support_users/u1/tickets/abc");
    EXPECT_EQ(supportTicketFromDocument(doc).id, QStringLiteral("abc"));
    EXPECT_EQ(supportTicketFromDocument(doc).status, QStringLiteral("aberto"));
}

struct MessageReadCase {
    const char* name;
    CloudMap data;
    std::function<void(const SupportTicketMessage&)> check;
};

TEST(SupportTicketDocuments, MessageFieldsReadTolerantly)
{
    const std::vector<MessageReadCase> cases = {
        {"empty", {},
         [](const SupportTicketMessage& m) {
             EXPECT_EQ(m.senderType, QStringLiteral("user"));
             EXPECT_EQ(m.text, QString());
             EXPECT_EQ(m.messageType, QStringLiteral("message"));
             EXPECT_FALSE(m.isSystemEvent());
             EXPECT_FALSE(m.isFromSupport());
         }},
        {"system sender", {{QStringLiteral("senderType"), CloudValue("system")}},
         [](const SupportTicketMessage& m) { EXPECT_TRUE(m.isSystemEvent()); }},
        {"own reopen request", {{QStringLiteral("messageType"), CloudValue("reopen_request")}},
         [](const SupportTicketMessage& m) {
             // Either the sender "system" or the type "reopen_request" makes a system event. Here
             // the sender falls back to "user", so the type alone decides.
             EXPECT_TRUE(m.isSystemEvent());
             EXPECT_FALSE(m.isFromSupport());
         }},
        {"from support", {{QStringLiteral("senderType"), CloudValue("support")}, {QStringLiteral("text"), CloudValue(42)}},
         [](const SupportTicketMessage& m) {
             EXPECT_TRUE(m.isFromSupport());
             EXPECT_EQ(m.text, QStringLiteral("42"));
         }},
        {"read as milliseconds", {{QStringLiteral("ownerReadAt"), CloudValue(kTicketDocsMs)}},
         [](const SupportTicketMessage& m) { EXPECT_EQ(m.ownerReadAt, LocalDateTime::fromEpochMilliseconds(kTicketDocsMs)); }},
        {"created as text", {{QStringLiteral("createdAt"), CloudValue("1741356309000")}},
         [](const SupportTicketMessage& m) { EXPECT_FALSE(m.createdAt); }},
        {"label", {{QStringLiteral("senderLabel"), CloudValue("Ana")}},
         [](const SupportTicketMessage& m) { EXPECT_EQ(m.senderLabel, QStringLiteral("Ana")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(supportTicketMessageFromMap(c.data, QStringLiteral("m1")));
    }
    cloud::CloudDocument doc;
    doc.path = QStringLiteral("support_users/u1/tickets/t/messages/m9");
    EXPECT_EQ(supportTicketMessageFromDocument(doc).id, QStringLiteral("m9"));
}

TEST(SupportTicketDocuments, ReopenRequestAndEvaluationRead)
{
    // One map goes to both readers: the reopen request is judged by its status and the evaluation
    // by its rating. A row therefore states both results, even if it sets one field or none.
    struct Case {
        const char* name;
        CloudMap data;
        QString status;
        qint64 rating;
    };
    // Status text is not checked against known values: the boolean true becomes "true". The rating
    // follows the whole-number rule of the ticket cycle, so the text "5" gives 5 and the double
    // 5.0 gives 0.
    const std::vector<Case> cases = {
        {"empty", {}, QStringLiteral("pending"), 0},
        {"given", {{QStringLiteral("status"), CloudValue("rejected")}, {QStringLiteral("rating"), CloudValue(4)}}, QStringLiteral("rejected"), 4},
        {"rating as text", {{QStringLiteral("rating"), CloudValue("5")}}, QStringLiteral("pending"), 5},
        {"rating as double", {{QStringLiteral("rating"), CloudValue(5.0)}}, QStringLiteral("pending"), 0},
        {"status as boolean", {{QStringLiteral("status"), CloudValue(true)}}, QStringLiteral("true"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(supportTicketReopenRequestFromMap(c.data).status, c.status);
        EXPECT_EQ(supportTicketEvaluationFromMap(c.data).rating, c.rating);
    }
    // A missing document stays empty, which callers can tell from a document without fields: that
    // one reads as an evaluation with rating 0.
    EXPECT_FALSE(supportTicketReopenRequestFromDocument(std::nullopt));
    EXPECT_FALSE(supportTicketEvaluationFromDocument(std::nullopt));
    EXPECT_EQ(supportTicketEvaluationFromDocument(cloud::CloudDocument{})->rating, 0);
}

// The strict reader takes a pointer to a value; null means there is nothing to read and gives an
// empty time. The same integer milliseconds that the ticket's createdAt accepts are refused here.
TEST(SupportTicketDocuments, StrictTimesReadOnlyTimestamps)
{
    const CloudValue ms(kTicketDocsMs);
    // CloudTimestamp counts microseconds, hence the factor 1000: 1741356309000 ms becomes
    // 1741356309000000.
    const CloudValue stamp(CloudTimestamp{kTicketDocsMs * 1000});
    EXPECT_FALSE(cloudStrictTime(&ms));
    EXPECT_EQ(cloudStrictTime(&stamp), LocalDateTime::fromEpochMilliseconds(kTicketDocsMs));
    EXPECT_FALSE(cloudStrictTime(nullptr));
}

} // namespace
} // namespace mesavo::support
