/*
 * Shows the orders as an empty state, a list or a kanban board, and lays the detail and catalogue
 * over them. setInputs turns the new inputs into a key and rebuilds the order widgets when that
 * key has changed, otherwise it updates the column totals alone; the overlay follows the same idea
 * with a key of its own. Cards come from a builder callback and are moved to a hidden parent
 * before their old surroundings are deleted. The order host and the overlays sit in no layout, so
 * placeOverlay gives them their geometry after rebuilds, on resizes and during animations.
 */
#include "orders/desktop_orders_work_area.h"

#include "kit/animations.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "orders/board/orders_board_model.h"
#include "orders/desktop_order_card.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace mesavo::ui {

namespace {

// The translucent layer over the orders while a side panel is open; a press on it closes the detail.
class WorkAreaScrim : public QWidget {
public:
    WorkAreaScrim(std::function<void()> onPress, QWidget* parent) : QWidget(parent), m_onPress(std::move(onPress))
    {
        setObjectName(QStringLiteral("desktop-orders-detail-scrim"));
        // A plain QWidget subclass does not paint a style sheet background by itself; this
        // attribute makes Qt draw it.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#desktop-orders-detail-scrim { background: rgba(20, 24, 28, 90); }"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        // The press closes the panel, which takes this scrim with it: not inside its own event.
        auto onPress = m_onPress;
        // The queued call carries its own copy of the callback and is bound to this scrim, so Qt
        // drops it if the scrim is destroyed before the event loop gets to it.
        QMetaObject::invokeMethod(this, [onPress] { if (onPress) onPress(); }, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_onPress;
};

QLabel* workAreaLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QString workAreaTypeTitle(const AppLocalizations& l10n, GenericOrderType type)
{
    switch (type) {
    case GenericOrderType::mesa:
        return l10n.table();
    case GenericOrderType::balcao:
        return l10n.counter();
    case GenericOrderType::delivery:
        return l10n.delivery();
    }
    return {};
}

// Returns the scroll area and hands out the layout of its content through column. Callers add
// cards to that layout and use its parentWidget as the cards' parent. The content follows the
// width of the area, so the horizontal bar can stay off.
QScrollArea* workAreaVerticalList(const QString& name, QWidget* parent, QVBoxLayout*& column)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget(scroll);
    content->setObjectName(name + QStringLiteral("-content"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 8);
    column->setSpacing(10);
    scroll->setWidget(content);
    // Together with the transparent content this lets the background behind the list show through,
    // such as the grey of a kanban column.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

DesktopOrdersWorkArea::DesktopOrdersWorkArea(const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_park(new QWidget(this)), m_ordersHost(new QWidget(this))
{
    setObjectName(QStringLiteral("desktop-orders-work-area"));
    // The park is a hidden parent that keeps cards alive while they have no place in the order
    // widgets.
    m_park->hide();
    auto* hostLayout = new QVBoxLayout(m_ordersHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
}

int DesktopOrdersWorkArea::detailPanelWidth(int areaWidth)
{
    // Takes 40 percent of the area, held between the two limits: a width of 1500 asks for 600,
    // which is then raised or cut if it lies outside them.
    return std::clamp(int(areaWidth * 0.4), kDetailMin, kDetailMax);
}

int DesktopOrdersWorkArea::kanbanBoardWidth(int areaWidth)
{
    // Below the full width the board does not shrink with the area but takes a fixed width, and
    // the scroll area around it scrolls sideways where that does not fit.
    return areaWidth >= kKanbanFullWidth ? areaWidth : kKanbanMinWidth;
}

// Describes which widgets are needed and in what order, leaving out amounts. A list of a and b
// gives "list|a|b"; a board with a and b in the first column, none in the second and c in the
// third gives "kanban|a,b,||c,". The branches have to match those in rebuildOrders, or a change of
// form could go unnoticed.
QString DesktopOrdersWorkArea::structureKey() const
{
    QString key;
    if (!m_in.showOrdersArea)
        return QStringLiteral("empty-first");
    // The count is part of the key because the message shows it; going from 3 to 4 must build a
    // new message.
    if (!m_in.hasVisibleOrders && m_in.closedInLastSession > 0)
        return QStringLiteral("empty-closed-session-%1").arg(m_in.closedInLastSession);
    if (!m_in.hasVisibleOrders)
        return QStringLiteral("empty-filter");
    key = m_in.closedFilterActive ? QStringLiteral("closed") : m_in.view == OrdersBoardView::list ? QStringLiteral("list") : QStringLiteral("kanban");
    QList<GenericOrderPtr> ordered;
    if (m_in.closedFilterActive)
        ordered = OrdersBoardModel::closedListOrder(m_in.orders);
    else if (m_in.view == OrdersBoardView::list)
        ordered = OrdersBoardModel::creationOrder(m_in.orders);
    else {
        // Totals do not enter the key, so no total function is passed here.
        for (const auto& column : OrdersBoardModel::kanban(m_in.orders, {})) {
            key += u'|';
            ordered = column.orders;
            for (const auto& o : ordered)
                key += o->id + u',';
        }
        return key;
    }
    for (const auto& o : ordered)
        key += u'|' + o->id;
    return key;
}

void DesktopOrdersWorkArea::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    const QString key = structureKey();
    // The second test covers the first call, when nothing has been built. While the key stays the
    // same, cardBuilder is not called and the placed cards stay where they are.
    if (key != m_ordersKey || !m_ordersContent) {
        m_ordersKey = key;
        rebuildOrders();
    } else {
        refreshTotals();
    }
    // Runs on both paths, since the detail can open or close while the orders stay the same.
    rebuildOverlay();
}

// Moves the placed cards out of the order widgets. It must run before these are deleted, because
// Qt deletes children with their parent and the cards would go too. Cards destroyed elsewhere are
// skipped.
void DesktopOrdersWorkArea::parkCards()
{
    for (const auto& card : m_placedCards) {
        if (card) {
            card->hide();
            card->setParent(m_park);
        }
    }
    m_placedCards.clear();
}

// Asks the builder for the card and puts it under the given parent. A missing builder or a null
// card gives null, which the callers skip. The show call is needed because both parking and a
// change of parent hide a widget, and a card parked before may come back here.
QWidget* DesktopOrdersWorkArea::placeCard(const GenericOrderPtr& order, QWidget* parent)
{
    QWidget* card = m_in.cardBuilder ? m_in.cardBuilder(order) : nullptr;
    if (!card)
        return nullptr;
    card->setParent(parent);
    card->show();
    m_placedCards.append(card);
    return card;
}

void DesktopOrdersWorkArea::rebuildOrders()
{
    ++m_structureRebuilds;
    parkCards();
    // The labels and board pointers belong to the content about to go. Clearing them keeps
    // refreshTotals and placeOverlay from working on it while it waits for deletion.
    m_columnTotals.clear();
    m_kanbanScroll = nullptr;
    m_kanbanBoard = nullptr;
    if (m_ordersContent) {
        // Not deleted at once: a press inside it may be what led here.
        m_ordersHost->layout()->removeWidget(m_ordersContent);
        m_ordersContent->hide();
        m_ordersContent->deleteLater();
    }
    QWidget* content = nullptr;
    // The tests run from the most general state to the most specific, and the first match wins.
    // With no visible orders, a closed session is offered before the message about the filter.
    if (!m_in.showOrdersArea) {
        content = buildEmptyState(m_l10n.uiNenhumPedidoAinda(), m_l10n.ordersEmptyFirstOrderHint(), true);
    } else if (!m_in.hasVisibleOrders && m_in.closedInLastSession > 0) {
        content = buildClosedSessionState();
    } else if (!m_in.hasVisibleOrders) {
        content = buildEmptyState(m_l10n.uiSemResultadosFiltro(), m_l10n.ordersEmptyFilterHint(), false);
    } else if (m_in.closedFilterActive) {
        content = buildList(OrdersBoardModel::closedListOrder(m_in.orders));
    } else if (m_in.view == OrdersBoardView::list) {
        content = buildList(OrdersBoardModel::creationOrder(m_in.orders));
    } else {
        content = buildKanban();
    }
    m_ordersContent = content;
    m_ordersHost->layout()->addWidget(content);
    content->show();
}

QWidget* DesktopOrdersWorkArea::buildEmptyState(const QString& title, const QString& message, bool withAction)
{
    // A scroll area, so the message and button can still be reached when the window is low.
    auto* box = new QScrollArea(m_ordersHost);
    box->setObjectName(QStringLiteral("desktop-orders-empty"));
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(box);
    holder->setObjectName(QStringLiteral("desktop-orders-empty-holder"));
    holder->setAttribute(Qt::WA_StyledBackground);
    holder->setStyleSheet(QStringLiteral("#desktop-orders-empty-holder { background: white; border: 1px solid %1; border-radius: 16px; }")
                              .arg(theme::border.name()));
    auto* outer = new QVBoxLayout(holder);
    outer->addStretch(1);
    auto* inner = new QWidget(holder);
    inner->setMaximumWidth(520);
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(10);
    column->addWidget(new IconLabel(MaterialIcon::receiptLong, 56, QColor(0xCA, 0x46, 0x19), inner), 0, Qt::AlignHCenter);
    auto* titleLabel = workAreaLabel(title, QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(theme::ink.name()), inner);
    titleLabel->setObjectName(QStringLiteral("desktop-orders-empty-title"));
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);
    auto* messageLabel = workAreaLabel(message, QStringLiteral("color: %1;").arg(theme::mutedText.name()), inner);
    messageLabel->setObjectName(QStringLiteral("desktop-orders-empty-message"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    column->addWidget(messageLabel);
    // The button needs both the caller's wish and a callback. The test here is also why the
    // handler below can call its copy without checking it.
    if (withAction && m_in.onCreateOrder) {
        auto* button = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 18), m_l10n.uiNovoPedido(), inner);
        button->setObjectName(QStringLiteral("desktop-orders-empty-new"));
        button->setProperty(variant::property, variant::filled);
        button->setMinimumHeight(40);
        auto create = m_in.onCreateOrder;
        connect(button, &QPushButton::clicked, this, [create] { create(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    // Centred by stretches, not by alignment: an aligned item gets its size hint's width, and the wrapped
    // message then gets too little height and is cut.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The large factor gives this widget nearly all the width until its 520 limit stops it. In a
    // row of 600 its share would be about 588, so it gets 520 and the stretches split the
    // remaining 80 into 40 on each side.
    row->addWidget(inner, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    box->setWidget(holder);
    return box;
}

// Builds the ordinary empty state and then adds to it. The message label is found by its object
// name, and the cast of its layout relies on buildEmptyState having given that parent a
// QVBoxLayout.
QWidget* DesktopOrdersWorkArea::buildClosedSessionState()
{
    auto* box = buildEmptyState(m_l10n.ordersCashClosedTitle(), m_l10n.ordersClosedInClosedSession(m_in.closedInLastSession), true);
    box->setObjectName(QStringLiteral("desktop-orders-closed-session"));
    auto* message = box->findChild<QLabel*>(QStringLiteral("desktop-orders-empty-message"));
    if (m_in.onOpenClosedSession && message) {
        // Under the message, before the new-order button.
        auto* column = static_cast<QBoxLayout*>(message->parentWidget()->layout());
        auto* button = new QPushButton(makeIcon(MaterialIcon::receiptLong, theme::primary, 18), m_l10n.ordersOpenClosedSession(),
                                       message->parentWidget());
        button->setObjectName(QStringLiteral("desktop-orders-open-closed-session"));
        button->setProperty(variant::property, variant::outlined);
        button->setMinimumHeight(40);
        auto open = m_in.onOpenClosedSession;
        connect(button, &QPushButton::clicked, this, [open] { open(); });
        // The column holds the icon at 0, the title at 1 and the message at 2, so the button goes
        // in at 3 and pushes the new-order button, if there is one, to 4.
        column->insertWidget(column->indexOf(message) + 1, button, 0, Qt::AlignHCenter);
    }
    return box;
}

// Serves the closed filter as well as the list view, in the order the caller has already sorted.
// Both therefore share one object name.
QWidget* DesktopOrdersWorkArea::buildList(const QList<GenericOrderPtr>& orders)
{
    QVBoxLayout* column = nullptr;
    auto* scroll = workAreaVerticalList(QStringLiteral("desktop-orders-closed-list"), m_ordersHost, column);
    for (const auto& order : orders) {
        if (auto* card = placeCard(order, column->parentWidget()))
            column->addWidget(card);
    }
    // The stretch takes the spare height, so a few cards stay at the top with their natural
    // height.
    column->addStretch(1);
    return scroll;
}

QWidget* DesktopOrdersWorkArea::buildKanban()
{
    m_kanbanScroll = new QScrollArea(m_ordersHost);
    m_kanbanScroll->setObjectName(QStringLiteral("desktop-orders-kanban-scroll"));
    m_kanbanScroll->setFrameShape(QFrame::NoFrame);
    // The board must not follow the viewport: placeOverlay gives it a fixed size, which may be
    // wider than the visible part.
    m_kanbanScroll->setWidgetResizable(false);
    // Each filled column scrolls vertically by itself, so the board as a whole needs a horizontal
    // bar at most.
    m_kanbanScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_kanbanScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_kanbanBoard = new QWidget(m_kanbanScroll);
    m_kanbanBoard->setObjectName(QStringLiteral("desktop-orders-kanban"));
    auto* row = new QHBoxLayout(m_kanbanBoard);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnGap);
    for (const auto& column : OrdersBoardModel::kanban(m_in.orders, m_in.orderTotal))
        row->addWidget(buildColumn(column.type, column.orders, column.total), 1);
    m_kanbanScroll->setWidget(m_kanbanBoard);
    m_kanbanScroll->viewport()->setAutoFillBackground(false);
    m_kanbanBoard->setAttribute(Qt::WA_TranslucentBackground);
    // The new scroll area has not been given its size by the host's layout yet, so its viewport
    // width cannot be relied on. The queued call places the board again once control is back in
    // the event loop.
    QMetaObject::invokeMethod(this, [this] { placeOverlay(); }, Qt::QueuedConnection);
    return m_kanbanScroll;
}

QWidget* DesktopOrdersWorkArea::buildColumn(GenericOrderType type, const QList<GenericOrderPtr>& orders, double total)
{
    const QString typeName = toStorage(type);
    auto* column = new QFrame(m_kanbanBoard);
    column->setObjectName(QStringLiteral("desktop-orders-kanban-column-") + typeName);
    column->setAttribute(Qt::WA_StyledBackground);
    column->setStyleSheet(QStringLiteral("#%1 { background: #EEF1F3; border: 1px solid %2; border-radius: 14px; }")
                              .arg(column->objectName(), theme::border.name()));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(10, 10, 10, 0);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(DesktopOrderCard::typeIcon(type), 20, QColor(0xCA, 0x46, 0x19), column));
    header->addWidget(workAreaLabel(workAreaTypeTitle(m_l10n, type),
                                    QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(theme::ink.name()), column),
                      1);
    auto* count = workAreaLabel(QString::number(orders.size()),
                                QStringLiteral("background: white; border: 1px solid %1; border-radius: 10px; padding: 1px 8px;"
                                               " font-weight: 700; font-size: 12px;")
                                    .arg(theme::border.name()),
                                column);
    count->setObjectName(QStringLiteral("desktop-orders-column-count-") + typeName);
    header->addWidget(count);
    layout->addLayout(header);
    // Without a formatter the total is written with two decimals, so 12.5 appears as 12.50;
    // refreshTotals uses the same fallback.
    auto* totalLabel = workAreaLabel(m_in.formatMoney ? m_in.formatMoney(total) : QString::number(total, 'f', 2),
                                     QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(theme::mutedText.name()), column);
    totalLabel->setObjectName(QStringLiteral("desktop-orders-column-total-") + typeName);
    // Labels are collected in the order the columns are built, which is how refreshTotals pairs
    // them with the columns by index.
    m_columnTotals.append(totalLabel);
    layout->addWidget(totalLabel);
    auto* divider = new QFrame(column);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::border.name()));
    layout->addWidget(divider);
    // An empty column shows a large pale icon of its type in place of a list.
    if (orders.isEmpty()) {
        auto* empty = new QWidget(column);
        empty->setObjectName(QStringLiteral("desktop-orders-column-empty-") + typeName);
        auto* center = new QVBoxLayout(empty);
        center->addWidget(new IconLabel(DesktopOrderCard::typeIcon(type), 44, QColor(0xC8, 0xCD, 0xD1), empty), 0, Qt::AlignCenter);
        layout->addWidget(empty, 1);
    } else {
        QVBoxLayout* cards = nullptr;
        auto* scroll = workAreaVerticalList(QStringLiteral("desktop-orders-column-") + typeName, column, cards);
        for (const auto& order : orders) {
            if (auto* card = placeCard(order, cards->parentWidget()))
                cards->addWidget(card);
        }
        cards->addStretch(1);
        layout->addWidget(scroll, 1);
    }
    return column;
}

// Updates amounts without touching the cards. The order counts need no update, because an order
// added or removed changes the key and rebuilds the columns.
void DesktopOrdersWorkArea::refreshTotals()
{
    // The labels exist for the board alone; in the list and empty forms there are none, and
    // nothing is to be done.
    if (m_columnTotals.size() != 3)
        return;
    const auto columns = OrdersBoardModel::kanban(m_in.orders, m_in.orderTotal);
    for (int i = 0; i < 3; ++i) {
        const QString text = m_in.formatMoney ? m_in.formatMoney(columns[i].total) : QString::number(columns[i].total, 'f', 2);
        if (m_columnTotals[i]->text() != text)
            m_columnTotals[i]->setText(text);
    }
}

// Builds the detail and catalogue as side panels in a wide area or as one full page in a narrow
// one. Detail 7 gives the key "7|side", "7|page" or, with the catalogue open, "7|side|catalog";
// with no detail it is empty. An equal key keeps the existing panels and only places them.
void DesktopOrdersWorkArea::rebuildOverlay()
{
    const bool wide = width() >= kSidePanelsWidth;
    QString key;
    if (m_in.detailBuilder)
        key = m_in.detailKey + (wide ? QStringLiteral("|side") : QStringLiteral("|page"))
            + (m_in.catalogBuilder ? QStringLiteral("|catalog") : QString());
    if (key == m_overlayKey) {
        placeOverlay();
        return;
    }
    const QString oldKey = m_overlayKey;
    m_overlayKey = key;
    // The detail's own buttons close it: its widgets go once the event that led here is over.
    for (QWidget* old : {m_scrim.data(), m_detailPanel.data(), m_catalogPanel.data(), m_fullPage.data()}) {
        if (old) {
            old->hide();
            // The old panels live on until the event loop deletes them. Without their names, a
            // search by object name finds the new panel and not the one on its way out.
            old->setObjectName(QString());
            old->deleteLater();
        }
    }
    m_scrim = nullptr;
    m_detailPanel = nullptr;
    m_catalogPanel = nullptr;
    m_fullPage = nullptr;
    // A full page may have hidden the orders before, so they are shown again before the new form
    // is chosen.
    m_ordersHost->setVisible(true);
    if (!m_in.detailBuilder) {
        placeOverlay();
        return;
    }
    if (!wide) {
        m_ordersHost->setVisible(false);
        QWidget* page = nullptr;
        // There is room for one page, so an open catalogue takes it and the detail is not built at
        // all.
        if (m_in.catalogBuilder) {
            page = m_in.catalogBuilder();
            page->setObjectName(QStringLiteral("desktop-orders-catalog-page"));
        } else {
            page = m_in.detailBuilder(true);
            page->setObjectName(QStringLiteral("desktop-orders-detail-page"));
        }
        page->setParent(this);
        page->show();
        m_fullPage = page;
        placeOverlay();
        return;
    }
    auto close = m_in.onCloseDetail;
    m_scrim = new WorkAreaScrim([close] {
        if (close)
            close();
    }, this);
    m_scrim->show();
    auto* detail = new QFrame(this);
    detail->setObjectName(QStringLiteral("desktop-orders-detail-panel"));
    detail->setAttribute(Qt::WA_StyledBackground);
    detail->setStyleSheet(QStringLiteral("#desktop-orders-detail-panel { background: white; border-left: 1px solid %1; }").arg(theme::border.name()));
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_in.detailBuilder(false));
    detail->show();
    m_detailPanel = detail;
    if (m_in.catalogBuilder) {
        auto* catalog = new QFrame(this);
        catalog->setObjectName(QStringLiteral("desktop-orders-catalog-panel"));
        catalog->setAttribute(Qt::WA_StyledBackground);
        catalog->setStyleSheet(QStringLiteral("#desktop-orders-catalog-panel { background: %1; }").arg(theme::pageBackground.name()));
        auto* catalogLayout = new QVBoxLayout(catalog);
        catalogLayout->setContentsMargins(0, 0, 0, 0);
        catalogLayout->addWidget(m_in.catalogBuilder());
        catalog->show();
        m_catalogPanel = catalog;
    }
    placeOverlay();
    // The panels that were not there before slide in.
    const bool detailIsNew = !oldKey.startsWith(m_in.detailKey + u'|') || oldKey.isEmpty();
    // Fades a panel in while it moves from fromDx to its place. Each step calls placeOverlay first
    // to restore the final position and then shifts from there; otherwise the shifts would add up.
    // With fromDx 48 the shift is 48 at t 0, 24 at t 0.5 and 0 at the end. The guard covers a
    // panel deleted while the animation runs.
    auto slideIn = [this](QWidget* panel, int fromDx) {
        auto* fade = new QGraphicsOpacityEffect(panel);
        panel->setGraphicsEffect(fade);
        QPointer<QWidget> guard(panel);
        animations::run(panel, 180, QEasingCurve::OutCubic, 0.0, 1.0, [guard, fade, fromDx, this](double t) {
            if (!guard)
                return;
            fade->setOpacity(t);
            placeOverlay();
            guard->move(guard->x() + int((1.0 - t) * fromDx), guard->y());
        }, [guard] {
            // Removing the effect, which also deletes it, lets the finished panel paint directly
            // again.
            if (guard)
                guard->setGraphicsEffect(nullptr);
        });
    };
    // Going from "7|side" to "7|side|catalog" leaves the detail still and slides in the catalogue
    // alone. The separator in the comparison keeps detail 7 from being taken for 71.
    if (detailIsNew)
        slideIn(m_detailPanel, 48);
    if (m_catalogPanel && !oldKey.endsWith(QStringLiteral("|catalog")))
        slideIn(m_catalogPanel, -48);
}

// Sets the geometry of all the parts that exist, so it can be called at any stage of a rebuild.
// The order of the raise calls fixes the stacking: the scrim covers the orders, and the panels lie
// above the scrim.
void DesktopOrdersWorkArea::placeOverlay()
{
    const QRect area = rect();
    m_ordersHost->setGeometry(area);
    if (m_kanbanScroll && m_kanbanBoard) {
        const int boardWidth = kanbanBoardWidth(area.width());
        // Room for the horizontal bar is taken off the board's height only when the board is wider
        // than the viewport; otherwise the bar would cover the lower end of the columns.
        const int bar = boardWidth > m_kanbanScroll->viewport()->width() ? m_kanbanScroll->horizontalScrollBar()->sizeHint().height() : 0;
        m_kanbanBoard->setFixedSize(boardWidth, std::max(0, area.height() - bar));
    }
    if (m_fullPage)
        m_fullPage->setGeometry(area);
    if (m_scrim) {
        m_scrim->setGeometry(area);
        m_scrim->raise();
    }
    if (m_detailPanel) {
        const int w = detailPanelWidth(area.width());
        // The detail keeps to the right edge and the catalogue gets exactly what is left: with an
        // area of 1500 and a panel of 600, the detail starts at 900 and the catalogue spans 0 to
        // 900.
        m_detailPanel->setGeometry(area.width() - w, 0, w, area.height());
        m_detailPanel->raise();
        if (m_catalogPanel) {
            m_catalogPanel->setGeometry(0, 0, area.width() - w, area.height());
            m_catalogPanel->raise();
        }
    }
}

void DesktopOrdersWorkArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wasWide = event->oldSize().width() >= kSidePanelsWidth;
    const bool wide = event->size().width() >= kSidePanelsWidth;
    // Crossing the limit swaps side panels for a full page or back, which needs new widgets. Other
    // resizes just move what is there.
    if (m_in.detailBuilder && wasWide != wide)
        rebuildOverlay();
    placeOverlay();
}

} // namespace mesavo::ui
