/*
 * Places a dialog along the bottom edge of its parent's window and lets a drag on its top band
 * resize it. place computes the geometry from the content or full height, or from m_fraction once
 * an extent is set. The mouse handlers turn the pointer position into a fraction for dragTo, which
 * clamps it and calls place.
 */
#include "kit/bottom_sheet.h"

#include "kit/desktop_theme.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace mesavo::ui {

namespace {
constexpr int kRadius = 16;
constexpr int kTopGap = 48;
constexpr int kHandleArea = 22; // the band at the top that the grab handle sits in
} // namespace

BottomSheet::BottomSheet(QWidget* content, QWidget* parent, bool fullHeight, int maxWidth)
    : RoundedDialog(Frame{kRadius, false, false}, parent), m_fullHeight(fullHeight), m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("bottom-sheet"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 22, 0, 0); // room for the grab handle
    if (content)
        layout->addWidget(content);
}

void BottomSheet::place()
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return;
    const int width = qMin(m_maxWidth, window->width());
    int height = m_fullHeight ? window->height() - kTopGap : qMin(sizeHint().height(), window->height() - kTopGap);
    // An extent overrides the height above, top gap included: a fraction of 1.0 covers the whole
    // window height.
    if (m_extent)
        height = qRound(window->height() * m_fraction);
    resize(width, height);
    // Centred horizontally with the bottom edges aligned, in global coordinates because a dialog
    // is its own window: 760 px in a 1000 px window starts at x = 120.
    const QPoint origin = window->mapToGlobal(QPoint((window->width() - width) / 2, window->height() - height));
    move(origin);
}

void BottomSheet::setExtent(std::optional<Extent> extent)
{
    m_extent = extent;
    if (m_extent)
        m_fraction = qBound(m_extent->smallest, m_extent->initial, m_extent->largest);
    // A hidden sheet needs no move here, since showEvent places it.
    if (isVisible())
        place();
}

void BottomSheet::dragTo(double fraction)
{
    if (!m_extent)
        return;
    m_fraction = qBound(m_extent->smallest, fraction, m_extent->largest);
    place();
}

void BottomSheet::mousePressEvent(QMouseEvent* event)
{
    m_dragging = m_extent && event->button() == Qt::LeftButton && event->position().y() <= kHandleArea;
    RoundedDialog::mousePressEvent(event);
}

void BottomSheet::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (m_dragging && window && window->height() > 0) {
        // Measured in global coordinates from the window's bottom edge, because the sheet's own
        // coordinates shift as it is dragged. A pointer 300 px above the bottom of a 600 px window
        // gives 0.5.
        const int bottom = window->mapToGlobal(QPoint(0, window->height())).y();
        dragTo(double(bottom - event->globalPosition().y()) / window->height());
        return;
    }
    RoundedDialog::mouseMoveEvent(event);
}

void BottomSheet::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    RoundedDialog::mouseReleaseEvent(event);
}

void BottomSheet::showEvent(QShowEvent* event)
{
    place();
    QDialog::showEvent(event);
}

void BottomSheet::paintEvent(QPaintEvent* event)
{
    RoundedDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::border);
    // 4 px high from y = 9, which centres it in the 22 px band.
    painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 9, 40, 4), 2, 2);
}

} // namespace mesavo::ui
