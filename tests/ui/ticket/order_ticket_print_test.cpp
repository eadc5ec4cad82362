/*
 * Prints order tickets from the ticket screen through CUPS, using one queue that accepts jobs and
 * one that refuses them. The fixture gives the screen its own recording CUPS object and log
 * database, so a test can count accepted jobs and read the log rows. Production prints go through
 * a preview dialog and, when they succeed, mark the printed lines as sent; receipts print
 * directly. The tests check the jobs, the message shown to the user and the sent marks together.
 */
#include "order_ticket_screen_fixture.h"

#include "core/printing/cups_queues.h"
#include "l10n/app_localizations.h"
#include "printing/bluetooth_printer_client.h"
#include "printing/database_service.h"
#include "printing/production_printer_settings_repository.h"
#include "ticket/production_print_preview_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

// The ticket printing through the real print system: the desktop's printer is the capture queue.
class OrderTicketPrintTest : public OrderTicketScreenFixture {
protected:
    void SetUp() override
    {
        mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue});
        // A skip or fatal failure inside the helper returns only from the helper, so it is checked
        // here before the settings are written.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The first value is the default queue and the map holds exceptions by sector. Left empty,
        // it sends kitchen and beverages to the same queue.
        ProductionPrinterSettingsRepository(store).save({mesavo::test::kCaptureQueue, {}});
    }
    // Replaces only what the screen prints with. The function captures the fixture and passes on
    // its cups object, so jobs sent by the screen are the ones acceptedOn counts.
    OrderTicketScreen* openPrinting(const GenericOrderPtr& order, bool desktop = false)
    {
        return open(order, desktop, [this](OrderTicketScreen::Options& o) {
            o.printDependencies = [this] {
                return PrintDependencies{&store, &log, cups, std::make_shared<NullBluetoothPrinterClient>(), false, nullptr};
            };
        });
    }
    // Mesa 7: 2 burgers (kitchen) and a soda (beverages).
    GenericOrderPtr kitchenAndDrinks()
    {
        auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("7"));
        add(order, QStringLiteral("burger"), 2);
        add(order, QStringLiteral("soda"));
        return order;
    }
    // Skips hidden dialogs, since a preview closed earlier may still be a child of the host.
    QDialog* preview() const
    {
        for (auto* d : host.findChildren<QDialog*>(QStringLiteral("production-preview-dialog")))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Opens the preview, picks the choice and prints; waits for the message.
    void printProduction(ProductionPrintMode mode, const QString& sectorId = {}, bool full = false)
    {
        // Clears the old message, so the text a test reads afterwards belongs to this print.
        clearSnackbar();
        // The task stays pending while the preview is open, so it must not be waited on before the
        // print button is pressed.
        auto task = screen->chooseProductionPrint(mode, sectorId);
        settle();
        ASSERT_TRUE(preview());
        if (full)
            press(QStringLiteral("production-preview-full"));
        press(QStringLiteral("production-preview-print"));
        mesavo::test::waitOrThrow(std::move(task));
    }
    // Sorted, so tests compare which kinds were logged without depending on the order of the rows.
    QStringList logTypes()
    {
        QStringList types;
        for (const auto& row : log.listarLogsFiltrado())
            types.append(row.tipo);
        types.sort();
        return types;
    }
    // Counts the jobs since the test began, so a test that prints several times compares the
    // number before and after.
    int acceptedOn(const QString& queue) { return int(cups->jobsOn(queue).size()); }

    DatabaseService log{dataDir.filePath(QStringLiteral("mesavo.db"))};
    std::shared_ptr<mesavo::test::RecordingCups> cups = std::make_shared<mesavo::test::RecordingCups>();
    // CUPS takes the default destination from PRINTER, so the machine's own default printer plays
    // no part.
    mesavo::test::ScopedEnv printer{"PRINTER", mesavo::test::kCaptureQueue};
};

TEST_F(OrderTicketPrintTest, TheMenuOffersTheSectorsWithUnservedItems)
{
    auto order = kitchenAndDrinks();
    openPrinting(order);
    auto printing = screen->printOrder();
    // Unlike the production preview, this task ends while the menu is still open, so the entries
    // can be checked after the wait.
    mesavo::test::waitOrThrow(std::move(printing));
    EXPECT_TRUE(visible(QStringLiteral("ticket-print-sector-kitchen")));
    EXPECT_TRUE(visible(QStringLiteral("ticket-print-sector-beverages")));
    // The general kitchen entry is missing while that sector has unserved items and its own entry
    // is shown.
    EXPECT_FALSE(visible(QStringLiteral("ticket-print-kitchen")));
    EXPECT_FALSE(visible(QStringLiteral("ticket-print-delivery")));
    for (auto* d : host.findChildren<QDialog*>(QStringLiteral("ticket-print-menu")))
        d->reject();
    settle();

    // Serves both lines, the burgers and the soda, so no sector has anything left to offer.
    for (int i : {0, 1}) {
        OrdersStateFacade::ServedArgs served;
        served.orderId = order->id;
        served.itemIndex = i;
        served.served = true;
        mesavo::test::waitOrThrow(state.updateGenericOrderItemServed(served));
    }
    auto delivery = makeOrder(GenericOrderType::delivery, QStringLiteral("Rui"));
    add(delivery, QStringLiteral("burger"));
    struct Case {
        GenericOrderPtr order;
        QStringList shown;
        QStringList hidden;
    };
    // The served table order falls back to the general kitchen and beverages entries. The delivery
    // order has one unserved burger, so it gets the kitchen sector entry and the delivery receipt,
    // but nothing for beverages.
    for (const auto& c : {Case{order, {QStringLiteral("ticket-print-beverages"), QStringLiteral("ticket-print-kitchen")},
                               {QStringLiteral("ticket-print-delivery")}},
                          Case{delivery, {QStringLiteral("ticket-print-delivery"), QStringLiteral("ticket-print-sector-kitchen")},
                               {QStringLiteral("ticket-print-beverages")}}}) {
        openPrinting(c.order);
        mesavo::test::waitOrThrow(screen->printOrder());
        for (const auto& name : c.shown)
            EXPECT_TRUE(visible(name)) << name.toStdString();
        for (const auto& name : c.hidden)
            EXPECT_FALSE(visible(name)) << name.toStdString();
        // The menu does not close by itself; left open, its entries would still be visible when
        // the next order is checked.
        for (auto* d : host.findChildren<QDialog*>(QStringLiteral("ticket-print-menu")))
            d->reject();
        settle();
    }
}

TEST_F(OrderTicketPrintTest, ProductionPrintsLandInTheQueueAndMarkWhatPrinted)
{
    auto order = kitchenAndDrinks();
    openPrinting(order);
    struct Case {
        const char* name;
        ProductionPrintMode mode;
        QString sector;
        int jobs;
    };
    // A complete print puts both sectors into one job, separated makes one job each for kitchen
    // and beverages, and the sector mode prints beverages alone.
    for (const auto& c : {Case{"complete", ProductionPrintMode::complete, {}, 1},
                          Case{"by sector", ProductionPrintMode::separated, {}, 2},
                          Case{"one sector", ProductionPrintMode::sector, QStringLiteral("beverages"), 1}}) {
        SCOPED_TRACE(c.name);
        // Each print starts from nothing sent.
        auto fresh = kitchenAndDrinks();
        openPrinting(fresh);
        const int before = acceptedOn(mesavo::test::kCaptureQueue);
        printProduction(c.mode, c.sector);
        EXPECT_EQ(snackbar(), l10n->printProductionSuccess());
        EXPECT_EQ(acceptedOn(mesavo::test::kCaptureQueue) - before, c.jobs);
        const auto stored = lines(fresh);
        EXPECT_EQ(stored[0].productionSentQuantity.has_value(), c.mode != ProductionPrintMode::sector);
        EXPECT_TRUE(stored[1].productionSentQuantity.has_value());
    }
    // The two rows come from the separated print and the single sector print; the complete print
    // is not logged under beverages.
    EXPECT_EQ(logTypes().count(QStringLiteral("pedido_producao_beverages")), 2);

    // A full reprint sends again and marks nothing new.
    auto reprinted = kitchenAndDrinks();
    openPrinting(reprinted);
    // Neither line had been sent before, so marks left by the full choice would show here.
    printProduction(ProductionPrintMode::complete, {}, true);
    EXPECT_EQ(snackbar(), l10n->printProductionSuccess());
    EXPECT_FALSE(lines(reprinted)[0].productionSentQuantity);
    EXPECT_FALSE(lines(reprinted)[1].productionSentQuantity);
}

TEST_F(OrderTicketPrintTest, ARefusingBeveragesPrinterGivesThePartialTextAndMarksOnlyTheKitchen)
{
    // Only beverages gets its own queue, the refusing one; the kitchen has no entry and uses the
    // default.
    ProductionPrinterSettingsRepository(store).save({mesavo::test::kCaptureQueue, {{"beverages", mesavo::test::kRejectQueue}}});
    auto order = kitchenAndDrinks();
    openPrinting(order);
    printProduction(ProductionPrintMode::separated);
    // The message names the sectors that printed and those that failed, so the user knows which
    // ticket to print again.
    EXPECT_EQ(snackbar(), l10n->printProductionPartial() + QStringLiteral("\nImpressas: Cozinha. Falharam: Bebidas."));
    // The mark holds the printed quantity, 2 burgers. The soda stays unmarked and so remains
    // pending for the next print.
    EXPECT_EQ(lines(order)[0].productionSentQuantity, 2);
    EXPECT_FALSE(lines(order)[1].productionSentQuantity);
}

TEST_F(OrderTicketPrintTest, DetailedAndDeliveryReceiptsLandInTheQueue)
{
    auto order = makeOrder(GenericOrderType::delivery, QStringLiteral("Rui"));
    add(order, QStringLiteral("burger"));
    openPrinting(order, true);
    mesavo::test::waitOrThrow(screen->printDetailed());
    EXPECT_EQ(snackbar(), QStringLiteral("Impressão enviada."));
    // The progress display must be gone by the time the task has finished.
    EXPECT_FALSE(visible(QStringLiteral("ticket-print-progress")));
    mesavo::test::waitOrThrow(screen->printDeliveryReceipt());
    EXPECT_EQ(snackbar(), l10n->uiComprovanteEntregaImpressoSucesso());
    EXPECT_EQ(acceptedOn(mesavo::test::kCaptureQueue), 2);
    // The sorting in logTypes puts the delivery receipt first, although it was printed second.
    EXPECT_EQ(logTypes(), (QStringList{QStringLiteral("delivery_receipt"), QStringLiteral("pedido_detalhado")}));

    // Both the environment and the saved settings are pointed at the refusing queue, so the
    // accepting one is not reached through either of them.
    mesavo::test::ScopedEnv refusing("PRINTER", mesavo::test::kRejectQueue);
    ProductionPrinterSettingsRepository(store).save({mesavo::test::kRejectQueue, {}});
    mesavo::test::waitOrThrow(screen->printDetailed());
    EXPECT_EQ(snackbar(), QStringLiteral("Falha ao imprimir. Verifique a impressora."));
}

TEST_F(OrderTicketPrintTest, PreviewEmptyWhenAllIsServedAndRefreshedWhenAWaiterAddsALine)
{
    auto order = kitchenAndDrinks();
    openPrinting(order);
    // Everything sent: pending shows nothing, the full choice lists every unserved item.
    mesavo::test::waitOrThrow(state.markProductionItemsSent(order->id, lines(order)));
    auto task = screen->chooseProductionPrint(ProductionPrintMode::complete, {});
    settle();
    auto* dialog = preview();
    ASSERT_TRUE(dialog);
    auto* content = dialog->findChild<ProductionPrintPreview*>();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->snapshot().isEmpty());
    EXPECT_FALSE(content->printButton()->isEnabled());
    EXPECT_EQ(static_cast<QLabel*>(visible(QStringLiteral("production-preview-empty")))->text(),
              l10n->productionPreviewEmptyPending());
    press(QStringLiteral("production-preview-full"));
    // Being sent does not matter to the full choice: burgers and soda are unserved, so both are
    // listed.
    EXPECT_EQ(content->snapshot().tickets.value(0).items.size(), 2);

    // Closing the dialog is what ends the task; waiting first would block.
    preview()->reject();
    mesavo::test::waitOrThrow(std::move(task));

    // A waiter adds a line meanwhile: the first press shows it instead of printing.
    auto fresh = kitchenAndDrinks();
    openPrinting(fresh);
    auto printing = screen->chooseProductionPrint(ProductionPrintMode::complete, {});
    settle();
    // Fetched again from the new dialog, because the earlier pointer belongs to the preview that
    // was rejected.
    content = preview()->findChild<ProductionPrintPreview*>();
    EXPECT_EQ(content->snapshot().tickets.value(0).items.size(), 2);
    // Added straight to the order while the preview still shows two items, so the snapshot on
    // screen is now out of date.
    add(fresh, QStringLiteral("bacon"));
    const int before = acceptedOn(mesavo::test::kCaptureQueue);
    press(QStringLiteral("production-preview-print"));
    // The first press takes over the new line, going from 2 to 3 items, and sends nothing. The
    // second press finds the snapshot up to date and prints one job.
    EXPECT_TRUE(content->changedNotice());
    EXPECT_EQ(static_cast<QLabel*>(visible(QStringLiteral("production-preview-changed")))->text(), l10n->productionPreviewUpdated());
    EXPECT_EQ(content->snapshot().tickets.value(0).items.size(), 3);
    EXPECT_EQ(acceptedOn(mesavo::test::kCaptureQueue), before);
    press(QStringLiteral("production-preview-print"));
    mesavo::test::waitOrThrow(std::move(printing));
    EXPECT_EQ(acceptedOn(mesavo::test::kCaptureQueue) - before, 1);
    // The added bacon is marked too, so the marks follow the refreshed snapshot and not the one
    // shown at opening.
    EXPECT_TRUE(lines(fresh)[2].productionSentQuantity);

    // All served: the empty preview, nothing to print.
    openPrinting(order);
    // This order's lines were marked as sent above; now they are served as well, which also takes
    // them out of the full choice.
    for (int i = 0; i < int(lines(order).size()); ++i) {
        OrdersStateFacade::ServedArgs served;
        served.orderId = order->id;
        served.itemIndex = i;
        served.served = true;
        mesavo::test::waitOrThrow(state.updateGenericOrderItemServed(served));
    }
    auto again = screen->chooseProductionPrint(ProductionPrintMode::separated, {});
    settle();
    ASSERT_TRUE(preview());
    auto* second = preview()->findChild<ProductionPrintPreview*>();
    // Switching to the full choice shows that served items are left out there too, and the empty
    // text differs from the pending one.
    press(QStringLiteral("production-preview-full"));
    EXPECT_TRUE(second->snapshot().isEmpty());
    EXPECT_EQ(static_cast<QLabel*>(visible(QStringLiteral("production-preview-empty")))->text(), l10n->productionPreviewEmptyFull());
    EXPECT_FALSE(second->printButton()->isEnabled());
    preview()->reject();
    mesavo::test::waitOrThrow(std::move(again));
}

} // namespace
} // namespace mesavo::ui::test
