/*
 * Drives the ticket screen as a user would and checks that an edit reaches the right order line,
 * the stock, the store and the ticket's own rows. Most tests build an order through the state,
 * open the screen, press controls by object name and then wait for the state to follow, since
 * edits finish asynchronously. Refusals are proved by comparing a full text dump of memory and
 * store taken before and after. Other tests cover events coming from the state, the Esc key, and
 * exact sizes at the limits where the layout switches. Where a dialog is involved, the screen's
 * task is started first, the dialog is operated, and the task is awaited last.
 */
#include "order_ticket_screen_fixture.h"

#include "items/add_item_flow.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "l10n/app_localizations.h"
#include "state/store/preference_store.h"
#include "ticket/production_print_preview_dialog.h"
#include "ticket/ticket_headers.h"
#include "ticket/ticket_totals_panel.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>

namespace mesavo::ui::test {
namespace {

class OrderTicketScreenTest : public OrderTicketScreenFixture {
protected:
    // Mesa 1: 2 burgers, a soda, 1 burger with a cheese.
    GenericOrderPtr tableWithLines()
    {
        // The tests address these lines by index: 0 is the two burgers, 1 the soda, 2 the burger
        // with cheese. A call takes three burgers, one soda and one cheese from stock.
        auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("1"));
        add(order, QStringLiteral("burger"), 2);
        add(order, QStringLiteral("soda"));
        add(order, QStringLiteral("burger"), 1, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
        return order;
    }
    // Turns orders, lines, products and the store's text values into one string, so that a single
    // comparison shows whether a refused edit left a trace in memory or on disk. Values of other
    // preference types are left out.
    QString memoryAndStore() const
    {
        QString out;
        for (const auto& order : state.genericOrders())
            out += QString::fromStdString(order->toJson().dump());
        for (const auto& [id, list] : state.genericOrderItems().asKeyValueRange())
            for (const auto& line : list)
                out += id + QString::fromStdString(line.toJson().dump());
        for (const auto& p : state.products())
            out += QString::fromStdString(p.toJson().dump());
        QStringList keys = store.keys();
        // Sorted so that two dumps of equal content are equal strings, whatever order the store
        // lists its keys in.
        keys.sort();
        for (const auto& key : keys)
            if (store.typeOf(key) == PreferenceType::text)
                out += key + store.getString(key).value_or(QString());
        return out;
    }
};

TEST_F(OrderTicketScreenTest, ServingTheFirstPendingLineChangesThatLineInBothLayouts)
{
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "narrow");
        auto order = tableWithLines();
        OrdersStateFacade::ServedArgs first;
        first.orderId = order->id;
        first.itemIndex = 0;
        first.served = true;
        mesavo::test::waitOrThrow(state.updateGenericOrderItemServed(first));
        open(order, desktop);
        screen->setFilter(TicketFilter::pending);
        settle();
        ASSERT_EQ(screen->content()->rowIndexes(), (QList<int>{1, 2}));
        changes = 0;
        pressInRow(1, QStringLiteral("ticket-item-served"));
        ASSERT_TRUE(waitUntil([&] { return lines(order)[1].served; }));
        EXPECT_TRUE(lines(order)[0].served);
        EXPECT_FALSE(lines(order)[2].served);
        // The served line leaves the pending filter, so {1, 2} becomes {2} once the screen has
        // reloaded.
        EXPECT_TRUE(waitUntil([&] { return screen->content()->rowIndexes() == QList<int>{2}; }));
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(OrderTicketScreenTest, RowsAreAsTallAsTheirContentWhateverTheRoomLeftBelow)
{
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "narrow");
        auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("7"));
        add(order, QStringLiteral("burger"));
        open(order, desktop);
        screen->resize(390, 760);
        settle();
        auto* row = screen->findChild<QWidget*>(QStringLiteral("ticket-item-0"));
        ASSERT_NE(row, nullptr);
        // A row whose text wraps gets its height from its width, so the plain size hint is used
        // only when the row has no such dependency. A row stretched to fill the empty space below
        // would be taller than this.
        const int wanted = row->hasHeightForWidth() ? row->heightForWidth(row->width()) : row->sizeHint().height();
        EXPECT_EQ(row->height(), wanted);
    }
}

// Runs each refused edit against the same order and expects three things: the task yields false,
// the snackbar opens with the state's message, and neither the data nor the change counter moves.
TEST_F(OrderTicketScreenTest, RefusedEditsShowTheStatesMessageAndChangeNothing)
{
    auto order = tableWithLines();
    add(order, QStringLiteral("queijo"), 1, std::nullopt, 0.5);
    open(order, true);
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>()> run;
        QString message;
    };
    // Both lines are copied before any edit. The last argument in the calls below is the line's
    // index, 0 for the burgers and 3 for the weighed cheese.
    const auto burgerLine = lines(order)[0];
    const auto weighed = lines(order)[3];
    const std::vector<Case> cases{
        {"quantity beyond stock",
         [&] { return screen->changeQuantity(burgerLine, 40, 0); },
         QStringLiteral("Estoque insuficiente para X-Burger")},
        {"weight beyond stock",
         [&]() -> QCoro::Task<bool> {
             // The task runs up to the point where it waits for the editor, and settle() lets the
             // editor appear. It can only finish after the save is pressed, so it is awaited last.
             auto task = screen->changeWeight(weighed, 0.5, 3);
             settle();
             auto* field = static_cast<QLineEdit*>(visible(QStringLiteral("weight-editor-field")));
             if (!field)
                 co_return true;
             // Selecting everything makes the typed 5 replace the weight already in the field
             // instead of being appended to it.
             field->selectAll();
             QTest::keyClicks(field, QStringLiteral("5"));
             press(QStringLiteral("weight-editor-save"));
             co_return co_await std::move(task);
         },
         QStringLiteral("Estoque insuficiente para Queijo minas")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearSnackbar();
        changes = 0;
        const QString before = memoryAndStore();
        auto task = c.run();
        EXPECT_FALSE(mesavo::test::waitOrThrow(std::move(task)));
        EXPECT_TRUE(snackbar().startsWith(c.message)) << snackbar().toStdString();
        EXPECT_EQ(memoryAndStore(), before);
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(OrderTicketScreenTest, PlusButtonGoesToTheStateAwaited)
{
    auto order = tableWithLines();
    open(order, false);
    pressInRow(0, QStringLiteral("ticket-item-plus"));
    ASSERT_TRUE(waitUntil([&] { return lines(order)[0].quantity == 3; }));
    // Ten in the catalog, less two and one from the order's burger lines, less the one just added:
    // 6 are left.
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 10 - 2 - 1 - 1);
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));

    // The last burgers sold elsewhere: plus is refused with the stock's message.
    Product burger;
    for (const auto& p : state.products())
        if (p.id == QStringLiteral("burger"))
            burger = p;
    // The product was copied after the plus, so its stock is the current 6 and the adjustment of
    // -6 brings it to exactly 0.
    mesavo::test::waitOrThrow(state.catalog().adjustStock(burger, -burger.stock));
    ASSERT_EQ(stockOf(QStringLiteral("burger")), 0);
    const QString before = memoryAndStore();
    clearSnackbar();
    pressInRow(0, QStringLiteral("ticket-item-plus"));
    EXPECT_TRUE(waitUntil([&] { return snackbar() == l10n->errorInsufficientStock(); })) << snackbar().toStdString();
    EXPECT_EQ(memoryAndStore(), before);
    // Still 1 from the first press: a refused plus does not report a change.
    EXPECT_EQ(changes, 1);
}

TEST_F(OrderTicketScreenTest, NoteLandsOnTheRowsLineAndAnUnchangedSaveStillRefreshes)
{
    auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("2"));
    add(order, QStringLiteral("burger"));
    // Two identical lines on purpose. Product and quantity cannot tell them apart, so the note
    // lands on the second one only if the row's index is carried through to the state.
    add(order, QStringLiteral("burger"));
    open(order, false);
    pressInRow(1, QStringLiteral("ticket-item-note-button"));
    static_cast<QPlainTextEdit*>(visible(QStringLiteral("note-editor-field")))->setPlainText(QStringLiteral("sem sal"));
    press(QStringLiteral("note-editor-save"));
    ASSERT_TRUE(waitUntil([&] { return lines(order)[1].note.has_value(); }));
    EXPECT_EQ(lines(order)[1].note, QStringLiteral("sem sal"));
    EXPECT_FALSE(lines(order)[0].note);
    EXPECT_EQ(order->history.last().action, OrderHistoryAction::itemNoteChanged);
    EXPECT_EQ(changes, 1);

    // The second save leaves the editor's text as it was. The screen still calls onChanged, which
    // takes the counter to 2, but the order's version must stay the same because nothing was
    // written to it.
    const int version = order->syncVersion;
    pressInRow(0, QStringLiteral("ticket-item-note-button"));
    press(QStringLiteral("note-editor-save"));
    EXPECT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(order->syncVersion, version);
}

TEST_F(OrderTicketScreenTest, AdditionsMoveStockOnceAndSurviveARestart)
{
    auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("3"));
    add(order, QStringLiteral("burger"), 3, OrderedMap<QString, int>{{QStringLiteral("cheese"), 2}});
    // Additions count per unit of the line: 3 burgers with 2 cheeses each take 6 of the 20, which
    // leaves 14.
    ASSERT_EQ(stockOf(QStringLiteral("cheese")), 14);
    open(order, false);
    // Served by a waiter while the editor is open: the mark stays.
    pressInRow(0, QStringLiteral("ticket-item-additions"));
    press(QStringLiteral("additions-editor-minus-cheese"));
    press(QStringLiteral("additions-editor-minus-cheese"));
    press(QStringLiteral("additions-editor-apply"));
    ASSERT_TRUE(waitUntil([&] { return lines(order)[0].additions.isEmpty(); }));
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 20); // 2 → 0 on quantity 3 gives back 6, once
    EXPECT_EQ(order->history.last().action, OrderHistoryAction::itemAdditionsChanged);
    EXPECT_EQ(changes, 1);

    // A second state built on the same store sees only what was saved, so it shows that both the
    // emptied additions and the returned stock were persisted.
    AppState restarted(store);
    QCoro::waitFor(restarted.initialize());
    EXPECT_TRUE(restarted.genericOrderItems().value(order->id).value(0).additions.isEmpty());
    for (const auto& p : restarted.products())
        if (p.id == QStringLiteral("cheese"))
            EXPECT_EQ(p.stock, 20);
}

TEST_F(OrderTicketScreenTest, AnEditOfALineThatMovedMeanwhileAppliesNothingAndSaysSo)
{
    auto order = tableWithLines();
    open(order, false);
    pressInRow(2, QStringLiteral("ticket-item-additions"));
    press(QStringLiteral("additions-editor-plus-cheese"));
    // A waiter removes the line before it while the editor is open.
    mesavo::test::waitOrThrow(state.removeItemFromGenericOrder(order->id, lines(order)[1]));
    // Taken after the removal, so the comparison covers only what the late apply does.
    const QString before = memoryAndStore();
    press(QStringLiteral("additions-editor-apply"));
    EXPECT_TRUE(waitUntil([&] { return snackbar() == l10n->ticketLineChangedMeanwhile(); }));
    EXPECT_EQ(memoryAndStore(), before);
    // The removal went straight to the state and the apply was turned down, so onChanged has not
    // been called at all.
    EXPECT_EQ(changes, 0);
}

TEST_F(OrderTicketScreenTest, RemovalGoesToTheStateAndLeavesTheRows)
{
    auto order = tableWithLines();
    open(order, true);
    pressInRow(1, QStringLiteral("ticket-item-remove"));
    ASSERT_TRUE(waitUntil([&] { return lines(order).size() == 2; }));
    // With the soda gone, the burger with cheese moves from index 2 to 1. Finding its cheese there
    // shows that the right line was removed.
    EXPECT_EQ(lines(order)[1].additions.value(QStringLiteral("cheese")), 1);
    // The order had taken one soda, leaving 49; removing the line gives it back.
    EXPECT_EQ(stockOf(QStringLiteral("soda")), 50);
    // The screen's own list must have been reloaded too, not just the state's.
    EXPECT_EQ(screen->controller().items().size(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(OrderTicketScreenTest, LinesAddedThroughTheSheetOrTheDesktopHook)
{
    auto order = tableWithLines();
    open(order, false);
    press(QStringLiteral("ticket-totals-add"));
    auto* sheet = qobject_cast<BottomSheet*>(visible(QStringLiteral("add-item-sheet")));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->extent());
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.85);
    auto* flow = sheet->findChild<AddItemFlow*>();
    ASSERT_TRUE(flow);
    // Presses a button by name inside the sheet's flow. isVisibleTo(flow) leaves out buttons on
    // pages that are hidden at the moment, and the last match is used. A failed assertion ends
    // only this lambda.
    const auto pressInFlow = [&](const QString& name) {
        QAbstractButton* button = nullptr;
        for (auto* b : flow->findChildren<QAbstractButton*>(name))
            if (b->isVisibleTo(flow))
                button = b;
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
        settle();
    };

    // Two sodas through the picker, the quantity sheet and its confirmation.
    pressInFlow(QStringLiteral("add-item-row-soda"));
    pressInFlow(QStringLiteral("add-item-qty-plus"));
    pressInFlow(QStringLiteral("add-item-confirm"));
    // The soda picked here becomes a fourth line at index 3 and is not merged into the soda
    // already at index 1.
    ASSERT_TRUE(waitUntil([&] { return lines(order).size() == 4; }));
    EXPECT_EQ(lines(order)[3].productId, QStringLiteral("soda"));
    EXPECT_EQ(lines(order)[3].quantity, 2);
    EXPECT_TRUE(lines(order)[3].additions.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_TRUE(waitUntil([&] { return screen->content()->rowIndexes().size() == 4; }));

    // The order is closed while the sheet is open. Whichever comes first, the ticket seeing the closing (it
    // closes the sheet) or the confirmation (the state refuses the line), no line is added and the reason
    // shown is one of those two; the sheet may be gone by the time the confirmation would be pressed.
    pressInFlow(QStringLiteral("add-item-add-another"));
    pressInFlow(QStringLiteral("add-item-row-soda"));
    // Guarded pointers, because closing the order may destroy the sheet and the flow at any moment
    // from here on; a plain pointer would be left dangling.
    QPointer<BottomSheet> openSheet(sheet);
    QPointer<AddItemFlow> openFlow(flow);
    // Closes the order object directly instead of going through the screen, which stands for a
    // closing done elsewhere.
    order->close();
    if (openFlow) {
        for (auto* b : openFlow->findChildren<QAbstractButton*>(QStringLiteral("add-item-confirm")))
            if (b->isVisibleTo(openFlow)) {
                b->click();
                // The click can take the sheet and its buttons down with it, so the loop must not
                // go on to the other pointers in the list.
                break;
            }
    }
    settle();
    const QStringList reasons{l10n->uiPedidoJaEstaFechado(), l10n->orderAddItemOrderClosed()};
    EXPECT_TRUE(waitUntil([&] { return reasons.contains(snackbar()); })) << snackbar().toStdString();
    EXPECT_EQ(lines(order).size(), 4);
    EXPECT_EQ(changes, 1);
    if (openSheet)
        openSheet->close();
    settle();
    // Opened again so that the refusal below comes from the stock and not from the closed order.
    order->reopen();

    // Stock short of the quantity: the state's refusal is shown as well.
    ItemEntryLine tooMany;
    for (const auto& p : state.products())
        if (p.id == QStringLiteral("soda"))
            tooMany.product = p;
    // Of 50 sodas, one went with the table and two through the sheet, so 47 are left and 100 is
    // refused.
    tooMany.quantity = 100;
    EXPECT_FALSE(mesavo::test::waitOrThrow(screen->addLine(tooMany)));
    EXPECT_TRUE(snackbar().startsWith(QStringLiteral("Estoque insuficiente"))) << snackbar().toStdString();
    EXPECT_EQ(lines(order).size(), 4);

    int asked = 0;
    // With a hook set, the desktop ticket hands the request over to its owner instead of opening
    // its own sheet, which the last line confirms.
    open(order, true, [&](OrderTicketScreen::Options& o) { o.onAddItemRequested = [&] { ++asked; }; });
    press(QStringLiteral("desktop-ticket-add-item"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(visible(QStringLiteral("add-item-sheet")), nullptr);
}

// The announcement names the fee stored, with the language's separator, not a rounded one.
TEST_F(OrderTicketScreenTest, ServiceFeeIsStoredAndAnnouncedAsTyped)
{
    auto order = tableWithLines();
    open(order, true);
    struct Case {
        QString typed;
        double stored;
        QString announced;
    };
    // A comma and a point are both accepted as typed, while the announcement shows a comma in
    // either case. A whole number is announced without decimals.
    for (const auto& c : {Case{QStringLiteral("12,5"), 12.5, QStringLiteral("12,5")}, Case{QStringLiteral("12.4"), 12.4, QStringLiteral("12,4")},
                          Case{QStringLiteral("10"), 10, QStringLiteral("10")}}) {
        SCOPED_TRACE(c.typed.toStdString());
        changes = 0;
        // The task stays pending while its dialog is open; after the save is pressed it can run to
        // its end, and the fee is checked only then.
        auto task = screen->editServiceFee();
        settle();
        auto* field = static_cast<QLineEdit*>(visible(QStringLiteral("service-fee-field")));
        ASSERT_TRUE(field);
        field->setText(c.typed);
        press(QStringLiteral("service-fee-save"));
        mesavo::test::waitOrThrow(std::move(task));
        EXPECT_DOUBLE_EQ(order->serviceFeePercent, c.stored);
        EXPECT_EQ(snackbar(), l10n->uiTaxaServicoAtualizada(c.announced));
        // A fee edit is announced by the snackbar but does not go through onChanged.
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(OrderTicketScreenTest, AWaitersChangeBlinksAndIsClearedAfterTheDelay)
{
    auto order = tableWithLines();
    // Long enough that a loaded machine still sees the mark before it is cleared.
    open(order, true, [](OrderTicketScreen::Options& o) { o.clearMarksAfterMs = 1500; });
    // Order events are counted from here, so those raised while the table was being filled do not
    // satisfy the wait below.
    const int heard = screen->orderEventsHeard();
    // The mark is set before the line is added, so it is already there when the add raises the
    // order event that the screen reacts to.
    state.updatesManager().markUpdate(order->id, GarcomUpdateType::itemAdded, 1, QStringLiteral("soda"));
    add(order, QStringLiteral("soda"));
    ASSERT_TRUE(waitUntil([&] { return screen->orderEventsHeard() > heard; }));
    EXPECT_TRUE(state.updatesManager().hasUpdates(order->id));
    EXPECT_EQ(screen->content()->rowIndexes().size(), 4); // reloaded
    // The limit is well above the 1500 ms delay and the default 3000 ms wait, which leaves room
    // for a slow machine.
    ASSERT_TRUE(waitUntil([&] { return !state.updatesManager().hasUpdates(order->id); }, 6000));
    // Clearing raises no order event of its own, so it never comes round again.
    const int after = screen->orderEventsHeard();
    // Keeps the event loop running for a while, so that an event caused by the clearing would have
    // time to arrive and be counted.
    QTest::qWait(400);
    settle();
    EXPECT_EQ(screen->orderEventsHeard(), after);
}

TEST_F(OrderTicketScreenTest, EscClosesTheDesktopTicketAndIsConsumedEitherWay)
{
    auto order = tableWithLines();
    for (bool withClose : {true, false}) {
        SCOPED_TRACE(withClose ? "with onClose" : "without");
        int closed = 0;
        open(order, true, [&](OrderTicketScreen::Options& o) {
            if (withClose)
                o.onClose = [&] { ++closed; };
        });
        screen->setFocus();
        // Qt sends ShortcutOverride before the key press. Accepting it claims the key for this
        // widget, so a window shortcut on Esc does not fire instead.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(screen, &override);
        EXPECT_TRUE(override.isAccepted());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(screen, &press);
        // Accepted even without onClose, so that the key does not travel on to the parent window.
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(closed, withClose ? 1 : 0);
    }
}

TEST_F(OrderTicketScreenTest, AClosedOrderOffersNoAdding)
{
    auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("9"));
    order->close(); // closing it through the state would drop an empty order
    int asked = 0;
    open(order, true, [&](OrderTicketScreen::Options& o) { o.onAddItemRequested = [&] { ++asked; }; });
    // Called directly, past any button, so it is the method itself that must refuse a closed
    // order.
    screen->openAddItem();
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(static_cast<QLabel*>(visible(QStringLiteral("order-ticket-empty-hint")))->text(),
              QStringLiteral("Este pedido está fechado."));
}

// The board's side panel is 389 or 390 wide and as low as 539: the ticket must fit it whole, with the
// summary strip only from a 540 px body, the three buttons stacked below 390 px, no label cut and at least one
// row of the list in view.
TEST_F(OrderTicketScreenTest, TheDesktopTicketFitsTheBoardsSidePanel)
{
    // Styled as the program is, and put back after, so later tests of this process see the plain style.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    const QFont savedFont = QApplication::font();
    const QPalette savedPalette = QApplication::palette();
    applyDesktopTheme(*app);
    // Runs on leaving the test in any way, including the early return of a failed ASSERT.
    const auto restoreStyle = qScopeGuard([&] {
        app->setStyleSheet(QString());
        QApplication::setFont(savedFont);
        QApplication::setPalette(savedPalette);
    });
    auto order = makeOrder(GenericOrderType::delivery, QStringLiteral("Ana Souza"));
    add(order, QStringLiteral("burger"), 2, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
    add(order, QStringLiteral("soda"));
    add(order, QStringLiteral("queijo"), 1, std::nullopt, 0.35);
    struct Case {
        QSize size;
        bool oneRow;
    };
    // The sizes straddle the 390 px width limit: at 389 the buttons are stacked, at 390 they share
    // a row. Both widths are tried at a low height and a taller one.
    for (const Case c : {Case{{389, 539}, false}, Case{{390, 540}, true}, Case{{389, 620}, false}, Case{{390, 620}, true}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        open(order, true, [](OrderTicketScreen::Options& o) { o.onToggleOrderOpen = [] {}; });
        host.resize(c.size);
        settle();
        // The host's layout has no margins, so the screen should match the window exactly. If the
        // content needs more room, the layout keeps the window from shrinking that far and the
        // sizes differ; the message then prints the minimum that was asked for.
        ASSERT_EQ(screen->size(), c.size) << screen->minimumSizeHint().width() << "x" << screen->minimumSizeHint().height();
        auto* content = screen->content();
        // Compared with the height of the content, not of the window, because the strip depends on
        // the room the body really gets.
        EXPECT_EQ(content->summaryShown(), content->height() >= OrderTicketContent::kSummaryFromHeight);

        // The desktop's compact pills, and no watermark behind its list.
        EXPECT_EQ(visible(QStringLiteral("ticket-filter-all"))->height(), 32);
        EXPECT_EQ(content->findChild<TicketWatermark*>(), nullptr);
        auto* list = content->findChild<QScrollArea*>(QStringLiteral("order-ticket-list"));
        ASSERT_TRUE(list);
        EXPECT_GE(list->viewport()->height(), row(0)->height());

        const QRect inScreen = screen->rect();
        for (auto* button : content->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(screen))
                continue;
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_TRUE(inScreen.contains(QRect(button->mapTo(screen, QPoint(0, 0)), button->size())));
            // The width a text line may take: the button's width less the icon and 8 px. The icon
            // size is subtracted whether or not the button has an icon, which makes the check
            // stricter for plain buttons.
            const int room = button->width() - button->iconSize().width() - 8;
            // A label may be broken over several lines, so each line is measured on its own.
            for (const auto& line : button->text().split(QLatin1Char('\n')))
                EXPECT_LE(button->fontMetrics().horizontalAdvance(line), room) << line.toStdString();
        }
        // On a loaded machine a late order event can rebuild the footer just now: wait for its buttons.
        ASSERT_TRUE(waitUntil([this] {
            return visible(QStringLiteral("desktop-ticket-add-item")) && visible(QStringLiteral("desktop-ticket-close-order"));
        }));
        // Looked up only after the wait, since a rebuilt footer has new buttons and earlier
        // pointers could be stale.
        auto* add = visible(QStringLiteral("desktop-ticket-add-item"));
        auto* close = visible(QStringLiteral("desktop-ticket-close-order"));
        EXPECT_EQ(add->height(), close->height());
        // The buttons count as stacked when the lower one starts at or below the bottom edge of
        // the upper one, and as one row otherwise.
        EXPECT_EQ(close->y() >= add->y() + add->height(), !c.oneRow);
        // An elided label keeps its whole text apart from what it displays; the two are equal only
        // when nothing was cut.
        for (auto* label : content->findChildren<ElidedLabel*>())
            if (label->isVisibleTo(screen))
                EXPECT_EQ(label->text(), label->fullText());
    }
}

TEST_F(OrderTicketScreenTest, ADeliveryEditFromTheTicket)
{
    auto order = makeOrder(GenericOrderType::delivery, QStringLiteral("Ana"));
    add(order, QStringLiteral("burger"));
    open(order, true);
    // The task waits for the sheet, so the address is typed and applied while it is pending.
    // Awaiting it afterwards makes sure the edit has reached the order.
    auto editing = screen->openDelivery();
    settle();
    auto* address = static_cast<QPlainTextEdit*>(visible(QStringLiteral("delivery-sheet-address")));
    ASSERT_TRUE(address);
    address->setPlainText(QStringLiteral("Rua A, 10"));
    press(QStringLiteral("delivery-sheet-apply"));
    mesavo::test::waitOrThrow(std::move(editing));
    EXPECT_EQ(order->deliveryAddress, QStringLiteral("Rua A, 10"));
}

// A payment taken in the sheet and the order closed from it: the ticket follows the state at each step.
TEST_F(OrderTicketScreenTest, APaymentCompletedInTheSheetIsFollowedByTheTicket)
{
    auto order = tableWithLines();
    open(order, true, [](OrderTicketScreen::Options& o) { o.onToggleOrderOpen = [] {}; });
    // Searches anew on each call and gives null when the dialog or the control is missing, so no
    // pointer is kept across a rebuild of the dialog.
    const auto inDialog = [&](const QString& name) -> QWidget* {
        auto* dialog = host.findChild<QDialog*>(QStringLiteral("desktop-payments-dialog"));
        return dialog ? dialog->findChild<QWidget*>(name) : nullptr;
    };
    const auto click = [&](QWidget* widget, const char* what) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // click() on a disabled button does nothing and reports nothing, so the enabled state is
        // asserted first.
        ASSERT_TRUE(button && button->isEnabled()) << what;
        button->click();
        settle();
    };

    EXPECT_NE(shown(QStringLiteral("ticket-totals-missing")), nullptr);
    press(QStringLiteral("desktop-ticket-payments"));
    ASSERT_TRUE(inDialog(QStringLiteral("desktop-payments-amount")));
    click(inDialog(QStringLiteral("desktop-payments-method-pix")), "pix");
    auto* amount = static_cast<QLineEdit*>(inDialog(QStringLiteral("desktop-payments-amount")));
    amount->setFocus();
    amount->selectAll();
    // 2 burgers at 20, a soda at 6 and a burger with a cheese at 20 + 3, in cents.
    QTest::keyClicks(amount, QString::number(qRound(screen->controller().itemsTotal() * 100)));
    settle();
    click(inDialog(QStringLiteral("desktop-payments-add")), "add");
    ASSERT_EQ(order->payments.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("ticket-row-payments")) != nullptr; }));
    // The payment covers the whole total, so the row for the missing amount disappears while the
    // payments row appears.
    EXPECT_EQ(visible(QStringLiteral("ticket-totals-missing")), nullptr);

    click(inDialog(QStringLiteral("desktop-payments-finish")), "finish");
    auto* confirm = host.findChild<QDialog*>(QStringLiteral("desktop-payments-confirm"));
    ASSERT_TRUE(confirm);
    click(confirm->findChild<QAbstractButton*>(QStringLiteral("desktop-payments-confirm-close")), "close");
    settle();
    ASSERT_TRUE(waitUntil([&] { return order->status == GenericOrderStatus::closed; }));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("desktop-ticket-reopen-order")) != nullptr; }));
    // On a closed order the add button stays in place but is disabled.
    EXPECT_FALSE(visible(QStringLiteral("desktop-ticket-add-item"))->isEnabled());
    EXPECT_GE(changes, 1);
}

// The production preview: the compact dialog at most 480 wide and 84 % of the window high, the desktop frame
// at min(window - 48, 900) x min(window - 48, 680) with the choices beside the items from a 700 px body.
TEST_F(OrderTicketScreenTest, ThePreviewTakesItsSizeFromTheWindow)
{
    auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("4"));
    for (int i = 0; i < 14; ++i) {
        std::optional<OrderedMap<QString, int>> cheese;
        // The even lines are burgers, and those at 0, 2, 4 and 6 get a cheese. That makes seven
        // burgers and seven sodas, within the stock of 10 and 50.
        if (i % 2 == 0 && i < 8)
            cheese = OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}};
        add(order, i % 2 ? QStringLiteral("soda") : QStringLiteral("burger"), 1, cheese);
    }
    const auto shownPreview = [&]() -> QDialog* {
        // A rejected preview may still be a child of the host, so only a visible one counts.
        for (auto* d : host.findChildren<QDialog*>(QStringLiteral("production-preview-dialog")))
            if (d->isVisible())
                return d;
        return nullptr;
    };
    struct Compact {
        QSize window;
        QSize dialog;
    };
    // 14 lines want more than 84 % of either window.
    for (const Compact c : {Compact{{900, 600}, {480, 504}}, Compact{{420, 700}, {388, 588}}}) {
        SCOPED_TRACE(QStringLiteral("compact in %1x%2").arg(c.window.width()).arg(c.window.height()).toStdString());
        open(order, false);
        host.resize(c.window);
        settle();
        auto task = screen->chooseProductionPrint(ProductionPrintMode::complete, {});
        settle();
        auto* dialog = shownPreview();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->size(), c.dialog);
        dialog->reject();
        // Rejecting the dialog lets the task end. It is awaited before the next pass, whose open()
        // deletes the screen the task belongs to.
        mesavo::test::waitOrThrow(std::move(task));
    }
    struct Desktop {
        QSize window;
        QSize dialog;
        bool sideBySide;
    };
    // At 1300x900 both caps apply. A 796 px window gives a 748 px frame and, less 24 px on each
    // side, a 700 px body, just enough for two columns; 795 gives 699 and the choices are no
    // longer beside the items.
    for (const Desktop c : {Desktop{{1300, 900}, {900, 680}, true}, Desktop{{796, 700}, {748, 652}, true},
                            Desktop{{795, 700}, {747, 652}, false}}) {
        SCOPED_TRACE(QStringLiteral("desktop in %1x%2").arg(c.window.width()).arg(c.window.height()).toStdString());
        open(order, true);
        host.resize(c.window);
        settle();
        auto task = screen->chooseProductionPrint(ProductionPrintMode::complete, {});
        settle();
        auto* dialog = shownPreview();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->size(), c.dialog);
        auto* body = dialog->findChild<ProductionPreviewBody*>();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->sideBySide(), c.sideBySide) << body->width();
        dialog->reject();
        mesavo::test::waitOrThrow(std::move(task));
    }
}

} // namespace
} // namespace mesavo::ui::test
