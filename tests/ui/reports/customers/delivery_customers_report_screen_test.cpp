/*
 * Covers the delivery customers report in two ways: static helpers for filtering, initials and
 * weekdays are called with hand-made values, and the whole screen runs on customers and orders
 * saved through the state. A load ends on one page of a stacked widget (list, empty or error),
 * while searching or choosing a chip works on the report already loaded. loadsStarted() tells the
 * two apart, so tests read it before and after an action. Some tests pass their own loader to
 * make() to force a failure or a slow answer.
 */
#include "../reports_fixture.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/card.h"
#include "reports/common/period_selector.h"
#include "reports/customers/delivery_customers_report_screen.h"
#include "state/store/record_repositories.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <qcoro/qcorotimer.h>

namespace mesavo::ui::test {
namespace {

using reports::DeliveryCustomerSummary;
using Filter = DeliveryCustomersFilter;

// daysSinceLastOrder and lastOrderAt are set apart and needn't agree, so a test can check the day
// limits and the tie-break by date separately. lastDay is a day of March 2026.
DeliveryCustomerSummary customerRow(const QString& name, const QString& phone, const QString& address, int days, double pending = 0,
                                    bool vip = false, int orders = 1, int lastDay = 1)
{
    DeliveryCustomerSummary s;
    s.name = name;
    s.phone = phone;
    s.address = address;
    s.daysSinceLastOrder = days;
    s.pendingTotal = pending;
    s.isVip = vip;
    s.totalOrders = orders;
    s.lastOrderAt = LocalDateTime::fromParts(2026, 3, lastDay);
    return s;
}

QStringList namesOf(const QList<DeliveryCustomerSummary>& rows)
{
    QStringList names;
    for (const auto& r : rows)
        names.append(r.name);
    return names;
}

class DeliveryCustomersScreenTest : public ReportsFixture {
protected:
    QWidget host;
    // An empty loader leaves the screen to its own way of reading customers. The first load has
    // settled when this returns, so customers it should find, or a failure it should meet, have to
    // be set up before the call.
    DeliveryCustomersReportScreen* make(reports::DeliveryCustomersReportService::CustomerLoader loader = {})
    {
        auto* screen = new DeliveryCustomersReportScreen(scope, &host, std::move(loader));
        host.resize(900, 1200);
        screen->resize(900, 1200);
        host.show();
        screen->show();
        settle();
        return screen;
    }
    // A customer with one closed delivery of burgers, paid in part.
    void customerWithOrder(const QString& name, const QString& phone, const QString& address, int quantity, double paid)
    {
        const Customer customer = mesavo::test::waitOrThrow(state.addCustomer(address, name, QStringLiteral("10"), phone, 5));
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::delivery;
        args.label = name;
        args.createdBy = QStringLiteral("Servidor");
        args.customerId = customer.id;
        auto order = state.createGenericOrderFromGarcom(args);
        OrdersStateFacade::AddItemArgs item;
        item.orderId = order->id;
        item.productId = QStringLiteral("burger");
        item.quantity = quantity;
        mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = order->id;
        payment.method = QStringLiteral("Pix");
        // A burger costs 25: quantity 3 with 75 paid, or 1 with 25, leaves nothing pending, which
        // the pending chip's test relies on.
        payment.amount = paid;
        mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    }
    // The names come in the order of the child widgets, so comparing the list also checks the
    // sort.
    static QStringList cardNames(QWidget* screen)
    {
        QStringList names;
        for (auto* card : screen->findChildren<QWidget*>(QStringLiteral("report-customers-card")))
            names.append(card->property("customerName").toString());
        return names;
    }
    static QWidget* page(DeliveryCustomersReportScreen* screen) { return screen->findChild<QStackedWidget*>()->currentWidget(); }
};

TEST_F(DeliveryCustomersScreenTest, SearchIsAPlainSubstringAndChipsKeepAndOrder)
{
    // The values sit on the limits: 7 and 30 days are just in, 6 is just out, 0.01 is too small to
    // count as pending, and two customers tie at 5 orders. One name is itself a pattern, to show
    // that the query isn't read as a regular expression.
    const QList<DeliveryCustomerSummary> rows{
        customerRow(QStringLiteral("Ana Souza"), QStringLiteral("(11) 9999-0000"), QStringLiteral("Rua das Flores"), 7, 0.01, false, 3, 5),
        customerRow(QStringLiteral("Bruno"), QStringLiteral("11 98888"), QStringLiteral("Avenida RUA Nova"), 30, 12, true, 5, 2),
        customerRow(QStringLiteral("Carla"), QString(), QString(), 6, 40, true, 5, 4),
        customerRow(QStringLiteral("Davi.*"), QString(), QString(), 45, 0, false, 1, 1)};
    // The search ignores case and runs over name, phone and address joined by a space, hence
    // "souza (11)" spans two fields, while "11 9999" misses because of the bracket in the phone.
    // The VIP chip keeps the given order; the day chips put the longest absence first, pending
    // puts the largest debt first (40, then 12), and most frequent breaks the tie at 5 by the
    // later last order, day 4 before day 2.
    const struct {
        QString query;
        Filter filter;
        QStringList names;
    } cases[] = {{QString(), Filter::all, {QStringLiteral("Ana Souza"), QStringLiteral("Bruno"), QStringLiteral("Carla"), QStringLiteral("Davi.*")}},
                 {QStringLiteral("rua"), Filter::all, {QStringLiteral("Ana Souza"), QStringLiteral("Bruno")}},
                 {QStringLiteral("11 9999"), Filter::all, {}},
                 {QStringLiteral("souza (11)"), Filter::all, {QStringLiteral("Ana Souza")}},
                 {QStringLiteral(".*"), Filter::all, {QStringLiteral("Davi.*")}},
                 {QString(), Filter::vip, {QStringLiteral("Bruno"), QStringLiteral("Carla")}},
                 {QString(), Filter::withoutOrder7d, {QStringLiteral("Davi.*"), QStringLiteral("Bruno"), QStringLiteral("Ana Souza")}},
                 {QString(), Filter::withoutOrder30d, {QStringLiteral("Davi.*"), QStringLiteral("Bruno")}},
                 {QString(), Filter::withPending, {QStringLiteral("Carla"), QStringLiteral("Bruno")}},
                 {QString(), Filter::mostFrequent, {QStringLiteral("Carla"), QStringLiteral("Bruno"), QStringLiteral("Ana Souza"), QStringLiteral("Davi.*")}}};
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(DeliveryCustomersReportScreen::applyFilter(rows, c.query, c.filter)), c.names)
            << c.query.toStdString() << " " << DeliveryCustomersReportScreen::filterId(c.filter).toStdString();
}

TEST_F(DeliveryCustomersScreenTest, InitialsAndWeekdays)
{
    // One word gives up to two letters, more words give the first letters of the first and last,
    // and a blank name falls back to CL. Extra spaces make no empty word, so the last name here
    // still gives JS.
    for (const auto& [name, initials] : {std::pair{"A", "A"}, {"  ", "CL"}, {"", "CL"}, {"ana", "AN"}, {"ana maria souza", "AS"}, {" joão  da silva ", "JS"}})
        EXPECT_EQ(DeliveryCustomersReportScreen::initialsFor(QString::fromUtf8(name)), QString::fromUtf8(initials)) << name;
    EXPECT_EQ(DeliveryCustomersReportScreen::weekdayLabel(7, QStringLiteral("pt_BR"), QStringLiteral("Sem dados")), QStringLiteral("Domingo"));
    EXPECT_EQ(DeliveryCustomersReportScreen::weekdayLabel(1, QStringLiteral("en_US"), QStringLiteral("Sem dados")), QStringLiteral("Monday"));
    EXPECT_EQ(DeliveryCustomersReportScreen::weekdayLabel(std::nullopt, QStringLiteral("pt_BR"), QStringLiteral("Sem dados")), QStringLiteral("Sem dados"));
}

TEST_F(DeliveryCustomersScreenTest, NoDeliveryCustomerShowsTheEmptyStateOnly)
{
    auto* screen = make();
    EXPECT_EQ(screen->loadState(), DeliveryCustomersReportScreen::LoadState::loaded);
    EXPECT_EQ(page(screen)->objectName(), QStringLiteral("report-customers-empty"));
    // The search field exists but is hidden, whereas the period selector isn't even built.
    EXPECT_FALSE(screen->searchField()->isVisible());
    EXPECT_EQ(screen->findChild<PeriodSelector*>(), nullptr);
}

TEST_F(DeliveryCustomersScreenTest, TypingAndChipsFilterWithoutReloading)
{
    customerWithOrder(QStringLiteral("Ana"), QStringLiteral("1199"), QStringLiteral("Rua A"), 3, 75);
    customerWithOrder(QStringLiteral("<b>Bruno</b>"), QString(), QStringLiteral("Rua B"), 1, 25);
    auto* screen = make();
    ASSERT_EQ(page(screen)->objectName(), QStringLiteral("report-customers-list"));
    const int loads = screen->loadsStarted();
    EXPECT_EQ(cardNames(screen), namesOf(screen->report()->customers));
    // Names stay plain text.
    bool plain = false;
    for (auto* label : screen->findChildren<QLabel*>(QStringLiteral("customer-name")))
        plain |= label->text() == QStringLiteral("<b>Bruno</b>") && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(plain);
    const auto money = AppCurrency::formatOf(state);
    EXPECT_EQ(screen->findChild<MetricCard*>(QStringLiteral("customers-gross"))->value(), money.format(screen->report()->dashboard.grossInPeriod));
    screen->searchField()->setFocus();
    QTest::keyClicks(screen->searchField(), QStringLiteral("BRU"));
    settle();
    EXPECT_EQ(cardNames(screen), QStringList{QStringLiteral("<b>Bruno</b>")});
    // The chip joins the search instead of replacing it, so the one match stays.
    auto* frequent = screen->findChild<QPushButton*>(QStringLiteral("report-customers-filter-frequent"));
    ASSERT_NE(frequent, nullptr);
    frequent->click();
    settle();
    EXPECT_EQ(cardNames(screen), QStringList{QStringLiteral("<b>Bruno</b>")});
    // setText emits textChanged but not textEdited, so this also checks that text set by code
    // filters.
    screen->searchField()->setText(QStringLiteral("ana"));
    settle();
    EXPECT_EQ(cardNames(screen), QStringList{QStringLiteral("Ana")});
    auto* pending = screen->findChild<QPushButton*>(QStringLiteral("report-customers-filter-pending"));
    ASSERT_NE(pending, nullptr);
    pending->click();
    settle();
    // Nobody owes: the filtered-empty box under the chips, the rest of the page still there.
    EXPECT_TRUE(cardNames(screen).isEmpty());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("report-customers-no-match")), nullptr);
    EXPECT_NE(screen->findChild<PeriodSelector*>(), nullptr);
    EXPECT_EQ(screen->loadsStarted(), loads);
    EXPECT_TRUE(pending->property("selected").toBool());
}

// An order closed elsewhere reloads the open screen and keeps the search; a burst of events makes one load.
TEST_F(DeliveryCustomersScreenTest, StreamsReloadOncePerBurstAndKeepTheSearch)
{
    customerWithOrder(QStringLiteral("Ana"), QStringLiteral("1199"), QStringLiteral("Rua A"), 3, 75);
    auto* screen = make();
    QTest::keyClicks(screen->searchField(), QStringLiteral("an"));
    settle();
    const int loads = screen->loadsStarted();
    customerWithOrder(QStringLiteral("Anabela"), QString(), QStringLiteral("Rua C"), 1, 25);
    settle();
    // Saving the customer and then paying and closing the order takes several steps with waits
    // between them, so the test fixes no exact count of loads here.
    EXPECT_GT(screen->loadsStarted(), loads);
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("an"));
    EXPECT_EQ(cardNames(screen).size(), 2);
    const int before = screen->loadsStarted();
    // The events are added without returning to the event loop, so they fall into one load.
    for (int i = 0; i < 50; ++i)
        state.orderChangesStream().add();
    settle();
    EXPECT_EQ(screen->loadsStarted(), before + 1);
    // Each of these two streams starts its own load: 1 from the burst plus 2 gives 3.
    state.menuChangesStream().add();
    state.customerChangesStream().add();
    settle();
    EXPECT_EQ(screen->loadsStarted(), before + 3);
    // A notification alone loads nothing.
    state.notify();
    settle();
    EXPECT_EQ(screen->loadsStarted(), before + 3);
}

TEST_F(DeliveryCustomersScreenTest, AFailedLoadShowsItsTextAndRetries)
{
    customerWithOrder(QStringLiteral("Ana"), QStringLiteral("1199"), QStringLiteral("Rua A"), 3, 75);
    auto fail = std::make_shared<bool>(true);
    PreferenceStore* prefs = &store;
    auto* screen = make([fail, prefs]() -> QCoro::Task<QList<Customer>> {
        // Thrown inside a coroutine, so it reaches the screen when the task is awaited; its text
        // is what the error page shows.
        if (*fail)
            throw std::runtime_error("banco indisponível");
        co_return CustomerPersistence(*prefs).load();
    });
    EXPECT_EQ(page(screen)->objectName(), QStringLiteral("report-customers-error"));
    EXPECT_EQ(labelText(screen, QStringLiteral("report-customers-error-text")), QStringLiteral("banco indisponível"));
    *fail = false;
    screen->findChild<QPushButton*>(QStringLiteral("report-customers-retry"))->click();
    settle();
    EXPECT_EQ(page(screen)->objectName(), QStringLiteral("report-customers-list"));
}

// Two loads in flight: the newer one is shown, the older one is dropped when it ends later.
TEST_F(DeliveryCustomersScreenTest, TheNewestLoadWins)
{
    customerWithOrder(QStringLiteral("Ana"), QStringLiteral("1199"), QStringLiteral("Rua A"), 3, 75);
    auto slowNext = std::make_shared<bool>(false);
    PreferenceStore* prefs = &store;
    auto* screen = make([slowNext, prefs]() -> QCoro::Task<QList<Customer>> {
        // Read and cleared in one step before the first suspension, so just one load is slow and
        // the next is fast.
        const bool slow = *slowNext;
        *slowNext = false;
        auto customers = CustomerPersistence(*prefs).load();
        if (slow) {
            // After this wait no capture is read: captures live in the lambda object, not in the
            // coroutine's frame, so using one after a suspension would need that object still
            // alive.
            co_await QCoro::sleepFor(std::chrono::milliseconds(150));
            co_return QList<Customer>{};
        }
        co_return customers;
    });
    ASSERT_EQ(cardNames(screen), QStringList{QStringLiteral("Ana")});
    *slowNext = true;
    screen->reload(); // slow, with no customer
    screen->findChild<QToolButton*>(QStringLiteral("report-customers-refresh"))->click(); // fast
    settle();
    EXPECT_EQ(cardNames(screen), QStringList{QStringLiteral("Ana")});
    // 300 ms is past the 150 ms sleep, so the older load has ended; had it been taken, its empty
    // list would have removed the card.
    QTest::qWait(300);
    settle();
    EXPECT_EQ(cardNames(screen), QStringList{QStringLiteral("Ana")});
    EXPECT_EQ(screen->report()->customers.size(), 1);
}

TEST_F(DeliveryCustomersScreenTest, TheDetailSheetOpensAt82Percent)
{
    auto summary = customerRow(QStringLiteral("Ana"), QString(), QStringLiteral("Rua A"), 3);
    summary.preferredWeekday = 7;
    auto* screen = make();
    // The summary goes in directly, so the sheet opens though no customer was saved.
    auto* sheet = screen->openCustomerDetail(summary);
    ASSERT_TRUE(sheet->extent().has_value());
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.82);
    EXPECT_DOUBLE_EQ(sheet->extent()->smallest, 0.50);
    EXPECT_DOUBLE_EQ(sheet->extent()->largest, 0.94);
    EXPECT_EQ(labelText(sheet, QStringLiteral("customer-detail-address")), QStringLiteral("Rua A"));
    EXPECT_EQ(labelText(sheet, QStringLiteral("customer-detail-phone")), l10n->uiTelefoneNaoInformado());
    // The value label is searched inside the weekday tile; weekday 7 is Sunday, Domingo in
    // Portuguese.
    EXPECT_EQ(labelText(sheet->findChild<QWidget*>(QStringLiteral("customer-detail-weekday")), QStringLiteral("customer-detail-value")),
              QStringLiteral("Domingo"));
    sheet->close();
    // An empty phone is replaced by a text, but an empty address gets no label at all.
    summary.address.clear();
    auto* second = screen->openCustomerDetail(summary);
    EXPECT_EQ(second->findChild<QLabel*>(QStringLiteral("customer-detail-address")), nullptr);
    second->close();
}

} // namespace
} // namespace mesavo::ui::test
