/*
 * Checks the PDF form of a receipt by rendering text and reading the result back with readPdf() or
 * the pdfinfo tool. The tests cover the font and column choice for a width, the flow onto further
 * pages, the wrapping of long lines, odd widths and the page size. Most compare the text that
 * comes back with the text that went in, so a lost or split line shows up.
 */
#include "pdf_text.h"
#include "printing/receipt_pdf_renderer.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

// Every line has its own number, such as "linha 0001", so a dropped or repeated line at a page
// break changes the text. The dots fill it to the full width.
QString numberedLines(int count, int width)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("linha %1").arg(i, 4, 10, QChar('0')).leftJustified(width, '.') + u'\n';
    return text;
}

TEST(ReceiptPdf, EveryWidthFitsOnePrintedLine)
{
    for (int width : {20, 30, 42, 43, 46, 48}) {
        const auto layout = ReceiptPdfRenderer::layoutFor(width);
        EXPECT_GE(layout.columns, width) << width;
        if (width <= 42)
            EXPECT_DOUBLE_EQ(layout.fontPointSize, 8) << width;
        else
            EXPECT_LT(layout.fontPointSize, 8) << width;
        // Read back, a full line of the width stays one line.
        const QString line = QString(width - 1, 'x') + u'y';
        // If the page held fewer characters than the width, the line would wrap and come back as
        // two.
        const auto back = readPdf(ReceiptPdfRenderer::render(line + u'\n', width));
        EXPECT_EQ(joined(normalizedLines(back.text)), line.toStdString()) << width;
    }
}

TEST(ReceiptPdf, LongReceiptsFlowOntoMorePages)
{
    // Taken from the layout, so the cases follow it if the font or margins change. Exactly perPage
    // lines must stay on one page: the final line break may not open an empty second one.
    const int perPage = ReceiptPdfRenderer::layoutFor(30).linesPerPage;
    ASSERT_GT(perPage, 50); // 297 mm at 8 points holds far more than a handful of lines
    struct Case {
        int lines;
        int pages;
    } cases[] = {{1, 1}, {perPage, 1}, {perPage + 1, 2}, {2 * perPage + 5, 3}};
    for (const Case& c : cases) {
        const QString text = numberedLines(c.lines, 30);
        const auto back = readPdf(ReceiptPdfRenderer::render(text, 30));
        EXPECT_EQ(back.pages, c.pages) << c.lines;
        EXPECT_EQ(joined(normalizedLines(back.text)), joined(normalizedLines(text))) << c.lines; // nothing lost at the breaks
    }
}

TEST(ReceiptPdf, LinesLongerThanThePageWrapInsteadOfBeingCut)
{
    // "Endereco: Rua das" has 17 characters and the next word would pass 20, so it moves down. A
    // word of 25 with no space is split into 10, 10 and 5. A line that fits keeps its indent, and
    // an empty line stays as one line.
    const struct {
        QString line;
        int columns;
        QStringList expected;
    } cases[] = {
        {"Endereco: Rua das Flores, 123", 20, {"Endereco: Rua das", "Flores, 123"}},
        {QString(25, 'x'), 10, {QString(10, 'x'), QString(10, 'x'), QString(5, 'x')}},
        {"  ATUALIZAÇÃO: antes 2x, agora 3x", 42, {"  ATUALIZAÇÃO: antes 2x, agora 3x"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReceiptPdfRenderer::wrapLines(c.line + u'\n', c.columns), c.expected) << c.line.toStdString();

    const QString address = "Endereco: Rua das Flores, 123 - Centro, perto da padaria do Joaquim";
    const auto back = readPdf(ReceiptPdfRenderer::render(address + u'\n', 30));
    // Joining the lines with single spaces makes the check independent of where the breaks fall.
    EXPECT_EQ(normalizedLines(back.text).join(' ').simplified(), address);
}

// The width is the store's own setting, taken as it is: odd values still give a readable printout.
TEST(ReceiptPdf, UnusualWidthsStillPrint)
{
    for (int width : {0, -5, 1, 80}) {
        // std::max keeps the negative width from becoming a repeat count. At width 1 the word must
        // still come back whole, so the page cannot be laid out with a single column.
        const QString text = "TOTAL\n" + QString(std::max(width, 0), '-') + "\n";
        const auto back = readPdf(ReceiptPdfRenderer::render(text, width));
        EXPECT_EQ(back.pages, 1) << width;
        EXPECT_TRUE(back.text.contains("TOTAL")) << width;
    }
    EXPECT_GE(ReceiptPdfRenderer::layoutFor(80).columns, 80);
}

TEST(ReceiptPdf, PageIsEightyMillimetresWide)
{
    QTemporaryFile file;
    file.open();
    file.write(ReceiptPdfRenderer::render("x\n", 30));
    // pdfinfo is another process that opens the file by name, so the bytes must leave the buffer
    // first.
    file.flush();
    const QString info = runTool("pdfinfo", {file.fileName()});
    const auto match = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(info);
    ASSERT_TRUE(match.hasMatch()) << info.toStdString();
    // Points are 1/72 inch: 80 / 25.4 * 72 = 226.77, and 297 mm gives 841.89 in the same way.
    EXPECT_NEAR(match.captured(1).toDouble(), 226.77, 0.5);
    EXPECT_NEAR(match.captured(2).toDouble(), 841.89, 0.5);
    EXPECT_TRUE(info.contains("Comanda Mesavo"));
}

} // namespace
} // namespace mesavo::test
