/*
 * Runs the document store against the fake server: reads, the three kinds of write, transactions,
 * queries, the sign-in retry and polling listeners. Most tests plant documents directly on the
 * server or read them back from there, so a mistake in the client's own coding can't cancel itself
 * out. Others make the server abort, refuse or drop requests and then count how many arrived.
 * Listener tests run the event loop while they wait, as polls and callbacks happen on it.
 */
#include "core/cloud/cloud_test_fixture.h"
#include "support/test_timing.h"

#include "cloud/firestore_document_store.h"

#include <QRegularExpression>
#include <QTest>

namespace mesavo::cloud {
namespace {

using test::waitOrThrow;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class DocumentStoreTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        // Shortens the pause between retries so that the aborted transactions finish quickly. The
        // app exists only after the base SetUp() has run.
        app->firestore().setRetryBaseDelay(5ms);
    }
    DocumentStore& store() { return app->documents(); }
    std::optional<qint64> integerAt(const QString& path, const QString& field)
    {
        // Looks at the server's own JSON, where integers are decimal strings. A missing field or
        // one of another type gives none, so a counter stored as a double would fail the
        // comparison.
        const auto value = server.fieldValue(path, field);
        if (!value || !value->contains("integerValue"))
            return std::nullopt;
        return std::stoll((*value)["integerValue"].get<std::string>());
    }
};

TEST_F(DocumentStoreTest, GetAnswersNoneForAnAbsentDocument)
{
    // An absent document is an empty result, not an error.
    EXPECT_FALSE(waitOrThrow(store().get(QStringLiteral("support_settings/app_usage_tracking"))));
    server.putDocument(QStringLiteral("support_settings/app_usage_tracking"),
                       Json{{"enabled", {{"booleanValue", true}}}, {"minIntervalMinutes", {{"integerValue", "30"}}}});
    const auto doc = waitOrThrow(store().get(QStringLiteral("support_settings/app_usage_tracking")));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->id(), QStringLiteral("app_usage_tracking"));
    EXPECT_EQ(*doc->field(QStringLiteral("enabled")), CloudValue(true));
    EXPECT_EQ(*doc->field(QStringLiteral("minIntervalMinutes")), CloudValue(qint64(30)));
    // It has two segments, like a valid document path, so a count of segments alone would let it
    // through.
    EXPECT_THROW(waitOrThrow(store().get(QStringLiteral("../etc"))), CloudProtocolError);
}

TEST_F(DocumentStoreTest, MergeWithIncrementsLandsOnBackQuotedNestedPaths)
{
    const QString path = QStringLiteral("app_usage_daily/2025-05-01");
    // A function, so that each write gets a fresh map with its own sentinels.
    const auto counters = [] {
        return CloudMap{{"date", CloudValue("2025-05-01")},
                        {"updated_at", CloudValue::serverTimestamp()},
                        {"totals", CloudMap{{"pings", CloudValue::increment(qint64(1))}}},
                        {"versions", CloudMap{{"1_4_2_45", CloudMap{{"pings", CloudValue::increment(qint64(1))}}}}}};
    };
    server.putDocument(path, Json{{"kept", {{"stringValue", "yes"}}}});
    waitOrThrow(store().commit({DocumentWrite::merge(path, counters())}));
    // The second write must add to the counters: 0 + 1 + 1 = 2. Had the nested maps been replaced,
    // they would stand at 1.
    waitOrThrow(store().commit({DocumentWrite::merge(path, counters())}));
    EXPECT_EQ(integerAt(path, QStringLiteral("versions.`1_4_2_45`.pings")), 2);
    EXPECT_EQ(integerAt(path, QStringLiteral("totals.pings")), 2);
    EXPECT_TRUE(server.fieldValue(path, QStringLiteral("kept"))) << "a merge keeps what it does not name";
    EXPECT_TRUE(server.fieldValue(path, QStringLiteral("updated_at"))->contains("timestampValue"));

    const Json encoded = app->firestore().encodeWrite(DocumentWrite::merge(path, counters()));
    // Only date is a plain value, so it alone is in the mask. Firestore deletes a masked field
    // that has no value in the write, which is why the sentinel paths must stay out.
    EXPECT_EQ(encoded["updateMask"]["fieldPaths"], Json::array({"date"}));
    // Transforms follow the order of the map: updated_at is 0, totals.pings is 1 and the version
    // counter is 2.
    EXPECT_EQ(encoded["updateTransforms"][2]["fieldPath"], "versions.`1_4_2_45`.pings");
}

TEST_F(DocumentStoreTest, SetReplacesAndUpdateNeedsTheDocument)
{
    const QString path = QStringLiteral("things/a");
    server.putDocument(path, Json{{"old", {{"booleanValue", true}}}});
    // Replaces the whole document, so the field old must be gone afterwards.
    waitOrThrow(store().commit({DocumentWrite::set(path, CloudMap{{"n", CloudValue(qint64(1))}})}));
    EXPECT_FALSE(server.fieldValue(path, QStringLiteral("old")));
    // Writes only the path m.x, creating the map m on the way, and leaves n as it was.
    waitOrThrow(store().commit({DocumentWrite::update(path, {{FieldPath::of({"m", "x"}), CloudValue("y")}})}));
    EXPECT_EQ(server.fieldValue(path, QStringLiteral("m.x")), (Json{{"stringValue", "y"}}));
    EXPECT_EQ(integerAt(path, QStringLiteral("n")), 1);
    try {
        waitOrThrow(store().commit({DocumentWrite::update(QStringLiteral("things/missing"), {{FieldPath::of({"n"}), CloudValue(1)}})}));
        ADD_FAILURE() << "update of a missing document should fail";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.status(), QStringLiteral("NOT_FOUND"));
    }
    // All or nothing: a batch with a failing write lands none of it.
    EXPECT_THROW(waitOrThrow(store().commit({DocumentWrite::set(QStringLiteral("things/b"), {}),
                                             DocumentWrite::update(QStringLiteral("things/missing"), {{FieldPath::of({"n"}), CloudValue(1)}})})),
                 CloudError);
    EXPECT_FALSE(server.documentFields(QStringLiteral("things/b")));
}

TEST_F(DocumentStoreTest, TransactionAbortedOnceLandsOnce)
{
    const QString path = QStringLiteral("app_usage_devices/desktop_1");
    // The first commit is aborted, so the whole body runs again in a new transaction: two runs and
    // two begins.
    server.abortNextCommits(1);
    int runs = 0;
    waitOrThrow(store().runTransaction([&](DocumentTransaction& tx) -> QCoro::Task<void> {
        ++runs;
        const auto doc = co_await tx.get(path);
        CloudMap data{{"totals", CloudMap{{"pings", CloudValue::increment(qint64(1))}}}};
        if (!doc)
            data.push_back({"firstSeenAt", CloudValue::serverTimestamp()});
        // Only noted here and sent with the commit. The increment from the aborted run therefore
        // never lands, and pings ends at 1 after two runs.
        tx.merge(path, std::move(data));
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(integerAt(path, QStringLiteral("totals.pings")), 1);
    EXPECT_EQ(server.countRequests(QStringLiteral(":beginTransaction")), 2);
}

TEST_F(DocumentStoreTest, AConflictingWriteMakesTheTransactionRunAgainOnTheNewData)
{
    const QString path = QStringLiteral("counters/c");
    server.putDocument(path, Json{{"n", {{"integerValue", "1"}}}});
    int runs = 0;
    waitOrThrow(store().runTransaction([&](DocumentTransaction& tx) -> QCoro::Task<void> {
        const auto doc = co_await tx.get(path);
        const qint64 n = *doc->field(QStringLiteral("n"))->as<qint64>();
        // Writes behind the transaction's back, between its read and its commit, and only on the
        // first run, so that the second can succeed.
        if (++runs == 1)
            server.putDocument(path, Json{{"n", {{"integerValue", "10"}}}}); // someone else wrote meanwhile
        tx.set(path, CloudMap{{"n", CloudValue(n + 1)}});
    }));
    EXPECT_EQ(runs, 2);
    // The first run read 1 and would have written 2. The second reads 10 and writes 11, so the
    // other writer's value isn't lost.
    EXPECT_EQ(integerAt(path, QStringLiteral("n")), 11);
}

TEST_F(DocumentStoreTest, TransactionFailuresRollBackAndPropagate)
{
    // A type of the test's own, to show that an exception from the body reaches the caller as it
    // was thrown and not wrapped in a cloud error.
    struct OwnError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_THROW(waitOrThrow(store().runTransaction([&](DocumentTransaction& tx) -> QCoro::Task<void> {
                     co_await tx.get(QStringLiteral("a/b"));
                     tx.set(QStringLiteral("a/b"), {});
                     throw OwnError("mine");
                 })),
                 OwnError);
    EXPECT_EQ(server.countRequests(QStringLiteral(":rollback")), 1);
    EXPECT_FALSE(server.documentFields(QStringLiteral("a/b")));

    // Far more aborts than there are attempts, so the retries are sure to run out. The last abort
    // is then what the caller sees.
    server.abortNextCommits(100);
    try {
        waitOrThrow(store().runTransaction([&](DocumentTransaction& tx) -> QCoro::Task<void> {
            tx.set(QStringLiteral("a/b"), {});
            // Without an await in the body, this is what makes the lambda a coroutine.
            co_return;
        }));
        ADD_FAILURE() << "a transaction aborted every time should fail";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.status(), QStringLiteral("ABORTED"));
    }
    // The first transaction above threw before its commit, so all six belong to this one: 1 + 5.
    EXPECT_EQ(server.countRequests(QStringLiteral(":commit")), 6) << "five retries after the first attempt";
}

TEST_F(DocumentStoreTest, QueryOrdersOneCollectionAndSkipsDocumentsWithoutTheField)
{
    server.putDocument(QStringLiteral("support_users/u1/tickets/t1"), Json{{"updatedAt", {{"integerValue", "30"}}}});
    server.putDocument(QStringLiteral("support_users/u1/tickets/t2"), Json{{"updatedAt", {{"integerValue", "10"}}}});
    server.putDocument(QStringLiteral("support_users/u1/tickets/t3"), Json{{"other", {{"integerValue", "1"}}}});
    server.putDocument(QStringLiteral("support_users/u2/tickets/t4"), Json{{"updatedAt", {{"integerValue", "20"}}}});
    server.putDocument(QStringLiteral("support_users/u1/tickets/t1/messages/m1"), Json{{"updatedAt", {{"integerValue", "5"}}}});
    // Asks for u1's tickets in descending order. Of the five documents, t3 has no updatedAt, t4
    // belongs to u2 and m1 sits in a collection below t1, which leaves t1 with 30 before t2 with
    // 10.
    CollectionQuery query{QStringLiteral("support_users/u1"), QStringLiteral("tickets"), FieldPath::of({"updatedAt"}), true};
    const auto docs = waitOrThrow(store().query(query));
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].id(), QStringLiteral("t1"));
    EXPECT_EQ(docs[1].id(), QStringLiteral("t2"));
    query.descending = false;
    EXPECT_EQ(waitOrThrow(store().query(query))[0].id(), QStringLiteral("t2"));
}

TEST_F(DocumentStoreTest, HostileAnswersAreSkippedOrRefused)
{
    const QString root = app->firestore().documentsRoot();
    const auto docJson = [&](const QString& name) {
        return Json{{"document", Json{{"name", name.toStdString()}, {"fields", Json::object()}, {"updateTime", "x"}}}};
    };
    // After the good row come one from another collection, one nested too deep, one whose ID is
    // two dots and one from another project. Each is left out without failing the query.
    const Json answer = Json::array({docJson(root + QStringLiteral("/tickets/good")),
                                     docJson(root + QStringLiteral("/elsewhere/t")),
                                     docJson(root + QStringLiteral("/tickets/a/b/c")),
                                     docJson(root + QStringLiteral("/tickets/..")),
                                     docJson(QStringLiteral("projects/other/databases/(default)/documents/tickets/x"))});
    // With status 200 this plants a body as the next answer to a matching request.
    server.failNext(QStringLiteral(":runQuery"), 200, QByteArray::fromStdString(answer.dump()));
    const auto docs = waitOrThrow(store().query({{}, QStringLiteral("tickets"), FieldPath::of({"n"})}));
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].id(), QStringLiteral("good"));

    // A single read has nothing to skip to, so a bad answer fails it. The bodies are no JSON, a
    // name that isn't a string, and a well-named document whose integer doesn't fit in 64 bits.
    for (const QByteArray& body : {QByteArray("not json"), QByteArray(R"({"name": 3})"),
                                   QByteArray(QByteArray(R"({"name":")") + root.toUtf8() + R"(/a/b","fields":{"x":{"integerValue":"99999999999999999999"}}})")})
    {
        server.failNext(QStringLiteral("/a/b"), 200, body);
        EXPECT_THROW(waitOrThrow(store().get(QStringLiteral("a/b"))), CloudProtocolError) << body.constData();
    }
}

TEST_F(DocumentStoreTest, AnUnauthorizedAnswerRefreshesOnceAndRetries)
{
    signInAlice();
    server.setRequireAuth(true);
    server.expireIdTokens(); // the client still believes its token fresh
    // Keeps the requests made by signing in out of the counts below.
    server.clearLog();
    EXPECT_FALSE(waitOrThrow(store().get(QStringLiteral("a/b"))));
    EXPECT_EQ(server.countRequests(QStringLiteral("/token/v1/token")), 1);
    // One refused attempt and one repeat with the new token. The document doesn't exist, so the
    // empty result is the successful answer.
    EXPECT_EQ(server.countRequests(QStringLiteral("/documents/a/b")), 2);
}

TEST_F(DocumentStoreTest, NewDocumentIdsAreTwentyAlphanumerics)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{20}$"));
    QSet<QString> seen;
    // With 62^20 possible IDs, a repeat among fifty would point to a broken generator and not to
    // chance.
    for (int i = 0; i < 50; ++i) {
        const QString id = DocumentStore::newDocumentId();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50);
}

TEST_F(DocumentStoreTest, ListenerHearsTheFirstAnswerThenOnlyChanges)
{
    const QString path = QStringLiteral("support_users/u1/tickets/t1");
    std::vector<std::optional<CloudDocument>> heard;
    // The returned handle keeps the listener alive and must be held. The vector is declared before
    // it and so outlives the callback that writes to it.
    auto handle = store().listenDocument(path, mesavo::test::scaled(150ms), [&](const auto& doc) { heard.push_back(doc); }, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, mesavo::test::scaled(2000)));
    // Absence is an answer too: the first callback comes even though there is no document.
    EXPECT_FALSE(heard[0]);
    QTest::qWait(mesavo::test::scaled(400)); // polls with nothing changed say nothing
    EXPECT_EQ(heard.size(), 1u);
    // Polls at about 0, 150 and 300 ms fall within the wait, so the silence comes from unchanged
    // answers and not from a lack of polling.
    EXPECT_GE(server.countRequests(path), 3);

    server.putDocument(path, Json{{"status", {{"stringValue", "open"}}}});
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, mesavo::test::scaled(2000)));
    // Looser than the 150 ms interval, to leave room for a slow machine.
    EXPECT_LT(elapsed.elapsed(), mesavo::test::scaled(400)) << "within one interval";
    ASSERT_TRUE(heard[1]);

    handle.reset();
    // Counted after the handle is gone, so any later poll would show up as a difference.
    const int requests = server.countRequests(path);
    QTest::qWait(mesavo::test::scaled(400));
    EXPECT_EQ(server.countRequests(path), requests) << "destroying the handle cancels";
    EXPECT_EQ(app->firestore().pollerCount(), 0);
}

TEST_F(DocumentStoreTest, ListenersShareOnePollerAndSeeOwnWritesAtOnce)
{
    server.putDocument(QStringLiteral("tickets/t1"), Json{{"n", {{"integerValue", "1"}}}});
    std::vector<std::vector<CloudDocument>> heardA, heardB;
    const CollectionQuery query{{}, QStringLiteral("tickets"), FieldPath::of({"n"})};
    // Neither interval can run out during the test, so a second answer can only be caused by the
    // commit below. Equal queries share a poller even when their intervals differ.
    auto a = store().listenQuery(query, 10s, [&](const auto& docs) { heardA.push_back(docs); }, {});
    auto b = store().listenQuery(query, 20s, [&](const auto& docs) { heardB.push_back(docs); }, {});
    EXPECT_EQ(app->firestore().pollerCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heardA.size() == 1 && heardB.size() == 1; }, 2000));
    const int queries = server.countRequests(QStringLiteral(":runQuery"));
    // Leaves room for one fetch per listener at the start.
    EXPECT_LE(queries, 2);

    waitOrThrow(store().commit({DocumentWrite::merge(QStringLiteral("tickets/t2"), CloudMap{{"n", CloudValue(2)}})}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heardA.size() == 2 && heardB.size() == 2; }, 1000)) << "no ten-second wait";
    EXPECT_EQ(heardA[1].size(), 2u);
}

TEST_F(DocumentStoreTest, ARefusalEndsTheListenerWithOneError)
{
    int errors = 0, heard = 0;
    // Refuses a single request. A further poll would find no document and report that, so both the
    // heard count and the request count would give it away.
    server.failNext(QStringLiteral("/documents/a/b"), 403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})");
    auto handle = store().listenDocument(QStringLiteral("a/b"), 100ms, [&](const auto&) { ++heard; },
                                         [&](const CloudError& e) {
                                             ++errors;
                                             EXPECT_EQ(e.status(), QStringLiteral("PERMISSION_DENIED"));
                                         });
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors == 1; }, 2000));
    // Three intervals, enough for another poll if the listener were still running.
    QTest::qWait(300);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(server.countRequests(QStringLiteral("/documents/a/b")), 1);
}

TEST_F(DocumentStoreTest, LaterConnectionFailuresRetrySilently)
{
    int errors = 0;
    std::vector<std::optional<CloudDocument>> heard;
    auto handle = store().listenDocument(QStringLiteral("a/b"), 100ms, [&](const auto& doc) { heard.push_back(doc); },
                                         [&](const CloudError&) { ++errors; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, 2000));
    // Set up only after the first answer, and before the document changes, so the next two polls
    // are lost and the change can be heard from the third at the earliest.
    server.dropNext(QStringLiteral("/documents/a/b"), 2);
    // A document without fields still differs from no document, so this counts as a change.
    server.putDocument(QStringLiteral("a/b"), Json::object());
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 3000));
    EXPECT_EQ(errors, 0);
}

} // namespace
} // namespace mesavo::cloud
