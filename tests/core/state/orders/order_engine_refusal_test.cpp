/*
 * Runs tables of order operations that must be refused, and expects each to fail with an exact
 * Portuguese message and leave the state as it was. SetUp builds an open and a closed order, and
 * the stock left after them is the basis for the limits in the cases. The helpers build the bad
 * calls, and runCases puts a table of them through one shared state. Later numbers hold because
 * earlier refusals took nothing, so a call that got through would spoil the cases after it. Cases
 * that close the cash sessions stand last, since nothing opens them again.
 */
#include "order_engine_fixture.h"

#include "models/localization_preferences.h"

#include <cmath>
#include <functional>
#include <limits>

namespace mesavo::test {
namespace {

// One open table order (2 burgers with a cheese each, a served bacon, a burger with 9 cheese: 7 burgers and
// 9 cheese left) and one closed counter order.
class OrderEngineRefusalTest : public OrderEngineFixture {
public:
    GenericOrderPtr table;
    GenericOrderPtr closed;

    void SetUp() override
    {
        // The base set-up comes first, because the calls below need its state and products.
        OrderEngineFixture::SetUp();
        table = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
        add(table->id, QStringLiteral("burger"), 2, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
        add(table->id, QStringLiteral("bacon"));
        add(table->id, QStringLiteral("burger"), 1, OrderedMap<QString, int>{{QStringLiteral("cheese"), 9}});
        OrdersStateFacade::ServedArgs served;
        served.orderId = table->id;
        // Index 1 is the bacon, the second line added; servedLine() relies on the same position.
        served.itemIndex = 1;
        served.served = true;
        waitOrThrow(state->updateGenericOrderItemServed(served));
        closed = create(GenericOrderType::balcao, QStringLiteral("Balcão"));
        add(closed->id, QStringLiteral("bacon"));
        // The bacon costs 4 and the discount is 4, so nothing is left to pay and the close below
        // goes through without a payment.
        waitOrThrow(state->updateGenericOrderAdjustments(closed->id, 0, 4, 0));
        waitOrThrow(state->closeGenericOrder(closed->id));
        drain();
    }

    // Formats in the system's locale, so the expected text follows the currency settings of the
    // machine the test runs on.
    static QString money(double amount)
    {
        return LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).format(amount);
    }
    // Both line getters read the order again on each call and return a copy, so a case can change
    // its copy without touching the order.
    GenericOrderItem burgerLine() const { return lines(table->id)[0]; }
    GenericOrderItem servedLine() const { return lines(table->id)[1]; }
    // The additions sheet's edit of the first line's cheese count.
    void editCheese(int count)
    {
        // The call takes the whole list of lines, so the other lines go back as they were. The
        // count is per burger: with 2 burgers on the line, going from 1 to 6 asks for 2 × 5 = 10
        // more cheese.
        auto edited = lines(table->id);
        edited[0].additions = OrderedMap<QString, int>{{QStringLiteral("cheese"), count}};
        waitOrThrow(state->updateGenericOrderItemAdditions(table->id, edited, QStringLiteral("X-Burger"), {}));
    }

    // Starts from a valid target, the open table order. Weight, additions and pizza selection stay
    // unset until a case fills them in.
    OrdersStateFacade::AddItemArgs item(const QString& productId, int quantity = 1) const
    {
        OrdersStateFacade::AddItemArgs args;
        args.orderId = table->id;
        args.productId = productId;
        args.quantity = quantity;
        return args;
    }

    // One row of a table: run must throw, message is the exact text expected, and settings, if
    // given, prepares the state before run. An empty settings tests as false and is skipped.
    struct Case {
        const char* name;
        std::function<void(OrderEngineRefusalTest&)> run;
        QString message;
        std::function<void(AppState&)> settings = {};
    };

    void runCases(const QList<Case>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Switched off again for each case, because an earlier row may have allowed negative
            // stock and the shortage messages depend on it being off.
            state->setAllowNegativeStock(false);
            if (c.settings)
                c.settings(*state);
            // The setting is changed before this point, outside the call that must change nothing.
            EXPECT_REFUSED_UNCHANGED(*this, c.run(*this), c.message);
        }
    }
};

// With negative stock allowed, running short is no longer the reason to refuse and the lower
// limits apply instead: -50 units, or -1 kg for goods sold by weight.
void allowNegative(AppState& s) { s.setAllowNegativeStock(true); }

TEST_F(OrderEngineRefusalTest, ItemRefusalsCarryTheUsersMessageAndChangeNothing)
{
    // The returned function keeps its own copy of the arguments, so it can run later, when
    // runCases gets to its row.
    const auto addWith = [](OrdersStateFacade::AddItemArgs args) {
        return [args](OrderEngineRefusalTest& t) { waitOrThrow(t.state->addItemToGenericOrderFromGarcom(args)); };
    };
    auto unknownOrder = item(QStringLiteral("burger"));
    unknownOrder.orderId = QStringLiteral("order_missing");
    auto toClosed = item(QStringLiteral("bacon"));
    toClosed.orderId = closed->id;
    auto pizzaWithoutSelection = item(QStringLiteral("pizza"));
    auto pizzaWithWeight = item(QStringLiteral("pizza"));
    // An empty selection is enough to get past the missing-selection refusal, which leaves the
    // weight as the reason.
    pizzaWithWeight.pizzaSelection = PizzaSelection{};
    pizzaWithWeight.weightKg = 0.5;
    // The weight stays unset here, unlike the 0 and the NaN below; all three must give the same
    // message.
    auto weighedWithout = item(QStringLiteral("queijo"));
    auto weighedZero = item(QStringLiteral("queijo"));
    weighedZero.weightKg = 0;
    auto weighedNaN = item(QStringLiteral("queijo"));
    // NaN compares false with any number, so a plain check for a weight <= 0 would let it through.
    weighedNaN.weightKg = std::numeric_limits<double>::quiet_NaN();
    auto weighedBelowFloor = item(QStringLiteral("queijo"));
    // Stock by weight is counted in grams: 2000 - 3001 = -1001, one gram under the floor of -1000.
    weighedBelowFloor.weightKg = 3.001;
    // The 2 burgers fit in the 7 left, so the message has to name the cheese and not the product
    // ordered.
    auto cheeseShort = item(QStringLiteral("burger"));
    cheeseShort.additions = OrderedMap<QString, int>{{QStringLiteral("cheese"), 5}}; // 5 × 2 > 9 left
    cheeseShort.quantity = 2;
    // Either demand fits on its own. The refusal comes from adding up what one line takes of a
    // product as item and as addition.
    auto selfAddition = item(QStringLiteral("burger"), 4); // 4 + 4 × 1 > 7 left
    selfAddition.additions = OrderedMap<QString, int>{{QStringLiteral("burger"), 1}};
    auto unknownAddition = item(QStringLiteral("burger"));
    unknownAddition.additions = OrderedMap<QString, int>{{QStringLiteral("gone"), 1}};

    // Two burger rows differ by the setting: 9 exceed the 7 left while negative stock is off, and
    // 58 with it on would give 7 - 58 = -51, one below the floor.
    runCases({
        {"unknown order", addWith(unknownOrder), QStringLiteral("Pedido não encontrado")},
        {"closed order", addWith(toClosed), QStringLiteral("Pedido já está fechado")},
        {"unknown product", addWith(item(QStringLiteral("gone"))), QStringLiteral("Produto não encontrado")},
        {"pizza without selection", addWith(pizzaWithoutSelection),
         QStringLiteral("Configure a pizza antes de adicionar ao pedido")},
        {"pizza with weight", addWith(pizzaWithWeight), QStringLiteral("Pizza não usa peso")},
        {"weighed without weight", addWith(weighedWithout), QStringLiteral("Informe um peso válido para Queijo minas")},
        {"weighed with 0 kg", addWith(weighedZero), QStringLiteral("Informe um peso válido para Queijo minas")},
        {"weighed with NaN", addWith(weighedNaN), QStringLiteral("Informe um peso válido para Queijo minas")},
        {"no stock", addWith(item(QStringLiteral("soda"))), QStringLiteral("Estoque insuficiente para Refrigerante")},
        {"more than the stock", addWith(item(QStringLiteral("burger"), 9)),
         QStringLiteral("Estoque insuficiente para X-Burger")},
        {"addition short of stock", addWith(cheeseShort), QStringLiteral("Estoque insuficiente para Queijo extra")},
        {"addition that is the product itself", addWith(selfAddition),
         QStringLiteral("Estoque insuficiente para X-Burger")},
        {"unknown addition", addWith(unknownAddition), QStringLiteral("Produto adicional não encontrado")},
        {"below the unit floor", addWith(item(QStringLiteral("burger"), 58)),
         QStringLiteral("Estoque não pode ficar abaixo de -50"), allowNegative},
        {"below the weight floor", addWith(weighedBelowFloor), QStringLiteral("Estoque não pode ficar abaixo de -1 kg"),
         allowNegative},
        {"remove a served line",
         [](OrderEngineRefusalTest& t) {
             waitOrThrow(t.state->removeItemFromGenericOrder(t.table->id, t.servedLine()));
         },
         QStringLiteral("Não é possível excluir item já servido")},
        {"quantity of a served line",
         [](OrderEngineRefusalTest& t) {
             auto more = t.servedLine();
             more.quantity = 2;
             // The call takes the line as the caller last saw it, the line as wanted, and its
             // index in the order.
             waitOrThrow(t.state->updateGenericOrderItemQuantity(t.table->id, t.servedLine(), more, 1));
         },
         QStringLiteral("Não é possível alterar quantidade de item já servido")},
        {"note of a served line",
         [](OrderEngineRefusalTest& t) {
             auto noted = t.servedLine();
             noted.note = QStringLiteral("x");
             waitOrThrow(t.state->updateGenericOrderItemNote(t.table->id, t.servedLine(), noted));
         },
         QStringLiteral("Não é possível alterar observação de item já servido")},
        {"quantity beyond the stock",
         [](OrderEngineRefusalTest& t) {
             auto more = t.burgerLine();
             // From 2 to 11 is 9 more burgers against 7 left. The 9 more cheese would just fit, so
             // the burger is the product named.
             more.quantity = 11;
             waitOrThrow(t.state->updateGenericOrderItemQuantity(t.table->id, t.burgerLine(), more, 0));
         },
         QStringLiteral("Estoque insuficiente para X-Burger")},
        {"quantity beyond an addition's stock",
         [](OrderEngineRefusalTest& t) {
             const auto nineCheese = t.lines(t.table->id)[2];
             auto more = nineCheese;
             more.quantity = 3; // 2 more burgers fit, 18 more cheese do not
             waitOrThrow(t.state->updateGenericOrderItemQuantity(t.table->id, nineCheese, more, 2));
         },
         QStringLiteral("Estoque insuficiente para Queijo extra")},
        {"a lowering another hand made already",
         [](OrderEngineRefusalTest& t) {
             auto shown = t.burgerLine();
             shown.quantity = 3; // the screen's copy still shows a press that another hand took back
             auto fewer = shown;
             fewer.quantity = 1;
             // The order holds 2. Taking the shown difference of 3 - 1 off that would leave 0,
             // which nobody asked for, so the outdated copy is refused.
             waitOrThrow(t.state->updateGenericOrderItemQuantity(t.table->id, shown, fewer, 0));
         },
         QStringLiteral("Este item mudou enquanto você editava. Nada foi alterado.")},
        {"additions beyond their stock",
         [](OrderEngineRefusalTest& t) { t.editCheese(6); }, // 2 × 5 more > 9 left
         QStringLiteral("Estoque insuficiente para Queijo extra")},
        {"additions below the unit floor",
         [](OrderEngineRefusalTest& t) { t.editCheese(31); }, // 9 - 2 × 30 < -50
         QStringLiteral("Estoque não pode ficar abaixo de -50"), allowNegative},
    });
}

// deleteGenericOrder is called without waitOrThrow, so for an unknown id the exception has to come
// from the call itself and not from a result waited on.
TEST_F(OrderEngineRefusalTest, LifecycleAndAdjustmentRefusalsChangeNothing)
{
    // Both values would pass a check for amounts < 0, and once in a total they would spread to
    // whatever is worked out from it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The 112 still due is 2 × (25 + 3) for the first burgers, 4 for the bacon and 25 + 9 × 3 for
    // the last burger: 56 + 4 + 52.
    runCases({
        {"close unsettled", [](OrderEngineRefusalTest& t) { waitOrThrow(t.state->closeGenericOrder(t.table->id)); },
         QStringLiteral("Ainda faltam ") + money(112) + QStringLiteral(" para quitar.")},
        {"close unknown", [](OrderEngineRefusalTest& t) { waitOrThrow(t.state->closeGenericOrder(QStringLiteral("x"))); },
         QStringLiteral("Pedido não encontrado")},
        {"reopen unknown",
         [](OrderEngineRefusalTest& t) { waitOrThrow(t.state->reopenGenericOrder(QStringLiteral("x"))); },
         QStringLiteral("Pedido não encontrado")},
        {"delete unknown", [](OrderEngineRefusalTest& t) { t.state->deleteGenericOrder(QStringLiteral("x")); },
         QStringLiteral("Pedido não encontrado")},
        {"discount NaN",
         [nan](OrderEngineRefusalTest& t) {
             // The amounts after the id are the delivery fee, then the discount, then one that
             // these tests leave at 0.
             waitOrThrow(t.state->updateGenericOrderAdjustments(t.table->id, 0, nan, 0));
         },
         QStringLiteral("Informe um valor válido.")},
        {"delivery fee infinite",
         [inf](OrderEngineRefusalTest& t) {
             waitOrThrow(t.state->updateGenericOrderAdjustments(t.table->id, inf, 0, 0));
         },
         QStringLiteral("Informe um valor válido.")},
        {"service fee NaN",
         [nan](OrderEngineRefusalTest& t) { waitOrThrow(t.state->updateOrderServiceFee(t.table->id, nan)); },
         QStringLiteral("Informe um valor válido.")},
        {"create without an open cash session",
         [](OrderEngineRefusalTest& t) {
             // This closes the sessions in the state itself and they stay closed, so a row placed
             // after this one would run without an open session.
             for (const auto& session : t.state->cashSessions())
                 session->closedAt = Clock::now();
             t.create(GenericOrderType::mesa, QStringLiteral("Mesa 9"));
         },
         QStringLiteral("Abra um caixa antes de criar um pedido.")},
    });
}

// The unknown product stands second, after a burger line that is fine, so a refusal part of the
// way through must not leave that burger taken from stock.
TEST_F(OrderEngineRefusalTest, OnlineImportRefusalsCreateNothingAndTakeNoStock)
{
    // The rows can share one id because a refusal creates no order. Had one been imported, a later
    // row would be answered with that order instead of its refusal.
    const auto snapshotWith = [](QList<OnlineOrderSnapshotItem> items) {
        OnlineOrderSnapshot s;
        s.id = QStringLiteral("web42");
        s.customerName = QStringLiteral("Rui");
        s.status = QStringLiteral("confirmed");
        s.items = std::move(items);
        return s;
    };
    // The unit price is a fixed 10, not the menu's price, and no row turns on it.
    const auto line = [](const char* productId, int quantity, OrderedMap<QString, int> additions = {}) {
        OnlineOrderSnapshotItem i;
        i.productId = QString::fromUtf8(productId);
        i.quantity = quantity;
        i.unitPrice = 10;
        i.additions = std::move(additions);
        return i;
    };
    const auto importing = [](OnlineOrderSnapshot s) {
        return [s](OrderEngineRefusalTest& t) { waitOrThrow(t.state->importOnlineOrder(s)); };
    };
    // Shared by three kinds of line that need a person to enter them: one sold by weight, a pizza
    // without its selection, and a quantity of 0.
    const QString notAutomatic = QStringLiteral("Este pedido contém um produto que não pode ser lançado automaticamente.");
    // Demand is added up over the lines of an order: 5 and 4 burgers each fit in the 7 left, but
    // together they ask for 9.
    runCases({
        {"no items", importing(snapshotWith({})), QStringLiteral("O pedido online não possui itens para lançar.")},
        {"unknown product", importing(snapshotWith({line("burger", 1), line("gone", 1)})),
         QStringLiteral("Produto do pedido online não existe mais no caixa.")},
        {"weighed product", importing(snapshotWith({line("queijo", 1)})), notAutomatic},
        {"pizza without selection", importing(snapshotWith({line("pizza", 1)})), notAutomatic},
        {"quantity 0", importing(snapshotWith({line("bacon", 0)})), notAutomatic},
        {"unknown addition", importing(snapshotWith({line("burger", 1, {{QStringLiteral("gone"), 1}})})),
         QStringLiteral("Adicional do pedido online não existe mais no caixa.")},
        {"two lines of one product beyond its stock", importing(snapshotWith({line("burger", 5), line("burger", 4)})),
         QStringLiteral("Estoque insuficiente para X-Burger")},
        {"additions of two lines beyond their stock",
         importing(snapshotWith({line("burger", 4, {{QStringLiteral("cheese"), 3}}),
                                 line("burger", 4, {{QStringLiteral("cheese"), 2}})})),
         QStringLiteral("Estoque insuficiente para Queijo extra")},
        {"no open cash session",
         [](OrderEngineRefusalTest& t) {
             // Last for the same reason as in the lifecycle table: the sessions are not opened
             // again.
             for (const auto& session : t.state->cashSessions())
                 session->closedAt = Clock::now();
             // This snapshot has no items either, yet the expected message is about the cash
             // session, so that check has to come before the one for items.
             OnlineOrderSnapshot s;
             s.id = QStringLiteral("web43");
             waitOrThrow(t.state->importOnlineOrder(s));
         },
         QStringLiteral("Abra um caixa antes de lançar o pedido online.")},
    });
}

} // namespace
} // namespace mesavo::test
