/*
 * Runs the new-order dialog inside a host window, from the choice of order type to the arguments
 * it answers with. Every test starts from the same small set of inputs, adjusts them if needed,
 * and opens the dialog through a coroutine that stores the answer in the fixture. The summary
 * tiles serve as the visible echo of the draft, so they are compared after each step. The
 * callbacks for courier and customer forms are replaced by coroutines that answer at once, which
 * leaves the dialog's own handling of the result to be checked.
 */
#include "orders_ui_fixture.h"

#include "orders/creation/delivery_courier_editor.h"
#include "orders/creation/desktop_new_order_dialog.h"

#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

class DesktopNewOrderDialogTest : public OrdersUiFixture {
protected:
    // One customer, one courier and one existing table order. Tests take this copy and change
    // single fields before opening.
    NewOrderInputs inputs()
    {
        NewOrderInputs in;
        Customer ana;
        ana.id = QStringLiteral("c1");
        ana.name = QStringLiteral("Ana");
        ana.address = QStringLiteral("Rua A");
        ana.number = QStringLiteral("12");
        ana.defaultDeliveryFee = 8.5;
        in.customers = {ana};
        DeliveryCourier caio;
        caio.id = QStringLiteral("k1");
        caio.name = QStringLiteral("Caio");
        caio.defaultDeliveryCost = 7;
        in.couriers = {caio};
        in.orders = {std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("1"), GenericOrderType::mesa)};
        in.localeName = QStringLiteral("pt_BR");
        in.prefix = prefix();
        return in;
    }
    DesktopNewOrderDialog* open(NewOrderInputs in)
    {
        // The inputs go in as a parameter, so they are moved into the coroutine frame and stay
        // alive while the dialog is open; a capture would end with this statement.
        [](QWidget* parent, const AppLocalizations& texts, NewOrderInputs i,
           std::optional<std::optional<OrdersStateFacade::CreateOrderArgs>>* out) -> QCoro::Task<> {
            *out = co_await DesktopNewOrderDialog::ask(parent, texts, std::move(i));
        }(&host, *l10n, std::move(in), &answer);
        settle();
        return host.findChild<DesktopNewOrderDialog*>(QStringLiteral("desktop-new-order-dialog"));
    }
    QString summary(DesktopNewOrderDialog* d, const char* tile) const
    {
        return labelText(d, QStringLiteral("desktop-new-order-summary-%1-text").arg(QLatin1String(tile)));
    }

    // Outer optional: the dialog has finished. Inner optional: it was submitted and not cancelled.
    std::optional<std::optional<OrdersStateFacade::CreateOrderArgs>> answer;
};

TEST_F(DesktopNewOrderDialogTest, TypeCardsSummariesAndSubmit)
{
    // The window is enlarged before opening so that the dialog has room for its full 1020 by 760.
    host.resize(1280, 860);
    settle();
    auto* d = open(inputs());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(1020, 760));
    const auto card = [&](const char* type) {
        return d->findChild<QPushButton*>(QStringLiteral("desktop-new-order-type-") + QLatin1String(type));
    };
    ASSERT_TRUE(card("mesa") && card("balcao") && card("delivery"));
    EXPECT_TRUE(card("mesa")->isChecked());
    EXPECT_FALSE(card("balcao")->isChecked());
    // With no label typed, a table order shows no customer and announces automatic numbering.
    EXPECT_EQ(summary(d, "customer"), QStringLiteral("Sem cliente vinculado"));
    EXPECT_EQ(summary(d, "type"), QString::fromUtf8("Numeração automática"));

    type(d, QStringLiteral("desktop-new-order-label"), QStringLiteral("12"));
    EXPECT_EQ(summary(d, "type"), QStringLiteral("Mesa 12"));
    // Enter in the field presses no button of the dialog (the first one is cancel).
    QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("desktop-new-order-label")), Qt::Key_Return);
    settle();
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(d->isVisible());
    press(d, QStringLiteral("desktop-new-order-type-balcao"));
    EXPECT_TRUE(card("balcao")->isChecked());
    EXPECT_FALSE(card("mesa")->isChecked());
    // The label text survives the change of type but gets another role: "12" made "Mesa 12" in the
    // type tile, and now stands in the customer tile while the type tile shows just the type.
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("desktop-new-order-label"))->text(), QStringLiteral("12"));
    EXPECT_EQ(summary(d, "customer"), QStringLiteral("12"));
    EXPECT_EQ(summary(d, "type"), QString::fromUtf8("Balcão"));
    // The card of the chosen type answers too and changes nothing.
    press(d, QStringLiteral("desktop-new-order-type-balcao"));
    EXPECT_TRUE(card("balcao")->isChecked());

    press(d, QStringLiteral("desktop-new-order-submit"));
    // Submitting is what finally sets the answer; the earlier Enter key left it empty.
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->type, GenericOrderType::balcao);
    EXPECT_EQ((*answer)->label, QStringLiteral("12"));
}

TEST_F(DesktopNewOrderDialogTest, DeliveryWithoutCustomerStaysOpenAndTheCourierComesBack)
{
    auto* d = open(inputs());
    press(d, QStringLiteral("desktop-new-order-type-delivery"));
    EXPECT_EQ(summary(d, "customer"), QStringLiteral("Selecione um cliente"));
    EXPECT_EQ(summary(d, "type"), QStringLiteral("Aguardando cliente"));
    EXPECT_EQ(d->findChild<QToolButton*>(QStringLiteral("delivery-courier-quick-add")), nullptr); // no courier form
    // "Ze" matches no known courier, so it is kept as free text.
    type(d, QStringLiteral("delivery-courier-name"), QStringLiteral("Ze"));
    press(d, QStringLiteral("desktop-new-order-submit"));
    // A delivery needs a customer: the submit is refused, the dialog stays open and a message says
    // what to do.
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(snackbarOf(d), QStringLiteral("Toque em buscar para selecionar um cliente"));
    // Away and back: the typed courier name is still there.
    press(d, QStringLiteral("desktop-new-order-type-mesa"));
    press(d, QStringLiteral("desktop-new-order-type-delivery"));
    // Both parts of the courier choice return: the text itself and the free-text entry in the
    // drop-down. Losing the second would show a name with "Sem motoboy" beside it.
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("delivery-courier-name"))->text(), QStringLiteral("Ze"));
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("delivery-courier-choice"))->currentData().toString(),
              QStringLiteral("__free_text__"));
}

TEST_F(DesktopNewOrderDialogTest, WideAndNarrowLayouts)
{
    // wideBody means that the panel stands to the right of the type cards; tilesSideBySide means
    // that the customer and payment tiles share a row.
    struct Case {
        QSize window;
        bool wideBody;
        bool tilesSideBySide;
    };
    // The two layouts switch at different widths. At 1280 both are wide, at 760 the body is
    // already stacked while the tiles still share a row, and at 540 the tiles are stacked too.
    const QList<Case> cases{{{1280, 800}, true, true}, {{760, 800}, false, true}, {{540, 800}, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.width());
        host.resize(c.window);
        settle();
        auto* d = open(inputs());
        ASSERT_NE(d, nullptr);
        settle();
        auto* fields = d->findChild<QScrollArea*>(QStringLiteral("desktop-new-order-fields"));
        // The narrow layout passes whether the scroll area is missing or merely hidden.
        EXPECT_EQ(fields != nullptr && fields->isVisible(), c.wideBody);
        auto* types = d->findChild<QWidget*>(QStringLiteral("desktop-new-order-type-mesa"));
        auto* panel = d->findChild<QWidget*>(QStringLiteral("desktop-new-order-panel"));
        // The two widgets may sit in different parents, so their corners are mapped into the
        // dialog before comparing. The margin of 200 makes sure that the panel is a column of its
        // own and not just slightly indented.
        const QPoint typesAt = types->mapTo(d, QPoint());
        const QPoint panelAt = panel->mapTo(d, QPoint());
        EXPECT_EQ(panelAt.x() > typesAt.x() + 200, c.wideBody);
        auto* customerTile = d->findChild<QWidget*>(QStringLiteral("desktop-new-order-summary-customer"));
        auto* paymentTile = d->findChild<QWidget*>(QStringLiteral("desktop-new-order-summary-payment"));
        // y() is relative to the parent, so equal values mean one row as long as the tiles share a
        // parent. On failure the width of the tile area is printed.
        EXPECT_EQ(customerTile->y() == paymentTile->y(), c.tilesSideBySide)
            << d->findChild<QWidget*>(QStringLiteral("desktop-new-order-summary-tiles"))->width();
        // The dialog is closed and events are settled before the reset, so that its empty answer
        // is not written after it and the next lookup by name does not meet the old dialog.
        d->reject();
        settle();
        answer.reset();
    }
}

TEST_F(DesktopNewOrderDialogTest, QuickAddSavesThroughTheStateAndChoosesTheCourier)
{
    auto in = inputs();
    DeliveryCourier nei;
    nei.id = QStringLiteral("k9");
    nei.name = QStringLiteral("Nei");
    nei.defaultDeliveryCost = 5;
    // Stands in for the courier form and answers with Nei at once, without showing a window.
    in.courierForm = [nei](QWidget*) -> QCoro::Task<std::optional<DeliveryCourier>> { co_return nei; };
    QList<DeliveryCourier> saved;
    // Records the call and passes it on to the state, so the test can tell that the courier was
    // saved exactly once and also reached the stored list.
    in.saveCourier = [&saved, this](const DeliveryCourier& c) {
        saved.append(c);
        return state.saveDeliveryCourier(c);
    };
    // A waiter stored Bia after the form opened.
    DeliveryCourier bia;
    bia.id = QStringLiteral("b1");
    bia.name = QStringLiteral("Bia");
    // Caio goes into the state before the dialog opens and Bia after it, so the dialog's inputs
    // know Caio alone.
    state.saveDeliveryCourier(in.couriers.first());
    auto* d = open(in);
    state.saveDeliveryCourier(bia);
    press(d, QStringLiteral("desktop-new-order-type-delivery"));
    press(d, QStringLiteral("delivery-courier-quick-add"));
    settle();
    ASSERT_EQ(saved.size(), 1);
    // Caio, Bia and Nei. The draft must have 3 as well: adding Nei to the list it was opened with
    // would give 2 and lose Bia.
    EXPECT_EQ(state.deliveryCouriers().size(), 3);
    EXPECT_EQ(d->draft().couriers.size(), 3);
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("delivery-courier-name"))->text(), QStringLiteral("Nei"));
    // A no-break space (0xA0) separates the symbol from the amount; an ordinary space would make
    // the comparison fail.
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("delivery-courier-cost"))->text(), QStringLiteral("R$") + QChar(0xA0) + QStringLiteral("5,00"));
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("delivery-courier-choice"))->currentData().toString(),
              QStringLiteral("k9"));
}

TEST_F(DesktopNewOrderDialogTest, CustomerChosenEditedAndWhileLoading)
{
    auto in = inputs();
    std::optional<Customer> editAnswer;
    // Reads editAnswer at the time of each edit, so one dialog can be given several different
    // results.
    in.onEditCustomer = [&editAnswer](Customer) -> QCoro::Task<std::optional<Customer>> { co_return editAnswer; };
    auto* d = open(in);
    press(d, QStringLiteral("desktop-new-order-type-delivery"));
    press(d, QStringLiteral("desktop-new-order-customer"));
    // The picker is a dialog of its own, opened by the customer box, and is looked up separately
    // from the order dialog.
    auto* picker = dialog(QStringLiteral("desktop-customer-picker"));
    ASSERT_NE(picker, nullptr);
    auto* list = picker->findChild<QListView*>(QStringLiteral("desktop-customer-picker-list"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    settle();
    EXPECT_EQ(summary(d, "customer"), QStringLiteral("Ana"));
    // Street and number are joined as "Rua A, 12"; the type tile and the line under the customer
    // show the same text.
    EXPECT_EQ(summary(d, "type"), QStringLiteral("Rua A, 12"));
    EXPECT_EQ(labelText(d, QStringLiteral("desktop-new-order-customer-line")), QStringLiteral("Rua A, 12"));

    // An edit answered for another customer leaves the choice alone; one for the chosen id replaces it.
    Customer other = in.customers.first();
    other.id = QStringLiteral("c2");
    other.name = QStringLiteral("Bia");
    editAnswer = other;
    press(d, QStringLiteral("desktop-new-order-customer-edit"));
    EXPECT_EQ(summary(d, "customer"), QStringLiteral("Ana"));
    Customer edited = in.customers.first();
    edited.name = QStringLiteral("Ana Souza");
    edited.defaultDeliveryFee = 9;
    editAnswer = edited;
    press(d, QStringLiteral("desktop-new-order-customer-edit"));
    EXPECT_EQ(summary(d, "customer"), QStringLiteral("Ana Souza"));

    press(d, QStringLiteral("desktop-new-order-submit"));
    ASSERT_TRUE(answer && *answer);
    // The answer follows the edited customer: same id c1, the new name as label, and the fee of 9
    // in place of the original 8.5.
    EXPECT_EQ((*answer)->customerId, QStringLiteral("c1"));
    EXPECT_EQ((*answer)->label, QStringLiteral("Ana Souza"));
    EXPECT_EQ((*answer)->deliveryFee, 9.0);

    answer.reset();
    // in.customers is still filled, so it is the loading flag alone that disables the box.
    in.customersLoading = true;
    d = open(in);
    press(d, QStringLiteral("desktop-new-order-type-delivery"));
    auto* box = d->findChild<QAbstractButton*>(QStringLiteral("desktop-new-order-customer"));
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(labelText(d, QStringLiteral("desktop-new-order-customer-title")), QStringLiteral("Carregando..."));
    // click() does nothing on a disabled button, so no picker may appear.
    box->click();
    settle();
    EXPECT_EQ(dialog(QStringLiteral("desktop-customer-picker")), nullptr);
}

} // namespace
} // namespace mesavo::ui::test
