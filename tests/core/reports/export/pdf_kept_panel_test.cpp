#include "reports/export/pdf/pdf_layout.h"

#include <gtest/gtest.h>

#include <QImage>

namespace mesavo::test {
namespace {

// Which pages hold a text, in page order.
QList<int> keptPanelPagesOf(const pdf::LaidOutDocument& laid, const QString& text)
{
    QList<int> pages;
    for (int p = 0; p < laid.pages.size(); ++p) {
        for (const pdf::DisplayItem& item : laid.pages[p].items) {
            if (item.kind == pdf::DisplayItem::Kind::text && item.text == text) {
                pages.append(p);
                break;
            }
        }
    }
    return pages;
}

pdf::BlockPtr keptPanelOf(int rows)
{
    QList<pdf::BlockPtr> children;
    for (int i = 0; i < rows; ++i)
        children.append(pdf::text(QStringLiteral("linha %1").arg(i)));
    pdf::BoxStyle style;
    style.padding = pdf::Insets::all(8);
    style.background = QColor(0xEE, 0xEE, 0xEE);
    return pdf::keptPanel(children, style);
}

// A panel that does not fit where it starts moves whole to the next page; one taller than a page is split
// between its rows, each part in its own box; one that fits stays where it is.
TEST(PdfKeptPanel, WholeOnOnePageOrSplitBetweenRows)
{
    QImage device(600, 800, QImage::Format_ARGB32);
    const pdf::Measurer m(&device);
    struct Case {
        const char* name;
        double spaceBefore;
        int rows;
        QList<int> firstRowPages;
        QList<int> lastRowPages;
        int boxes; // rectangles with the panel's fill
    };
    const Case cases[] = {
        {"fits where it starts", 100, 10, {0}, {0}, 1},
        {"moves to the next page", 700, 10, {1}, {1}, 1},
        {"taller than a page", 100, 120, {0}, {1}, 2},
    };
    for (const Case& c : cases) {
        pdf::Document doc;
        doc.margins = pdf::Insets::all(20);
        doc.blocks = {pdf::spacer(c.spaceBefore), keptPanelOf(c.rows), pdf::text(QStringLiteral("depois"))};
        const pdf::LaidOutDocument laid = pdf::layoutDocument(doc, m);
        EXPECT_EQ(keptPanelPagesOf(laid, QStringLiteral("linha 0")), c.firstRowPages) << c.name;
        EXPECT_EQ(keptPanelPagesOf(laid, QStringLiteral("linha %1").arg(c.rows - 1)), c.lastRowPages) << c.name;
        int boxes = 0;
        for (const auto& page : laid.pages)
            for (const auto& item : page.items)
                boxes += item.kind == pdf::DisplayItem::Kind::rect && item.fill == QColor(0xEE, 0xEE, 0xEE);
        EXPECT_EQ(boxes, c.boxes) << c.name;
        // Nothing runs past the bottom margin.
        for (const auto& page : laid.pages)
            for (const auto& item : page.items)
                EXPECT_LE(item.rect.bottom(), pdf::kA4Height - 20 + 0.5) << c.name;
    }
}

} // namespace
} // namespace mesavo::test
