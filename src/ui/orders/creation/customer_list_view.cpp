/*
 * Filters a list of customers by a search text and paints each hit as a tile. The model keeps the
 * full list beside the filtered one, so each query starts again from the full list and a shorter
 * text can bring rows back. Row numbers refer to the filtered list and lose their meaning at the
 * next query. The delegate asks the model for two strings per row and lays out the tile by hand,
 * and the factory joins both in a list view.
 */
#include "orders/creation/customer_list_view.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/material_icon.h"
#include "orders/creation/customer_search.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace mesavo::ui {

namespace {

constexpr int kCustomerTileHeight = 64;
constexpr int kCustomerTileGap = 8;

} // namespace

// m_found starts as a copy of m_all, so the whole list shows before the first query. This relies
// on m_all being declared first, since members are initialised in declaration order.
CustomerListModel::CustomerListModel(QList<Customer> customers, QString notInformed, QObject* parent)
    : QAbstractListModel(parent), m_all(std::move(customers)), m_found(m_all), m_notInformed(std::move(notInformed))
{
}

void CustomerListModel::setQuery(const QString& query)
{
    // The reset drops the indexes views hold; swapping the list outside the begin/end pair would
    // leave them pointing at rows that may be gone.
    beginResetModel();
    m_found = filterCustomers(m_all, query);
    endResetModel();
}

int CustomerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_found.size());
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_found.size())
        return {};
    const auto& c = m_found.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return customerTileTitle(c);
    case SubtitleRole:
        return customerTileSubtitle(c, m_notInformed);
    default:
        return {};
    }
}

void CustomerTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The row is 72 high and loses 4 above and 4 below, which leaves a tile of 64. The 0.5 inset
    // puts the side borders on pixel centres, so these 1-wide lines stay sharp.
    const QRectF tile = QRectF(option.rect).adjusted(0.5, kCustomerTileGap / 2.0, -0.5, -kCustomerTileGap / 2.0);
    const bool hover = option.state & QStyle::State_MouseOver;
    QPainterPath path;
    path.addRoundedRect(tile, 12, 12);
    painter->fillPath(path, hover ? QColor(0xFB, 0xF3, 0xEF) : QColor(Qt::white));
    painter->setPen(QPen(theme::border, 1));
    painter->drawPath(path);

    const QRectF circle(tile.left() + 14, tile.center().y() - 18, 36, 36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xEE, 0xEE, 0xEE));
    painter->drawEllipse(circle);
    painter->setFont(DesktopFonts::icon(20));
    painter->setPen(theme::mutedText);
    painter->drawText(circle, Qt::AlignCenter, glyph(MaterialIcon::person));
    const QRectF chevron(tile.right() - 36, tile.top(), 24, tile.height());
    painter->drawText(chevron, Qt::AlignCenter, glyph(MaterialIcon::chevronRight));

    const qreal textLeft = circle.right() + 12;
    // The room between circle and chevron: in a row 400 wide starting at 0, text runs from 62.5 to
    // 355.5, so 293 remain.
    const qreal textWidth = chevron.left() - 8 - textLeft;
    const QFont titleFont = DesktopFonts::body(14, QFont::DemiBold);
    painter->setFont(titleFont);
    painter->setPen(theme::onSurface);
    const QString title = QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                             int(textWidth));
    painter->drawText(QRectF(textLeft, tile.top() + 10, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    const QFont lineFont = DesktopFonts::body(12);
    painter->setFont(lineFont);
    painter->setPen(theme::mutedText);
    const QString line = QFontMetrics(lineFont).elidedText(
        index.data(CustomerListModel::SubtitleRole).toString(), Qt::ElideRight, int(textWidth));
    painter->drawText(QRectF(textLeft, tile.top() + 31, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, line);
    painter->restore();
}

QSize CustomerTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kCustomerTileHeight + kCustomerTileGap};
}

QListView* makeCustomerListView(CustomerListModel* model, QWidget* parent)
{
    auto* view = new QListView(parent);
    view->setModel(model);
    view->setItemDelegate(new CustomerTileDelegate(view));
    // Holds because sizeHint() gives each row the same height; the view can then measure one item
    // instead of the whole list.
    view->setUniformItemSizes(true);
    view->setMouseTracking(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->setCursor(Qt::PointingHandCursor);
    return view;
}

} // namespace mesavo::ui
