// The waiter's additions sheet and customer search, pressed by object name.

#include "../orders/orders_ui_fixture.h"

#include "waiter/garcom_ticket_additions_edit_sheet.h"
#include "waiter/waiter_customer_search_modal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// Drives the additions sheet and the customer search through their real widgets. A helper in the
// fixture starts each sheet as a coroutine, and the test then finds widgets by object name,
// presses or types, and reads the answer the coroutine left in a fixture member. The additions
// sheet also edits the fixture's counts while it is open, so tests check both the answer and the
// counts. The last test skips the widgets and times the search's list model directly.
Product waiterChoice(const char* id, const char* name, double price)
{
    Product p;
    p.id = QString::fromUtf8(id);
    p.name = QString::fromUtf8(name);
    p.price = price;
    return p;
}

// A null argument leaves its key out, while an empty string stores the key with an empty value.
// Tests use both, since a customer may lack a phone entry or have a blank one.
Json waiterCustomer(const char* id, const char* name, const char* address, const char* phone)
{
    Json c = Json::object();
    c["i"] = id;
    if (name)
        c["n"] = name;
    if (address)
        c["a"] = address;
    if (phone)
        c["p"] = phone;
    return c;
}

// Saves what a sheet shows when MESAVO_WAITER_LOOK names a folder.
void mesavoWaiterLook(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("MESAVO_WAITER_LOOK");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class WaiterSheetsTest : public OrdersUiFixture {
protected:
    QList<Product> choices{waiterChoice("a", "Bacon", 2.5), waiterChoice("b", "Cheddar", 4)};
    // Handed to the sheet by reference through a pointer, so presses change this map immediately,
    // before save or back.
    AdditionCounts counts;
    // The outer optional stays empty until the sheet's coroutine finishes. The inner one is the
    // sheet's own answer: true for save, false for back, empty when it is dismissed.
    std::optional<std::optional<bool>> additionsAnswer;
    std::optional<std::optional<Json>> customerAnswer;

    QDialog* openAdditions(int quantity)
    {
        GenericOrderItem line;
        line.productId = QStringLiteral("burger");
        line.quantity = quantity;
        Product product = waiterChoice("burger", "X-Burger da casa com nome longo para cortar", 20);
        // The lambda captures nothing and takes its data as parameters, because a coroutine copies
        // parameters into its frame but would lose captures once the temporary lambda is
        // destroyed. The parent, texts, counts and answer are only pointed to or referenced, so
        // they must outlive the open sheet.
        [](QWidget* parent, const AppLocalizations& texts, QList<Product> offered, GenericOrderItem l, Product p,
           AdditionCounts* edited, std::optional<std::optional<bool>>* out) -> QCoro::Task<> {
            *out = co_await GarcomTicketAdditionsEditSheet::show(parent, texts, currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")), std::move(offered), std::move(l),
                                                                 std::move(p), *edited);
        }(&host, *l10n, choices, line, product, &counts, &additionsAnswer);
        settle();
        return dialog(QStringLiteral("waiter-additions-sheet"));
    }
    QDialog* openSearch(QList<Json> customers)
    {
        [](QWidget* parent, const AppLocalizations& texts, QList<Json> list,
           std::optional<std::optional<Json>>* out) -> QCoro::Task<> {
            *out = co_await WaiterCustomerSearchModal::show(parent, texts, std::move(list));
        }(&host, *l10n, std::move(customers), &customerAnswer);
        settle();
        return dialog(QStringLiteral("waiter-customer-search-sheet"));
    }
};

TEST_F(WaiterSheetsTest, AdditionsCountAndTotal)
{
    // The count of 2 is per burger and the line holds 3 burgers, which lets the checks below tell
    // the two multipliers apart.
    counts.insert(QStringLiteral("a"), 2);
    counts.insert(QStringLiteral("gone"), 5); // no longer offered
    QDialog* d = openAdditions(3);
    ASSERT_NE(d, nullptr);
    mesavoWaiterLook(d, QStringLiteral("additions-counted"));
    EXPECT_NEAR(double(d->height()) / host.height(), GarcomTicketAdditionsEditSheet::kInitialFraction, 0.02);
    // 2 x 2,50 = 5,00: the total covers one unit of the product, without the line quantity of 3,
    // and the entry no longer offered adds nothing. The amount is written with a no-break space
    // after R$, so a plain space would fail the comparison.
    EXPECT_EQ(labelText(d, "waiter-additions-total"), QStringLiteral(u"R$\u00a05,00"));
    // Unlike the total, a counted addition's subtitle includes the line quantity: 2,50 x 2 x 3 =
    // 15,00. An uncounted one shows just its unit price.
    EXPECT_EQ(labelText(d, "waiter-additions-subtitle-a"), QStringLiteral(u"R$\u00a02,50 x2 x3 = R$\u00a015,00"));
    EXPECT_EQ(labelText(d, "waiter-additions-subtitle-b"), QStringLiteral(u"R$\u00a04,00"));
    EXPECT_EQ(labelText(d, "waiter-additions-product"), QStringLiteral("X-Burger da casa com nome longo para cortar"));

    press(d, "waiter-additions-plus-b");
    // One Cheddar joins the two Bacons: 5,00 + 4,00 = 9,00.
    EXPECT_EQ(labelText(d, "waiter-additions-total"), QStringLiteral(u"R$\u00a09,00"));
    EXPECT_EQ(labelText(d, "waiter-additions-count-b"), QStringLiteral("1"));
    press(d, "waiter-additions-minus-b"); // 1 → the entry goes
    EXPECT_FALSE(counts.contains(QStringLiteral("b")));
    auto* minusB = d->findChild<QToolButton*>(QStringLiteral("waiter-additions-minus-b"));
    EXPECT_FALSE(minusB->isEnabled()); // at 0 minus does nothing
    press(d, "waiter-additions-minus-a");
    EXPECT_EQ(counts.value(QStringLiteral("a")), 1);
    press(d, "waiter-additions-save");
    ASSERT_TRUE(additionsAnswer.has_value());
    EXPECT_EQ(*additionsAnswer, std::optional<bool>(true));
    // Saving leaves counts for additions that are no longer offered untouched.
    EXPECT_EQ(counts.value(QStringLiteral("gone")), 5);
}

TEST_F(WaiterSheetsTest, AdditionsBackAndDismiss)
{
    QDialog* d = openAdditions(1);
    mesavoWaiterLook(d, QStringLiteral("additions-uncounted"));
    press(d, "waiter-additions-plus-a");
    press(d, "waiter-additions-back");
    ASSERT_TRUE(additionsAnswer.has_value());
    EXPECT_EQ(*additionsAnswer, std::optional<bool>(false));
    EXPECT_EQ(counts.value(QStringLiteral("a")), 1); // kept, the ticket discards them

    // Without the reset, the answer from the back button would still be here and the check after
    // the dismissal could pass on a stale value.
    additionsAnswer.reset();
    d = openAdditions(1);
    d->reject();
    settle();
    ASSERT_TRUE(additionsAnswer.has_value());
    EXPECT_FALSE(additionsAnswer->has_value());
}

TEST_F(WaiterSheetsTest, SearchFiltersCountsAndAnswersTheMapAsGiven)
{
    // The third customer has no name, address or phone keys, which exercises the fallback texts
    // and filtering over missing fields.
    const QList<Json> customers{waiterCustomer("1", "Ana Souza", "Rua das Flores, 10", "11 9999"),
                                waiterCustomer("2", "Bruno", "Av. Flores", ""),
                                waiterCustomer("3", nullptr, nullptr, nullptr),
                                waiterCustomer("4", "Carla", "Travessa Lima", "11 8888")};
    QDialog* d = openSearch(customers);
    ASSERT_NE(d, nullptr);
    mesavoWaiterLook(d, QStringLiteral("search-all"));
    const QString p = QStringLiteral("waiter-customer-search");
    auto* list = d->findChild<QListView*>(p + "-list");
    auto* clear = d->findChild<QToolButton*>(p + "-clear");
    auto* count = d->findChild<QLabel*>(p + "-count");
    EXPECT_EQ(list->model()->rowCount(), 4);
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(count->isVisible());
    EXPECT_EQ(list->model()->index(2, 0).data(WaiterCustomerListModel::NameRole).toString(), QStringLiteral("Sem nome"));
    EXPECT_EQ(list->model()->index(2, 0).data(WaiterCustomerListModel::AddressRole).toString(), QStringLiteral("Sem endereço"));

    struct Case {
        const char* query;
        int found;
        const char* countText;
    };
    // Matching ignores case and looks inside name, address and phone: "FLORES" finds the addresses
    // of customers 1 and 2, and "8888" finds Carla's phone. The counts also cover the singular and
    // plural wording, with zero taking the plural.
    const Case cases[] = {
        {"FLORES", 2, "2 clientes encontrados"},
        {"8888", 1, "1 cliente encontrado"},
        {" lima", 1, "1 cliente encontrado"},  // the blank is part of the query
        {" ana", 0, "0 clientes encontrados"}, // "Ana" starts the name: no blank before it
        {"zzz", 0, "0 clientes encontrados"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        type(d, p + "-field", QString::fromUtf8(c.query));
        EXPECT_EQ(list->model()->rowCount(), c.found);
        EXPECT_TRUE(count->isVisible());
        EXPECT_EQ(count->text(), QString::fromUtf8(c.countText));
        // The list is a direct page of the stack, so its parent widget is the stack that swaps
        // between list and empty pages.
        auto* stack = qobject_cast<QStackedWidget*>(list->parentWidget());
        EXPECT_EQ(stack->currentWidget()->objectName(), c.found ? QString(p + "-list") : QString(p + "-empty"));
    }
    mesavoWaiterLook(d, QStringLiteral("search-none"));
    press(d, p + "-clear");
    EXPECT_EQ(list->model()->rowCount(), 4);
    EXPECT_FALSE(count->isVisible());

    // Only the first customer's address contains "rua", so row 0 of the filtered list is
    // customers[0].
    type(d, p + "-field", QStringLiteral("rua"));
    mesavoWaiterLook(d, QStringLiteral("search-some"));
    const auto index = list->model()->index(0, 0);
    // Item views receive mouse events on their viewport, and visualRect is in viewport
    // coordinates, so the click must go there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    settle();
    ASSERT_TRUE(customerAnswer.has_value() && customerAnswer->has_value());
    // The whole map is compared, so the sheet must return the customer with every key unchanged,
    // not a rebuilt subset.
    EXPECT_EQ(**customerAnswer, customers[0]);
}

TEST_F(WaiterSheetsTest, SearchClosedOtherwiseAnswersNone)
{
    QDialog* d = openSearch({waiterCustomer("1", "Ana", "Rua", "")});
    d->reject();
    settle();
    ASSERT_TRUE(customerAnswer.has_value());
    EXPECT_FALSE(customerAnswer->has_value());
}

TEST_F(WaiterSheetsTest, FilteringGrowsLinearly)
{
    // The timer starts after the customers and the model are built, so only the nine setQuery
    // calls are measured. The queries both narrow step by step and jump to unrelated text, so full
    // rescans are included.
    const auto timeFor = [this](int n) {
        QList<Json> many;
        for (int i = 0; i < n; ++i)
            many.append(Json{{"i", std::to_string(i)}, {"n", "Cliente " + std::to_string(i)}, {"a", "Rua " + std::to_string(i % 97)}, {"p", "11 9" + std::to_string(i)}});
        WaiterCustomerListModel model(*l10n, many);
        QElapsedTimer t;
        t.start();
        for (const char* q : {"r", "ru", "rua", "rua 1", "rua 12", "c", "cli", "9", "91"})
            model.setQuery(QString::fromLatin1(q));
        return double(t.nsecsElapsed());
    };
    (void)timeFor(500); // warm
    // Starting far above any real time lets the first run replace it. Keeping the fastest of seven
    // runs per size drops most delays caused by other load.
    double small = 1e18, large = 1e18;
    for (int i = 0; i < 7; ++i) {
        small = std::min(small, timeFor(500));
        large = std::min(large, timeFor(5000));
    }
    // Ten times the customers: linear gives about 10x, quadratic about 100x; a busy machine adds noise.
    EXPECT_LT(large / small, 25.0);
}

} // namespace
} // namespace mesavo::ui::test
