/*
 * Checks edits of an order's delivery details: which are refused, how values are limited, what is
 * stored and which history entries result. The fixture's tests send edits through AppState to a
 * real delivery order, and those that check storage load a second AppState from the same store.
 * The history wording is tested apart from that, by calling buildDeliveryEditHistoryMutations with
 * an order that still has its old values and the edit that is to replace them. A refused edit must
 * leave no trace, and a closed order refuses them all.
 */
#include "order_engine_fixture.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/catalogue_access.h"
#include "models/localization_preferences.h"
#include "state/orders/order_delivery_history.h"
#include "state/orders/orders_repository.h"

#include <functional>
#include <limits>

namespace mesavo::test {
namespace {

class OrderDeliveryEditTest : public OrderEngineFixture {
public:
    GenericOrderPtr delivery;

    void SetUp() override
    {
        // The base has to be set up first, since create() and add() need its state. The order then
        // has a burger at 25 and a fee of 5, so 30 is due.
        OrderEngineFixture::SetUp();
        delivery = create(GenericOrderType::delivery, QStringLiteral("Rua A"), 5);
        add(delivery->id, QStringLiteral("burger"));
        // Finishes the deferred work of the setup, so that it is not mistaken for an effect of the
        // edit under test.
        drain();
    }

    // A complete edit whose values are all acceptable. Tests that expect a refusal replace one
    // part of it, so that part must be the reason.
    DeliveryEdit sample() const
    {
        DeliveryEdit edit;
        edit.deliveryAddress = QStringLiteral("Rua B, 10");
        edit.deliveryFee = 7.5;
        edit.customerId = QStringLiteral("cust_1");
        edit.courierId = QStringLiteral("c1");
        edit.courierName = QStringLiteral("João");
        edit.courierCost = 4;
        edit.courierAssignedAt = LocalDateTime::fromParts(2026, 3, 7, 12, 5);
        return edit;
    }
    // What the sheet hands over for this order with one field changed.
    DeliveryEdit current() const
    {
        DeliveryEdit edit;
        edit.deliveryAddress = delivery->deliveryAddress;
        edit.deliveryFee = delivery->deliveryFee;
        edit.customerId = delivery->customerId;
        edit.courierId = delivery->courierId;
        // The courier's name is taken from courierNameSnapshot and not from courierName.
        edit.courierName = delivery->courierNameSnapshot;
        edit.courierCost = delivery->courierCost;
        edit.courierAssignedAt = delivery->courierAssignedAt;
        return edit;
    }
    void edit(const DeliveryEdit& edit) { waitOrThrow(state->updateGenericOrderDelivery(delivery->id, edit)); }
    // Loads the store into a second state while the first is still running, so the result shows
    // what was stored and not what memory holds. It is null if the order was not found, which
    // callers check first. Another call replaces the state of the one before.
    GenericOrderPtr restarted()
    {
        reloaded = std::make_unique<AppState>(store);
        QCoro::waitFor(reloaded->initialize());
        return reloaded->findGenericOrder(delivery->id);
    }
    std::unique_ptr<AppState> reloaded;
};

TEST_F(OrderDeliveryEditTest, RefusalsChangeNothingInMemoryOrStore)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    // The edit itself is acceptable here, so the unknown id is the only thing to refuse.
    EXPECT_REFUSED_UNCHANGED(*this, waitOrThrow(state->updateGenericOrderDelivery(QStringLiteral("nope"), sample())),
                             l10n->errorOrderNotFound());
    struct Case {
        const char* name;
        double fee;
        double cost;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case pairs one value that is not finite with a plain 1, so either field must be enough
    // for a refusal. Infinity is refused and not cut down to the limit, unlike a finite 12000,
    // which is stored as 9999.
    for (const Case& c : {Case{"fee nan", nan, 1}, Case{"fee inf", inf, 1}, Case{"cost -inf", 1, -inf}, Case{"cost nan", 1, nan}}) {
        SCOPED_TRACE(c.name);
        auto changed = sample();
        changed.deliveryFee = c.fee;
        changed.courierCost = c.cost;
        EXPECT_REFUSED_UNCHANGED(*this, edit(changed), l10n->errorInvalidAdjustmentValue());
    }
}

TEST_F(OrderDeliveryEditTest, WritesEveryFieldClampedInOneStepAndARestartKeepsIt)
{
    struct Case {
        const char* name;
        double fee, cost;
        double storedFee, storedCost;
    };
    // The fee is kept within 0 to 9999 and the courier's cost within 0 to 999999. So 12000 becomes
    // 9999, 1,500,000 becomes 999999, and -3 and -1 both become 0. Values out of range are
    // adjusted without an error.
    const Case cases[] = {
        {"in range", 7.5, 4, 7.5, 4},
        {"above the limits", 12000, 1'500'000, 9999, 999999},
        {"negative", -3, -1, 0, 0},
    };
    // The cases run one after another on the same order. From the second on, only fee and cost
    // differ from what is already there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = sample();
        changed.deliveryFee = c.fee;
        changed.courierCost = c.cost;
        // Version and snapshot count are taken again in each round, because the earlier rounds
        // have raised them.
        const int version = delivery->syncVersion;
        const int snapshots = host->snapshots.size();
        int notified = 0;
        const auto listener = state->addListener([&] { ++notified; });
        edit(changed);
        // The listener refers to a counter that ends with this round, so it must be removed. Since
        // this happens before drain(), only notifications sent during the edit itself are counted.
        state->removeListener(listener);
        drain();
        // A rise of exactly one shows that all fields were written as one change, not field by
        // field.
        EXPECT_EQ(delivery->syncVersion, version + 1);
        EXPECT_GE(notified, 1);
        EXPECT_EQ(delivery->deliveryAddress, changed.deliveryAddress);
        EXPECT_EQ(delivery->deliveryFee, c.storedFee);
        EXPECT_EQ(delivery->courierCost, c.storedCost);
        EXPECT_EQ(delivery->courierName, QStringLiteral("João"));
        // One name in the edit fills both name fields of the order.
        EXPECT_EQ(delivery->courierNameSnapshot, QStringLiteral("João"));
        // The waiters see the new fee.
        ASSERT_GT(host->snapshots.size(), snapshots);
        // The last snapshot counts, since earlier ones may still show the old fee.
        const auto& last = host->snapshots.last();
        const auto it = std::find_if(last.begin(), last.end(), [&](const GarcomOrderSummary& s) { return s.id == delivery->id; });
        ASSERT_NE(it, last.end());
        EXPECT_EQ(it->deliveryFee, c.storedFee);

        // Repeats the checks on the stored record, where the limited values must appear and not
        // the ones that were sent.
        const auto stored = restarted();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->deliveryAddress, changed.deliveryAddress);
        EXPECT_EQ(stored->deliveryFee, c.storedFee);
        EXPECT_EQ(stored->customerId, changed.customerId);
        EXPECT_EQ(stored->courierId, changed.courierId);
        EXPECT_EQ(stored->courierName, changed.courierName);
        EXPECT_EQ(stored->courierNameSnapshot, changed.courierName);
        EXPECT_EQ(stored->courierCost, c.storedCost);
        EXPECT_EQ(stored->courierAssignedAt, changed.courierAssignedAt);
    }
}

// A closed, paid order would read "Fechado" with money pending after a fee change: every delivery edit of
// it is refused until it is reopened, and then goes through.
TEST_F(OrderDeliveryEditTest, AClosedOrderNeedsAReopenForEachDeliveryEdit)
{
    PaymentsStateFacade::AddPaymentArgs payment;
    payment.orderId = delivery->id;
    payment.method = QStringLiteral("Dinheiro");
    payment.amount = 30; // the burger and the fee
    waitOrThrow(state->addGenericOrderPayment(payment));
    waitOrThrow(state->closeGenericOrder(delivery->id));
    ASSERT_EQ(delivery->status, GenericOrderStatus::closed);

    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    struct Case {
        const char* name;
        std::function<void(DeliveryEdit&)> change;
    };
    // Every case starts from the order's present values and changes one detail. The last one
    // changes nothing and is refused as well, so the closed status decides and not the content of
    // the edit.
    const Case cases[] = {
        {"fee", [](DeliveryEdit& e) { e.deliveryFee = 10; }},
        {"fee removed", [](DeliveryEdit& e) { e.deliveryFee = 0; }},
        {"customer", [](DeliveryEdit& e) { e.customerId = QStringLiteral("cust_1"); }},
        {"address", [](DeliveryEdit& e) { e.deliveryAddress = QStringLiteral("Rua C, 3"); }},
        {"courier", [](DeliveryEdit& e) {
             e.courierId = QStringLiteral("c1");
             e.courierName = QStringLiteral("João");
             e.courierCost = 4;
         }},
        {"nothing changed", [](DeliveryEdit&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built again for each case. As a refused edit changes nothing, all cases start from the
        // same values.
        auto changed = current();
        c.change(changed);
        EXPECT_REFUSED_UNCHANGED(*this, edit(changed), l10n->errorDeliveryEditOrderClosed());
    }
    // The loop compares the message with the same lookup, so a wrong text would go unnoticed
    // there. This line fixes the actual wording.
    EXPECT_EQ(l10n->errorDeliveryEditOrderClosed(), QStringLiteral("Pedido fechado: reabra o pedido para alterar a entrega."));

    waitOrThrow(state->reopenGenericOrder(delivery->id));
    auto changed = current();
    // With a fee of 10 the total is 35 against 30 paid. The missing 5 is acceptable now because
    // the order is open, and it has to stay open.
    changed.deliveryFee = 10;
    edit(changed);
    EXPECT_EQ(delivery->deliveryFee, 10);
    EXPECT_EQ(delivery->status, GenericOrderStatus::open);
    const auto stored = restarted();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->deliveryFee, 10);
    EXPECT_EQ(stored->status, GenericOrderStatus::open);
}

// The history entries of one edit: by field, in a fixed order, with the courier's under the address action
// and a group of its own.
TEST(DeliveryEditHistoryTest, EachChangedFieldGivesItsEntry)
{
    // Set before the texts and the money format are fetched, since both depend on the system
    // locale.
    ScopedLocale locale{QStringLiteral("pt_BR")};
    const auto l10n = catalogue::systemLocale();
    // The expected texts use the same format as the code under test, so the cases check the
    // sentence around an amount and not how currency is written.
    const auto money = LocalizationPreferences::currentCurrencyFormat(AppLocale::system());
    using A = OrderHistoryAction;
    const QString courier = kDeliveryCourierActionGroup;
    // The order's values before the edit. Left at its defaults it describes an order without fee,
    // customer, address or courier, which is where the "given", "assigned" and "applied" cases
    // begin.
    struct Before {
        double fee = 0;
        std::optional<QString> customer, address, courierName;
        double cost = 0;
    };
    struct Case {
        const char* name;
        Before before;
        std::function<void(DeliveryEdit&)> change;
        QList<DeliveryHistoryMutation> expected;
    };
    const Before full{5, QStringLiteral("k1"), QStringLiteral("Rua A"), QStringLiteral("João"), 4};
    // The result depends on old and new value together. A fee going from 0 to 5 is "applied",
    // while 5 to 8 and 5 to 0 are both "changed". A difference too small to show in cents, 5
    // against 5.000000001, gives no entry. Courier entries use the address action and are told
    // apart by their group; for the other entries the group stays empty.
    const QList<Case> cases{
        {"nothing changed", full, [](DeliveryEdit&) {}, {}},
        {"fee applied", {}, [](DeliveryEdit& e) { e.deliveryFee = 5; },
         {{A::deliveryFeeApplied, QStringLiteral("Taxa de entrega: ") + money.format(5), {}}}},
        {"fee changed", full, [](DeliveryEdit& e) { e.deliveryFee = 8; },
         {{A::deliveryFeeChanged, money.format(5) + QStringLiteral(" → ") + money.format(8), {}}}},
        {"fee removed", full, [](DeliveryEdit& e) { e.deliveryFee = 0; },
         {{A::deliveryFeeChanged, money.format(5) + QStringLiteral(" → ") + money.format(0), {}}}},
        {"the same cents", full, [](DeliveryEdit& e) { e.deliveryFee = 5.000000001; }, {}},
        {"customer assigned", {}, [](DeliveryEdit& e) { e.customerId = QStringLiteral("k1"); },
         {{A::customerAssigned, QStringLiteral("Cliente: Carla"), {}}}},
        {"customer changed", full, [](DeliveryEdit& e) { e.customerId = QStringLiteral("k2"); },
         {{A::customerChanged, QStringLiteral("Carla → Davi"), {}}}},
        {"customer removed", full, [](DeliveryEdit& e) { e.customerId.reset(); },
         {{A::customerChanged, QStringLiteral("Cliente removido (era Carla)"), {}}}},
        {"customer no longer stored", {}, [](DeliveryEdit& e) { e.customerId = QStringLiteral("k9"); },
         {{A::customerAssigned, QStringLiteral("Cliente: k9"), {}}}},
        {"address given", {}, [](DeliveryEdit& e) { e.deliveryAddress = QStringLiteral("Rua B, 10"); },
         {{A::deliveryAddressChanged, QStringLiteral("Endereço: Rua B, 10"), {}}}},
        {"address changed", full, [](DeliveryEdit& e) { e.deliveryAddress = QStringLiteral("Rua B, 10"); },
         {{A::deliveryAddressChanged, QStringLiteral("Rua A → Rua B, 10"), {}}}},
        {"address erased", full, [](DeliveryEdit& e) { e.deliveryAddress.reset(); },
         {{A::deliveryAddressChanged, QStringLiteral("Endereço removido (era Rua A)"), {}}}},
        {"courier given", {}, [](DeliveryEdit& e) { e.courierName = QStringLiteral("João"); },
         {{A::deliveryAddressChanged, QStringLiteral("Entregador: João"), courier}}},
        {"courier changed", full, [](DeliveryEdit& e) { e.courierName = QStringLiteral("Ana"); },
         {{A::deliveryAddressChanged, QStringLiteral("Entregador: João → Ana"), courier}}},
        {"courier removed with its cost", full,
         [](DeliveryEdit& e) {
             // Two fields change, so two entries are expected, the name before the cost.
             e.courierName.reset();
             e.courierCost = 0;
         },
         {{A::deliveryAddressChanged, QStringLiteral("Entregador removido (era João)"), courier},
          {A::deliveryAddressChanged,
           QStringLiteral("Custo do entregador: ") + money.format(4) + QStringLiteral(" → ") + money.format(0), courier}}},
        {"courier cost alone", full, [](DeliveryEdit& e) { e.courierCost = 6; },
         {{A::deliveryAddressChanged,
           QStringLiteral("Custo do entregador: ") + money.format(4) + QStringLiteral(" → ") + money.format(6), courier}}},
        {"all at once, in order", {},
         [](DeliveryEdit& e) {
             // Everything is filled in on an empty order, which fixes the full sequence: fee,
             // customer, address, courier, courier cost.
             e.deliveryFee = 5;
             e.customerId = QStringLiteral("k1");
             e.deliveryAddress = QStringLiteral("Rua B, 10");
             e.courierName = QStringLiteral("João");
             e.courierCost = 4;
         },
         {{A::deliveryFeeApplied, QStringLiteral("Taxa de entrega: ") + money.format(5), {}},
          {A::customerAssigned, QStringLiteral("Cliente: Carla"), {}},
          {A::deliveryAddressChanged, QStringLiteral("Endereço: Rua B, 10"), {}},
          {A::deliveryAddressChanged, QStringLiteral("Entregador: João"), courier},
          {A::deliveryAddressChanged,
           QStringLiteral("Custo do entregador: ") + money.format(0) + QStringLiteral(" → ") + money.format(4), courier}}},
    };
    // Knows k1 and k2 only. For k9 it returns nothing, and the entry must then show the id in
    // place of a name.
    const CustomerNameLookup names = [](const QString& id) -> std::optional<QString> {
        if (id == QLatin1String("k1"))
            return QStringLiteral("Carla");
        if (id == QLatin1String("k2"))
            return QStringLiteral("Davi");
        return std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Order and edit are both filled with the same old values, and the case then changes the
        // edit alone. Whatever entries come out are due to that change.
        GenericOrder order(QStringLiteral("o"), QStringLiteral("Rua"), GenericOrderType::delivery);
        order.deliveryFee = c.before.fee;
        order.customerId = c.before.customer;
        order.deliveryAddress = c.before.address;
        order.courierName = c.before.courierName;
        // Both name fields get the same value, so the old name in the text is the same whichever
        // of them is read.
        order.courierNameSnapshot = c.before.courierName;
        order.courierCost = c.before.cost;
        DeliveryEdit edit;
        edit.deliveryFee = c.before.fee;
        edit.customerId = c.before.customer;
        edit.deliveryAddress = c.before.address;
        edit.courierName = c.before.courierName;
        edit.courierCost = c.before.cost;
        c.change(edit);
        // The order still has its old values at this point. The entries need them for texts such
        // as "old → new", so they have to be built before an edit is applied.
        EXPECT_EQ(buildDeliveryEditHistoryMutations(money, order, edit, names, *l10n), c.expected);
    }
}

// Through the state: the entries carry the user and the courier's group, and every reader reads them back,
// those that know only the actions 0..27 (the waiters' frames, older copies) included.
TEST_F(OrderDeliveryEditTest, TheEntriesOfAnEditReadBackEverywhere)
{
    // The customer is really added, so that the entry can show the name that belongs to the id.
    const Customer carla = waitOrThrow(state->addCustomer(QStringLiteral("Rua B"), QStringLiteral("Carla"), QString(),
                                                          QStringLiteral("5511999990000"), 0));
    // The order may already have entries from its creation, so only those after this position are
    // examined.
    const qsizetype before = delivery->history.size();
    auto changed = sample();
    changed.customerId = carla.id;
    edit(changed);

    // The edit sets seven fields but gives five entries: fee, customer, address, courier name and
    // courier cost. The courier's id and the time of assignment have no entry of their own.
    ASSERT_EQ(delivery->history.size(), before + 5);
    const auto added = delivery->history.mid(before);
    using A = OrderHistoryAction;
    // The fee counts as changed, not applied, because the order was created with a fee of 5 and
    // goes to 7.5.
    const QList<A> actions{A::deliveryFeeChanged, A::customerAssigned, A::deliveryAddressChanged,
                           A::deliveryAddressChanged, A::deliveryAddressChanged};
    for (qsizetype i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(added[i].action, actions[i]);
        EXPECT_EQ(added[i].user, QStringLiteral("Servidor"));
        // The last two entries, the courier's name and cost, share the address action with the
        // third. Only the group sets them apart.
        EXPECT_EQ(added[i].actionGroup, i >= 3 ? std::optional<QString>(kDeliveryCourierActionGroup) : std::nullopt);
    }
    EXPECT_EQ(added[1].description, QStringLiteral("Cliente: Carla"));
    EXPECT_EQ(added[2].description, QStringLiteral("Endereço: Rua B, 10"));
    EXPECT_EQ(added[3].description, QStringLiteral("Entregador: João"));

    // The stored form: every action an integer within 0..27, each entry readable on its own.
    const Json json = delivery->toJson();
    for (const auto& entry : json.at("history")) {
        // Checked before the value is read as an int, and with ASSERT, so a wrong type ends the
        // test here with a clear message.
        ASSERT_TRUE(entry.at("action").is_number_integer());
        const auto index = entry.at("action").get<int>();
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 27);
        EXPECT_NO_THROW(OrderHistoryEntry::fromJson(entry));
    }
    // The order goes through text and back, as it would between two programs. No entry may end up
    // among the unreadable ones, and the list must equal the original.
    const GenericOrder read = GenericOrder::fromJson(Json::parse(json.dump()));
    EXPECT_TRUE(read.unreadableHistory.isEmpty());
    EXPECT_EQ(read.history, delivery->history);

    // What a restart reads from the store.
    const auto stored = restarted();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->history, delivery->history);
}

} // namespace
} // namespace mesavo::test
