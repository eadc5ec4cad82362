/*
 * Draws receipt text as PDF pages in a monospaced font. render takes font size, columns and lines
 * per page from layoutFor, cuts the text with wrapLines and draws the pieces at a fixed pitch,
 * starting a page when one is full. Layout works in points and drawing in the writer's device
 * units, so lengths are scaled in between. The font family is found once per process and shared by
 * measuring and drawing.
 */
#include "printing/receipt_pdf_renderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <cmath>
#include <mutex>

namespace mesavo {

namespace {

constexpr double kPageWidthMm = 80;
constexpr double kPageHeightMm = 297;
constexpr double kMarginMm = 4;
constexpr double kBasePointSize = 8;
constexpr double kLineGapPoints = 1.2;
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr int kResolution = 1200;

// 80 mm less two margins of 4 mm leaves 72 mm, about 204.1 points.
double textAreaWidthPoints() { return (kPageWidthMm - 2 * kMarginMm) * kPointsPerMm; }
double textAreaHeightPoints() { return (kPageHeightMm - 2 * kMarginMm) * kPointsPerMm; }

QFont receiptFont(double pointSize)
{
    QFont font(ReceiptPdfRenderer::fontFamily());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Without kerning the characters keep one advance, which the column arithmetic relies on.
    font.setKerning(false);
    font.setPointSizeF(pointSize);
    return font;
}

// Width of one character in points at the given size, measured on the font itself.
double advancePoints(double pointSize)
{
    // Measured once at a large size on the default device; the ratio to the em is what counts.
    static const double perEm = [] {
        // The advance comes in pixels, so it is divided by the em in pixels at the same DPI; the
        // ratio then holds at other sizes and resolutions.
        const QFontMetricsF metrics(receiptFont(100));
        const double ratio = metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")) / 10.0 / (100 * metrics.fontDpi() / 72.0);
        // A failed measurement must not yield zero, because layoutFor divides by the advance.
        return std::isfinite(ratio) && ratio > 0 ? ratio : 0.6;
    }();
    return perEm * pointSize;
}

} // namespace

QString ReceiptPdfRenderer::fontFamily()
{
    static std::once_flag once;
    static QString family;
    // Several threads may render at once; call_once lets one of them load the font while the
    // others wait, and family does not change afterwards.
    std::call_once(once, [] {
        // Shipped beside the program first, then the distribution's copy.
        const QStringList candidates{
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/fonts/LiberationMono-Regular.ttf")),
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf")};
        for (const QString& path : candidates) {
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // A file that exists but cannot be loaded has no families, so the next candidate is
            // tried.
            if (!families.isEmpty()) {
                family = families.first();
                return;
            }
        }
        family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    });
    return family;
}

// Keeps 8 points when the width fits and shrinks the font otherwise. With an advance of 0.6 em, 42
// characters take 201.6 of the 204.1 points and stay at 8; 48 would take 230.4, so the size drops
// to about 7.08.
ReceiptPdfRenderer::Layout ReceiptPdfRenderer::layoutFor(int width)
{
    Layout layout;
    const double area = textAreaWidthPoints();
    const double baseAdvance = advancePoints(kBasePointSize);
    // A hair under the exact fit, so rounding never pushes the last character of a full line off the page.
    if (width > 0 && width * baseAdvance > area)
        layout.fontPointSize = kBasePointSize * area / (width * baseAdvance) * 0.999;
    layout.characterWidthPoints = advancePoints(layout.fontPointSize);
    // Columns follow from the font, not from the width asked for: a 30 character receipt still has
    // 42 columns at 0.6 em. At least 1, since wrapLines could not shorten a line with 0.
    layout.columns = std::max(1, int(std::floor(area / layout.characterWidthPoints)));
    const QFontMetricsF metrics(receiptFont(layout.fontPointSize));
    const double lineHeight = metrics.height() * 72.0 / metrics.fontDpi();
    // The last line needs no gap below it, so one gap is added to the height before dividing.
    layout.linesPerPage = std::max(1, int(std::floor((textAreaHeightPoints() + kLineGapPoints) / (lineHeight + kLineGapPoints))));
    return layout;
}

QStringList ReceiptPdfRenderer::wrapLines(const QString& text, int columns)
{
    QStringList out;
    QStringList lines = text.split(u'\n');
    // A closing line feed ends the last line; it does not start an empty one.
    if (text.endsWith(u'\n'))
        lines.removeLast();
    for (QString line : lines) {
        while (line.size() > columns) {
            // With 10 columns, "abcdefgh ijkl" has its space at 8, so it becomes "abcdefgh" and
            // "ijkl", the space dropped.
            qsizetype cut = line.lastIndexOf(u' ', columns);
            if (cut < columns / 2) // no space near the end: a hard break
                cut = columns;
            out << line.left(cut);
            line = line.mid(cut);
            if (line.startsWith(u' ') && cut < columns)
                line.remove(0, 1);
        }
        out << line;
    }
    return out;
}

QByteArray ReceiptPdfRenderer::render(const QString& text, int width, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const Layout layout = layoutFor(width);
    {
        // The inner scope destroys the painter before the writer, and both before the bytes are
        // returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Mesavo"));
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPageWidthMm, kPageHeightMm), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        QPainter painter(&writer);
        const QFont font = receiptFont(layout.fontPointSize);
        painter.setFont(font);
        // Measured on the writer, so ascent and height are in its device units; the 1.2 point gap
        // becomes 20 units at 1200 dpi.
        const QFontMetricsF metrics(font, &writer);
        const double toDevice = kResolution / 72.0;
        const double pitch = metrics.height() + kLineGapPoints * toDevice;
        const QStringList lines = wrapLines(text, layout.columns);
        int onPage = 0;
        for (const QString& line : lines) {
            // Checked before drawing, so a text that exactly fills a page does not leave a blank
            // one behind.
            if (onPage == layout.linesPerPage) {
                writer.newPage();
                onPage = 0;
            }
            painter.drawText(QPointF(0, metrics.ascent() + onPage * pitch), line);
            ++onPage;
        }
        painter.end();
    }
    return bytes;
}

} // namespace mesavo
