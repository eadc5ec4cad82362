/*
 * Draws the logo from proportions of a single size. The widget's paint event and the static pixmap
 * both call paintMark, so the two pictures stay the same.
 */
#include "kit/brand_mark.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mesavo::ui {

namespace {

// Paints into the square from the painter's origin to size; the later shapes lie over the earlier
// ones, so the order matters.
void paintMark(QPainter& painter, qreal size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(0, 0, size, size);
    fill.setColorAt(0, theme::secondary);
    fill.setColorAt(1, theme::primary);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size, size), size * 0.26, size * 0.26);
    painter.fillPath(square, fill);
    // A plate's rim under the initial, the mark's one flourish.
    painter.setPen(QPen(QColor(255, 255, 255, 70), qMax(1.0, size * 0.05)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(size * 0.16, size * 0.16, size * 0.68, size * 0.68));
    // Half the mark's size but at least 8: a 12 px mark would give 6 and gets 8.
    QFont font = DesktopFonts::title(qMax(8, int(size * 0.5)), QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size * 1.02), Qt::AlignCenter, QStringLiteral("M"));
}

} // namespace

BrandMark::BrandMark(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Logo Mesavo"));
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMark(painter, m_size);
}

QPixmap BrandMark::pixmap(int size)
{
    QPixmap result(size, size);
    // A new pixmap's content is undefined, and the corners outside the rounded square are never
    // painted.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paintMark(painter, size);
    return result;
}

} // namespace mesavo::ui
