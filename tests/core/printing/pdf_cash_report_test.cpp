/*
 * Builds the cash report from one sample session and checks it mostly by turning the finished PDF
 * back into text, so labels, amounts and their order are tested as a reader would see them. Tests
 * that text cannot settle stop earlier, at the store data, the chosen logo, the document or its
 * layout. The sample is made anew for each use, and a test then changes only what it is about. The
 * amounts in it are tied together, so changing one means working out the expected texts again.
 */
#include "pdf_text.h"
#include "print_fixtures.h"
#include "printing/pdf_cash_report_builder_service.h"
#include "printing/print_service.h"
#include "support/task_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

namespace mesavo::test {
namespace {

// The shipped assets are looked up beside the test executable, not in the working directory, so
// the tests can be started from anywhere.
QString pdfCashProgramAssets() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")); }

// The id joins hour and minute without padding: 10:15 gives "mov-1015" and 11:05 gives "mov-115".
CashMovement pdfCashMovement(CashMovementType type, double amount, int hour, int minute, std::optional<QString> note)
{
    CashMovement m;
    m.id = QStringLiteral("mov-%1%2").arg(hour).arg(minute);
    m.type = type;
    m.amount = amount;
    m.createdAt = LocalDateTime::fromParts(2025, 3, 7, hour, minute);
    m.note = std::move(note);
    return m;
}

// Without a label the quantityLabel key is left out altogether, not set to null, so the report has
// to fall back on the bare quantity, as the sold items do with "2.0" and "0.35".
QVariantMap pdfCashLine(const QString& name, QVariant quantity, double total, QVariant label = {})
{
    QVariantMap m{{"name", name}, {"quantity", quantity}, {"total", total}};
    if (label.isValid())
        m.insert("quantityLabel", label);
    return m;
}

// The plain order: no fees, no discount, nothing owed and paid in full in cash, so grandTotal
// equals itemsTotal. Callers overwrite single keys, and must then keep the total and the payments
// in step themselves.
QVariantMap pdfCashOrder(const QString& label, int number, const QString& type, QVariantList items, double itemsTotal)
{
    // The remainder keeps the minute valid for large numbers: order 150 is created at 12:30.
    return {{"id", QStringLiteral("o%1").arg(number)}, {"orderNumber", number}, {"type", type}, {"label", label},
            {"createdAt", LocalDateTime::fromParts(2025, 3, 7, 12, number % 60).toIsoString()}, {"items", items},
            {"itemsTotal", itemsTotal}, {"serviceFeePercent", 0.0}, {"serviceFeeValue", 0.0}, {"deliveryFee", 0.0},
            {"discountValue", 0.0}, {"grandTotal", itemsTotal}, {"receivableTotal", 0.0},
            {"payments", QVariantList{QVariantMap{{"method", "dinheiro"}, {"amount", itemsTotal}}}}};
}

// A closed session: two methods, a supply and a withdrawal with a note, a closing note, and three orders
// with additions, a service fee, a delivery fee, a discount and an amount still to receive.
PdfCashReportInput pdfCashFixture()
{
    PdfCashReportInput in;
    in.countedClosingAmount = 140;
    // The blanks around this note and around the supply's are there to be trimmed; the expected
    // line is "10:15 Suprimento - troco" with single spaces.
    in.closingNote = QStringLiteral("  Conferido pela gerente  ");
    in.initialAmount = 100;
    in.movements = {pdfCashMovement(CashMovementType::supply, 50, 10, 15, QStringLiteral(" troco ")),
                    pdfCashMovement(CashMovementType::withdrawal, 20, 16, 40, std::nullopt)};
    // Only this part of the 130 received goes into the expected drawer amount; the 100 paid by PIX
    // never reaches the drawer.
    in.cashReceived = 30;
    // Sold is received plus pending: 130 + 12.5 = 142.5.
    in.totalSold = 142.5;
    in.totalPending = 12.5;
    in.totalReceived = 130;
    in.totalsByPaymentMethod.insert(QStringLiteral("PIX"), 100);
    in.totalsByPaymentMethod.insert(QStringLiteral("Dinheiro"), 30);
    in.sessionLabel = QStringLiteral("cs-20250307");
    in.soldItems = {pdfCashLine("Pizza Grande", 2.0, 90), pdfCashLine("Salada por quilo", 0.35, 17.5)};

    QVariantMap table = pdfCashOrder("Mesa 5", 7, "mesa",
                                     {pdfCashLine("Pizza Grande + Borda", 1.0, 49, "1 un"),
                                      pdfCashLine("Coca-Cola Lata", 2.0, 13, "2 un")},
                                     62);
    // 10% of the 62 in items is 6.2, which makes 68.2, all of it paid by PIX.
    table["serviceFeePercent"] = 10.0;
    table["serviceFeeValue"] = 6.2;
    table["grandTotal"] = 68.2;
    table["payments"] = QVariantList{QVariantMap{{"method", "pix"}, {"amount", 68.2}}};
    QVariantMap delivery = pdfCashOrder("Ana", 8, "delivery", {pdfCashLine("X-Burger + Bacon", 1.0, 28, "1 un")}, 28);
    // 28 in items plus 7 for delivery less 5 discount makes 30. Cash covers 17.5, and the 12.5
    // left over is the session's whole pending amount.
    delivery["deliveryFee"] = 7.0;
    delivery["discountValue"] = 5.0;
    delivery["grandTotal"] = 30.0;
    delivery["receivableTotal"] = 12.5;
    delivery["payments"] = QVariantList{QVariantMap{{"method", "dinheiro"}, {"amount", 17.5}}};
    // The label is empty and the quantity is a weight, so this order covers the "0,35 kg" text and
    // the heading of an order without a name.
    QVariantMap counter = pdfCashOrder("", 9, "balcao", {pdfCashLine("Salada por quilo", 0.35, 17.5, "0,35 kg")}, 17.5);
    in.detailedOrders = {table, delivery, counter};
    return in;
}

// The folder is declared before the store whose file it holds, so the store is closed before the
// folder goes. The four settings supply the header lines the tests look for.
struct PdfCashFixture {
    PrintLocale pin;
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    PdfCashFixture()
    {
        store.setString(QStringLiteral("loja_nome"), QStringLiteral("Cantina da Praça"));
        store.setString(QStringLiteral("loja_fone"), QStringLiteral("(11) 5555-0101"));
        store.setString(QStringLiteral("loja_end1"), QStringLiteral("Rua das Flores, 10"));
        store.setString(QStringLiteral("loja_cnpj"), QStringLiteral("12.345.678/0001-90"));
    }
    // An empty asset path means the shipped assets. The wait ends before the local builder is
    // destroyed, and an error in the build is thrown from here, which the failure tests rely on.
    PdfReadBack build(PdfCashReportInput in, QString assets = {})
    {
        const PdfCashReportBuilderService builder(store, assets.isEmpty() ? pdfCashProgramAssets() : assets);
        return readPdf(waitOrThrow(builder.buildPdfReport(std::move(in))));
    }
};

// Where each text first shows, so blocks can be checked for their order.
qsizetype pdfCashAt(const QString& text, const QString& needle) { return text.indexOf(needle); }

TEST(PdfCashReport, FixtureSessionReadsBackInOrder)
{
    PdfCashFixture f;
    const PdfReadBack back = f.build(pdfCashFixture());
    // MESAVO_PRINT_LOOK names a folder to keep the document in, for a look at its pages.
    if (!qEnvironmentVariableIsEmpty("MESAVO_PRINT_LOOK")) {
        // Built a second time because build() returns only the text and page count, not the bytes.
        const PdfCashReportBuilderService builder(f.store, pdfCashProgramAssets());
        QFile out(QDir(qEnvironmentVariable("MESAVO_PRINT_LOOK")).filePath("pdf-cash-report.pdf"));
        if (out.open(QIODevice::WriteOnly))
            out.write(waitOrThrow(builder.buildPdfReport(pdfCashFixture())));
    }
    ASSERT_GE(back.pages, 1);
    ASSERT_LE(back.pages, 2) << back.text.toStdString();
    const QString& t = back.text;
    // The texts in the order they must appear. Some occur more than once, so the list follows the
    // whole document: "Pendências" first in the summary, then "Pendências:" as a row of the
    // conference.
    const QStringList order{
        "CANTINA DA PRAÇA", "Rua das Flores, 10", "Tel: (11) 5555-0101", "CNPJ: 12.345.678/0001-90",
        "RELATORIO DE CAIXA - DETALHADO", "Sessao: cs-20250307", "Vendido", "Recebido", "Pendências",
        "CONFERENCIA DE CAIXA", "Valor inicial:", "Total recebido (todas as formas):", "Dinheiro:", "PIX:",
        "Recebido em dinheiro:", "Suprimentos:", "Sangrias:", "Pendências:", "Valor esperado em caixa:",
        "Valor declarado no caixa:", "Diferença:", "Movimentos do caixa", "10:15 Suprimento - troco",
        "16:40 Sangria", "Nota de fechamento:", "Conferido pela gerente", "Recebimentos por metodo", "Método",
        "Itens vendidos", "Quantidade", "Pizza Grande", "2.0", "0.35", "Pedidos detalhados", "Pedido #007",
        "Pizza Grande + Borda", "Subtotal:", "Taxa de serviço (10%):", "Total:", "PIX", "Pedido #008",
        "Entrega:", "Desconto:", "Pendente:", "Pedido #009", "0,35 kg", "Gerado em: 07/03/2025 14:05"};
    qsizetype last = -1;
    for (const QString& needle : order) {
        // The search starts one character past the start of the previous hit, so an earlier
        // occurrence of a repeated label cannot satisfy a later entry.
        const qsizetype at = t.indexOf(needle, last + 1);
        EXPECT_GT(at, last) << needle.toStdString() << " out of order in\n" << t.toStdString();
        // A missing text leaves the position where it was, so one failure does not make every
        // later entry fail too.
        if (at > last)
            last = at;
    }
    // Expected 100 + 30 + 50 - 20 = 160, counted 140: a shortage of 20.
    EXPECT_TRUE(t.contains(QRegularExpression("Valor esperado em caixa:\\s+R\\$\\s*160,00")));
    // The text comes back with columns padded by runs of blanks, hence the loose spacing. The
    // minus sign stands before the currency, not before the digits.
    EXPECT_TRUE(t.contains(QRegularExpression("Diferença:\\s+-R\\$\\s*20,00"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QRegularExpression("Desconto:\\s+-R\\$\\s*5,00")));
    EXPECT_FALSE(t.contains("Obs"));
}

// Each case changes the fixture and names texts that must and must not show.
TEST(PdfCashReport, Blocks)
{
    struct Case {
        const char* name;
        std::function<void(PdfCashReportInput&)> change;
        QStringList present;
        // Checked as plain substrings, so the colon counts: without a pending amount "Pendências"
        // still shows in the summary, while the conference row "Pendências:" must be gone.
        QStringList absent;
    };
    // The expected figures follow from the sample. In the case without grandTotal the delivery
    // order has 28.25 in items, plus 7 delivery less 5 discount, which gives 30,25. Where
    // grandTotal is the text "x", the single order left shows R$ 0,00 and is not added up from its
    // parts.
    const Case cases[] = {
        {"no initial amount: no conference", [](PdfCashReportInput& in) { in.initialAmount.reset(); },
         {"Vendido", "Recebimentos por metodo"}, {"CONFERENCIA DE CAIXA", "Valor esperado em caixa"}},
        {"no count: neither the declared row nor the difference",
         [](PdfCashReportInput& in) { in.countedClosingAmount.reset(); }, {"Valor esperado em caixa:"},
         {"Valor declarado no caixa", "Diferença"}},
        {"a legacy count reads as the expected cash",
         [](PdfCashReportInput& in) {
             // The next case uses the same 130 without the oldClosing mark. There it must stay a
             // true count, 30 below the expected 160, and the adjustment notice must not appear,
             // so the mark alone decides.
             in.countedClosingAmount = 130;
             in.oldClosing = true;
         },
         {"Sessao antiga ajustada: conferencia baseada no dinheiro."}, {}},
        {"a count of this program's closing is a count, short as it is",
         [](PdfCashReportInput& in) { in.countedClosingAmount = 130; }, {},
         {"Sessao antiga ajustada: conferencia baseada no dinheiro."}},
        {"no pending amount: no conference row", [](PdfCashReportInput& in) { in.totalPending = 0; },
         {"Pendências"}, {"Pendências:"}},
        {"no movements: no supply rows", [](PdfCashReportInput& in) { in.movements.clear(); }, {},
         {"Suprimentos:", "Movimentos do caixa"}},
        {"an order without grandTotal adds its parts",
         [](PdfCashReportInput& in) { in.detailedOrders[1].remove("grandTotal"); in.detailedOrders[1]["itemsTotal"] = 28.25; },
         {"30,25"}, {}},
        {"a grandTotal that is no number counts 0",
         [](PdfCashReportInput& in) { in.detailedOrders = {in.detailedOrders[2]}; in.detailedOrders[0]["grandTotal"] = "x"; },
         {"R$ 0,00"}, {}},
        {"an unknown type heads a counter order",
         [](PdfCashReportInput& in) { in.detailedOrders = {in.detailedOrders[0]}; in.detailedOrders[0]["type"] = "drive"; },
         {"Balcão"}, {"Mesa 5"}},
        {"a quantity that is a text shows as it is",
         [](PdfCashReportInput& in) { in.soldItems = {pdfCashLine("Suco", "3 copos", 9)}; }, {"3 copos"}, {}},
        {"a blank store name leaves the title empty", [](PdfCashReportInput&) {}, {"RELATORIO"}, {}},
    };
    for (const Case& c : cases) {
        // A new store for every case, so the blank name written below cannot leak into the next
        // one.
        PdfCashFixture f;
        // The change function sees only the report input, but the store name lives in the
        // preferences. This case is therefore recognised by the start of its title, and renaming
        // it would switch off both special steps.
        if (std::string(c.name).starts_with("a blank"))
            f.store.setString(QStringLiteral("loja_nome"), QStringLiteral("   "));
        PdfCashReportInput in = pdfCashFixture();
        c.change(in);
        const QString t = f.build(in).text;
        for (const QString& p : c.present)
            EXPECT_TRUE(t.contains(p)) << c.name << ": missing " << p.toStdString() << "\n" << t.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(t.contains(a)) << c.name << ": has " << a.toStdString();
        if (std::string(c.name).starts_with("a blank"))
            EXPECT_FALSE(t.contains("CANTINA")) << c.name;
    }
}

TEST(PdfCashReport, StoreNameAbsentReadsMesavo)
{
    // Set up by hand because PdfCashFixture writes a store name, and this test needs the setting
    // never to have been written.
    PrintLocale pin;
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    const PdfCashReportBuilderService builder(store, pdfCashProgramAssets());
    // A missing name gets the default, unlike a name of blanks only, which leaves the title empty.
    EXPECT_EQ(builder.readStore().name, "MESAVO");
}

// Methods are compared by code units: capitals before small letters, in both method blocks.
TEST(PdfCashReport, MethodsSortByCodeUnits)
{
    PdfCashFixture f;
    PdfCashReportInput in = pdfCashFixture();
    // Drops the sample's totals, so that only the two methods added below are compared.
    in.totalsByPaymentMethod = {};
    // Inserted first although it must come out second: "P" is code unit 80 and "d" is 100.
    // Insertion order or a sort that ignores case would both put dinheiro on top.
    in.totalsByPaymentMethod.insert(QStringLiteral("dinheiro"), 30);
    in.totalsByPaymentMethod.insert(QStringLiteral("Pix"), 100);
    // The orders print their payment methods too, and those names would get in the way of the
    // search.
    in.detailedOrders.clear();
    const QString t = f.build(in).text;
    const qsizetype conference = t.indexOf("CONFERENCIA");
    const qsizetype table = t.indexOf("Recebimentos por metodo");
    ASSERT_GT(conference, 0);
    ASSERT_GT(table, conference);
    // Each search starts at its block's heading, so both blocks are checked and a right order in
    // one cannot hide a wrong one in the other.
    EXPECT_LT(t.indexOf("Pix", conference), t.indexOf("dinheiro", conference));
    EXPECT_LT(t.indexOf("Pix", table), t.indexOf("dinheiro", table));
}

TEST(PdfCashReport, ListsThatAreNotListsFailTheBuild)
{
    // A wrong type in either list must stop the build with the report's own error, not leave the
    // block out silently.
    for (const char* key : {"payments", "items"}) {
        PdfCashFixture f;
        PdfCashReportInput in = pdfCashFixture();
        in.detailedOrders[0][key] = QStringLiteral("não é lista");
        EXPECT_THROW(f.build(in), PdfCashReportError) << key;
    }
    // Non-numbers count 0 and absent lists are empty.
    PdfCashFixture f;
    PdfCashReportInput in = pdfCashFixture();
    // The text "12" could be read as a number but must count as 0. The order also has no items,
    // payments or fee keys, and the build has to get through without them.
    in.detailedOrders = {QVariantMap{{"label", "Sem nada"}, {"type", "mesa"}, {"itemsTotal", "12"}}};
    const QString t = f.build(in).text;
    EXPECT_TRUE(t.contains(QRegularExpression("Subtotal:\\s+R\\$\\s*0,00")));
}

// The store's logo, then the shipped ones in their order, else none; a store logo that exists but does not
// decode gives none at all.
TEST(PdfCashReport, LogoFallbacks)
{
    TempDataDir dir;
    QDir(dir.path()).mkpath("assets/logo");
    const QString assets = dir.filePath("assets");
    // The side length marks the file: the width of the loaded image tells which logo was chosen.
    const auto writeLogo = [&](const QString& path, int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(path, "PNG"));
    };
    const QString big = assets + "/logo/Mesavo_logo_1024x1024.png";
    const QString small = assets + "/logo/Mesavo_logo_512x512.png";
    // The only store file here that is a real image; at 30 wide it differs from both shipped ones.
    const QString storeLogo = dir.filePath("loja.png");
    const QString garbage = dir.filePath("loja.bin");
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("not an image");
    g.close();
    writeLogo(storeLogo, 30);

    struct Case {
        const char* name;
        bool bigShipped;
        bool smallShipped;
        std::optional<QString> storePath;
        int expectedWidth; // 0: no logo
    };
    // A store path that names nothing moves on to the shipped logos, here the 32 wide one. A path
    // that exists but is no image, be it the garbage file or a folder, ends the search with no
    // logo although both shipped ones are there.
    const Case cases[] = {
        {"both shipped", true, true, std::nullopt, 64},
        {"1024 missing", false, true, std::nullopt, 32},
        {"both missing", false, false, std::nullopt, 0},
        {"store logo first", true, true, storeLogo, 30},
        {"store path naming no file", false, true, dir.filePath("nada.png"), 32},
        {"store file that does not decode", true, true, garbage, 0},
        {"a folder is no logo", true, true, dir.path(), 0},
    };
    for (const Case& c : cases) {
        // Files from the previous case are still in place, so both are removed before this case
        // writes its own. Removing a file that is not there merely returns false.
        QFile::remove(big);
        QFile::remove(small);
        // Shipped logos stand in at 64 and 32 so the test tells them apart.
        if (c.bigShipped)
            writeLogo(big, 64);
        if (c.smallShipped)
            writeLogo(small, 32);
        const auto logo = PdfCashReportBuilderService::loadLogoImage(c.storePath, assets);
        EXPECT_EQ(logo ? logo->width() : 0, c.expectedWidth) << c.name;
    }
}

// With no logo the header's first item is the store name; with one, the image comes first.
TEST(PdfCashReport, HeaderStartsWithTheLogoOrTheName)
{
    PrintLocale pin;
    QImage device(600, 800, QImage::Format_ARGB32);
    // Text is measured against an image in memory, so the layout can be checked item by item,
    // which the text of a finished PDF would not allow for a picture.
    const pdf::Measurer measurer(&device);
    PdfCashReportStore store;
    store.name = QStringLiteral("Cantina");
    QImage logo(80, 40, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    for (const bool withLogo : {true, false}) {
        const pdf::Document doc = PdfCashReportBuilderService::document(
            pdfCashFixture(), store, withLogo ? std::optional<QImage>(logo) : std::nullopt, {}, Clock::now());
        const pdf::LaidOutDocument laid = pdf::layoutDocument(doc, measurer);
        // Stops the test before the first page is taken from an empty list.
        ASSERT_FALSE(laid.pages.isEmpty());
        const pdf::DisplayItem& first = laid.pages.first().items.first();
        if (withLogo) {
            EXPECT_EQ(first.kind, pdf::DisplayItem::Kind::image);
            // The 80 by 40 pixel logo takes 80 by 40 points, so its 2:1 shape is kept.
            EXPECT_NEAR(first.rect.height(), 40, 0.01);
            EXPECT_NEAR(first.rect.width(), 80, 0.01);
        } else {
            EXPECT_EQ(first.kind, pdf::DisplayItem::Kind::text);
            // The name is stored as "Cantina"; the header shows it in capitals.
            EXPECT_EQ(first.text, "CANTINA");
        }
    }
}

// 150 orders flow over several pages; the conference panel stays whole on one of them.
TEST(PdfCashReport, ManyOrdersSpanPagesWithThePanelWhole)
{
    PdfCashFixture f;
    PdfCashReportInput in = pdfCashFixture();
    // A long conference that still fits one page: it must not be cut by the orders' flow.
    for (int i = 0; i < 25; ++i)
        in.movements.append(pdfCashMovement(CashMovementType::supply, 1, 11, i % 60, QStringLiteral("m%1").arg(i)));
    in.detailedOrders.clear();
    for (int i = 1; i <= 150; ++i)
        in.detailedOrders.append(pdfCashOrder("Mesa " + QString::number(i), i, "mesa", {pdfCashLine("Café", 1.0, 5, "1 un")}, 5));
    const PdfReadBack back = f.build(in);
    EXPECT_GE(back.pages, 5);
    // The text has a form feed at each page break, so the pieces correspond to pages.
    const QStringList pages = back.text.split(u'\f');
    int panelPage = -1;
    for (int p = 0; p < pages.size(); ++p) {
        if (pages[p].contains("CONFERENCIA DE CAIXA"))
            panelPage = p;
    }
    // Guards the index below: -1 means the panel was found on no page.
    ASSERT_GE(panelPage, 0);
    // The first row, the last of the added movements (m24) and the closing note after it must
    // share the heading's page; a panel cut anywhere between them would fail here.
    for (const char* row : {"Valor inicial:", "Valor esperado em caixa:", "m24", "Nota de fechamento:"})
        EXPECT_TRUE(pages[panelPage].contains(row)) << row;
    // A form feed after the final page leaves an empty last piece, so the footer may be in the one
    // before it.
    EXPECT_TRUE(pages.last().contains("Gerado em:") || pages[pages.size() - 2].contains("Gerado em:"));
    EXPECT_TRUE(back.text.contains("Pedido #150"));
}

// Through the print service: bytes back, nothing printed or logged.
TEST(PdfCashReport, ThroughThePrintServiceNothingIsLogged)
{
    PrintLocale pin;
    TempDataDir dir;
    PreferenceStore store{dir.filePath("prefs.db")};
    // A real log, so that an entry written along the way would be found at the end.
    DatabaseService log{dir.filePath("mesavo.db")};
    // Only the preferences and the log are supplied; building the report has to work with the
    // other dependencies null.
    PrintDependencies deps{&store, &log, nullptr, nullptr, false, nullptr};
    deps.reportAssetFolder = pdfCashProgramAssets();
    PrintService service(deps);
    const QByteArray pdf = waitOrThrow(service.buildPdfReport(pdfCashFixture()));
    // Every PDF file begins with this signature, so the check needs no reading tool.
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(log.listarLogsFiltrado().isEmpty());
}

// The report itself follows the paper: Letter pages are 612 by 792 points.
TEST(PdfCashReport, LetterPagesAreLetterSized)
{
    PdfCashReportInput input;
    input.sessionLabel = QStringLiteral("s-1");
    // A4 is 210 by 297 mm, which at 72 points to the inch is 595.28 by 841.89. Letter is 8.5 by 11
    // inches, giving 612 by 792.
    for (const auto& [format, size] : {std::pair{PdfPageFormat::a4, QSizeF(595.28, 841.89)}, std::pair{PdfPageFormat::letter, QSizeF(612, 792)}}) {
        input.pageFormat = format;
        // The page size is already fixed in the document, so nothing has to be laid out or
        // written, and a report with only a session label and an empty store is enough.
        pdf::Document doc = PdfCashReportBuilderService::document(input, PdfCashReportStore{}, std::nullopt, QString(),
                                                                  LocalDateTime::fromParts(2025, 3, 7, 14, 5));
        EXPECT_NEAR(doc.page.width, size.width(), 0.01);
        EXPECT_NEAR(doc.page.height, size.height(), 0.01);
    }
}

} // namespace
} // namespace mesavo::test
