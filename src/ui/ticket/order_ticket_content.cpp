/*
 * Shows an order's ticket as a column of summary, filters, courier card, item list or empty state,
 * and totals, drawn from one Inputs value. setInputs() replaces that value and refresh() redraws
 * from it: the summary and the courier card are built anew, while item rows are kept by index and
 * updated in place. The set of expanded rows is shared with the tiles and is kept when new inputs
 * bring none. Resizing only decides again whether the summary fits and where the watermark lies.
 */
#include "ticket/order_ticket_content.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "ticket/delivery_sheet.h"
#include "ticket/ticket_headers.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace mesavo::ui {

OrderTicketContent::OrderTicketContent(const DesktopScope& scope, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_inputs(std::move(inputs)), m_column(new QVBoxLayout(this)),
      m_summaryHost(new QWidget(this)), m_courierHost(new QWidget(this)), m_listStack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("order-ticket-content"));
    // The tiles need one common set for their expanded state, so one is made here when the caller
    // keeps none.
    if (!m_inputs.expandedIndexes)
        m_inputs.expandedIndexes = std::make_shared<QSet<int>>();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto* summaryLayout = new QVBoxLayout(m_summaryHost);
    summaryLayout->setContentsMargins(12, 10, 12, 0);
    m_column->addWidget(m_summaryHost);
    // The handler looks up the callback at the time of the press, so one replaced through
    // setInputs() takes effect. It does not filter the rows itself: the list changes when new
    // inputs arrive.
    m_filters = new TicketFiltersBar(scope.l10n, m_inputs.desktop, m_inputs.filter,
                                     [this](TicketFilter f) {
                                         if (m_inputs.onFilterChanged)
                                             m_inputs.onFilterChanged(f);
                                     },
                                     this);
    m_column->addWidget(m_filters);
    auto* courierLayout = new QVBoxLayout(m_courierHost);
    courierLayout->setContentsMargins(12, 0, 12, 6);
    m_column->addWidget(m_courierHost);

    m_scroll = new QScrollArea(m_listStack);
    m_scroll->setObjectName(QStringLiteral("order-ticket-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(m_scroll);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(12, 4, 12, m_inputs.desktop ? 16 : 120);
    m_listLayout->setSpacing(10);
    // The stretch stays last and holds a short list at the top; refresh() inserts its rows in
    // front of it.
    m_listLayout->addStretch();
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The list is page 0 of the stack and the empty state, added further down, is page 1;
    // refresh() switches by these numbers. The watermark is a plain child of the stack and takes
    // no page number.
    m_listStack->addWidget(m_scroll);
    if (!m_inputs.desktop) {
        // Behind the rows: a sibling under the scroll area's see-through viewport.
        m_watermark = new TicketWatermark(m_listStack);
        m_watermark->lower();
    }

    // The empty state scrolls, so it sets no height of its own on a low panel.
    auto* emptyScroll = new QScrollArea(m_listStack);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->viewport()->setAutoFillBackground(false);
    m_empty = new QWidget(emptyScroll);
    m_empty->setObjectName(QStringLiteral("order-ticket-empty"));
    m_empty->setAttribute(Qt::WA_TranslucentBackground);
    emptyScroll->setWidget(m_empty);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    auto* square = new QFrame(m_empty);
    square->setFixedSize(72, 72);
    square->setStyleSheet(QStringLiteral("background: #FFEFE7; border-radius: 18px;"));
    auto* squareLayout = new QHBoxLayout(square);
    squareLayout->addWidget(new IconLabel(MaterialIcon::restaurantMenu, 34, theme::primary, square), 0, Qt::AlignCenter);
    emptyColumn->addWidget(square, 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("order-ticket-empty-title"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: #20282C;"));
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyHint = new QLabel(m_empty);
    m_emptyHint->setObjectName(QStringLiteral("order-ticket-empty-hint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setStyleSheet(QStringLiteral("color: #747B87; font-size: 13px;"));
    emptyColumn->addWidget(m_emptyHint);
    emptyColumn->addStretch();
    m_listStack->addWidget(emptyScroll);
    m_column->addWidget(m_listStack, 1);

    // The panel starts with empty data, which the refresh() right below replaces.
    m_totals = new TicketTotalsPanel(scope.l10n, AppCurrency::formatOf(scope.state), {}, this);
    m_column->addWidget(m_totals);
    refresh();
}

void OrderTicketContent::setInputs(Inputs inputs)
{
    // This must come before the move, which overwrites the old inputs and would drop the only set
    // that remembers which rows are open.
    if (!inputs.expandedIndexes)
        inputs.expandedIndexes = m_inputs.expandedIndexes;
    m_inputs = std::move(inputs);
    refresh();
}

bool OrderTicketContent::summaryShown() const
{
    // isHidden() asks for the host's own flag, so the answer is right even while a parent window
    // is not on screen yet.
    return m_summary && !m_summaryHost->isHidden();
}

void OrderTicketContent::refresh()
{
    // The order must not be null: it is dereferenced here without a check, from the constructor's
    // first refresh() on.
    const auto& order = *m_inputs.order;
    const auto currency = AppCurrency::formatOf(m_scope.state);
    const bool readOnly = order.status != GenericOrderStatus::open;

    // Summary strip.
    if (m_summary) {
        // Hiding and detaching take the old summary out of the layout at once, while deleteLater()
        // keeps the object alive until control is back in the event loop. A refresh started from
        // one of its own handlers thus does not destroy it in mid-call.
        m_summary->hide();
        m_summary->setParent(nullptr);
        m_summary->deleteLater();
    }
    m_summary = nullptr;
    if (m_inputs.desktop) {
        // Pending counts the unserved lines among those given: five lines with two served give 3.
        int pending = 0;
        for (const auto& [index, line] : m_inputs.lines)
            if (!line.served)
                ++pending;
        m_summary = new DesktopTicketSummary(m_scope.l10n, currency.format(m_inputs.grandTotal), order, int(m_inputs.lines.size()),
                                             pending, m_summaryHost);
        m_summaryHost->layout()->addWidget(m_summary);
    }
    // Runs after the summary was replaced or dropped, because the host's visibility depends on
    // whether there is one.
    placeSummary();
    m_filters->setFilter(m_inputs.filter);

    // Courier card.
    while (auto* item = m_courierHost->layout()->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const bool card = DeliveryCourierCard::appliesTo(order);
    if (card)
        m_courierHost->layout()->addWidget(
            new DeliveryCourierCard(m_scope.l10n, currency, order, m_inputs.onEditDelivery, m_courierHost));
    // Hiding the host also removes its bottom margin, so an order without a card shows no gap.
    m_courierHost->setVisible(card);

    // Rows, kept by their index in the full list.
    QSet<int> listed;
    // The index names the line and the position its place on screen. Lines with indexes 0, 2 and 5
    // take positions 0, 1 and 2; if the next inputs list just 2 and 5, their tiles move to 0 and 1
    // and tile 0 is removed below.
    int position = 0;
    for (const auto& [index, line] : m_inputs.lines) {
        listed.insert(index);
        // value() gives a null pointer for an index without a row, which is the sign to create
        // one.
        TicketItemTile* tile = m_rows.value(index);
        if (tile) {
            tile->setItem(line, index, readOnly);
        } else {
            tile = new TicketItemTile(m_scope, order.id, line, index, m_inputs.expandedIndexes, m_inputs.callbacks, readOnly, m_list);
            m_rows.insert(index, tile);
        }
        // An existing tile leaves its old slot first, so that slot does not shift the positions
        // counted here. For a new tile this does nothing.
        m_listLayout->removeWidget(tile);
        m_listLayout->insertWidget(position++, tile);
    }
    // erase() returns the next entry, so the iterator is advanced by hand only when the row stays.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!listed.contains(it.key())) {
            it.value()->hide();
            it.value()->setParent(nullptr);
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }

    // Empty state (desktop only).
    const bool empty = m_inputs.desktop && m_inputs.lines.isEmpty();
    if (empty) {
        const bool all = m_inputs.filter == TicketFilter::all;
        const auto& l10n = m_scope.l10n;
        // An empty list under the "all" filter means there are no items; under another filter it
        // means none match. The hint to add items is given only when there is an action for it.
        m_emptyTitle->setText(all ? l10n.orderEmptyNoItems() : l10n.orderEmptyFilter());
        m_emptyHint->setText(!all ? l10n.orderEmptyFilterHint()
                             : m_inputs.onAddItem ? l10n.orderEmptyAddHint()
                                                  : l10n.orderEmptyClosedHint());
    }
    m_listStack->setCurrentIndex(empty ? 1 : 0);

    // Nothing is calculated here. Items total, service fee value, grand total and change come from
    // the inputs, the rest of the amounts from the order, so the caller must work out its figures
    // from the same state of the order.
    TicketTotalsData totals;
    totals.itemsTotal = m_inputs.itemsTotal;
    totals.discount = order.discountValue;
    totals.serviceFeePercent = order.serviceFeePercent;
    totals.serviceFeeValue = m_inputs.serviceFeeValue;
    totals.deliveryFee = order.deliveryFee;
    totals.grandTotal = m_inputs.grandTotal;
    totals.paymentsTotal = order.paymentsTotal();
    totals.receivedAmount = order.receivedAmount;
    totals.change = m_inputs.change;
    totals.orderType = order.type;
    totals.orderStatus = order.status;
    totals.onOpenPayments = m_inputs.onOpenPayments;
    totals.onAddItem = m_inputs.onAddItem;
    totals.onEditDelivery = m_inputs.onEditDelivery;
    totals.onShare = m_inputs.onShare;
    totals.onPrint = m_inputs.onPrint;
    totals.printBusy = false;
    totals.desktop = m_inputs.desktop;
    totals.showPayments = true;
    totals.onToggleOrderOpen = m_inputs.onToggleOrderOpen;
    // Taken from its own input and not from the number of listed lines, which can be fewer under a
    // filter.
    totals.itemCount = m_inputs.orderLineCount;
    totals.detailsExpanded = m_inputs.detailsExpanded;
    totals.onToggleDetails = m_inputs.onToggleDetails;
    m_totals->setData(std::move(totals));
}

void OrderTicketContent::placeSummary()
{
    // On a low panel the summary is hidden but kept, so it comes back when the panel grows,
    // without a refresh().
    m_summaryHost->setVisible(m_summary && height() >= kSummaryFromHeight);
    if (m_watermark)
        m_watermark->setGeometry(m_listStack->rect());
}

void OrderTicketContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSummary();
    // The layout may not have resized the stack yet when this handler runs, so the watermark is
    // fitted again once the event loop has caught up.
    if (m_watermark)
        QMetaObject::invokeMethod(this, [this] {
            if (m_watermark)
                m_watermark->setGeometry(m_listStack->rect());
        }, Qt::QueuedConnection);
}

} // namespace mesavo::ui
