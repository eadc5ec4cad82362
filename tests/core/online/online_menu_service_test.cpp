/*
 * Runs OnlineMenuService against a fake server on this machine and checks the whole exchange:
 * linking the device to a company account, publishing a catalog with its photos, retrying what
 * failed and trading the store profile. A test scripts the server's reply for a path, starts a
 * service, awaits its coroutine with waitOrThrow, then looks at the status text, the stored record
 * and the logged requests. Work that the service goes on with by itself is awaited with
 * waitForOnline. A publication stays in a file until it is accepted or discarded, so several tests
 * dispose one service and start another on the same data.
 */
#include "core/online/online_service_fixture.h"

#include "online/online_catalog.h"
#include "online/online_menu_exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWebSocket>

namespace mesavo::online {
namespace {

using Json = nlohmann::ordered_json;
using test::waitOrThrow;

class OnlineMenuServiceTest : public test::OnlineServiceFixture {
protected:
    // A complete profile: name, phone and address. The blanks around the name are deliberate, as
    // the tests expect it to be sent trimmed.
    void writeProfilePreferences()
    {
        preferences->setString(QStringLiteral("loja_nome"), QStringLiteral("  Cantina São João "));
        preferences->setString(QStringLiteral("loja_fone"), QStringLiteral("(11) 98765-4321"));
        preferences->setString(QStringLiteral("loja_end1"), QStringLiteral("Rua das Flores, 10"));
    }
    // Writes into the fixture's data folder. The local QFile closes on return, so the service can
    // read the photo at once.
    QString assetPhoto(const QString& name, const QByteArray& bytes)
    {
        const QString path = data.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QString sha(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    // Products p1, p2 and so on cost 1, 2 and so on. The ids are the keys that the photo maps of
    // the tests use, and the real exporter builds the document, so it can be compared with the
    // sent body byte for byte.
    static Json smallCatalog(int products)
    {
        QList<Product> list;
        for (int i = 1; i <= products; ++i) {
            Product p;
            p.id = QStringLiteral("p%1").arg(i);
            p.name = QStringLiteral("Produto %1").arg(i);
            p.price = i;
            list << p;
        }
        return exportOnlineCatalog({}, list);
    }
};

TEST_F(OnlineMenuServiceTest, AFirstStartLinksOneIdentityAndKeepsTheReceivedProfile)
{
    // Set before the service links, since linking is what fetches the store. A setupVersion of 1
    // is what makes setupRequired() false; without the member it turns true.
    server.setStore(Json{{"id", "s1"}, {"name", "Loja"}, {"slug", "cantina"}, {"published", false}, {"catalogVersion", 4},
                         {"setupVersion", 1},
                         {"profile", {{"name", " Cantina Nova "}, {"phone", "11 3333-4444"}, {"address", "Av. Brasil, 500"}}}});
    OnlineMenuService& service = linkedService();
    EXPECT_TRUE(service.linked());
    EXPECT_FALSE(service.setupRequired());
    EXPECT_EQ(service.status(), QStringLiteral("Cardápio conectado à conta da empresa."));
    const Json record = storedRecord();
    const QString deviceId = QString::fromStdString(record["deviceId"].get<std::string>());
    // A UUID with hyphens has 36 characters. QUuid's default text has 38 because of its braces,
    // which must not end up in the id.
    EXPECT_EQ(deviceId.size(), 36);
    EXPECT_FALSE(deviceId.contains(QLatin1Char('{')));
    // 64 hexadecimal digits stand for 32 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromStdString(record["token"].get<std::string>())).hasMatch());
    EXPECT_EQ(record["ownerUid"], "owner-1");
    EXPECT_TRUE(record["store"].is_object());
    EXPECT_FALSE(record.contains("legacyToken"));
    // No profile was stored locally, so the received one fills the preferences, with the blanks
    // around the name removed.
    EXPECT_EQ(preferences->getString(QStringLiteral("loja_nome")), QStringLiteral("Cantina Nova"));
    EXPECT_EQ(preferences->getString(QStringLiteral("loja_fone")), QStringLiteral("11 3333-4444"));
    EXPECT_EQ(preferences->getString(QStringLiteral("loja_end1")), QStringLiteral("Av. Brasil, 500"));

    // The link's body, byte for byte: no profile was complete locally.
    const auto links = server.requestsTo(QStringLiteral("open-cardapio-account"));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].body.toStdString(), R"({"deviceId":")" + deviceId.toStdString() + R"(","deviceToken":")"
                                               + record["token"].get<std::string>() + R"(","deviceName":"Mesavo Desktop"})");
    EXPECT_EQ(links[0].header("authorization"), QByteArray("Bearer ") + account.token.toUtf8());
    // The ID token goes only to the functions host, the device token only to the device API.
    for (const auto& request : server.requests()) {
        // A request without the header gives an empty value here and fails the comparison, so each
        // logged request has to carry one of the two tokens.
        const QByteArray auth = request.header("authorization").value_or(QByteArray());
        if (request.path.startsWith(QLatin1String("/device-api/"))) {
            EXPECT_EQ(auth, QByteArray("Bearer " + QByteArray::fromStdString(record["token"].get<std::string>())));
        } else {
            EXPECT_EQ(auth, QByteArray("Bearer " + account.token.toUtf8()));
        }
    }

    // A second service on the same secret store must take up the stored record. Had it made an
    // identity of its own, the server would know two device tokens.
    OnlineMenuService& again = makeService();
    waitOrThrow(again.initialize());
    EXPECT_EQ(again.onlineDeviceId(), deviceId);
    EXPECT_EQ(server.deviceTokens().size(), 1u);
}

TEST_F(OnlineMenuServiceTest, TwoInstancesStartingTogetherEndWithOneIdentity)
{
    test::DelayedSecretStore slowKeyring;
    // The account is signed in before the services exist, so both of them link during
    // initialize().
    account.user = CompanyAccountUser{QStringLiteral("owner-1")};
    OnlineMenuService& runtime = makeService(&slowKeyring);
    OnlineMenuService& storePage = makeService(&slowKeyring);
    // Both starts are launched before either is awaited, so they overlap on one secret store. If
    // each acted on the empty store it finds, there would be two identities and the record would
    // match only one of them.
    auto first = runtime.initialize();
    auto second = storePage.initialize();
    waitOrThrow(std::move(first));
    waitOrThrow(std::move(second));
    // Linking may go on after initialize() has returned; the ids are compared once neither
    // instance is busy.
    ASSERT_TRUE(test::waitForOnline([&] { return !runtime.busy() && !storePage.busy(); }));
    rememberTokens(slowKeyring);
    const QString stored = QString::fromStdString(storedRecord(&slowKeyring)["deviceId"].get<std::string>());
    EXPECT_EQ(runtime.onlineDeviceId(), stored);
    EXPECT_EQ(storePage.onlineDeviceId(), stored);
    // Disposing the page's instance leaves the runtime's and the record alone.
    storePage.dispose();
    EXPECT_TRUE(runtime.linked());
    EXPECT_EQ(storedRecord(&slowKeyring)["deviceId"], stored.toStdString());
}

TEST_F(OnlineMenuServiceTest, WithoutAnAccountNothingIsSent)
{
    // No user is set on the account, so the start ends by asking for one, without a request to
    // either host.
    OnlineMenuService& service = makeService();
    waitOrThrow(service.initialize());
    EXPECT_TRUE(service.accountRequired());
    EXPECT_FALSE(service.linked());
    EXPECT_EQ(service.status(), QStringLiteral("Entre na conta da empresa para acessar o Duzoviza Rirevo."));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OnlineMenuServiceTest, WithoutAServiceAddressRequestsWaitForAConnection)
{
    account.user = CompanyAccountUser{QStringLiteral("owner-1")};
    auto configuration = onlineConfig();
    // Only the device API's address is missing. The request then ends like one that got no answer:
    // retryable, with the text used for a time-out, and not as a refusal.
    configuration.deviceApiBaseUrl.clear();
    OnlineMenuService& service = makeService(nullptr, configuration);
    waitOrThrow(service.initialize());
    rememberTokens(secrets);
    try {
        waitOrThrow(service.orderRequest(QStringLiteral("GET"), QStringLiteral("orders")));
        ADD_FAILURE() << "answered";
    } catch (const OnlineMenuException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Aguardando conexão. O envio pendente foi preservado."));
        EXPECT_TRUE(e.retryable());
    }
}

TEST_F(OnlineMenuServiceTest, RequestsCarryAuthorizationOnlyWithARecordAndContentTypeOnlyWithABody)
{
    // A service without a record has no token to show, so the server must accept requests without
    // one for this first part.
    server.setRequireDeviceToken(false);
    OnlineMenuService& fresh = makeService();
    waitOrThrow(fresh.initialize());
    // The blanks around the name are removed and it is put in lower case, while the inner blank
    // stays: "  Minha Loja " is asked as "minha loja".
    EXPECT_TRUE(waitOrThrow(fresh.isSlugAvailable(QStringLiteral("  Minha Loja "))));
    const auto slugAsks = server.requestsTo(QStringLiteral("slug-availability"));
    ASSERT_EQ(slugAsks.size(), 1u);
    EXPECT_FALSE(slugAsks[0].header("authorization"));
    EXPECT_FALSE(slugAsks[0].header("content-type"));
    EXPECT_EQ(slugAsks[0].query, QStringLiteral("slug=minha loja"));
    EXPECT_EQ(server.requests().back().rawPath, QStringLiteral("/device-api/v1/device/setup/slug-availability"));

    server.setRequireDeviceToken(true);
    OnlineMenuService& service = linkedService();
    // Linking has left requests in the log; the counts below are about the calls that follow.
    server.clearLog();
    EXPECT_TRUE(waitOrThrow(service.unpublish()).completed());
    EXPECT_EQ(service.status(), QStringLiteral("Catálogo retirado da página pública."));
    const auto withdrawal = server.requestsTo(QStringLiteral("unpublish"));
    ASSERT_EQ(withdrawal.size(), 1u);
    // Withdrawing has no body, and the content type is sent only with one. The authorization does
    // not depend on a body.
    EXPECT_FALSE(withdrawal[0].header("content-type"));
    EXPECT_TRUE(withdrawal[0].body.isEmpty());
    EXPECT_TRUE(withdrawal[0].header("authorization"));
    const Json reply = waitOrThrow(service.validateDeliveryAddress(QStringLiteral("  Rua Á, 1 ")));
    EXPECT_EQ(reply["valid"], true);
    const auto validation = server.requestsTo(QStringLiteral("validate-address"));
    ASSERT_EQ(validation.size(), 1u);
    EXPECT_EQ(validation[0].body, QByteArray(R"({"address":"Rua Á, 1"})"));
    EXPECT_EQ(validation[0].header("content-type"), QByteArray("application/json"));
}

// One reply of the server and what the caller should see of it. The expected HTTP status is not a
// column: the loop derives it from the script and the message.
struct OnlineErrorRow {
    const char* name;
    test::FakeOnlineScript script;
    QString message;
    bool retryable;
    std::optional<QString> code;
};

const QString kOnlineTestPhoto = QStringLiteral("Uma foto foi recusada. Use JPEG, PNG ou WebP de até 10 MB e 20 megapixels. "
                                                "Descarte o envio pendente, revise a foto e publique novamente.");
// This text belongs to replies that arrived and were understood as a failure, such as a 403 or a
// 500, whereas the next one is for requests without a usable answer. Both are retryable; the loop
// below relies on their difference to tell whether a status is expected.
const QString kOnlineTestOffline = QStringLiteral("Sem conexão com o Duvozeda Roravov. O envio pendente será tentado novamente.");
const QString kOnlineTestWaiting = QStringLiteral("Aguardando conexão. O envio pendente foi preservado.");
const QString kOnlineTestConflict = QStringLiteral("Há conflito com uma publicação anterior. Descarte o envio pendente e "
                                                   "publique novamente após revisar o catálogo.");

// The body is optional because no body and an empty one are different values. Rows about oddly
// shaped replies pass their exact text.
test::FakeOnlineScript onlineScript(int status, const char* code = "", std::optional<QByteArray> body = std::nullopt)
{
    test::FakeOnlineScript s;
    s.status = status;
    s.code = QString::fromLatin1(code);
    s.body = std::move(body);
    return s;
}

TEST_F(OnlineMenuServiceTest, EveryRowOfTheErrorTable)
{
    test::FakeOnlineScript redirect;
    redirect.redirect = true;
    test::FakeOnlineScript hang;
    hang.hang = true;
    test::FakeOnlineScript drop;
    drop.drop = true;
    // More than one connection is dropped, so a repeat of the same request would meet the same
    // end.
    drop.count = 10;
    // An image code decides at whatever status it comes: 422, 500 and 409 all give the photo text.
    // After that the status decides. A 409 without an error is still a conflict, but one whose
    // code is a number cannot be read and counts as no answer, so it is retryable. The code
    // reaches the caller only for the readable 409; the 403's FORBIDDEN is not passed on.
    const OnlineErrorRow rows[] = {
        {"image invalid at 422", onlineScript(422, "IMAGE_INVALID"), kOnlineTestPhoto, false, std::nullopt},
        {"image hash at 500", onlineScript(500, "IMAGE_HASH_MISMATCH"), kOnlineTestPhoto, false, std::nullopt},
        {"image not ready at 409", onlineScript(409, "IMAGE_NOT_READY"), kOnlineTestPhoto, false, std::nullopt},
        {"415", onlineScript(415), kOnlineTestPhoto, false, std::nullopt},
        {"400", onlineScript(400, "WHATEVER"),
         QStringLiteral("O catálogo foi recusado. Revise nomes, preços e o limite de 3.000 produtos."), false, std::nullopt},
        {"413", onlineScript(413),
         QStringLiteral("O catálogo foi recusado. Revise nomes, preços e o limite de 3.000 produtos."), false, std::nullopt},
        {"401 expired", onlineScript(401, "ACTIVATION_EXPIRED"),
         QStringLiteral("O código expirou. Solicite um novo código de ativação."), false, std::nullopt},
        {"401 other", onlineScript(401, "NOPE"),
         QStringLiteral("Código ou autorização inválidos. Verifique a ativação do dispositivo."), false, std::nullopt},
        {"409 with a code", onlineScript(409, "STORE_SLUG_UNAVAILABLE"), kOnlineTestConflict, false,
         QStringLiteral("STORE_SLUG_UNAVAILABLE")},
        {"409 without error", onlineScript(409, "", QByteArray("{}")), kOnlineTestConflict, false, std::nullopt},
        {"409 whose code is a number", onlineScript(409, "", QByteArray(R"({"error":{"code":7}})")), kOnlineTestWaiting, true,
         std::nullopt},
        {"500 whose error is a text", onlineScript(500, "", QByteArray(R"({"error":"boom"})")), kOnlineTestWaiting, true,
         std::nullopt},
        {"403", onlineScript(403, "FORBIDDEN"), kOnlineTestOffline, true, std::nullopt},
        {"404", onlineScript(404), kOnlineTestOffline, true, std::nullopt},
        {"500 not JSON", onlineScript(500, "", QByteArray("<html>")), kOnlineTestOffline, true, std::nullopt},
        {"302", redirect, kOnlineTestOffline, true, std::nullopt},
        {"time-out", hang, kOnlineTestWaiting, true, std::nullopt},
        {"dropped", drop, kOnlineTestWaiting, true, std::nullopt},
    };
    // One service serves all the rows, so a failed request must leave it able to send the next.
    OnlineMenuService& service = linkedService();
    for (const OnlineErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The script is found by the path alone; the query of the request below is not part of it.
        server.script(QStringLiteral("v1/device/orders"), row.script);
        try {
            waitOrThrow(service.orderRequest(QStringLiteral("GET"), QStringLiteral("orders?since=1")));
            ADD_FAILURE() << "answered";
        } catch (const OnlineMenuException& e) {
            EXPECT_EQ(e.message(), row.message);
            EXPECT_EQ(e.retryable(), row.retryable);
            EXPECT_EQ(e.code(), row.code);
            // The reply's status travels along (a refusal and a lost connection share their text), none without
            // a readable answer.
            const bool answered = row.message != kOnlineTestWaiting;
            EXPECT_EQ(e.httpStatus().has_value(), answered);
            // The redirect script leaves its status unset, so that row is compared with 302 on its
            // own. Seeing the 302 also shows that the redirect was not followed.
            if (answered && !row.script.redirect)
                EXPECT_EQ(e.httpStatus(), row.script.status);
            if (row.script.redirect)
                EXPECT_EQ(e.httpStatus(), 302);
        }
    }
    server.clearScripts();
    // A 2xx reply that is not a JSON object reads as an empty one.
    server.script(QStringLiteral("v1/device/orders"), onlineScript(200, "", QByteArray("[1,2]")));
    EXPECT_EQ(waitOrThrow(service.orderRequest(QStringLiteral("GET"), QStringLiteral("orders"))), Json::object());
    // The log line holds the method, the host, the path and the status, not the query.
    EXPECT_TRUE(test::onlineTestLogLines().contains(QStringLiteral("OnlineMenu HTTP GET 127.0.0.1/device-api/v1/device/orders 200")));
    for (const QString& line : test::onlineTestLogLines())
        EXPECT_FALSE(line.contains(QLatin1String("since="))) << line.toStdString();
}

TEST_F(OnlineMenuServiceTest, AFailingPendingPublicationIsRetriedAfterGrowingDelays)
{
    OnlineMenuService& service = linkedService();
    test::FakeOnlineScript failing = onlineScript(500);
    // Six failures are the publication itself and its first five retries. The sixth retry is the
    // seventh request and succeeds.
    failing.count = 6;
    server.script(QStringLiteral("sync/catalog"), failing);
    const OnlineRunOutcome outcome = waitOrThrow(service.publish(smallCatalog(2), {}));
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.message, kOnlineTestOffline);
    EXPECT_TRUE(service.pending());
    ASSERT_TRUE(test::waitForOnline([&] { return service.armedRetryDelays().size() >= 6 && !service.busy(); }));
    // Each failure arms one delay. It doubles from 5 up to 40; the next doubling would give 80 and
    // is held at 60.
    EXPECT_EQ(service.armedRetryDelays(), (std::vector<int>{5, 10, 20, 40, 60, 60}));
    // The seventh send goes through: the delay is back to 5 and nothing is armed.
    ASSERT_TRUE(test::waitForOnline([&] { return !service.pending() && !service.busy(); }));
    // Success resets the delay, so a later failure would start at 5 again instead of at 60.
    EXPECT_EQ(service.retryDelaySeconds(), 5);
    EXPECT_FALSE(service.retryArmed());
    EXPECT_EQ(service.status(), QStringLiteral("Catálogo publicado. Versão 1."));
    EXPECT_EQ(server.countRequests(QStringLiteral("sync/catalog")), 7);
}

TEST_F(OnlineMenuServiceTest, PublishingSendsOnlyThePhotoTheServiceLacks)
{
    OnlineMenuService& service = linkedService();
    QHash<QString, QString> photos;
    QList<QByteArray> bytes;
    for (int i = 1; i <= 4; ++i) {
        // Length and filler differ for each photo, which gives four different hashes. Equal bytes
        // would be one photo to the service.
        bytes << QByteArray("\xFF\xD8\xFF") + QByteArray(200 + i, char('a' + i));
        photos.insert(QStringLiteral("p%1").arg(i), assetPhoto(QStringLiteral("produto_cardapio_%1.jpg").arg(i), bytes.back()));
    }
    // The server already has the first three photos under their hashes, which leaves p4's as the
    // one to upload.
    for (int i = 0; i < 3; ++i)
        server.holdPhoto(sha(bytes[i]));
    QStringList statuses;
    // Progress shows only in passing in the status text, so each notification is recorded instead
    // of reading the status at the end.
    service.addListener([&] { statuses << service.status(); });
    const OnlineRunOutcome outcome = waitOrThrow(service.publish(smallCatalog(4), photos));
    EXPECT_TRUE(outcome.completed()) << outcome.message.toStdString();
    EXPECT_EQ(server.uploadedHashes(), std::vector<QString>{sha(bytes[3])});
    // The number is the photo's place among all four, not among the missing ones: the single
    // upload is announced as 4 of 4.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Enviando foto 4 de 4…")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Enviando foto 1 de 4…")));
    const auto upload = server.requestsTo(QStringLiteral("/products/"));
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].method, "PUT");
    EXPECT_EQ(upload[0].header("content-type"), QByteArray("image/jpeg"));
    EXPECT_EQ(upload[0].body, bytes[3]);

    // The resolution and the sync bodies, byte for byte.
    const auto resolve = server.requestsTo(QStringLiteral("images/resolve"));
    ASSERT_EQ(resolve.size(), 1u);
    std::string asked = R"({"images":[)";
    // Puts a comma before each entry but the first, so the text matches a compact dump of the
    // list.
    for (int i = 0; i < 4; ++i)
        asked += (i ? "," : "") + (R"({"productId":"p)" + std::to_string(i + 1) + R"(","hash":")" + sha(bytes[i]).toStdString() + R"("})");
    EXPECT_EQ(resolve[0].body.toStdString(), asked + "]}");
    const auto sync = server.requestsTo(QStringLiteral("sync/catalog"));
    ASSERT_EQ(sync.size(), 1u);
    // The request id is made by the service and cannot be foreseen, so it is taken from the sent
    // body; the rest of that body is still compared in full.
    const Json sent = Json::parse(sync[0].body.toStdString());
    Json catalog = smallCatalog(4);
    // Staging adds the hash to each product, also to those whose photo the server already had.
    for (int i = 0; i < 4; ++i)
        catalog["products"][i]["imageHash"] = sha(bytes[i]).toStdString();
    // The expected version is 0 because nothing was published before, and the accepted publication
    // becomes version 1. No initial setup was given, so the body has no such member.
    EXPECT_EQ(sync[0].body.toStdString(), R"({"requestId":")" + sent["requestId"].get<std::string>()
                                              + R"(","expectedVersion":0,"catalog":)" + catalog.dump() + "}");
    // Once the catalog is accepted, both the pending file and the folder of staged photos are
    // removed; left behind, the file would be sent again at the next start.
    EXPECT_FALSE(QFile::exists(service.pendingFilePath()));
    EXPECT_FALSE(QDir(service.imageDirectoryPath()).exists());
    EXPECT_EQ(service.status(), QStringLiteral("Catálogo publicado. Versão 1."));
}

TEST_F(OnlineMenuServiceTest, AReplyLostDuringTheSyncIsSentAgainAfterARestart)
{
    OnlineMenuService& first = linkedService();
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF") + QByteArray(300, 'q');
    const QHash<QString, QString> photos{{QStringLiteral("p1"), assetPhoto(QStringLiteral("produto_cardapio_q.jpg"), jpeg)}};
    test::FakeOnlineScript lost; // the service applies it, the reply never comes
    lost.drop = true;
    lost.afterApplying = true;
    lost.count = 10;
    server.script(QStringLiteral("sync/catalog"), lost);
    // The setup must survive the restart together with the catalog, so it is handed over here and
    // looked for in the second request.
    const Json setup{{"slug", "cantina"}, {"notes", "Açúcar"}};
    EXPECT_TRUE(waitOrThrow(first.publish(smallCatalog(1), photos, setup)).failed());
    EXPECT_EQ(first.status(), kOnlineTestWaiting);
    EXPECT_TRUE(first.pending());
    // Stands for the end of the program: the service stops, its pending file stays on disk.
    first.dispose();
    server.clearScripts();

    // From here on the log holds only what the restarted service sends.
    server.clearLog();
    OnlineMenuService& restarted = makeService();
    waitOrThrow(restarted.initialize());
    // Found at start with a signed-in account too: shown, and sent at once.
    EXPECT_TRUE(restarted.pending());
    ASSERT_TRUE(test::waitForOnline([&] { return !restarted.busy() && !restarted.pending(); }));
    EXPECT_FALSE(QFile::exists(restarted.pendingFilePath()));
    EXPECT_EQ(restarted.status(), QStringLiteral("Catálogo publicado. Versão 1."));
    // The list of uploads was not emptied with the log, so one entry covers both runs, while the
    // count of zero below is about the second run alone.
    EXPECT_TRUE(server.uploadedHashes().size() == 1u) << "the photo went up once, before the lost reply";
    EXPECT_EQ(server.countRequests(QStringLiteral("/images/") + sha(jpeg)), 0);
    const Json earlier = server.lastCatalogSync();
    const auto sync = server.requestsTo(QStringLiteral("sync/catalog"));
    ASSERT_EQ(sync.size(), 1u);
    const Json again = Json::parse(sync[0].body.toStdString());
    // The same request id and expected version mark the second request as a repeat of the first.
    // That is why the menu ends at version 1 and not 2, although the server had already applied
    // it.
    EXPECT_EQ(again["requestId"], earlier["requestId"]);
    EXPECT_EQ(again["expectedVersion"], earlier["expectedVersion"]);
    EXPECT_EQ(again["initialSetup"].dump(), setup.dump());
}

// A publication left by a restart, with an account signed in, used to be invisible: not retried, no retry or
// discard on the screen, and the menu could be withdrawn under it.
TEST_F(OnlineMenuServiceTest, APublicationLeftByARestartIsShownRetriedAndHoldsTheWithdrawal)
{
    OnlineMenuService& first = linkedService();
    test::FakeOnlineScript failing = onlineScript(500);
    // Far more failures than the test can use up, so sending fails until the scripts are cleared.
    failing.count = 100;
    server.script(QStringLiteral("sync/catalog"), failing);
    EXPECT_TRUE(waitOrThrow(first.publish(smallCatalog(1), {})).failed());
    ASSERT_TRUE(first.pending());
    first.dispose();

    online::OnlineServiceConfig slower = onlineConfig();
    // The longer unit leaves room for the checks that have to run between two retries.
    slower.retryUnit = std::chrono::milliseconds(40); // 200 ms, then 400 ms, …
    OnlineMenuService& restarted = makeService(nullptr, slower);
    waitOrThrow(restarted.initialize());
    EXPECT_TRUE(restarted.pending());
    // The start sends the file at once. Waiting for an armed retry means that this first send has
    // failed and the service is idle, so the withdrawal below cannot be turned away for being
    // busy.
    ASSERT_TRUE(test::waitForOnline([&] { return !restarted.busy() && restarted.retryArmed(); }));
    EXPECT_EQ(restarted.status(), kOnlineTestOffline);
    // The same rules as a publication made in this run: no withdrawal under it, growing retries.
    const OnlineRunOutcome withdrawal = waitOrThrow(restarted.unpublish());
    EXPECT_TRUE(withdrawal.failed());
    EXPECT_EQ(withdrawal.message, QStringLiteral("Descarte ou conclua o envio pendente antes de retirar a publicação."));
    // The withdrawal is stopped in the service itself; the server never hears of it.
    EXPECT_EQ(server.countRequests(QStringLiteral("v1/device/unpublish")), 0);
    ASSERT_TRUE(test::waitForOnline([&] { return restarted.armedRetryDelays().size() >= 2; }));
    // Only the first two delays are compared, because more may have been armed by the time the
    // list is read.
    EXPECT_EQ(std::vector<int>(restarted.armedRetryDelays().begin(), restarted.armedRetryDelays().begin() + 2), (std::vector<int>{5, 10}));
    server.clearScripts();
    // Nothing is called here: the retry already armed has to send the publication by itself.
    ASSERT_TRUE(test::waitForOnline([&] { return !restarted.pending() && !restarted.busy(); }));
    EXPECT_EQ(restarted.status(), QStringLiteral("Catálogo publicado. Versão 1."));
    EXPECT_FALSE(restarted.retryArmed());
}

// A link that gets no answer used to end as "Não foi possível preparar o envio…" with nothing to try again.
TEST_F(OnlineMenuServiceTest, AnUnansweredLinkSaysSoAndOffersItsOwnRetry)
{
    account.user = CompanyAccountUser{QStringLiteral("owner-1")};
    // The scripted reply never comes, so a short limit keeps the wait for it brief.
    functions->setTimeout(std::chrono::milliseconds(400));
    test::FakeOnlineScript hang;
    hang.hang = true;
    server.script(QStringLiteral("open-cardapio-account"), hang);
    OnlineMenuService& service = makeService();
    // The unanswered link does not make initialize() raise. It shows in the status text and in the
    // offered retry.
    waitOrThrow(service.initialize());
    EXPECT_FALSE(service.linked());
    EXPECT_TRUE(service.linkRetryOffered());
    EXPECT_EQ(service.status(),
              QStringLiteral("A conta da empresa demorou a responder. Verifique a conexão e tente conectar novamente."));
    // The retry links.
    const OnlineRunOutcome again = waitOrThrow(service.openAccount());
    EXPECT_TRUE(again.completed());
    EXPECT_TRUE(service.linked());
    EXPECT_FALSE(service.linkRetryOffered());
    EXPECT_EQ(service.status(), QStringLiteral("Cardápio conectado à conta da empresa."));
    // A refusal offers no such retry: it is no matter of waiting.
    server.script(QStringLiteral("open-cardapio-account"), onlineScript(403, "", QByteArray(R"({"status":"store_account_mismatch"})")));
    EXPECT_TRUE(waitOrThrow(service.openAccount()).failed());
    EXPECT_FALSE(service.linkRetryOffered());
}

// The store data page's push: a client of its own sends the stored profile, whatever the runtime's is doing,
// and leaves the runtime's pending publication alone.
TEST_F(OnlineMenuServiceTest, TheStoreDataPushSendsTheStoredProfileThroughAClientOfItsOwn)
{
    account.user = CompanyAccountUser{QStringLiteral("owner-1")};
    online::OnlineServiceConfig patient = onlineConfig();
    patient.retryUnit = std::chrono::hours(1); // its retry stays armed through the test
    OnlineMenuService& runtime = makeService(nullptr, patient);
    waitOrThrow(runtime.initialize());
    rememberTokens(secrets);
    test::FakeOnlineScript failing = onlineScript(500);
    failing.count = 100;
    server.script(QStringLiteral("sync/catalog"), failing);
    EXPECT_TRUE(waitOrThrow(runtime.publish(smallCatalog(1), {})).failed());
    ASSERT_TRUE(runtime.pending());

    // Incomplete: nothing is sent.
    preferences->setString(QStringLiteral("loja_nome"), QStringLiteral("C"));
    server.clearLog();
    waitOrThrow(sendStoredBusinessProfile(onlineConfig(), account, secrets, *preferences, *functions));
    // Linking as such is allowed here; what must not be sent is a profile. The loop also passes
    // when there was no request at all.
    for (const auto& request : server.requestsTo(QStringLiteral("open-cardapio-account")))
        EXPECT_FALSE(Json::parse(request.body.toStdString()).contains("profile"));

    writeProfilePreferences();
    waitOrThrow(sendStoredBusinessProfile(onlineConfig(), account, secrets, *preferences, *functions));
    ASSERT_TRUE(server.store().contains("profile"));
    EXPECT_EQ(server.store()["profile"]["name"], "Cantina São João");
    EXPECT_EQ(server.store()["profile"]["phone"], "(11) 98765-4321");
    // The log was cleared after the runtime's own attempt, so zero means that the second client
    // did not take up the catalog it could find on disk.
    EXPECT_EQ(server.countRequests(QStringLiteral("sync/catalog")), 0) << "the pending publication is the runtime's";
    EXPECT_TRUE(runtime.pending());
    EXPECT_EQ(storedRecord()["deviceId"], Json(runtime.onlineDeviceId().toStdString())) << "one identity for both";
}

TEST_F(OnlineMenuServiceTest, AChangedOrMissingStagedPhotoEndsWithoutARetry)
{
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF") + QByteArray(300, 'z');
    struct Case {
        const char* name;
        bool remove;
        QString message;
    };
    // Either the staged file is gone, or it no longer has the content that its name, the hash,
    // stands for. Trying again cures neither, so no further retry may be armed.
    const Case cases[] = {
        {"missing", true, QStringLiteral("Foto pendente ausente. Descarte o envio e publique novamente.")},
        {"changed", false, QStringLiteral("Foto pendente alterada. Descarte o envio e publique novamente.")},
    };
    OnlineMenuService& service = linkedService();
    const QHash<QString, QString> photos{{QStringLiteral("p1"), assetPhoto(QStringLiteral("produto_cardapio_z.jpg"), jpeg)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Discarding completes also when nothing is pending, as in the first round. In the second
        // it removes what the first left behind, so each case starts from its own staged photo.
        EXPECT_TRUE(waitOrThrow(service.discardPending()).completed());
        // The upload fails, so the service still lacks the photo when the send is tried again.
        server.script(QStringLiteral("/images/"), onlineScript(503), "PUT");
        EXPECT_TRUE(waitOrThrow(service.publish(smallCatalog(1), photos)).failed());
        // A 503 can be retried, so the publication and its staged photo are kept, which gives the
        // test a file to remove or change.
        ASSERT_TRUE(service.retryArmed());
        const QString staged = QDir(service.imageDirectoryPath()).filePath(sha(jpeg));
        if (c.remove) {
            ASSERT_TRUE(QFile::remove(staged));
        } else {
            QFile file(staged);
            ASSERT_TRUE(file.open(QIODevice::Append));
            // One extra byte is enough to change the hash. The file closes at the end of this
            // block, before the send is tried again.
            file.write("x");
        }
        server.clearLog();
        // Taken before the retry, so that the comparison at the end shows whether this failure
        // armed another.
        const std::size_t armed = service.armedRetryDelays().size();
        const OnlineRunOutcome outcome = waitOrThrow(service.retryPending());
        if (outcome.refused()) // the armed retry got there first
            ASSERT_TRUE(test::waitForOnline([&] { return !service.busy(); }));
        else
            EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(service.status(), c.message);
        EXPECT_EQ(server.countRequests(QStringLiteral("/images/") + sha(jpeg)), 0);
        // Neither the photo nor the catalog goes out: a catalog naming a photo the server lacks
        // must not be published.
        EXPECT_EQ(server.countRequests(QStringLiteral("sync/catalog")), 0);
        // The publication stays pending, since only the user can settle it by discarding.
        EXPECT_TRUE(service.pending());
        EXPECT_EQ(service.armedRetryDelays().size(), armed) << "no retry for this failure";
    }
}

TEST_F(OnlineMenuServiceTest, AnAccountSwitchDropsTheForeignRecord)
{
    OnlineMenuService& service = linkedService();
    server.script(QStringLiteral("sync/catalog"), onlineScript(500));
    EXPECT_TRUE(waitOrThrow(service.publish(smallCatalog(1), {})).failed());
    ASSERT_TRUE(service.pending());
    const QString oldId = service.onlineDeviceId();
    // Linking the second account is made to fail, so the cleared state below comes from dropping
    // the first account's record and not from a successful link.
    server.script(QStringLiteral("open-cardapio-account"), onlineScript(500, "", QByteArray(R"({"status":"INTERNAL"})")));
    account.signIn(QStringLiteral("owner-2"));
    // No method of the service is called: it follows the account's change itself. A different
    // device id shows that the old identity was given up.
    ASSERT_TRUE(test::waitForOnline([&] { return !service.busy() && service.onlineDeviceId() != oldId; }));
    EXPECT_FALSE(service.pending());
    EXPECT_FALSE(service.retryArmed());
    EXPECT_EQ(service.store(), std::nullopt);
    EXPECT_FALSE(service.linked());
    EXPECT_EQ(service.status(), QStringLiteral("Não foi possível acessar o Cardápio agora. Tente novamente."));
    rememberTokens(secrets);
    // The new identity is stored with its owner even though its link failed.
    EXPECT_EQ(storedRecord()["ownerUid"], "owner-2");
}

TEST_F(OnlineMenuServiceTest, ASecondPublishWhileOneRunsIsRefused)
{
    OnlineMenuService& service = linkedService();
    test::FakeOnlineScript slow;
    slow.hang = true;
    server.script(QStringLiteral("sync/catalog"), slow);
    auto running = service.publish(smallCatalog(1), {});
    // Once the request has reached the server, the first publication is certainly running, and the
    // second cannot slip in before it.
    ASSERT_TRUE(test::waitForOnline([&] { return server.countRequests(QStringLiteral("sync/catalog")) == 1; }));
    const QString status = service.status();
    const OnlineRunOutcome second = waitOrThrow(service.publish(smallCatalog(2), {}));
    // Refused is not the same as failed: the call was turned away without being tried, and the
    // status text of the running publication stays as it was.
    EXPECT_TRUE(second.refused());
    EXPECT_EQ(service.status(), status);
    EXPECT_FALSE(waitOrThrow(service.changePublicLink(QStringLiteral("x"))));
    EXPECT_EQ(server.countRequests(QStringLiteral("sync/catalog")), 1);
    EXPECT_EQ(server.countRequests(QStringLiteral("public-link")), 0);
    // The held request runs into its time limit and ends as a failure. It is awaited so that no
    // coroutine is still running when the test ends.
    EXPECT_TRUE(waitOrThrow(std::move(running)).failed());
}

TEST_F(OnlineMenuServiceTest, ProfileImagesAtTheirLimits)
{
    struct Case {
        const char* key;     // the preference of the local file
        const char* member;  // its member in the profile
        qint64 size;
        bool kept;
    };
    // The limits are inclusive and count the bytes of the image itself: a logo of 500000 bytes and
    // a cover of 1500000 are kept, and one byte more drops them.
    const Case cases[] = {
        {"loja_logo_path", "logoData", 500000, true},
        {"loja_logo_path", "logoData", 500001, false},
        {"loja_cover_path", "coverImageData", 1500000, true},
        {"loja_cover_path", "coverImageData", 1500001, false},
    };
    OnlineMenuService& service = linkedService();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.size));
        // Sent: the local file is read up to its limit.
        writeProfilePreferences();
        // Eight bytes of PNG signature and size - 8 of filler give exactly the size of the case.
        const QByteArray image = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(c.size - 8, 'i');
        const QString local = assetPhoto(QStringLiteral("loja_logo_x.PNG"), image);
        // Both keys are cleared, so an image from an earlier case cannot join this one.
        preferences->remove(QStringLiteral("loja_logo_path"));
        preferences->remove(QStringLiteral("loja_cover_path"));
        preferences->setString(QString::fromLatin1(c.key), local);
        server.clearLog();
        waitOrThrow(service.syncBusinessProfileFromPreferences());
        const auto links = server.requestsTo(QStringLiteral("open-cardapio-account"));
        ASSERT_EQ(links.size(), 1u);
        const Json profile = Json::parse(links[0].body.toStdString())["profile"];
        EXPECT_EQ(profile["name"], "Cantina São João");
        EXPECT_EQ(profile["phone"], "(11) 98765-4321");
        // An image above the limit is left out alone; the name and the phone still go.
        EXPECT_EQ(profile.contains(c.member), c.kept);
        if (c.kept) {
            EXPECT_EQ(profile[c.member], "data:image/png;base64," + image.toBase64().toStdString());
        }

        // Received: the decoded size decides. No local profile is sent this time.
        preferences->remove(QString::fromLatin1(c.key));
        // Without a name the local profile is incomplete and is not sent. Sending it would replace
        // the profile that is put on the server below.
        preferences->remove(QStringLiteral("loja_nome"));
        Json store = server.store();
        // The data URL says JPEG while the bytes begin like a PNG. The saved file is expected to
        // end in .jpg, so the declared type names it, not the content.
        store["profile"] = Json{{"name", "Cantina"}, {"phone", "1133334444"}, {"address", "Rua Longa, 1"},
                                {c.member, "data:image/jpeg;base64," + image.toBase64().toStdString()}};
        server.setStore(store);
        EXPECT_TRUE(waitOrThrow(service.openAccount()).completed());
        const auto saved = preferences->getString(QString::fromLatin1(c.key));
        EXPECT_EQ(saved.has_value(), c.kept);
        if (saved) {
            // The first letter tells logoData from coverImageData and so picks the expected file
            // name.
            EXPECT_TRUE(saved->endsWith(QLatin1String(c.member[0] == 'l' ? "online-menu/company-logo.jpg" : "online-menu/company-cover.jpg")));
            QFile file(*saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), image);
        }
    }
}

TEST_F(OnlineMenuServiceTest, ReceivedImagesAreDecodedStrictly)
{
    OnlineMenuService& service = linkedService();
    Json store = server.store();
    // The asterisk is not in the Base64 alphabet. Qt's default decoding skips such characters and
    // would return bytes, so the logo must be decoded strictly. The cover is a plain address, not
    // a data URL, and is not fetched.
    store["profile"] = Json{{"name", "Cantina"}, {"phone", "1133334444"}, {"address", "Rua Longa, 1"},
                            {"logoData", "data:image/png;base64,iVBO*w0KGgo="},
                            {"coverImageData", "https://elsewhere.invalid/cover.png"}};
    server.setStore(store);
    EXPECT_TRUE(waitOrThrow(service.openAccount()).completed());
    EXPECT_FALSE(preferences->getString(QStringLiteral("loja_logo_path")));
    EXPECT_FALSE(preferences->getString(QStringLiteral("loja_cover_path")));
    // A bad image costs only itself: the account still opens and the name is saved.
    EXPECT_EQ(preferences->getString(QStringLiteral("loja_nome")), QStringLiteral("Cantina"));
}

TEST_F(OnlineMenuServiceTest, AccountReplyStatusesSetTheirMessages)
{
    struct Case {
        const char* status;
        QString message;
        bool profileRequired;
    };
    // The status in the reply's body picks the message, since the HTTP status is 403 for all four.
    // One that is not known gets the general text.
    const Case cases[] = {
        {"store_account_mismatch", QStringLiteral("Esta loja não pertence à conta conectada. Atualize o acesso."), false},
        {"BUSINESS_PROFILE_REQUIRED", QStringLiteral("Complete os dados da empresa para continuar."), true},
        {"COMMERCIAL_OWNER_ALREADY_LINKED", QStringLiteral("Esta loja já pertence a outra conta. Entre na conta correta."), false},
        {"OTHER", QStringLiteral("Não foi possível acessar o Cardápio agora. Tente novamente."), false},
    };
    OnlineMenuService& service = linkedService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.script(QStringLiteral("open-cardapio-account"),
                      onlineScript(403, "", QByteArray::fromStdString(Json{{"status", c.status}}.dump())));
        const OnlineRunOutcome outcome = waitOrThrow(service.openAccount());
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.code, QString::fromLatin1(c.status));
        EXPECT_EQ(service.status(), c.message);
        // The row after the one that asks for the profile expects false again, so the flag has to
        // be reset by a later reply.
        EXPECT_EQ(service.profileRequired(), c.profileRequired);
        EXPECT_TRUE(service.linked()) << "the same owner keeps its store";
    }
}

TEST_F(OnlineMenuServiceTest, ARecordWithoutOwnerCarriesItsTokenOver)
{
    // The record of an earlier activation, from before accounts owned devices.
    const Json legacy{{"deviceId", "3f1c8e7a-0000-4000-8000-000000000001"},
                      {"token", std::string(64, 'a')},
                      {"store", {{"id", "s0"}, {"slug", "velha"}, {"catalogVersion", 1}, {"setupVersion", 1}}}};
    // Written before the service starts, so the start finds this record and does not make a new
    // identity.
    waitOrThrow(secrets.write(OnlineDeviceRecordStore::key(), QString::fromStdString(legacy.dump())));
    seenTokens << QString(64, QLatin1Char('a'));
    OnlineMenuService& service = linkedService();
    const auto links = server.requestsTo(QStringLiteral("open-cardapio-account"));
    ASSERT_EQ(links.size(), 1u);
    // The old token is sent twice: as the device's token, which it goes on being, and as the
    // legacy token that carries the former activation over to the account.
    EXPECT_EQ(links[0].body.toStdString(),
              R"({"deviceId":"3f1c8e7a-0000-4000-8000-000000000001","deviceToken":")" + std::string(64, 'a')
                  + R"(","deviceName":"Mesavo Desktop","legacyToken":")" + std::string(64, 'a') + R"("})");
    const Json record = storedRecord();
    EXPECT_EQ(record["ownerUid"], "owner-1");
    // The legacy token serves for this one link. The record then has an owner and does not keep
    // it.
    EXPECT_FALSE(record.contains("legacyToken"));
    EXPECT_TRUE(service.linked());
}

TEST_F(OnlineMenuServiceTest, AStartWithoutAccountSendsThePendingFileOfARecordWithoutOwner)
{
    const Json store{{"id", "s0"}, {"slug", "velha"}, {"catalogVersion", 3}, {"setupVersion", 1}};
    const Json record{{"deviceId", "3f1c8e7a-0000-4000-8000-000000000002"}, {"token", std::string(64, 'b')}, {"store", store}};
    // The pending file is looked up by device id, so the record has to hold the same id as the
    // file name below.
    waitOrThrow(secrets.write(OnlineDeviceRecordStore::key(), QString::fromStdString(record.dump())));
    seenTokens << QString(64, QLatin1Char('b'));
    // The server never issued this token through a link, so it must not insist on one it knows.
    server.setRequireDeviceToken(false);
    server.setStore(store);
    const QString folder = data.filePath(QStringLiteral("online-menu"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile pendingFile(QDir(folder).filePath(QStringLiteral("3f1c8e7a-0000-4000-8000-000000000002.json")));
    ASSERT_TRUE(pendingFile.open(QIODevice::WriteOnly));
    // Version 3 matches the store's catalog version, so the publication is accepted and becomes
    // version 4.
    pendingFile.write(R"({"requestId":"r-1","expectedVersion":3,"catalog":{"categories":[],"products":[]},"images":[]})");
    pendingFile.close();

    OnlineMenuService& service = makeService();
    waitOrThrow(service.initialize());
    // The file is sent although no account is signed in: the record has no owner, and its own
    // token is enough for the device API.
    EXPECT_TRUE(service.pending()) << "the file is found at start";
    EXPECT_TRUE(service.accountRequired());
    ASSERT_TRUE(test::waitForOnline([&] { return !service.busy() && !service.pending(); }));
    EXPECT_EQ(service.status(), QStringLiteral("Catálogo publicado. Versão 4."));
    // The list of images belongs to the file only and is left out of the sent body.
    EXPECT_EQ(server.lastCatalogSync().dump(), R"({"requestId":"r-1","expectedVersion":3,"catalog":{"categories":[],"products":[]}})");
    EXPECT_FALSE(pendingFile.exists());
    EXPECT_EQ(storedRecord()["token"], std::string(64, 'b')) << "a record without owner stays";
}

TEST_F(OnlineMenuServiceTest, ADamagedRecordEndsTheStartAndStays)
{
    // The first text is not JSON at all. The second parses, but its store is a text where an
    // object is expected.
    const QString texts[] = {QStringLiteral("{not json"),
                             QStringLiteral(R"({"deviceId":"d","token":"t","ownerUid":"owner-1","store":"s"})")};
    account.user = CompanyAccountUser{QStringLiteral("owner-1")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        waitOrThrow(secrets.write(OnlineDeviceRecordStore::key(), text));
        OnlineMenuService& service = makeService();
        waitOrThrow(service.initialize());
        EXPECT_EQ(service.status(), QStringLiteral("Não foi possível abrir as configurações do Duvozeda Roravov."));
        // The record is left exactly as it was. Writing a fresh one over it would lose the
        // device's identity for good.
        EXPECT_EQ(waitOrThrow(secrets.read(OnlineDeviceRecordStore::key())), text);
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(OnlineMenuServiceTest, ABrokenPendingFileFailsEverySendUntilDiscarded)
{
    OnlineMenuService& service = linkedService();
    // The general text for a run that fails before anything can be sent; a file that does not
    // parse ends here.
    const QString kRunFailed =
        QStringLiteral("Não foi possível preparar o envio. O catálogo local foi preservado; tente publicar novamente.");
    struct Case {
        const char* name;
        QByteArray content;
        QString message;
    };
    // The hash names a file in the staging folder and a part of the upload path, so it must have
    // the form of a hash before it is used for either.
    const Case cases[] = {
        {"not JSON", "{\"requestId\":", kRunFailed},
        {"malformed hash", R"({"requestId":"r","expectedVersion":0,"catalog":{},"images":[{"productId":"p","hash":"../../x","mime":"image/png"}]})",
         QStringLiteral("Envio de foto inválido. Descarte e publique novamente.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(service.pendingFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        server.clearLog();
        // The catalog given here is sound, but the broken file already in place decides the
        // outcome, and neither is sent.
        const OnlineRunOutcome outcome = waitOrThrow(service.publish(smallCatalog(1), {}));
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(service.status(), c.message);
        EXPECT_EQ(server.countRequests(QStringLiteral("sync/catalog")), 0);
        EXPECT_EQ(server.countRequests(QStringLiteral("/products/")), 0);
        // Discarding must work on a file that cannot be read, since it is the only way out of this
        // state.
        EXPECT_TRUE(waitOrThrow(service.discardPending()).completed());
        EXPECT_EQ(service.status(), QStringLiteral("Envio pendente descartado. Seu catálogo local continua salvo."));
        EXPECT_FALSE(QFile::exists(service.pendingFilePath()));
        EXPECT_FALSE(service.pending());
    }
}

TEST_F(OnlineMenuServiceTest, AProductIdIsOneSegmentOfTheUploadPath)
{
    OnlineMenuService& service = linkedService();
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(50, 'n');
    Product product;
    // Holds a slash, a blank, a letter outside ASCII and a question mark. Left as they are, the
    // slash would split the path and the question mark would begin a query.
    product.id = QStringLiteral("a/b ç?");
    product.name = QStringLiteral("Esquisito");
    product.price = 1;
    const Json catalog = exportOnlineCatalog({}, {product});
    const OnlineRunOutcome outcome = waitOrThrow(service.publish(
        catalog, {{product.id, assetPhoto(QStringLiteral("produto_cardapio_odd.png"), png)}}));
    EXPECT_TRUE(outcome.completed()) << outcome.message.toStdString();
    const auto upload = server.requestsTo(QStringLiteral("/products/"));
    ASSERT_EQ(upload.size(), 1u);
    // The whole id becomes one segment: the slash turns into %2F, the blank into %20, the two
    // UTF-8 bytes of ç into %C3%A7 and the question mark into %3F.
    EXPECT_EQ(upload[0].rawPath, QStringLiteral("/device-api/v1/device/products/a%2Fb%20%C3%A7%3F/images/") + sha(png));
    EXPECT_EQ(upload[0].header("content-type"), QByteArray("image/png"));
}

TEST_F(OnlineMenuServiceTest, PublicLinkChangesAndAddresses)
{
    OnlineMenuService& service = linkedService();
    // The link is trimmed and put in lower case before it is sent, so "  Cantina-Nova " is asked
    // as "cantina-nova".
    EXPECT_TRUE(waitOrThrow(service.changePublicLink(QStringLiteral("  Cantina-Nova "))));
    const auto asks = server.requestsTo(QStringLiteral("public-link"));
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].body, QByteArray(R"({"slug":"cantina-nova"})"));
    EXPECT_EQ(service.status(), QStringLiteral("Link público atualizado. O endereço anterior continuará funcionando."));
    // The new link is written to the stored record too, so it is still known after a restart.
    EXPECT_EQ(storedRecord()["store"]["slug"], "cantina-nova");
    EXPECT_EQ(service.publicUrl(), test::FakeOnlineServer::publicMenuBaseUrl() + QStringLiteral("cantina-nova"));
    // Asking for the link already in use counts as success and differs only in the status text.
    EXPECT_TRUE(waitOrThrow(service.changePublicLink(QStringLiteral("cantina-nova"))));
    EXPECT_EQ(service.status(), QStringLiteral("O link público já usava este endereço."));
    server.takeSlug(QStringLiteral("ocupada"));
    // A link that is taken gives false and the conflict text. Nothing is raised to the caller.
    EXPECT_FALSE(waitOrThrow(service.changePublicLink(QStringLiteral("ocupada"))));
    EXPECT_EQ(service.status(), kOnlineTestConflict);
    EXPECT_EQ(service.urlForSlug(QStringLiteral(" Abc ")), test::FakeOnlineServer::publicMenuBaseUrl() + QStringLiteral("abc"));
    Json store = server.store();
    // Without this member the store counts as not set up. Its public address is then withheld,
    // although the store still has a slug.
    store.erase("setupVersion");
    server.setStore(store);
    EXPECT_TRUE(waitOrThrow(service.openAccount()).completed());
    EXPECT_TRUE(service.setupRequired());
    EXPECT_EQ(service.publicUrl(), std::nullopt);
}

TEST_F(OnlineMenuServiceTest, TheEventSocketCarriesOnlyTheBearer)
{
    OnlineMenuService& service = linkedService();
    std::unique_ptr<QWebSocket> socket = waitOrThrow(service.connectOrderEvents());
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
    // The client can see the connection as open before the server has counted it, so the server's
    // side is awaited too.
    ASSERT_TRUE(test::waitForOnline([&] { return server.socketCount() == 1; }));
    const auto handshake = server.lastSocketRequest();
    ASSERT_TRUE(handshake);
    EXPECT_EQ(handshake->path, QStringLiteral("/device-api/v1/device/events"));
    EXPECT_EQ(handshake->header("authorization"),
              "Bearer " + QByteArray::fromStdString(storedRecord()["token"].get<std::string>()));
    QString received;
    // The handler is connected before the event is pushed; a message arriving earlier would be
    // lost.
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [&](const QString& text) { received = text; });
    server.pushEvent(QStringLiteral(R"({"type":"order.created"})"));
    ASSERT_TRUE(test::waitForOnline([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringLiteral(R"({"type":"order.created"})"));
}

TEST_F(OnlineMenuServiceTest, DisposedServicesRefuseAndStaySilent)
{
    OnlineMenuService& service = linkedService();
    int notified = 0;
    service.addListener([&] { ++notified; });
    test::FakeOnlineScript slow;
    slow.hang = true;
    server.script(QStringLiteral("v1/device/me"), slow);
    auto running = service.openAccount();
    // The first request to this path came from linking, so a count of two means that the held one
    // is on its way and openAccount() is suspended in it.
    ASSERT_TRUE(test::waitForOnline([&] { return server.countRequests(QStringLiteral("v1/device/me")) >= 2; }));
    // Read just before disposing: opening the account may already have notified the listener.
    const int before = notified;
    service.dispose();
    // The suspended call must still finish, as refused, and without a last notification; otherwise
    // its caller would wait for ever.
    EXPECT_TRUE(waitOrThrow(std::move(running)).refused());
    EXPECT_EQ(notified, before);
    EXPECT_TRUE(waitOrThrow(service.publish(smallCatalog(1), {})).refused());
    EXPECT_FALSE(waitOrThrow(service.changePublicLink(QStringLiteral("x"))));
}

} // namespace
} // namespace mesavo::online
