#include "core/online/online_orders_fixture.h"

#include "models/clock.h"
#include "online/online_menu_exception.h"

namespace mesavo::online {
namespace {

using Json = nlohmann::ordered_json;
using test::OnlineOrdersFixture;
using test::onlineOrderRecord;
using test::waitForOnline;
using test::waitOrThrow;

QString jsonTextOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

class OnlineOrdersServiceTest : public OnlineOrdersFixture {};

TEST_F(OnlineOrdersServiceTest, TheDeviceThatEnablesReceivingIsTheOnlyOneThatAnnouncesWhileBothList)
{
    Device& first = receivingDevice();
    Device& second = device(QStringLiteral("two"));
    waitOrThrow(second.receiver->initialize());
    settle(*second.receiver);
    ASSERT_TRUE(first.receiver->responsible());
    EXPECT_FALSE(second.receiver->responsible());
    EXPECT_EQ(server.receiverDeviceId(), first.menu->onlineDeviceId());

    server.addOrder(onlineOrderRecord(QStringLiteral("o-1")));
    syncNow(*first.receiver);
    syncNow(*second.receiver);
    EXPECT_EQ(first.calls.announced, QStringList{QStringLiteral("o-1")});
    EXPECT_TRUE(second.calls.announced.isEmpty());
    ASSERT_EQ(first.receiver->orders().size(), 1);
    ASSERT_EQ(second.receiver->orders().size(), 1);
    // The second device shows the order, does nothing with it and says why.
    EXPECT_TRUE(second.calls.imported.isEmpty());
    EXPECT_EQ(second.receiver->actionAvailabilityMessage(),
              QStringLiteral("Outro dispositivo está recebendo os pedidos desta loja. Ative o recebimento neste dispositivo para responder."));
    EXPECT_EQ(first.receiver->actionAvailabilityMessage(), std::nullopt);

    // Announced once: later syncs leave it alone until it leaves the awaiting status.
    syncNow(*first.receiver);
    EXPECT_EQ(first.calls.announced.size(), 1);

    // Another device may not take over while the receiver beats; it acts on no order either.
    waitOrThrow(second.receiver->configure(true, std::nullopt, false));
    EXPECT_EQ(second.receiver->status(),
              QStringLiteral("Outro dispositivo está recebendo pedidos. Pause nele ou aguarde 90 segundos após desconectá-lo."));
    waitOrThrow(second.receiver->changeStatus(second.receiver->orders().front(), QStringLiteral("confirmed")));
    EXPECT_EQ(second.receiver->actionMessage(),
              QStringLiteral("Outro dispositivo está recebendo os pedidos. Ative o recebimento neste dispositivo para responder."));
    EXPECT_FALSE(QFile::exists(second.receiver->actionFilePath()));
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-1"))->value("status", ""), "awaiting_confirmation");
}

TEST_F(OnlineOrdersServiceTest, AcceptingByHandImportsPrintsAndMovesToPreparingInTheSameSync)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-2")));
    syncNow(*d.receiver);
    ASSERT_EQ(d.calls.announced, QStringList{QStringLiteral("o-2")});
    EXPECT_TRUE(d.calls.imported.isEmpty());

    waitOrThrow(d.receiver->changeStatus(d.receiver->orders().front(), QStringLiteral("confirmed")));
    settle(*d.receiver);
    EXPECT_EQ(d.receiver->status(), QStringLiteral("Pedidos atualizados e confirmados lançados no caixa."));
    ASSERT_EQ(d.calls.imported.size(), 1);
    const OnlineOrderSnapshot& snapshot = d.calls.imported.front();
    EXPECT_EQ(snapshot.id, QStringLiteral("o-2"));
    EXPECT_EQ(snapshot.customerName, QStringLiteral("Ana Souza"));
    EXPECT_TRUE(snapshot.isDelivery);
    EXPECT_DOUBLE_EQ(snapshot.deliveryFee, 5.0);
    ASSERT_EQ(snapshot.items.size(), 1);
    EXPECT_DOUBLE_EQ(snapshot.items.front().unitPrice, 30.0);
    EXPECT_EQ(snapshot.items.front().additions.value(QStringLiteral("a1")), 2);
    EXPECT_DOUBLE_EQ(snapshot.items.front().additionPrices.value(QStringLiteral("a1")), 2.5);
    EXPECT_EQ(d.calls.printed, QStringList{QStringLiteral("o-2")});
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-2"))->value("status", ""), "preparing");
    EXPECT_EQ(jsonTextOf(d.receiver->orders().front(), "status"), QStringLiteral("preparing"));
    EXPECT_TRUE(d.calls.ended.contains(QStringLiteral("o-2")));
    EXPECT_FALSE(QFile::exists(d.receiver->actionFilePath()));

    // Later syncs follow the online status and never print again.
    syncNow(*d.receiver);
    EXPECT_EQ(d.calls.printed.size(), 1);
}

TEST_F(OnlineOrdersServiceTest, AutomaticAcceptanceAnnouncesAcceptsImportsPrintsAndEndsTheAlertInOneSync)
{
    Device& d = receivingDevice(/*autoAccept=*/true);
    server.addOrder(onlineOrderRecord(QStringLiteral("o-3")));
    syncNow(*d.receiver);
    EXPECT_EQ(d.calls.announced, QStringList{QStringLiteral("o-3")});
    ASSERT_EQ(d.calls.imported.size(), 1);
    EXPECT_EQ(d.calls.printed, QStringList{QStringLiteral("o-3")});
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-3"))->value("status", ""), "preparing");
    EXPECT_TRUE(d.calls.ended.contains(QStringLiteral("o-3")));
    const QStringList moves = [this] {
        QStringList list;
        for (const Json& change : server.appliedChanges())
            list << jsonTextOf(change, "status");
        return list;
    }();
    EXPECT_EQ(moves, (QStringList{QStringLiteral("confirmed"), QStringLiteral("preparing")}));
}

TEST_F(OnlineOrdersServiceTest, AutomaticAcceptanceWaitsForAnOpenCash)
{
    Device& d = receivingDevice(/*autoAccept=*/true);
    d.calls.canAccept = false;
    server.addOrder(onlineOrderRecord(QStringLiteral("o-4")));
    syncNow(*d.receiver);
    EXPECT_EQ(d.calls.announced, QStringList{QStringLiteral("o-4")});
    EXPECT_TRUE(server.appliedChanges().empty());
    // By hand too: nothing is sent.
    waitOrThrow(d.receiver->changeStatus(d.receiver->orders().front(), QStringLiteral("confirmed")));
    EXPECT_EQ(d.receiver->actionMessage(), QStringLiteral("Abra um caixa antes de aceitar o pedido."));
    EXPECT_EQ(server.countRequests(QStringLiteral("/status")), 0);
}

TEST_F(OnlineOrdersServiceTest, ALocallyClosedOrderIsCompletedOnceAndNeverImportedAgain)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-5"), QStringLiteral("out_for_delivery")));
    syncNow(*d.receiver);
    ASSERT_EQ(d.calls.imported.size(), 1);
    d.calls.closed.insert(QStringLiteral("o-5"));
    syncNow(*d.receiver);
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-5"))->value("status", ""), "completed");
    EXPECT_EQ(d.calls.imported.size(), 1);
    // The local order is gone; the queue still knows it.
    d.calls.closed.clear();
    syncNow(*d.receiver);
    syncNow(*d.receiver);
    int completions = 0;
    for (const Json& change : server.appliedChanges())
        completions += jsonTextOf(change, "status") == QLatin1String("completed") ? 1 : 0;
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(d.calls.imported.size(), 1);
    EXPECT_TRUE(readFile(d.receiver->closuresFilePath()).contains("o-5"));
}

// Its local order closed long ago and left memory, and the queue does not know it (a new device's copy): the
// order is neither imported nor printed again, and the service hears it is completed.
TEST_F(OnlineOrdersServiceTest, AnOrderClosedLocallyLongAgoIsCompletedNotImported)
{
    Device& d = receivingDevice();
    d.calls.closedInTheStore.insert(QStringLiteral("o-9"));
    server.addOrder(onlineOrderRecord(QStringLiteral("o-9"), QStringLiteral("confirmed")));
    server.addOrder(onlineOrderRecord(QStringLiteral("o-10"), QStringLiteral("confirmed")));
    syncNow(*d.receiver);
    ASSERT_EQ(d.calls.imported.size(), 1);
    EXPECT_EQ(d.calls.imported.front().id, QStringLiteral("o-10"));
    EXPECT_EQ(d.calls.printed, QStringList{QStringLiteral("o-10")});
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-9"))->value("status", ""), "completed");
    EXPECT_TRUE(readFile(d.receiver->closuresFilePath()).contains("o-9"));
    // Told once: later syncs neither ask again nor complete it twice.
    const qsizetype asked = d.calls.closedLocallyAsked.count(QStringLiteral("o-9"));
    syncNow(*d.receiver);
    EXPECT_EQ(d.calls.closedLocallyAsked.count(QStringLiteral("o-9")), asked);
    int completions = 0;
    for (const Json& change : server.appliedChanges())
        completions += jsonTextOf(change, "status") == QLatin1String("completed") ? 1 : 0;
    EXPECT_EQ(completions, 1);
    for (const auto& snapshot : d.calls.imported)
        EXPECT_NE(snapshot.id, QStringLiteral("o-9"));
}

TEST_F(OnlineOrdersServiceTest, AStatusChangeWhoseReplyIsLostIsSentAgainFirstWithTheSameRequestAfterARestart)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-6")));
    syncNow(*d.receiver);
    test::FakeOnlineScript hold;
    hold.hang = true;
    hold.afterApplying = false;
    server.script(QStringLiteral("/o-6/status"), hold, "POST");
    auto change = d.receiver->changeStatus(d.receiver->orders().front(), QStringLiteral("confirmed"));
    ASSERT_TRUE(waitForOnline([&] { return server.countRequests(QStringLiteral("/o-6/status")) == 1; }));
    const Json written = Json::parse(readFile(d.receiver->actionFilePath()).toStdString());
    // The program stops here.
    restart(d);
    server.clearLog();
    waitOrThrow(d.receiver->initialize());
    settle(*d.receiver);
    const auto sent = server.requestsTo(QStringLiteral("/status"));
    ASSERT_FALSE(sent.empty());
    const Json body = Json::parse(sent.front().body.toStdString());
    EXPECT_EQ(body, written.at("body"));
    EXPECT_EQ(body.at("expectedVersion"), 1);
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-6"))->value("status", ""), "preparing");
    EXPECT_FALSE(QFile::exists(d.receiver->actionFilePath()));
    Q_UNUSED(change);
}

TEST_F(OnlineOrdersServiceTest, EachConflictCodeDropsTheActionWithItsTextAndOtherFailuresKeepIt)
{
    const QString conflict =
        QStringLiteral("Este pedido foi atualizado em outro dispositivo. A tela foi atualizada; confira antes de responder novamente.");
    struct Case {
        QString code;
        int status;
        bool dropped;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral("ORDER_VERSION_CONFLICT"), 409, true, conflict},
        {QStringLiteral("ORDER_TRANSITION_INVALID"), 409, true, conflict},
        {QStringLiteral("OTHER_RECEIVER_ACTIVE"), 409, true,
         QStringLiteral("Outro dispositivo está recebendo os pedidos. Ative o recebimento neste dispositivo para responder.")},
        // Any other code is a refusal for good: set aside with its note, never sent again.
        {QStringLiteral("ORDER_LOCKED"), 409, true,
         QStringLiteral("O Duvozeda Roravov recusou a mudança para “Recusado” (erro 409). Ela não será reenviada; confira o pedido.")},
        {QString(), 503, false, {}},
    };
    Device& d = receivingDevice();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " " + std::to_string(c.status));
        const QString id = QStringLiteral("c-%1").arg(++n);
        server.addOrder(onlineOrderRecord(id));
        syncNow(*d.receiver);
        test::FakeOnlineScript failure;
        failure.status = c.status;
        failure.code = c.code;
        // A kept action meets the failure again in the sync that follows the change.
        failure.count = c.dropped ? 1 : 2;
        server.script(QStringLiteral("/") + id + QStringLiteral("/status"), failure, "POST");
        waitOrThrow(d.receiver->changeStatus(*d.receiver->findOrder(id), QStringLiteral("rejected")));
        settle(*d.receiver);
        EXPECT_EQ(QFile::exists(d.receiver->actionFilePath()), !c.dropped);
        if (c.dropped && c.code == QLatin1String("ORDER_LOCKED")) {
            // Its order's own note, not a footer under every pending card.
            EXPECT_FALSE(d.receiver->actionMessage().has_value());
            EXPECT_EQ(d.receiver->orderNotices().value(id), c.text);
            EXPECT_EQ(server.onlineOrder(id)->value("status", ""), "awaiting_confirmation");
        } else if (c.dropped) {
            EXPECT_EQ(d.receiver->actionMessage(), c.text);
            EXPECT_EQ(server.onlineOrder(id)->value("status", ""), "awaiting_confirmation");
        } else {
            // Kept: the next sync sends it before anything else, and it goes through.
            EXPECT_EQ(d.receiver->status(),
                      QStringLiteral("Sem atualização. Os pedidos salvos continuam visíveis; ações pendentes serão retomadas."));
            syncNow(*d.receiver);
            EXPECT_FALSE(QFile::exists(d.receiver->actionFilePath()));
            EXPECT_EQ(server.onlineOrder(id)->value("status", ""), "rejected");
        }
    }
}

// A pending action the service will never take (a crash left it, or its answer never came) used to end every
// sync before the order list: nothing listed, announced, imported or printed until the file was deleted.
TEST_F(OnlineOrdersServiceTest, AnActionRefusedForGoodIsSetAsideAndTheSameSyncTakesInTheOtherOrders)
{
    const QString authorization = QStringLiteral("Código ou autorização inválidos. Verifique a ativação do dispositivo.");
    const QString noUpdate = QStringLiteral("Sem atualização. Os pedidos salvos continuam visíveis; ações pendentes serão retomadas.");
    struct Case {
        int status;
        QString code;
        bool setAside;
        QString keptStatus; // what the sync says while the action is kept
    };
    const Case cases[] = {
        {403, {}, true, {}},
        {404, QStringLiteral("ORDER_NOT_FOUND"), true, {}},
        {400, {}, true, {}},
        {409, QStringLiteral("ORDER_LOCKED"), true, {}},
        {409, {}, true, {}},
        // Temporary: kept and sent again first. A 401 is the device's authorization: kept, and said so.
        {503, {}, false, noUpdate},
        {401, {}, false, authorization},
    };
    Device& d = receivingDevice();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.code.toStdString());
        const QString stuck = QStringLiteral("stuck-%1").arg(++n);
        const QString fresh = QStringLiteral("fresh-%1").arg(n);
        server.addOrder(onlineOrderRecord(stuck));
        syncNow(*d.receiver);
        const Json action{{"orderId", stuck.toStdString()},
                          {"body", {{"requestId", "req-" + std::to_string(n)}, {"expectedVersion", 1}, {"status", "confirmed"}}}};
        writeFile(d.receiver->actionFilePath(), QByteArray::fromStdString(action.dump()));
        test::FakeOnlineScript refusal;
        refusal.status = c.status;
        refusal.code = c.code;
        refusal.count = 100;
        server.script(QStringLiteral("/") + stuck + QStringLiteral("/status"), refusal, "POST");
        // Meanwhile an accepted order arrives.
        server.addOrder(onlineOrderRecord(fresh, QStringLiteral("confirmed")));
        syncNow(*d.receiver);
        if (c.setAside) {
            EXPECT_FALSE(QFile::exists(d.receiver->actionFilePath()));
            EXPECT_EQ(Json::parse(readFile(d.receiver->refusedActionFilePath()).toStdString()), action);
            EXPECT_TRUE(d.receiver->connected());
            EXPECT_TRUE(d.calls.printed.contains(fresh));
            EXPECT_EQ(server.onlineOrder(fresh)->value("status", ""), "preparing");
            // The refused order is still shown as the service has it, with a note saying what happened.
            ASSERT_TRUE(d.receiver->findOrder(stuck));
            EXPECT_EQ(d.receiver->orderNotices().value(stuck),
                      QStringLiteral("O Duvozeda Roravov recusou a mudança para “Confirmado” (erro %1). Ela não será reenviada; confira o pedido.")
                          .arg(c.status));
            EXPECT_EQ(d.receiver->status(), QStringLiteral("Pedidos atualizados. Há aviso em pedido online; veja o aviso no pedido."));
            EXPECT_TRUE(test::onlineTestLogLines().join('\n').contains(stuck + QStringLiteral(" to confirmed for good (HTTP ")));
            // Sent once: the next sync leaves it alone.
            const int sent = server.countRequests(QStringLiteral("/") + stuck + QStringLiteral("/status"));
            syncNow(*d.receiver);
            EXPECT_EQ(server.countRequests(QStringLiteral("/") + stuck + QStringLiteral("/status")), sent);
        } else {
            EXPECT_TRUE(QFile::exists(d.receiver->actionFilePath()));
            EXPECT_FALSE(d.receiver->connected());
            EXPECT_FALSE(d.calls.printed.contains(fresh));
            EXPECT_EQ(d.receiver->status(), c.keptStatus);
            server.clearScripts();
            syncNow(*d.receiver);
            EXPECT_FALSE(QFile::exists(d.receiver->actionFilePath()));
            // The same action went through, with the request id it was written with.
            const auto& applied = server.appliedChanges();
            EXPECT_TRUE(std::any_of(applied.begin(), applied.end(), [&](const Json& change) {
                return change.value("requestId", "") == "req-" + std::to_string(n) && change.value("status", "") == "confirmed";
            }));
            EXPECT_TRUE(d.calls.printed.contains(fresh));
        }
        server.clearScripts();
    }
}

// Refused during an import, the move to "preparing" is not tried again in later syncs, and other orders go on.
TEST_F(OnlineOrdersServiceTest, AMoveRefusedDuringTheImportIsNotRetriedAndTheNextOrderIsImported)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("m-1"), QStringLiteral("confirmed")));
    server.addOrder(onlineOrderRecord(QStringLiteral("m-2"), QStringLiteral("confirmed")));
    test::FakeOnlineScript refusal;
    refusal.status = 403;
    refusal.count = 100;
    server.script(QStringLiteral("/m-1/status"), refusal, "POST");
    syncNow(*d.receiver);
    EXPECT_EQ(d.calls.printed, (QStringList{QStringLiteral("m-1"), QStringLiteral("m-2")}));
    EXPECT_EQ(server.onlineOrder(QStringLiteral("m-2"))->value("status", ""), "preparing");
    EXPECT_TRUE(d.receiver->importErrors().isEmpty());
    EXPECT_TRUE(QFile::exists(d.receiver->refusedActionFilePath()));
    EXPECT_FALSE(QFile::exists(d.receiver->actionFilePath()));
    EXPECT_TRUE(d.receiver->orderNotices().value(QStringLiteral("m-1")).contains(QStringLiteral("“Em preparo” (erro 403)")));
    const int sent = server.countRequests(QStringLiteral("/m-1/status"));
    syncNow(*d.receiver);
    EXPECT_EQ(server.countRequests(QStringLiteral("/m-1/status")), sent);
    // m-1 still reads "confirmed" there, so it is handed to the till again, whose print marker keeps it from
    // a second ticket; m-2 moved on and is not handed over again.
    EXPECT_EQ(d.calls.printed.count(QStringLiteral("m-2")), 1);
}

// An accept refused by hand is that order's note only: the other pending cards carry no footer of it.
TEST_F(OnlineOrdersServiceTest, AnAcceptRefusedByHandIsNotedOnItsOrderOnly)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("r-1")));
    test::FakeOnlineScript refusal;
    refusal.status = 403;
    refusal.count = 100;
    server.script(QStringLiteral("/r-1/status"), refusal, "POST");
    syncNow(*d.receiver);
    waitOrThrow(d.receiver->changeStatus(*d.receiver->findOrder(QStringLiteral("r-1")), QStringLiteral("confirmed")));
    server.addOrder(onlineOrderRecord(QStringLiteral("r-2")));
    syncNow(*d.receiver);
    EXPECT_FALSE(d.receiver->actionMessage().has_value());
    EXPECT_TRUE(d.receiver->orderNotices().value(QStringLiteral("r-1")).contains(QStringLiteral("(erro 403)")));
    EXPECT_FALSE(d.receiver->orderNotices().contains(QStringLiteral("r-2")));
    ASSERT_TRUE(d.receiver->findOrder(QStringLiteral("r-2")).has_value());
}

// Imported and printed, an order whose move to "preparing" fails names that step, not the import.
TEST_F(OnlineOrdersServiceTest, AFailedMoveToPreparingAfterTheImportNamesThatStepAndIsSentAgain)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("p-1"), QStringLiteral("confirmed")));
    test::FakeOnlineScript down;
    down.status = 503;
    server.script(QStringLiteral("/p-1/status"), down, "POST");
    syncNow(*d.receiver);
    EXPECT_EQ(d.calls.printed, QStringList{QStringLiteral("p-1")});
    EXPECT_TRUE(d.receiver->importErrors().isEmpty()) << "the order is in the till";
    EXPECT_EQ(d.receiver->orderNotices().value(QStringLiteral("p-1")),
              QStringLiteral("Pedido lançado no caixa e impresso; falhou a etapa seguinte, avisar “Em preparo” ao Duvozeda Roravov: "
                             "Sem conexão com o Duvozeda Roravov. O envio pendente será tentado novamente."));
    EXPECT_EQ(d.receiver->status(), QStringLiteral("Pedidos atualizados. Há aviso em pedido online; veja o aviso no pedido."));
    EXPECT_TRUE(QFile::exists(d.receiver->actionFilePath())) << "a temporary failure keeps its retry";

    syncNow(*d.receiver);
    EXPECT_EQ(server.onlineOrder(QStringLiteral("p-1"))->value("status", ""), "preparing");
    EXPECT_TRUE(d.receiver->orderNotices().isEmpty());
    EXPECT_EQ(d.calls.printed.size(), 1) << "printed once";
    EXPECT_EQ(d.receiver->status(), QStringLiteral("Pedidos atualizados e confirmados lançados no caixa."));
}

TEST_F(OnlineOrdersServiceTest, ADamagedActionFileIsSetAsideAndTheSyncsGoOn)
{
    const QByteArray damaged[] = {"{\"orderId\": \"o-7\", \"bo", "{\"orderId\": 7, \"body\": {}}", "{\"orderId\": \"o-7\"}",
                                  "[1,2]", "{\"orderId\": \"../x\", \"body\": {}}"};
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-7")));
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        writeFile(d.receiver->actionFilePath(), bytes);
        syncNow(*d.receiver);
        EXPECT_FALSE(QFile::exists(d.receiver->actionFilePath()));
        EXPECT_EQ(readFile(d.receiver->actionFilePath() + QStringLiteral(".damaged")), bytes);
        EXPECT_TRUE(d.receiver->connected());
        ASSERT_EQ(d.receiver->orders().size(), 1);
    }
    EXPECT_TRUE(test::onlineTestLogLines().join('\n').contains(QStringLiteral("-action.json.damaged")));
}

TEST_F(OnlineOrdersServiceTest, AnOrderWhoseImportFailsIsNotPrintedUntilTheSyncThatImportsIt)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-8"), QStringLiteral("confirmed")));
    d.calls.importRefusal = QStringLiteral("Abra um caixa antes de lançar o pedido online.");
    syncNow(*d.receiver);
    EXPECT_TRUE(d.calls.printed.isEmpty());
    EXPECT_EQ(d.receiver->importErrors().value(QStringLiteral("o-8")), d.calls.importRefusal);
    EXPECT_EQ(d.receiver->status(),
              QStringLiteral("Há pedido confirmado aguardando lançamento no caixa. Veja o aviso no pedido."));
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-8"))->value("status", ""), "confirmed");

    d.calls.importRefusal.clear();
    syncNow(*d.receiver);
    EXPECT_EQ(d.calls.printed, QStringList{QStringLiteral("o-8")});
    EXPECT_TRUE(d.receiver->importErrors().isEmpty());
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-8"))->value("status", ""), "preparing");
}

TEST_F(OnlineOrdersServiceTest, ARecordWithUnusableNumbersIsAnImportFailureNotAConversion)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
    };
    const Case cases[] = {
        {"quantity text", [](Json& r) { r["items"][0]["quantity"] = "2"; }},
        {"quantity huge", [](Json& r) { r["items"][0]["quantity"] = 1e12; }},
        {"price missing", [](Json& r) { r["items"][0].erase("unitPriceCents"); }},
        {"fee text", [](Json& r) { r["deliveryFeeCents"] = "5"; }},
        {"addition count huge", [](Json& r) { r["items"][0]["additions"][0]["quantity"] = -3e10; }},
        {"customer not object", [](Json& r) { r["customer"] = "Ana"; }},
        {"items not list", [](Json& r) { r["items"] = Json::object(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json record = onlineOrderRecord(QStringLiteral("m-1"), QStringLiteral("confirmed"));
        c.damage(record);
        EXPECT_THROW(OnlineOrdersService::snapshotOf(record), JsonReadError);
    }
    // A truncated quantity is still a quantity.
    Json record = onlineOrderRecord(QStringLiteral("m-2"), QStringLiteral("confirmed"));
    record["items"][0]["quantity"] = 2.9;
    EXPECT_EQ(OnlineOrdersService::snapshotOf(record).items.front().quantity, 2);

    Device& d = receivingDevice();
    Json broken = onlineOrderRecord(QStringLiteral("m-3"), QStringLiteral("confirmed"));
    broken["items"][0]["quantity"] = "muitos";
    server.addOrder(broken);
    syncNow(*d.receiver);
    EXPECT_TRUE(d.calls.imported.isEmpty());
    EXPECT_FALSE(d.receiver->importErrors().value(QStringLiteral("m-3")).isEmpty());
}

TEST_F(OnlineOrdersServiceTest, RecordsWithoutAPlainIdAreSetAsideAndIdsAreOnePathSegment)
{
    EXPECT_EQ(OnlineOrdersService::statusPath(QStringLiteral("a/b?c")), QStringLiteral("orders/a%2Fb%3Fc/status"));
    EXPECT_TRUE(OnlineOrdersService::isPlainOrderId(QStringLiteral("Ab-9_x")));
    EXPECT_TRUE(OnlineOrdersService::isPlainOrderId(QString(128, QLatin1Char('a'))));
    for (const QString& id : {QString(), QString(129, QLatin1Char('a')), QStringLiteral("../etc"), QStringLiteral("a b"),
                              QStringLiteral("pedido\u00e9")})
        EXPECT_FALSE(OnlineOrdersService::isPlainOrderId(id)) << id.toStdString();

    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("../../evil")));
    Json numeric = onlineOrderRecord(QStringLiteral("x"));
    numeric["id"] = 42;
    server.addOrder(numeric);
    server.addOrder(onlineOrderRecord(QStringLiteral("good-1")));
    syncNow(*d.receiver);
    syncNow(*d.receiver);
    ASSERT_EQ(d.receiver->orders().size(), 1);
    EXPECT_EQ(d.calls.announced, QStringList{QStringLiteral("good-1")});
    EXPECT_FALSE(readFile(d.receiver->ordersFilePath()).contains("evil"));
    int warnings = 0;
    for (const QString& line : test::onlineTestLogLines())
        warnings += line.contains(QStringLiteral("evil")) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(OnlineOrdersServiceTest, ASyncThatChangesNothingWritesNothing)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-9"), QStringLiteral("preparing")));
    d.calls.closed.insert(QStringLiteral("old-1"));
    syncNow(*d.receiver);
    const qint64 before = d.receiver->bytesWritten();
    syncNow(*d.receiver);
    EXPECT_EQ(d.receiver->bytesWritten(), before);
    EXPECT_TRUE(readFile(d.receiver->ordersFilePath()).contains("o-9"));
}

TEST_F(OnlineOrdersServiceTest, SavedCopiesComeBackAfterARestartAndAnUnreadableOneIsDropped)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-10")));
    d.calls.closed.insert(QStringLiteral("done-1"));
    syncNow(*d.receiver);
    d.calls.announced.clear();
    d.calls.closed.clear(); // the local order is gone: only the saved queue knows it
    restart(d);
    // A sync made active before initialize still keeps the saved queue.
    d.receiver->setActive();
    EXPECT_EQ(d.receiver->orders().size(), 1);
    settle(*d.receiver);
    EXPECT_TRUE(readFile(d.receiver->closuresFilePath()).contains("done-1"));
    // Awaiting orders are announced again after a restart.
    EXPECT_EQ(d.calls.announced, QStringList{QStringLiteral("o-10")});

    writeFile(d.receiver->ordersFilePath(), "{not json");
    restart(d);
    waitOrThrow(d.receiver->initialize());
    EXPECT_EQ(d.receiver->orders().size(), 1);
    EXPECT_TRUE(d.receiver->connected());
}

TEST_F(OnlineOrdersServiceTest, TheTickSyncsEveryTimeWithoutASocketAndAfterTwentySecondsWithOne)
{
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 12, 16, 9, 0));
    reconnectDelay = std::chrono::milliseconds(400);
    Device& d = receivingDevice();
    ASSERT_TRUE(waitForOnline([&] { return d.receiver->socketOpen(); }));
    quiet(*d.receiver);
    const auto beats = [this] { return server.countRequests(QStringLiteral("orders/heartbeat")); };
    waitOrThrow(d.receiver->sync());
    int count = beats();
    clock.clock().advance(std::chrono::seconds(5));
    d.receiver->tick();
    settle(*d.receiver);
    EXPECT_EQ(beats(), count);
    clock.clock().advance(std::chrono::microseconds(14'999'999));
    d.receiver->tick();
    settle(*d.receiver);
    EXPECT_EQ(beats(), count);
    clock.clock().advance(std::chrono::microseconds(1));
    d.receiver->tick();
    settle(*d.receiver);
    EXPECT_EQ(beats(), count + 1);

    // A socket message starts a sync by itself.
    quiet(*d.receiver);
    count = beats();
    server.pushEvent(QStringLiteral("{}"));
    ASSERT_TRUE(waitForOnline([&] { return beats() > count; }));
    settle(*d.receiver);

    // A lost socket: every tick syncs, and one attempt reconnects it after the delay.
    const int attempts = d.receiver->connectionAttempts();
    server.closeSockets();
    ASSERT_TRUE(waitForOnline([&] { return d.receiver->reconnectPending(); }));
    EXPECT_FALSE(d.receiver->socketOpen());
    count = beats();
    d.receiver->tick();
    settle(*d.receiver);
    EXPECT_EQ(beats(), count + 1);
    ASSERT_TRUE(waitForOnline([&] { return d.receiver->socketOpen(); }));
    EXPECT_LE(d.receiver->connectionAttempts() - attempts, 2);
    EXPECT_EQ(server.socketCount(), 1);
}

TEST_F(OnlineOrdersServiceTest, EverySettingsRequestTellsItsOutcome)
{
    Device& d = receivingDevice();
    OnlineOrdersService& r = *d.receiver;
    using Request = std::function<QCoro::Task<>(OnlineOrdersService&)>;
    const Request configureOn = [](OnlineOrdersService& s) { return s.configure(true, 700, false); };
    const Request configureOff = [](OnlineOrdersService& s) { return s.configure(false, std::nullopt, false); };
    const Request schedule = [](OnlineOrdersService& s) {
        return s.saveSchedule(Json{{"timeZone", "America/Sao_Paulo"}, {"weeklyHours", Json::array()}, {"exceptions", Json::array()}});
    };
    const auto pricing = [](QString mode, QString method) -> Request {
        return [mode, method](OnlineOrdersService& s) {
            return s.saveDeliveryPricingSettings(mode, method, 0, 2000, 40, QStringLiteral("Rua A, 1"),
                                                 {OnlineDeliveryBand{QStringLiteral("b1"), 3000, 500, 0}});
        };
    };
    const Request close = [](OnlineOrdersService& s) { return s.closeTemporarily(QStringLiteral("  Falta de gás  "), 30); };
    const Request resume = [](OnlineOrdersService& s) { return s.resumeTemporarily(); };
    struct Case {
        const char* name;
        Request request;
        QString fragment;
        int status; // 0: no failure
        QString code;
        QString text;
        bool passedOn;
    };
    const Case cases[] = {
        {"configure on", configureOn, "orders/settings", 0, {}, "Recebimento ativado neste dispositivo.", false},
        {"configure off", configureOff, "orders/settings", 0, {}, "Novos pedidos pausados.", false},
        {"configure other", configureOn, "orders/settings", 409, "OTHER_RECEIVER_ACTIVE",
         "Outro dispositivo está recebendo pedidos. Pause nele ou aguarde 90 segundos após desconectá-lo.", false},
        {"configure code", configureOn, "orders/settings", 409, "STORE_CLOSED",
         "Há conflito com uma publicação anterior. Descarte o envio pendente e publique novamente após revisar o catálogo.", false},
        {"schedule", schedule, "orders/schedule", 0, {}, "Horários de recebimento salvos.", false},
        {"schedule invalid", schedule, "orders/schedule", 409, "SCHEDULE_INVALID",
         "Revise o fuso, os horários e as exceções informadas.", false},
        {"schedule zone", schedule, "orders/schedule", 409, "SCHEDULE_TIME_ZONE_INVALID",
         "Revise o fuso, os horários e as exceções informadas.", false},
        {"fixed", pricing("fixed", "straight_line"), "delivery-pricing", 0, {}, "Taxa fixa de entrega salva.", false},
        {"route", pricing("distance", "driving_route"), "delivery-pricing", 0, {}, "Entrega por rota de carro salva.", false},
        {"radius", pricing("distance", "straight_line"), "delivery-pricing", 0, {}, "Entrega por raio salva.", false},
        {"map", pricing("distance", "driving_route"), "delivery-pricing", 409, "DELIVERY_MAP_UNAVAILABLE",
         "Não foi possível localizar o endereço agora. Tente novamente.", false},
        {"location", pricing("distance", "driving_route"), "delivery-pricing", 409, "DELIVERY_LOCATION_INVALID",
         "Não encontramos esse endereço. Informe rua, número, cidade e estado.", false},
        {"origin", pricing("distance", "driving_route"), "delivery-pricing", 409, "DELIVERY_ORIGIN_REQUIRED",
         "Não encontramos esse endereço. Informe rua, número, cidade e estado.", false},
        {"bands", pricing("distance", "driving_route"), "delivery-pricing", 409, "DELIVERY_BANDS_INVALID",
         "Revise as faixas: cada distância deve ser maior que a anterior.", false},
        {"pricing other", pricing("fixed", "straight_line"), "delivery-pricing", 409, "OTHER_RECEIVER_ACTIVE",
         "Outro dispositivo está recebendo pedidos. Salve nele ou aguarde a conexão liberar.", false},
        {"close", close, "temporary-closure", 0, {}, "Cardápio fechado temporariamente.", false},
        {"resume", resume, "temporary-closure", 0, {}, "Fechamento temporário encerrado. A agenda voltou a valer.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quiet(r, 300); // a sync that a socket message started would refuse the request
        const Json before = r.settings();
        if (c.status) {
            test::FakeOnlineScript failure;
            failure.status = c.status;
            failure.code = c.code;
            server.script(c.fragment, failure);
        }
        waitOrThrow(c.request(r));
        EXPECT_EQ(r.status(), c.text);
        EXPECT_FALSE(r.saving());
        if (c.status)
            EXPECT_EQ(r.settings(), before);
        server.clearScripts();
        if (QString(c.name) == QLatin1String("configure off"))
            waitOrThrow(r.configure(true, std::nullopt, false));
    }
    // The reason goes trimmed; the settings come back under their own keys.
    quiet(r, 300);
    waitOrThrow(r.closeTemporarily(QStringLiteral("  Falta de gás  "), 30));
    EXPECT_EQ(Json::parse(server.requestsTo(QStringLiteral("temporary-closure")).back().body.toStdString()).at("reason"),
              "Falta de gás");
    quiet(r, 300);
    waitOrThrow(pricing("distance", "driving_route")(r));
    EXPECT_EQ(r.settings().value("deliveryPricingMode", ""), "distance");
    EXPECT_EQ(r.settings().at("deliveryDistanceBands").size(), 1u);
}

TEST_F(OnlineOrdersServiceTest, ARequestDuringASyncSendsNothingAndNotifiesNoOne)
{
    Device& d = receivingDevice();
    OnlineOrdersService& r = *d.receiver;
    quiet(r);
    test::FakeOnlineScript slow;
    slow.hang = true;
    server.script(QStringLiteral("orders/pending"), slow);
    auto running = r.sync();
    ASSERT_TRUE(r.syncing());
    int notified = 0;
    r.addListener([&] { ++notified; });
    const int before = int(server.requests().size());
    const QString status = r.status();
    waitOrThrow(r.configure(false, std::nullopt, false));
    waitOrThrow(r.saveSchedule(Json::object()));
    waitOrThrow(r.closeTemporarily(QStringLiteral("x"), 5));
    waitOrThrow(r.resumeTemporarily());
    waitOrThrow(r.saveDeliveryPricingSettings(QStringLiteral("fixed"), QStringLiteral("straight_line"), 0, 0, std::nullopt, {}, {}));
    waitOrThrow(r.changeStatus(onlineOrderRecord(QStringLiteral("zz")), QStringLiteral("rejected")));
    EXPECT_EQ(int(server.requests().size()), before);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(r.status(), status);
    waitOrThrow(std::move(running));
}

TEST_F(OnlineOrdersServiceTest, WhileLocalChangesAreHeldSyncsImportNothingAndTheReleasePicksTheOrdersUp)
{
    Device& d = receivingDevice(/*autoAccept=*/true);
    d.receiver->holdLocalChanges(true);
    server.addOrder(onlineOrderRecord(QStringLiteral("o-11")));
    syncNow(*d.receiver);
    EXPECT_EQ(d.receiver->orders().size(), 1);
    EXPECT_TRUE(d.calls.imported.isEmpty());
    EXPECT_TRUE(server.appliedChanges().empty());
    d.receiver->holdLocalChanges(false);
    ASSERT_TRUE(waitForOnline([&] { return d.calls.imported.size() == 1; }));
    settle(*d.receiver);
    EXPECT_EQ(server.onlineOrder(QStringLiteral("o-11"))->value("status", ""), "preparing");
}

TEST_F(OnlineOrdersServiceTest, AFailedSyncKeepsTheListAndTellsTheUserOnAnEmptyListEveryAlertEnds)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("o-12")));
    syncNow(*d.receiver);
    test::FakeOnlineScript down;
    down.status = 503;
    server.script(QStringLiteral("orders/heartbeat"), down);
    syncNow(*d.receiver);
    EXPECT_FALSE(d.receiver->connected());
    EXPECT_EQ(d.receiver->orders().size(), 1);
    EXPECT_EQ(d.receiver->actionAvailabilityMessage(),
              QStringLiteral("Sem conexão com o Duvozeda Roravov. Aguarde a reconexão para responder ao pedido."));
    // A record that is not an object fails the sync too.
    test::FakeOnlineScript odd;
    odd.status = 200;
    odd.body = QByteArray(R"({"orders":[1]})");
    server.script(QStringLiteral("orders/pending"), odd);
    syncNow(*d.receiver);
    EXPECT_FALSE(d.receiver->connected());

    d.calls.ended.clear();
    waitOrThrow(d.receiver->changeStatus(d.receiver->orders().front(), QStringLiteral("rejected")));
    settle(*d.receiver);
    EXPECT_TRUE(d.receiver->orders().isEmpty());
    EXPECT_TRUE(d.calls.ended.contains(QStringLiteral("o-12")));
}

} // namespace
} // namespace mesavo::online
