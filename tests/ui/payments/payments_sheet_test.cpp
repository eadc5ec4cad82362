/*
 * Exercises the payments sheet from the widgets down: recording and removing payments, discounts,
 * splitting a bill, clearing, closing the order and the sizes of the dialogs. A test seeds orders,
 * opens the sheet, presses and types, and then compares the screen with the order held by the
 * state and, where it matters, with the stored copy. Tests that need refusals or late answers pass
 * the scripted backend, which changes no order by itself, so there a change has to come from an
 * update the test sends.
 */
#include "payments_sheet_fixture.h"

#include "kit/bottom_sheet.h"
#include "models/order_amounts.h"
#include "payments/payments_close_dialog.h"
#include "support/task_wait.h"

#include <QCheckBox>

namespace mesavo::ui::test {
namespace {

class PaymentsSheetTest : public PaymentsSheetFixture {
protected:
    // Seeds order "o1" with a single line, quantity 1, priced at the whole total. The fees come on
    // top of it, the service fee as a percentage.
    void seedOne(double total, double deliveryFee = 0, double serviceFee = 0)
    {
        OrderItemsById items;
        items.insert(QStringLiteral("o1"), {line(total)});
        seed({order(QStringLiteral("o1"), deliveryFee, serviceFee)}, items);
    }
    // Looks the order up again on each call, so it gives what the state holds at that moment.
    GenericOrderPtr o1() const { return state.findGenericOrder(QStringLiteral("o1")); }
};

TEST_F(PaymentsSheetTest, RecordsCashWithChangeAndRemovesIt)
{
    seedOne(30);
    openSheet(QStringLiteral("o1"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(text(QStringLiteral("desktop-payments-total")), money(30));
    press(QStringLiteral("desktop-payments-method-dinheiro"));
    type(QStringLiteral("desktop-payments-amount"), QStringLiteral("5000"));
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-amount"))->text(), input(50.00));
    press(QStringLiteral("desktop-payments-add"));

    ASSERT_EQ(o1()->payments.size(), 1);
    // The payment is capped at the balance. What the customer handed over is kept apart in the
    // metadata, and the change is the difference between the two.
    EXPECT_EQ(o1()->payments[0].amount, 30);
    EXPECT_EQ((*o1()->payments[0].metadata)["cashReceivedAmount"].get<double>(), 50);
    EXPECT_EQ(snackbar(), l10n->paymentsChangeLine(money(20)));
    EXPECT_EQ(text(QStringLiteral("desktop-payments-change-text")), l10n->uiTrocoDevolver(money(20)));
    EXPECT_TRUE(inSheet<QLineEdit>(QStringLiteral("desktop-payments-amount"))->text().isEmpty());
    // A payment recorded in normal mode blocks the switch to split; removing it below opens the
    // switch again.
    EXPECT_FALSE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-mode-split"))->isEnabled());

    press(QStringLiteral("desktop-payments-remove-0"));
    EXPECT_TRUE(o1()->payments.isEmpty());
    EXPECT_TRUE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-mode-split"))->isEnabled());
    EXPECT_NE(inSheet(QStringLiteral("desktop-payments-discount-add")), nullptr);
    EXPECT_NE(inSheet(QStringLiteral("desktop-payments-empty-state")), nullptr);
}

// Follows one discount through its life on an order without payments: typed, applied, edited and
// removed.
TEST_F(PaymentsSheetTest, AppliesEditsAndRemovesADiscount)
{
    seedOne(100);
    openSheet(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-discount-add"));
    EXPECT_NE(inSheet(QStringLiteral("desktop-payments-discount-hide")), nullptr);
    EXPECT_EQ(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-discount-apply"))->text(), QStringLiteral("Aplicar"));
    // The field takes two decimals and drops the third digit, so 12.345 stays 12.34.
    type(QStringLiteral("desktop-payments-discount-percent"), QStringLiteral("12.345"));
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-discount-percent"))->text(), QStringLiteral("12.34"));
    // "150" means 1.50. Typing an amount empties the percentage, so the two fields never compete
    // for the value to apply.
    type(QStringLiteral("desktop-payments-discount-amount"), QStringLiteral("150"));
    EXPECT_TRUE(inSheet<QLineEdit>(QStringLiteral("desktop-payments-discount-percent"))->text().isEmpty());
    press(QStringLiteral("desktop-payments-discount-apply"));
    settle();
    EXPECT_DOUBLE_EQ(o1()->discountValue, 1.5);
    EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-panel")), nullptr);
    EXPECT_EQ(text(QStringLiteral("desktop-payments-discount-tag-amount")), QStringLiteral("- ") + money(1.5));
    // 100.00 less 1.50.
    EXPECT_EQ(text(QStringLiteral("desktop-payments-total")), money(98.5));

    press(QStringLiteral("desktop-payments-discount-edit"));
    // Opened from the tag, the panel starts with the discount in force and offers removal in place
    // of the button that hides it, and the apply button reads as an update.
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-discount-amount"))->text(), input(1.50));
    EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-hide")), nullptr);
    EXPECT_EQ(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-discount-apply"))->text(), l10n->update());
    press(QStringLiteral("desktop-payments-discount-remove"));
    settle();
    EXPECT_EQ(o1()->discountValue, 0);
    EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-panel")), nullptr);
    EXPECT_NE(inSheet(QStringLiteral("desktop-payments-discount-add")), nullptr);
}

// Clearing undoes payments, discount and payment mode together, even though the recorded payments
// had locked the discount against editing.
TEST_F(PaymentsSheetTest, ClearRemovesPaymentsAndDiscount)
{
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(100)});
    auto o = order(QStringLiteral("o1"));
    o->discountValue = 10;
    o->paymentMode = QStringLiteral("normal");
    o->payments = {{QStringLiteral("Pix"), 20}, {QStringLiteral("Pix"), 30}};
    seed({o}, items);
    openSheet(QStringLiteral("o1"));
    // The badge counts entries, not money: two payments, 20.00 and 30.00.
    EXPECT_EQ(text(QStringLiteral("desktop-payments-history-badge")), QStringLiteral("2"));
    EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-edit"))->toolTip(),
              QStringLiteral("Desconto travado após pagamento"));
    press(QStringLiteral("desktop-payments-clear"));
    settle();
    EXPECT_TRUE(o1()->payments.isEmpty());
    EXPECT_EQ(o1()->discountValue, 0);
    // The mode goes back to unset with the payments, not to "normal".
    EXPECT_FALSE(o1()->paymentMode);
    EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-panel")), nullptr);
    EXPECT_NE(inSheet(QStringLiteral("desktop-payments-discount-add")), nullptr);
}

// One line of 90.00 divided among three customers, each paying 30.00 by Pix, until the line is
// settled and the order can be closed.
TEST_F(PaymentsSheetTest, SplitsABillAmongThreeCustomersUntilSettled)
{
    seedOne(90);
    openSheet(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-mode-split"));
    for (int customer = 1; customer <= 3; ++customer) {
        SCOPED_TRACE(customer);
        EXPECT_EQ(text(QStringLiteral("desktop-payments-split-customer")), l10n->uiCliente(customer));
        inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-0"))->setChecked(true);
        settle();
        // The division is entered once. The next customers pick the same line and get the same
        // share, because the sheet remembers it between payments.
        if (customer == 1) {
            type(QStringLiteral("desktop-payments-split-count-0"), QStringLiteral("3"));
            press(QStringLiteral("desktop-payments-split-count-ok-0"));
        }
        // The split field shows the bare number without the currency symbol, so input() would not
        // match here.
        EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-split-amount"))->text(), QStringLiteral("30,00"));
        if (customer > 1) // the first customer has the preselected method; a payment clears it
            EXPECT_FALSE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-split-add"))->isEnabled());
        press(QStringLiteral("desktop-payments-split-method-pix"));
        press(QStringLiteral("desktop-payments-split-add"));
        // Each payment is stored as an entry of its own, so the count equals the customer's
        // number.
        EXPECT_EQ(o1()->payments.size(), customer);
        EXPECT_EQ(o1()->paymentMode, QStringLiteral("split"));
    }
    EXPECT_EQ(text(QStringLiteral("desktop-payments-split-status-0")), l10n->uiTotalmentePago());
    // A settled line cannot be picked again, which keeps a fourth customer from paying for it.
    EXPECT_FALSE(inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-0"))->isEnabled());
    EXPECT_EQ(text(QStringLiteral("desktop-payments-remaining")), money(0));
    press(QStringLiteral("desktop-payments-finish"));
    answer(QStringLiteral("desktop-payments-confirm-close"));
    EXPECT_EQ(o1()->status, GenericOrderStatus::closed);
    EXPECT_EQ(result, true);
    // The callback runs once for a real close. Saving without closing also returns true but leaves
    // this counter alone.
    EXPECT_EQ(closedCallbacks, 1);
}

// The division captions read the whole-cent share the amount field is filled with: 0,350 kg of batata at 49,90
// (17,47) and its 10 % fee (1,75) in two. The second diner's line asks 8,73, and nobody paid above their part.
TEST_F(PaymentsSheetTest, SplitCaptionsShowTheShareTheAmountAsks)
{
    GenericOrderItem batata = line(49.9);
    batata.saleMode = ProductSaleMode::weight;
    // 0.350 × 49.90 = 17.465, rounded to 17.47; ten per cent of it rounds to 1.75. Neither divides
    // evenly by two.
    batata.weightKg = 0.35;
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {batata});
    seed({order(QStringLiteral("o1"), 0, 10)}, items);
    openSheet(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-mode-split"));
    EXPECT_EQ(text(QStringLiteral("desktop-payments-split-title-1")), QStringLiteral("Taxa de serviço (10%)"));
    // One row is one payment, in this order: two diners share the item, then two share the fee.
    // The first of each pair gets the odd cent: 17.47 is 8.74 + 8.73, and 1.75 is 0.88 + 0.87.
    const struct {
        int line;
        double share;
        const char* amount;
        // What the line still owes before this payment: 17.47 for the first diner and, after 8.74
        // is paid, 8.73 for the second. Zero means that no such part is expected in the caption,
        // not that the line is paid.
        double left; // "Falta" beside the share on the item line; the fee's caption has none
    } diners[] = {
        {0, 8.74, "8,74", 17.47}, {0, 8.73, "8,73", 8.73}, {1, 0.88, "0,88", 0}, {1, 0.87, "0,87", 0},
    };
    for (const auto& d : diners) {
        SCOPED_TRACE(d.amount);
        inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-%1").arg(d.line))->setChecked(true);
        settle();
        // A line has no share caption until it is divided, so the count is typed for the first
        // diner of each line and skipped for the second.
        if (!inSheet(QStringLiteral("desktop-payments-split-share-%1").arg(d.line))) {
            type(QStringLiteral("desktop-payments-split-count-%1").arg(d.line), QStringLiteral("2"));
            press(QStringLiteral("desktop-payments-split-count-ok-%1").arg(d.line));
        }
        QString caption = (d.line == 0 ? l10n->uiPorPessoa() : l10n->uiCadaUmPaga()) + u' ' + money(d.share);
        if (d.left > 0)
            caption += QStringLiteral(" \u2022 ") + l10n->uiFaltaLabel() + u' ' + money(d.left);
        EXPECT_EQ(text(QStringLiteral("desktop-payments-split-share-%1").arg(d.line)), caption);
        // The second diner pays a cent less than the first, and neither may be marked as having
        // paid too much.
        EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-split-overpaid-%1").arg(d.line)), nullptr);
        EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-split-amount"))->text(), QString::fromLatin1(d.amount));
        press(QStringLiteral("desktop-payments-split-method-pix"));
        press(QStringLiteral("desktop-payments-split-add"));
    }
    // Compared in whole cents: 874 + 873 + 88 + 87 = 1922, the same as 1747 + 175, so no cent is
    // lost or added by the division.
    EXPECT_EQ(paymentsAmount(*o1()).cents(), 1747 + 175);
    EXPECT_EQ(text(QStringLiteral("desktop-payments-remaining")), money(0));
}

// Fixes one side of the tolerance: with 99.98 of 100.00 paid, the sheet names the missing 0.02 and
// does not open the confirmation. The next test has 0.01 missing and gets through.
TEST_F(PaymentsSheetTest, TwoCentsLeftRefusesToConclude)
{
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(100)});
    auto o = order(QStringLiteral("o1"));
    o->payments = {{QStringLiteral("Pix"), 99.98}};
    o->paymentMode = QStringLiteral("normal");
    seed({o}, items);
    openSheet(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-finish"));
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(snackbar(), l10n->uiAindaFaltamQuitar(money(0.02)));
}

// A single cent missing still leads to the confirmation. Saving there ends the sheet with true,
// but the order stays open and the close callback does not run, so the result alone does not tell
// that an order was closed.
TEST_F(PaymentsSheetTest, OneCentLeftAsksAndOnlySaveKeepsTheOrderOpen)
{
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(100)});
    auto o = order(QStringLiteral("o1"));
    o->payments = {{QStringLiteral("Pix"), 99.99}};
    o->paymentMode = QStringLiteral("normal");
    seed({o}, items);
    openSheet(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-finish"));
    ASSERT_NE(confirmation(), nullptr);
    // The dialog is 300 high without a change line and 340 with one.
    EXPECT_EQ(confirmation()->size(), QSize(620, 300));
    answer(QStringLiteral("desktop-payments-confirm-save"));
    EXPECT_EQ(result, true);
    EXPECT_EQ(o1()->status, GenericOrderStatus::open);
    EXPECT_EQ(closedCallbacks, 0);
    EXPECT_EQ(dialog(), nullptr);
}

// Closing replaces the session the order carried with the one open now. The order starts with
// "earlier" so that the change to "s1" can be seen.
TEST_F(PaymentsSheetTest, ACloseStampsTheOpenSession)
{
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(42)});
    auto o = order(QStringLiteral("o1"));
    o->cashSessionId = QStringLiteral("earlier");
    // 42.00 due and 50.00 handed over, so the confirmation has to announce 8.00 of change.
    o->payments = {{QStringLiteral("Dinheiro"), 42, Json{{"cashReceivedAmount", 50.0}}}};
    o->receivedAmount = 50;
    o->paymentMode = QStringLiteral("normal");
    seed({o}, items);
    openSheet(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-finish"));
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->size(), QSize(620, 340));
    EXPECT_EQ(confirmation()->findChild<QLabel*>(QStringLiteral("desktop-payments-confirm-change"))->text(),
              l10n->paymentsChangeLine(money(8)));
    answer(QStringLiteral("desktop-payments-confirm-close"));
    EXPECT_EQ(o1()->status, GenericOrderStatus::closed);
    EXPECT_EQ(o1()->cashSessionId, QStringLiteral("s1"));
    // The stored copy is read as well, since a stamp made in memory alone would be lost at the
    // next load.
    EXPECT_NE(storedText(QStringLiteral("o1")).find("\"s1\""), std::string::npos);
}

TEST_F(PaymentsSheetTest, RefusalsLeaveMemoryAndStoreUnchanged)
{
    // The sheet was opened with fewer items than the state holds: the state refuses what the sheet allows.
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(50), line(10)});
    auto o = order(QStringLiteral("o1"));
    o->cashSessionId = QStringLiteral("earlier");
    seed({o}, items);
    // This is the state's own object, the same one the backend works on, so any change made during
    // a refused operation would show in its JSON.
    const auto held = o1();
    PaymentsSheetArgs args;
    args.order = held;
    // The arguments are built by hand because openSheet() would take both lines from the state.
    // Here the sheet sees 50.00 and the state 60.00.
    args.items = {line(50)};
    args.backend = std::make_shared<AppStatePaymentsBackend>(state, store, held);
    args.state = &state;
    args.l10n = l10n.get();
    startOpen(std::move(args));
    settle();

    // Taken after the sheet is open, so the comparison covers the refused payment and not the
    // opening.
    const std::string memory = held->toJson().dump();
    const std::string stored = storedText(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-method-pix"));
    // "1" is one cent, and it is turned down with the message that a payment must be above zero.
    type(QStringLiteral("desktop-payments-amount"), QStringLiteral("1"));
    press(QStringLiteral("desktop-payments-add"));
    EXPECT_EQ(snackbar(), l10n->uiValorPagamentoDeveSerMaiorZero());
    EXPECT_EQ(held->toJson().dump(), memory);
    EXPECT_EQ(storedText(QStringLiteral("o1")), stored);

    // Pays what the sheet sees (50 of 60): the state refuses the close with its own balance.
    type(QStringLiteral("desktop-payments-amount"), QStringLiteral("5000"));
    press(QStringLiteral("desktop-payments-add"));
    ASSERT_EQ(held->payments.size(), 1);
    // The accepted 50.00 changed both copies, so new snapshots are needed before the close is
    // refused.
    const std::string paidMemory = held->toJson().dump();
    const std::string paidStored = storedText(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-finish"));
    answer(QStringLiteral("desktop-payments-confirm-close"));
    // The 10.00 is the state's own balance, 60.00 less 50.00; by the sheet's items nothing was
    // missing.
    EXPECT_EQ(snackbar(), l10n->uiAindaFaltamQuitar(money(10)));
    EXPECT_NE(dialog(), nullptr);
    EXPECT_EQ(held->toJson().dump(), paidMemory);
    EXPECT_EQ(storedText(QStringLiteral("o1")), paidStored);
    // A refused close must not stamp the session either, not even in memory.
    EXPECT_EQ(held->cashSessionId, QStringLiteral("earlier"));
}

// Runs the compact sheet over the scripted backend in one sequence: refused operations keep the
// input, updates count only for this order, and an answer that arrives after closing is dropped.
// The steps build on each other, since the amount left from the refused payment is used again at
// the end.
TEST_F(PaymentsSheetTest, WithTheDoubleRefusalsUpdatesAndLateAnswers)
{
    seedOne(30);
    auto backend = std::make_shared<ScriptedPaymentsBackend>();
    backend->refusal = QStringLiteral("Erro: Nao conectado ao servidor");
    openSheet(QStringLiteral("o1"), backend, false);
    auto* bottom = qobject_cast<BottomSheet*>(dialog());
    ASSERT_NE(bottom, nullptr);
    // The host is 800 high, so the sheet opens at 704. Dragging is held between 60 and 95 per
    // cent: 0.3 gives 480 and 1.0 gives 760.
    EXPECT_EQ(bottom->height(), qRound(800 * 0.88));
    bottom->dragTo(0.3);
    EXPECT_EQ(bottom->height(), qRound(800 * 0.6));
    bottom->dragTo(1.0);
    EXPECT_EQ(bottom->height(), qRound(800 * 0.95));
    press(QStringLiteral("desktop-payments-method-pix"));
    type(QStringLiteral("desktop-payments-amount"), QStringLiteral("1000"));
    press(QStringLiteral("desktop-payments-add"));
    EXPECT_EQ(snackbar(), QStringLiteral("Erro: Nao conectado ao servidor"));
    // The refused amount stays in the field, so the user can try again without typing it anew.
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-amount"))->text(), input(10.00));
    EXPECT_TRUE(o1()->payments.isEmpty());
    press(QStringLiteral("desktop-payments-discount-add"));
    type(QStringLiteral("desktop-payments-discount-amount"), QStringLiteral("500"));
    press(QStringLiteral("desktop-payments-discount-apply"));
    EXPECT_NE(inSheet(QStringLiteral("desktop-payments-discount-panel")), nullptr); // stays open with what was typed
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-discount-amount"))->text(), input(5.00));

    // Another order's update changes nothing; this order's does.
    auto other = order(QStringLiteral("o2"));
    other->payments = {{QStringLiteral("Pix"), 5}};
    backend->send(other);
    settle();
    EXPECT_TRUE(o1()->payments.isEmpty());
    // A copy, so the state's order cannot change through a shared pointer and the payment has to
    // arrive by way of the update.
    GenericOrderPtr mine = std::make_shared<GenericOrder>(*o1());
    mine->payments = {{QStringLiteral("Pix"), 5}};
    mine->paymentMode = QStringLiteral("normal");
    backend->send(mine);
    settle();
    // The double never writes to the state, so this payment shows that the update was taken over
    // into it. The balance is then 30.00 less 5.00.
    EXPECT_EQ(o1()->payments.size(), 1);
    EXPECT_EQ(text(QStringLiteral("desktop-payments-remaining")), money(25));

    // An answer that comes after the sheet closed changes nothing.
    backend->refusal.reset();
    // From here the answer waits for release(), and it would be an acceptance because the refusal
    // was just cleared.
    backend->hold = true;
    press(QStringLiteral("desktop-payments-add"));
    EXPECT_FALSE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-add"))->isEnabled());
    // Uses click() directly, as press() would fail the test on a disabled button.
    inSheet<QAbstractButton>(QStringLiteral("desktop-payments-add"))->click(); // disabled: a second add is not sent
    // The refused attempt at the start and the one now held; a second click would have made it
    // three.
    EXPECT_EQ(backend->calls.filter(QStringLiteral("add")).size(), 2);
    dialog()->reject();
    settle();
    EXPECT_EQ(result, false);
    // The accepted answer reaches a sheet that is gone. The order must keep the one payment from
    // the update, with no crash and no second entry.
    backend->release();
    settle();
    EXPECT_EQ(o1()->payments.size(), 1);
}

// Only an accepted payment moves the split on: a refused one leaves the lines, the customer, the method, the
// amount and the discount as they were.
TEST_F(PaymentsSheetTest, ARefusedSplitPaymentLeavesTheSplitAsItWas)
{
    seedOne(90);
    auto backend = std::make_shared<ScriptedPaymentsBackend>();
    backend->refusal = QStringLiteral("Erro: Desconhecido");
    openSheet(QStringLiteral("o1"), backend);
    press(QStringLiteral("desktop-payments-mode-split"));
    inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-0"))->setChecked(true);
    settle();
    press(QStringLiteral("desktop-payments-split-method-pix"));
    press(QStringLiteral("desktop-payments-split-add"));
    EXPECT_EQ(backend->calls.filter(QStringLiteral("add")).size(), 1);
    EXPECT_EQ(snackbar(), QStringLiteral("Erro: Desconhecido"));
    EXPECT_EQ(sheet()->split().customerNumber(), 1);
    // Nothing is booked on the line, and since it was never divided the amount stays at the full
    // 90,00.
    EXPECT_EQ(sheet()->split().paidAmount(0), 0);
    EXPECT_EQ(text(QStringLiteral("desktop-payments-split-customer")), l10n->uiCliente(1));
    EXPECT_TRUE(inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-0"))->isChecked());
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-split-amount"))->text(), QStringLiteral("90,00"));
    EXPECT_TRUE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-split-add"))->isEnabled());
    // Recorded payments are what locks the discount, so a refused one must leave it open to
    // change.
    EXPECT_FALSE(sheet()->model().discountLocked());
}

// The discount panel opened from the tag of a discount in force, then a payment recorded (here or through
// the state, as a waiter's is): "Remover" and "Atualizar" are disabled and the panel only closes.
TEST_F(PaymentsSheetTest, ADiscountPanelOpenedFromItsTagLocksOncePaymentsAreRecorded)
{
    struct Case {
        const char* name;
        QString orderId;
        bool fromTheSheet;
    };
    // Each case has its own order, since a payment left by the first would lock the second one's
    // discount from the start.
    const Case cases[] = {{"paid on the sheet", QStringLiteral("o1"), true},
                          {"paid elsewhere", QStringLiteral("o2"), false}};
    OrderItemsById items;
    QList<GenericOrderPtr> orders;
    for (const auto& c : cases) {
        items.insert(c.orderId, {line(100)});
        orders.append(order(c.orderId));
        orders.last()->discountValue = 10;
    }
    seed(orders, items);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openSheet(c.orderId);
        press(QStringLiteral("desktop-payments-discount-edit"));
        EXPECT_TRUE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-discount-remove"))->isEnabled());
        EXPECT_TRUE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-discount-apply"))->isEnabled());
        EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-locked")), nullptr);

        if (c.fromTheSheet) {
            press(QStringLiteral("desktop-payments-method-pix"));
            type(QStringLiteral("desktop-payments-amount"), QStringLiteral("2000"));
            press(QStringLiteral("desktop-payments-add"));
        } else {
            // The payment goes straight to the state, past the sheet and its backend, so the open
            // sheet has to notice it through the state.
            PaymentsStateFacade::AddPaymentArgs payment;
            payment.orderId = c.orderId;
            payment.method = QStringLiteral("Pix");
            payment.amount = 20;
            mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
            settle();
        }
        const auto held = state.findGenericOrder(c.orderId);
        ASSERT_EQ(held->payments.size(), 1);
        // The panel must still be there: it locks in place and does not vanish under the user when
        // the payment arrives.
        ASSERT_NE(inSheet(QStringLiteral("desktop-payments-discount-panel")), nullptr);
        EXPECT_FALSE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-discount-remove"))->isEnabled());
        EXPECT_FALSE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-discount-apply"))->isEnabled());
        EXPECT_TRUE(inSheet<QLineEdit>(QStringLiteral("desktop-payments-discount-amount"))->isReadOnly());
        EXPECT_TRUE(inSheet<QLineEdit>(QStringLiteral("desktop-payments-discount-percent"))->isReadOnly());
        EXPECT_EQ(text(QStringLiteral("desktop-payments-discount-locked")), QStringLiteral("Desconto travado após pagamento"));
        // With payments recorded, the panel offers the button that merely closes it, and the
        // discount of 10 stays in force.
        press(QStringLiteral("desktop-payments-discount-hide"));
        EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-panel")), nullptr);
        EXPECT_EQ(held->discountValue, 10);
        EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-discount-edit"))->toolTip(),
                  QStringLiteral("Desconto travado após pagamento"));
        // The helpers find the dialog by name, so this one has to be gone before the next case
        // opens its own.
        dialog()->reject();
        settle();
    }
}

// A split payment with a discount shared over two lines, the sheet closed and opened again: the discount
// still covers both lines, so the next customer is asked what the order's balance holds and both lines end
// settled.
TEST_F(PaymentsSheetTest, ASplitWithADiscountGoesOnWhereItStoppedInASheetOpenedAgain)
{
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(30, 1, QStringLiteral("p1")), line(20, 1, QStringLiteral("p2"))});
    auto o = order(QStringLiteral("o1"));
    // 30.00 + 20.00 less 10.00 leaves 40.00 to pay over the two lines.
    o->discountValue = 10;
    seed({o}, items);
    openSheet(QStringLiteral("o1"));
    press(QStringLiteral("desktop-payments-mode-split"));
    inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-0"))->setChecked(true);
    settle();
    // Shared by both lines, the discount takes 5.00 off each. The first customer therefore pays
    // 25.00, although the second line is not selected.
    press(QStringLiteral("desktop-payments-split-discount-1")); // the second line shares the discount, paid later
    EXPECT_EQ(sheet()->split().discountLines(), (QList<int>{0, 1}));
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-split-amount"))->text(), QStringLiteral("25,00"));
    press(QStringLiteral("desktop-payments-split-method-pix"));
    press(QStringLiteral("desktop-payments-split-add"));
    ASSERT_EQ(o1()->payments.size(), 1);
    // Rejecting the dialog does not undo the recorded payment, and the next sheet starts from it.
    dialog()->reject();
    settle();

    openSheet(QStringLiteral("o1"));
    EXPECT_EQ(sheet()->split().discountLines(), (QList<int>{0, 1}));
    EXPECT_EQ(text(QStringLiteral("desktop-payments-split-status-0")), l10n->uiTotalmentePago());
    inSheet<QCheckBox>(QStringLiteral("desktop-payments-split-line-1"))->setChecked(true);
    settle();
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("desktop-payments-split-amount"))->text(), QStringLiteral("15,00"));
    press(QStringLiteral("desktop-payments-split-method-pix"));
    press(QStringLiteral("desktop-payments-split-add"));
    ASSERT_EQ(o1()->payments.size(), 2);
    EXPECT_EQ(text(QStringLiteral("desktop-payments-split-status-0")), l10n->uiTotalmentePago());
    EXPECT_EQ(text(QStringLiteral("desktop-payments-split-status-1")), l10n->uiTotalmentePago());
    // 25.00 + 15.00 meets the 40.00 due, so the lines and the order are settled together.
    EXPECT_EQ(text(QStringLiteral("desktop-payments-remaining")), money(0));
}

// "Limpar tudo" waits for its discount reset: a refusal of it is shown, not lost.
TEST_F(PaymentsSheetTest, ARefusedDiscountResetOfTheClearIsShown)
{
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(100)});
    auto o = order(QStringLiteral("o1"));
    o->discountValue = 10;
    o->payments = {{QStringLiteral("Pix"), 20}};
    o->paymentMode = QStringLiteral("normal");
    seed({o}, items);
    auto backend = std::make_shared<ScriptedPaymentsBackend>();
    backend->refusal = QStringLiteral("Erro: Nao conectado ao servidor");
    // Refuses the second step alone: "clear" is accepted and the discount reset after it fails.
    backend->refusing = {QStringLiteral("adjust")};
    openSheet(QStringLiteral("o1"), backend);
    press(QStringLiteral("desktop-payments-clear"));
    settle();
    // The order matters: payments are cleared first, then the discount is set to zero.
    EXPECT_EQ(backend->calls, (QStringList{QStringLiteral("clear"), QStringLiteral("adjust 0")}));
    EXPECT_EQ(snackbar(), QStringLiteral("Erro: Nao conectado ao servidor"));
    // The button is released after the failure, so clearing can be tried again.
    EXPECT_TRUE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-clear"))->isEnabled());
}

// While an answer is pending, the sheet must not send the same kind of operation again. First a
// removal is held, then a close, and each time the log has to show a single call.
TEST_F(PaymentsSheetTest, OperationsDoNotStartTwice)
{
    seedOne(30);
    auto backend = std::make_shared<ScriptedPaymentsBackend>();
    auto o = o1();
    // Set directly on the state's order before the sheet opens, so that there are two rows to
    // remove and the second button can be watched.
    o->payments = {{QStringLiteral("Pix"), 5}, {QStringLiteral("Pix"), 7}};
    openSheet(QStringLiteral("o1"), backend);
    backend->hold = true;
    auto* remove = inSheet<QAbstractButton>(QStringLiteral("desktop-payments-remove-0"));
    remove->click();
    settle();
    // One pending removal disables the other rows too. Indexes shift once a payment is gone, so a
    // second call could hit the wrong entry.
    EXPECT_FALSE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-remove-1"))->isEnabled());
    EXPECT_EQ(backend->calls, QStringList{QStringLiteral("remove 0")});
    backend->release();
    settle();

    // Emptied so that the check below sees the close alone. The 30.00 sent next covers the bill,
    // which finishing requires.
    backend->calls.clear();
    o->payments = {{QStringLiteral("Pix"), 30}};
    backend->send(o);
    settle();
    press(QStringLiteral("desktop-payments-finish"));
    answer(QStringLiteral("desktop-payments-confirm-close"));
    EXPECT_FALSE(inSheet<QAbstractButton>(QStringLiteral("desktop-payments-finish"))->isEnabled());
    // The click must neither open a second confirmation nor send a second close while the first
    // still waits.
    inSheet<QAbstractButton>(QStringLiteral("desktop-payments-finish"))->click();
    settle();
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(backend->calls, QStringList{QStringLiteral("close")});
    backend->release();
    settle();
    EXPECT_EQ(result, true);
}

TEST_F(PaymentsSheetTest, SizesOfTheDialogsAndTheWorkArea)
{
    // Small windows give up 48 in each direction: 1000 × 700 becomes 952 × 652. Large ones stop at
    // 1120 × 780.
    EXPECT_EQ(PaymentsSheet::desktopSize({1000, 700}), QSize(952, 652));
    EXPECT_EQ(PaymentsSheet::desktopSize({1600, 900}), QSize(1120, 780));
    seedOne(30);
    host.resize(1000, 700);
    openSheet(QStringLiteral("o1"));
    EXPECT_EQ(dialog()->size(), QSize(952, 652));
    EXPECT_TRUE(sheet()->wideLayout()); // 952 less the margins still leaves 800
    dialog()->reject();
    settle();

    // At most 752 of the 800 is left for the dialog, which is below the 800 the wide layout needs,
    // so the sheet turns narrow and the history gets a fixed height of 300.
    host.resize(800, 700);
    openSheet(QStringLiteral("o1"));
    settle();
    EXPECT_LT(sheet()->width(), 800);
    EXPECT_FALSE(sheet()->wideLayout());
    EXPECT_EQ(inSheet(QStringLiteral("desktop-payments-history"))->height(), 300);
    dialog()->reject();
    settle();

    const CurrencyFormat brl = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));
    for (const auto& [change, height] : {std::pair{0.0, 300}, std::pair{8.0, 340}}) {
        // The dialog has the host as parent but is owned here. Deleting it first is fine in Qt,
        // because a child removes itself from its parent when destroyed.
        std::unique_ptr<QDialog> confirm(makePaymentsCloseDialog(*l10n, brl, change, true, &host));
        EXPECT_EQ(confirm->size(), QSize(620, height));
    }
}

} // namespace
} // namespace mesavo::ui::test
