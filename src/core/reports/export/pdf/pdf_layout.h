#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPaintDevice;

namespace mesavo::pdf {

// A small layout engine for A4 (or Letter) documents: blocks are laid out into pages of positioned items (a display
// list) first, so the page count is known before anything is painted, then painted with QPdfWriter. All
// measures are in points. Texts are plain text, wrapped inside their width; nothing is clipped.

inline constexpr double kA4Width = 595.28;
inline constexpr double kA4Height = 841.89;
inline constexpr double kLetterWidth = 612;
inline constexpr double kLetterHeight = 792;

// A portrait page's size in points.
struct PageSize {
    double width = kA4Width;
    double height = kA4Height;
    static PageSize a4() { return {kA4Width, kA4Height}; }
    static PageSize letter() { return {kLetterWidth, kLetterHeight}; }
};

struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Insets all(double v) { return {v, v, v, v}; }
    static Insets symmetric(double horizontal, double vertical) { return {horizontal, vertical, horizontal, vertical}; }
};

struct TextStyle {
    double size = 10;
    bool bold = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
    bool singleLine = false; // shrinks to fit instead of wrapping
    QString family = QString(); // empty: documentFontFamily()
};

// One positioned thing on a page.
struct DisplayItem {
    enum class Kind { text, rect, line, image };
    Kind kind = Kind::text;
    QRectF rect; // for a line: from topLeft to bottomRight
    QString text;
    TextStyle style;
    QColor fill = Qt::transparent;
    QColor stroke = Qt::transparent;
    double strokeWidth = 0;
    double radius = 0;
    double opacity = 1;
    bool roundLeftOnly = false;
    QImage image;
};

struct DisplayPage {
    QList<DisplayItem> items;
};

// Measures texts against the device they will be painted on.
class Measurer {
public:
    explicit Measurer(QPaintDevice* device);
    double width(const QString& text, const TextStyle& style) const;
    double lineHeight(const TextStyle& style) const;
    // Greedy word wrap; a word longer than the width is broken between characters.
    QStringList wrap(const QString& text, const TextStyle& style, double width) const;

private:
    QPaintDevice* m_device;
    double m_scale; // device units per point
};

class Block;
using BlockPtr = std::shared_ptr<const Block>;

class Block {
public:
    virtual ~Block() = default;
    // The width the block would take without wrapping.
    virtual double naturalWidth(const Measurer& m) const = 0;
    // Lays the block out at (x, y) in the given width and returns its height.
    virtual double layout(const Measurer& m, double x, double y, double width, QList<DisplayItem>& out) const = 0;
};

BlockPtr text(QString text, TextStyle style = {});
BlockPtr spacer(double height);
BlockPtr hspace(double width);
BlockPtr divider(double thickness = 1, QColor color = QColor(0xDD, 0xDD, 0xDD), double verticalSpace = 4);
BlockPtr verticalRule(double width, double height, QColor color);

struct BoxStyle {
    Insets padding;
    QColor background = Qt::transparent;
    QColor border = Qt::transparent;
    double borderWidth = 0;
    double radius = 0;
    std::optional<double> fixedWidth;
    std::optional<double> fixedHeight;
    bool roundLeftOnly = false;
    // Drawn behind the content, anchored to the right edge.
    struct Overlay {
        QImage image;
        double size = 0;
        double opacity = 1;
        double top = 0;
    };
    std::optional<Overlay> overlay;
};
BlockPtr box(BlockPtr child, BoxStyle style);

enum class CrossAlign { start, center, end, stretch };
BlockPtr column(QList<BlockPtr> children, double gap = 0, CrossAlign align = CrossAlign::stretch);

struct RowItem {
    enum class Width { natural, flex, fixed };
    BlockPtr block;
    Width width = Width::natural;
    double value = 1; // flex weight or fixed width
    static RowItem natural(BlockPtr b) { return {std::move(b), Width::natural, 0}; }
    static RowItem flex(BlockPtr b, double weight = 1) { return {std::move(b), Width::flex, weight}; }
    static RowItem fixed(BlockPtr b, double width) { return {std::move(b), Width::fixed, width}; }
};
enum class RowSpread { start, spaceBetween, end };
BlockPtr row(QList<RowItem> items, double gap = 0, CrossAlign vertical = CrossAlign::start,
             RowSpread spread = RowSpread::start);
// Boxes at their natural widths, left to right, onto further lines as needed.
BlockPtr flow(QList<BlockPtr> children, double horizontalGap, double verticalGap);

struct TableSpec {
    QStringList headers;
    QList<QStringList> rows;
    QList<double> weights; // column widths in parts; equal when empty
    QList<Qt::Alignment> alignments; // per column; left when absent
    double fontSize = 10;
    double headerFontSize = 10;
    double cellPadding = 5;
    double minRowHeight = 0;
    QColor border = QColor(0xCC, 0xCC, 0xCC);
    QColor headerBackground = QColor(0xF2, 0xF2, 0xF2);
    bool repeatHeader = true;
};
BlockPtr table(TableSpec spec);
// Rows in one box kept whole on one page: moved to the next page when it does not fit where it would start;
// taller than a page, split between its rows, each part drawn in the box.
BlockPtr keptPanel(QList<BlockPtr> rows, BoxStyle style);

BlockPtr image(QImage image, double width, double height, double opacity = 1);
// The rest of the page as free space: the blocks after it sit at the foot of the last page.
BlockPtr fillToFoot();
// The next block starts on a new page (nothing happens on a page that is still empty).
BlockPtr pageBreak();

struct Document {
    QString title;
    PageSize page; // A4 unless a document asks for another size
    Insets margins = Insets::all(56.69);
    QList<BlockPtr> blocks;
    // Painted at the foot of every page, inside the margins; space is kept for it.
    std::function<BlockPtr(int pageNumber, int pageCount)> footer;
};

struct LaidOutDocument {
    QList<DisplayPage> pages;
};

LaidOutDocument layoutDocument(const Document& document, const Measurer& measurer);
// Lays out and paints into PDF bytes (the document's page size, portrait; Liberation Sans, a subset embedded).
QByteArray renderPdf(const Document& document, LaidOutDocument* laidOut = nullptr);

// The sans-serif family the documents use (Liberation Sans, loaded from the program's data/fonts).
QString documentFontFamily();

} // namespace mesavo::pdf
