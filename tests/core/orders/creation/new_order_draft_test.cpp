/*
 * Checks how the input of the new order form becomes the arguments for creating an order. The
 * tests set the fields of a NewOrderDraft and call submit() with the existing orders, which gives
 * back either args or a refusal. The existing orders are needed to number tables, since a table
 * without a label gets the smallest free number. The summary texts are read from the same fields
 * without submitting.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "orders/creation/new_order_draft.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <functional>

namespace mesavo::test {
namespace {

// The id is made from the label, so two orders with the same label also share an id.
GenericOrderPtr draftTestOrder(const QString& label, GenericOrderType type = GenericOrderType::mesa,
                               GenericOrderStatus status = GenericOrderStatus::open)
{
    return std::make_shared<GenericOrder>(QStringLiteral("o-") + label, label, type, status);
}

// The blanks around the name let the tests tell a stored name from a trimmed one.
Customer draftTestCustomer()
{
    Customer c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral(" Ana ");
    c.address = QStringLiteral("Rua A");
    c.number = QStringLiteral("12");
    c.defaultDeliveryFee = 8.5;
    return c;
}

DeliveryCourier draftTestCourier()
{
    DeliveryCourier k;
    k.id = QStringLiteral("k1");
    k.name = QStringLiteral("Caio");
    k.defaultDeliveryCost = 7;
    return k;
}

TEST(NewOrderDraftTest, TableNumberIsTheSmallestFreeOneOverEveryTableOrder)
{
    struct Case {
        const char* name;
        QList<GenericOrderPtr> orders;
        int expected;
    };
    // A closed table still holds its number: with 1, 2 and 4 open and 3 closed the answer is 5,
    // and without the closed 3 it is 3. A label that is no number, such as "A", takes none, and
    // neither do counter and delivery orders.
    const QList<Case> cases{
        {"none", {}, 1},
        {"1 2 4 and a closed 3",
         {draftTestOrder("1"), draftTestOrder("2"), draftTestOrder("4"),
          draftTestOrder("3", GenericOrderType::mesa, GenericOrderStatus::closed)},
         5},
        {"A and 3", {draftTestOrder("A"), draftTestOrder("3")}, 1},
        {"counter and delivery labels do not count",
         {draftTestOrder("1", GenericOrderType::balcao), draftTestOrder("2", GenericOrderType::delivery)}, 1},
        {"1 2 4", {draftTestOrder("1"), draftTestOrder("2"), draftTestOrder("4")}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An untouched draft is a table order with an empty label, which is what asks for
        // automatic numbering.
        NewOrderDraft draft;
        const auto submission = draft.submit(c.orders);
        ASSERT_TRUE(submission.args);
        EXPECT_EQ(submission.args->label, QString::number(c.expected));
        // No case sets createdBy, so this is the value an untouched draft sends.
        EXPECT_EQ(submission.args->createdBy, QStringLiteral("Servidor"));
    }
}

TEST(NewOrderDraftTest, SubmitCases)
{
    ScopedLocale locale(QStringLiteral("pt_BR"));
    // The courier's assignment time is taken from the clock, so it is held at 14:05 for the cases
    // to compare with.
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 7, 14, 5));
    // Tables 1 and 2 are taken, so a label of 3 would show that automatic numbering ran where it
    // should not.
    const QList<GenericOrderPtr> tables{draftTestOrder("1"), draftTestOrder("2")};
    // fill sets the draft's fields and check reads the args. The loop at the end does what the
    // cases have in common, including the check that nothing was refused.
    struct Case {
        const char* name;
        std::function<void(NewOrderDraft&)> fill;
        std::function<void(const OrdersStateFacade::CreateOrderArgs&)> check;
    };
    // The least a delivery needs to be accepted: the type and a customer. Later cases call it
    // through a reference and then add their own fields, so it must live as long as the list.
    const auto delivery = [](NewOrderDraft& d) {
        d.type = GenericOrderType::delivery;
        d.customer = draftTestCustomer();
    };
    const QList<Case> cases{
        {"a typed label between blanks is kept, no automatic number",
         [](NewOrderDraft& d) { d.labelText = QStringLiteral(" 7 "); },
         [](const auto& a) {
             // A typed label is trimmed, unlike the customer's name below, which becomes the label
             // of a delivery with its blanks.
             EXPECT_EQ(a.label, QStringLiteral("7"));
             EXPECT_EQ(a.type, GenericOrderType::mesa);
             EXPECT_FALSE(a.customerId);
             EXPECT_FALSE(a.deliveryFee);
         }},
        {"12 typed as table then counter gives a counter order labelled 12",
         [](NewOrderDraft& d) {
             d.labelText = QStringLiteral("12");
             d.type = GenericOrderType::balcao;
         },
         [](const auto& a) {
             // The type is read when submit() is called, so changing it after typing the label
             // loses nothing.
             EXPECT_EQ(a.type, GenericOrderType::balcao);
             EXPECT_EQ(a.label, QStringLiteral("12"));
         }},
        {"empty counter name gives an empty label", [](NewOrderDraft& d) { d.type = GenericOrderType::balcao; },
         [](const auto& a) { EXPECT_EQ(a.label, QString()); }},
        {"delivery takes the customer's fee, address and stored name", delivery,
         [](const auto& a) {
             EXPECT_EQ(a.type, GenericOrderType::delivery);
             EXPECT_EQ(a.customerId, QStringLiteral("c1"));
             EXPECT_EQ(a.label, QStringLiteral(" Ana "));
             // This is the customer's default fee; the draft was given no other.
             EXPECT_EQ(a.deliveryFee, 8.5);
             EXPECT_EQ(a.deliveryAddress, QStringLiteral("Rua A, 12"));
             EXPECT_FALSE(a.courierNameSnapshot);
             EXPECT_FALSE(a.courierId);
             EXPECT_FALSE(a.courierAssignedAt);
             // Without any cost text the cost is present and zero, not absent, while the courier's
             // name, id and time are absent.
             EXPECT_EQ(a.courierCost, 0.0);
         }},
        {"a customer without number leaves the address followed by a comma",
         [&](NewOrderDraft& d) {
             delivery(d);
             d.customer->number.clear();
         },
         [](const auto& a) { EXPECT_EQ(a.deliveryAddress, QStringLiteral("Rua A, ")); }},
        {"R$ 1.234,56 gives 1234.56",
         [&](NewOrderDraft& d) {
             delivery(d);
             // The dot parts the thousands and the comma the cents, so the amount is not read as
             // 1.23456.
             d.courierCostText = QStringLiteral("R$ 1.234,56");
         },
         [](const auto& a) { EXPECT_DOUBLE_EQ(*a.courierCost, 1234.56); }},
        {"above 999999 is clamped",
         [&](NewOrderDraft& d) {
             delivery(d);
             // An amount over the limit is accepted and lowered to it, not refused.
             d.courierCostText = QStringLiteral("R$ 12345678,00");
         },
         [](const auto& a) { EXPECT_EQ(*a.courierCost, 999999.0); }},
        {"a free name without a registered courier",
         [&](NewOrderDraft& d) {
             delivery(d);
             d.courierNameText = QStringLiteral("  Zé  ");
         },
         [](const auto& a) {
             EXPECT_EQ(a.courierNameSnapshot, QStringLiteral("Zé"));
             EXPECT_FALSE(a.courierId);
             // A name alone is enough to get an assignment time; no registered courier is needed.
             EXPECT_EQ(a.courierAssignedAt, LocalDateTime::fromParts(2026, 3, 7, 14, 5));
         }},
        {"courier chosen then name cleared: no id, name or time, the cost still taken",
         [&](NewOrderDraft& d) {
             delivery(d);
             d.courier = draftTestCourier();
             d.courierNameText = QStringLiteral("  ");
             d.courierCostText = QStringLiteral("R$ 7,00");
         },
         [](const auto& a) {
             EXPECT_FALSE(a.courierId);
             EXPECT_FALSE(a.courierNameSnapshot);
             EXPECT_FALSE(a.courierAssignedAt);
             EXPECT_EQ(a.courierCost, 7.0);
         }},
        {"a chosen courier under an edited name keeps its id",
         [&](NewOrderDraft& d) {
             delivery(d);
             d.courier = draftTestCourier();
             d.courierNameText = QStringLiteral("Caio Souza");
         },
         [](const auto& a) {
             // The id comes from the chosen courier and the snapshot from the text, so the two may
             // differ: k1 is stored as Caio, but the order says "Caio Souza".
             EXPECT_EQ(a.courierId, QStringLiteral("k1"));
             EXPECT_EQ(a.courierNameSnapshot, QStringLiteral("Caio Souza"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new draft for each case keeps the fields of one from reaching the next.
        NewOrderDraft draft;
        c.fill(draft);
        const auto submission = draft.submit(tables);
        // check gets the dereferenced args, so the test has to stop here when there are none.
        ASSERT_TRUE(submission.args);
        EXPECT_FALSE(submission.refusal);
        c.check(*submission.args);
    }
}

TEST(NewOrderDraftTest, DeliveryWithoutCustomerIsRefusedAndKeepsTheInput)
{
    NewOrderDraft draft;
    draft.type = GenericOrderType::delivery;
    draft.courierNameText = QStringLiteral("Caio");
    // A refusal comes as a reason without args and leaves the draft untouched, so the user can
    // pick a customer and submit again without retyping the courier.
    const auto submission = draft.submit({});
    EXPECT_FALSE(submission.args);
    EXPECT_EQ(submission.refusal, NewOrderDraft::Refusal::customerMissing);
    EXPECT_EQ(draft.courierNameText, QStringLiteral("Caio"));
}

TEST(NewOrderDraftTest, SummaryTextsFollowTheType)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    struct Case {
        GenericOrderType type;
        QString label;
        bool withCustomer;
        QString customer;
        QString typeText;
    };
    // A counter order shows its label as the customer, trimmed to "Bia", while a delivery shows
    // the stored name with its blanks. A blank counter label counts as no customer, and a delivery
    // without one shows texts that ask for it.
    const QList<Case> cases{
        {GenericOrderType::mesa, QString(), false, QStringLiteral("Sem cliente vinculado"),
         QStringLiteral("Numeração automática")},
        {GenericOrderType::mesa, QStringLiteral(" 12 "), false, QStringLiteral("Sem cliente vinculado"),
         QStringLiteral("Mesa 12")},
        {GenericOrderType::balcao, QStringLiteral(" "), false, QStringLiteral("Sem cliente vinculado"),
         QStringLiteral("Balcão")},
        {GenericOrderType::balcao, QStringLiteral(" Bia "), false, QStringLiteral("Bia"), QStringLiteral("Balcão")},
        {GenericOrderType::delivery, QString(), false, QStringLiteral("Selecione um cliente"),
         QStringLiteral("Aguardando cliente")},
        {GenericOrderType::delivery, QString(), true, QStringLiteral(" Ana "), QStringLiteral("Rua A, 12")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(toStorage(c.type) + QLatin1Char('|') + c.label).toStdString());
        NewOrderDraft draft;
        draft.type = c.type;
        draft.labelText = c.label;
        // Otherwise the customer stays unset, so the summaries meet an absent customer and not one
        // with empty fields.
        if (c.withCustomer)
            draft.customer = draftTestCustomer();
        EXPECT_EQ(draft.customerSummary(*l10n), c.customer);
        EXPECT_EQ(draft.typeSummary(*l10n), c.typeText);
    }
}

} // namespace
} // namespace mesavo::test
