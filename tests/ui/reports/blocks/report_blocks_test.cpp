/*
 * Builds the daily and courier report blocks one at a time from hand-made data, with no report
 * screen around them, and checks what they show and how they lay out. Labels and buttons are found
 * by object name, and callbacks write to counters or lists so that a click can be checked. Layout
 * tests set sizes on either side of a breakpoint and read the column count or mode back. Amounts
 * are mostly expected through the same currency format the blocks receive, which keeps the
 * currency's notation out of the tests.
 */
#include "../reports_fixture.h"

#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/icon_label.h"
#include "reports/blocks/courier_metric_divider.h"
#include "reports/blocks/courier_report_blocks.h"
#include "reports/blocks/daily_summary_blocks.h"
#include "reports/common/report_layouts.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

namespace daily = mesavo::reports::daily;
namespace courier = mesavo::reports::courier;

class ReportBlocksTest : public ReportsFixture {
protected:
    CurrencyFormat money() const { return AppCurrency::formatOf(state); }
};

TEST_F(ReportBlocksTest, DateHeaderShowsTheLongDateAndTheStatus)
{
    int previous = 0, choose = 0;
    // The last three arguments are the actions for the previous day, for choosing a day and for
    // the next day. An empty next action disables its button: this header passes {}, while the
    // second one passes a lambda that does nothing and has the button enabled.
    daily::DateHeader partial(*l10n, LocalDateTime::fromParts(2026, 3, 7), QStringLiteral("pt_BR"), true, [&] { ++previous; },
                              [&] { ++choose; }, {});
    EXPECT_EQ(labelText(&partial, QStringLiteral("daily-day")), QStringLiteral("7 de março de 2026"));
    EXPECT_EQ(partial.statusPill()->text(), l10n->dailyBusinessSummaryPartial());
    EXPECT_EQ(partial.statusPill()->color(), QColor(0xE0, 0x8A, 0x00));
    EXPECT_FALSE(partial.findChild<QToolButton*>(QStringLiteral("daily-next-day"))->isEnabled());
    partial.findChild<QToolButton*>(QStringLiteral("daily-previous-day"))->click();
    EXPECT_EQ(previous, 1);
    auto* day = partial.findChild<QLabel*>(QStringLiteral("daily-day"));
    // The click goes to the label's parent, because that widget reacts to it and not just the
    // text.
    QTest::mouseClick(day->parentWidget(), Qt::LeftButton);
    EXPECT_EQ(choose, 1);
    // The l10n object is the same as above, so the month name and the order of the date must
    // follow the locale argument.
    daily::DateHeader complete(*l10n, LocalDateTime::fromParts(2026, 3, 7), QStringLiteral("en_US"), false, {}, {}, [] {});
    EXPECT_EQ(labelText(&complete, QStringLiteral("daily-day")), QStringLiteral("March 7, 2026"));
    EXPECT_EQ(complete.statusPill()->color(), QColor(0x2E, 0x7D, 0x32));
    EXPECT_TRUE(complete.findChild<QToolButton*>(QStringLiteral("daily-next-day"))->isEnabled());
}

TEST_F(ReportBlocksTest, GridColumnsAtTheirBreakpoints)
{
    struct Case {
        int width;
        int daily;
        int courier;
    };
    // The daily grid has one column below 480, two from 480 and four from 760; the courier grid
    // changes at 520 and 900. The widths come in pairs one pixel apart, so a breakpoint off by one
    // fails.
    for (const Case& c : {Case{479, 1, 1}, Case{480, 2, 1}, Case{519, 2, 1}, Case{520, 2, 2}, Case{759, 2, 2}, Case{760, 4, 2},
                          Case{899, 4, 2}, Case{900, 4, 4}}) {
        // The builder returns a raw pointer to a grid without a parent, so the test has to own it.
        std::unique_ptr<ReportColumnGrid> d(daily::buildMetricGrid({{QStringLiteral("A"), QStringLiteral("1"), MaterialIcon::info, Qt::red}}));
        d->show();
        d->resize(c.width, 100);
        EXPECT_EQ(d->columnCount(), c.daily) << c.width;
        // Tiles are 10 px apart and the division is an integer one: at 760 with four columns, (760
        // - 30) / 4 gives 182.
        EXPECT_EQ(d->tiles().first()->width(), (c.width - (c.daily - 1) * 10) / c.daily);
        std::unique_ptr<ReportColumnGrid> k(courier::buildMetricsGrid({{QStringLiteral("A"), QStringLiteral("1"), MaterialIcon::info}}));
        // This grid is resized while hidden, when Qt holds back the resize event, so columnCount()
        // has to be right without one.
        k->resize(c.width, 100);
        EXPECT_EQ(k->columnCount(), c.courier) << c.width;
    }
}

TEST_F(ReportBlocksTest, CashCardRowsAndDetails)
{
    reports::DailyBusinessSummary summary;
    summary.cashSessionsOpened = 2;
    daily::CashSummaryCard card(*l10n, summary, money());
    card.show();
    EXPECT_EQ(card.rows()->tiles().size(), 8);
    card.rows()->resize(619, 100);
    EXPECT_EQ(card.rows()->columnCount(), 1);
    card.rows()->resize(620, 100);
    EXPECT_EQ(card.rows()->columnCount(), 2);
    // The two columns are 18 px apart, so each tile is 301 wide.
    EXPECT_EQ(card.rows()->tiles().first()->width(), (620 - 18) / 2);

    // Nothing received and nothing sold: both panels say so.
    std::unique_ptr<ReportSplitRow> details(daily::buildResponsiveDetails(*l10n, summary, money()));
    details->show();
    const auto empties = details->findChildren<QLabel*>(QStringLiteral("daily-list-empty"));
    ASSERT_EQ(empties.size(), 2);
    EXPECT_EQ(empties.first()->text(), l10n->noDataAvailable());
    // The panels stand one above the other up to 719 and side by side from 720.
    details->resize(719, 300);
    EXPECT_FALSE(details->isSideBySide());
    details->resize(720, 300);
    EXPECT_TRUE(details->isSideBySide());

    summary.receivedByMethod.insert(QStringLiteral("Pix"), 10);
    summary.receivedByMethod.insert(QStringLiteral("<i>Vale</i>"), 5);
    daily::ListPanel panel(QStringLiteral("T"), QStringLiteral("E"), {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}});
    // Dividers go between rows and not after the last one, so two rows have a single divider.
    EXPECT_EQ(panel.findChildren<QFrame*>(QStringLiteral("daily-divider")).size(), 1);
}

TEST_F(ReportBlocksTest, TrendsAndComparison)
{
    struct Case {
        double value;
        bool up;
        const char* text;
    };
    // The sign goes into the arrow and not into the text: -7 reads "7,0%" with a downward arrow.
    // Values are shown with one decimal, and zero counts as up.
    for (const Case& c : {Case{12.34, true, "Vendas 12,3%"}, Case{-7, false, "Vendas 7,0%"}, Case{0, true, "Vendas 0,0%"}}) {
        daily::Trend trend(QStringLiteral("Vendas"), c.value);
        EXPECT_EQ(trend.isUp(), c.up);
        EXPECT_EQ(trend.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(trend.findChild<IconLabel*>(QStringLiteral("daily-trend-arrow"))->icon(),
                  c.up ? MaterialIcon::arrowUpward : MaterialIcon::arrowDownward);
    }
    daily::ComparisonCard none(std::nullopt, *l10n);
    EXPECT_TRUE(none.isHidden());
    // Without a comparison the card must take no room; an empty size hint or a maximum height of
    // zero will both do.
    EXPECT_EQ(none.sizeHint().height() <= 0 || none.maximumHeight() == 0, true);
    daily::ComparisonCard some(reports::DailyBusinessComparison{1, -2, 0}, *l10n);
    // The values are 1, -2 and 0: a change of zero still gets its own trend.
    EXPECT_EQ(some.findChildren<daily::Trend*>().size(), 3);
    daily::EmptySummary empty(l10n->dailyBusinessNoData());
    EXPECT_EQ(labelText(&empty, QStringLiteral("daily-empty-text")), l10n->dailyBusinessNoData());
}

TEST_F(ReportBlocksTest, CourierFiltersChipsAndCouriers)
{
    reports::DeliveryCourierReport report;
    report.summaries = {{QStringLiteral("c1"), QStringLiteral("Zeca"), 3, 30, 12}, {QStringLiteral("name:lia"), QStringLiteral("Lia"), 1, 5, 9}};
    QList<courier::RangePreset> presets;
    QList<std::optional<QString>> couriers;
    courier::ReportFilters filters(*l10n, courier::RangePreset::custom, [&](courier::RangePreset p) { presets.append(p); }, report,
                                   QStringLiteral("c1"), [&](std::optional<QString> k) { couriers.append(k); });
    EXPECT_TRUE(filters.findChild<QPushButton*>(QStringLiteral("courier-chip-custom"))->property("chosen").toBool());
    filters.findChild<QPushButton*>(QStringLiteral("courier-chip-custom"))->click();
    EXPECT_EQ(presets, QList<courier::RangePreset>{courier::RangePreset::custom}) << "the chosen chip asks again";
    auto* box = filters.courierBox();
    // Two fixed entries stand before the couriers: all at 0 and "__none__" at 1. Zeca follows at 2
    // and Lia at 3, which is why the key "c1" selects index 2.
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(0), l10n->all());
    EXPECT_EQ(box->itemData(1).toString(), QStringLiteral("__none__"));
    EXPECT_EQ(box->itemText(3), QStringLiteral("Lia"));
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->width(), 240);
    Q_EMIT box->activated(0);
    Q_EMIT box->activated(3);
    // The entry for all couriers is handed on as an empty optional, and a courier as the key from
    // the report, unchanged.
    EXPECT_EQ(couriers, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("name:lia")}));
    EXPECT_EQ(courier::toString(courier::RangePreset::sevenDays), QStringLiteral("_RangePreset.sevenDays"));
}

TEST_F(ReportBlocksTest, RankingAndDeliveryRows)
{
    const auto m = money();
    courier::CourierRanking empty(*l10n, {}, m);
    EXPECT_TRUE(empty.isHidden());
    // Every count and amount says what it is; one delivery is singular.
    const struct {
        int deliveries;
        const char* subtitleStart;
    } counts[] = {{1, "1 entrega • Resultado líquido: "}, {2, "2 entregas • Resultado líquido: "}};
    for (const auto& c : counts) {
        courier::CourierRanking ranking(*l10n, {{QStringLiteral("name:lia"), QStringLiteral("Lia"), c.deliveries, 5, 9}}, m);
        // The fee of 5 less the cost of 9 gives -4, so a loss is shown as a negative amount. The
        // literals hold an accent and a bullet, hence fromUtf8().
        EXPECT_EQ(labelText(&ranking, QStringLiteral("courier-row-subtitle")), QString::fromUtf8(c.subtitleStart) + m.format(-4));
        EXPECT_EQ(labelText(&ranking, QStringLiteral("courier-row-trailing")), QStringLiteral("Custo: ") + m.format(9));
    }
    // No courier is set on this entry, so the row shows the placeholder text in its place. The net
    // result is 8 - 5 = 3.
    reports::DeliveryCourierReportEntry entry;
    entry.label = QStringLiteral("Pedido 12");
    entry.date = LocalDateTime::fromParts(2026, 3, 7, 9, 5);
    entry.deliveryFee = 8;
    entry.courierCost = 5;
    courier::DeliveryList list(*l10n, {entry}, m);
    EXPECT_EQ(labelText(&list, QStringLiteral("courier-row-subtitle")), l10n->deliveryCourierNoCourier() + QStringLiteral(" • 07/03 09:05"));
    EXPECT_EQ(labelText(&list, QStringLiteral("courier-row-trailing")), QStringLiteral("Resultado líquido: ") + m.format(3));
    courier::MetricDivider divider;
    EXPECT_EQ(divider.size(), QSize(1, 42));
}

TEST_F(ReportBlocksTest, MetricCardIsCompactInASmallCell)
{
    struct Case {
        QSize size;
        bool compact;
    };
    // Either side alone makes the card compact: a width under 170 or a height under 150. So
    // 160x400 is compact despite its height, while 170x150 sits on both limits and is not.
    for (const Case& c : {Case{{160, 400}, true}, Case{{170, 150}, false}, Case{{400, 149}, true}, Case{{169, 200}, true}}) {
        MetricCard card(MaterialIcon::payments, QStringLiteral("Receita"), QStringLiteral("R$ 1.234.567,89"), Qt::blue,
                        QStringLiteral("no período"));
        card.resize(c.size);
        card.show();
        EXPECT_EQ(card.isCompact(), c.compact) << c.size.width() << "x" << c.size.height();
        // Only an upper bound is checked, which leaves the card free to draw a long value smaller.
        EXPECT_LE(card.valuePixelSize(), c.compact ? 20 : 24);
    }
    MetricCard bare(MaterialIcon::payments, QStringLiteral("Receita"), QStringLiteral("1"), Qt::blue, std::nullopt);
    // Without a subtitle no label is created at all, rather than an empty one.
    EXPECT_EQ(bare.findChild<QLabel*>(QStringLiteral("metric-subtitle")), nullptr);
}

} // namespace
} // namespace mesavo::ui::test
