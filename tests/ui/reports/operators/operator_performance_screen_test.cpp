/*
 * Runs the operator performance screen on the fixture's state: orders are closed there, the screen
 * shows them, and the tests read its metric cards, operator cards, filter and sort chips. Expected
 * values are mostly recomputed from the reports manager's rows with buildSummary, sortData and
 * buildHighlights, so these tests check that the screen shows the right results rather than the
 * arithmetic behind them. Orders closed before make() are there when the screen opens; those
 * closed afterwards reach it as a refresh. settle() has to run before the widgets are read.
 */
#include "../reports_fixture.h"

#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/elided_label.h"
#include "reports/common/period_selector.h"
#include "reports/fixed_decimals.h"
#include "reports/operators/operator_performance_pieces.h"
#include "reports/operators/operator_performance_screen.h"

#include <QComboBox>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;
using reports::operators::OperatorSortBy;

class OperatorScreenTest : public ReportsFixture {
protected:
    // Parent of the screens built by make(), and deletes those still alive. As a member of the
    // derived class it is destroyed before the base fixture's members, so the screens go before
    // the state and texts they were given.
    QWidget host;
    // The returned pointer is owned by host. A test may still delete the screen earlier, because a
    // QObject removes itself from its parent.
    OperatorPerformanceScreen* make()
    {
        auto* screen = new OperatorPerformanceScreen(state, *l10n, &host);
        host.resize(900, 1400);
        screen->resize(900, 1400);
        host.show();
        screen->show();
        settle();
        return screen;
    }
    // Recovers the operator from the object name by cutting the "operator-card-" prefix. The names
    // keep the order in which findChildren returns the cards, which the sort test compares with
    // the sorted rows.
    static QStringList cardNames(QWidget* screen)
    {
        QStringList names;
        for (auto* card : screen->findChildren<reports::operators::OperatorCard*>())
            names.append(card->objectName().mid(QStringLiteral("operator-card-").size()));
        return names;
    }
    // A missing card gives an empty string, so the comparison in the test fails instead of a null
    // pointer being followed.
    static QString metric(QWidget* screen, const char* name)
    {
        auto* card = screen->findChild<MetricCard*>(QString::fromLatin1(name));
        return card ? card->value() : QString();
    }
};

TEST_F(OperatorScreenTest, NamesSortByCodeUnits)
{
    QList<reports::OperatorPerformance> rows;
    // Ana appears twice and must be listed once. By code unit the first letters run A (0x41), Z
    // (0x5A), b (0x62), É (0xC9), so capitals precede lower case and Élio comes last, unlike in a
    // dictionary order.
    for (const char16_t* name : {u"bruno", u"Élio", u"Ana", u"Zé", u"Ana"}) {
        reports::OperatorPerformance row;
        row.operatorName = QString::fromUtf16(name);
        rows.append(row);
    }
    EXPECT_EQ(OperatorPerformanceScreen::operatorNames(rows),
              (QStringList{QStringLiteral("Ana"), QStringLiteral("Zé"), QStringLiteral("bruno"), QStringLiteral("Élio")}));
}

TEST_F(OperatorScreenTest, ADayWithoutActivityShowsTheEmptyViewWithItsSelector)
{
    auto* screen = make();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("operators-empty")), nullptr);
    EXPECT_EQ(labelText(screen, QStringLiteral("report-empty-text")), l10n->noActivityInPeriod());
    // The period selector must stay available here, or the user could not leave a period without
    // activity.
    EXPECT_NE(screen->findChild<PeriodSelector*>(), nullptr);
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("report-operators-filter")), nullptr);
    // The hint wraps onto as many lines as it needs, at every width.
    for (int width : {1000, 700, 420}) {
        screen->resize(width, 900);
        settle();
        auto* hint = screen->findChild<QLabel*>(QStringLiteral("operators-empty-hint"));
        ASSERT_TRUE(hint);
        // heightForWidth is what the wrapped text needs at the label's present width; a lower
        // label would cut off lines.
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << width;
    }
}

TEST_F(OperatorScreenTest, SummaryIsTheEnginesAndTheFilterKeepsEveryName)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2, QStringLiteral("Ana"));
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 1, QStringLiteral("Bruno"));
    auto* screen = make();
    const auto rows = state.reportsManager().getOperatorPerformance(DateRange::today());
    // Counts below are compared with rows.size() rather than a fixed 2, so the test holds if the
    // engine reports further operators for these orders.
    ASSERT_GE(rows.size(), 2);
    const auto summary = reports::operators::buildSummary(rows);
    const auto money = AppCurrency::formatOf(state);
    EXPECT_EQ(metric(screen, "operators-active"), QString::number(rows.size()));
    EXPECT_EQ(metric(screen, "operators-revenue"), money.format(summary.revenue));
    EXPECT_EQ(metric(screen, "operators-closed"), QString::number(summary.ordersClosed));
    EXPECT_EQ(metric(screen, "operators-average"), fixedDecimals(summary.averageCloseMinutes, 1) + QStringLiteral(" min"));
    EXPECT_EQ(cardNames(screen).size(), rows.size());

    auto* filter = screen->findChild<QComboBox*>(QStringLiteral("report-operators-filter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->itemText(0), QStringLiteral("Todos os operadores"));
    const int ana = filter->findData(QStringLiteral("Ana"));
    // Index 0 is the "all operators" entry and findData gives -1 for a missing value, so a real
    // name must lie above 0.
    ASSERT_GT(ana, 0);
    filter->setCurrentIndex(ana);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // sent by hand to act as the user.
    Q_EMIT filter->activated(ana);
    settle();
    EXPECT_EQ(screen->selectedOperator(), QStringLiteral("Ana"));
    EXPECT_EQ(metric(screen, "operators-active"), QStringLiteral("1"));
    EXPECT_EQ(cardNames(screen), QStringList{QStringLiteral("Ana")});
    // Looked up again instead of trusting the earlier pointer, since the page has changed with the
    // filter.
    filter = screen->findChild<QComboBox*>(QStringLiteral("report-operators-filter"));
    // The filter lists the names of the whole period plus the "all" entry, although just Ana's
    // card is shown. Otherwise the user could not go straight from Ana to Bruno.
    EXPECT_EQ(filter->count(), rows.size() + 1);
    EXPECT_EQ(filter->currentText(), QStringLiteral("Ana"));
    // A period without Ana: the empty view with its selector, without filter.
    screen->setPeriod(DateRange(LocalDateTime::fromParts(2026, 2, 1), LocalDateTime::fromParts(2026, 2, 1, 23, 59, 59)));
    settle();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("operators-empty")), nullptr);
    EXPECT_NE(screen->findChild<PeriodSelector*>(), nullptr);
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("report-operators-filter")), nullptr);
    // Removed at once, without waiting for host, so that the next screen is the sole one and shows
    // whether the filter or period outlives its screen.
    delete screen;
    // Opened again: today and every operator.
    auto* fresh = make();
    EXPECT_EQ(fresh->selectedOperator(), std::nullopt);
    EXPECT_EQ(fresh->period(), DateRange::today());
    EXPECT_EQ(cardNames(fresh).size(), rows.size());
}

TEST_F(OperatorScreenTest, SortChipsOrderTheCards)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2, QStringLiteral("Ana"));
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 1, QStringLiteral("Bruno"));
    auto* screen = make();
    const auto rows = state.reportsManager().getOperatorPerformance(DateRange::today());
    // The last pair is repeated on purpose: clicking the chip that is already selected must leave
    // it selected and the order unchanged, not toggle it off.
    for (const auto& [id, key] : {std::pair{"ordersClosed", OperatorSortBy::ordersClosed}, {"itemsServed", OperatorSortBy::itemsServed},
                                  {"averageCloseTime", OperatorSortBy::averageCloseTime}, {"revenue", OperatorSortBy::revenue},
                                  {"revenue", OperatorSortBy::revenue}}) {
        SCOPED_TRACE(id);
        auto* chip = screen->findChild<QPushButton*>(QStringLiteral("report-operators-sort-") + QString::fromLatin1(id));
        ASSERT_NE(chip, nullptr);
        chip->click();
        settle();
        EXPECT_EQ(screen->sortBy(), key);
        QStringList expected;
        for (const auto& row : reports::operators::sortData(rows, key))
            expected.append(row.operatorName);
        EXPECT_EQ(cardNames(screen), expected);
        // The chip is searched for again after the click, so the check reads the one now on the
        // page.
        EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("report-operators-sort-") + QString::fromLatin1(id))->property("selected").toBool());
    }
}

// New figures of the same operators go into the cards already shown: a refresh builds no page.
TEST_F(OperatorScreenTest, ARefreshSetsNewFiguresInTheSameCards)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2, QStringLiteral("Ana"));
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 1, QStringLiteral("Bruno"));
    auto* screen = make();
    // Pointers taken before the refresh. Comparing this list with a later search proves that the
    // same widgets exist in the same order, not merely as many.
    const auto cards = screen->findChildren<reports::operators::OperatorCard*>();
    ASSERT_EQ(cards.size(), state.reportsManager().getOperatorPerformance(DateRange::today()).size());
    auto* revenueCard = screen->findChild<MetricCard*>(QStringLiteral("operators-revenue"));
    auto* hero = screen->findChild<reports::operators::OperatorHero*>();
    // Bruno overtakes Ana: the cards show the rows in their new order.
    closedOrder(QStringLiteral("3"), QStringLiteral("Pix"), 3, QStringLiteral("Bruno"));
    settle();
    const auto rows = state.reportsManager().getOperatorPerformance(DateRange::today());
    const auto money = AppCurrency::formatOf(state);
    EXPECT_EQ(screen->findChildren<reports::operators::OperatorCard*>(), cards);
    EXPECT_EQ(screen->findChild<MetricCard*>(QStringLiteral("operators-revenue")), revenueCard);
    EXPECT_EQ(screen->findChild<reports::operators::OperatorHero*>(), hero);
    EXPECT_EQ(metric(screen, "operators-revenue"), money.format(reports::operators::buildSummary(rows).revenue));
    EXPECT_EQ(metric(screen, "operators-closed"), QString::number(reports::operators::buildSummary(rows).ordersClosed));
    QStringList expected;
    // Name and revenue are joined into one string, so a card that took over the new name but kept
    // the old figure, or the reverse, fails the comparison.
    for (const auto& row : reports::operators::sortData(rows, OperatorSortBy::revenue))
        expected.append(row.operatorName + u' ' + money.format(row.revenue));
    QStringList shown;
    // The cards stay in place and the rows move between them: the card that held Ana now has to
    // hold Bruno. The name therefore comes from row() here.
    for (auto* card : cards)
        shown.append(card->row().operatorName + u' ' + labelText(card, QStringLiteral("operator-revenue")));
    EXPECT_EQ(shown, expected);
    // Ties the visible label to the row, as the comparison above took the name from the data and
    // not from the screen.
    for (auto* card : cards)
        EXPECT_EQ(labelText(card, QStringLiteral("operator-name")), card->row().operatorName);
    // An elided label may display a shortened name, so the test compares its full text.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("operators-highlight-revenue"))
                  ->findChild<ElidedLabel*>(QStringLiteral("operators-highlight-name"))
                  ->fullText(),
              reports::operators::buildHighlights(rows).revenueLeader->operatorName);
}

} // namespace
} // namespace mesavo::ui::test
