// Every request of the terminal answered by the real host, and the waits that time out or end with the link.

#include "core/lan/waiter_terminal_fixture.h"
#include "lan/client/local_net_client_payments_backend.h"

#include <QSignalSpy>

namespace mesavo::lan::test {
namespace {

// Starts each test with a terminal already connected and approved as Rita, so a test body can send
// at once. Reads through `state` and `store` show what the host holds, reads through `client` show
// what has reached the terminal, and the two can differ for a moment after a command.
class LocalNetClientRequestsTest : public WaiterTerminalFixture {
public:
    // Points at the client that makeClient returns by reference. Nothing here deletes it, and it
    // is null until SetUp has run.
    LocalNetClient* client = nullptr;
    void SetUp() override
    {
        WaiterTerminalFixture::SetUp();
        client = &makeClient(QStringLiteral("terminal-req"));
        ASSERT_TRUE(connectApproved(*client, QStringLiteral("Rita")));
    }
    // The first open order the host lists, after creating one through the terminal.
    GarcomOrderSummary createTableOrder(const QString& label)
    {
        CreateOrderRequest request;
        request.type = GenericOrderType::mesa;
        request.label = label;
        // A true result does not hand back the order; it has to be looked for in the terminal's
        // list afterwards. The checks here are EXPECT because GoogleTest's ASSERT macros cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(client->createOrder(request));
        GarcomOrderSummary found;
        // The search goes by label and takes the first match, so a test must not reuse a label. If
        // the 3 seconds run out, `found` stays default-built, which is why some callers check for
        // an empty id.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const auto& o : client->orders())
                if (o.label == label) {
                    found = o;
                    return true;
                }
            return false;
        }, 3000));
        return found;
    }
    // Needs a host state with at least one product, as `first()` on an empty list is invalid.
    QString firstProductId() const { return state->products().first().id; }
};

TEST_F(LocalNetClientRequestsTest, MenuComesFromTheCacheUnlessForced)
{
    // Marks where the log stands now, so the check below sees only lines written by this request
    // and not those of the connection.
    const int before = int(client->logs().size());
    // The result alone could not tell a cached menu from a fetched one, so the log line is the
    // evidence.
    const auto cached = QCoro::waitFor(client->requestMenu());
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(client->logs().mid(before).join('\n').contains(QStringLiteral("Retornando menu do cache (categorias=")));
    const auto fresh = QCoro::waitFor(client->requestMenu(true));
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ((*fresh)["products"].size(), (*cached)["products"].size());
}

TEST_F(LocalNetClientRequestsTest, TwoCustomerRequestsAtOnceSendOne)
{
    const int before = commands->types.size();
    auto first = client->requestCustomers(true);
    // QCoro tasks start when called, not when awaited, so both requests have been made before the
    // first waitFor. The second finds one in flight and ends empty, and the answer belongs to the
    // first.
    auto second = client->requestCustomers(true);
    const auto secondList = QCoro::waitFor(std::move(second));
    EXPECT_FALSE(secondList.has_value());
    const auto firstList = QCoro::waitFor(std::move(first));
    EXPECT_TRUE(firstList.has_value());
    EXPECT_EQ(commands->types.size(), before); // lists are no commands
    // Counts over the whole log, not just since the two calls, so connecting in SetUp must not
    // have logged a customer request either.
    int sent = 0;
    for (const auto& line : client->logs())
        sent += line.contains(QStringLiteral("Pedido de lista de clientes enviado")) ? 1 : 0;
    EXPECT_EQ(sent, 1);
}

TEST_F(LocalNetClientRequestsTest, CommandsShowInTheHostsStateAndTheCaches)
{
    const GarcomOrderSummary order = createTableOrder(QStringLiteral("Mesa 12"));
    ASSERT_FALSE(order.id.isEmpty());
    // `this->` is needed because the local `order` hides the fixture's lookup of the same name.
    ASSERT_TRUE(this->order(order.id));

    AddItemRequest add;
    add.orderId = order.id;
    add.productId = firstProductId();
    add.quantity = 2;
    add.expectedVersion = order.syncVersion;
    ASSERT_TRUE(client->addItemToOrder(add));
    // The cached detail can be absent at first, so the lambda tests the optional before it reads
    // the items.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto detail = client->cachedOrderDetail(order.id);
        return detail && detail->items.size() == 1;
    }, 3000));
    EXPECT_EQ(state->genericOrderItems().value(order.id).size(), 1);

    // This is a copy, so it keeps quantity 2 and the version read here while the cache moves on.
    const auto detail = *client->cachedOrderDetail(order.id);
    ItemRef ref{order.id, add.productId, detail.items.first().note, 0};
    // The expected version comes from the refreshed detail, since the one in `order` was read
    // before the item was added.
    ASSERT_TRUE(client->updateItemQuantity(ref, 3, std::nullopt, detail.order->syncVersion));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto items = state->genericOrderItems().value(order.id);
        return !items.isEmpty() && items.first().quantity == 3;
    }, 3000));
    // The host's state and the terminal's cache change at different moments, so each gets its own
    // wait. Quantity 3 on the host does not yet mean 3 here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->cachedOrderDetail(order.id)->items.first().quantity == 3; }, 3000));

    ASSERT_TRUE(client->updateOrderAdjustments(order.id, 1.5, 10, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return this->order(order.id)->discountValue == 1.5; }, 3000));
    // The adjustment must also reach the order list, not just the host. Until the entry shows 1.5
    // the lambda returns false and the wait polls again.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const auto& o : client->orders())
            if (o.id == order.id)
                return o.discountValue == 1.5;
        return false;
    }, 3000));
}

TEST_F(LocalNetClientRequestsTest, PrintAndCloseAreMatchedByRequestId)
{
    const GarcomOrderSummary order = createTableOrder(QStringLiteral("Mesa 13"));
    AddItemRequest add{order.id, firstProductId(), 1, {}, {}, {}, {}, order.syncVersion};
    ASSERT_TRUE(client->addItemToOrder(add));
    // Waits until the host holds the item, so that the print and the close below act on an order
    // that is not empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->genericOrderItems().value(order.id).size() == 1; }, 3000));

    // Two prints in flight at once each get their own answer.
    auto printA = client->printOrder(order.id, QStringLiteral("detailed"));
    auto printB = client->printOrder(QStringLiteral("no-such-order"), QStringLiteral("detailed"));
    // Awaited in the reverse of the sending order. Were answers handed out by arrival instead of
    // by request id, the refusal for the unknown order could land on the good one.
    const RemotePrintResult b = QCoro::waitFor(std::move(printB));
    const RemotePrintResult a = QCoro::waitFor(std::move(printA));
    EXPECT_TRUE(a.requestId.startsWith(QStringLiteral("print_")));
    EXPECT_NE(a.requestId, b.requestId);
    EXPECT_FALSE(b.success);
    EXPECT_EQ(b.orderId, QStringLiteral("no-such-order"));
    EXPECT_EQ(a.orderId, order.id);

    const bool closed = QCoro::waitFor(client->closeOrder(order.id));
    // Either outcome of the close passes, provided the terminal and the host agree: true needs the
    // order gone or closed, false needs it still there and not closed. The last error is printed
    // on a mismatch.
    EXPECT_EQ(closed, this->order(order.id) == nullptr || this->order(order.id)->status == GenericOrderStatus::closed)
        << client->lastError().value_or(QString()).toStdString();
    // An answered request must leave the pending set, or it would still be there to time out or to
    // be ended by a disconnect.
    EXPECT_EQ(client->requests().pendingCloses(), 0);
    EXPECT_EQ(client->requests().pendingPrints(), 0);
}

TEST_F(LocalNetClientRequestsTest, CustomerCreationYieldsTheHostsRecordWithItsId)
{
    auto create = client->createCustomer(QStringLiteral("Lia"), QStringLiteral("Rua B"), QStringLiteral("7"),
                                         QStringLiteral("5511999"), 4.5);
    const std::optional<Json> created = QCoro::waitFor(std::move(create));
    ASSERT_TRUE(created.has_value()) << client->logs().join('\n').toStdString();
    const QString id = json::textFormOr(*created, "i");
    EXPECT_FALSE(id.isEmpty());
    // Reads the customers back from the store and wants id and name on the same record, which
    // proves that the id given to the terminal is the one the host saved.
    bool onHost = false;
    for (const auto& c : CustomerPersistence(store).load())
        onHost = onHost || (c.id == id && c.name == QStringLiteral("Lia"));
    EXPECT_TRUE(onHost);
}

// What the waiter is told is the host's answer to that command: its ack, or its refusal without the
// exception's kind the wire keeps ("Exception: ", "Bad state: ").
TEST_F(LocalNetClientRequestsTest, CreateOrderAndAddItemAreAnsweredByTheHost)
{
    const GarcomOrderSummary order = createTableOrder(QStringLiteral("5"));
    ASSERT_FALSE(order.id.isEmpty());
    struct Case {
        const char* name;
        // A function and not a ready ticket, so each command is sent only when its turn in the
        // loop comes and its answer is awaited before the next one leaves.
        std::function<LocalNetCommandTicket()> send;
        bool success;
        QString prefix;             // the kind the wire carries in front
        std::optional<QString> shown; // when the text is known here
    };
    const auto create = [this] {
        CreateOrderRequest request;
        request.type = GenericOrderType::mesa;
        request.label = QStringLiteral("6");
        return client->requests().createOrder(request);
    };
    const auto add = [&](const QString& productId) {
        // The product id is captured by value because the outer parameter is gone by the time the
        // inner lambda runs. `order` can be a reference, as it outlives the loop.
        return [this, productId, &order] {
            AddItemRequest request;
            request.orderId = order.id;
            request.productId = productId;
            return client->requests().addItemToOrder(request);
        };
    };
    const Case cases[] = {
        {"create", create, true, {}, {}},
        {"add", add(firstProductId()), true, {}, {}},
        {"add an unknown product", add(QStringLiteral("no-such-product")), false, QStringLiteral("Exception: "),
         QStringLiteral("Produto não encontrado")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LocalNetCommandAnswer answer = QCoro::waitFor(client->answerOf(c.send()));
        EXPECT_EQ(answer.success, c.success);
        // A refusal counts as the host's answer too, so this holds for the failing case as well.
        EXPECT_TRUE(answer.fromHost);
        if (!c.success) {
            // The host's text as it came, in the terminal's log.
            QString wire;
            // Keeps the last matching line, the most recent refusal. The marker "✗ Erro: " is 8
            // characters long, so skipping 8 leaves the bare text.
            for (const QString& line : client->logs())
                if (line.contains(QStringLiteral("✗ Erro: ")))
                    wire = line.mid(line.indexOf(QStringLiteral("✗ Erro: ")) + 8);
            EXPECT_TRUE(wire.startsWith(c.prefix)) << wire.toStdString();
            // With the 11 characters of "Exception: " cut off, "Exception: Produto não encontrado"
            // must read "Produto não encontrado" to the waiter.
            EXPECT_EQ(answer.message, wire.mid(c.prefix.size()));
            EXPECT_FALSE(answer.message.isEmpty());
            if (c.shown)
                EXPECT_EQ(answer.message, *c.shown);
            EXPECT_EQ(client->lastError(), answer.message);
        }
    }
    // A command that never left is not the host's answer.
    QCoro::waitFor(client->disconnectFromHost());
    // Without a link the ticket still yields an answer instead of hanging, and `fromHost` is what
    // separates this local failure from a refusal.
    const LocalNetCommandAnswer unsent = QCoro::waitFor(client->answerOf(create()));
    EXPECT_FALSE(unsent.success);
    EXPECT_FALSE(unsent.fromHost);
}

// The state's own refusal ("Bad state: " on the wire) reads without it too.
TEST_F(LocalNetClientRequestsTest, AnOrderRefusedByTheStateShowsItsReason)
{
    // Closes the session directly on the host's state, behind the terminal's back, so the order
    // leaves the terminal normally and is refused at the other end.
    QCoro::waitFor(state->closeCashSession(QStringLiteral("cash_1"), std::nullopt, 0));
    CreateOrderRequest request;
    request.type = GenericOrderType::balcao;
    const LocalNetCommandAnswer answer = QCoro::waitFor(client->answerOf(client->requests().createOrder(request)));
    EXPECT_FALSE(answer.success);
    EXPECT_TRUE(answer.fromHost);
    EXPECT_FALSE(answer.message.isEmpty());
    EXPECT_FALSE(answer.message.startsWith(QStringLiteral("Bad state: ")));
    // Ties the shown message to the logged one: the log must hold the prefix followed by the first
    // 20 characters of what the waiter sees.
    EXPECT_TRUE(client->logs().join('\n').contains(QStringLiteral("✗ Erro: Bad state: ") + answer.message.left(20)));
}

// A customer the host refuses is none: the terminal never makes up an id for it.
TEST_F(LocalNetClientRequestsTest, ARefusedCustomerIsNone)
{
    const int before = int(CustomerPersistence(store).load().size());
    // The address is left empty, which the host refuses. The count taken before shows below that
    // nothing was saved along the way.
    const auto created = QCoro::waitFor(client->createCustomer(QStringLiteral("Lia"), QString(), {}, {}, 0));
    EXPECT_FALSE(created.has_value());
    EXPECT_EQ(client->lastError(), QStringLiteral("Nome e endereço são obrigatórios"));
    EXPECT_EQ(int(CustomerPersistence(store).load().size()), before);
}

TEST_F(LocalNetClientRequestsTest, CourierCreationYieldsTheHostsCourier)
{
    DeliveryCourier courier;
    courier.name = QStringLiteral("Zeca");
    courier.phone = QStringLiteral("11 5555");
    courier.defaultDeliveryCost = 6;
    auto create = client->createDeliveryCourier(courier);
    const std::optional<DeliveryCourier> made = QCoro::waitFor(std::move(create));
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(made->id.isEmpty());
    // The new courier is expected at the end of the host's list, and its id there must be the one
    // the terminal returned.
    EXPECT_EQ(state->deliveryCouriers().last().id, made->id);
}

TEST_F(LocalNetClientRequestsTest, PaymentAnswersLandOnTheirOwnCommands)
{
    const GarcomOrderSummary order = createTableOrder(QStringLiteral("Mesa 20"));
    AddItemRequest add{order.id, firstProductId(), 1, {}, {}, {}, {}, order.syncVersion};
    ASSERT_TRUE(client->addItemToOrder(add));
    // The backend below is built from the cached detail, so the detail has to be there with its
    // item first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto d = client->cachedOrderDetail(order.id);
        return d && d->items.size() == 1;
    }, 3000));
    LocalNetClientPaymentsBackend backend(*client, client->cachedOrderDetail(order.id)->order);
    AddItemRequest again = add;
    // This request is sent twice while the order keeps changing, so it carries no expected version
    // that could go stale.
    again.expectedVersion.reset();
    const QString method = client->cachedPaymentMethods().first();

    // With waiter payments off the host refuses the payment but still takes the item. Two commands
    // in flight with opposite results would expose an answer given to the wrong one.
    QCoro::waitFor(state->setWaiterPaymentsEnabled(false));
    auto refusedTask = backend.addPayment(method, 5, std::nullopt, QStringLiteral("normal"));
    ASSERT_TRUE(client->addItemToOrder(again)); // answered after the payment, with its own ack
    const PaymentsOutcome refused = QCoro::waitFor(std::move(refusedTask));
    EXPECT_FALSE(refused.accepted);
    ASSERT_TRUE(client->lastError().has_value());
    // The refusal text must match the last error, so the item's later success must not have
    // cleared or replaced it.
    EXPECT_EQ(refused.refusal, QStringLiteral("Erro: ") + *client->lastError());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->genericOrderItems().value(order.id).size() == 2; }, 3000));
    EXPECT_TRUE(this->order(order.id)->payments.isEmpty());

    QCoro::waitFor(state->setWaiterPaymentsEnabled(true));
    // Lets the first half's answers drain, so that a leftover ack cannot be taken for the answer
    // to the next payment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->requests().commandsAwaitingAnswer() == 0; }, 3000));
    auto acceptedTask = backend.addPayment(method, 5, std::nullopt, QStringLiteral("normal"));
    ASSERT_TRUE(client->addItemToOrder(again));
    const PaymentsOutcome accepted = QCoro::waitFor(std::move(acceptedTask));
    EXPECT_TRUE(accepted.accepted) << accepted.refusal.toStdString();
    EXPECT_EQ(this->order(order.id)->payments.size(), 1);
    // The host has the payment once the task ends, but the backend's own copy of the order follows
    // later and is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return backend.order()->payments.size() == 1; }, 3000));
}

TEST_F(LocalNetClientRequestsTest, DisconnectedRequestsFailAtOnce)
{
    QCoro::waitFor(client->disconnectFromHost());
    const RemotePrintResult first = QCoro::waitFor(client->printOrder(QStringLiteral("o"), QStringLiteral("detailed")));
    const RemotePrintResult second = QCoro::waitFor(client->printOrder(QStringLiteral("o"), QStringLiteral("detailed")));
    EXPECT_EQ(first.code, QStringLiteral("DISCONNECTED"));
    EXPECT_TRUE(first.requestId.endsWith(QStringLiteral("_0")) || first.requestId.contains(QLatin1Char('_')));
    // Takes the number after the last underscore. If the first id ends in "_4", the second must
    // end in "_5", so the counter advances even for prints that never leave.
    const int n1 = first.requestId.section(QLatin1Char('_'), -1).toInt();
    const int n2 = second.requestId.section(QLatin1Char('_'), -1).toInt();
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_FALSE(client->addPayment(QStringLiteral("o"), QStringLiteral("Pix"), 1, std::nullopt, 1, std::nullopt));
    EXPECT_EQ(client->lastError(), QStringLiteral("Não conectado ao servidor"));
    EXPECT_FALSE(QCoro::waitFor(client->closeOrder(QStringLiteral("o"))));
    EXPECT_FALSE(QCoro::waitFor(client->createCustomer(QStringLiteral("x"), QStringLiteral("y"), {}, {}, 0)).has_value());
    EXPECT_TRUE(QCoro::waitFor(client->requestMenu(true)).has_value()); // the cache, without sending
}

// Here the test plays the host: it reads the terminal's frames from `host.received` and pushes
// replies with `sendAll`, so it can delay, distort or withhold an answer. Members are built in
// order and destroyed in reverse, so the client goes before the store, secrets and host it works
// with.
class LocalNetClientScriptedTest : public ::testing::Test {
public:
    // The terminal's own texts are read in Brazilian Portuguese.
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    mesavo::test::TempDataDir dir;
    PreferenceStore prefs{dir.filePath(QStringLiteral("t.sqlite"))};
    cloud::MemorySecretStore secrets;
    ScriptedHost host;
    LocalNetClient client{prefs, std::make_shared<WaiterPinStore>(secrets), loopbackTerminalInterfaces(), config()};

    // Static because it is called while the members are still being initialised. Two values are
    // tied to tests: the close wait of 1000 ms must stay well above the 500 ms limit in the
    // disconnect test, and the creation pause of 150 ms must stay below the 250 ms wait in the
    // refresh test.
    static LocalNetClientConfig config()
    {
        LocalNetClientConfig c = shortTerminalConfig();
        c.requests.close = std::chrono::milliseconds(1000);
        c.requests.creationPause = std::chrono::milliseconds(150);
        c.requests.print = std::chrono::milliseconds(200);
        c.requests.lists = std::chrono::milliseconds(200);
        c.requests.creationLists = std::chrono::milliseconds(400);
        return c;
    }
    void SetUp() override
    {
        QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("W"), QString(), host.port()));
        ASSERT_TRUE(waitClientStatus(client, GarcomClientStatus::connected));
    }
    // Ends the link while every member is still alive, so no request is left waiting when the
    // client and the host are destroyed.
    void TearDown() override { QCoro::waitFor(client.disconnectFromHost()); }
};

TEST_F(LocalNetClientScriptedTest, UnansweredCloseAndPrintTimeOut)
{
    EXPECT_FALSE(QCoro::waitFor(client.closeOrder(QStringLiteral("o1"))));
    EXPECT_EQ(client.lastError(), QStringLiteral("O servidor não respondeu ao fechamento"));
    EXPECT_EQ(QCoro::waitFor(client.printOrder(QStringLiteral("o1"), QStringLiteral("detailed"))).code,
              QStringLiteral("SERVER_TIMEOUT"));
    // Requests that timed out must be dropped from the pending sets just like answered ones.
    EXPECT_EQ(client.requests().pendingCloses(), 0);
    EXPECT_EQ(client.requests().pendingPrints(), 0);
}

TEST_F(LocalNetClientScriptedTest, DisconnectEndsAWaitingCloseAtOnce)
{
    auto close = client.closeOrder(QStringLiteral("o1"));
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(client.disconnectFromHost());
    EXPECT_FALSE(QCoro::waitFor(std::move(close)));
    // The close would give up by itself only after 1000 ms, so ending within 500 ms shows that the
    // disconnect woke it.
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_EQ(client.lastError(), QStringLiteral("Conexão com o servidor encerrada"));
}

TEST_F(LocalNetClientScriptedTest, AcknowledgementsAreReadAsTheyCome)
{
    // Each ack lacks one field. A missing code reads as PRINT_FAILED even beside a true success,
    // and a missing success reads as false even beside PRINT_SUCCESS.
    struct Case {
        const char* name;
        const char* ack; // %1 is the request id
        bool success;
        const char* code;
    };
    const Case cases[] = {
        {"no code", R"({"type":"print_order_ack","requestId":"%1","success":true})", true, "PRINT_FAILED"},
        {"no success", R"({"type":"print_order_ack","requestId":"%1","code":"PRINT_SUCCESS"})", false, "PRINT_SUCCESS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto print = client.printOrder(QStringLiteral("o1"), QStringLiteral("detailed"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("print_order")) > 0; }, 2000));
        // The request id is made by the terminal, so it is taken from the frame just received and
        // put into the reply. The print must be the last frame for this to work.
        const QString id = json::textFormOr(decoded(host.received.last()), "requestId");
        host.sendAll(QString::fromLatin1(c.ack).arg(id));
        const RemotePrintResult r = QCoro::waitFor(std::move(print));
        EXPECT_EQ(r.success, c.success);
        EXPECT_EQ(r.code, QString::fromLatin1(c.code));
        // Without this the next round's wait would pass at once on the old print frame, and the
        // reply would carry an id already answered.
        host.received.clear();
    }
    auto close = client.closeOrder(QStringLiteral("o2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("close_order")) > 0; }, 2000));
    const QString id = json::textFormOr(decoded(host.received.last()), "requestId");
    host.sendAll(QStringLiteral(R"({"type":"close_order_ack","requestId":"%1","success":false})").arg(id));
    EXPECT_FALSE(QCoro::waitFor(std::move(close)));
    // A refusal without a message still sets the last error, to an empty text; an unset optional
    // would not compare equal here.
    EXPECT_EQ(client.lastError(), QString());
}

TEST_F(LocalNetClientScriptedTest, ALateCustomersListUpdatesTheCacheButAnswersNoOne)
{
    QSignalSpy customers(&client, &LocalNetClient::customersChanged);
    // Nothing answers, so this runs into the 200 ms list timeout and ends empty before the list
    // below is sent.
    EXPECT_FALSE(QCoro::waitFor(client.requestCustomers(true)).has_value());
    host.sendAll(QStringLiteral(R"({"type":"customers_list","customers":[{"i":"1","n":"Ana"}]})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return customers.size() == 1; }, 2000));
    EXPECT_EQ(client.cachedCustomers()->size(), 1);
}

// Two customers alike in name and address: the new one is the one the host's confirmation names; without a
// confirmation there is none, whatever the list holds.
TEST_F(LocalNetClientScriptedTest, CreationTakesTheIdTheHostConfirms)
{
    host.answerHello = false;
    const QString list = QStringLiteral(
        R"({"type":"customers_list","customers":[{"i":"1","n":"Ana","a":"Rua A","p":"111"},{"i":"2","n":"Ana","a":"Rua A","p":"222","df":3.0}]})");
    struct Case {
        const char* name;
        const char* confirmation;
        std::optional<QString> id;
    };
    for (const Case& c : {Case{"confirmed", R"({"type":"customer_created","id":"2","name":"Ana","address":"Rua A"})", QStringLiteral("2")},
                          Case{"never confirmed", nullptr, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        host.received.clear();
        auto create = client.createCustomer(QStringLiteral("Ana"), QStringLiteral("Rua A"), {}, QStringLiteral("111"), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("create_customer")) > 0; }, 2000));
        // This list already holds a matching name and address, yet it must not settle the
        // creation, as no confirmation has come.
        host.sendAll(list);
        if (c.confirmation) {
            host.sendAll(QString::fromLatin1(c.confirmation));
            // The confirmation makes the terminal ask for the customers again, and the second
            // sending of the list answers that request.
            ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("get_customers")) > 0; }, 2000));
            host.sendAll(list);
        }
        const auto made = QCoro::waitFor(std::move(create));
        ASSERT_EQ(made.has_value(), c.id.has_value());
        if (made) {
            EXPECT_EQ(json::textFormOr(*made, "i"), *c.id);
            // The typed phone 111 belongs to customer 1, but the confirmation names id 2, so the
            // record returned is the one with 222. Matching on the typed fields would have picked
            // the wrong Ana.
            EXPECT_EQ(json::textFormOr(*made, "p"), QStringLiteral("222")); // the host's record, not the typed one
        }
    }
}

TEST_F(LocalNetClientScriptedTest, CreationWaitsForTheRefreshAlreadyOnItsWay)
{
    // The host's customer_created starts a refresh that is still waiting when the creation asks.
    auto create = client.createCustomer(QStringLiteral("Bia"), QStringLiteral("Rua C"), {}, {}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("create_customer")) > 0; }, 2000));
    host.sendAll(QStringLiteral(R"({"type":"customer_created","id":"c9","name":"Bia"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("get_customers")) > 0; }, 2000));
    QTest::qWait(250); // past the creation's pause: its list request meets the refresh in flight
    host.sendAll(QStringLiteral(R"({"type":"customers_list","customers":[{"i":"c9","n":"Bia","a":"Rua C"}]})"));
    const auto made = QCoro::waitFor(std::move(create));
    ASSERT_TRUE(made.has_value()) << client.logs().join('\n').toStdString();
    EXPECT_EQ(json::textFormOr(*made, "i"), QStringLiteral("c9"));
    // One request on the wire served both the refresh and the creation, so the creation joined the
    // one in flight and neither sent its own nor gave up.
    EXPECT_EQ(host.receivedOfType(QStringLiteral("get_customers")), 1);
}

TEST_F(LocalNetClientScriptedTest, ACourierWhoseCostDiffersIsNotTaken)
{
    DeliveryCourier courier;
    courier.name = QStringLiteral("Zé");
    courier.phone = QStringLiteral("9");
    courier.defaultDeliveryCost = 5;
    auto create = client.createDeliveryCourier(courier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("get_delivery_couriers")) > 0; }, 2000));
    // Name and phone match, but the listed cost is 6.0 and the one asked for is 5, so the creation
    // must end empty and not adopt k1.
    host.sendAll(QStringLiteral(R"({"type":"delivery_couriers_list","couriers":[{"id":"k1","name":"Zé","phone":"9","defaultDeliveryCost":6.0}]})"));
    EXPECT_FALSE(QCoro::waitFor(std::move(create)).has_value());
}

} // namespace
} // namespace mesavo::lan::test
