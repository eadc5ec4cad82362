/*
 * Runs the support ticket repository against the fixture's fake cloud server. A test seeds
 * documents in Firestore's typed JSON, waits for a repository call, then looks at the stored
 * documents, the request log or the refusal text. Replies, reopen requests and evaluations are
 * judged by the ticket's stored status and, for reopening, its closing cycle; read receipts,
 * watchers and ticket creation are tested for the order and size of what they send or deliver. The
 * fixture signs in a user and saves a store id first, since document paths and ticket creation
 * depend on them.
 */
#include "core/cloud/cloud_test_fixture.h"
#include "support/test_environment.h"

#include "cloud/cloud_errors.h"
#include "cloud/firestore_document_store.h"
#include "cloud/functions_client.h"
#include "state/state_argument_error.h"
#include "state/state_error.h"
#include "state/store/preference_store.h"
#include "support/identity/store_identity_service.h"
#include "support/tickets/support_ticket_repository.h"

#include <QTest>
#include <gtest/gtest.h>

namespace mesavo::support {
namespace {

using Json = nlohmann::ordered_json;
using test::waitOrThrow;
using namespace std::chrono_literals;

// The tests share the signed-in uid, the preference store and the fake server. Documents and log
// entries pile up within a test, so table rows use ticket ids of their own (r1, r2, o1 and so on)
// and request counts start from a cleared log.
class SupportTicketRepositoryTest : public test::CloudFixture {
protected:
    // The refusals are texts of the chosen language.
    test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};

    void SetUp() override
    {
        // The base goes first because the next lines use its app and its sign-in; uid has to be
        // known before ticketPath is used.
        CloudFixture::SetUp();
        app->firestore().setRetryBaseDelay(2ms);
        uid = signInAlice().uid;
        // createTicket reads the store id from here; a later test removes it to see the refusal.
        store.setString(QString::fromLatin1(kStoreIdKey), QStringLiteral("store_abc"));
    }
    SupportTicketRepository repo() { return SupportTicketRepository(*app, store); }
    QString ticketPath(const QString& id = QStringLiteral("t1")) const { return QStringLiteral("support_users/%1/tickets/%2").arg(uid, id); }
    void putTicket(const Json& fields, const QString& id = QStringLiteral("t1")) { server.putDocument(ticketPath(id), fields); }
    // Matches on the plain start of the path, so callers end the prefix with a slash; without it
    // "messages" could also match a longer sibling name.
    std::vector<QString> pathsUnder(const QString& prefix) const
    {
        std::vector<QString> found;
        for (const auto& p : server.documentPaths())
            if (p.startsWith(prefix))
                found.push_back(p);
        return found;
    }
    // A missing field gives a JSON null. Looking up "stringValue" in it yields null again, so the
    // comparison fails as an expectation and does not throw.
    Json field(const QString& path, const QString& name) const { return server.fieldValue(path, name).value_or(Json()); }
    // Turns a refusal into its text so that tables can compare it. Success gives the marker "(no
    // error)"; an exception of another type passes through to the test.
    template <typename F>
    QString stateErrorOf(F&& run)
    {
        try {
            run();
        } catch (const StateError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }

    PreferenceStore store{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
    QString uid;
};

TEST_F(SupportTicketRepositoryTest, ReplyWritesTheMessageAndReopensTheTicket)
{
    struct Case {
        const char* name;
        // Empty means that no ticket is stored, unlike a ticket that has no status.
        std::optional<Json> ticket;
        QString text;
        QString error; // empty: accepted (or nothing written for a blank reply)
        bool writes;
    };
    // A ticket without a status takes replies because it counts as open. A closed ticket and a
    // missing one are refused with the same text, and a blank reply ends without an error and
    // without a message.
    const std::vector<Case> cases = {
        {"answered ticket", Json{{"status", {{"stringValue", "respondido"}}}}, QStringLiteral("  Obrigado!  "), {}, true},
        {"no status reads as open", Json{{"subject", {{"stringValue", "x"}}}}, QStringLiteral("Oi"), {}, true},
        {"blank reply", Json{{"status", {{"stringValue", "aberto"}}}}, QStringLiteral("   "), {}, false},
        {"closed ticket", Json{{"status", {{"stringValue", "fechado"}}}}, QStringLiteral("Oi"), QStringLiteral("Este atendimento foi finalizado."), false},
        {"missing ticket", std::nullopt, QStringLiteral("Oi"), QStringLiteral("Este atendimento foi finalizado."), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("r%1").arg(++n);
        if (c.ticket)
            putTicket(*c.ticket, id);
        const QString error = stateErrorOf([&] { waitOrThrow(repo().replyToTicket(c.text, QStringLiteral("Loja"), id, uid)); });
        EXPECT_EQ(error, c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        const auto messages = pathsUnder(ticketPath(id) + QStringLiteral("/messages/"));
        ASSERT_EQ(messages.size(), c.writes ? 1u : 0u);
        if (!c.writes)
            continue;
        EXPECT_EQ(messages.front().section(QLatin1Char('/'), -1).size(), 20) << "ids from the client";
        const Json message = *server.documentFields(messages.front());
        EXPECT_EQ(message["text"]["stringValue"], c.text.trimmed().toStdString());
        EXPECT_EQ(message["senderType"]["stringValue"], "user");
        EXPECT_EQ(message["messageType"]["stringValue"], "message");
        EXPECT_EQ(message["senderLabel"]["stringValue"], "Loja");
        EXPECT_TRUE(message["createdAt"].contains("timestampValue"));
        // The reply also updates the ticket: an answered one goes from "respondido" back to
        // "aberto", support gets the unread flag and the owner's is cleared.
        EXPECT_EQ(field(ticketPath(id), QStringLiteral("status"))["stringValue"], "aberto");
        EXPECT_EQ(field(ticketPath(id), QStringLiteral("unreadBySupport"))["booleanValue"], true);
        EXPECT_EQ(field(ticketPath(id), QStringLiteral("unreadByOwner"))["booleanValue"], false);
        EXPECT_EQ(field(ticketPath(id), QStringLiteral("lastMessageSenderType"))["stringValue"], "user");
        EXPECT_TRUE(field(ticketPath(id), QStringLiteral("updatedAt")).contains("timestampValue"));
    }
}

TEST_F(SupportTicketRepositoryTest, ReopenRequestFollowsTheClosingItNames)
{
    struct Case {
        const char* name;
        Json ticket;
        // The closing that the caller wants reopened; it has to equal the effective cycle of a
        // ticket that is closed.
        qint64 cycle;
        QString error;
    };
    const Json closed{{"status", {{"stringValue", "fechado"}}}};
    // A closed ticket with no stored cycle is at closing 1, so asking for 1 passes and asking for
    // 2 is refused. The open ticket is refused although its cycle 0 equals the one requested, and
    // a cycle stored as the text "3" matches the number 3.
    const std::vector<Case> cases = {
        {"cycle 1 without stored cycle", closed, 1, {}},
        {"cycle 2 without stored cycle", closed, 2, QStringLiteral("Este atendimento não está disponível para reabertura.")},
        {"open ticket", Json{{"status", {{"stringValue", "aberto"}}}}, 0, QStringLiteral("Este atendimento não está disponível para reabertura.")},
        {"stored cycle as text", Json{{"status", {{"stringValue", "fechado"}}}, {"closureCycle", {{"stringValue", "3"}}}}, 3, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("o%1").arg(++n);
        putTicket(c.ticket, id);
        const QString error = stateErrorOf([&] {
            waitOrThrow(repo().requestReopen(c.cycle, QStringLiteral(" Voltou a falhar "), QStringLiteral("Loja"), id, uid));
        });
        EXPECT_EQ(error, c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        // The document name carries the cycle, so a closing has room for one request and a second
        // one finds it already there.
        const QString request = ticketPath(id) + QStringLiteral("/reopen_requests/cycle_%1").arg(c.cycle);
        EXPECT_EQ(server.documentFields(request).has_value(), c.error.isEmpty());
        if (!c.error.isEmpty())
            continue;
        EXPECT_EQ(field(request, QStringLiteral("reason"))["stringValue"], "Voltou a falhar");
        EXPECT_EQ(field(request, QStringLiteral("status"))["stringValue"], "pending");
        EXPECT_EQ(field(request, QStringLiteral("closureKey"))["stringValue"], QStringLiteral("cycle_%1").arg(c.cycle).toStdString());
        EXPECT_EQ(field(request, QStringLiteral("requestedBy"))["stringValue"], uid.toStdString());
        EXPECT_EQ(field(ticketPath(id), QStringLiteral("status"))["stringValue"], "fechado") << "reopening is the support team's call";
        EXPECT_EQ(field(ticketPath(id), QStringLiteral("latestReopenRequestStatus"))["stringValue"], "pending");
        const auto messages = pathsUnder(ticketPath(id) + QStringLiteral("/messages/"));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(field(messages.front(), QStringLiteral("messageType"))["stringValue"], "reopen_request");
    }
    // Ticket o1 is the first row's, which already holds the request cycle_1.
    EXPECT_EQ(stateErrorOf([&] { waitOrThrow(repo().requestReopen(1, QStringLiteral("de novo"), QStringLiteral("Loja"), QStringLiteral("o1"), uid)); }),
              QStringLiteral("Já existe uma solicitação para este encerramento."));
    // The support team closes it again: the next closing takes a request of its own.
    putTicket(Json{{"status", {{"stringValue", "fechado"}}}, {"closureCycle", {{"integerValue", "2"}}}}, QStringLiteral("o1"));
    // The stored cycle is now 2, so the request is named cycle_2 and the old cycle_1 does not
    // block it.
    EXPECT_NO_THROW(waitOrThrow(repo().requestReopen(2, QStringLiteral("de novo"), QStringLiteral("Loja"), QStringLiteral("o1"), uid)));
    EXPECT_EQ(stateErrorOf([&] { waitOrThrow(repo().requestReopen(1, QStringLiteral("x"), QStringLiteral("L"), QStringLiteral("none"), uid)); }),
              QStringLiteral("Atendimento não encontrado."));
    // A blank reason raises the argument error type, which names the parameter and keeps the value
    // as it was given, with its two spaces, not the trimmed one.
    try {
        waitOrThrow(repo().requestReopen(1, QStringLiteral("  "), QStringLiteral("L"), QStringLiteral("o1"), uid));
        ADD_FAILURE() << "a blank reason is refused";
    } catch (const StateArgumentError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("reason"));
        EXPECT_EQ(e.message(), QStringLiteral("Informe o que não foi resolvido."));
        EXPECT_EQ(e.value().toString(), QStringLiteral("  "));
    }
}

TEST_F(SupportTicketRepositoryTest, TwoReopenRequestsForOneClosingOneWins)
{
    putTicket(Json{{"status", {{"stringValue", "fechado"}}}});
    // QCoro tasks start running when called, so both requests are under way before either is
    // waited for.
    auto first = repo().requestReopen(1, QStringLiteral("primeiro"), QStringLiteral("A"), QStringLiteral("t1"), uid);
    auto second = repo().requestReopen(1, QStringLiteral("segundo"), QStringLiteral("B"), QStringLiteral("t1"), uid);
    std::exception_ptr firstError, secondError;
    bool firstDone = false, secondDone = false;
    // Keeps the outcome in the caller's variables and lets no exception out, so the loser's
    // refusal does not end the test before the other request is done. The lambda captures nothing
    // and takes the task by value, so the coroutine frame depends on nothing outside but the two
    // pointers, whose targets must outlive it.
    const auto track = [](QCoro::Task<void> task, std::exception_ptr* error, bool* done) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    };
    auto a = track(std::move(first), &firstError, &firstDone);
    auto b = track(std::move(second), &secondError, &secondDone);
    QCoro::waitFor(std::move(a));
    QCoro::waitFor(std::move(b));
    ASSERT_TRUE(firstDone && secondDone);
    EXPECT_NE(bool(firstError), bool(secondError)) << "exactly one of the two requests is filed";
    try {
        std::rethrow_exception(firstError ? firstError : secondError);
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já existe uma solicitação para este encerramento."));
    }
    EXPECT_EQ(pathsUnder(ticketPath() + QStringLiteral("/messages/")).size(), 1u) << "the loser wrote no message";
}

TEST_F(SupportTicketRepositoryTest, EvaluationChecksTheRatingBeforeAnyRequest)
{
    // The integer 7 is a marker: a call that set updatedAt would replace it with another value.
    putTicket(Json{{"status", {{"stringValue", "fechado"}}}, {"updatedAt", {{"integerValue", "7"}}}});
    for (int rating : {0, 6}) {
        // Emptied per round, so that any entry afterwards comes from the refused call.
        server.clearLog();
        try {
            waitOrThrow(repo().submitEvaluation(1, QString(), rating, QStringLiteral("t1"), uid));
            ADD_FAILURE() << rating;
        } catch (const StateArgumentError& e) {
            EXPECT_EQ(e.name(), QStringLiteral("rating"));
            EXPECT_TRUE(e.message().contains(QLatin1String("1")) && e.message().contains(QLatin1String("5"))) << e.message().toStdString();
        }
        EXPECT_TRUE(server.requests().empty());
    }
    waitOrThrow(repo().submitEvaluation(1, QStringLiteral(" Rápido "), 5, QStringLiteral("t1"), uid));
    const QString evaluation = ticketPath() + QStringLiteral("/evaluations/cycle_1");
    // Firestore's JSON writes integers as strings, hence "5" in quotes.
    EXPECT_EQ(field(evaluation, QStringLiteral("rating"))["integerValue"], "5");
    EXPECT_EQ(field(evaluation, QStringLiteral("comment"))["stringValue"], "Rápido");
    EXPECT_EQ(field(ticketPath(), QStringLiteral("latestRating"))["integerValue"], "5");
    EXPECT_EQ(field(ticketPath(), QStringLiteral("updatedAt"))["integerValue"], "7") << "a rating does not move the ticket";
    EXPECT_EQ(stateErrorOf([&] { waitOrThrow(repo().submitEvaluation(1, QString(), 4, QStringLiteral("t1"), uid)); }),
              QStringLiteral("Este atendimento já foi avaliado."));
    // No status reads as open, and evaluation is for closed tickets.
    putTicket(Json{{"subject", {{"stringValue", "sem status"}}}}, QStringLiteral("t2"));
    EXPECT_EQ(stateErrorOf([&] { waitOrThrow(repo().submitEvaluation(1, QString(), 4, QStringLiteral("t2"), uid)); }),
              QStringLiteral("Este atendimento não está disponível para avaliação."));
    EXPECT_EQ(stateErrorOf([&] { waitOrThrow(repo().submitEvaluation(1, QString(), 4, QStringLiteral("none"), uid)); }),
              QStringLiteral("Atendimento não encontrado."));
}

// The 401 messages from support are one more than a batch holds, so two commits are due, with 400
// writes and then 1.
TEST_F(SupportTicketRepositoryTest, ReadReceiptsGoInOrderedBatchesOf400)
{
    putTicket(Json{{"status", {{"stringValue", "respondido"}}}});
    QList<SupportTicketMessage> messages;
    for (int i = 0; i < 401; ++i) {
        SupportTicketMessage m;
        // Padded to three digits, m000 to m400, so sorting by name and by number agree and m400 is
        // the last one.
        m.id = QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'));
        m.senderType = QStringLiteral("support");
        server.putDocument(ticketPath() + QStringLiteral("/messages/") + m.id, Json{{"senderType", {{"stringValue", "support"}}}});
        messages << m;
    }
    // Two messages that need no receipt: this one is not marked as from support, and the next
    // already has a read time. The list has 403 entries, of which 401 count.
    SupportTicketMessage own;
    own.id = QStringLiteral("mine");
    SupportTicketMessage seen;
    seen.id = QStringLiteral("seen");
    seen.senderType = QStringLiteral("support");
    seen.ownerReadAt = LocalDateTime::fromEpochMilliseconds(1);
    messages << own << seen;
    EXPECT_EQ(supportMessageIdsNeedingReadReceipt(messages).size(), 401);
    server.clearLog();
    waitOrThrow(repo().markSupportMessagesSeenByOwner(messages, QStringLiteral("t1"), uid));
    std::vector<std::size_t> sizes;
    for (const auto& r : server.requests())
        if (r.path.endsWith(QLatin1String(":commit")))
            sizes.push_back(Json::parse(r.body.toStdString())["writes"].size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{400, 1}));
    // m400 is the single write of the second commit, so its receipt shows that this batch was
    // applied too.
    EXPECT_TRUE(field(ticketPath() + QStringLiteral("/messages/m400"), QStringLiteral("ownerReadAt")).contains("timestampValue"));

    // A failed batch ends it: the first stays written, the second is never sent.
    server.clearLog();
    // Clearing the times makes "seen" need a receipt as well: 402 messages, which is still two
    // batches.
    for (auto& m : messages)
        m.ownerReadAt.reset();
    server.failNext(QStringLiteral(":commit"), 503, R"({"error":{"code":503,"status":"UNAVAILABLE"}})", 1);
    EXPECT_THROW(waitOrThrow(repo().markSupportMessagesSeenByOwner(messages, QStringLiteral("t1"), uid)), cloud::CloudError);
    // The one commit is the failed one: it was not sent again, and no second batch followed.
    EXPECT_EQ(server.countRequests(QStringLiteral(":commit")), 1);
}

// Both calls write into existing documents; a field they do not mention, such as subject or other,
// has to survive.
TEST_F(SupportTicketRepositoryTest, SeenByOwnerAndProfileAreMerges)
{
    putTicket(Json{{"unreadByOwner", {{"booleanValue", true}}}, {"subject", {{"stringValue", "kept"}}}});
    waitOrThrow(repo().markTicketSeenByOwner(QStringLiteral("t1"), uid));
    EXPECT_EQ(field(ticketPath(), QStringLiteral("unreadByOwner"))["booleanValue"], false);
    EXPECT_EQ(field(ticketPath(), QStringLiteral("subject"))["stringValue"], "kept");

    server.putDocument(QStringLiteral("support_users/") + uid, Json{{"other", {{"stringValue", "kept"}}}});
    // The missing display name is passed as nullopt and ends up as an explicit null, not as an
    // absent field.
    waitOrThrow(repo().ensureSupportUserProfile(uid, QStringLiteral("alice@example.com"), std::nullopt, QStringLiteral("Pizzaria"),
                                                LocalDateTime::fromEpochMilliseconds(1000)));
    const QString profile = QStringLiteral("support_users/") + uid;
    EXPECT_EQ(field(profile, QStringLiteral("other"))["stringValue"], "kept");
    EXPECT_TRUE(field(profile, QStringLiteral("displayName")).contains("nullValue"));
    EXPECT_TRUE(field(profile, QStringLiteral("consentAcceptedAt")).contains("timestampValue"));
    EXPECT_TRUE(field(profile, QStringLiteral("lastSeenAt")).contains("timestampValue"));
}

TEST_F(SupportTicketRepositoryTest, TheClientNeverReachesAnotherUsersDocuments)
{
    server.putDocument(QStringLiteral("support_users/someone/tickets/t1"), Json{{"status", {{"stringValue", "aberto"}}}});
    // The refusal is a CloudError, not one of the repository's own texts. Both calls would have
    // set unreadByOwner, so its absence at the end shows that neither write got through.
    EXPECT_THROW(waitOrThrow(repo().markTicketSeenByOwner(QStringLiteral("t1"), QStringLiteral("someone"))), cloud::CloudError);
    EXPECT_THROW(waitOrThrow(repo().replyToTicket(QStringLiteral("x"), QStringLiteral("L"), QStringLiteral("t1"), QStringLiteral("someone"))),
                 cloud::CloudError);
    EXPECT_FALSE(server.fieldValue(QStringLiteral("support_users/someone/tickets/t1"), QStringLiteral("unreadByOwner")));
}

TEST_F(SupportTicketRepositoryTest, WatchersListTicketsNewestFirstAndMessagesOldestFirst)
{
    // Seeded against the expected order: a is older than b, and m2 goes in before m1. Ticket c has
    // no updatedAt, and a Firestore query ordered by a field leaves out documents without it, so
    // two tickets are listed.
    putTicket(Json{{"updatedAt", {{"integerValue", "10"}}}, {"subject", {{"stringValue", "old"}}}}, QStringLiteral("a"));
    putTicket(Json{{"updatedAt", {{"integerValue", "20"}}}, {"subject", {{"stringValue", "new"}}}}, QStringLiteral("b"));
    putTicket(Json{{"subject", {{"stringValue", "never listed"}}}}, QStringLiteral("c"));
    server.putDocument(ticketPath(QStringLiteral("a")) + QStringLiteral("/messages/m2"), Json{{"createdAt", {{"integerValue", "2"}}}});
    server.putDocument(ticketPath(QStringLiteral("a")) + QStringLiteral("/messages/m1"), Json{{"createdAt", {{"integerValue", "1"}}}});
    std::optional<QList<SupportTicket>> tickets;
    std::optional<QList<SupportTicketMessage>> messages;
    // Lists arrive through the callbacks while the event loop runs. The error callbacks do
    // nothing, so a watcher that only fails shows up as the wait below running out after 5
    // seconds.
    auto t = repo().watchTickets(uid, 20ms, [&](QList<SupportTicket> list) { tickets = list; }, [](const cloud::CloudError&) {});
    auto m = repo().watchMessages(uid, QStringLiteral("a"), 20ms, [&](QList<SupportTicketMessage> list) { messages = list; },
                                  [](const cloud::CloudError&) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tickets && messages; }, 5000));
    ASSERT_EQ(tickets->size(), 2);
    EXPECT_EQ(tickets->at(0).id, QStringLiteral("b"));
    EXPECT_EQ(tickets->at(1).id, QStringLiteral("a"));
    ASSERT_EQ(messages->size(), 2);
    EXPECT_EQ(messages->at(0).id, QStringLiteral("m1"));

    // The outer optional says that the callback has run, the inner one whether a request exists.
    // With a single level, "not called yet" and "no request" would look the same.
    std::optional<std::optional<SupportTicketReopenRequest>> reopen;
    auto r = repo().watchReopenRequest(1, QStringLiteral("a"), uid, 20ms,
                                       [&](std::optional<SupportTicketReopenRequest> req) { reopen = req; }, [](const cloud::CloudError&) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopen.has_value(); }, 5000));
    EXPECT_FALSE(*reopen) << "none while the document does not exist";
}

struct CreateCase {
    const char* name;
    int status;
    QByteArray body;
    QString result; // a ticket id, or the error's message
};

TEST_F(SupportTicketRepositoryTest, CreateTicketSendsItsBodyInOrderAndReadsTheAnswer)
{
    // An answer of 200 or 201 must bring an id that can serve as a Firestore document name. A
    // slash, ".." and names like "__x__" are not allowed there, so these rows end like a missing
    // id; the number 42 is taken as text. On an error answer the status in the body is shown, and
    // the HTML body, which has none, gives "server_error".
    const std::vector<CreateCase> cases = {
        {"created", 200, R"({"ticketId":"abc123"})", QStringLiteral("abc123")},
        {"numeric id", 201, R"({"ticketId":42})", QStringLiteral("42")},
        {"refused with status", 403, R"({"status":"store_mismatch"})", QStringLiteral("Não foi possível abrir o ticket: store_mismatch")},
        {"HTML 500", 500, "<html>oops</html>", QStringLiteral("Não foi possível abrir o ticket: server_error")},
        {"no ticket id", 200, "{}", QStringLiteral("O suporte não retornou o ticket criado.")},
        {"empty ticket id", 200, R"({"ticketId":""})", QStringLiteral("O suporte não retornou o ticket criado.")},
        {"slash in id", 200, R"({"ticketId":"a/b"})", QStringLiteral("O suporte não retornou o ticket criado.")},
        {"dot dot", 200, R"({"ticketId":".."})", QStringLiteral("O suporte não retornou o ticket criado.")},
        {"reserved id", 200, R"({"ticketId":"__x__"})", QStringLiteral("O suporte não retornou o ticket criado.")},
        {"not an object", 200, "[1]", QStringLiteral("O suporte não retornou o ticket criado.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setFunction(QStringLiteral("api/create-support-ticket"),
                           [&](const test::FakeCloudRequest&) { return test::FakeFunctionAnswer{c.status, c.body}; });
        QString result;
        try {
            result = waitOrThrow(repo().createTicket(QStringLiteral("1.4.2"), QStringLiteral("impressora"), QStringLiteral(" Não imprime "),
                                                     QStringLiteral("alice@example.com"), QStringLiteral("alta"), QStringLiteral("Pizzaria"),
                                                     QStringLiteral(" Impressora "), uid));
        } catch (const StateError& e) {
            result = e.message();
        }
        EXPECT_EQ(result, c.result);
    }
    server.clearLog();
    server.setFunction(QStringLiteral("api/create-support-ticket"), [](const test::FakeCloudRequest&) {
        return test::FakeFunctionAnswer{200, R"({"ticketId":"t9"})"};
    });
    // The string parameters are app version, category, message, email, priority, store name,
    // subject and uid. They share one type, so swapped arguments compile, and the exact body below
    // is what would reveal it.
    waitOrThrow(repo().createTicket(QStringLiteral("1.4.2"), QStringLiteral("geral"), QStringLiteral("m"), QStringLiteral("alice@example.com"),
                                    QStringLiteral("normal"), QStringLiteral("Pizzaria"), QStringLiteral("s"), uid,
                                    Json{{"menuShare", {{"openedCount", 2}}}}));
    ASSERT_EQ(server.requests().size(), 1u) << "the current token, no refresh";
    const auto& sent = server.requests().front();
    // Compared as raw text, so key order and spacing count as well. storeId is not an argument: it
    // comes from the preference store filled in SetUp.
    EXPECT_EQ(sent.body.toStdString(),
              R"({"storeId":"store_abc","subject":"s","category":"geral","priority":"normal","message":"m","appVersion":"1.4.2",)"
              R"("ownerEmail":"alice@example.com","storeName":"Pizzaria","featureInsights":{"menuShare":{"openedCount":2}}})");
    EXPECT_TRUE(sent.authorization.startsWith("Bearer id-"));
    server.clearLog();
    waitOrThrow(repo().createTicket(QStringLiteral("1"), QStringLiteral("geral"), QStringLiteral("m"), QStringLiteral("e"), QStringLiteral("normal"),
                                    QStringLiteral("P"), QStringLiteral("s"), uid, Json::object()));
    EXPECT_FALSE(server.requests().front().body.contains("featureInsights")) << "an empty map is not sent";
}

TEST_F(SupportTicketRepositoryTest, CreateTicketRefusesBeforeSending)
{
    // Removes entries left by the setup, so the empty log at the end speaks for both refused
    // calls.
    server.clearLog();
    // The uid "other" is not the signed-in user, and that alone is enough to refuse: the store id
    // is still present at this point.
    EXPECT_EQ(stateErrorOf([&] {
                  waitOrThrow(repo().createTicket(QStringLiteral("1"), QStringLiteral("geral"), QStringLiteral("m"), QStringLiteral("e"),
                                                  QStringLiteral("normal"), QStringLiteral("P"), QStringLiteral("s"), QStringLiteral("other")));
              }),
              QStringLiteral("Faça login novamente para abrir um ticket."));
    // From here the user matches and the store id is what is lacking.
    store.remove(QString::fromLatin1(kStoreIdKey));
    EXPECT_EQ(stateErrorOf([&] {
                  waitOrThrow(repo().createTicket(QStringLiteral("1"), QStringLiteral("geral"), QStringLiteral("m"), QStringLiteral("e"),
                                                  QStringLiteral("normal"), QStringLiteral("P"), QStringLiteral("s"), uid));
              }),
              QStringLiteral("Não foi possível identificar a empresa desta conta."));
    EXPECT_FALSE(store.contains(QString::fromLatin1(kStoreIdKey))) << "read, never created";
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace mesavo::support
