/*
 * Checks the figures that the register page and a closed session's detail show for past sessions.
 * Both tests build a screen in the host window, let it settle, find labels by object name and
 * compare their text with what expected() gives for the same session. A few literal numbers are
 * pinned as well, so that the same mistake on both sides would still show. The detail test also
 * puts a recording documents port into the services before it builds a screen, then presses the
 * PDF button and compares the order ids that port was handed.
 */
#include "cash_history_screen_fixture.h"

#include "cash/cash_register_screen.h"
#include "cash/cash_session_detail_screen.h"
#include "kit/app_currency.h"
#include "kit/snackbar.h"

#include <QLabel>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// Keeps what the sessions document was handed.
class RecordingDocuments final : public CashDocumentsPort {
public:
    QList<QStringList> handed; // the order ids of each export
    QCoro::Task<QByteArray> closingReportPdf(PdfCashReportInput) override { co_return QByteArray(); }
    QCoro::Task<DocumentOutcome> exportSessionsPdf(QWidget*, QList<std::shared_ptr<CashSession>>, QList<GenericOrderPtr> orders,
                                                   OrderItemsById items) override
    {
        QStringList ids;
        for (const auto& o : orders) {
            ids << o->id;
            // The document gets orders and items separately, so an order without an entry in the
            // items map fails here under its own id.
            EXPECT_TRUE(items.contains(o->id)) << o->id.toStdString();
        }
        // Sorted so that the sequence in which the screen hands orders over does not matter: p2,
        // p1, p3 is kept as p1, p2, p3.
        ids.sort();
        handed.append(ids);
        co_return DocumentOutcome::saved;
    }
    QCoro::Task<DocumentOutcome> sharePdf(QWidget*, QByteArray, QString) override { co_return DocumentOutcome::dismissed; }
};

class CashScreensHistoryTest : public CashHistoryScreenFixture {
protected:
    CashScreensHistoryTest() { SnackbarHost::install(&host); }

    // A missing label gives a marker with its name instead of a null access, so the failed
    // comparison tells which label was not there.
    QString text(const QString& name) const
    {
        auto* label = host.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none: %1>").arg(name);
    }

    QWidget host;
};

// The day the sessions were closed, seen today: each row counts and sums its session's orders as before,
// those filed under it and, for the older one, those created within its hours; today's open session's card
// still counts its own order.
TEST_F(CashScreensHistoryTest, APastDaysSessionsShowTheirFiguresFromTheStore)
{
    host.resize(1300, 900);
    auto* screen = new CashRegisterScreen(state, *l10n, scope.services, &host);
    screen->resize(1300, 900);
    host.show();
    screen->show();
    settle();
    const auto money = AppCurrency::formatOf(state);
    EXPECT_EQ(text(QStringLiteral("cash-current-orders-pill")), QStringLiteral("1 pedido"));
    EXPECT_EQ(text(QStringLiteral("cash-history-orders-t1")), QStringLiteral("1"));

    // The rows for the new day are read after settle(), since the change of day has to work its
    // way through the event loop first.
    screen->setShownDay(day(1, 12));
    settle();
    for (const QString id : {QStringLiteral("m1"), QStringLiteral("e1")}) {
        const auto e = expected(id);
        EXPECT_EQ(text(QStringLiteral("cash-history-orders-") + id), QString::number(e.orders.size())) << id.toStdString();
        EXPECT_EQ(text(QStringLiteral("cash-history-received-") + id), money.format(e.receivedTotal)) << id.toStdString();
    }
    // Three orders for m1 agree with p1, p2 and p3, which the next test expects in its document.
    EXPECT_EQ(text(QStringLiteral("cash-history-orders-m1")), QStringLiteral("3"));
    EXPECT_EQ(text(QStringLiteral("cash-history-received-e1")), money.format(105));
}

// A closed session's detail, its orders read back from the store: the sums, counts and methods, and its PDF
// is handed the session's orders alone.
TEST_F(CashScreensHistoryTest, AClosedSessionsDetailAndItsDocumentReadItsOwnOrders)
{
    auto documents = std::make_shared<RecordingDocuments>();
    scope.services.cashDocuments = documents;
    const auto money = AppCurrency::formatOf(state);
    // The ids stand in ascending order because RecordingDocuments sorts what it receives.
    const struct {
        const char* id;
        QStringList handed;
    } cases[] = {{"m1", {"p1", "p2", "p3"}}, {"e1", {"p4", "p5"}}};
    for (const auto& c : cases) {
        const QString id = QString::fromUtf8(c.id);
        auto* screen = new CashSessionDetailScreen(state, *l10n, scope.services, stateSession(id), &host);
        screen->resize(900, 1200);
        host.resize(900, 1200);
        host.show();
        screen->show();
        settle();
        const auto e = expected(id);
        auto* sold = screen->findChild<QLabel*>(QStringLiteral("cash-detail-sold"));
        ASSERT_TRUE(sold) << c.id;
        EXPECT_EQ(sold->text(), money.format(e.salesTotal)) << c.id;
        EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("cash-detail-order-count"))->text(),
                  QString::number(e.orders.size()))
            << c.id;
        // One share label is expected for each payment method that has a total.
        EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("cash-detail-share")).size(), e.totalsByMethod.size()) << c.id;
        auto* pdf = screen->findChild<QToolButton*>(QStringLiteral("cash-detail-pdf"));
        ASSERT_TRUE(pdf) << c.id;
        pdf->click();
        settle();
        ASSERT_FALSE(documents->handed.isEmpty()) << c.id;
        // The list keeps the exports of earlier cases, so the last entry is the one that belongs
        // to this session.
        EXPECT_EQ(documents->handed.last(), c.handed) << c.id;
        // Each case starts with no earlier detail left in the host. If an ASSERT returns before
        // this point, the host, as parent, deletes the screen.
        delete screen;
    }
    EXPECT_EQ(expected(QStringLiteral("m1")).salesTotal, 118);
    EXPECT_EQ(expected(QStringLiteral("m1")).receivableTotal, 5);
}

} // namespace
} // namespace mesavo::ui::test
