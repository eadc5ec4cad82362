/*
 * Prints orders from the page through real CUPS queues, one that captures the job and one that
 * rejects it. The capture test follows a job from the workspace command to the page's message,
 * then reads the captured PDF back as text and compares it with the expected receipt, and last
 * checks the print log. The queues must exist on the machine, which SetUp asks for first.
 */
#include "orders_page_fixture.h"

#include "core/printing/cups_queues.h"
#include "core/printing/pdf_text.h"
#include "printing/bluetooth_printer_client.h"
#include "printing/database_service.h"
#include "printing/receipt_pdf_renderer.h"

namespace mesavo::ui::test {
namespace {

// The detailed receipt of table 5 with one burger, as it comes back from the printed page.
const char* const kOrderFiveGolden = R"(       CANTINA DA ROSA
------------------------------
         PEDIDO #001
            Mesa 5
       07/03/2026 12:00
       Origem: Servidor
------------------------------
1x X-Burger           R$ 25,00
------------------------------
Subtotal:             R$ 25,00
------------------------------
       TOTAL: R$ 25,00
      A COBRAR: R$ 25,00
)";

// Ctrl+P prints the selected order in detail through the real print system.
class OrdersPagePrintTest : public OrdersPageFixture {
protected:
    void SetUp() override
    {
        mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue});
        // A skip or a fatal failure raised inside the helper ends just that helper, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        store.setString(QStringLiteral("loja_nome"), QStringLiteral("Cantina da Rosa"));
    }
    void printTo(const QString& queue)
    {
        // The queue is chosen through the environment, and the variable is held as a member so
        // that it stays set while the test prints.
        printer = std::make_unique<mesavo::test::ScopedEnv>("PRINTER", queue);
        // Gives the page a recording CUPS client that the test shares, which is how it learns the
        // id of the job sent.
        page->setPrintDependencies([this] {
            return PrintDependencies{&store, &log, cups, std::make_shared<NullBluetoothPrinterClient>(), false, nullptr};
        });
    }

    DatabaseService log{dataDir.filePath(QStringLiteral("mesavo.db"))};
    std::shared_ptr<mesavo::test::RecordingCups> cups = std::make_shared<mesavo::test::RecordingCups>();
    std::unique_ptr<mesavo::test::ScopedEnv> printer;
};

TEST_F(OrdersPagePrintTest, CtrlPPrintsTheSelectedOrder)
{
    auto order = makeOrder(QStringLiteral("5"));
    buildPage();
    printTo(mesavo::test::kCaptureQueue);
    page->openOrderTicket(order);
    workspace.dispatch(DesktopWorkspaceCommand(DesktopWorkspaceCommandType::printSelectedOrder));
    // The job passes through a real queue, so the wait is far longer than the usual three seconds.
    ASSERT_TRUE(waitUntil([&] { return !snackbar().isEmpty(); }, 20000));
    EXPECT_EQ(snackbar(), QStringLiteral("Impressão enviada."));
    // Expected to run out: during these 50 ms the progress dialog must not be seen again after the
    // success message.
    EXPECT_FALSE(waitUntil([&] { return dialog(QStringLiteral("desktop-orders-print-progress")) != nullptr
                                        && dialog(QStringLiteral("desktop-orders-print-progress"))->isVisible(); }, 50));
    ASSERT_EQ(cups->jobs().size(), 1);
    const QString file = mesavo::test::waitForCapture(cups->jobs().first().id);
    ASSERT_FALSE(file.isEmpty());
    // The text is laid out again using the character width of the 30-column receipt, the same
    // width as the lines expected above.
    const auto back = mesavo::test::readPdfFile(file, ReceiptPdfRenderer::layoutFor(30).characterWidthPoints);
    // Both sides go through the same normalizing, and the page margin is taken off the printed
    // one, so that the comparison is about the receipt's own text.
    EXPECT_EQ(mesavo::test::joined(mesavo::test::withoutMargin(mesavo::test::normalizedLines(back.text))),
              mesavo::test::joined(mesavo::test::normalizedLines(QString::fromUtf8(kOrderFiveGolden))));
    const auto rows = log.listarLogsFiltrado();
    // One print, one log row, tied to the order by its id.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].tipo, QStringLiteral("pedido_detalhado"));
    EXPECT_EQ(rows[0].referencia, order->id);
}

TEST_F(OrdersPagePrintTest, ARefusingQueueGivesTheFailureMessage)
{
    auto order = makeOrder(QStringLiteral("6"));
    buildPage();
    printTo(mesavo::test::kRejectQueue);
    // Called directly and awaited, so the failure message is already up when it returns.
    mesavo::test::waitOrThrow(page->printOrderDetailed(order));
    EXPECT_EQ(snackbar(), QStringLiteral("Falha ao imprimir. Verifique a impressora."));
}

} // namespace
} // namespace mesavo::ui::test
