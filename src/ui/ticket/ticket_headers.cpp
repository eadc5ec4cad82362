/*
 * Builds the widgets that frame an order ticket: filter pills, a three-tile summary strip, a
 * watermark, an options menu and two header bars. The headers and the strip read the order in
 * their constructors and keep no link to it, so a changed order needs new widgets. Actions arrive
 * as std::function values, and an empty one turns into a disabled control. The filter bar reports
 * clicks through its callback and redraws only when setFilter is called, while the strip switches
 * between two sizes as it is resized.
 */
#include "ticket/ticket_headers.h"

#include "kit/brand_mark.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/order_labels.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// Makes one flat icon button. The action is copied into the connection, so the button does not
// depend on the caller's object staying alive.
QToolButton* headerIconButton(MaterialIcon icon, const QString& tip, const QString& name, const std::function<void()>& action,
                              QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, theme::onSurface, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(bool(action));
    // Calling an empty std::function throws, so without an action nothing is connected and the
    // button stays disabled.
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, [action] { action(); });
    return button;
}

QToolButton* optionsButton(const AppLocalizations& l10n, const GenericOrder& order, const TicketHeaderActions& actions,
                           const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(MaterialIcon::moreVert, theme::onSurface, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(l10n.uiOpcoes2());
    button->setAutoRaise(true);
    // A press opens the menu straight away; the button has no click action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership. The button is passed as the menu's parent, so that the menu
    // is deleted with it.
    button->setMenu(ticketOptionsMenu(l10n, order, actions, button));
    // A tool button with a menu gets a small arrow by default; the three-dot icon already says
    // enough, so the arrow is removed.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    return button;
}

MaterialIcon typeIcon(GenericOrderType type)
{
    switch (type) {
    case GenericOrderType::mesa:
        return MaterialIcon::tableRestaurant;
    case GenericOrderType::balcao:
        return MaterialIcon::storefront;
    case GenericOrderType::delivery:
        return MaterialIcon::deliveryDining;
    }
    // Reached only by a value outside the cases above. Having no default label lets the compiler
    // warn when an enumerator is added without an icon.
    return MaterialIcon::receipt;
}

} // namespace

// --- TicketFiltersBar ---

TicketFiltersBar::TicketFiltersBar(const AppLocalizations& l10n, bool compact, TicketFilter filter,
                                   std::function<void(TicketFilter)> onFilterChanged, QWidget* parent)
    : QWidget(parent), m_compact(compact), m_filter(filter), m_onFilterChanged(std::move(onFilterChanged))
{
    setObjectName(QStringLiteral("ticket-filters"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, compact ? 4 : 6);
    row->setSpacing(8);
    // The order here is the order of the pills from left to right. Each entry couples the filter
    // value with its label, its icon and the object name used to find it.
    const std::tuple<TicketFilter, QString, MaterialIcon, const char*> pills[] = {
        {TicketFilter::all, l10n.all(), MaterialIcon::check, "ticket-filter-all"},
        {TicketFilter::pending, l10n.ticketFilterPending(), MaterialIcon::pending, "ticket-filter-pending"},
        {TicketFilter::served, l10n.ticketFilterServed(), MaterialIcon::doneAll, "ticket-filter-served"},
    };
    for (const auto& [value, label, icon, name] : pills) {
        auto* pill = new QPushButton(label, this);
        pill->setObjectName(QString::fromLatin1(name));
        // An icon's colour is fixed once it is made, so restyle has to make a new one for each
        // state. The glyph is kept on the pill as an int for that purpose.
        pill->setProperty("icon-glyph", int(icon));
        pill->setCursor(Qt::PointingHandCursor);
        pill->setFixedHeight(compact ? 32 : 40);
        // A click only reports the wanted filter. The pills keep their look until setFilter is
        // called, so the bar cannot show a filter that its owner did not take over.
        connect(pill, &QPushButton::clicked, this, [this, value] {
            if (m_onFilterChanged)
                m_onFilterChanged(value);
        });
        row->addWidget(pill, 1);
        m_pills.append({value, pill});
    }
    restyle();
}

// Does not invoke the callback, so the owner can call this from inside its own handler without
// starting a loop.
void TicketFiltersBar::setFilter(TicketFilter filter)
{
    m_filter = filter;
    restyle();
}

// Redraws each pill from m_filter and m_compact. It runs at the end of the constructor and after
// each setFilter.
void TicketFiltersBar::restyle()
{
    for (const auto& [value, pill] : m_pills) {
        const bool selected = value == m_filter;
        const auto icon = static_cast<MaterialIcon>(pill->property("icon-glyph").toInt());
        // The icon has to match the text colour: white on the filled pill of the wide form, the
        // primary colour on the pale pill of the compact form, and muted when not selected.
        const QColor ink = selected ? (m_compact ? theme::primary : Qt::white) : theme::mutedText;
        pill->setIcon(makeIcon(icon, ink, 16));
        pill->setProperty("selected", selected);
        const QString radius = m_compact ? QStringLiteral("8px") : QStringLiteral("20px");
        // A narrow padding, so three pills and their labels fit the board's side panel; the height goes in
        // the sheet, where the theme's button minimum would otherwise win over the fixed height.
        const int bordered = selected && !m_compact ? 0 : 2;
        // Stylesheet heights leave out the border, so its 2 pixels are taken off first. A compact
        // pill gets 30 + 2 = 32, a wide unselected one 38 + 2 = 40, and the wide selected one,
        // which has no border, the full 40. The size is filled in here, before the next part
        // brings its own %1.
        QString style = QStringLiteral("QPushButton { padding: 0 6px; min-height: %1px; max-height: %1px; }")
                            .arg((m_compact ? 32 : 40) - bordered);
        if (selected && !m_compact)
            style += QStringLiteral("QPushButton { background: #B94C2D; color: white; border: none; border-radius: %1; font-weight: 600; }");
        else if (selected)
            style += QStringLiteral("QPushButton { background: rgba(185,76,45,0.10); color: #B94C2D; border: 1px solid #B94C2D;"
                                   " border-radius: %1; font-weight: 600; }");
        else
            style += QStringLiteral("QPushButton { background: white; color: #747B87; border: 1px solid #DDE2E4; border-radius: %1; }");
        // By now the only %1 left is the radius in the part just appended. Filling in both values
        // in one go would put the radius into the heights as well.
        pill->setStyleSheet(style.arg(radius));
    }
}

// --- DesktopTicketSummary ---

QString DesktopTicketSummary::itemsLabel(const AppLocalizations& l10n, int itemCount)
{
    return l10n.orderItemsCount(itemCount);
}

// The checks go from general to specific. If nothing can be pending, the count is ignored;
// otherwise a count below 1 reads as all served, and 3, for example, gives the text with the
// number.
QString DesktopTicketSummary::pendingText(const AppLocalizations& l10n, int pendingCount, bool canBePending)
{
    if (!canBePending)
        return l10n.orderNothingPending();
    if (pendingCount < 1)
        return l10n.orderAllServed();
    return l10n.orderPendingCount(pendingCount);
}

QString DesktopTicketSummary::serviceText(const AppLocalizations& l10n, GenericOrderType type)
{
    switch (type) {
    case GenericOrderType::mesa:
        return l10n.table();
    case GenericOrderType::balcao:
        return l10n.counter();
    case GenericOrderType::delivery:
        return l10n.delivery();
    }
    return QString();
}

DesktopTicketSummary::DesktopTicketSummary(const AppLocalizations& l10n, const QString& grandTotalText, const GenericOrder& order,
                                           int itemCount, int pendingCount, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("desktop-ticket-summary"));
    setStyleSheet(QStringLiteral("#desktop-ticket-summary { background: #FFF8F5; border: 1px solid #F3D5C8; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(0);
    // Each tile has an icon, a label, a value, an object name and a highlight flag, which is set
    // for the total alone. The second tile passes canBePending only for an open order with at
    // least one item, so a closed or empty order reads as nothing pending rather than all served.
    const std::tuple<MaterialIcon, QString, QString, const char*, bool> tiles[] = {
        {MaterialIcon::receiptLong, l10n.orderPanelTotal(), grandTotalText, "desktop-ticket-summary-total", true},
        {MaterialIcon::restaurantMenu, itemsLabel(l10n, itemCount),
         pendingText(l10n, pendingCount, order.status == GenericOrderStatus::open && itemCount > 0), "desktop-ticket-summary-items",
         false},
        {typeIcon(order.type), l10n.orderPanelService(), serviceText(l10n, order.type), "desktop-ticket-summary-service", false},
    };
    bool first = true;
    for (const auto& [icon, label, value, name, highlight] : tiles) {
        // A divider goes before each tile except the first, so three tiles get two lines and none
        // at the edges.
        if (!first) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::VLine);
            divider->setStyleSheet(QStringLiteral("color: #F3D5C8;"));
            row->addWidget(divider);
        }
        first = false;
        auto* tile = new QWidget(this);
        tile->setObjectName(QString::fromLatin1(name));
        auto* tileRow = new QHBoxLayout(tile);
        tileRow->setContentsMargins(10, 0, 10, 0);
        tileRow->setSpacing(8);
        auto* iconLabel = new IconLabel(icon, 20, theme::primary, tile);
        iconLabel->setObjectName(QStringLiteral("summary-icon"));
        tileRow->addWidget(iconLabel);
        // resizeEvent replaces the icon when the size changes and needs the row it sits in, the
        // current label and the glyph to draw it again.
        m_icons.append({tileRow, iconLabel, icon});
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        // Elided rather than setting a width: the strip follows the panel down to its compact size.
        auto* small = new ElidedLabel(label, tile);
        small->setObjectName(QStringLiteral("summary-label"));
        small->setStyleSheet(QStringLiteral("color: #747B87; font-size: 11px;"));
        texts->addWidget(small);
        auto* big = new ElidedLabel(value, tile);
        big->setObjectName(QStringLiteral("summary-value"));
        big->setStyleSheet(highlight ? QStringLiteral("color: #B94C2D; font-weight: 700; font-size: 15px;")
                                     : QStringLiteral("color: #20282C; font-weight: 600; font-size: 14px;"));
        texts->addWidget(big);
        tileRow->addLayout(texts, 1);
        // Equal stretch shares the width evenly between the tiles, whatever their texts are.
        row->addWidget(tile, 1);
    }
}

// Switches the strip between its normal and compact look when its width crosses kCompactBelow.
// Resizes that stay on one side return early, so icons and stylesheets are not rebuilt for every
// pixel.
void DesktopTicketSummary::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const bool compact = event->size().width() < kCompactBelow;
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (auto* label : findChildren<QLabel*>(QStringLiteral("summary-value"))) {
        // Changes the font size by editing the stylesheet text, which keeps colour and weight.
        // Going compact, the total goes from 15px to 13px and the other values from 14px to 12px;
        // going back reverses this. The searched strings must match those in the constructor
        // exactly, or the replacement does nothing.
        QString style = label->styleSheet();
        style.replace(compact ? QStringLiteral("font-size: 15px") : QStringLiteral("font-size: 13px"),
                      compact ? QStringLiteral("font-size: 13px") : QStringLiteral("font-size: 15px"));
        style.replace(compact ? QStringLiteral("font-size: 14px") : QStringLiteral("font-size: 12px"),
                      compact ? QStringLiteral("font-size: 12px") : QStringLiteral("font-size: 14px"));
        label->setStyleSheet(style);
    }
    // The entry is taken by reference because its icon pointer is updated below; with a copy, the
    // next switch would use a deleted label.
    for (auto& entry : m_icons) {
        // The size is given when an IconLabel is created, so the other size is a new label under
        // the same parent, the tile.
        auto* smaller = new IconLabel(entry.glyph, compact ? 16 : 20, theme::primary, entry.icon->parentWidget());
        smaller->setObjectName(QStringLiteral("summary-icon"));
        delete entry.row->replaceWidget(entry.icon, smaller); // the layout hands back the old item
        // A child created after its parent became visible starts out hidden.
        smaller->show();
        // Deleted only after the layout has let go of it, and the stored pointer is replaced
        // straight away so that it never stays dangling.
        delete entry.icon;
        entry.icon = smaller;
        entry.row->setContentsMargins(compact ? 6 : 10, 0, compact ? 6 : 10, 0);
        entry.row->setSpacing(compact ? 6 : 8);
    }
}

// --- TicketWatermark ---

TicketWatermark::TicketWatermark(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ticket-watermark"));
    // Clicks pass through to whatever lies beneath the mark.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TicketWatermark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(kOpacity);
    const QRect box(QPoint(0, 0), QSize(kSize, kSize));
    // Moving the square by the distance between the two centres puts the mark in the middle of the
    // widget. If the widget is smaller than the square, the mark is cut off equally on opposite
    // sides, give or take a pixel.
    painter.drawPixmap(box.translated(rect().center() - box.center()), BrandMark::pixmap(kSize));
}

// --- headers ---

QMenu* ticketOptionsMenu(const AppLocalizations& l10n, const GenericOrder& order, const TicketHeaderActions& actions,
                         QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ticket-options-menu"));
    // Adds one entry; an empty action leaves it visible but disabled. This helper captures by
    // reference because it is used only inside this function, while the triggered handler copies
    // the action, since it lives as long as the menu.
    const auto add = [&](const QString& text, const char* value, const std::function<void()>& action) {
        auto* entry = menu->addAction(text);
        // A fixed key that lets code recognise the entry whatever language its text is in.
        entry->setData(QString::fromLatin1(value));
        entry->setEnabled(bool(action));
        if (action)
            QObject::connect(entry, &QAction::triggered, menu, [action] { action(); });
    };
    add(l10n.historyTitle(), "history", actions.onHistory);
    add(l10n.serviceFee(), "service_fee", actions.onEditServiceFee);
    // Other order types get no such entry at all, whereas a delivery order without a handler still
    // shows it, disabled.
    if (order.type == GenericOrderType::delivery)
        add(l10n.orderEditDeliveryAction(), "edit_delivery", actions.onEditDelivery);
    return menu;
}

// The compact header: location title over the order number, then print, share and options. The
// title is elided and takes the spare width, so a long one cannot push the buttons out.
OrderTicketAppBar::OrderTicketAppBar(const AppLocalizations& l10n, const GenericOrder& order, TicketHeaderActions actions,
                                     QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("order-ticket-app-bar"));
    setFixedHeight(kHeight);
    setStyleSheet(QStringLiteral("#order-ticket-app-bar { background: white; border-bottom: 1px solid #DDE2E4; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(4);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* title = new ElidedLabel(ticketLocationTitle(l10n, order), this);
    title->setObjectName(QStringLiteral("order-ticket-title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: #20282C;"));
    titles->addWidget(title);
    auto* number = new QLabel(localizedOrderNumber(l10n, order.orderNumber), this);
    number->setObjectName(QStringLiteral("order-ticket-number"));
    number->setStyleSheet(QStringLiteral("font-size: 12px; color: #747B87;"));
    titles->addWidget(number);
    row->addLayout(titles, 1);
    // Reads m_actions, not the actions parameter, which was moved from in the initialiser list and
    // can no longer be relied on.
    row->addWidget(headerIconButton(MaterialIcon::print, l10n.print(), QStringLiteral("order-ticket-print"), m_actions.onPrint, this));
    row->addWidget(headerIconButton(MaterialIcon::share, l10n.share(), QStringLiteral("order-ticket-share"), m_actions.onShare, this));
    row->addWidget(optionsButton(l10n, order, m_actions, QStringLiteral("order-ticket-options"), this));
}

// The desktop header puts the order number and location in one title and adds a type tile and a
// status line. showBackToOrders picks a labelled back button or a close icon on the left; both run
// onClose.
DesktopOrderTicketHeader::DesktopOrderTicketHeader(const AppLocalizations& l10n, const GenericOrder& order,
                                                   TicketHeaderActions actions, bool showBackToOrders, QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("desktop-order-ticket-header"));
    setMinimumHeight(76);
    setStyleSheet(QStringLiteral("#desktop-order-ticket-header { background: white; border-bottom: 1px solid #DDE2E4; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    if (showBackToOrders) {
        auto* back = new QPushButton(makeIcon(MaterialIcon::arrowBack, theme::primary, 18), l10n.desktopOrderBackToOrders(), this);
        back->setObjectName(QStringLiteral("desktop-order-detail-back"));
        back->setProperty(variant::property, variant::text);
        back->setToolTip(l10n.desktopOrderBackToOrders());
        // The handler below calls onClose without a check. It relies on this line: a disabled
        // button emits no clicked signal, so an empty function is never called.
        back->setEnabled(bool(m_actions.onClose));
        connect(back, &QPushButton::clicked, this, [this] { m_actions.onClose(); });
        row->addWidget(back);
    } else {
        row->addWidget(headerIconButton(MaterialIcon::close, l10n.desktopOrderCloseDetails(), QStringLiteral("desktop-order-detail-close"),
                                        m_actions.onClose, this));
    }
    auto* tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("desktop-order-type-tile"));
    tile->setFixedSize(44, 44);
    tile->setStyleSheet(QStringLiteral("#desktop-order-type-tile { background: #FFEFE7; border-radius: 10px; }"));
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new IconLabel(typeIcon(order.type), 24, theme::badgeIcon, tile), 0, Qt::AlignCenter);
    row->addWidget(tile);

    auto* titles = new QVBoxLayout();
    titles->setSpacing(3);
    auto* title = new ElidedLabel(combineOrderNumber(l10n, order.orderNumber, ticketLocationTitle(l10n, order)), this);
    title->setObjectName(QStringLiteral("desktop-order-ticket-title"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; color: #20282C;"));
    titles->addWidget(title);
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(6);
    // Decides the status text, the shared colour of dot and text, and whether the elapsed time is
    // shown at all; a closed order has none.
    const bool open = order.status == GenericOrderStatus::open;
    const QString tone = open ? theme::primary.name() : theme::outline.name();
    auto* dot = new QLabel(QStringLiteral("●"), this);
    dot->setStyleSheet(QStringLiteral("color: %1; font-size: 9px;").arg(tone));
    statusRow->addWidget(dot);
    auto* status = new QLabel(open ? l10n.uiAberto() : l10n.uiFechado(), this);
    status->setObjectName(QStringLiteral("desktop-order-ticket-status"));
    status->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(tone));
    statusRow->addWidget(status);
    if (open) {
        statusRow->addSpacing(8);
        statusRow->addWidget(new IconLabel(MaterialIcon::schedule, 14, theme::mutedText, this));
        // Worked out once from createdAt during construction. Nothing here updates the label
        // later, so it shows the age at the moment the header was built.
        auto* elapsed = new QLabel(ticketElapsedText(order.createdAt), this);
        elapsed->setObjectName(QStringLiteral("desktop-order-ticket-elapsed"));
        elapsed->setStyleSheet(QStringLiteral("color: #747B87; font-size: 12px;"));
        statusRow->addWidget(elapsed);
    }
    // Takes the spare width, so the dot, status and time stay together at the left under the
    // title.
    statusRow->addStretch();
    titles->addLayout(statusRow);
    row->addLayout(titles, 1);
    row->addWidget(headerIconButton(MaterialIcon::print, l10n.print(), QStringLiteral("desktop-order-detail-print"), m_actions.onPrint, this));
    row->addWidget(headerIconButton(MaterialIcon::share, l10n.share(), QStringLiteral("desktop-order-detail-share"), m_actions.onShare, this));
    row->addWidget(optionsButton(l10n, order, m_actions, QStringLiteral("desktop-order-detail-options"), this));
}

} // namespace mesavo::ui
