/*
 * Drives a delivery sheet through its widgets, found by object name, and checks what an apply does
 * to the order. The fixture saves two couriers and creates one delivery order; a test opens a
 * sheet on that order, types or picks values and presses apply. Results are read in two places:
 * the live order, which the state changes in memory, and a copy loaded by a second AppState from
 * the same store, which shows only what was written. The tests also cover read-only and closed
 * orders, and the courier card that shows cost and result.
 */
#include "ticket_fixture.h"

#include "kit/app_currency.h"
#include "kit/money_line_edit.h"
#include "orders/creation/delivery_courier_editor.h"
#include "ticket/delivery_sheet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// GoogleTest builds this fixture anew for each test, so the couriers and the order start the same
// however an earlier test changed them. The couriers are saved in the state, but a sheet sees only
// the list a test hands it.
class DeliverySheetTest : public TicketFixture {
protected:
    DeliverySheetTest()
    {
        joao = DeliveryCourier{QStringLiteral("c1"), QStringLiteral("João"), QString(), 6, QString(), true};
        ana = DeliveryCourier{QStringLiteral("c2"), QStringLiteral("Ana"), QString(), 4, QString(), true};
        state.saveDeliveryCourier(joao);
        state.saveDeliveryCourier(ana);
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::delivery;
        args.label = QStringLiteral("Rua A");
        order = state.createGenericOrderFromGarcom(args);
    }

    // The couriers argument may differ from what the state holds; passing an empty list while c1
    // and c2 are stored is a case of its own below. The order is the fixture's live object, so a
    // test can change it behind an open sheet.
    DeliverySheet* sheet(QList<DeliveryCourier> couriers, QList<Customer> customers = {}, bool readOnly = false)
    {
        auto* s = new DeliverySheet(scope, DeliverySheet::Inputs{order, customers, couriers, readOnly}, &host);
        s->resize(600, 700);
        s->show();
        return s;
    }
    // findChild matches both name and class, and returns null when nothing fits. Tests rely on
    // that null to show that a button or note was not built.
    template <typename T = QWidget>
    static T* in(QWidget* root, const char* name)
    {
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    // Picks by the id stored as item data, not by the visible name. An unknown id gives -1 and
    // stops at the assertion, which leaves only this helper, not the calling test.
    static void pickCourier(DeliverySheet* s, const QString& value)
    {
        auto* choice = in<QComboBox>(s, "delivery-courier-choice");
        const int at = choice->findData(value);
        ASSERT_GE(at, 0);
        choice->setCurrentIndex(at);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand to act as a real pick.
        Q_EMIT choice->activated(at);
    }
    // Sends real key events, so the field's own input handling runs, which setText could bypass.
    // The Backspace removes the selected old text even when the new text is empty and keyClicks
    // has nothing to type.
    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    static void press(QWidget* root, const char* name)
    {
        QTest::mouseClick(in(root, name), Qt::LeftButton);
    }
    // Loads the order through a new AppState, so a value that lives only in the memory of state
    // does not show up here.
    GenericOrderPtr stored()
    {
        AppState reloaded(store);
        QCoro::waitFor(reloaded.initialize());
        return reloaded.findGenericOrder(order->id);
    }

    DeliveryCourier joao, ana;
    // The same object the state edits, so tests read results from it directly after an apply, and
    // also set its fields to prepare a case.
    GenericOrderPtr order;
};

TEST_F(DeliverySheetTest, ApplyWritesThroughTheStateAndARestartKeepsIt)
{
    auto* s = sheet(state.deliveryCouriers());
    // The outer spaces must be gone from the stored address, while the one inside "Rua B, 10"
    // stays.
    in<QPlainTextEdit>(s, "delivery-sheet-address")->setPlainText(QStringLiteral("  Rua B, 10  "));
    // The money field fills from the cents: the digits 123456 are read as 1234.56.
    typeInto(in<QLineEdit>(s, "delivery-sheet-fee"), QStringLiteral("123456"));
    pickCourier(s, QStringLiteral("c1"));
    // Taken just before the press: address, fee and courier change together, yet the apply may
    // raise the version by one only.
    const int version = order->syncVersion;
    press(s, "delivery-sheet-apply");
    EXPECT_EQ(order->syncVersion, version + 1);
    const auto kept = stored();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->deliveryAddress, QStringLiteral("Rua B, 10"));
    EXPECT_DOUBLE_EQ(kept->deliveryFee, 1234.56);
    EXPECT_EQ(kept->courierId, QStringLiteral("c1"));
    // The name and the cost of 6 are copied from João's record onto the order, next to the link by
    // id.
    EXPECT_EQ(kept->courierNameSnapshot, QStringLiteral("João"));
    EXPECT_DOUBLE_EQ(kept->courierCost, 6);
    // An exact match needs a clock that stands still at 12:00 during the test.
    EXPECT_EQ(kept->courierAssignedAt, LocalDateTime::fromParts(2026, 3, 7, 12, 0));
}

TEST_F(DeliverySheetTest, EdgeCasesOfTheFields)
{
    const auto earlier = LocalDateTime::fromParts(2026, 3, 7, 11, 0);
    // One row per edge case: edit works on the open sheet, check looks at the reloaded order.
    struct Case {
        const char* name;
        std::function<void(DeliverySheetTest&, DeliverySheet*)> edit;
        std::function<void(const GenericOrder&)> check;
        // When set, the order starts with c1 already assigned at this time; when empty, the
        // starting edit names no courier.
        std::optional<LocalDateTime> assignedBefore = std::nullopt;
    };
    const Case cases[] = {
        {"fee and cost clamped, blank address",
         [](DeliverySheetTest&, DeliverySheet* s) {
             // An address of blanks only is stored as no address, not as an empty text.
             in<QPlainTextEdit>(s, "delivery-sheet-address")->setPlainText(QStringLiteral("   "));
             // 1500000 reads as 15000.00, which is above the fee limit, so 9999 is stored.
             typeInto(in<QLineEdit>(s, "delivery-sheet-fee"), QStringLiteral("1500000"));
             typeInto(in<QLineEdit>(s, "delivery-courier-name"), QStringLiteral("Zeca"));
             // The cost has its own, higher limit: this entry comes back as 999999.
             typeInto(in<QLineEdit>(s, "delivery-courier-cost"), QStringLiteral("200000000"));
         },
         [](const GenericOrder& o) {
             EXPECT_FALSE(o.deliveryAddress);
             EXPECT_DOUBLE_EQ(o.deliveryFee, 9999);
             EXPECT_DOUBLE_EQ(o.courierCost, 999999);
         }},
        {"chosen then erased",
         [](DeliverySheetTest&, DeliverySheet* s) {
             pickCourier(s, QStringLiteral("c1"));
             // Erasing the name undoes the pick made just before it and also the assignment the
             // order started with: id, name, snapshot and time go together.
             typeInto(in<QLineEdit>(s, "delivery-courier-name"), QString());
         },
         [](const GenericOrder& o) {
             EXPECT_FALSE(o.courierId);
             EXPECT_FALSE(o.courierName);
             EXPECT_FALSE(o.courierNameSnapshot);
             EXPECT_FALSE(o.courierAssignedAt);
         },
         earlier},
        {"free name",
         [](DeliverySheetTest&, DeliverySheet* s) { typeInto(in<QLineEdit>(s, "delivery-courier-name"), QStringLiteral("Zeca")); },
         [](const GenericOrder& o) {
             EXPECT_FALSE(o.courierId);
             EXPECT_EQ(o.courierName, QStringLiteral("Zeca"));
             EXPECT_EQ(o.courierAssignedAt, LocalDateTime::fromParts(2026, 3, 7, 12, 0));
         }},
        {"first assignment kept",
         [](DeliverySheetTest&, DeliverySheet* s) { pickCourier(s, QStringLiteral("c2")); },
         [earlier](const GenericOrder& o) {
             EXPECT_EQ(o.courierId, QStringLiteral("c2"));
             EXPECT_EQ(o.courierAssignedAt, earlier);
         },
         earlier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one order, so each begins by writing its own starting edit; otherwise
        // the courier left by the previous case would decide whether a time is kept.
        DeliveryEdit start;
        start.courierAssignedAt = c.assignedBefore;
        if (c.assignedBefore) {
            start.courierId = QStringLiteral("c1");
            start.courierName = QStringLiteral("João");
        }
        mesavo::test::waitOrThrow(state.updateGenericOrderDelivery(order->id, start));
        auto* s = sheet(state.deliveryCouriers());
        c.edit(*this, s);
        press(s, "delivery-sheet-apply");
        const auto kept = stored();
        ASSERT_TRUE(kept);
        c.check(*kept);
        // Removes this round's sheet from the host before the next one opens on a changed order.
        delete s;
    }
}

// The empty list stands for a caller that does not pass its couriers on. The sheet must then take
// the courier from the order itself, and must not treat its own empty list as the full stored one.
TEST_F(DeliverySheetTest, ASheetGivenNoCouriersKeepsTheOrdersCourierAndTheStoredList)
{
    DeliveryEdit start;
    start.courierId = QStringLiteral("c1");
    start.courierName = QStringLiteral("João");
    start.courierCost = 6;
    start.deliveryFee = 8;
    start.courierAssignedAt = LocalDateTime::fromParts(2026, 3, 7, 11, 0);
    mesavo::test::waitOrThrow(state.updateGenericOrderDelivery(order->id, start));

    // Applying without touching the chooser keeps the link.
    auto* s = sheet({});
    EXPECT_FALSE(in<QLineEdit>(s, "delivery-sheet-fee")->text().isEmpty());
    // João can come only from the order here, since the sheet's list is empty.
    EXPECT_EQ(in<QLineEdit>(s, "delivery-courier-name")->text(), QStringLiteral("João"));
    press(s, "delivery-sheet-apply");
    EXPECT_EQ(order->courierId, QStringLiteral("c1"));
    EXPECT_EQ(stored()->courierId, QStringLiteral("c1"));
    delete s;

    // A courier registered on the spot joins the stored list instead of replacing it.
    const DeliveryCourier bia{QStringLiteral("c3"), QStringLiteral("Bia"), QString(), 5, QString(), true};
    // Replaces the registration form with one that returns Bia at once. It is set before the sheet
    // opens, because without a form the quick-add button is not built. The coroutine reads bia
    // through the lambda's capture, so the function object must live until the task ends.
    scope.services.courierForm = [bia](QWidget*) -> QCoro::Task<std::optional<DeliveryCourier>> { co_return bia; };
    s = sheet({});
    press(s, "delivery-courier-quick-add");
    settle();
    QStringList ids;
    for (const auto& c : state.deliveryCouriers())
        ids.append(c.id);
    // Saving the sheet's own list would have left only c3; the stored c1 and c2 must still be
    // there, in front.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}));
    // The sheet opened with no couriers and now offers the full stored list, with the new one
    // already chosen.
    EXPECT_EQ(s->couriers().size(), 3);
    ASSERT_TRUE(s->chosenCourier());
    EXPECT_EQ(s->chosenCourier()->id, QStringLiteral("c3"));
    press(s, "delivery-sheet-apply");
    EXPECT_EQ(order->courierId, QStringLiteral("c3"));
    EXPECT_EQ(order->courierName, QStringLiteral("Bia"));
}

TEST_F(DeliverySheetTest, CustomersReadOnlyAndOtherOrderTypes)
{
    order->customerId = QStringLiteral("k2");
    auto* plain = sheet({});
    // Without customers there is no chooser, and the apply must leave the order's k2 alone instead
    // of clearing it.
    EXPECT_EQ(in(plain, "delivery-sheet-customer"), nullptr);
    EXPECT_EQ(in(plain, "delivery-courier-quick-add"), nullptr); // no courier form bound
    press(plain, "delivery-sheet-apply");
    EXPECT_EQ(order->customerId, QStringLiteral("k2"));

    Customer first;
    first.id = QStringLiteral("k1");
    first.name = QStringLiteral("Carla");
    Customer second;
    second.id = QStringLiteral("k2");
    second.name = QStringLiteral("Davi");
    auto* withCustomers = sheet({}, {first, second});
    auto* box = in<QComboBox>(withCustomers, "delivery-sheet-customer");
    ASSERT_TRUE(box);
    // Entry 0 means no registered customer, so the customers start at 1; the order's k2 preselects
    // Davi.
    EXPECT_EQ(box->itemText(0), l10n->uiSemCadastro());
    EXPECT_EQ(box->currentText(), QStringLiteral("Davi"));
    // No activated signal is sent here, so the change of index alone must be enough for the apply
    // to clear the customer.
    box->setCurrentIndex(0);
    press(withCustomers, "delivery-sheet-apply");
    EXPECT_FALSE(order->customerId);

    // A form is bound on purpose: the quick-add button missing below then proves the read-only
    // mode, not the absence of a form.
    scope.services.courierForm = [](QWidget*) -> QCoro::Task<std::optional<DeliveryCourier>> { co_return std::nullopt; };
    auto* readOnly = sheet({}, {}, true);
    EXPECT_EQ(in(readOnly, "delivery-sheet-apply"), nullptr);
    EXPECT_EQ(in(readOnly, "delivery-courier-quick-add"), nullptr);

    // For a table order, open finishes with a false result and shows no dialog, so waiting on it
    // without pressing anything does not hang.
    const auto table = makeTableOrder(QStringLiteral("4"));
    EXPECT_FALSE(mesavo::test::waitOrThrow(DeliverySheet::open(&host, scope, DeliverySheet::Inputs{table, {}, {}, false})));
    EXPECT_EQ(visibleDialog<QDialog>(&host), nullptr);
}

// A closed order's delivery changes only after a reopen: its sheet shows the fields and says so, and an
// apply that meets an order closed meanwhile is refused with the same text, nothing changed.
TEST_F(DeliverySheetTest, AClosedOrderIsShownNotEditedUntilReopened)
{
    const QString closedText = l10n->errorDeliveryEditOrderClosed();
    DeliveryEdit start;
    start.deliveryFee = 5;
    start.deliveryAddress = QStringLiteral("Rua A");
    mesavo::test::waitOrThrow(state.updateGenericOrderDelivery(order->id, start));

    // Opened while the order can still be edited, then the order is closed behind it, so the
    // refusal has to come at apply time and not from how the sheet was built.
    auto* open = sheet(state.deliveryCouriers());
    typeInto(in<QLineEdit>(open, "delivery-sheet-fee"), QStringLiteral("900"));
    order->close();
    // Comparing the serialized order catches a change in any field it writes, not only in the fee.
    const std::string before = order->toJson().dump();
    press(open, "delivery-sheet-apply");
    settle();
    EXPECT_EQ(snackbar(), closedText);
    EXPECT_EQ(order->toJson().dump(), before);
    // The typed 900 stands for 9.00; the earlier 5 must remain in the store.
    EXPECT_DOUBLE_EQ(stored()->deliveryFee, 5);
    delete open;

    auto* closed = sheet(state.deliveryCouriers());
    EXPECT_TRUE(closed->readOnly());
    EXPECT_EQ(in(closed, "delivery-sheet-apply"), nullptr);
    EXPECT_EQ(in(closed, "delivery-courier-quick-add"), nullptr);
    ASSERT_NE(in<QLabel>(closed, "delivery-sheet-closed-note"), nullptr);
    EXPECT_EQ(in<QLabel>(closed, "delivery-sheet-closed-note")->text(), closedText);
    EXPECT_TRUE(in<QLineEdit>(closed, "delivery-sheet-fee")->isReadOnly());
    // There is no button to press, so apply is called directly: it must refuse by itself.
    EXPECT_FALSE(mesavo::test::waitOrThrow(closed->apply()));
    delete closed;

    mesavo::test::waitOrThrow(state.reopenGenericOrder(order->id));
    auto* reopened = sheet(state.deliveryCouriers());
    EXPECT_FALSE(reopened->readOnly());
    EXPECT_EQ(in(reopened, "delivery-sheet-closed-note"), nullptr);
    // Counted after the reopen, so an entry the reopening itself might add is left out.
    const qsizetype entries = order->history.size();
    typeInto(in<QLineEdit>(reopened, "delivery-sheet-fee"), QStringLiteral("900"));
    press(reopened, "delivery-sheet-apply");
    EXPECT_DOUBLE_EQ(order->deliveryFee, 9);
    // The fee goes from 5 to 9 and the address stays as it was, so exactly one entry, for the fee,
    // is added.
    ASSERT_EQ(order->history.size(), entries + 1);
    EXPECT_EQ(order->history.last().action, OrderHistoryAction::deliveryFeeChanged);
    EXPECT_DOUBLE_EQ(stored()->deliveryFee, 9);
}

TEST_F(DeliverySheetTest, CourierCardShowsCostAndTheFeesResult)
{
    order->courierNameSnapshot = QStringLiteral("João");
    order->deliveryFee = 5;
    order->courierCost = 8;
    ASSERT_TRUE(DeliveryCourierCard::appliesTo(*order));
    int taps = 0;
    const auto money = AppCurrency::formatOf(state);
    // The card lives on the stack with the host as its parent. As a local it is destroyed first
    // and takes itself off the host, and it goes before the taps counter that its callback refers
    // to.
    DeliveryCourierCard card(*l10n, money, *order, [&] { ++taps; }, &host);
    // The result is fee minus cost, 5 - 8 = -3, and a loss is shown with its sign.
    EXPECT_EQ(card.detailText(), l10n->deliveryCourierCostAndResult(money.format(8), money.format(-3)));
    card.show();
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // A snapshot of blanks counts as no name, and with courierName empty as well there is no
    // courier to show a card for.
    order->courierNameSnapshot = QStringLiteral("  ");
    order->courierName.reset();
    EXPECT_FALSE(DeliveryCourierCard::appliesTo(*order));
}

} // namespace
} // namespace mesavo::ui::test
