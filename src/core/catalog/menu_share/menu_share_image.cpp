/*
 * Renders the menu's sections as page images and can encode them as PNG. renderMenuShareImages
 * loads the pictures, measures the rows of each section, lets splitMenuSections pack sections by
 * weight, cuts those pages again by measured height, and draws them. Measuring and drawing share
 * the same functions, with a null painter meaning "measure", so a height must not depend on
 * whether a painter is present. Coordinates are in unscaled page units; the output scale is
 * applied by the painter. Rows and pieces point into the input and the measured list, which must
 * stay unchanged until drawing ends.
 */
#include "catalog/menu_share/menu_share_image.h"

#include "catalog/menu_share/menu_share_text.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <stdexcept>

namespace mesavo::catalog {

namespace {

const QColor kPaper(0xFF, 0xFB, 0xF6);
const QColor kInk(0x33, 0x25, 0x1E);
const QColor kMuted(0x75, 0x62, 0x58);
const QColor kRule(0xE7, 0xD7, 0xCC);

// Limits the encoded file to 20 MiB; the decoded size is limited separately in loadMenuShareImage.
constexpr qint64 kMaxImageFileBytes = 20 * 1024 * 1024;
// The content width is the page width minus 144, twice this margin, so changing it alone would
// leave the page off centre.
constexpr double kLeft = 72;

// Callers fill this by position, as in {28, 700, kInk, T, 2}, so the order of the fields matters.
struct TextLook {
    double size = 20;
    int weight = 500;
    QColor color = kInk;
    double width = 100;
    int maxLines = 0; // 0: no limit
    Qt::Alignment align = Qt::AlignLeft;
};

// The pixel size is rounded and kept at 1 or more, since Qt rejects a size of zero. Asking for no
// hinting helps letter widths stay in proportion when the painter is scaled.
QFont menuFont(double size, int weight)
{
    QFont font(kMenuShareFontFamily);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// Lays the text out to its width and line limit; paints it with its top-left at (x, y) when a painter is
// given. Returns the laid-out height.
double drawMenuText(QPainter* painter, const QString& text, double x, double y, const TextLook& look)
{
    // Missing text takes up no height, so callers need not test for it.
    if (text.isEmpty() || look.width <= 0)
        return 0;
    const QFont font = menuFont(look.size, look.weight);
    // Line spacing follows the requested size, not the font's own metrics: size 28 gives 31.36 per
    // line, and two lines measure 62.72.
    const double lineHeight = look.size * 1.12;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    bool cut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(look.width);
        // One line past the limit is created just to learn that text remains. It is not kept, so
        // it adds no height, but it marks the last kept line for an ellipsis.
        if (look.maxLines > 0 && lines.size() == look.maxLines) {
            cut = true;
            break;
        }
        lines.append(line);
    }
    layout.endLayout();
    const double height = lines.size() * lineHeight;
    if (!painter)
        return height;

    painter->save();
    painter->setFont(font);
    painter->setPen(look.color);
    const QFontMetricsF metrics(font);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QTextLine& line = lines[i];
        QString shown = text.mid(line.textStart(), line.textLength());
        if (cut && i == lines.size() - 1) {
            // Starts from all the remaining text rather than the wrapped line, so the last line is
            // filled up to the width before the dots. Characters are dropped until the text and
            // "..." fit; if nothing fits, the dots stand alone.
            QString rest = text.mid(line.textStart()).trimmed();
            while (!rest.isEmpty() && metrics.horizontalAdvance(rest + QStringLiteral("...")) > look.width)
                rest.chop(1);
            shown = rest.trimmed() + QStringLiteral("...");
        }
        // Trailing blanks would count in the advance and push centred or right-aligned text to the
        // left.
        while (shown.endsWith(u' ') || shown.endsWith(u'\n'))
            shown.chop(1);
        const double advance = metrics.horizontalAdvance(shown);
        double left = x;
        if (look.align & Qt::AlignHCenter)
            left = x + (look.width - advance) / 2;
        else if (look.align & Qt::AlignRight)
            left = x + look.width - advance;
        // Centres the font's height within the line spacing; the ascent is added below because
        // drawText places text by its baseline.
        const double top = y + i * lineHeight + (lineHeight - metrics.height()) / 2;
        painter->drawText(QPointF(left, top + metrics.ascent()), shown);
    }
    painter->restore();
    return height;
}

// One drawn row of a section, measured before the pages are cut.
struct MenuRow {
    enum class Kind { product, addition, pizzaHeading, pizzaLine };
    Kind kind = Kind::product;
    // Points into the input's section and stays null for pizza rows, which carry text instead.
    const Product* product = nullptr;
    QString text;
    double step = 0; // how far the next row starts below this one
};

// A section with its measured rows. The section is borrowed from the input, not copied.
struct PlacedSection {
    const MenuShareSection* section = nullptr;
    QString title;
    QList<MenuRow> rows;
};

// What measuring and drawing both read. It holds references to locals of renderMenuShareImages, so
// it must not outlive that call.
struct PageContext {
    const MenuShareImageInput& input;
    const AppLocalizations& l10n;
    QSizeF page;
    double contentWidth;
    QString title;
    QString contact;
    QString cta; // empty when not shown
    std::optional<QImage> logo;
    const QHash<QString, QImage>& photos;
};

// Returns the height of the row's content, without the rule and gap that drawRow adds. Text sits
// on the left and the price in a column on the right, both starting at y0.
double productRowHeight(QPainter* painter, const PageContext& ctx, const Product& p, double x, double y0)
{
    const double C = ctx.contentWidth;
    // With a content width of 936, 34% is 318.24, so the price column is capped at 270. That
    // leaves 642 for the text, or 524 beside a photo.
    const double P = std::min(0.34 * C, 270.0);
    // Stays null when photos are off or this one could not be loaded; the text then takes the
    // photo's space.
    const QImage* photo = nullptr;
    if (ctx.input.options.showPhotos) {
        const auto it = ctx.photos.constFind(p.id);
        if (it != ctx.photos.constEnd())
            photo = &*it;
    }
    // The photo is 98 wide with a gap of 20, hence 118.
    const double L = photo ? x + 118 : x;
    const double T = C - P - 24 - (photo ? 118 : 0);
    if (photo && painter) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(x, y0, 98, 98), 16, 16);
        painter->setClipPath(clip);
        painter->drawImage(QRectF(x, y0, 98, 98), *photo);
        painter->restore();
    }
    double nameTop = y0;
    if (!p.menuBadges.isEmpty()) {
        double chipLeft = L;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, p.menuBadges.size()); ++i) {
            const QString label = menu_text::badgeLabel(p.menuBadges[i], ctx.l10n).toUpper();
            // The width is estimated from the character count, not measured: four letters give 70,
            // and long labels stop at 180.
            const double chipWidth = std::min(12.0 * label.size() + 22, 180.0);
            if (painter) {
                painter->save();
                painter->setPen(Qt::NoPen);
                QColor fill = kMenuShareAccent;
                fill.setAlpha(31);
                painter->setBrush(fill);
                painter->drawRoundedRect(QRectF(chipLeft, y0, chipWidth, 28), 14, 14);
                painter->restore();
                drawMenuText(painter, label, chipLeft + 10, y0 + 5, {14, 800, kMenuShareAccent, chipWidth - 20, 1});
            }
            chipLeft += chipWidth + 8;
            // Stops when the next chip would start with less than 120 units of the text column
            // left, even if fewer than three were drawn.
            if (chipLeft > L + T - 120)
                break;
        }
        // The chip height of 28 plus a gap of 6. However many chips fit, they take a single line.
        nameTop = y0 + 34;
    }
    double bottom = nameTop + drawMenuText(painter, p.name, L, nameTop, {28, 700, kInk, T, 2});
    drawMenuText(painter, menu_text::priceLabel(p, ctx.input.currency), x + C - P, y0,
                 {27, 800, kMenuShareAccent, P, 0, Qt::AlignRight});
    const QString description = p.menuDescription.value_or(QString()).trimmed();
    // The gap of 4 has to appear both in the height and in the drawing position, or measured and
    // drawn rows would differ.
    if (ctx.input.options.showDescriptions && !description.isEmpty())
        bottom = bottom + 4 + drawMenuText(painter, description, L, bottom + 4, {20, 500, kMuted, T, 2});
    // Keeps room for the photo, or at least 42 without one, even when the text is shorter. The
    // rule is drawn 8 below this height.
    const double R = std::max(photo ? 98.0 : 42.0, bottom - y0);
    if (painter) {
        painter->save();
        painter->setPen(QPen(kRule, 1.5));
        painter->drawLine(QPointF(x, y0 + R + 8), QPointF(x + C, y0 + R + 8));
        painter->restore();
    }
    return R;
}

// The addition's counterpart of productRowHeight, with no photo, badges or description. At a
// content width of 936 the price column is 260 and the name gets 652.
double simpleLineHeight(QPainter* painter, const PageContext& ctx, const Product& p, double x, double y0)
{
    const double C = ctx.contentWidth;
    const double P = std::min(0.34 * C, 260.0);
    const double nameHeight = drawMenuText(painter, p.name, x, y0, {28, 700, kInk, C - P - 24, 2});
    drawMenuText(painter, ctx.l10n.menuSharePricePlus(ctx.input.currency.format(p.price)), x + C - P, y0,
                 {27, 800, kMenuShareAccent, P, 0, Qt::AlignRight});
    const double R = std::max(nameHeight, 42.0);
    if (painter) {
        painter->save();
        painter->setPen(QPen(kRule, 1.5));
        painter->drawLine(QPointF(x, y0 + R + 8), QPointF(x + C, y0 + R + 8));
        painter->restore();
    }
    return R;
}

// Draws (or, without a painter, measures) one row; returns the step to the next row.
double drawRow(QPainter* painter, const PageContext& ctx, const MenuRow& row, double y)
{
    const double C = ctx.contentWidth;
    switch (row.kind) {
    case MenuRow::Kind::product:
        // The 10 covers the rule drawn 8 below the content, and the 12 is the gap before the next
        // row. A row with content 98 high therefore steps 120.
        return productRowHeight(painter, ctx, *row.product, kLeft, y) + 10 + 12;
    case MenuRow::Kind::addition:
        return simpleLineHeight(painter, ctx, *row.product, kLeft, y) + 10 + 12;
    case MenuRow::Kind::pizzaHeading:
        return drawMenuText(painter, row.text, kLeft, y, {24, 800, kMenuShareAccent, C, 2}) + 12;
    case MenuRow::Kind::pizzaLine:
        return drawMenuText(painter, row.text, kLeft + 18, y, {22, 600, kInk, C - 18, 2}) + 8;
    }
    return 0;
}

// Turns a section into rows and stores each row's step, so that cutPages can work without drawing.
PlacedSection measureSection(const PageContext& ctx, const MenuShareSection& section)
{
    PlacedSection placed;
    placed.section = &section;
    placed.title = menu_text::sectionTitle(section, ctx.l10n);
    switch (section.kind) {
    case MenuShareSection::Kind::regular:
    case MenuShareSection::Kind::addition:
        for (const Product& p : section.products) {
            MenuRow row;
            row.kind = section.kind == MenuShareSection::Kind::regular ? MenuRow::Kind::product : MenuRow::Kind::addition;
            // Keeps the address of the product inside the input's list, so the input must not
            // change while the rows are in use.
            row.product = &p;
            placed.rows.append(row);
        }
        break;
    case MenuShareSection::Kind::pizza:
        for (const QString& line :
             menu_text::textLinesForSection(section, ctx.input.currency, ctx.l10n, ctx.input.options)) {
            MenuRow row;
            // Pizza sections reuse the text version of the menu, so its format decides the look: a
            // line ending in ":" becomes a heading, and a "- " prefix is stripped, which makes "-
            // Calabresa" an indented "Calabresa".
            row.kind = line.endsWith(u':') ? MenuRow::Kind::pizzaHeading : MenuRow::Kind::pizzaLine;
            row.text = line.startsWith(QStringLiteral("- ")) ? line.mid(2) : line;
            placed.rows.append(row);
        }
        break;
    }
    // Measured at y = 0, which works because a row's step does not depend on its position.
    for (MenuRow& row : placed.rows)
        row.step = drawRow(nullptr, ctx, row, 0);
    if (section.kind == MenuShareSection::Kind::pizza && !placed.rows.isEmpty())
        placed.rows.last().step += 6;
    return placed;
}

// One final page: pieces of sections, each with the rows it shows.
struct PagePiece {
    const PlacedSection* section = nullptr;
    // A section cut across pages has one piece per page, each showing rows firstRow to firstRow +
    // rowCount - 1. A count of 0 draws the title bar alone.
    qsizetype firstRow = 0;
    qsizetype rowCount = 0;
};
using PageLayout = QList<PagePiece>;

// Gives 160 without a contact line and 204 with one. cutPages and drawHeader both use it, so pages
// are cut from the same starting height they are drawn from.
double sectionsTop(const PageContext& ctx)
{
    return (ctx.contact.isEmpty() ? 142.0 : 186.0) + 18;
}

double drawHeader(QPainter& painter, const PageContext& ctx)
{
    const double W = ctx.page.width();
    const double C = ctx.contentWidth;
    // The logo starts at 870 on a page 1080 wide; taking 150 off the title ends it at 858, just
    // before the logo.
    drawMenuText(&painter, ctx.title, kLeft, 72, {54, 800, kInk, ctx.logo ? C - 150 : C});
    if (ctx.logo) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(W - 210, 68, 118, 118), *ctx.logo);
        painter.restore();
    }
    if (!ctx.contact.isEmpty())
        drawMenuText(&painter, ctx.contact, kLeft, 142, {25, 500, kMuted, C});
    return sectionsTop(ctx);
}

// The bar is 54 high; drawPage and cutPages both allow 74 for it, which leaves 20 before the first
// row.
void drawSectionBar(QPainter& painter, const PageContext& ctx, const QString& title, double y)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMenuShareAccent);
    painter.drawRoundedRect(QRectF(kLeft, y, ctx.contentWidth, 54), 18, 18);
    painter.restore();
    // The text starts 22 inside the bar, and the width loses 44 to leave the same space on the
    // right.
    drawMenuText(&painter, title, 94, y + 12, {28, 800, Qt::white, ctx.contentWidth - 44});
}

QImage drawPage(const PageContext& ctx, const PageLayout& layout, int pageNumber, int pageCount, double s)
{
    const QSize pixels(int(std::lround(ctx.page.width() * s)), int(std::lround(ctx.page.height() * s)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An image is null when its size is invalid or its memory cannot be allocated, and a painter
    // cannot work on it.
    if (image.isNull())
        throw std::runtime_error("falha ao criar a imagem da página");
    image.fill(kPaper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on drawing uses page units, so the layout is the same at any output scale.
    if (s != 1)
        painter.scale(s, s);
    const double W = ctx.page.width();
    const double H = ctx.page.height();
    const double C = ctx.contentWidth;
    painter.fillRect(QRectF(0, 0, W, H), kPaper);
    double y = drawHeader(painter, ctx);
    // The advances of 74 per bar, one step per row and 12 per piece must match those in cutPages,
    // or rows could run into the bottom boxes. A section continued from the page before gets its
    // title bar again.
    for (const PagePiece& piece : layout) {
        if (!piece.section->title.isEmpty()) {
            drawSectionBar(painter, ctx, piece.section->title, y);
            y += 74;
        }
        for (qsizetype i = piece.firstRow; i < piece.firstRow + piece.rowCount; ++i)
            y += drawRow(&painter, ctx, piece.section->rows[i], y);
        y += 12;
    }
    if (!ctx.cta.isEmpty()) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMenuShareAccent);
        painter.drawRoundedRect(QRectF(kLeft, H - 188, C, 74), 24, 24);
        painter.restore();
        drawMenuText(&painter, ctx.cta, 96, H - 166, {25, 800, Qt::white, C - 48, 2, Qt::AlignHCenter});
    }
    QStringList footer;
    if (ctx.input.options.showMesavoFooter)
        footer.append(ctx.l10n.menuShareGeneratedByMesavo());
    if (pageCount > 1)
        footer.append(ctx.l10n.menuSharePage(pageNumber, pageCount));
    // Drops blank parts so that no separator is left dangling.
    footer.removeIf([](const QString& part) { return part.trimmed().isEmpty(); });
    const QString footerText = footer.join(QStringLiteral("  |  "));
    if (!footerText.isEmpty())
        drawMenuText(&painter, footerText, kLeft, H - 86, {22, 500, kMuted, C, 0, Qt::AlignHCenter});
    // The painter must finish with the image before it is handed back.
    painter.end();
    return image;
}

// The packed pages cut again where rows would run under the bottom boxes.
QList<PageLayout> cutPages(const PageContext& ctx, const QList<QList<const PlacedSection*>>& packed)
{
    const double top = sectionsTop(ctx);
    const double H = ctx.page.height();
    // The lowest point a row may reach: 12 above the call-to-action box, or above the footer line
    // when there is no box. On a square page that is 880 or 982.
    const double limit = ctx.cta.isEmpty() ? H - 86 - 12 : H - 188 - 12;
    QList<PageLayout> pages;
    for (const auto& packedPage : packed) {
        PageLayout current;
        double y = top;
        bool hasRow = false;
        // Closes the current page and resets the state for the next one; the caller still has to
        // restart its piece and add the bar height.
        const auto startPage = [&] {
            pages.append(current);
            current.clear();
            y = top;
            hasRow = false;
        };
        for (const PlacedSection* section : packedPage) {
            const double bar = section->title.isEmpty() ? 0 : 74;
            PagePiece piece{section, 0, 0};
            // A section without rows still takes the height of its bar and gap, but never starts a
            // new page.
            if (section->rows.isEmpty()) {
                current.append(piece);
                y += bar + 12;
                continue;
            }
            y += bar;
            for (qsizetype i = 0; i < section->rows.size(); ++i) {
                const double step = section->rows[i].step;
                // Row bottoms exclude the gap below them.
                const double bottom = y + step - 12;
                // With a limit of 880, a row at 850 with a step of 60 ends at 898 and moves to the
                // next page. The hasRow test keeps a row too tall for any page from leaving an
                // empty one behind; it is placed anyway.
                if (bottom > limit && hasRow) {
                    // When none of the section's rows fitted, the piece is dropped, so its title
                    // bar is not stranded at the foot of the page but moves along with the first
                    // row.
                    if (piece.rowCount > 0)
                        current.append(piece);
                    startPage();
                    piece = PagePiece{section, i, 0};
                    y = top + bar;
                }
                ++piece.rowCount;
                y += step;
                hasRow = true;
            }
            current.append(piece);
            y += 12;
        }
        // Each packed page ends here even if space remains, so cutting can add pages but does not
        // merge them.
        pages.append(current);
    }
    if (pages.isEmpty())
        pages.append(PageLayout());
    return pages;
}

} // namespace

QSize menuSharePageSize(MenuShareFormat format)
{
    return format == MenuShareFormat::square ? QSize(1080, 1080) : QSize(1080, 1920);
}

// Budgets are in exportWeight units and are a rough guess; cutPages corrects it with real heights.
// Rows with photos are at least 98 high instead of 42, so fewer are allowed.
int menuSharePageBudget(MenuShareFormat format, bool showPhotos)
{
    if (format == MenuShareFormat::square)
        return showPhotos ? 4 : 7;
    return showPhotos ? 10 : 16;
}

// Any failure gives nullopt rather than an exception, so a bad picture leaves the menu without it
// instead of stopping the export.
std::optional<QImage> loadMenuShareImage(const QString& path, QSize drawnSize)
{
    if (path.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    // Regular files only: a FIFO or a device would block or never end.
    if (!info.exists() || !info.isFile() || info.size() > kMaxImageFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte over the limit so that a file that grew after the size check is still
    // noticed.
    QByteArray bytes = file.read(kMaxImageFileBytes + 1);
    if (bytes.size() > kMaxImageFileBytes)
        return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in megabytes and applies to the whole process; 0 means none, so a value already
    // set elsewhere is respected.
    if (QImageReader::allocationLimit() <= 0)
        QImageReader::setAllocationLimit(256);
    const QSize stored = reader.size();
    // Decodes at no more than twice the drawn size. For a photo drawn at 98, a 4000 x 3000 picture
    // is read as 196 x 147. The 1 x 1 minimum keeps a very thin picture from rounding to zero.
    const QSize most = drawnSize * 2;
    if (stored.isValid() && most.isValid() && (stored.width() > most.width() || stored.height() > most.height()))
        reader.setScaledSize(stored.scaled(most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QList<QImage> renderMenuShareImages(const MenuShareImageInput& input, MenuShareImageStats* stats)
{
    const std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(input.localeName));
    const QSize pageSize = menuSharePageSize(input.options.format);
    const int budget = menuSharePageBudget(input.options.format, input.options.showPhotos);
    // Zero or negative scales fall back to 1.
    const double scale = input.outputScale > 0 ? input.outputScale : 1;
    const auto drawn = [&](int units) { return QSize(int(std::ceil(units * scale)), int(std::ceil(units * scale))); };

    std::optional<QImage> logo;
    if (input.options.showLogo && input.store.logoPath && !input.store.logoPath->trimmed().isEmpty())
        logo = loadMenuShareImage(*input.store.logoPath, drawn(118));
    QHash<QString, QImage> photos;
    if (input.options.showPhotos) {
        // Remembers failed attempts too, so a product id whose picture cannot be read is not tried
        // again.
        QSet<QString> tried;
        for (const MenuShareSection& section : input.data.sections) {
            // Additions and pizzas are drawn without photos, so loading theirs would be wasted
            // work.
            if (section.kind != MenuShareSection::Kind::regular)
                continue;
            for (const Product& p : section.products) {
                const QString path = p.menuImagePath.value_or(QString());
                if (path.trimmed().isEmpty() || tried.contains(p.id))
                    continue;
                tried.insert(p.id);
                if (auto image = loadMenuShareImage(path, drawn(98))) {
                    photos.insert(p.id, *image);
                    if (stats)
                        ++stats->photosDecoded;
                }
            }
        }
    }

    const QString cta = menu_text::ctaLine(input.store, *l10n);
    PageContext ctx{input,
                    *l10n,
                    QSizeF(pageSize),
                    pageSize.width() - 144.0,
                    menu_text::resolvedTitle(input.options, input.store, *l10n),
                    menu_text::contactLine(input.store, input.options),
                    input.options.showCta ? cta : QString(),
                    logo,
                    photos};
    QList<PlacedSection> measured;
    // The pointers into this list are taken below, once it is complete; appending afterwards could
    // move its elements and break them.
    measured.reserve(input.data.sections.size());
    for (const MenuShareSection& section : input.data.sections)
        measured.append(measureSection(ctx, section));

    // The packing works on copies of the sections; map them back by position.
    QList<QList<const PlacedSection*>> packed;
    // Runs across all the packed pages. This works because splitMenuSections keeps the order and
    // neither drops nor repeats a section.
    qsizetype next = 0;
    for (const auto& page : splitMenuSections(input.data.sections, budget)) {
        QList<const PlacedSection*> sections;
        for (qsizetype i = 0; i < page.size(); ++i)
            sections.append(&measured[next++]);
        packed.append(sections);
    }
    const QList<PageLayout> pages = cutPages(ctx, packed);
    if (stats) {
        for (const PageLayout& page : pages) {
            QStringList products;
            for (const PagePiece& piece : page)
                for (qsizetype i = piece.firstRow; i < piece.firstRow + piece.rowCount; ++i)
                    if (const Product* p = piece.section->rows[i].product)
                        products.append(p->id);
            stats->pageProducts.append(products);
        }
    }
    QList<QImage> images;
    // Drawing waits until the cutting is done because each page prints the total page count.
    for (qsizetype i = 0; i < pages.size(); ++i)
        images.append(drawPage(ctx, pages[i], int(i + 1), int(pages.size()), scale));
    return images;
}

// Either returns one PNG per page, in page order, or throws; a failed page does not yield a
// partial list.
QList<QByteArray> renderMenuSharePngs(const MenuShareImageInput& input, MenuShareImageStats* stats)
{
    QList<QByteArray> out;
    for (const QImage& image : renderMenuShareImages(input, stats)) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            throw std::runtime_error("falha ao gerar o PNG da página");
        out.append(bytes);
    }
    return out;
}

} // namespace mesavo::catalog
