/*
 * Renders the ticket's widgets with fixed sample data and writes each as a PNG for a person to
 * look at; nothing is asserted. The single test goes from totals panels through item rows, badges,
 * headers and whole bodies to the dialogs, reusing one state and one host window. Widgets pass
 * through fit() or a fixed resize and then save(), while dialogs are started as detached
 * coroutines and grabbed while they wait for an answer. Later parts build on earlier ones: the
 * rows' items also fill the bodies and the editors.
 */
#include "ticket_fixture.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "ticket/additions_edit_service.h"
#include "ticket/delivery_sheet.h"
#include "ticket/item_weight_editor.h"
#include "ticket/note_edit_service.h"
#include "ticket/order_ticket_content.h"
#include "ticket/service_fee_dialog.h"
#include "ticket/ticket_headers.h"
#include "ticket/ticket_item_tile.h"
#include "ticket/ticket_totals_panel.h"
#include "ticket/update_badge.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

namespace mesavo::ui::test {
namespace {

// Grabs every ticket part into PNGs in the folder MESAVO_TICKET_LOOK names, to be looked at. Skipped
// otherwise.
class TicketLook : public TicketFixture {
protected:
    // Pending layout and paint work is settled before the grab, so the picture shows the final
    // state. The folder must already exist, since saving a pixmap does not create directories.
    void save(QWidget* widget, const QString& name)
    {
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    // Sized once shown, when the style sheets have given the parts their real sizes.
    void fit(QWidget* widget, int width)
    {
        // The height of 10 is only a placeholder. The widget has to be shown and settled before
        // its size hint is asked for, or the hint would be taken before the style sheets apply.
        widget->resize(width, 10);
        widget->show();
        settle();
        widget->resize(width, widget->sizeHint().height());
    }
    QString folder = qEnvironmentVariable("MESAVO_TICKET_LOOK");
};

TEST_F(TicketLook, Parts)
{
    // Comes before the theme is applied, so an ordinary run leaves the application's look as it
    // was.
    if (folder.isEmpty())
        GTEST_SKIP() << "only grabbed on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    const auto money = AppCurrency::formatOf(state);

    // The figures agree with each other: 100 of items, less 5 discount, plus 10 service fee (10
    // percent of 100) and 8 delivery, makes 113. With 40.5 paid, part of it is still owed.
    TicketTotalsData data;
    data.itemsTotal = 100;
    data.discount = 5;
    data.serviceFeePercent = 10;
    data.serviceFeeValue = 10;
    data.deliveryFee = 8;
    data.grandTotal = 113;
    data.paymentsTotal = 40.5;
    data.change = 0;
    data.orderType = GenericOrderType::delivery;
    data.onOpenPayments = [] {};
    data.onAddItem = [] {};
    data.onEditDelivery = [] {};
    data.onShare = [] {};
    data.onPrint = [] {};
    data.onToggleOrderOpen = [] {};
    data.onToggleDetails = [] {};
    data.itemCount = 3;
    for (const bool expanded : {false, true}) {
        // One pixel on either side of the width at which the narrow bar's buttons change between
        // icon only and icon with label.
        for (const int width : {299, 300}) {
            data.desktop = false;
            data.detailsExpanded = expanded;
            // A new panel for each picture, so nothing carries over from the previous width or
            // expansion.
            TicketTotalsPanel panel(*l10n, money, data, &host);
            fit(&panel, width);
            save(&panel, QStringLiteral("totals-narrow-%1-%2").arg(width).arg(expanded ? "open" : "closed"));
        }
    }
    for (const auto status : {GenericOrderStatus::open, GenericOrderStatus::closed}) {
        // The two widths lie on either side of the point where the desktop buttons move onto one
        // row.
        for (const int width : {389, 390}) {
            data.desktop = true;
            data.detailsExpanded = true;
            data.orderStatus = status;
            // An empty function is how the panel learns that nothing can be added, so the closed
            // order is drawn with its add button disabled.
            data.onAddItem = status == GenericOrderStatus::open ? std::function<void()>([] {}) : std::function<void()>();
            TicketTotalsPanel panel(*l10n, money, data, &host);
            fit(&panel, width);
            save(&panel, QStringLiteral("totals-desktop-%1-%2").arg(width).arg(status == GenericOrderStatus::open ? "open" : "closed"));
        }
    }

    auto order = makeTableOrder(QStringLiteral("5"));
    order->orderNumber = 7;
    // Four kinds of line, addressed by index below: 0 has additions and a note, 1 is served, 2 is
    // sold by weight and 3 is a pizza.
    QList<GenericOrderItem> items;
    {
        GenericOrderItem a;
        a.productId = QStringLiteral("burger");
        a.unitPrice = 25;
        a.quantity = 2;
        a.additions.insert(QStringLiteral("cheese"), 2);
        a.additionPrices.insert(QStringLiteral("cheese"), 3);
        a.note = QStringLiteral("Sem cebola; bem passado");
        GenericOrderItem b;
        b.productId = QStringLiteral("soda");
        b.unitPrice = 6;
        b.served = true;
        GenericOrderItem c;
        c.productId = QStringLiteral("queijo");
        c.saleMode = ProductSaleMode::weight;
        c.unitPrice = 80;
        // At 80 per kilogram, 0.35 kg comes to 28.
        c.weightKg = 0.35;
        GenericOrderItem d;
        d.productId = QStringLiteral("burger");
        d.unitPrice = 50;
        PizzaSelection pizza;
        pizza.variationName = QStringLiteral("Grande");
        pizza.basePrice = 50;
        pizza.flavors = {PizzaFlavorSelection{QStringLiteral("f1"), QStringLiteral("Calabresa"), 1, 50}};
        d.pizzaSelection = pizza;
        items = {a, b, c, d};
    }
    // Marked before the tiles are built and only for index 0, so the collapsed, expanded and
    // read-only pictures carry the mark while the other rows do not.
    state.updatesManager().markUpdate(order->id, GarcomUpdateType::quantityUp, 0, QStringLiteral("burger"));
    const auto expandedSet = std::make_shared<QSet<int>>(QSet<int>{2});
    for (const auto& [name, index, readOnly, expanded] :
         {std::tuple{"row-collapsed", 0, false, false}, std::tuple{"row-expanded", 0, false, true},
          std::tuple{"row-served", 1, false, true}, std::tuple{"row-readonly", 0, true, true},
          std::tuple{"row-weighed", 2, false, true}, std::tuple{"row-pizza", 3, false, false}}) {
        // The tile takes its expansion from whether this set holds its index. Each tile gets its
        // own set, so expanding one picture's row cannot affect the next.
        auto set = std::make_shared<QSet<int>>();
        if (expanded)
            set->insert(index);
        TicketItemTile tile(scope, order->id, items[index], index, set, {}, readOnly, &host);
        fit(&tile, 560);
        save(&tile, QString::fromLatin1(name));
        // The pizza row is taken a second time at 400 wide. Its text may wrap there, so the height
        // is asked for that width when the layout supports it, and from the size hint otherwise.
        if (index == 3) {
            tile.resize(400, tile.hasHeightForWidth() ? tile.heightForWidth(400) : tile.sizeHint().height());
            settle();
            save(&tile, QStringLiteral("row-pizza-400"));
        }
    }

    // Relies on the update kinds being numbered from 0 without gaps. Each kind gets an id of its
    // own, so the marks do not mix.
    for (int kind = 0; kind < kGarcomUpdateTypeCount; ++kind) {
        const QString id = QStringLiteral("badge-%1").arg(kind);
        state.updatesManager().markUpdate(id, static_cast<GarcomUpdateType>(kind));
        UpdateBadge badge(state, *l10n, id, &host);
        badge.show();
        save(&badge, id);
    }
    // Two different kinds on one id, to show what the badge makes of a mixture.
    state.updatesManager().markUpdate(QStringLiteral("badge-mixed"), GarcomUpdateType::itemAdded);
    state.updatesManager().markUpdate(QStringLiteral("badge-mixed"), GarcomUpdateType::noteChanged);
    {
        UpdateBadge badge(state, *l10n, QStringLiteral("badge-mixed"), &host);
        badge.show();
        save(&badge, QStringLiteral("badge-mixed"));
    }

    TicketHeaderActions actions;
    actions.onClose = [] {};
    actions.onPrint = [] {};
    actions.onShare = [] {};
    actions.onHistory = [] {};
    actions.onEditServiceFee = [] {};
    {
        // Both headers get the same order and actions, so the two pictures differ only by layout
        // and width.
        DesktopOrderTicketHeader header(*l10n, *order, actions, false, &host);
        header.resize(760, 76);
        header.show();
        save(&header, QStringLiteral("header-desktop"));
        OrderTicketAppBar bar(*l10n, *order, actions, &host);
        bar.resize(420, 76);
        bar.show();
        save(&bar, QStringLiteral("header-narrow"));
    }

    // The heights of 720 and 500 lie on either side of the 540 from which the desktop body shows
    // its summary.
    for (const auto& [desktop, height] : {std::pair{true, 720}, std::pair{true, 500}, std::pair{false, 720}}) {
        OrderTicketContent::Inputs inputs;
        inputs.order = order;
        inputs.desktop = desktop;
        // Filtered with all, so the four lines keep their original indexes and the count below
        // matches them.
        inputs.lines = ticketFilteredLines(items, TicketFilter::all);
        inputs.orderLineCount = int(items.size());
        inputs.grandTotal = 133;
        inputs.itemsTotal = 133;
        inputs.onAddItem = [] {};
        inputs.onOpenPayments = [] {};
        inputs.onToggleOrderOpen = [] {};
        inputs.detailsExpanded = desktop;
        OrderTicketContent body(scope, inputs, &host);
        body.resize(desktop ? 620 : 420, height);
        body.show();
        save(&body, QStringLiteral("body-%1-%2").arg(desktop ? "desktop" : "narrow").arg(height));
    }

    host.resize(900, 800);
    // Saves the dialog that is open now and then rejects it. Rejecting lets the waiting coroutine
    // finish, and only visible dialogs are taken, so an earlier one still owned by the host is not
    // grabbed again.
    const auto grabDialog = [&](const QString& name) {
        settle();
        for (auto* d : host.findChildren<QDialog*>())
            if (d->isVisible()) {
                save(d, name);
                d->reject();
            }
        settle();
    };
    // The dialog's task ends only when it is answered, so waiting for it here would block before
    // the grab. The wrapper takes the task as a parameter by value, which keeps it alive in the
    // coroutine's own frame; a capture would die with the temporary lambda.
    startDetached([](QCoro::Task<std::optional<double>> t) -> QCoro::Task<> { co_await std::move(t); }(
                      ServiceFeeDialog::ask(&host, *l10n, 10)),
                  "look");
    grabDialog(QStringLiteral("service-fee"));
    startDetached([](QCoro::Task<std::optional<double>> t) -> QCoro::Task<> { co_await std::move(t); }(
                      ItemWeightEditorService::open(&host, *l10n, QStringLiteral("Queijo minas"), 0.75)),
                  "look");
    grabDialog(QStringLiteral("weight-editor"));
    Product burger = state.products().first();
    // Changes a local copy only; the product held by the state keeps its own quick notes.
    burger.quickNotes = {QStringLiteral("Sem cebola"), QStringLiteral("Bem passado"), QStringLiteral("Sem sal")};
    startDetached([](QCoro::Task<std::optional<GenericOrderItem>> t) -> QCoro::Task<> { co_await std::move(t); }(
                      NoteEditService::open(&host, *l10n, burger, items[0])),
                  "look");
    grabDialog(QStringLiteral("note-editor"));
    auto products = state.products();
    // Gives the burger a category to draw additions from. The changed list has to be injected into
    // the state before the editor opens, because the editor is handed the state as well as the
    // product.
    for (auto& p : products) {
        if (p.id == QStringLiteral("burger"))
            p.additionalCategoryIds = {QStringLiteral("cat_food")};
    }
    state.injectTemporaryProducts(products);
    state.setEnableStockControl(true);
    startDetached([](QCoro::Task<std::optional<GenericOrderItem>> t) -> QCoro::Task<> { co_await std::move(t); }(
                      AdditionsEditService::open(&host, state, *l10n, products.first(), items[0])),
                  "look");
    grabDialog(QStringLiteral("additions-editor"));

    OrdersStateFacade::CreateOrderArgs args;
    args.type = GenericOrderType::delivery;
    args.label = QStringLiteral("Rua A");
    const auto delivery = state.createGenericOrderFromGarcom(args);
    // Saved before the sheet is opened, since the sheet receives the state's courier list; the id
    // is the one the delivery edit refers to.
    state.saveDeliveryCourier(DeliveryCourier{QStringLiteral("c1"), QStringLiteral("João"), QString(), 6, QString(), true});
    DeliveryEdit edit;
    // The customer pays 5 while the courier costs 8, so the card is drawn with a cost above the
    // fee.
    edit.deliveryFee = 5;
    edit.courierCost = 8;
    edit.courierId = QStringLiteral("c1");
    edit.courierName = QStringLiteral("João");
    edit.deliveryAddress = QStringLiteral("Rua A, 10 - Centro");
    mesavo::test::waitOrThrow(state.updateGenericOrderDelivery(delivery->id, edit));
    {
        DeliveryCourierCard card(*l10n, money, *delivery, [] {}, &host);
        fit(&card, 520);
        save(&card, QStringLiteral("courier-card"));
    }
    // Stands in for the courier form and answers as if the user had given no courier.
    scope.services.courierForm = [](QWidget*) -> QCoro::Task<std::optional<DeliveryCourier>> { co_return std::nullopt; };
    startDetached([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                      DeliverySheet::open(&host, scope, DeliverySheet::Inputs{delivery, {}, state.deliveryCouriers(), false})),
                  "look");
    grabDialog(QStringLiteral("delivery-sheet"));
}

} // namespace
} // namespace mesavo::ui::test
