/*
 * Runs the cash sessions report screen against sessions made through the state and checks its
 * totals, highlights, cards, chart and export. In the first fixture a test sets the fake clock,
 * opens and closes sessions with sessions(), and only then builds the screen with make(). The
 * second fixture starts from orders already in the store and records which of them reach the
 * export. Widgets are found by object name or type, and settle() lets pending work finish before
 * they are read. Chart geometry and text helpers are also tested without a screen.
 */
#include "../../cash/cash_history_screen_fixture.h"
#include "../report_screen_support.h"
#include "../reports_fixture.h"

#include <QLabel>

#include "cash/cash_session_detail_screen.h"
#include "core/printing/pdf_text.h"
#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/snackbar.h"
#include "reports/cash_sessions/cash_sessions_report_screen.h"
#include "reports/common/report_layouts.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// Tests do not delete the screen: it is given host as its parent. As a member of this class, host
// is destroyed before the base fixture's scope and state, which the screen uses.
class CashSessionsScreenTest : public ReportsFixture {
protected:
    QWidget host;
    // Call this after the sessions have been created, so that they are there when the screen is
    // built. The snackbar host is installed first, because export messages are read from it.
    CashSessionsReportScreen* make()
    {
        SnackbarHost::install(&host);
        auto* screen = new CashSessionsReportScreen(scope, exportsFactory(), &host);
        host.resize(900, 1200);
        screen->resize(900, 1200);
        host.show();
        screen->show();
        settle();
        return screen;
    }
    // Moves the fake clock to a time in March 2026. It may also go backwards, as sessions() does.
    void at(int day, int hour, int minute = 0) { clock.clock().setNow(LocalDateTime::fromParts(2026, 3, day, hour, minute)); }
    // Closes the open session, then one session per entry: opened at 10:00 of its day, one burger per
    // quantity sold (none for 0), closed after the minutes given.
    void sessions(const QList<std::pair<int, int>>& soldAndMinutes)
    {
        at(7, 8, 30);
        if (auto open = state.currentCashSession())
            mesavo::test::waitOrThrow(state.closeCashSession(open->id, std::nullopt, 0));
        int day = 1;
        for (const auto& [quantity, minutes] : soldAndMinutes) {
            at(day, 10);
            mesavo::test::waitOrThrow(state.openCashSession(QStringLiteral("Ana"), 50));
            at(day, 10, 5);
            if (quantity > 0)
                closedOrder(QStringLiteral("s%1").arg(day), QStringLiteral("Pix"), quantity);
            // The closing time is counted from the opening at 10:00, so 90 minutes closes the
            // session at 11:30 and becomes its duration.
            clock.clock().setNow(LocalDateTime::fromParts(2026, 3, day, 10) + std::chrono::minutes(minutes));
            mesavo::test::waitOrThrow(state.closeCashSession(state.currentCashSession()->id, std::nullopt, 0));
            ++day;
        }
        // Leaves the clock after the closing of the fixture's session, so the screen is built at a
        // later time than that.
        at(7, 12);
    }
    static void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
        settle();
    }
    // Gives an empty string when there is no bar or it is no longer showing, so a message that has
    // gone is not taken for a current one.
    QString snackbarText()
    {
        auto* bar = SnackbarHost::find(&host);
        return bar && bar->isShowing() ? bar->message() : QString();
    }
};

// The fixture begins with a session still open. The report covers closed ones, so the screen is
// empty, hints at closing the cash and offers no export.
TEST_F(CashSessionsScreenTest, AnOpenSessionAloneShowsTheEmptyView)
{
    auto* screen = make();
    EXPECT_EQ(labelText(screen, QStringLiteral("report-empty-text")), l10n->noDataAvailable());
    EXPECT_EQ(labelText(screen, QStringLiteral("sessions-empty-hint")), l10n->closeCash());
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("report-export")), nullptr);
}

TEST_F(CashSessionsScreenTest, TotalsHighlightsAndCardsOfTheLatestSessions)
{
    sessions({{1, 90}, {3, 45}, {2, 60}});
    auto* screen = make();
    const auto money = AppCurrency::formatOf(state);
    // The fixture's empty session was closed first: four closed, newest first.
    const auto shown = screen->shownSessions();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("sessions-card")).size(), 4);
    auto* sold = screen->findChild<MetricCard*>(QStringLiteral("sessions-sold"));
    ASSERT_NE(sold, nullptr);
    // The entries sell 1 + 3 + 2 = 6 burgers at 25 each, which makes 150.
    EXPECT_EQ(sold->value(), money.format(150));
    EXPECT_EQ(labelText(sold, QStringLiteral("metric-subtitle")), QStringLiteral("4 sessão(ões)"));
    // The session without sales counts in the average: 150 / 4 = 37.5, not 150 / 3 = 50.
    EXPECT_EQ(screen->findChild<MetricCard*>(QStringLiteral("sessions-average"))->value(), money.format(37.5));
    EXPECT_EQ(screen->findChild<MetricCard*>(QStringLiteral("sessions-pending"))->property("tileColor").value<QColor>(), QColor(0x2E, 0x7D, 0x32));
    // The best session is the one with three burgers, 3 x 25 = 75. The weakest is the fixture's
    // own with nothing sold, which is also the first one shown.
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("sessions-best")), QStringLiteral("sessions-highlight-value")), money.format(75));
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("sessions-weakest")), QStringLiteral("sessions-highlight-value")), money.format(0));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("sessions-weakest"))->property("sessionId").toString(), shown.first()->id);
    // The limit by its drop-down, to three sessions is not offered: five keeps all four.
    auto* limit = screen->findChild<QComboBox*>(QStringLiteral("report-sessions-limit"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->currentText(), QStringLiteral("Últimas 10 sessões"));
    limit->setCurrentIndex(0);
    // Changing the index from code does not emit activated(), so the signal is sent by hand as if
    // the user had chosen the entry.
    Q_EMIT limit->activated(0);
    settle();
    EXPECT_EQ(screen->limit(), 5);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("sessions-card")).size(), 4);
}

TEST_F(CashSessionsScreenTest, TiesGoToTheNewerSessionAndEmptySalesScaleTo100)
{
    // Nothing is sold in either entry, so with the fixture's session three sessions tie at zero
    // and the same one has to be both best and weakest.
    sessions({{0, 30}, {0, 30}});
    auto* screen = make();
    const auto shown = screen->shownSessions();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("sessions-best"))->property("sessionId").toString(), shown.first()->id);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("sessions-weakest"))->property("sessionId").toString(), shown.first()->id);
    auto* chart = screen->findChild<CashSessionsBarChart*>();
    ASSERT_NE(chart, nullptr);
    // With no sales there is no highest value to scale from, so the axis falls back to 100 and
    // keeps a usable height.
    EXPECT_DOUBLE_EQ(chart->axisTop(), 100);
}

TEST_F(CashSessionsScreenTest, DurationsAndTheChartsTooltip)
{
    const struct {
        int minutes;
        QString text;
    } cases[] = {{90, QStringLiteral("1h 30m")}, {45, QStringLiteral("0h 45m")}, {425, QStringLiteral("7h 5m")}};
    // Hours are kept even when they are zero, and minutes are not padded: 425 minutes are 7 x 60 +
    // 5, shown as "7h 5m". Day and month are not padded either.
    for (const auto& c : cases) {
        CashSession session;
        session.openedAt = LocalDateTime::fromParts(2026, 3, 5, 10);
        session.closedAt = session.openedAt + std::chrono::minutes(c.minutes);
        EXPECT_EQ(CashSessionsReportScreen::durationText(session, *l10n), c.text);
        EXPECT_EQ(CashSessionsReportScreen::dateText(session), QStringLiteral("5/3/2026"));
    }
    CashSessionsBarChart chart({{120, 100}, {60, 60}}, AppCurrency::formatOf(state), *l10n);
    chart.resize(600, 260);
    const auto money = AppCurrency::formatOf(state);
    // The axis leaves a fifth of room above the highest bar: 120 x 1.2 = 144.
    EXPECT_DOUBLE_EQ(chart.axisTop(), 144);
    // Indexes start at 0 but the sessions are numbered from 1 for the reader.
    EXPECT_EQ(chart.tooltipFor(0), QStringLiteral("Sessão 1\nVendido %1\nRecebido %2").arg(money.format(120), money.format(100)));
    // barAt() has to undo barRect(): the centre of a bar leads back to its own index.
    EXPECT_EQ(chart.barAt(chart.barRect(1).center()), 1);
    EXPECT_DOUBLE_EQ(chart.barRect(0).width(), 16);
    // The bar follows the sold amount: 60 is half of 120. The received amounts, 60 and 100, would
    // give another ratio. The tolerance allows for rounding to pixels.
    EXPECT_NEAR(chart.barRect(1).height() * 2, chart.barRect(0).height(), 0.5);
    // The money labels keep a 50 px column, or more when a label is wider: the plot starts past the widest one.
    const auto widest = [&money](const CashSessionsBarChart& c) {
        QFont small = c.font();
        small.setPixelSize(10);
        int w = 0;
        for (double tick : c.leftTicks())
            w = std::max(w, QFontMetrics(small).horizontalAdvance(money.format(tick)));
        return w;
    };
    CashSessionsBarChart large({{80000, 80000}}, money, *l10n);
    large.resize(600, 260);
    // Makes sure that the two charts do not test the same label width; otherwise the larger
    // amounts would add nothing to the check below.
    EXPECT_GT(widest(large), widest(chart));
    for (const CashSessionsBarChart* c : {&chart, &large})
        EXPECT_DOUBLE_EQ(c->plotArea().left(), std::max(50, widest(*c)) + 8);
}

TEST_F(CashSessionsScreenTest, HighlightsSideBySideFrom420)
{
    sessions({{1, 30}});
    auto* screen = make();
    auto* row = screen->findChild<ReportSplitRow*>(QStringLiteral("sessions-highlights"));
    ASSERT_NE(row, nullptr);
    // One pixel on each side of the limit; events are processed before reading, so that the row
    // has been laid out at its new width.
    for (const auto& [width, side] : {std::pair{419, false}, {420, true}}) {
        row->resize(width, row->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(row->isSideBySide(), side) << width;
    }
}

// Side by side at 420 a card is about 200 wide: its title wraps rather than being cut at the edge.
TEST_F(CashSessionsScreenTest, SideBySideHighlightsShowTheirWholeTitles)
{
    sessions({{1, 30}});
    auto* screen = make();
    auto* row = screen->findChild<ReportSplitRow*>(QStringLiteral("sessions-highlights"));
    ASSERT_NE(row, nullptr);
    QWidget* parent = row->parentWidget();
    QWidget host; // out of the screen's layout, which would give the row its own width back
    row->setParent(&host);
    // The height depends on how the titles wrap, so it is asked for again in the second pass, once
    // the first has laid the row out at 420.
    for (int i = 0; i < 2; ++i) {
        const int height = row->hasHeightForWidth() ? row->heightForWidth(420) : row->sizeHint().height();
        row->setGeometry(0, 0, 420, height);
        host.resize(420, height);
        host.show();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(row->isSideBySide());
    const auto titles = row->findChildren<QLabel*>(QStringLiteral("sessions-highlight-title"));
    ASSERT_EQ(titles.size(), 2);
    for (auto* title : titles) {
        // Measures the title wrapped at the width its label really has. The width check catches a
        // single word wider than the label, which wrapping cannot break; the height check catches
        // lines cut off at the bottom.
        const QRect needed = title->fontMetrics().boundingRect(QRect(0, 0, title->width(), 1000), Qt::TextWordWrap, title->text());
        EXPECT_LE(needed.width(), title->width()) << title->text().toStdString();
        EXPECT_LE(needed.height(), title->height()) << title->text().toStdString();
    }
    // Hands the row back before the local host goes out of scope, because a QWidget deletes its
    // children and the screen still refers to this row.
    row->setParent(parent);
}

TEST_F(CashSessionsScreenTest, ACardOpensTheSessionAndBackKeepsTheLimit)
{
    sessions({{1, 30}, {2, 30}});
    auto* screen = make();
    // Twenty differs from the starting limit of 10, so the checks after closing would notice a
    // reset.
    screen->setLimit(20);
    settle();
    auto cards = screen->findChildren<QWidget*>(QStringLiteral("sessions-card"));
    ASSERT_FALSE(cards.isEmpty());
    const QString id = cards.first()->property("sessionId").toString();
    click(cards.first());
    // The detail is looked up below the screen, so it opens inside the report and not as a window
    // of its own.
    auto* detail = screen->findChild<CashSessionDetailScreen*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(screen->hasOpenSession());
    auto* close = detail->findChild<QToolButton*>(QStringLiteral("cash-detail-close"));
    ASSERT_NE(close, nullptr);
    close->click();
    settle();
    EXPECT_FALSE(screen->hasOpenSession());
    EXPECT_EQ(screen->limit(), 20);
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("report-sessions-limit"))->currentData().toInt(), 20);
    // The cards are looked up again rather than reused, so the check holds even if closing the
    // detail rebuilt them.
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("sessions-card")).first()->property("sessionId").toString(), id);
}

TEST_F(CashSessionsScreenTest, ExportOutcomes)
{
    sessions({{2, 30}});
    auto* screen = make();
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(snackbarText(), QStringLiteral("Relatório exportado com sucesso"));
    // From here the fake export fails with this text. exportAs() still finishes normally: the
    // screen turns the failure into a snackbar that carries the reason.
    exportCalls->failure = QStringLiteral("falhou");
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(snackbarText(), QStringLiteral("Erro ao exportar relatório: falhou"));
    // The failed attempt is recorded as well, so two calls are listed.
    EXPECT_EQ(exportCalls->calls, (QStringList{QStringLiteral("cashPdf"), QStringLiteral("cashPdf")}));
}

TEST_F(CashSessionsScreenTest, TheRealPdfLandsAtTheChosenPath)
{
    sessions({{2, 30}});
    const QString path = dataDir.filePath(QStringLiteral("sessoes.pdf"));
    // Set before the export factory and the screen are made from scope, so that both work with the
    // sharing service that saves to this path.
    scope.services.share = shareSavingAt(path);
    SnackbarHost::install(&host);
    auto* screen = new CashSessionsReportScreen(scope, reportExportsFactory(scope), &host);
    host.show();
    settle();
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    const auto text = mesavo::test::readPdfFile(path).text;
    // Matches the digits without a currency symbol, in the text read back from the saved file.
    EXPECT_TRUE(text.contains(QStringLiteral("50,00"))) << text.toStdString();
}

// The sessions' orders stored before the start, closed days ago: the totals and every session's card show
// what the orders give, and the document is handed the shown sessions' orders only.
class CashSessionsFromTheStoreTest : public CashHistoryScreenFixture {
protected:
    // Keeps the order ids each export was given.
    class Recording final : public RecordingReportExports {
    public:
        // Both lists are shared with the fixture because the factory makes a new recorder for each
        // export; what it noted must outlive it.
        Recording(std::shared_ptr<ReportExportCalls> calls, std::shared_ptr<QList<QStringList>> handed)
            : RecordingReportExports(std::move(calls)), m_handed(std::move(handed))
        {
        }
        // This is a plain function returning the base class's task and not a coroutine, so the ids
        // are noted at the moment of the call. Passing the call on keeps the base's own record
        // complete.
        QCoro::Task<void> exportCashSessionsPdf(const QList<std::shared_ptr<CashSession>>& sessions,
                                                const QList<GenericOrderPtr>& orders, const OrderItemsById& items) override
        {
            QStringList ids;
            for (const auto& o : orders)
                ids << o->id;
            // Sorted so that the test does not depend on the order in which the screen hands the
            // orders over.
            ids.sort();
            m_handed->append(ids);
            return RecordingReportExports::exportCashSessionsPdf(sessions, orders, items);
        }

    private:
        std::shared_ptr<QList<QStringList>> m_handed;
    };
    static QString labelText(const QObject* root, const QString& name)
    {
        auto* label = root->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    std::shared_ptr<ReportExportCalls> calls = std::make_shared<ReportExportCalls>();
    std::shared_ptr<QList<QStringList>> handed = std::make_shared<QList<QStringList>>();
    QWidget host;
};

TEST_F(CashSessionsFromTheStoreTest, TotalsAndCardsShowWhatTheStoredOrdersGive)
{
    SnackbarHost::install(&host);
    // The shared pointers are copied into the factory, so it stays valid however long the screen
    // keeps it.
    auto exports = [c = calls, h = handed]() -> std::unique_ptr<reports::ReportExports> {
        return std::make_unique<Recording>(c, h);
    };
    auto* screen = new CashSessionsReportScreen(scope, exports, &host);
    host.resize(900, 1200);
    screen->resize(900, 1200);
    host.show();
    screen->show();
    settle();
    const auto money = AppCurrency::formatOf(state);
    const auto m1 = expected(QStringLiteral("m1"));
    const auto e1 = expected(QStringLiteral("e1"));
    ASSERT_EQ(screen->shownSessions().size(), 2);
    // The expected figures are worked out by expected() for each stored session, and the tile has
    // to show their sum.
    EXPECT_EQ(screen->findChild<MetricCard*>(QStringLiteral("sessions-sold"))->value(), money.format(m1.salesTotal + e1.salesTotal));
    EXPECT_EQ(screen->findChild<MetricCard*>(QStringLiteral("sessions-pending"))->value(), money.format(5));
    EXPECT_EQ(labelText(screen->findChild<MetricCard*>(QStringLiteral("sessions-pending")), QStringLiteral("metric-subtitle")),
              QStringLiteral("1 pedido(s)"));
    // The ranking follows the stored orders: m1 has sold more than e1, although e1 is the newer of
    // the two.
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("sessions-best")), QStringLiteral("sessions-highlight-value")),
              money.format(m1.salesTotal));
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("sessions-weakest")), QStringLiteral("sessions-highlight-value")),
              money.format(e1.salesTotal));
    // Each card: sold, received, pending, duration, orders and ticket, the newest session first.
    const auto cards = screen->findChildren<QWidget*>(QStringLiteral("sessions-card"));
    ASSERT_EQ(cards.size(), 2);
    int matched = 0;
    // The first card belongs to e1 and the second to m1, so a swapped order fails on the amounts.
    // The texts are compared without regard to which label holds them.
    for (const auto& [card, e] : {std::pair{cards[0], e1}, std::pair{cards[1], m1}}) {
        QStringList texts;
        for (auto* label : card->findChildren<QLabel*>())
            texts << label->text();
        for (const QString& wanted : {money.format(e.salesTotal), money.format(e.receivedTotal), QString::number(e.orders.size()),
                                      money.format(e.averageTicket())}) {
            EXPECT_TRUE(texts.contains(wanted)) << wanted.toStdString() << " in " << texts.join(u'|').toStdString();
            matched += texts.contains(wanted);
        }
    }
    // Two cards with four wanted texts each give 8.
    EXPECT_EQ(matched, 8);

    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    ASSERT_EQ(handed->size(), 1);
    // One export was made, and it received the orders of both shown sessions together, with no
    // other order among them.
    EXPECT_EQ(handed->first(), (QStringList{"p1", "p2", "p3", "p4", "p5"}));
}

} // namespace
} // namespace mesavo::ui::test
