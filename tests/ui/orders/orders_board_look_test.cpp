#include "orders_page_fixture.h"

#include "kit/desktop_theme.h"

#include <QApplication>
#include <QDir>

namespace mesavo::ui::test {
namespace {

using namespace std::chrono_literals;

// Saves the orders board's scenes as PNG files into the folder MESAVO_BOARD_LOOK names (empty, board, list,
// closed with its notice, the side panel, the full-page detail), at 1024 and 1600 px. Skipped otherwise.
class OrdersBoardLook : public OrdersPageFixture {
protected:
    void shoot(const QString& dir, const QString& name, int width)
    {
        page->resize(width, 820);
        settle();
        page->grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name).arg(width)));
    }
};

TEST_F(OrdersBoardLook, Scenes)
{
    const QString dir = qEnvironmentVariable("MESAVO_BOARD_LOOK");
    if (dir.isEmpty())
        GTEST_SKIP() << "only on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    QDir().mkpath(dir);
    buildPage();
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("empty"), width);
    auto t1 = makeOrder(QStringLiteral("12"));
    pay(t1, 25);
    makeOrder(QStringLiteral("Varanda comprida com nome muito longo para caber"), GenericOrderType::mesa, QStringLiteral("soda"));
    makeOrder(QStringLiteral("João"), GenericOrderType::balcao);
    auto d = makeOrder(QStringLiteral("Maria"), GenericOrderType::delivery);
    d->deliveryFee = 5;
    auto c1 = makeOrder(QStringLiteral("3"));
    pay(c1, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(c1->id));
    auto c2 = makeOrder(QStringLiteral("4"));
    pay(c2, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(c2->id));
    c2->closedAt = Clock::now() - 5h;
    clock.clock().advance(75min);
    page->load();
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("board"), width);
    page->board()->setView(OrdersBoardView::list);
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("list"), width);
    page->setFilter(OrdersStatusFilter::closed);
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("closed"), width);
    page->setFilter(OrdersStatusFilter::open);
    page->board()->setView(OrdersBoardView::board);
    page->openOrderTicket(t1);
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("detail"), width);
}

} // namespace
} // namespace mesavo::ui::test
