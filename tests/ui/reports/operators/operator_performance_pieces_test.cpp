/*
 * Checks the building blocks of the operator report apart from its screen: the functions that sort
 * rows, pick leaders, shorten names and sum up, then the card, detail, sheet and hero widgets that
 * show the results. Rows are made by hand with op(), so the expected values can be worked out from
 * the numbers in each test. Leaders are computed once from a whole list and passed to the widgets,
 * so a card's badges depend on the other operators as well as on its own row and position.
 */
#include "../reports_fixture.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "reports/operators/operator_performance_pieces.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QLabel>

namespace mesavo::ui::test {
namespace {

using reports::OperatorPerformance;
namespace ops = mesavo::reports::operators;

// The argument order matters when reading the tables: name, revenue, closings, average minutes,
// items served, orders opened. For example, op("D", 70, 5, 4, 2) earned 70 with 5 closings at 4
// minutes each on average, served 2 items and opened none.
OperatorPerformance op(const QString& name, double revenue, int closed, double minutes = 0, int served = 0, int created = 0)
{
    OperatorPerformance r;
    r.operatorName = name;
    r.revenue = revenue;
    r.ordersClosed = closed;
    r.averageCloseMinutes = minutes;
    r.itemsServed = served;
    r.ordersOpened = created;
    return r;
}

QStringList names(const QList<OperatorPerformance>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out.append(r.operatorName);
    return out;
}

class OperatorPiecesTest : public ReportsFixture {};

TEST_F(OperatorPiecesTest, SortKeysAndTheirTies)
{
    // The rows are chosen for their ties. B and D both closed 5, A and B both take 10 minutes, and
    // A, B and C served nothing. C has the highest revenue but no closing, so its 0 minutes must
    // not pass for the fastest time.
    const QList<OperatorPerformance> rows{op("A", 50, 3, 10), op("B", 80, 5, 10), op("C", 90, 0, 0), op("D", 70, 5, 4, 2),
                                          op("E", 10, 1, 30, 9)};
    struct Case {
        ops::OperatorSortBy key;
        QStringList order;
    };
    // Items served also falls back on revenue: E with 9 and D with 2 come first, then the three
    // zeros follow as C (90), B (80), A (50). For close time, B precedes A at 10 minutes because
    // it has 5 closings against 3.
    const QList<Case> cases{
        {ops::OperatorSortBy::revenue, {"C", "B", "D", "A", "E"}},
        // Equal closings: the higher revenue first.
        {ops::OperatorSortBy::ordersClosed, {"B", "D", "A", "E", "C"}},
        {ops::OperatorSortBy::itemsServed, {"E", "D", "C", "B", "A"}},
        // Fastest first; nobody without a closing before anyone with one; equal minutes by closings.
        {ops::OperatorSortBy::averageCloseTime, {"D", "B", "A", "E", "C"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(ops::sortData(rows, c.key)), c.order) << int(c.key);
    EXPECT_EQ(names(rows), (QStringList{"A", "B", "C", "D", "E"})) << "the given list is left as it was";
}

TEST_F(OperatorPiecesTest, Leaders)
{
    struct Case {
        QList<OperatorPerformance> rows;
        std::optional<QString> revenue;
        std::optional<QString> closings;
        std::optional<QString> agile;
    };
    // Revenue and closings have a leader as soon as there is a row, even when the figures are
    // zero, while the most agile needs at least one closing. In the three-row case A and B tie at
    // 10 and the earlier A leads revenue, B and C tie at 3 closings and B leads, and C is the most
    // agile with 6 minutes.
    const QList<Case> cases{
        {{}, std::nullopt, std::nullopt, std::nullopt},
        {{op("A", 0, 0), op("B", 0, 0)}, "A", "A", std::nullopt},
        {{op("A", 10, 2, 8), op("B", 10, 3, 8), op("C", 5, 3, 6)}, "A", "B", "C"},
        {{op("Solo", 0, 1, 3)}, "Solo", "Solo", "Solo"},
        {{op("Solo", 0, 0)}, "Solo", "Solo", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto h = ops::buildHighlights(c.rows);
        // Reduces each leader to an optional name, so that a missing leader compares as nullopt
        // and is not dereferenced.
        EXPECT_EQ(h.revenueLeader ? std::optional(h.revenueLeader->operatorName) : std::nullopt, c.revenue);
        EXPECT_EQ(h.closingsLeader ? std::optional(h.closingsLeader->operatorName) : std::nullopt, c.closings);
        EXPECT_EQ(h.mostAgile ? std::optional(h.mostAgile->operatorName) : std::nullopt, c.agile);
    }
}

TEST_F(OperatorPiecesTest, Initials)
{
    struct Case {
        const char* name;
        const char* initials;
    };
    // A blank name gives the fallback OP, a single word its first two letters, or one if it has no
    // more. Several words give the first letters of the first and last word, so " ana  maria souza
    // " becomes AS and the extra spaces count for nothing.
    for (const Case& c : {Case{"", "OP"}, Case{"   ", "OP"}, Case{"a", "A"}, Case{"maria", "MA"}, Case{" ana  maria souza ", "AS"},
                          Case{"joão silva", "JS"}})
        EXPECT_EQ(ops::initialsFor(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

TEST_F(OperatorPiecesTest, CardsCarryRankingAndLeaderBadges)
{
    // Ana leads revenue, Bia closings with 5, and Caio is the most agile with 3 minutes. Davi
    // leads nothing and stands fourth, so his card must carry no badge, while position 3 still
    // earns a ranking badge.
    const QList<OperatorPerformance> rows{op("Ana", 100, 4, 6), op("Bia", 50, 5, 9), op("Caio", 20, 1, 3), op("Davi", 10, 0)};
    const auto highlights = ops::buildHighlights(rows);
    const auto money = AppCurrency::formatOf(state);
    const auto badgeTexts = [](QWidget* card) {
        QStringList texts;
        // The search by QFrame would also return labels, since QLabel derives from it. A frame
        // without the badgeText property yields an invalid QVariant and is skipped.
        for (auto* badge : card->findChild<QWidget*>(QStringLiteral("operator-badges"))->findChildren<QFrame*>())
            if (badge->property("badgeText").isValid())
                texts.append(badge->property("badgeText").toString());
        return texts;
    };
    ops::OperatorCard first(*l10n, rows[0], money, highlights, 1);
    EXPECT_EQ(first.objectName(), QStringLiteral("operator-card-Ana"));
    EXPECT_EQ(badgeTexts(&first), (QStringList{l10n->operatorRankingBadge(1), l10n->operatorRevenueLeaderBadge()}));
    ops::OperatorCard third(*l10n, rows[2], money, highlights, 3);
    EXPECT_EQ(badgeTexts(&third), (QStringList{l10n->operatorRankingBadge(3), l10n->reportMostAgileLabel()}));
    ops::OperatorCard fourth(*l10n, rows[3], money, highlights, 4);
    EXPECT_TRUE(badgeTexts(&fourth).isEmpty());
    EXPECT_FALSE(fourth.isHighlighted());
    EXPECT_EQ(l10n->operatorRankingBadge(1), QStringLiteral("Top 1"));
    EXPECT_EQ(ops::rankingColor(1), QColor(0xF1, 0xB0, 0x00));
    EXPECT_EQ(ops::rankingColor(4).alpha(), 222);
    QSignalSpy open(&first, &ops::OperatorCard::openRequested);
    // Gives the card a size that contains the click point (300, 100) used below.
    first.resize(600, 200);
    QTest::mouseClick(&first, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(open.count(), 1);
}

TEST_F(OperatorPiecesTest, ACardInATallListKeepsItsHeightAndItsNameUnderTheBadges)
{
    const QList<OperatorPerformance> rows{op("Ana Souza", 420.5, 8, 18.25, 12, 10), op("Davi", 0, 0)};
    const auto highlights = ops::buildHighlights(rows);
    const auto money = AppCurrency::formatOf(state);
    // The position is the rank shown on the card and also the 1-based index of its row, hence the
    // minus one below.
    for (int position : {1, 2}) {
        SCOPED_TRACE(position);
        QWidget list;
        auto* column = new QVBoxLayout(&list);
        auto* card = new ops::OperatorCard(*l10n, rows[position - 1], money, highlights, position);
        // Adding the card to the layout makes it a child of list, which deletes it at the end of
        // each round.
        column->addWidget(card);
        column->addStretch();
        // Far more height than one card needs. The stretch below the card has to take the rest; a
        // card that grew instead would differ from its heightForWidth.
        list.resize(760, 1100);
        list.show();
        // Lets the pending layout work run, as the geometries read below depend on it.
        QCoreApplication::processEvents();
        EXPECT_EQ(card->height(), card->heightForWidth(card->width())) << "spare height stays in the list";
        const QWidget* badges = card->findChild<QWidget*>(QStringLiteral("operator-badges"));
        const QLabel* name = card->findChild<QLabel*>(QStringLiteral("operator-name"));
        EXPECT_LE(name->geometry().top() - badges->geometry().bottom(), 8);
        EXPECT_LE(name->height(), name->sizeHint().height() + 2);
    }
}

TEST_F(OperatorPiecesTest, EveryNameKeepsTheCardsGround)
{
    // Names a selector by name cannot hold, and one with an argument marker.
    const auto highlights = ops::buildHighlights({op("Zeca", 1000, 10, 1, 10, 10)});
    const auto money = AppCurrency::formatOf(state);
    for (const char* name : {"Ana", "Ana Souza", "J.Silva", "Bar#2", "50%2 off"}) {
        SCOPED_TRACE(name);
        ops::OperatorCard card(*l10n, op(QString::fromUtf8(name), 10, 1), money, highlights, 4);
        card.resize(600, 160);
        const QImage image = card.grab().toImage();
        // Samples a point near the bottom edge of the 600 by 160 card. A name that broke the
        // card's style sheet would change this colour.
        EXPECT_EQ(image.pixelColor(300, 155), QColor(Qt::white)) << "the card's white ground";
        // In "50%2 off" the %2 looks like a QString::arg placeholder, so the text must come
        // through without being substituted.
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("operator-name"))->text(), QString::fromUtf8(name));
    }
}

TEST_F(OperatorPiecesTest, DetailRatios)
{
    const auto money = AppCurrency::formatOf(state);
    struct Case {
        OperatorPerformance row;
        QString average;
        QString perServed;
        QString perCreated;
    };
    // Row A: 90 / 3 closings = 30 on average, 3 closings / 4 served = 0.75, and 3 / 6 created =
    // 0.50. Row B has zero in each denominator: the average falls back to zero money and the two
    // ratios to the "no base" text.
    const QList<Case> cases{
        {op("A", 90, 3, 12.25, 4, 6), money.format(30), QStringLiteral("0.75"), QStringLiteral("0.50")},
        {op("B", 0, 0, 0, 0, 0), money.format(0), l10n->uiSemBase(), l10n->uiSemBase()},
    };
    for (const auto& c : cases) {
        ops::OperatorDetail detail(*l10n, c.row, money, ops::buildHighlights({c.row}));
        EXPECT_EQ(labelText(&detail, QStringLiteral("operator-detail-average-revenue")), c.average);
        EXPECT_EQ(labelText(&detail, QStringLiteral("operator-detail-per-served")), c.perServed);
        EXPECT_EQ(labelText(&detail, QStringLiteral("operator-detail-per-created")), c.perCreated);
        EXPECT_EQ(labelText(&detail, QStringLiteral("operator-initials")), ops::initialsFor(c.row.operatorName));
    }
    ops::OperatorDetail timed(*l10n, cases[0].row, money, {});
    // 12.25 is exact in binary and so a true tie at one decimal. It must round up to 12.3, where
    // rounding half to even would give 12.2.
    EXPECT_EQ(labelText(&timed, QStringLiteral("operator-detail-minutes")), QStringLiteral("12.3 min"));
    // Empty highlights leave the detail without the badge container itself, not just with an empty
    // one.
    EXPECT_EQ(timed.findChild<QWidget*>(QStringLiteral("operator-detail-badges")), nullptr);
}

TEST_F(OperatorPiecesTest, TheDetailSheetsExtent)
{
    QWidget window;
    window.resize(900, 800);
    window.show();
    auto* sheet = ops::openDetail(&window, *l10n, op("Ana", 10, 1, 2), AppCurrency::formatOf(state), {});
    ASSERT_TRUE(sheet->extent());
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.72);
    EXPECT_DOUBLE_EQ(sheet->extent()->smallest, 0.45);
    EXPECT_DOUBLE_EQ(sheet->extent()->largest, 0.92);
    // Closes the sheet while window, a local of this test, still exists.
    sheet->reject();
    settle();
}

TEST_F(OperatorPiecesTest, HeroPills)
{
    const auto summary = ops::buildSummary({op("A", 30, 1, 10), op("B", 70, 3, 2)});
    EXPECT_EQ(summary.ordersClosed, 4);
    // (1 × 10 + 3 × 2) / 4 = 4.0, whereas a plain mean of 10 and 2 would be 6.
    EXPECT_DOUBLE_EQ(summary.averageCloseMinutes, 4.0); // weighted by closings
    ops::OperatorHero hero(*l10n, summary, AppCurrency::formatOf(state));
    QStringList pills;
    for (auto* label : hero.findChildren<QLabel*>(QStringLiteral("operator-hero-pill")))
        pills.append(label->text());
    EXPECT_EQ(pills, (QStringList{QStringLiteral("2 operadores ativos"), QStringLiteral("4 fechamentos"),
                                  AppCurrency::formatOf(state).format(100)}));
    // One of each is singular.
    ops::OperatorHero alone(*l10n, ops::buildSummary({op("A", 30, 1, 10)}), AppCurrency::formatOf(state));
    QStringList single;
    for (auto* label : alone.findChildren<QLabel*>(QStringLiteral("operator-hero-pill")))
        single.append(label->text());
    // Compares just the first two pills, the ones whose wording depends on a count; the third is
    // the revenue.
    EXPECT_EQ(single.mid(0, 2), (QStringList{QStringLiteral("1 operador ativo"), QStringLiteral("1 fechamento")}));
}

} // namespace
} // namespace mesavo::ui::test
