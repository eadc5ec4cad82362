#include "order_ticket_screen_fixture.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "ticket/production_print_preview_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>

namespace mesavo::ui::test {
namespace {

// Grabs the ticket screen, its print menu, the production preview and the share sheet into PNGs in the
// folder MESAVO_TICKET_SCREEN_LOOK names. Skipped otherwise.
class OrderTicketScreenLook : public OrderTicketScreenFixture {
protected:
    void save(QWidget* widget, const QString& name)
    {
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    void grabDialogs(const QString& name)
    {
        settle();
        for (auto* d : host.findChildren<QDialog*>())
            if (d->isVisible()) {
                save(d, name);
                d->reject();
            }
        settle();
    }
    QString folder = qEnvironmentVariable("MESAVO_TICKET_SCREEN_LOOK");
};

TEST_F(OrderTicketScreenLook, Screens)
{
    if (folder.isEmpty())
        GTEST_SKIP() << "only grabbed on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    auto order = makeOrder(GenericOrderType::delivery, QStringLiteral("Ana Souza"));
    add(order, QStringLiteral("burger"), 2, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
    add(order, QStringLiteral("soda"), 1);
    add(order, QStringLiteral("queijo"), 1, std::nullopt, 0.35);
    mesavo::test::waitOrThrow(state.markProductionItemsSent(order->id, {lines(order)[0]}));
    auto more = lines(order)[0];
    auto three = more;
    three.quantity = 3;
    mesavo::test::waitOrThrow(state.updateGenericOrderItemQuantity(order->id, more, three, 0));

    // Desktop, as the board's side panel: 389 and 390 wide, 539 and 540 high, and with a body of 539 and 540
    // (the summary strip's threshold).
    for (const QSize size : {QSize(389, 539), QSize(390, 540), QSize(389, 615), QSize(390, 616), QSize(620, 760)}) {
        open(order, true, [](OrderTicketScreen::Options& o) { o.onToggleOrderOpen = [] {}; });
        host.layout()->removeWidget(screen);
        screen->setParent(nullptr);
        screen->resize(size);
        screen->show();
        save(screen, QStringLiteral("desktop-%1x%2").arg(size.width()).arg(size.height()));
        screen->setParent(&host);
    }
    {
        // One pizza line alone: the row is as tall as its two lines, not as the expanded row.
        auto pizzaOrder = makeOrder(GenericOrderType::mesa, QStringLiteral("7"));
        OrdersStateFacade::AddItemArgs args;
        args.orderId = pizzaOrder->id;
        args.productId = QStringLiteral("burger");
        PizzaSelection pizza;
        pizza.variationName = QStringLiteral("Grande");
        pizza.basePrice = 50;
        pizza.flavors = {PizzaFlavorSelection{QStringLiteral("f1"), QStringLiteral("Calabresa"), 1, 50}};
        args.pizzaSelection = pizza;
        mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(args));
        open(pizzaOrder, true);
        host.layout()->removeWidget(screen);
        screen->setParent(nullptr);
        screen->resize(390, 700);
        screen->show();
        save(screen, QStringLiteral("desktop-pizza-390x700"));
        screen->setParent(&host);
    }
    open(order, false);
    host.resize(420, 800);
    save(&host, QStringLiteral("narrow-420x800"));

    host.resize(900, 760);
    startDetached(screen->printOrder(), "look");
    grabDialogs(QStringLiteral("print-menu"));
    startDetached(screen->shareOrder(), "look");
    grabDialogs(QStringLiteral("share-sheet"));

    // The preview: compact, then the desktop frame with a body of 699 and of 700 px.
    startDetached(screen->chooseProductionPrint(ProductionPrintMode::separated, {}), "look");
    grabDialogs(QStringLiteral("preview-compact"));
    for (const int bodyWidth : {699, 700}) {
        open(order, true);
        // The frame's body has 24 px each side inside min(window - 48, 900).
        host.resize(bodyWidth + 48 + 48, 760);
        settle();
        startDetached(screen->chooseProductionPrint(ProductionPrintMode::separated, {}), "look");
        settle();
        if (auto* body = host.findChild<ProductionPreviewBody*>())
            save(body, QStringLiteral("preview-body-%1").arg(body->width()));
        grabDialogs(QStringLiteral("preview-desktop-%1").arg(bodyWidth));
    }
}

} // namespace
} // namespace mesavo::ui::test
