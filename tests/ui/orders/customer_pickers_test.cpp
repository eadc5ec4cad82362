/*
 * Drives the two customer pickers through typed text and mouse clicks, and checks their row model
 * directly. Each opener starts a coroutine that waits for the picker and writes its answer into a
 * fixture member, then returns the dialog found by its object name. The answers nest two
 * optionals: the outer one stays empty while the picker is open, and the inner one is empty when
 * it was dismissed without a choice. A test that opens a second picker resets the member first,
 * since the earlier answer would otherwise satisfy the next check.
 */
#include "orders_ui_fixture.h"

#include "orders/creation/customer_list_view.h"
#include "orders/creation/customer_pickers.h"

#include <QListView>
#include <QStackedWidget>

namespace mesavo::ui::test {
namespace {

Customer pickerTestCustomer(const char* id, const char* name, const char* phone = "")
{
    Customer c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.phone = QString::fromUtf8(phone);
    return c;
}

class CustomerPickersTest : public OrdersUiFixture {
protected:
    // The counts and searches below depend on this data: Mariana matches both "ana" by name and
    // "9876" by phone, Bruno has no phone, and the customer with an empty name still counts, which
    // gives 3.
    const QList<Customer> customers{pickerTestCustomer("1", "Mariana", "(11) 99876-5432"), pickerTestCustomer("2", "Bruno"),
                                    pickerTestCustomer("3", "")};

    QDialog* openOrderPicker(QList<Customer> list, bool loading)
    {
        // The lambda captures nothing and gets everything as parameters. Parameters are kept in
        // the coroutine frame, while captures would live in this temporary closure, which is gone
        // after the statement while the coroutine still waits for the picker.
        [](QWidget* parent, const AppLocalizations& texts, QList<Customer> l, bool busy,
           std::optional<std::optional<OrderCustomerPickerResult>>* out) -> QCoro::Task<> {
            *out = co_await showOrderCustomerPickerSheet(parent, texts, std::move(l), busy);
        }(&host, *l10n, std::move(list), loading, &orderAnswer);
        settle();
        return dialog(QStringLiteral("desktop-customer-picker"));
    }
    QDialog* openDeliveryPicker(QList<Customer> list, bool loading)
    {
        // Parameters instead of captures for the same reason as in openOrderPicker.
        [](QWidget* parent, const AppLocalizations& texts, QList<Customer> l, bool busy,
           std::optional<std::optional<DeliveryCustomerPickerAnswer>>* out) -> QCoro::Task<> {
            *out = co_await DeliveryCustomerPickerSheet::open(parent, texts, std::move(l), busy);
        }(&host, *l10n, std::move(list), loading, &deliveryAnswer);
        settle();
        return dialog(QStringLiteral("delivery-customer-picker"));
    }
    // ASSERT_NE returns without a value, so the helper has to be void. When the list is missing,
    // the helper ends early but the calling test goes on.
    static void clickRow(QDialog* d, const QString& listName, int row)
    {
        auto* list = d->findChild<QListView*>(listName);
        ASSERT_NE(list, nullptr);
        const auto index = list->model()->index(row, 0);
        // Item views take mouse events on their viewport, and visualRect() is in viewport
        // coordinates, so both have to refer to it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        settle();
    }
    // Returns the page now on top. A stacked widget keeps its hidden pages as children, so a
    // search from the dialog could find a label nobody sees. The list must exist and be a direct
    // page of the stack, because neither pointer is checked.
    static QWidget* page(QDialog* d, const QString& prefix)
    {
        auto* list = d->findChild<QListView*>(prefix + QStringLiteral("-list"));
        auto* stack = qobject_cast<QStackedWidget*>(list->parentWidget());
        return stack->currentWidget();
    }

    std::optional<std::optional<OrderCustomerPickerResult>> orderAnswer;
    std::optional<std::optional<DeliveryCustomerPickerAnswer>> deliveryAnswer;
};

TEST_F(CustomerPickersTest, OrderPickerCountsSearchesAndAnswers)
{
    auto* d = openOrderPicker(customers, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(760, 640));
    const QString p = QStringLiteral("desktop-customer-picker");
    EXPECT_EQ(labelText(d, p + "-count"), QStringLiteral("3 clientes encontrados"));
    // Blanks alone count as no search: the total stays at 3.
    type(d, p + "-search", QStringLiteral("   "));
    EXPECT_EQ(labelText(d, p + "-count"), QStringLiteral("3 clientes encontrados"));
    // The blanks around the text and the letter case are ignored, so " ANA " finds Mariana alone,
    // and the count switches to the singular wording.
    type(d, p + "-search", QStringLiteral(" ANA "));
    EXPECT_EQ(labelText(d, p + "-count"), QStringLiteral("1 cliente encontrado"));
    auto* list = d->findChild<QListView*>(p + "-list");
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Mariana"));
    type(d, p + "-search", QStringLiteral("zzz"));
    EXPECT_EQ(page(d, p)->findChild<QLabel*>(p + "-empty")->text(), QStringLiteral("Nenhum cliente encontrado"));
    // The search covers the phone too: "9876" is part of "99876-5432". Row 0 is counted in the
    // filtered list, so the click lands on Mariana, id 1.
    type(d, p + "-search", QStringLiteral("9876"));
    clickRow(d, p + "-list", 0);
    ASSERT_TRUE(orderAnswer && *orderAnswer);
    EXPECT_FALSE((*orderAnswer)->createNew);
    EXPECT_EQ((*orderAnswer)->customer->id, QStringLiteral("1"));
}

TEST_F(CustomerPickersTest, OrderPickerCreateCancelAndLoading)
{
    auto* d = openOrderPicker(customers, false);
    press(d, QStringLiteral("desktop-customer-picker-new"));
    ASSERT_TRUE(orderAnswer && *orderAnswer);
    EXPECT_TRUE((*orderAnswer)->createNew);
    EXPECT_FALSE((*orderAnswer)->customer);

    orderAnswer.reset();
    d = openOrderPicker(customers, false);
    press(d, QStringLiteral("desktop-customer-picker-cancel"));
    // Cancel finishes the coroutine, so the outer optional is set, but it carries no result.
    ASSERT_TRUE(orderAnswer);
    EXPECT_FALSE(orderAnswer->has_value());

    orderAnswer.reset();
    d = openOrderPicker(customers, true);
    // While loading, the count label does not exist at all, even though three customers were
    // passed in.
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("desktop-customer-picker-count")), nullptr);
    EXPECT_NE(page(d, QStringLiteral("desktop-customer-picker"))->findChild<QWidget*>(QStringLiteral("desktop-customer-picker-loading")),
              nullptr);
}

TEST_F(CustomerPickersTest, RowsShowPlainTextAndTheFallbacks)
{
    // A blank name becomes "-" and a missing phone becomes the text given to the constructor.
    // Surrounding blanks are cut, so " (11) 2 " reads "(11) 2", and markup in a name stays
    // literal.
    CustomerListModel model({pickerTestCustomer("3", "  "), pickerTestCustomer("4", "<b>Zé</b>", " (11) 2 ")},
                            l10n->deliveryPhoneNotInformed());
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(model.index(0, 0).data(CustomerListModel::SubtitleRole).toString(), QStringLiteral("Telefone nao informado"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QString::fromUtf8("<b>Zé</b>"));
    EXPECT_EQ(model.index(1, 0).data(CustomerListModel::SubtitleRole).toString(), QStringLiteral("(11) 2"));
}

TEST_F(CustomerPickersTest, DeliveryPickerAnswersAndTellsItsEmptyStates)
{
    const QString p = QStringLiteral("delivery-customer-picker");
    auto* d = openDeliveryPicker({}, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>(p + "-count"), nullptr);
    // An empty customer list and a search without hits have different texts; the second one is
    // checked further down with "xyz".
    EXPECT_EQ(labelText(d, p + "-empty"), QStringLiteral("Nenhum cliente cadastrado"));
    // The height follows the host window: for a host 800 pixels high, the tolerance accepts about
    // 600 to 616.
    EXPECT_NEAR(double(d->height()) / host.height(), 0.76, 0.01);
    press(d, p + "-close");
    ASSERT_TRUE(deliveryAnswer);
    EXPECT_FALSE(deliveryAnswer->has_value());

    deliveryAnswer.reset();
    d = openDeliveryPicker(customers, false);
    type(d, p + "-search", QStringLiteral("xyz"));
    EXPECT_EQ(labelText(d, p + "-empty"), QStringLiteral("Nenhum resultado para a busca"));
    // "bru" leaves Bruno as row 0, so the answer has id 2 although he is second in the full list.
    type(d, p + "-search", QStringLiteral("bru"));
    clickRow(d, p + "-list", 0);
    ASSERT_TRUE(deliveryAnswer && *deliveryAnswer);
    EXPECT_FALSE((*deliveryAnswer)->create);
    EXPECT_EQ((*deliveryAnswer)->customer->id, QStringLiteral("2"));

    deliveryAnswer.reset();
    d = openDeliveryPicker(customers, false);
    press(d, p + "-new");
    ASSERT_TRUE(deliveryAnswer && *deliveryAnswer);
    EXPECT_TRUE((*deliveryAnswer)->create);

    deliveryAnswer.reset();
    d = openDeliveryPicker(customers, true);
    EXPECT_NE(page(d, p)->findChild<QWidget*>(p + "-loading"), nullptr);
}

} // namespace
} // namespace mesavo::ui::test
