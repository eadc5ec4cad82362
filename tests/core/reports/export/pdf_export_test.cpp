/*
 * Renders the PDF documents and reads their text back, to check wording, amounts, page breaks and
 * page numbers. The exports go through a service and leave their file in a RecordingHandOff, from
 * which handedOver() takes the newest one, while the static build functions return the bytes
 * directly. Text is compared after flat() has collapsed its blanks; that also removes the form
 * feeds between pages, so tests that look at single pages split the text first. Logos are checked
 * on the display list of the layout instead, because they leave no text behind. A fixed clock and
 * a pt_BR locale keep dates and amounts the same on each run.
 */
#include "recording_hand_off.h"

#include "core/printing/pdf_text.h"
#include "models/clock.h"
#include "reports/export/export_documents.h"
#include "reports/export/export_formats.h"
#include "reports/export/export_service.h"
#include "reports/export/pdf/pdf_layout.h"
#include "l10n/app_localizations_lookup.h"
#include "state/store/preference_store.h"

#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace mesavo {
namespace {

using namespace reports;
using namespace reports::exports;

// Hour and minute default to midnight, so a bare date is the start of that day.
LocalDateTime stamp(int y, int mo, int d, int h = 0, int mi = 0) { return LocalDateTime::fromParts(y, mo, d, h, mi); }

// Words of the read-back text, blanks collapsed: layout spacing is not what these tests pin.
QString flat(const QString& text) { return QString(text).replace(QRegularExpression("\\s+"), QStringLiteral(" ")); }

// The store keeps its file in dir and is declared after it, so it is destroyed first. The clock
// stands at 18:30 on 5 March 2026, the moment the documents print as their time of generation.
class PdfExportTest : public ::testing::Test {
protected:
    test::TempDataDir dir;
    test::ScopedLocale locale{QStringLiteral("pt_BR")};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    test::RecordingHandOff handOff;
    ScopedManualClock clock{stamp(2026, 3, 5, 18, 30)};

    // Takes the first file of the newest request, or empty bytes when nothing was saved, so a
    // failed export shows up as an unreadable PDF and not as an access outside the list.
    QByteArray handedOver() const { return handOff.saved.isEmpty() ? QByteArray() : handOff.saved.last().files.at(0).bytes; }

    // The quantity is i and the revenue ten times i, so a row can be recognised by its number,
    // such as 60 un for the last of sixty.
    static ProductPerformance product(int i)
    {
        return ProductPerformance{QString::number(i), QStringLiteral("Produto %1").arg(i), QStringLiteral("Categoria"),
                                  double(i), ProductSaleMode::unit, 10.0 * i, 1.0};
    }
    // Builds a waiter's performance whose totals, daily totals and order details agree, as the
    // document prints all three. Each order has the same total and a commission of 10 percent.
    // With 18 orders of 85 that makes 1530 in revenue and 153 in commission, or 6 orders, 510 and
    // 51 for each of three days.
    static WaiterCommissionPerformance waiter(int orders, double total)
    {
        WaiterCommissionPerformance p;
        p.memberId = QStringLiteral("m1");
        p.name = QStringLiteral("Ana Paula");
        p.commissionPercent = 10;
        QList<WaiterCommissionOrderDetailPtr> all;
        std::map<LocalDateTime, QList<WaiterCommissionOrderDetailPtr>> byDay;
        for (int i = 0; i < orders; ++i) {
            auto d = std::make_shared<WaiterCommissionOrderDetail>();
            d->orderId = QString::number(i);
            d->orderNumber = i + 1;
            d->orderType = QStringLiteral("mesa");
            d->label = QString::number(i % 9 + 1);
            // The orders rotate over 1, 2 and 3 March, so three orders are enough to fill three
            // days.
            d->createdAt = stamp(2026, 3, 1 + i % 3, 12);
            d->closedAt = stamp(2026, 3, 1 + i % 3, 13);
            d->openedBy = QStringLiteral("Ana");
            d->closedBy = QStringLiteral("Caixa");
            d->orderTotal = total;
            d->commissionPercent = 10;
            d->commission = total / 10;
            // Only the first order is estimated, which marks the whole performance and 1 March,
            // but not the other two days.
            d->isEstimated = i == 0;
            d->items = {{QStringLiteral("Pizza"), QStringLiteral("2x"), total, {{QStringLiteral("Borda"), 2, 6}}}};
            all.append(d);
            p.ordersCount += 1;
            p.revenue += total;
            p.commission += total / 10;
            // Once set, the flag has to stay set, whatever the later orders say.
            p.hasEstimatedCommission = p.hasEstimatedCommission || d->isEstimated;
            const LocalDateTime day = d->closedAt.startOfDay();
            // The daily totals are a plain list in order of first appearance, so the day is found
            // by searching it.
            auto it = std::find_if(p.dailyTotals.begin(), p.dailyTotals.end(), [&](const auto& e) { return e.first == day; });
            if (it == p.dailyTotals.end()) {
                p.dailyTotals.append({day, WaiterCommissionDailyTotal{}});
                // Appending can move the list's storage, so the iterator is taken again from the
                // new end.
                it = p.dailyTotals.end() - 1;
            }
            it->second.ordersCount += 1;
            it->second.revenue += total;
            it->second.commission += total / 10;
            it->second.hasEstimatedCommission = it->second.hasEstimatedCommission || d->isEstimated;
            byDay[day].append(d);
        }
        p.orders = WaiterCommissionOrders(all);
        // The orders of a day are attached only now, because each list has to be complete first.
        // Inside this loop total means the day's totals and hides the parameter of that name.
        for (auto& [day, total] : p.dailyTotals)
            total.orders = WaiterCommissionOrders(byDay[day]);
        p.closedByCounts.insert(QStringLiteral("Caixa"), orders);
        return p;
    }
};

TEST_F(PdfExportTest, SalesReportOnOnePageWithItsFootAtTheBottom)
{
    DailySalesReport r;
    r.totalSold = 150;
    r.totalReceived = 0;
    r.orders = 4;
    // A method with 0 out of 0 received has no real share; the document must print 0,0% for it and
    // not the result of a division by zero.
    r.receivedByMethod.insert(QStringLiteral("Dinheiro"), 0);
    test::waitOrThrow(ExportService(handOff, store).exportDailySalesPdf(r, QStringLiteral("Hoje"), DateRange::today()));
    ASSERT_EQ(handOff.saved.size(), 1);
    // Only the start of the name is pinned, leaving the date part open.
    EXPECT_TRUE(handOff.saved[0].files[0].fileName.startsWith(QStringLiteral("relatorio_vendas_")));
    EXPECT_EQ(handOff.saved[0].files[0].mimeType, QStringLiteral("application/pdf"));
    const auto back = test::readPdf(handedOver());
    EXPECT_EQ(back.pages, 1);
    const QString text = flat(back.text);
    for (const char* expected : {"Relatório de Vendas", "Hoje", "Vendas", "R$ 150,00", "Pedidos", "Recebido", "R$ 0,00",
                                 "Métodos de Pagamento", "Método Valor %", "Dinheiro R$ 0,00 0,0%", "Gerado por Mesavo em 5/3/2026"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const QStringList lines = test::normalizedLines(back.text);
    // Free space to the foot: the generated line is the page's last, far below the table.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("Gerado por Mesavo"))) << test::joined(lines);
}

// A single-page document whose content is taller than the page goes on, its foot on the last page.
TEST_F(PdfExportTest, SalesReportTallerThanAPageKeepsItsFootOnTheLastPage)
{
    DailySalesReport r;
    r.totalReceived = 100;
    // Forty-five methods make the table too long for one page.
    for (int i = 0; i < 45; ++i)
        r.receivedByMethod.insert(QStringLiteral("Método %1").arg(i), 1);
    test::waitOrThrow(ExportService(handOff, store).exportDailySalesPdf(r, QStringLiteral("Hoje"), DateRange::today()));
    const auto back = test::readPdf(handedOver());
    EXPECT_EQ(back.pages, 2);
    // The text read back separates its pages with form feeds; empty parts are dropped so that only
    // pages with text are counted.
    const QStringList pages = back.text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    // The foot may appear once only, at the end of the document, so the first page must not have
    // it.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Gerado por Mesavo")));
    EXPECT_TRUE(test::normalizedLines(pages[1]).last().contains(QStringLiteral("Gerado por Mesavo")));
    EXPECT_TRUE(flat(pages[1]).contains(QStringLiteral("Método 44")));
}

TEST_F(PdfExportTest, ProductTableFlowsOverPagesAndTheGeneratedLineFollowsTheLastRow)
{
    QList<ProductPerformance> rows;
    for (int i = 1; i <= 60; ++i)
        rows.append(product(i));
    // This is the fourth product; it keeps its quantity and revenue, and only the name grows too
    // wide for its column.
    rows[3].productName = QStringLiteral("Um nome de produto muito comprido que não cabe de jeito nenhum na coluna estreita do produto");
    test::waitOrThrow(ExportService(handOff, store).exportProductPerformancePdf(rows, QStringLiteral("Este Mês"), DateRange::thisMonth()));
    const auto back = test::readPdf(handedOver());
    EXPECT_GE(back.pages, 3);
    const QStringList pages = back.text.split(u'\f', Qt::SkipEmptyParts);
    const QString last = flat(pages.last());
    EXPECT_TRUE(last.contains(QStringLiteral("Produto 60")));
    // In this document the generated line comes right after the table, so its place is checked
    // against the last row and not against the foot of the page.
    EXPECT_GT(last.indexOf(QStringLiteral("Gerado por Mesavo")), last.indexOf(QStringLiteral("Produto 60")));
    // The long name wrapped inside its column: every word is there.
    EXPECT_TRUE(flat(back.text).contains(QStringLiteral("estreita")));
    EXPECT_TRUE(flat(back.text).contains(QStringLiteral("60 un")));
}

TEST_F(PdfExportTest, CourierAndPaymentMethodDocuments)
{
    // The report is put together by hand, so only the printing is under test. The first delivery
    // cost 10 for a fee of 5, which gives the negative result of 5,00; the second has no courier
    // and must be listed as Sem motoboy.
    reports::DeliveryCourierReport r;
    r.range = DateRange(stamp(2026, 3, 1), stamp(2026, 3, 5, 23, 59));
    r.entries = {{QStringLiteral("Delivery Maria"), stamp(2026, 3, 5, 12), std::nullopt, QStringLiteral("Zeca"), 50, 5, 10},
                 {QStringLiteral("Delivery João"), stamp(2026, 3, 5, 11), std::nullopt, std::nullopt, 30, 0, 0}};
    r.summaries = {{QStringLiteral("name:zeca"), QStringLiteral("Zeca"), 1, 5, 10}};
    test::waitOrThrow(ExportService(handOff, store).exportDeliveryCourierReportPdf(r));
    const QString courier = flat(test::readPdf(handedOver()).text);
    for (const char* expected : {"Entregas por motoboy", "01/03/2026 - 05/03/2026", "Resultado líquido", "-R$ 5,00",
                                 "Resultado por motoboy", "Lista de entregas", "Sem motoboy"})
        EXPECT_TRUE(courier.contains(QString::fromUtf8(expected))) << expected << "\n" << courier.toStdString();

    // An empty summary still prints its table heading and a total of zero.
    PaymentMethodsSummary s;
    test::waitOrThrow(ExportService(handOff, store).exportPaymentMethodsPdf(s, QStringLiteral("Hoje"), DateRange::today()));
    const QString methods = flat(test::readPdf(handedOver()).text);
    EXPECT_TRUE(methods.contains(QStringLiteral("Total geral R$ 0,00"))) << methods.toStdString();
    EXPECT_TRUE(methods.contains(QStringLiteral("Método Valor Transações Percentual")));
}

TEST_F(PdfExportTest, CashSessionsFromTheStateCopiedBeforeRendering)
{
    // The numbers balance: 100 at the start plus 50 in cash minus 10 withdrawn makes the expected
    // 140, which is also the closing amount, so the difference is 0. From 08:00 to 10:05 the
    // session lasts 2h 5m.
    auto session = std::make_shared<CashSession>();
    session->id = QStringLiteral("s1");
    session->openedAt = stamp(2026, 3, 5, 8);
    session->closedAt = stamp(2026, 3, 5, 10, 5);
    session->initialAmount = 100;
    session->closingAmount = 140;
    session->movements = {CashMovement{QStringLiteral("m"), CashMovementType::withdrawal, 10, stamp(2026, 3, 5, 9, 7), QStringLiteral(" troco ")}};
    auto order = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa,
                                                GenericOrderStatus::closed, std::nullopt, stamp(2026, 3, 5, 9));
    // The order counts for the session through this id; without it the 50 in cash would be missing
    // from the expected amount.
    order->cashSessionId = QStringLiteral("s1");
    order->payments = {OrderPayment(QStringLiteral("Dinheiro"), 50)};
    OrderItemsById items;
    GenericOrderItem line;
    line.productId = QStringLiteral("p");
    line.unitPrice = 50;
    items.insert(QStringLiteral("o1"), {line});
    // The service outlives the task: it saves the rendered file after the render resumes it.
    ExportService service(handOff, store);
    auto task = service.exportCashSessionsPdf({session}, {order}, items);
    // The state changes its session in place afterwards: the document keeps what it copied.
    session->initialAmount = 999;
    // Rethrows whatever the export threw, so a failed render ends the test here.
    test::waitOrThrow(std::move(task));
    const QString text = flat(test::readPdf(handedOver()).text);
    for (const char* expected : {"Últimas 1 sessões fechadas", "Gerado em 05/03/2026 18:30", "Melhor sessão", "05/03/2026 - R$ 50,00",
                                 "5/3/2026", "2h 5m", "Sessão 05/03/2026", "Valor inicial R$ 100,00", "Suprimentos R$ 0,00",
                                 "Sangrias R$ 10,00", "Valor esperado em caixa R$ 140,00", "Diferença R$ 0,00", "09:07 Sangria",
                                 "troco"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// Float 100, cash 50 + card 50, counted 100: a session this program closed reads short by 50; one stored
// before the count existed reads as the old closing it is.
TEST_F(PdfExportTest, ASessionsShortClosingStaysShort)
{
    // Both passes use the same numbers, and only closingCounted decides how they read.
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "counted" : "old closing");
        auto session = std::make_shared<CashSession>();
        session->id = QStringLiteral("s1");
        session->openedAt = stamp(2026, 3, 5, 8);
        session->closedAt = stamp(2026, 3, 5, 10);
        session->initialAmount = 100;
        session->closingAmount = 100;
        session->closingCounted = counted;
        auto order = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa,
                                                    GenericOrderStatus::closed, std::nullopt, stamp(2026, 3, 5, 9));
        order->cashSessionId = QStringLiteral("s1");
        // Only the 50 in cash belongs in the drawer, so 100 + 50 = 150 is expected while 100 was
        // counted. The card payment completes the order's 100 but adds nothing to the cash.
        order->payments = {OrderPayment(QStringLiteral("Dinheiro"), 50), OrderPayment(QStringLiteral("Cartão"), 50)};
        GenericOrderItem line;
        line.productId = QStringLiteral("p");
        line.unitPrice = 100;
        OrderItemsById items;
        items.insert(QStringLiteral("o1"), {line});
        test::waitOrThrow(ExportService(handOff, store).exportCashSessionsPdf({session}, {order}, items));
        const QString text = flat(test::readPdf(handedOver()).text);
        EXPECT_TRUE(text.contains(QStringLiteral("Valor esperado em caixa R$ 150,00"))) << text.toStdString();
        // The old closing is shown as adjusted and with no difference, while the counted one must
        // show neither of the two texts.
        EXPECT_EQ(text.contains(QStringLiteral("Sessão antiga ajustada")), !counted) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Diferença R$ 0,00")), !counted) << text.toStdString();
        // Emptied so that the second pass cannot read the first one's document by mistake.
        handOff.saved.clear();
    }
}

// A clock set back while the session ran: its length reads as no time, never as negative hours.
TEST_F(PdfExportTest, ASessionClosedBeforeItOpenedLastsNoTime)
{
    auto session = std::make_shared<CashSession>();
    session->id = QStringLiteral("s1");
    // The session opens at 10:05 and closes at 08:00, a span of minus 2 hours and 5 minutes.
    session->openedAt = stamp(2026, 3, 5, 10, 5);
    session->closedAt = stamp(2026, 3, 5, 8);
    test::waitOrThrow(ExportService(handOff, store).exportCashSessionsPdf({session}, {}, {}));
    const QString text = flat(test::readPdf(handedOver()).text);
    EXPECT_TRUE(text.contains(QStringLiteral("0h 0m"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("-2h"))) << text.toStdString();
}

TEST_F(PdfExportTest, DailySummaryBytesWithoutHandOver)
{
    reports::DailyBusinessSummary s;
    s.date = stamp(2026, 3, 5);
    // With a session still open the day is not over, so the document has to call itself partial.
    s.hasOpenCashSession = true;
    // The function is static and returns the bytes, so no service is needed and the recorder must
    // stay empty.
    const QByteArray pdf = test::waitOrThrow(ExportService::buildDailyBusinessSummaryPdf(s));
    const QString text = flat(test::readPdf(pdf).text);
    for (const char* expected : {"Resumo diário gerencial", "05/03/2026", "Resumo parcial", "Conferência dos caixas",
                                 "Valor inicial R$ 0,00", "Dinheiro contado R$ 0,00", "Diferença R$ 0,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // A section without products is left out together with its heading.
    EXPECT_FALSE(text.contains(QStringLiteral("Top Produtos")));
    EXPECT_TRUE(handOff.saved.isEmpty());
}

TEST_F(PdfExportTest, CommissionAnalyticOverThreePagesCountsItsPages)
{
    // Eighteen orders are enough to fill three pages; the exact page count is pinned here and
    // again in the page labels.
    const auto perf = waiter(18, 85);
    const QByteArray pdf = test::waitOrThrow(ExportService::buildWaiterCommissionMemberPdf(std::nullopt, std::nullopt, perf,
                                                                                          DateRange(stamp(2026, 3, 1), stamp(2026, 3, 3, 23, 59))));
    const auto back = test::readPdf(pdf);
    ASSERT_EQ(back.pages, 3) << back.text.toStdString();
    const QStringList pages = back.text.split(u'\f', Qt::SkipEmptyParts);
    // Each page names the total number of pages, which is known only once the whole document has
    // been laid out.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(flat(pages[i - 1]).contains(QStringLiteral("Mesavo - página %1/3").arg(i))) << i;
    const QString text = flat(back.text);
    // The first order gives most of these lines: its label is 1 and its number 1, hence Mesa 1
    // #001, and 10 percent of 85 is 8,50, marked as estimated.
    for (const char* expected : {"Analítico do garçom", "Ana Paula", "Período: 01/03/2026 a 03/03/2026", "TAXA ATUAL", "10,00%",
                                 "Mesa 1 #001", "ESTIMADA", "REGISTRADA", "Comissão: 10,00% = R$ 8,50 (estimada)",
                                 "+ 2x Borda (R$ 6,00)", "Não registrado", "TOTAL DO PEDIDO",
                                 "* Há pedidos com comissão estimada.", "Relatório gerado em 05/03/2026 18:30"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(PdfExportTest, CommissionSummaryWithoutWaitersAndTheMemberFileName)
{
    // A report with a range but no waiters must still give one complete page with its headings and
    // zero totals.
    auto report = std::make_shared<WaiterCommissionReport>();
    report->range = DateRange(stamp(2026, 3, 1), stamp(2026, 3, 5, 23, 59));
    const QString empty = flat(test::readPdf(test::waitOrThrow(ExportService::buildWaiterCommissionPdf(report, std::nullopt, std::nullopt))).text);
    for (const char* expected : {"Vendas e comissões por garçom", "PEDIDOS", "FATURAMENTO", "GARÇONS", "COMISSÃO", "R$ 0,00",
                                 "Desempenho da equipe", "Mesavo - página 1/1"})
        EXPECT_TRUE(empty.contains(QString::fromUtf8(expected))) << expected << "\n" << empty.toStdString();

    auto perf = waiter(2, 0);
    perf.name = QStringLiteral("Zé Maria");
    test::waitOrThrow(ExportService(handOff, store).exportWaiterCommissionMemberPdf(perf, report->range));
    // In Zé Maria the é and the blank after it become a single underscore, which gives z_maria.
    EXPECT_TRUE(handOff.saved.last().files[0].fileName.startsWith(QStringLiteral("analitico_garcom_z_maria_2026-03-01_2026-03-05.pdf")));
}

TEST(WaiterOrderLabel, TypeLabelAndNumber)
{
    // The number is padded to three digits and never cut, so 7 becomes #007 and 1234 stays whole.
    // A blank label or an absent number leaves no gap in the text.
    const struct {
        const char* language;
        const char* type;
        const char* label;
        std::optional<int> number;
        const char* text;
    } cases[] = {{"pt_BR", "mesa", "5", 7, "Mesa 5 #007"},          {"pt_BR", "balcao", "", 12, "Balcão #012"},
                 {"pt_BR", "delivery", "Maria", std::nullopt, "Delivery Maria"},
                 {"pt_BR", "balcao", "  ", std::nullopt, "Balcão"}, {"pt_BR", "mesa", "2", 1234, "Mesa 2 #1234"},
                 // The type in the chosen language; the label as typed.
                 {"en", "balcao", "", 12, "Counter #012"},          {"fr", "delivery", "Maria", std::nullopt, "Livraison Maria"}};
    for (const auto& c : cases) {
        WaiterCommissionOrderDetail d;
        d.orderType = QString::fromUtf8(c.type);
        d.label = QString::fromUtf8(c.label);
        d.orderNumber = c.number;
        // The language is looked up for each case and passed in, so no ScopedLocale is needed
        // here.
        const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.language)));
        EXPECT_EQ(waiterOrderLabel(d, *l10n), QString::fromUtf8(c.text));
    }
}

// Logos: the store's logo file is read only when it is a small regular file; the tiles and the watermark
// show what was loaded.
TEST_F(PdfExportTest, LogosThroughTheDisplayList)
{
    // Each logo has a single colour, so one pixel is enough to tell later which of them was drawn.
    QImage png(64, 64, QImage::Format_ARGB32);
    png.fill(Qt::blue);
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(png.save(logoPath));
    // A good image that only its size refuses: the decoder stops at its end and would read it.
    const QString big = dir.filePath(QStringLiteral("big.png"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile small(logoPath);
        ASSERT_TRUE(small.open(QIODevice::ReadOnly));
        f.write(small.readAll());
        // Growing the file leaves the image at its start intact and puts it one byte over the
        // limit. The file is closed at the end of this block, before the loader opens it.
        f.resize(kMaxLogoBytes + 1);
    }
    const QString notImage = dir.filePath(QStringLiteral("note.png"));
    {
        QFile f(notImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image");
    }
    // The refused paths are an empty one, a blank one, a file that does not exist, a directory,
    // the oversized image, a file that is no image and a device whose content never ends. The last
    // case shows that blanks around a good path are trimmed.
    const struct {
        QString path;
        bool loads;
    } cases[] = {{QString(), false}, {QStringLiteral("  "), false}, {dir.filePath(QStringLiteral("gone.png")), false},
                 {dir.path(), false}, {big, false}, {notImage, false}, {QStringLiteral("/dev/zero"), false},
                 {QStringLiteral("  ") + logoPath + QStringLiteral(" "), true}};
    // Decoding runs under a limit even where the program had lifted Qt's own.
    const int qtLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    for (const auto& c : cases) {
        store.setString(QStringLiteral("loja_logo_path"), c.path);
        EXPECT_EQ(loadCompanyLogo(store).has_value(), c.loads) << c.path.toStdString();
    }
    // Loading must have replaced the 0 set above with a real limit of at most 128 megabytes.
    EXPECT_GT(QImageReader::allocationLimit(), 0);
    EXPECT_LE(QImageReader::allocationLimit(), 128);
    QImageReader::setAllocationLimit(qtLimit);

    const auto report = WaiterCommissionReport{DateRange(stamp(2026, 3, 1), stamp(2026, 3, 5)), {}};
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    // Renders the document and returns the images on its first page in drawing order, which the
    // indexes used below depend on.
    const auto images = [&](const std::optional<QImage>& company, const std::optional<QImage>& product) {
        pdf::LaidOutDocument laid;
        pdf::renderPdf(waiterCommissionDocument(report, company, product, stamp(2026, 3, 5), *l10n), &laid);
        QList<pdf::DisplayItem> found;
        for (const auto& item : laid.pages.at(0).items)
            if (item.kind == pdf::DisplayItem::Kind::image)
                found.append(item);
        return found;
    };
    QImage productLogo(32, 32, QImage::Format_ARGB32);
    productLogo.fill(Qt::red);
    // Product logo only: both tiles and the faint watermark show it.
    const auto withProduct = images(std::nullopt, productLogo);
    // One watermark and two tiles. The watermark comes first, so it lies behind the rest, and its
    // low opacity keeps the text readable.
    ASSERT_EQ(withProduct.size(), 3);
    EXPECT_NEAR(withProduct[0].opacity, 0.045, 1e-9);
    EXPECT_NEAR(withProduct[0].rect.width(), 126, 1e-6);
    for (const auto& item : withProduct)
        EXPECT_EQ(item.image.pixelColor(0, 0), QColor(Qt::red));
    // Neither: placeholder tiles, no watermark.
    EXPECT_TRUE(images(std::nullopt, std::nullopt).isEmpty());
    const auto both = images(png, productLogo);
    ASSERT_EQ(both.size(), 3);
    // The first tile after the watermark shows the company's own logo when there is one.
    EXPECT_EQ(both[1].image.pixelColor(0, 0), QColor(Qt::blue));
}

// The build renders the kit's brand mark beside the program; the documents read the 512 px file.
TEST(MesavoLogo, TheRenderedBrandMarkLoadsFromBesideTheProgram)
{
    // The logo is read from the file system, so the files must lie in data/logo next to the test
    // program.
    const std::optional<QImage> logo = loadMesavoLogo();
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(512, 512));
    // A file that cannot be read gives an image of size 0 by 0, so the size check also covers its
    // presence.
    const QImage large(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/logo/Mesavo_logo_1024x1024.png")));
    EXPECT_EQ(large.size(), QSize(1024, 1024));
    // The mark itself, not an empty canvas: its middle is drawn.
    EXPECT_GT(logo->pixelColor(256, 256).alpha(), 0);
}

} // namespace
} // namespace mesavo
