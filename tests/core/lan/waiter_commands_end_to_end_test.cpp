#include "waiter_network_harness.h"

#include "lan/local_net_localizations.h"
#include "lan/local_net_order_mutation_executor.h"

namespace mesavo::lan::test {
namespace {

QString raw(Json frame) { return LocalNetProtocol::dump(frame); }

Json command(const char* type, const QString& orderId)
{
    Json j = Json::object();
    j["type"] = type;
    j["orderId"] = json::text(orderId);
    return j;
}

class WaiterCommandsTest : public WaiterNetworkFixture {};

// The line a command names: its index only while that index still holds the waiter's line.
TEST(LocalNetItemResolution, IndexFallsBackToProductAndNote)
{
    const auto line = [](const char* product, std::optional<QString> note) {
        GenericOrderItem item;
        item.productId = QString::fromLatin1(product);
        item.note = std::move(note);
        return item;
    };
    const QList<GenericOrderItem> items = {line("burger", std::nullopt), line("soda", QStringLiteral("gelo")),
                                           line("soda", std::nullopt)};
    struct Case {
        const char* name;
        std::optional<int> index;
        const char* product;
        std::optional<QString> note;
        bool exactNote;
        int expected; // -1: refused
    };
    const QList<Case> cases = {
        {"index holds the line", 2, "soda", std::nullopt, false, 2},
        {"index holds another product", 0, "soda", std::nullopt, false, 1},
        {"index holds another note", 1, "soda", QString(), true, -1},
        {"out of range", 9, "soda", QStringLiteral("gelo"), false, 1},
        {"no note matches any note", std::nullopt, "soda", std::nullopt, false, 1},
        {"no old note matches only lines without one", std::nullopt, "soda", std::nullopt, true, 2},
        {"nothing of the product", 0, "pizza", std::nullopt, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int got = -1;
        try {
            got = LocalNetOrderMutationCommandExecutor::resolveItemIndex(items, c.index, QString::fromLatin1(c.product),
                                                                        c.note, c.exactNote);
        } catch (const LocalNetCommandError& e) {
            EXPECT_STREQ(e.what(), "Exception: Item não encontrado no pedido");
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Every queued command answered with its success text, with the detail for the commands that carry it.
TEST_F(WaiterCommandsTest, EveryCommandAnswersWithItsSuccessText)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    add(o->id, QStringLiteral("burger"));
    const QString id = o->id;
    // Closing an order with nothing in it and nothing paid deletes it.
    const QString emptyId = create(GenericOrderType::balcao, QStringLiteral("Balcão"))->id;

    struct Step {
        const char* name;
        QString frame;
        const char* answer; // "ack" unless the command has its own
        QString text;
        bool withDetail;
    };
    ItemRef second{id, QStringLiteral("burger"), std::nullopt, 1};
    AddItemFields addItem;
    addItem.orderId = id;
    addItem.productId = QStringLiteral("burger");
    addItem.quantity = 2;
    addItem.deviceId = QStringLiteral("dev-ana");
    Json served = command("update_item_served", id);
    served["productId"] = "burger";
    served["itemIndex"] = 0;
    served["served"] = true;
    Json additions = command("update_item_additions", id);
    additions["productId"] = "burger";
    additions["itemIndex"] = 1;
    additions["note"] = "sem sal";
    additions["additions"] = {{"cheese", 1}};
    Json removal = command("remove_item", id);
    removal["productId"] = "burger";
    removal["itemIndex"] = 1;
    removal["note"] = "sem sal";
    Json plan = command("set_delivery_settlement_plan", id);
    plan["plan"] = {{"lines", Json::array()}};
    AddPaymentFields payment;
    payment.orderId = id;
    payment.method = QStringLiteral("Dinheiro");
    payment.amount = 5;
    const QList<Step> steps = {
        {"add_item", LocalNetProtocol::encodeAddItem(addItem), "ack", "Item adicionado", false},
        {"update_item_quantity", LocalNetProtocol::encodeUpdateItemQuantity(second, 3, std::nullopt, 1, "x"), "ack",
         "Quantidade atualizada", true},
        {"update_item_note", LocalNetProtocol::encodeUpdateItemNote(second, QStringLiteral("sem sal"), 1, "x"), "ack",
         "Observação atualizada", true},
        {"update_item_served", raw(served), "ack", "Status servido atualizado", true},
        {"update_item_additions", raw(additions), "ack", "Adicionais atualizados", true},
        {"remove_item", raw(removal), "ack", "Item removido", true},
        {"update_order_adjustments", LocalNetProtocol::encodeUpdateOrderAdjustments(id, 1, 10, 0), "ack",
         "Ajustes atualizados", true},
        {"add_payment", LocalNetProtocol::encodeAddPayment(payment), "ack", "Pagamento adicionado", true},
        {"remove_payment", LocalNetProtocol::encodeRemovePayment(id, 0, std::nullopt), "ack", "Pagamento removido", true},
        {"clear_payments", LocalNetProtocol::encodeClearPayments(id, std::nullopt), "ack", "Pagamentos limpos", true},
        {"set_delivery_settlement_plan", raw(plan), "ack", "Cobrança do delivery atualizada", true},
        {"print_order", LocalNetProtocol::encodePrintOrder("r1", id, std::nullopt, "detailed", std::nullopt),
         "print_order_ack", "Pedido impresso", false},
        {"close_order", LocalNetProtocol::encodeCloseOrder(emptyId, "r2", "x"), "close_order_ack", "Pedido fechado", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        int from = ana.mark();
        ana.send(step.frame);
        const Json answer = ana.next(QString::fromLatin1(step.answer), from);
        ASSERT_FALSE(answer.is_null()) << ana.typesSince(from).join(',').toStdString();
        EXPECT_EQ(json::textFormOr(answer, "message").toStdString(), step.text.toStdString());
        if (step.withDetail) {
            // The detail follows the ack directly on the sender's socket.
            ASSERT_LT(from, ana.terminal->frames.size());
            EXPECT_EQ(frameType(ana.terminal->frames[from]), QStringLiteral("order_detail"));
        }
    }
    const auto lines = this->lines(id);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].served);
    EXPECT_EQ(order(emptyId), nullptr);
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 9); // the removed line gave its two units back
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 20);
    EXPECT_EQ(printers->sent().size(), 1);
    // Every successful command but printing counts once.
    EXPECT_EQ(commands->types.size(), steps.size() - 1);
    EXPECT_FALSE(commands->types.contains(QStringLiteral("print_order")));
}

TEST_F(WaiterCommandsTest, CreateOrderAcknowledgesOnTheOriginAndNamesTheWaiter)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    CreateOrderFields fields;
    fields.orderType = GenericOrderType::mesa;
    fields.label = QStringLiteral("Mesa 9");
    fields.deviceId = QStringLiteral("dev-ana");
    int from = ana.mark();
    ana.send(LocalNetProtocol::encodeCreateOrder(fields));
    const Json created = ana.next(QStringLiteral("create_order_ack"), from);
    const Json ack = ana.next(QStringLiteral("ack"), from);
    ASSERT_FALSE(created.is_null());
    EXPECT_EQ(json::textFormOr(ack, "message"), QStringLiteral("Pedido #001 • Mesa 9 criado"));
    ASSERT_EQ(state->genericOrders().size(), 1);
    EXPECT_EQ(state->genericOrders()[0]->createdBy, QStringLiteral("Ana"));
}

// Refusals: the command's code and the exact text, nothing changed.
TEST_F(WaiterCommandsTest, RefusalsAnswerWithTheirCodesAndTexts)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    add(o->id, QStringLiteral("burger"));
    const QString id = o->id;
    const int version = o->syncVersion;
    const auto served = create(GenericOrderType::mesa, QStringLiteral("Mesa 2"));
    add(served->id, QStringLiteral("burger"));
    OrdersStateFacade::ServedArgs servedArgs;
    servedArgs.orderId = served->id;
    servedArgs.productId = QStringLiteral("burger");
    servedArgs.served = true;
    servedArgs.unitPrice = 25;
    mesavo::test::waitOrThrow(state->updateGenericOrderItemServed(servedArgs));
    ASSERT_TRUE(lines(served->id)[0].served);

    const auto addItem = [&](const char* product, int quantity, std::optional<int> expected, QString orderId) {
        AddItemFields f;
        f.orderId = orderId;
        f.productId = QString::fromLatin1(product);
        f.quantity = quantity;
        f.expectedVersion = expected;
        return LocalNetProtocol::encodeAddItem(f);
    };
    Json noOrder = Json::object();
    noOrder["type"] = "remove_item";
    noOrder["productId"] = "burger";
    Json wrongIndex = command("update_item_note", id);
    wrongIndex["productId"] = "soda"; // index 0 is the burger: no fallback line of soda either
    wrongIndex["itemIndex"] = 0;
    wrongIndex["newNote"] = "gelada";
    Json ghost = command("update_item_additions", id);
    ghost["productId"] = "burger";
    ghost["additions"] = {{"cheese", 2}, {"ghost", 1}};
    Json negative = command("update_item_additions", id);
    negative["productId"] = "burger";
    negative["additions"] = {{"cheese", -2}};
    CreateOrderFields badType;
    badType.label = QStringLiteral("X");
    Json badTypeFrame = decoded(LocalNetProtocol::encodeCreateOrder(badType));
    badTypeFrame["orderType"] = "drive_thru";
    const ItemRef servedLine{served->id, QStringLiteral("burger"), std::nullopt, 0};
    const ItemRef openLine{id, QStringLiteral("burger"), std::nullopt, 0};
    Json servedUnknown = command("update_item_served", QStringLiteral("nope"));
    servedUnknown["productId"] = "burger";
    servedUnknown["served"] = true;
    Json planUnknown = command("set_delivery_settlement_plan", QStringLiteral("nope"));
    Json longNote = command("update_item_note", id);
    longNote["productId"] = "burger";
    longNote["newNote"] = std::string(5000, 'x');

    struct Case {
        const char* name;
        QString frame;
        const char* code;
        QString text;
    };
    const QList<Case> cases = {
        {"version conflict", addItem("burger", 1, version + 5, id), "ADD_ITEM_FAILED",
         QStringLiteral("Exception: Conflito: Pedido foi modificado por outro garçom. Versão atual: %1").arg(version)},
        {"unknown order", addItem("burger", 1, std::nullopt, QStringLiteral("nope")), "ADD_ITEM_FAILED",
         QStringLiteral("Bad state: Pedido não encontrado")},
        {"stock", addItem("burger", 11, std::nullopt, id), "ADD_ITEM_FAILED",
         QStringLiteral("Exception: Estoque insuficiente para X-Burger (atual: 8)")},
        {"quantity zero", addItem("burger", 0, std::nullopt, id), "ADD_ITEM_FAILED",
         QStringLiteral("Exception: Quantidade inválida: 0")},
        {"missing order id", raw(noOrder), "REMOVE_ITEM_FAILED", {}},
        {"index names another line", raw(wrongIndex), "UPDATE_NOTE_FAILED",
         QStringLiteral("Exception: Item não encontrado no pedido")},
        {"unknown addition", raw(ghost), "UPDATE_ADDITIONS_FAILED",
         QStringLiteral("Exception: Produto adicional ghost não encontrado")},
        {"negative addition count", raw(negative), "UPDATE_ADDITIONS_FAILED",
         QStringLiteral("Exception: Quantidade de adicional inválida: -2")},
        {"unknown order type", raw(badTypeFrame), "CREATE_ORDER_FAILED",
         QStringLiteral("Exception: Tipo de pedido inválido: drive_thru")},
        {"remove a served line", LocalNetProtocol::encodeRemoveItem(servedLine, std::nullopt, "x"), "REMOVE_ITEM_FAILED",
         QStringLiteral("Exception: Não é possível excluir item já servido")},
        {"quantity of a served line", LocalNetProtocol::encodeUpdateItemQuantity(servedLine, 2, std::nullopt, std::nullopt, "x"),
         "UPDATE_QUANTITY_FAILED", QStringLiteral("Exception: Não é possível alterar quantidade de item já servido")},
        {"quantity beyond stock", LocalNetProtocol::encodeUpdateItemQuantity(openLine, 20, std::nullopt, std::nullopt, "x"),
         "UPDATE_QUANTITY_FAILED", QStringLiteral("Bad state: Estoque insuficiente para X-Burger")},
        {"served on an unknown order", raw(servedUnknown), "UPDATE_SERVED_FAILED",
         QStringLiteral("Exception: Pedido não encontrado")},
        {"plan of an unknown order", raw(planUnknown), "SET_DELIVERY_SETTLEMENT_PLAN_FAILED", {}},
        {"adjustments of an unknown order", LocalNetProtocol::encodeUpdateOrderAdjustments("nope", 1, 1, 1),
         "UPDATE_ADJUSTMENTS_FAILED", QStringLiteral("Bad state: Pedido não encontrado")},
        {"text too long", raw(longNote), "UPDATE_NOTE_FAILED",
         QStringLiteral("Exception: Texto longo demais em newNote (máximo 1000)")},
    };
    const QString before = memoryDump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json error = ask(ana, c.frame, QStringLiteral("error"));
        ASSERT_FALSE(error.is_null());
        EXPECT_EQ(json::textFormOr(error, "code"), QString::fromLatin1(c.code));
        if (!c.text.isEmpty()) {
            EXPECT_EQ(json::textFormOr(error, "message").toStdString(), c.text.toStdString());
        }
    }
    EXPECT_EQ(memoryDump(), before);
    EXPECT_TRUE(binding->locks().orders.isEmpty());
    EXPECT_TRUE(binding->locks().products.isEmpty());
}

// The host holds the payments rule even though only the terminal's buttons are hidden.
TEST_F(WaiterCommandsTest, PaymentCommandsAreRefusedWhileWaiterPaymentsAreOff)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    add(o->id, QStringLiteral("burger"));
    state->setWaiterPaymentsEnabledValue(false);
    const QString refusal = mesavo::lan::localNetAppLocalizations()->waiterModePaymentsEnabledDescription();

    AddPaymentFields payment;
    payment.orderId = o->id;
    payment.method = QStringLiteral("Dinheiro");
    payment.amount = 5;
    struct Case {
        const char* name;
        QString frame;
        const char* code;
    };
    const QList<Case> cases = {
        {"add_payment", LocalNetProtocol::encodeAddPayment(payment), "ADD_PAYMENT_FAILED"},
        {"remove_payment", LocalNetProtocol::encodeRemovePayment(o->id, 0, std::nullopt), "REMOVE_PAYMENT_FAILED"},
        {"clear_payments", LocalNetProtocol::encodeClearPayments(o->id, std::nullopt), "CLEAR_PAYMENTS_FAILED"},
        {"adjustments", LocalNetProtocol::encodeUpdateOrderAdjustments(o->id, 5, 10, 0), "UPDATE_ADJUSTMENTS_FAILED"},
        {"settlement plan", raw(command("set_delivery_settlement_plan", o->id)), "SET_DELIVERY_SETTLEMENT_PLAN_FAILED"},
    };
    const QString before = memoryDump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int from = ana.mark();
        ana.send(c.frame);
        const Json error = ana.next(QStringLiteral("error"), from);
        EXPECT_EQ(json::textFormOr(error, "code"), QString::fromLatin1(c.code));
        EXPECT_EQ(json::textFormOr(error, "message"), refusal);
        // The terminal's copy of the order is put right.
        const Json detail = ana.next(QStringLiteral("order_detail"), from);
        ASSERT_TRUE(detail.contains("order"));
        EXPECT_EQ(json::textFormOr(detail["order"], "id"), o->id);
    }
    const Json closed = ask(ana, LocalNetProtocol::encodeCloseOrder(o->id, "r9", "x"), QStringLiteral("close_order_ack"));
    EXPECT_EQ(closed.value("success", true), false);
    EXPECT_EQ(json::textFormOr(closed, "code"), QStringLiteral("CLOSE_ORDER_FAILED"));
    EXPECT_EQ(json::textFormOr(closed, "requestId"), QStringLiteral("r9"));
    EXPECT_EQ(memoryDump(), before);
}

TEST_F(WaiterCommandsTest, PrintAndCloseRefusalsAnswerWithTheirAcks)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    add(o->id, QStringLiteral("burger"));
    struct Case {
        const char* name;
        QString frame;
        const char* answer;
        const char* code;
        QString text;
    };
    Json printNoId = Json::object();
    printNoId["type"] = "print_order";
    printNoId["requestId"] = "p0";
    const QList<Case> cases = {
        {"unknown order", LocalNetProtocol::encodePrintOrder("p1", "nope", std::nullopt, "detailed", std::nullopt),
         "print_order_ack", "ORDER_NOT_FOUND", QStringLiteral("Pedido não encontrado")},
        {"sector without id", LocalNetProtocol::encodePrintOrder("p2", o->id, std::nullopt, "production_sector", std::nullopt),
         "print_order_ack", "NO_PENDING_ITEMS", QStringLiteral("Não há itens pendentes para produção.")},
        {"print without order id", raw(printNoId), "print_order_ack", "PRINT_FAILED", {}},
        {"close unknown order", LocalNetProtocol::encodeCloseOrder("nope", "c1", "x"), "close_order_ack",
         "CLOSE_ORDER_FAILED", QStringLiteral("Exception: Pedido não encontrado")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json ack = ask(ana, c.frame, QString::fromLatin1(c.answer));
        ASSERT_FALSE(ack.is_null());
        EXPECT_EQ(ack.value("success", true), false);
        EXPECT_EQ(json::textFormOr(ack, "code"), QString::fromLatin1(c.code));
        if (!c.text.isEmpty()) {
            EXPECT_EQ(json::textFormOr(ack, "message"), c.text);
        }
    }
}

// Commands of several sockets run one at a time in arrival order: the second version check sees the
// version the first one raised, and every waiter ends with the host's orders.
TEST_F(WaiterCommandsTest, QueueSerialisesCommandsOfSeveralSockets)
{
    std::vector<Waiter*> team;
    for (int i = 0; i < 3; ++i)
        team.push_back(&connect(QStringLiteral("dev-%1").arg(i), QStringLiteral("W%1").arg(i)));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    const int version = o->syncVersion;
    std::vector<int> marks;
    for (Waiter* w : team)
        marks.push_back(w->mark());
    for (Waiter* w : team) {
        AddItemFields f;
        f.orderId = o->id;
        f.productId = QStringLiteral("bacon");
        f.expectedVersion = version;
        w->send(LocalNetProtocol::encodeAddItem(f));
    }
    int ok = 0;
    int conflicts = 0;
    for (size_t i = 0; i < team.size(); ++i) {
        int from = marks[i];
        (void)QTest::qWaitFor([&] {
            const QStringList types = team[i]->typesSince(marks[i]);
            return types.contains(QStringLiteral("error"))
                || (types.contains(QStringLiteral("ack")) && types.contains(QStringLiteral("order_updated_ack")));
        }, 3000);
        const QStringList types = team[i]->typesSince(from);
        ok += types.contains(QStringLiteral("ack")) ? 1 : 0;
        conflicts += types.contains(QStringLiteral("error")) ? 1 : 0;
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(conflicts, 2);

    // A burst without version checks: all of them land.
    for (int round = 0; round < 4; ++round)
        for (Waiter* w : team) {
            AddItemFields f;
            f.orderId = o->id;
            f.productId = QStringLiteral("bacon");
            w->send(LocalNetProtocol::encodeAddItem(f));
        }
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(o->id).size() == 13; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !binding->queue().isProcessing(); }, 3000));
    drain();
    const QString expected = LocalNetProtocol::encodeOrdersSnapshot(state->buildGarcomSnapshot(), true);
    for (Waiter* w : team) {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (int i = int(w->terminal->frames.size()) - 1; i >= 0; --i)
                if (frameType(w->terminal->frames[i]) == QStringLiteral("orders_snapshot"))
                    return w->terminal->frames[i] == expected;
            return false;
        }, 3000));
    }
}

// The attacker: frames before approval change nothing; once approved it still acts only as itself.
TEST_F(WaiterCommandsTest, AttackerCannotActOrBeAcknowledgedAsAnotherWaiter)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    Waiter& mallory = connect(QStringLiteral("dev-mal"), QStringLiteral("Mallory"), false);
    const QString before = memoryDump();

    AddItemFields forged;
    forged.orderId = o->id;
    forged.productId = QStringLiteral("bacon");
    forged.deviceId = QStringLiteral("dev-ana");
    const QStringList junk = {QStringLiteral("not json"), QStringLiteral("[1,2,3]"), QStringLiteral("{\"type\":42}"),
                              QStringLiteral("{\"type\":\"add_item\",\"orderId\":"),
                              LocalNetProtocol::encodeAddItem(forged)};
    int from = mallory.mark();
    for (const QString& frame : junk)
        mallory.send(frame);
    mallory.terminal->socket.sendBinaryMessage(QByteArray("\x00\x01", 2));
    const Json refused = mallory.next(QStringLiteral("error"), from);
    EXPECT_EQ(json::textFormOr(refused, "code"), QStringLiteral("UNAUTHORIZED"));
    drain();
    EXPECT_EQ(memoryDump(), before);

    // Approved now, it forges Ana's device id in the payload.
    QCoro::waitFor(service->approveClient(mallory.clientId));
    int anaFrom = ana.mark();
    from = mallory.mark();
    mallory.send(LocalNetProtocol::encodeAddItem(forged));
    EXPECT_FALSE(mallory.next(QStringLiteral("order_updated_ack"), from).is_null());
    ASSERT_EQ(lines(o->id).size(), 1);
    const auto& history = order(o->id)->history;
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.last().user, QStringLiteral("Mallory"));
    drain();
    EXPECT_FALSE(ana.typesSince(anaFrom).contains(QStringLiteral("order_updated_ack")));
    EXPECT_FALSE(ana.typesSince(anaFrom).contains(QStringLiteral("ack")));
}

// A terminal that reconnected under its device id gets the acknowledgement on its new socket.
TEST_F(WaiterCommandsTest, ReconnectedTerminalReceivesItsAcknowledgement)
{
    Waiter& first = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    first.terminal->socket.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->getClients().isEmpty(); }, 3000));
    Waiter& again = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    AddItemFields f;
    f.orderId = o->id;
    f.productId = QStringLiteral("bacon");
    int from = again.mark();
    again.send(LocalNetProtocol::encodeAddItem(f));
    EXPECT_FALSE(again.next(QStringLiteral("order_updated_ack"), from).is_null());
}

// The streams are listened to again after the host stopped and started.
TEST_F(WaiterCommandsTest, RestartedHostBindsTheStateAgain)
{
    QCoro::waitFor(service->stop());
    drain();
    EXPECT_FALSE(binding->isBound());
    QCoro::waitFor(service->start(0, true));
    drain();
    EXPECT_TRUE(binding->isBound());
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    int from = ana.mark();
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    // The hook's snapshot, then the stream's snapshot followed by the open orders' details.
    ASSERT_FALSE(ana.next(QStringLiteral("order_detail"), from).is_null());
    const QStringList types = ana.typesSince(from - 1 - 2);
    EXPECT_EQ(types, (QStringList{QStringLiteral("orders_snapshot"), QStringLiteral("orders_snapshot"),
                                  QStringLiteral("order_detail")}));
}

// Changes made back to back: each sends its snapshot at once, and the one full sync that follows carries
// the orders as they are after the last (the ones queued before it would have sent the same frames).
TEST_F(WaiterCommandsTest, BackToBackChangesEndInOneFullSync)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    drain();
    int from = ana.mark();
    const auto first = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    const auto second = create(GenericOrderType::mesa, QStringLiteral("Mesa 2"));
    const auto third = create(GenericOrderType::mesa, QStringLiteral("Mesa 3"));
    const QString lastSnapshot = LocalNetProtocol::encodeOrdersSnapshot(state->buildGarcomSnapshot(), true);
    ASSERT_FALSE(ana.next(QStringLiteral("order_detail"), from).is_null());
    drain();
    const int start = from - 1 - 4;
    EXPECT_EQ(ana.typesSince(start),
              (QStringList{QStringLiteral("orders_snapshot"), QStringLiteral("orders_snapshot"),
                           QStringLiteral("orders_snapshot"), QStringLiteral("orders_snapshot"),
                           QStringLiteral("order_detail"), QStringLiteral("order_detail"),
                           QStringLiteral("order_detail")}));
    EXPECT_EQ(ana.terminal->frames[start + 3], lastSnapshot);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(decoded(ana.terminal->frames[start + 4 + k])["order"]["id"].get<std::string>(),
                  (k == 0 ? first : k == 1 ? second : third)->id.toStdString());
}

// The order hook's snapshot of a waiter's change leaves after the sender's answer, and still reaches everyone
// before the full sync of that change.
TEST_F(WaiterCommandsTest, TheSenderIsAnsweredBeforeTheChangeIsPushed)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    Waiter& bia = connect(QStringLiteral("dev-bia"), QStringLiteral("Bia"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    drain();
    const int anaFrom = ana.mark();
    const int biaFrom = bia.mark();
    AddItemFields f;
    f.orderId = o->id;
    f.productId = QStringLiteral("burger");
    ana.send(LocalNetProtocol::encodeAddItem(f));
    int from = anaFrom;
    ASSERT_FALSE(ana.next(QStringLiteral("order_detail"), from).is_null());
    from = biaFrom;
    ASSERT_FALSE(bia.next(QStringLiteral("order_detail"), from).is_null());
    drain();
    // The frames about orders (the stock change also pushes the menu).
    const auto orderFrames = [](const Waiter& w, int since) {
        QStringList frames;
        for (int k = since; k < w.mark(); ++k)
            if (!w.terminal->frames[k].contains(QLatin1String("_list\"")))
                frames << w.terminal->frames[k];
        return frames;
    };
    const auto types = [](const QStringList& frames) {
        QStringList out;
        for (const auto& frame : frames)
            out << json::textFormOr(decoded(frame), "type");
        return out;
    };
    const QStringList pushed{QStringLiteral("orders_snapshot"), QStringLiteral("orders_snapshot"),
                             QStringLiteral("order_detail")};
    EXPECT_EQ(types(orderFrames(ana, anaFrom)),
              QStringList({QStringLiteral("order_updated_ack"), QStringLiteral("ack")}) + pushed);
    const QStringList biaFrames = orderFrames(bia, biaFrom);
    ASSERT_EQ(types(biaFrames), pushed);
    const QString snapshot = LocalNetProtocol::encodeOrdersSnapshot(state->buildGarcomSnapshot(), true);
    EXPECT_EQ(biaFrames[0], snapshot);
    EXPECT_EQ(biaFrames[1], snapshot);
}

TEST_F(WaiterCommandsTest, InitialPayloadComesInItsOrder)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"), false);
    int from = ana.mark();
    QCoro::waitFor(service->approveClient(ana.clientId));
    ASSERT_FALSE(ana.next(QStringLiteral("delivery_couriers_list"), from).is_null());
    EXPECT_EQ(ana.typesSince(from - 5),
              (QStringList{QStringLiteral("ack"), QStringLiteral("orders_snapshot"), QStringLiteral("menu_list"),
                           QStringLiteral("payment_methods_list"), QStringLiteral("delivery_couriers_list")}));
}

TEST_F(WaiterCommandsTest, DirectQueries)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    Waiter& bia = connect(QStringLiteral("dev-bia"), QStringLiteral("Bia"));
    const Json unknown = ask(ana, LocalNetProtocol::encodeGetOrderDetail(QStringLiteral("nope")), QStringLiteral("error"));
    EXPECT_EQ(json::textFormOr(unknown, "code"), QStringLiteral("GET_ORDER_FAILED"));
    EXPECT_EQ(json::textFormOr(unknown, "message"), QStringLiteral("Pedido não encontrado"));
    const Json customers = ask(ana, LocalNetProtocol::encodeGetCustomers(), QStringLiteral("customers_list"));
    EXPECT_FALSE(customers.is_null());
    const Json blankCourier = ask(ana, LocalNetProtocol::encodeCreateDeliveryCourier("  ", "", 0, "", true),
                                  QStringLiteral("error"));
    EXPECT_EQ(json::textFormOr(blankCourier, "code"), QStringLiteral("INVALID_DATA"));
    int biaFrom = bia.mark();
    const Json courier = ask(ana, LocalNetProtocol::encodeCreateDeliveryCourier(" Zé ", "", 5, "", true),
                             QStringLiteral("delivery_courier_created"));
    EXPECT_FALSE(courier.is_null());
    EXPECT_FALSE(bia.next(QStringLiteral("delivery_couriers_list"), biaFrom).is_null());
    const Json menu = ask(ana, LocalNetProtocol::encodeGetMenu(), QStringLiteral("menu_list"));
    ASSERT_TRUE(menu.contains("products"));
    EXPECT_EQ(menu["products"].size(), state->products().size()); // all seeded products are active

    biaFrom = bia.mark();
    const Json customer = ask(ana, LocalNetProtocol::encodeCreateCustomer("  ", "Rua 1", "", "", 0),
                              QStringLiteral("customer_created"));
    EXPECT_EQ(json::textFormOr(customer, "name"), QStringLiteral("  ")); // only an empty name is refused
    EXPECT_FALSE(bia.next(QStringLiteral("customers_list"), biaFrom).is_null());
    const Json noAddress = ask(ana, LocalNetProtocol::encodeCreateCustomer("Ana", "", "", "", 0), QStringLiteral("error"));
    EXPECT_EQ(json::textFormOr(noAddress, "code"), QStringLiteral("INVALID_DATA"));

    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 3"));
    const Json detail = ask(ana, LocalNetProtocol::encodeGetOrderDetail(o->id), QStringLiteral("order_detail"));
    EXPECT_EQ(json::textFormOr(detail["order"], "id"), o->id);
    Json snapshotAsk = Json::object();
    snapshotAsk["type"] = "request_orders_snapshot";
    const Json snapshot = ask(ana, raw(snapshotAsk), QStringLiteral("orders_snapshot"));
    EXPECT_EQ(LocalNetProtocol::dump(snapshot), LocalNetProtocol::encodeOrdersSnapshot(state->buildGarcomSnapshot(), true));
    const Json couriers = ask(ana, LocalNetProtocol::encodeGetDeliveryCouriers(), QStringLiteral("delivery_couriers_list"));
    ASSERT_FALSE(couriers.is_null());
    EXPECT_EQ(couriers.dump().find("courier_") != std::string::npos, true);
}

} // namespace
// An order closed long ago (its session closed weeks before) is answered with its detail, lines included,
// once the store alone holds it as well as today.
class WaiterOldOrderTest : public WaiterNetworkFixture {
public:
    void SetUp() override
    {
        CashSession old;
        old.id = QStringLiteral("s_old");
        old.openedAt = LocalDateTime::fromParts(2026, 1, 10, 8);
        old.closedAt = old.openedAt + std::chrono::hours(14);
        auto order = std::make_shared<GenericOrder>(QStringLiteral("old_1"), QStringLiteral("Mesa 9"), GenericOrderType::mesa,
                                                    GenericOrderStatus::closed, std::nullopt,
                                                    old.openedAt + std::chrono::hours(2));
        order->closedAt = order->createdAt + std::chrono::hours(1);
        order->cashSessionId = old.id;
        GenericOrderItem line;
        line.productId = QStringLiteral("burger");
        line.quantity = 2;
        line.unitPrice = 25;
        OrdersRepository(store).saveNow({order}, {{order->id, {line}}});
        WaiterNetworkFixture::SetUp();
    }
};

TEST_F(WaiterOldOrderTest, AnOrderClosedLongAgoIsAnsweredWithItsDetail)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const Json detail = ask(ana, LocalNetProtocol::encodeGetOrderDetail(QStringLiteral("old_1")), QStringLiteral("order_detail"));
    ASSERT_FALSE(detail.is_null());
    const QString text = QString::fromStdString(detail.dump());
    EXPECT_TRUE(text.contains(QStringLiteral("old_1")));
    EXPECT_TRUE(text.contains(QStringLiteral("burger")));
}

} // namespace mesavo::lan::test
