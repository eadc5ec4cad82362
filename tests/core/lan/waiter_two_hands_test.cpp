#include "waiter_network_harness.h"

namespace mesavo::lan::test {
namespace {

using mesavo::test::waitOrThrow;

OrderedMap<QString, int> cheese(int count) { return {{QStringLiteral("cheese"), count}}; }

// The desktop and the waiters' terminals changing one order at the same moment, on a host on 127.0.0.1.
class WaiterTwoHandsTest : public WaiterNetworkFixture {
public:
    // A table with one line of the product, as every terminal and the desktop last saw it.
    GenericOrderPtr table(const QString& productId, std::optional<double> kg = {})
    {
        const auto order = create(GenericOrderType::mesa, QStringLiteral("Mesa"));
        add(order->id, productId, 1, {}, {}, kg);
        return order;
    }
    // The terminal's quantity frame: the quantity it shows and the order's version as it has it.
    static QString quantityFrame(const GenericOrder& order, const QString& productId, int quantity,
                                 std::optional<int> version, std::optional<double> kg = {})
    {
        return LocalNetProtocol::encodeUpdateItemQuantity(ItemRef{order.id, productId, std::nullopt, 0}, quantity, kg,
                                                         version, QStringLiteral("x"));
    }
    // The desktop's "+" on the copy of the line its ticket shows.
    void desktopPlus(const GenericOrder& order, const GenericOrderItem& shown)
    {
        GenericOrderItem pressed = shown;
        pressed.quantity += 1;
        waitOrThrow(state->updateGenericOrderItemQuantity(order.id, shown, pressed, 0));
    }
    std::optional<GarcomUpdateType> mark(const GenericOrder& order, const QString& productId) const
    {
        return state->getItemUpdateType(order.id, productId, 0);
    }
};

TEST_F(WaiterTwoHandsTest, TheDesktopAndAWaiterPressingPlusAtOnceBothCount)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const QString burger = QStringLiteral("burger");
    for (const bool desktopFirst : {true, false}) {
        SCOPED_TRACE(desktopFirst ? "the desktop's press lands first" : "the waiter's press lands first");
        setStock(burger, 10);
        const auto order = table(burger);
        const GenericOrderItem shown = lines(order->id)[0];
        const int seen = order->syncVersion;
        if (desktopFirst)
            desktopPlus(*order, shown);
        ASSERT_FALSE(ask(ana, quantityFrame(*order, burger, 2, seen), QStringLiteral("ack")).is_null());
        if (!desktopFirst)
            desktopPlus(*order, shown);

        EXPECT_EQ(lines(order->id)[0].quantity, 3);
        EXPECT_EQ(stockOf(burger), 10 - 3);
        EXPECT_EQ(order->syncVersion, seen + 2);
        EXPECT_EQ(order->history.last().description, QStringLiteral("X-Burger: 2x -> 3x"));
        EXPECT_EQ(mark(*order, burger), GarcomUpdateType::quantityUp);
    }
}

// The terminal shows each press at once and sends the next one with the version it still has.
TEST_F(WaiterTwoHandsTest, TwoQuickPressesOnOneTerminalCountOnceEach)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    Waiter& bia = connect(QStringLiteral("dev-bia"), QStringLiteral("Bia"));
    const QString burger = QStringLiteral("burger");
    const auto order = table(burger);
    const int seen = order->syncVersion;
    int from = ana.mark();
    ana.send(quantityFrame(*order, burger, 2, seen));
    ana.send(quantityFrame(*order, burger, 3, seen));
    ASSERT_FALSE(ana.next(QStringLiteral("ack"), from).is_null());
    ASSERT_FALSE(ana.next(QStringLiteral("ack"), from).is_null());
    EXPECT_EQ(lines(order->id)[0].quantity, 3);

    // Another terminal's press from that same version adds to Ana's two.
    ASSERT_FALSE(ask(bia, quantityFrame(*order, burger, 2, seen), QStringLiteral("ack")).is_null());
    EXPECT_EQ(lines(order->id)[0].quantity, 4);
    EXPECT_EQ(stockOf(burger), 10 - 4);
}

// A weight change sends the line's quantity unchanged: the quantity stays, the weight is set.
TEST_F(WaiterTwoHandsTest, AWeightChangeLeavesTheQuantityAndAnUnchangedOneChangesNothing)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const QString queijo = QStringLiteral("queijo");
    const auto order = table(queijo, 0.5);
    const int seen = order->syncVersion;
    GenericOrderItem heavier = lines(order->id)[0];
    heavier.weightKg = 0.8;
    waitOrThrow(state->updateGenericOrderItemQuantity(order->id, lines(order->id)[0], heavier, 0));

    ASSERT_FALSE(ask(ana, quantityFrame(*order, queijo, 1, seen, 0.6), QStringLiteral("ack")).is_null());
    EXPECT_EQ(lines(order->id)[0].quantity, 1);
    EXPECT_EQ(lines(order->id)[0].weightKg, 0.6);
    EXPECT_EQ(stockOf(queijo), 2000 - 600);
    EXPECT_EQ(mark(*order, queijo), GarcomUpdateType::quantityDown); // 0.8 kg to 0.6 kg

    const QString before = memoryDump();
    const int history = int(order->history.size());
    const Json ack = ask(ana, quantityFrame(*order, queijo, 1, order->syncVersion, 0.6), QStringLiteral("ack"));
    EXPECT_EQ(json::textFormOr(ack, "message"), QStringLiteral("Quantidade atualizada"));
    EXPECT_EQ(memoryDump(), before);
    EXPECT_EQ(order->history.size(), history);
}

// An additions raise the stock cannot give is refused before anything moves, and removing the line later
// gives back what it took.
TEST_F(WaiterTwoHandsTest, AnAdditionsRaiseStockCannotGiveIsRefusedForTheTerminal)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    setStock(QStringLiteral("cheese"), 1);
    const auto order = create(GenericOrderType::mesa, QStringLiteral("Mesa"));
    add(order->id, QStringLiteral("burger"), 1, cheese(1));
    ASSERT_EQ(stockOf(QStringLiteral("cheese")), 0);

    Json raise = Json::object();
    raise["type"] = "update_item_additions";
    raise["orderId"] = json::text(order->id);
    raise["productId"] = "burger";
    raise["itemIndex"] = 0;
    raise["additions"] = {{"cheese", 3}};
    const QString before = memoryDump();
    const Json error = ask(ana, LocalNetProtocol::dump(raise), QStringLiteral("error"));
    EXPECT_EQ(json::textFormOr(error, "code"), QStringLiteral("UPDATE_ADDITIONS_FAILED"));
    EXPECT_EQ(json::textFormOr(error, "message"), QStringLiteral("Bad state: Estoque insuficiente para Queijo extra"));
    EXPECT_EQ(memoryDump(), before);

    const ItemRef line{order->id, QStringLiteral("burger"), std::nullopt, 0};
    ASSERT_FALSE(ask(ana, LocalNetProtocol::encodeRemoveItem(line, std::nullopt, "x"), QStringLiteral("ack")).is_null());
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 1);
    EXPECT_EQ(storedStockOf(QStringLiteral("cheese")), 1);
}

} // namespace
} // namespace mesavo::lan::test
