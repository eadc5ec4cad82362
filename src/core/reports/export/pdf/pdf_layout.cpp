/*
 * Lays out a document of nested blocks on pages and draws them as a PDF. Each block, given a
 * position and a width, appends drawing items to a list and returns its height; this geometry is
 * in points, with y growing downwards. layoutDocument feeds the top-level blocks to Paginator,
 * which lays them out at y 0, picks a page and shifts them into place, and then adds the footers.
 * paintItem converts the items to device units at the end. Items are painted in list order, so
 * what is appended later lies on top.
 */
#include "reports/export/pdf/pdf_layout.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace mesavo::pdf {

namespace {

// Device units per inch: one point becomes 1200 / 72, about 16.67 units, so an inch-wide item of
// 72 points spans 1200.
constexpr int kResolution = 1200;

// Used for measuring and for painting alike, so both see the same glyph widths; changing a font
// property in only one of them would make wrapped lines miss their columns.
QFont fontFor(const TextStyle& style)
{
    QFont font(style.family.isEmpty() ? documentFontFamily() : style.family);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setKerning(false);
    return font;
}

// Moves the items from index from onwards. Moving the rect is enough because text, boxes, images
// and the end points of lines all live in it.
void shift(QList<DisplayItem>& items, qsizetype from, double dx, double dy)
{
    for (qsizetype i = from; i < items.size(); ++i)
        items[i].rect.translate(dx, dy);
}

class TextBlock final : public Block {
public:
    TextBlock(QString text, TextStyle style) : m_text(std::move(text)), m_style(std::move(style)) {}
    double naturalWidth(const Measurer& m) const override
    {
        double w = 0;
        for (const QString& line : m_text.split(u'\n'))
            w = std::max(w, m.width(line, m_style));
        return w;
    }
    double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        TextStyle style = m_style;
        QStringList lines;
        if (style.singleLine) {
            const double natural = m.width(m_text, style);
            // Text too wide is shrunk in proportion with 2 % to spare, since widths do not scale
            // exactly with size: 200 points of text at size 10 in 100 points gives 10 * 100 / 200
            // * 0.98 = 4.9. Size 1 is the floor.
            if (natural > width && natural > 0)
                style.size = std::max(1.0, style.size * width / natural * 0.98);
            lines = {m_text};
        } else {
            for (const QString& paragraph : m_text.split(u'\n'))
                lines += m.wrap(paragraph, style, width);
        }
        const double lh = m.lineHeight(style);
        double top = y;
        for (const QString& line : std::as_const(lines)) {
            DisplayItem item;
            item.kind = DisplayItem::Kind::text;
            item.rect = QRectF(x, top, width, lh);
            item.text = line;
            item.style = style;
            out.append(item);
            top += lh;
        }
        return top - y;
    }

private:
    QString m_text;
    TextStyle m_style;
};

class SpaceBlock final : public Block {
public:
    SpaceBlock(double w, double h) : m_w(w), m_h(h) {}
    double naturalWidth(const Measurer&) const override { return m_w; }
    double layout(const Measurer&, double, double, double, QList<DisplayItem>&) const override { return m_h; }

private:
    double m_w, m_h;
};

// The space has two meanings: for a vertical rule it is the rule's length, for a horizontal one
// the blank kept both above and below. Thickness 1 with space 6 therefore takes 13 points of
// height.
class RuleBlock final : public Block {
public:
    RuleBlock(double thickness, QColor color, double space, std::optional<double> width, bool vertical)
        : m_thickness(thickness), m_color(color), m_space(space), m_width(width), m_vertical(vertical)
    {
    }
    double naturalWidth(const Measurer&) const override { return m_vertical ? m_thickness : m_width.value_or(0); }
    double layout(const Measurer&, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        DisplayItem item;
        item.kind = DisplayItem::Kind::rect;
        item.fill = m_color;
        if (m_vertical) {
            item.rect = QRectF(x + (width - m_thickness) / 2, y, m_thickness, m_space);
            out.append(item);
            return m_space;
        }
        item.rect = QRectF(x, y + m_space, width, m_thickness);
        out.append(item);
        return m_space * 2 + m_thickness;
    }

private:
    double m_thickness;
    QColor m_color;
    double m_space;
    std::optional<double> m_width;
    bool m_vertical;
};

class BoxBlock final : public Block {
public:
    BoxBlock(BlockPtr child, BoxStyle style) : m_child(std::move(child)), m_style(std::move(style)) {}
    double naturalWidth(const Measurer& m) const override
    {
        if (m_style.fixedWidth)
            return *m_style.fixedWidth;
        return (m_child ? m_child->naturalWidth(m) : 0) + m_style.padding.left + m_style.padding.right;
    }
    double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        const double w = m_style.fixedWidth.value_or(width);
        // The background has to be painted first but its height is known only after the child, so
        // it is appended with no rect and completed at the end. An index is kept rather than a
        // pointer, because appending may move the list's storage.
        const qsizetype frame = out.size();
        DisplayItem background;
        background.kind = DisplayItem::Kind::rect;
        background.fill = m_style.background;
        background.stroke = m_style.border;
        background.strokeWidth = m_style.borderWidth;
        background.radius = m_style.radius;
        background.roundLeftOnly = m_style.roundLeftOnly;
        out.append(background);
        if (m_style.overlay) {
            DisplayItem overlay;
            overlay.kind = DisplayItem::Kind::image;
            overlay.image = m_style.overlay->image;
            overlay.opacity = m_style.overlay->opacity;
            overlay.rect = QRectF(x + w - m_style.overlay->size, y + m_style.overlay->top, m_style.overlay->size,
                                  m_style.overlay->size);
            out.append(overlay);
        }
        const double inner = std::max(0.0, w - m_style.padding.left - m_style.padding.right);
        const double childHeight =
            m_child ? m_child->layout(m, x + m_style.padding.left, y + m_style.padding.top, inner, out) : 0;
        // A fixed height replaces the measured one and does not alter the child. Otherwise a child
        // of 40 with 8 above and 8 below makes a box of 56.
        const double h = m_style.fixedHeight.value_or(childHeight + m_style.padding.top + m_style.padding.bottom);
        out[frame].rect = QRectF(x, y, w, h);
        return h;
    }

private:
    BlockPtr m_child;
    BoxStyle m_style;
};

class ColumnBlock final : public Block {
public:
    ColumnBlock(QList<BlockPtr> children, double gap, CrossAlign align)
        : m_children(std::move(children)), m_gap(gap), m_align(align)
    {
    }
    double naturalWidth(const Measurer& m) const override
    {
        double w = 0;
        for (const auto& c : m_children)
            w = std::max(w, c->naturalWidth(m));
        return w;
    }
    double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        double top = y;
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            if (i > 0)
                top += m_gap;
            double w = width;
            double cx = x;
            if (m_align != CrossAlign::stretch) {
                // Unless stretched, a child gets its natural width, capped at the column's. A
                // child of 80 in a column of 200 starts 60 further in when centred and 120 when
                // aligned to the end.
                w = std::min(width, m_children[i]->naturalWidth(m));
                if (m_align == CrossAlign::center)
                    cx = x + (width - w) / 2;
                else if (m_align == CrossAlign::end)
                    cx = x + width - w;
            }
            top += m_children[i]->layout(m, cx, top, w, out);
        }
        return top - y;
    }
    const QList<BlockPtr>& children() const { return m_children; }
    double gap() const { return m_gap; }

private:
    QList<BlockPtr> m_children;
    double m_gap;
    CrossAlign m_align;
};

// Widths are settled in three steps: fixed and natural items first, then flex items share what
// remains by weight, then any rest goes to the spread. Heights come last, since wrapped text
// depends on the width.
class RowBlock final : public Block {
public:
    RowBlock(QList<RowItem> items, double gap, CrossAlign vertical, RowSpread spread)
        : m_items(std::move(items)), m_gap(gap), m_vertical(vertical), m_spread(spread)
    {
    }
    double naturalWidth(const Measurer& m) const override
    {
        double w = m_gap * std::max<qsizetype>(0, m_items.size() - 1);
        for (const auto& item : m_items)
            w += item.width == RowItem::Width::fixed ? item.value : item.block->naturalWidth(m);
        return w;
    }
    double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        const qsizetype n = m_items.size();
        QList<double> widths(n, 0);
        double used = m_gap * std::max<qsizetype>(0, n - 1);
        double weights = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const auto& item = m_items[i];
            if (item.width == RowItem::Width::fixed)
                widths[i] = item.value;
            else if (item.width == RowItem::Width::natural)
                widths[i] = item.block->naturalWidth(m);
            else
                weights += item.value;
            used += widths[i];
        }
        double free = width - used;
        if (free < 0) {
            // Too wide at natural widths: the natural items share what is left, nothing runs off the page.
            double naturals = 0;
            for (qsizetype i = 0; i < n; ++i)
                if (m_items[i].width == RowItem::Width::natural)
                    naturals += widths[i];
            // Gaps and fixed items keep their size. In a width of 100 with two gaps of 10, a fixed
            // 30 and naturals of 50 and 40, 140 is used: free is -40, room is 90 - 40 = 50, and
            // the naturals shrink to about 27.8 and 22.2.
            const double room = std::max(0.0, naturals + free);
            for (qsizetype i = 0; i < n; ++i)
                if (m_items[i].width == RowItem::Width::natural && naturals > 0)
                    widths[i] = widths[i] * room / naturals;
            free = 0;
        }
        if (weights > 0) {
            // 120 points free with weights 1 and 2 give 40 and 80. This uses everything up, so
            // free becomes 0 and the spread below has no effect; after an overfull row flex items
            // get width 0.
            for (qsizetype i = 0; i < n; ++i)
                if (m_items[i].width == RowItem::Width::flex)
                    widths[i] = free * m_items[i].value / weights;
            free = 0;
        }
        double gap = m_gap;
        double cx = x;
        // Free space is added to the gaps, 60 points over 4 items making each gap 20 wider. A
        // single item has no gap to widen and stays at the left, and the test also avoids a
        // division by zero.
        if (m_spread == RowSpread::spaceBetween && n > 1)
            gap += free / static_cast<double>(n - 1);
        else if (m_spread == RowSpread::end)
            cx += free;

        QList<qsizetype> starts(n);
        QList<double> heights(n);
        double rowHeight = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // Where each child's items begin in the shared list, so the range can be moved once
            // the tallest child has set the row height.
            starts[i] = out.size();
            heights[i] = m_items[i].block->layout(m, cx, y, widths[i], out);
            rowHeight = std::max(rowHeight, heights[i]);
            cx += widths[i] + gap;
        }
        // Other alignments leave the children at the top, where they were laid out. In a row 30
        // high a child of 10 moves down by 10 for center and by 20 for end.
        if (m_vertical == CrossAlign::center || m_vertical == CrossAlign::end) {
            for (qsizetype i = 0; i < n; ++i) {
                const qsizetype end = i + 1 < n ? starts[i + 1] : out.size();
                const double dy = m_vertical == CrossAlign::center ? (rowHeight - heights[i]) / 2 : rowHeight - heights[i];
                for (qsizetype k = starts[i]; k < end; ++k)
                    out[k].rect.translate(0, dy);
            }
        }
        return rowHeight;
    }

private:
    QList<RowItem> m_items;
    double m_gap;
    CrossAlign m_vertical;
    RowSpread m_spread;
};

class FlowBlock final : public Block {
public:
    FlowBlock(QList<BlockPtr> children, double hgap, double vgap)
        : m_children(std::move(children)), m_hgap(hgap), m_vgap(vgap)
    {
    }
    double naturalWidth(const Measurer& m) const override
    {
        double w = 0;
        for (const auto& c : m_children)
            w += c->naturalWidth(m);
        return w + m_hgap * std::max<qsizetype>(0, m_children.size() - 1);
    }
    double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        double cx = x;
        double top = y;
        double lineHeight = 0;
        bool lineEmpty = true;
        for (const auto& c : m_children) {
            const double w = std::min(width, c->naturalWidth(m));
            // A child starts a new line when it would pass the right edge, the 0.01 absorbing
            // rounding. In a width of 100 with gaps of 10, three children of 40 end at 40, 90 and
            // 140, so the third wraps. lineEmpty keeps the first child of a line where it is.
            if (!lineEmpty && cx + w > x + width + 0.01) {
                top += lineHeight + m_vgap;
                cx = x;
                lineHeight = 0;
                lineEmpty = true;
            }
            lineHeight = std::max(lineHeight, c->layout(m, cx, top, w, out));
            cx += w + m_hgap;
            lineEmpty = false;
        }
        return m_children.isEmpty() ? 0 : top + lineHeight - y;
    }

private:
    QList<BlockPtr> m_children;
    double m_hgap, m_vgap;
};

class ImageBlock final : public Block {
public:
    ImageBlock(QImage image, double w, double h, double opacity) : m_image(std::move(image)), m_w(w), m_h(h), m_opacity(opacity) {}
    double naturalWidth(const Measurer&) const override { return m_w; }
    double layout(const Measurer&, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        if (m_image.isNull() || m_image.width() <= 0 || m_image.height() <= 0)
            return m_h;
        // Fitted inside and centred, keeping its proportions.
        const double boxW = std::min(width, m_w);
        // The smaller ratio wins: a 512 x 256 image in a 64 x 64 box has ratios 0.125 and 0.25, is
        // drawn 64 x 32 and moves 16 down to be centred.
        const double scale = std::min(boxW / m_image.width(), m_h / m_image.height());
        const double w = m_image.width() * scale;
        const double h = m_image.height() * scale;
        DisplayItem item;
        item.kind = DisplayItem::Kind::image;
        item.image = m_image;
        item.opacity = m_opacity;
        item.rect = QRectF(x + (boxW - w) / 2, y + (m_h - h) / 2, w, h);
        out.append(item);
        return m_h;
    }

private:
    QImage m_image;
    double m_w, m_h, m_opacity;
};

// A marker with no size. layoutDocument looks for it among the document's own blocks only; inside
// another block it does nothing.
class FillToFootBlock final : public Block {
public:
    double naturalWidth(const Measurer&) const override { return 0; }
    double layout(const Measurer&, double, double, double, QList<DisplayItem>&) const override { return 0; }
};

// A marker handled by Paginator::place, at top level or inside a column opened there; within other
// blocks it has no effect.
class PageBreakBlock final : public Block {
public:
    double naturalWidth(const Measurer&) const override { return 0; }
    double layout(const Measurer&, double, double, double, QList<DisplayItem>&) const override { return 0; }
};

class TableBlock final : public Block {
public:
    explicit TableBlock(TableSpec spec) : m_spec(std::move(spec)) {}
    // No natural width: a table fills the width it is given, so in a row it needs a fixed or flex
    // item.
    double naturalWidth(const Measurer&) const override { return 0; }

    QList<double> columnWidths(double width) const
    {
        const qsizetype n = m_spec.headers.size();
        // The headers decide the number of columns: missing weights count as 1 and surplus ones
        // are ignored. A width of 300 with weights 2 and 1 for three headers is shared 2:1:1, that
        // is 150, 75 and 75.
        QList<double> weights = m_spec.weights;
        while (weights.size() < n)
            weights.append(1);
        double total = 0;
        for (qsizetype i = 0; i < n; ++i)
            total += weights[i];
        QList<double> widths(n);
        for (qsizetype i = 0; i < n; ++i)
            widths[i] = total > 0 ? width * weights[i] / total : 0;
        return widths;
    }
    // One row at (x, y); returns its height.
    double layoutRow(const Measurer& m, const QStringList& cells, bool header, double x, double y,
                     const QList<double>& widths, QList<DisplayItem>& out) const
    {
        TextStyle style;
        style.size = header ? m_spec.headerFontSize : m_spec.fontSize;
        style.bold = header;
        const qsizetype frame = out.size();
        DisplayItem bg;
        bg.kind = DisplayItem::Kind::rect;
        bg.fill = header ? m_spec.headerBackground : QColor(Qt::transparent);
        bg.stroke = m_spec.border;
        bg.strokeWidth = 0.5;
        out.append(bg);
        double cx = x;
        double h = m_spec.minRowHeight;
        QList<qsizetype> cellStarts;
        QList<double> cellHeights;
        for (qsizetype c = 0; c < widths.size(); ++c) {
            style.align = c < m_spec.alignments.size() ? m_spec.alignments[c] : Qt::AlignLeft;
            const double inner = std::max(1.0, widths[c] - 2 * m_spec.cellPadding);
            cellStarts.append(out.size());
            const double th = TextBlock(c < cells.size() ? cells[c] : QString(), style)
                                  .layout(m, cx + m_spec.cellPadding, y + m_spec.cellPadding, inner, out);
            cellHeights.append(th);
            // The tallest cell sets the row, never below the minimum. With minimum 20, padding 4
            // and text of 10, the row stays 20 and the text moves down by (20 - 8 - 10) / 2 = 1.
            h = std::max(h, th + 2 * m_spec.cellPadding);
            cx += widths[c];
        }
        // Cell texts centred vertically in the row.
        for (qsizetype c = 0; c < cellStarts.size(); ++c) {
            const qsizetype end = c + 1 < cellStarts.size() ? cellStarts[c + 1] : out.size();
            const double dy = (h - 2 * m_spec.cellPadding - cellHeights[c]) / 2;
            for (qsizetype k = cellStarts[c]; k < end; ++k)
                out[k].rect.translate(0, dy);
        }
        out[frame].rect = QRectF(x, y, cx - x, h);
        // Column separators.
        double sx = x;
        for (qsizetype c = 0; c + 1 < widths.size(); ++c) {
            sx += widths[c];
            DisplayItem line;
            line.kind = DisplayItem::Kind::line;
            // A rect of zero width carries the two end points; paintItem draws from its top left
            // to its bottom right.
            line.rect = QRectF(QPointF(sx, y), QPointF(sx, y + h));
            line.stroke = m_spec.border;
            line.strokeWidth = 0.5;
            out.append(line);
        }
        return h;
    }
    // For a table nested in another block: all rows in one piece, with no page breaks. At top
    // level Paginator::placeTable calls layoutRow itself.
    double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        const auto widths = columnWidths(width);
        double top = y + layoutRow(m, m_spec.headers, true, x, y, widths, out);
        for (const auto& r : m_spec.rows)
            top += layoutRow(m, r, false, x, top, widths, out);
        return top - y;
    }
    const TableSpec& spec() const { return m_spec; }

private:
    TableSpec m_spec;
};

// Lays out as one box around its rows; the paginator keeps it whole or splits it between rows.
class KeptPanelBlock final : public Block {
public:
    KeptPanelBlock(QList<BlockPtr> rows, BoxStyle style) : m_rows(std::move(rows)), m_style(std::move(style)) {}
    double naturalWidth(const Measurer& m) const override { return whole()->naturalWidth(m); }
    double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const override
    {
        return whole()->layout(m, x, y, width, out);
    }
    const QList<BlockPtr>& rows() const { return m_rows; }
    // Builds a fresh box in the same style around some of the rows, so every part of a split panel
    // has its own border and padding.
    BlockPtr part(QList<BlockPtr> rows) const { return box(column(std::move(rows)), m_style); }
    // Has to agree with the inner width BoxBlock gives its child, or the row heights measured for
    // splitting would differ from those drawn.
    double rowWidth(double width) const { return std::max(0.0, width - m_style.padding.left - m_style.padding.right); }
    double frameHeight() const { return m_style.padding.top + m_style.padding.bottom; }

private:
    BlockPtr whole() const { return part(m_rows); }
    QList<BlockPtr> m_rows;
    BoxStyle m_style;
};

// Places the blocks onto pages.
class Paginator {
public:
    // There is at least one page from the start, and m_y is the next free height on the last one.
    // bottom is the limit for content, with the footer's space already taken off. Blocks go in
    // document order; earlier pages are not revisited.
    Paginator(const Measurer& m, double left, double top, double width, double bottom)
        : m_m(m), m_left(left), m_top(top), m_width(width), m_bottom(bottom)
    {
        m_pages.append(DisplayPage());
        m_y = top;
    }

    void place(const BlockPtr& block)
    {
        if (dynamic_cast<const PageBreakBlock*>(block.get())) {
            // A break on a page with no items is ignored, so two breaks in a row, or one at the
            // start, leave no blank page.
            if (!m_pages.last().items.isEmpty())
                newPage();
            return;
        }
        // A column is opened rather than laid out whole, so it can run over several pages. Its
        // gaps become spacers and can thus be dropped at a page end.
        if (const auto* col = dynamic_cast<const ColumnBlock*>(block.get())) {
            for (qsizetype i = 0; i < col->children().size(); ++i) {
                if (i > 0 && col->gap() > 0)
                    place(spacer(col->gap()));
                place(col->children()[i]);
            }
            return;
        }
        if (const auto* t = dynamic_cast<const TableBlock*>(block.get())) {
            placeTable(*t);
            return;
        }
        if (const auto* panel = dynamic_cast<const KeptPanelBlock*>(block.get())) {
            placePanel(*panel);
            return;
        }
        QList<DisplayItem> items;
        const double h = block->layout(m_m, m_left, 0, m_width, items);
        // The second test stops a block taller than a page from opening new pages in vain: at the
        // top of a fresh page it is placed as it is.
        if (m_y + h > m_bottom + 0.01 && m_y > m_top) {
            if (dynamic_cast<const SpaceBlock*>(block.get())) {
                newPage(); // a gap at the bottom of a page is not carried over
                return;
            }
            newPage();
        }
        shift(items, 0, 0, m_y);
        m_pages.last().items += items;
        m_y += h;
    }

    // Places the foot as one unbroken group ending exactly at m_bottom. With a bottom of 780 and a
    // height of 100 it starts at 680, and goes to a new page if the content already reaches below
    // that.
    void placeFoot(const QList<BlockPtr>& foot)
    {
        if (foot.isEmpty())
            return;
        QList<DisplayItem> items;
        double h = 0;
        for (const auto& b : foot)
            h += b->layout(m_m, m_left, h, m_width, items);
        if (m_bottom - m_y < h - 0.01)
            newPage();
        shift(items, 0, 0, m_bottom - h);
        m_pages.last().items += items;
        m_y = m_bottom;
    }

    QList<DisplayPage>& pages() { return m_pages; }

private:
    void newPage()
    {
        m_pages.append(DisplayPage());
        m_y = m_top;
    }

    // Whole where it starts, else whole on the next page; taller than a page, in parts between its rows,
    // each part in the panel's own box.
    void placePanel(const KeptPanelBlock& panel)
    {
        QList<DisplayItem> probe;
        const double h = panel.layout(m_m, m_left, 0, m_width, probe);
        const double pageHeight = m_bottom - m_top;
        if (h <= pageHeight + 0.01 || panel.rows().isEmpty()) {
            if (m_y + h > m_bottom + 0.01 && m_y > m_top)
                newPage();
            QList<DisplayItem> items;
            panel.layout(m_m, m_left, 0, m_width, items);
            shift(items, 0, 0, m_y);
            m_pages.last().items += items;
            m_y += h;
            return;
        }
        QList<BlockPtr> part;
        // Height of the part being collected, counting the frame from the start because every part
        // is drawn with its padding. flush draws the rows collected, moves m_y and sets both back.
        double partHeight = panel.frameHeight();
        const auto flush = [&] {
            if (part.isEmpty())
                return;
            QList<DisplayItem> items;
            const double ph = panel.part(part)->layout(m_m, m_left, 0, m_width, items);
            shift(items, 0, 0, m_y);
            m_pages.last().items += items;
            m_y += ph;
            part.clear();
            partHeight = panel.frameHeight();
        };
        for (const BlockPtr& r : panel.rows()) {
            QList<DisplayItem> rowProbe;
            const double rh = r->layout(m_m, 0, 0, panel.rowWidth(m_width), rowProbe);
            // Say content runs from 40 to 740, the frame takes 20 and three rows take 300 each.
            // Started at 500, the first row does not fit, so the panel begins on a new page; two
            // rows reach 660 and the third goes to another page. The last condition accepts a row
            // taller than a page at the top of an empty one.
            if (m_y + partHeight + rh > m_bottom + 0.01 && (!part.isEmpty() || m_y > m_top)) {
                flush();
                newPage();
            }
            part.append(r);
            partHeight += rh;
        }
        flush();
    }

    void placeTable(const TableBlock& t)
    {
        const auto widths = t.columnWidths(m_width);
        const auto rowItems = [&](const QStringList& cells, bool header, double& h) {
            QList<DisplayItem> items;
            h = t.layoutRow(m_m, cells, header, m_left, 0, widths, items);
            return items;
        };
        double headerHeight = 0;
        const QList<DisplayItem> header = rowItems(t.spec().headers, true, headerHeight);
        const auto putHeader = [&] {
            QList<DisplayItem> copy = header;
            shift(copy, 0, 0, m_y);
            m_pages.last().items += copy;
            m_y += headerHeight;
        };
        // The first row is measured ahead so the header is not left alone at the bottom of a page;
        // a table without rows needs room for its header only.
        double firstHeight = 0;
        if (!t.spec().rows.isEmpty())
            rowItems(t.spec().rows.first(), false, firstHeight);
        if (m_y + headerHeight + firstHeight > m_bottom + 0.01 && m_y > m_top)
            newPage();
        putHeader();
        for (const auto& r : t.spec().rows) {
            double h = 0;
            QList<DisplayItem> items = rowItems(r, false, h);
            if (m_y + h > m_bottom + 0.01) {
                newPage();
                if (t.spec().repeatHeader)
                    putHeader();
            }
            shift(items, 0, 0, m_y);
            m_pages.last().items += items;
            m_y += h;
        }
    }

    const Measurer& m_m;
    double m_left, m_top, m_width, m_bottom;
    double m_y = 0;
    QList<DisplayPage> m_pages;
};

void paintItem(QPainter& p, const DisplayItem& item, double k)
{
    const QRectF r(item.rect.x() * k, item.rect.y() * k, item.rect.width() * k, item.rect.height() * k);
    p.setOpacity(item.opacity);
    switch (item.kind) {
    case DisplayItem::Kind::text: {
        if (item.text.isEmpty())
            return;
        p.setFont(fontFor(item.style));
        p.setPen(item.style.color);
        // Each item is one line already, so no wrapping is allowed here; only the horizontal part
        // of the alignment counts, the height having been settled in layout.
        p.drawText(r, static_cast<int>((item.style.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine),
                   item.text);
        return;
    }
    case DisplayItem::Kind::rect: {
        if (item.fill.alpha() == 0 && (item.stroke.alpha() == 0 || item.strokeWidth <= 0))
            return;
        p.setBrush(item.fill.alpha() ? QBrush(item.fill) : Qt::NoBrush);
        // A width of 0 must lead to NoPen: QPen treats it as a hairline one pixel wide instead of
        // nothing.
        if (item.stroke.alpha() && item.strokeWidth > 0)
            p.setPen(QPen(item.stroke, item.strokeWidth * k));
        else
            p.setPen(Qt::NoPen);
        const double radius = item.radius * k;
        if (radius <= 0) {
            p.drawRect(r);
        } else if (item.roundLeftOnly) {
            QPainterPath path;
            path.moveTo(r.right(), r.top());
            path.lineTo(r.left() + radius, r.top());
            path.quadTo(r.left(), r.top(), r.left(), r.top() + radius);
            path.lineTo(r.left(), r.bottom() - radius);
            path.quadTo(r.left(), r.bottom(), r.left() + radius, r.bottom());
            path.lineTo(r.right(), r.bottom());
            path.closeSubpath();
            p.drawPath(path);
        } else {
            p.drawRoundedRect(r, radius, radius);
        }
        return;
    }
    case DisplayItem::Kind::line:
        p.setPen(QPen(item.stroke, item.strokeWidth * k));
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    case DisplayItem::Kind::image:
        p.drawImage(r, item.image);
        return;
    }
}

} // namespace

// m_scale is device units per point, 1 without a device. The resolution must be set on the device
// beforehand, as it is read once here.
Measurer::Measurer(QPaintDevice* device) : m_device(device), m_scale(device ? device->logicalDpiY() / 72.0 : 1.0) {}

double Measurer::width(const QString& text, const TextStyle& style) const
{
    return QFontMetricsF(fontFor(style), m_device).horizontalAdvance(text) / m_scale;
}

double Measurer::lineHeight(const TextStyle& style) const
{
    return QFontMetricsF(fontFor(style), m_device).height() / m_scale;
}

QStringList Measurer::wrap(const QString& text, const TextStyle& style, double width) const
{
    const QFontMetricsF fm(fontFor(style), m_device);
    const double limit = width * m_scale;
    if (fm.horizontalAdvance(text) <= limit)
        return {text};
    QStringList lines;
    QString current;
    const auto pushBroken = [&](QString word) {
        // A word wider than the column is cut between characters.
        while (!word.isEmpty() && fm.horizontalAdvance(word) > limit) {
            // At least one character is taken each time, so the loop ends even in a column
            // narrower than a letter. If four letters fit, "abcdefghij" adds "abcd" and "efgh" and
            // returns "ij" to start the next line.
            qsizetype n = 1;
            while (n < word.size() && fm.horizontalAdvance(word.left(n + 1)) <= limit)
                ++n;
            lines.append(word.left(n));
            word = word.mid(n);
        }
        return word;
    };
    // Greedy filling: with room for ten equal letters, "total do dia" keeps "total do", and "dia"
    // opens the next line.
    for (const QString& word : text.split(u' ')) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (fm.horizontalAdvance(candidate) <= limit) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty())
            lines.append(current);
        current = pushBroken(word);
    }
    if (!current.isEmpty() || lines.isEmpty())
        lines.append(current);
    return lines;
}

BlockPtr text(QString text, TextStyle style) { return std::make_shared<TextBlock>(std::move(text), std::move(style)); }
BlockPtr spacer(double height) { return std::make_shared<SpaceBlock>(0, height); }
BlockPtr hspace(double width) { return std::make_shared<SpaceBlock>(width, 0); }
BlockPtr divider(double thickness, QColor color, double verticalSpace)
{
    return std::make_shared<RuleBlock>(thickness, color, verticalSpace, std::nullopt, false);
}
BlockPtr verticalRule(double width, double height, QColor color)
{
    return std::make_shared<RuleBlock>(width, color, height, std::nullopt, true);
}
BlockPtr box(BlockPtr child, BoxStyle style) { return std::make_shared<BoxBlock>(std::move(child), std::move(style)); }
BlockPtr column(QList<BlockPtr> children, double gap, CrossAlign align)
{
    return std::make_shared<ColumnBlock>(std::move(children), gap, align);
}
BlockPtr row(QList<RowItem> items, double gap, CrossAlign vertical, RowSpread spread)
{
    return std::make_shared<RowBlock>(std::move(items), gap, vertical, spread);
}
BlockPtr flow(QList<BlockPtr> children, double hgap, double vgap)
{
    return std::make_shared<FlowBlock>(std::move(children), hgap, vgap);
}
BlockPtr table(TableSpec spec) { return std::make_shared<TableBlock>(std::move(spec)); }
BlockPtr keptPanel(QList<BlockPtr> rows, BoxStyle style)
{
    return std::make_shared<KeptPanelBlock>(std::move(rows), std::move(style));
}
BlockPtr image(QImage img, double width, double height, double opacity)
{
    return std::make_shared<ImageBlock>(std::move(img), width, height, opacity);
}
BlockPtr fillToFoot() { return std::make_shared<FillToFootBlock>(); }
BlockPtr pageBreak() { return std::make_shared<PageBreakBlock>(); }

LaidOutDocument layoutDocument(const Document& document, const Measurer& m)
{
    const Insets& mg = document.margins;
    const double width = document.page.width - mg.left - mg.right;
    double footerHeight = 0;
    if (document.footer) {
        QList<DisplayItem> probe;
        // Measured as page 1 of 1, before the page count is known. The footer must have the same
        // height for any numbers, or it would not match the space reserved.
        footerHeight = document.footer(1, 1)->layout(m, mg.left, 0, width, probe);
    }
    // On a page 842 high with margins of 40 and a footer of 20, content ends at 782 and the footer
    // fills 782 to 802.
    const double bottom = document.page.height - mg.bottom - footerHeight;
    Paginator pages(m, mg.left, mg.top, width, bottom);
    QList<BlockPtr> foot;
    bool inFoot = false;
    for (const BlockPtr& block : document.blocks) {
        if (dynamic_cast<const FillToFootBlock*>(block.get())) {
            // Blocks from here on are collected and placed together at the bottom of the last
            // page; a further marker changes nothing.
            inFoot = true;
            continue;
        }
        if (inFoot)
            foot.append(block);
        else
            pages.place(block);
    }
    pages.placeFoot(foot);

    LaidOutDocument out;
    out.pages = std::move(pages.pages());
    if (document.footer) {
        const int count = static_cast<int>(out.pages.size());
        for (int i = 0; i < count; ++i)
            document.footer(i + 1, count)->layout(m, mg.left, bottom, width, out.pages[i].items);
    }
    return out;
}

QByteArray renderPdf(const Document& document, LaidOutDocument* laidOut)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own scope so that it is finished before the buffer is closed and
        // the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        // The writer's own margins are zero, because layoutDocument already places items inside
        // the document's.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(document.page.width, document.page.height), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Mesavo"));
        const Measurer measurer(&writer);
        LaidOutDocument layout = layoutDocument(document, measurer);
        const double k = kResolution / 72.0;
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        for (qsizetype i = 0; i < layout.pages.size(); ++i) {
            // The writer begins with a page open, so a new one is asked for only between pages.
            if (i > 0)
                writer.newPage();
            for (const DisplayItem& item : std::as_const(layout.pages[i].items))
                paintItem(painter, item, k);
        }
        painter.end();
        if (laidOut)
            *laidOut = std::move(layout);
    }
    buffer.close();
    return bytes;
}

QString documentFontFamily()
{
    static std::once_flag once;
    static QString family;
    // Runs once per process and lets other threads wait, as drawing on workers may come here at
    // the same time; the result is then only read.
    std::call_once(once, [] {
        // Shipped beside the program first, then the distribution's copy; Qt embeds a subset of it.
        const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/fonts"));
        const QString system = QStringLiteral("/usr/share/fonts/truetype/liberation");
        for (const QString& name : {QStringLiteral("LiberationSans-Regular.ttf"), QStringLiteral("LiberationSans-Bold.ttf")}) {
            for (const QString& folder : {shipped, system}) {
                const QString path = QDir(folder).filePath(name);
                if (!QFile::exists(path))
                    continue;
                // A file that cannot be loaded gives no families, and the next folder is tried.
                // Both weights are registered, so bold text can use its own face.
                const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
                if (!families.isEmpty()) {
                    if (family.isEmpty())
                        family = families.first();
                    break;
                }
            }
        }
        // With no file loaded the name alone is given, and Qt looks for an installed font of that
        // name.
        if (family.isEmpty())
            family = QStringLiteral("Liberation Sans");
    });
    return family;
}

} // namespace mesavo::pdf
