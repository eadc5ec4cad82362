// The waiter's create-order sheet against the real host: what each order type sends, the customer found
// or registered, and a courier added on the spot.

#include "waiter_terminal_ui_fixture.h"

#include "kit/desktop_theme.h"
#include "kit/money_line_edit.h"
#include "orders/creation/delivery_courier_editor.h"
#include "waiter/garcom_create_order_sheet.h"

#include "state/store/record_repositories.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace mesavo::ui::test {
namespace {

// Drives the create-order form on a terminal connected to a host, then compares what the host
// stored with what was typed. openSheet starts a coroutine that waits on the form and writes its
// outcome to `result`; a test fills the form, presses submit, waits for `result` and looks the
// order up by label in the host's state. The helpers read the fixture's `sheet`, so openSheet has
// to run before them. Customers and couriers created on the way are looked up on the host too,
// because the order must carry the host's ids.
class GarcomCreateOrderSheetTest : public WaiterTerminalUiFixture {
protected:
    // Empty while the form is open. It fills once open() returns, so has_value() means the form
    // has finished and the value says whether an order was created.
    std::optional<bool> result;
    GarcomCreateOrderSheet* sheet = nullptr;

    void SetUp() override
    {
        WaiterTerminalUiFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // unconnected terminal.
        ASSERT_TRUE(connectApproved());
    }
    GarcomCreateOrderSheet* openSheet()
    {
        lan::LocalNetClient* c = client;
        // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
        // parameters in its own frame, while captures would live in this temporary closure, which
        // is gone at the end of the statement although the coroutine is still waiting on the form.
        [](QWidget* parent, const DesktopScope& s, lan::LocalNetClient* lc, std::optional<bool>* out) -> QCoro::Task<> {
            GarcomCreateOrderCallback onCreate = [lc](lan::CreateOrderRequest r) -> QCoro::Task<lan::LocalNetCommandAnswer> {
                // Sends the request and returns the host's answer to the form, which needs that
                // answer to tell success from refusal.
                auto answer = lc->answerOf(lc->requests().createOrder(r));
                co_return co_await std::move(answer);
            };
            auto task = GarcomCreateOrderSheet::open(parent, s, *lc, std::move(onCreate));
            *out = co_await std::move(task);
        }(&host, scope, c, &result);
        // Lets the event loop build the dialog before it is searched for. If none appeared,
        // `sheet` is null, which is why callers assert on the returned pointer.
        settle();
        sheet = host.findChild<GarcomCreateOrderSheet*>();
        return sheet;
    }
    QDialog* dialogShown() const { return host.findChild<QDialog*>(QStringLiteral("garcom-create-order-dialog")); }
    QPushButton* button(const char* name) const
    {
        // Null when no dialog is open or it has no button of that name. Most callers dereference
        // the result directly, so they must have opened the form first.
        auto* d = dialogShown();
        return d ? d->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }
    // The host's order with that label, waited for.
    GenericOrderPtr hostOrderLabelled(const QString& label)
    {
        // Returns null if the wait runs out, so callers assert before using it. The loop does not
        // stop at a match: if two orders shared a label, the later one in the list would be
        // returned.
        GenericOrderPtr found;
        waitFor([&] {
            for (const auto& o : hostState().genericOrders())
                if (o->label == label)
                    found = o;
            return found != nullptr;
        });
        return found;
    }
    DeliveryCourierEditor* courierEditor() const { return sheet->findChild<DeliveryCourierEditor*>(); }
};

TEST_F(GarcomCreateOrderSheetTest, TableAndCounterOrdersArriveAsTyped)
{
    ASSERT_NE(openSheet(), nullptr);
    look(dialogShown(), QStringLiteral("create-mesa"));
    auto* label = sheet->findChild<QLineEdit*>(QStringLiteral("garcom-create-label"));
    // Spaces alone do not count as a label, so submit stays disabled.
    label->setText(QStringLiteral("   "));
    EXPECT_FALSE(button("garcom-create-submit")->isEnabled());
    // The label is trimmed on its way: "  12 " is typed and the host's order is found under "12".
    label->setText(QStringLiteral("  12 "));
    press(dialogShown(), QStringLiteral("garcom-create-submit"));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(snackbarOf(&host), l10n->uiPedidoCriadoSucesso());
    auto table = hostOrderLabelled(QStringLiteral("12"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->type, GenericOrderType::mesa);
    EXPECT_FALSE(table->customerId.has_value());
    EXPECT_FALSE(table->deliveryAddress.has_value());
    EXPECT_FALSE(table->courierNameSnapshot.has_value());
    EXPECT_EQ(table->deliveryFee, 0);

    // Without the reset, the wait after the second submit would end at once on the first form's
    // outcome.
    result.reset();
    openSheet();
    press(dialogShown(), QStringLiteral("garcom-create-type-balcao"));
    look(dialogShown(), QStringLiteral("create-balcao"));
    // A counter order needs no label, so submit is enabled with nothing typed.
    ASSERT_TRUE(button("garcom-create-submit")->isEnabled());
    press(dialogShown(), QStringLiteral("garcom-create-submit"));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    auto counter = hostOrderLabelled(QString());
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->type, GenericOrderType::balcao);
    EXPECT_FALSE(counter->customerId.has_value());
    EXPECT_EQ(counter->deliveryFee, 0);
}

// Success is the host's to say: a refusal shows its text, without the exception's kind the host sends, and
// the form stays open for another try.
TEST_F(GarcomCreateOrderSheetTest, TheHostsRefusalIsShownAndTheFormStays)
{
    // The host refuses new orders without an open cash session. The label below is valid, so the
    // request does go out and the refusal comes from the host, not from the form's own checks.
    QCoro::waitFor(hostState().closeCashSession(QStringLiteral("cash_1"), std::nullopt, 0));
    ASSERT_NE(openSheet(), nullptr);
    sheet->findChild<QLineEdit*>(QStringLiteral("garcom-create-label"))->setText(QStringLiteral("9"));
    press(dialogShown(), QStringLiteral("garcom-create-submit"));
    // Checked straight after the press, before the host's answer is handled: the form is waiting
    // and must not claim success yet.
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_NE(snackbarOf(&host), l10n->uiPedidoCriadoSucesso());
    const QString refusal = l10n->garcomCreateOrderRefused(l10n->uiAbraCaixaAntesCriarPedido());
    ASSERT_TRUE(waitFor([&] { return snackbarOf(&host) == refusal; })) << snackbarOf(&host).toStdString();
    // Still empty because open() has not returned: a refusal ends the request, not the form.
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_NE(dialogShown(), nullptr);
    for (const auto& o : hostState().genericOrders())
        EXPECT_NE(o->label, QStringLiteral("9"));
}

TEST_F(GarcomCreateOrderSheetTest, DeliveryWithAFoundCustomerAndAQuickAddedCourier)
{
    ASSERT_TRUE(QCoro::waitFor(client->createCustomer(QStringLiteral("Joana"), QStringLiteral("Rua A"), QStringLiteral("10"),
                                                      QStringLiteral("11 9999"), 7.5))
                    .has_value());
    DeliveryCourier typed;
    // A placeholder id made on the terminal. The host must replace it with its own, which the id
    // comparison further down checks.
    typed.id = QStringLiteral("courier_local");
    typed.name = QStringLiteral("Beto");
    typed.defaultDeliveryCost = 6;
    // Bound before the form opens, because the courier editor offers its quick-add button only
    // when a courier form is bound. This one opens no window and answers at once with the prepared
    // courier.
    scope.services.courierForm = [typed](QWidget*) -> QCoro::Task<std::optional<DeliveryCourier>> { co_return typed; };
    ASSERT_NE(openSheet(), nullptr);
    press(dialogShown(), QStringLiteral("garcom-create-type-delivery"));
    EXPECT_FALSE(button("garcom-create-submit")->isEnabled());

    press(dialogShown(), QStringLiteral("garcom-create-customer"));
    QDialog* search = nullptr;
    // The assignment inside the condition both ends the wait and keeps the dialog that was found
    // for the steps below.
    ASSERT_TRUE(waitFor([&] { return (search = host.findChild<QDialog*>(QStringLiteral("waiter-customer-search-sheet"))); }));
    auto* list = search->findChild<QAbstractItemView*>(QStringLiteral("waiter-customer-search-list"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->model()->rowCount(), 0);
    // Emits the list's signal in place of a mouse click. Row 0 has to be Joana, since the order is
    // later looked up under her name.
    Q_EMIT list->clicked(list->model()->index(0, 0));
    settle();
    ASSERT_TRUE(waitFor([&] { return sheet->selectedCustomer().has_value(); }));
    // The fee comes from the chosen customer: 7.5 is shown as "7.50" without anyone typing it.
    EXPECT_EQ(sheet->feeText(), QStringLiteral("7.50"));

    auto* quickAdd = courierEditor()->findChild<QToolButton*>(QStringLiteral("delivery-courier-quick-add"));
    ASSERT_NE(quickAdd, nullptr);
    quickAdd->click();
    ASSERT_TRUE(waitFor([&] { return sheet->selectedCourier().has_value(); }));
    EXPECT_NE(sheet->selectedCourier()->id, typed.id); // the host's id
    settle();
    EXPECT_EQ(courierEditor()->nameText(), QStringLiteral("Beto"));
    look(dialogShown(), QStringLiteral("create-delivery"));

    press(dialogShown(), QStringLiteral("garcom-create-submit"));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    // No label was typed: a delivery order takes the customer's name as its label.
    auto order = hostOrderLabelled(QStringLiteral("Joana"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->type, GenericOrderType::delivery);
    QString joana;
    // Read from the host's store, so the id compared with the order's is the one the host saved.
    for (const auto& c : CustomerPersistence(hostSide->store).load())
        if (c.name == QStringLiteral("Joana"))
            joana = c.id;
    ASSERT_FALSE(joana.isEmpty());
    EXPECT_EQ(order->customerId, std::optional<QString>(joana));
    QString beto;
    for (const auto& c : hostState().deliveryCouriers())
        if (c.name == QStringLiteral("Beto"))
            beto = c.id;
    ASSERT_FALSE(beto.isEmpty()); // registered on the host, under the host's id
    EXPECT_EQ(order->courierId, std::optional<QString>(beto));
    EXPECT_EQ(order->deliveryAddress, QStringLiteral("Rua A"));
    // The fee of 7.5 is the customer's and the courier cost of 6 is the courier's default. The
    // amounts differ, so swapping the two would fail here.
    EXPECT_DOUBLE_EQ(order->deliveryFee, 7.5);
    EXPECT_EQ(order->courierNameSnapshot, QStringLiteral("Beto"));
    EXPECT_TRUE(order->courierId.has_value());
    EXPECT_DOUBLE_EQ(order->courierCost, 6);
}

TEST_F(GarcomCreateOrderSheetTest, TheCustomerFieldKeepsItsHeightUnderTheTheme)
{
    // The theme's button minimum must not shrink the field, found or not, nor grow its clear button.
    ASSERT_TRUE(QCoro::waitFor(client->createCustomer(QStringLiteral("Joana"), QStringLiteral("Rua A"), QStringLiteral("10"),
                                                      QStringLiteral("11 9999"), 0))
                    .has_value());
    // Applied before the form opens, so the field is laid out under the theme's rules from the
    // start.
    host.setStyleSheet(desktopStyleSheet());
    ASSERT_NE(openSheet(), nullptr);
    press(dialogShown(), QStringLiteral("garcom-create-type-delivery"));
    settle();
    auto* field = button("garcom-create-customer");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->height(), 64);

    press(dialogShown(), QStringLiteral("garcom-create-customer"));
    QDialog* search = nullptr;
    ASSERT_TRUE(waitFor([&] { return (search = host.findChild<QDialog*>(QStringLiteral("waiter-customer-search-sheet"))); }));
    auto* list = search->findChild<QAbstractItemView*>(QStringLiteral("waiter-customer-search-list"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->model()->rowCount(), 0);
    Q_EMIT list->clicked(list->model()->index(0, 0));
    ASSERT_TRUE(waitFor([&] { return sheet->selectedCustomer().has_value(); }));
    settle();
    // `field` is the pointer taken before the choice, so this also relies on the form reusing the
    // same button once a customer is selected.
    EXPECT_EQ(field->height(), 64);
    auto* clear = button("garcom-create-customer-clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->size(), QSize(32, 32));
    look(dialogShown(), QStringLiteral("create-delivery-themed"));
}

TEST_F(GarcomCreateOrderSheetTest, ANewCustomerIsSelectedUnderTheHostsId)
{
    ASSERT_NE(openSheet(), nullptr);
    press(dialogShown(), QStringLiteral("garcom-create-type-delivery"));
    // No courier form bound: no quick add.
    EXPECT_EQ(courierEditor()->findChild<QToolButton*>(QStringLiteral("delivery-courier-quick-add")), nullptr);
    press(dialogShown(), QStringLiteral("garcom-create-new-customer"));
    QWidget* form = nullptr;
    ASSERT_TRUE(waitFor([&] { return (form = host.findChild<QWidget*>(QStringLiteral("customer-form"))); }));
    form->findChild<QLineEdit*>(QStringLiteral("customer-form-name"))->setText(QStringLiteral("Caio"));
    form->findChild<QLineEdit*>(QStringLiteral("customer-form-address"))->setText(QStringLiteral("Rua B"));
    form->findChild<QLineEdit*>(QStringLiteral("customer-form-number"))->setText(QStringLiteral("5"));
    QPushButton* save = nullptr;
    // The save button is found by its translated text, and the search starts at the window because
    // the button may sit outside the form widget.
    for (auto* b : form->window()->findChildren<QPushButton*>())
        if (b->text() == l10n->save())
            save = b;
    ASSERT_NE(save, nullptr);
    save->click();
    ASSERT_TRUE(waitFor([&] { return sheet->selectedCustomer().has_value(); }, 5000));
    // The selected customer is JSON with its id under "i". The default makes a missing key fail
    // the host lookup below instead of throwing.
    const QString id = QString::fromStdString(sheet->selectedCustomer()->value("i", std::string()));
    bool hostHasIt = false;
    for (const auto& c : CustomerPersistence(hostSide->store).load())
        hostHasIt = hostHasIt || (c.id == id && c.name == QStringLiteral("Caio"));
    EXPECT_TRUE(hostHasIt) << id.toStdString();
    EXPECT_EQ(snackbarOf(&host), l10n->uiClienteCadastradoSucesso());

    // A courier typed freely goes by name and cost only; the order is the new customer's.
    courierEditor()->nameField()->setText(QStringLiteral("Zé da moto"));
    // Typing a name registers nobody, so the order carries the name and the cost of 4.5 but no
    // courier id.
    courierEditor()->costField()->setAmount(4.5);
    settle();
    press(dialogShown(), QStringLiteral("garcom-create-submit"));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    auto order = hostOrderLabelled(QStringLiteral("Caio"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->type, GenericOrderType::delivery);
    EXPECT_EQ(order->customerId, std::optional<QString>(id));
    // Only the start is compared, so whatever follows the street in the address does not matter
    // here.
    EXPECT_TRUE(order->deliveryAddress.value_or(QString()).startsWith(QStringLiteral("Rua B")))
        << order->deliveryAddress.value_or(QString()).toStdString();
    // No fee was entered for the new customer, so the order's fee is 0.
    EXPECT_DOUBLE_EQ(order->deliveryFee, 0);
    EXPECT_EQ(order->courierNameSnapshot, std::optional<QString>(QStringLiteral("Zé da moto")));
    EXPECT_FALSE(order->courierId.has_value());
    EXPECT_DOUBLE_EQ(order->courierCost, 4.5);
}

} // namespace
} // namespace mesavo::ui::test
