#pragma once

#include <QByteArray>
#include <QString>

namespace mesavo {

// Lays a receipt text out as PDF pages for an 80 mm roll: 4 mm margins, a Courier-metric font at 8 points
// with 1.2 points between lines. Widths the page cannot hold at 8 points get a smaller font, so a line of
// the receipt width always fits; lines longer than that wrap, and text flows onto as many 297 mm pages as
// it needs. Safe on worker threads.
class ReceiptPdfRenderer {
public:
    struct Layout {
        double fontPointSize = 8;
        double characterWidthPoints = 0;
        int columns = 0;      // characters per printed line
        int linesPerPage = 0;
    };

    static QByteArray render(const QString& text, int width, const QString& title = QStringLiteral("Comanda Mesavo"));
    static Layout layoutFor(int width);
    // The receipt text cut into printed lines of at most `columns` characters, breaking at a space where one
    // is near the end.
    static QStringList wrapLines(const QString& text, int columns);
    // The family of the bundled monospaced font (loaded on first use), or a system monospace fallback.
    static QString fontFamily();
};

} // namespace mesavo
