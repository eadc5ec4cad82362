/*
 * Two containers that arrange their children by their own width, not the window's. The grid
 * computes column count, tile size and total height from a width, and places its tiles by hand on
 * each resize or added tile. The split row leaves the placing to a box layout and only switches
 * its direction when the width crosses the breakpoint.
 */
#include "reports/common/report_layouts.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace mesavo::ui {

ReportColumnGrid::ReportColumnGrid(Columns columns, TileHeight tileHeight, int horizontalGap, int verticalGap,
                                   QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_tileHeight(std::move(tileHeight)), m_hGap(horizontalGap),
      m_vGap(verticalGap)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ReportColumnGrid::addTile(QWidget* tile)
{
    // A child added to a parent that is already visible stays hidden until it is shown, hence the
    // explicit show below.
    tile->setParent(this);
    m_tiles.append(tile);
    tile->show();
    place();
}

int ReportColumnGrid::tileWidthFor(int width) const
{
    const int columns = columnsFor(width);
    // At width 600 with 3 columns and a gap of 12 this is (600 - 24) / 3 = 192. A remainder of the
    // division stays free at the right edge.
    return std::max(1, (width - (columns - 1) * m_hGap) / columns);
}

int ReportColumnGrid::tileHeightFor(int width) const
{
    // A missing function and a negative result both lead to the tallest tile, measured at the
    // width the tiles will really get. One height holds for the whole grid.
    const int h = m_tileHeight ? m_tileHeight(tileWidthFor(width), columnsFor(width)) : -1;
    if (h >= 0)
        return h;
    int tallest = 0;
    const int tileWidth = tileWidthFor(width);
    for (auto* tile : m_tiles)
        tallest = std::max(tallest, tile->hasHeightForWidth() ? tile->heightForWidth(tileWidth) : tile->sizeHint().height());
    return tallest;
}

int ReportColumnGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up so that a last row that is not full counts: 7 tiles in 3 columns give (7 + 2) / 3
    // = 3 rows.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return rows * tileHeightFor(width) + (rows - 1) * m_vGap;
}

QSize ReportColumnGrid::sizeHint() const
{
    // Before the first layout there is no width yet, so 600 is assumed.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QSize ReportColumnGrid::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void ReportColumnGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ReportColumnGrid::place()
{
    const int w = width();
    if (w <= 0)
        return;
    const int columns = columnsFor(w);
    const int tileWidth = tileWidthFor(w);
    const int tileHeight = tileHeightFor(w);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        m_tiles[i]->setGeometry(column * (tileWidth + m_hGap), row * (tileHeight + m_vGap), tileWidth, tileHeight);
    }
    const int needed = heightForWidth(w);
    // A new minimum height makes the parent lay out again, which can resize the grid and come back
    // here. The comparison ends that cycle once the height fits.
    if (minimumHeight() != needed) {
        setMinimumHeight(needed);
        updateGeometry();
    }
}

ReportSplitRow::ReportSplitRow(QWidget* first, QWidget* second, int breakpoint, int firstStretch, int secondStretch,
                               int gap, QWidget* parent)
    : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this)), m_first(first), m_second(second),
      m_breakpoint(breakpoint), m_firstStretch(firstStretch), m_secondStretch(secondStretch)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(gap);
    m_layout->addWidget(first);
    m_layout->addWidget(second);
    arrange(false);
}

void ReportSplitRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= m_breakpoint;
    // Rearranging only on a crossing avoids a new layout pass for every pixel of a resize.
    if (wide != m_sideBySide)
        arrange(wide);
}

void ReportSplitRow::arrange(bool sideBySide)
{
    m_sideBySide = sideBySide;
    m_layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stretch works along the layout's direction, so when stacked the factors would divide the
    // height; they are set to 0 there.
    m_layout->setStretch(0, sideBySide ? m_firstStretch : 0);
    m_layout->setStretch(1, sideBySide ? m_secondStretch : 0);
    const Qt::Alignment align = sideBySide ? Qt::AlignTop : Qt::Alignment();
    m_layout->setAlignment(m_first, align);
    m_layout->setAlignment(m_second, align);
    if (sideBySide) {
        // Equal stretch means equal width only when the parts do not ask for more.
        m_first->setSizePolicy(QSizePolicy::Ignored, m_first->sizePolicy().verticalPolicy());
        m_second->setSizePolicy(QSizePolicy::Ignored, m_second->sizePolicy().verticalPolicy());
    }
}

} // namespace mesavo::ui
