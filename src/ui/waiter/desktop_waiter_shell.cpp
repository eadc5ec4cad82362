/*
 * Runs the desktop's waiter mode: a sidebar, a header and two pages, orders (0) and connection
 * (1), around one LocalNetClient. The client's signals arrive in onStatusChanged, onOrders and
 * onError, which store what they got in members, and the refresh methods then redraw the widgets
 * from those members. A lost link goes through onLinkDown to scheduleReconnect, whose timer runs
 * reconnectOnce until the link is back, refused or closed by the user. Pressing an order card
 * opens one GarcomTicketScreen, which placeTicket positions by hand over the card grid. Network
 * work runs in coroutines, and the shell may be deleted while they wait, hence their QPointer
 * checks.
 */
#include "waiter/desktop_waiter_shell.h"

#include "kit/app_currency.h"
#include "kit/brand_mark.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "waiter/garcom_create_order_sheet.h"

#include <QBoxLayout>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// Tones of the link status: green when connected, amber while connecting, waiting for approval or
// reconnecting, grey when failed or disconnected.
const QColor kShellGreen{0x2E, 0x7D, 0x32};
const QColor kShellAmber{0xF5, 0x9E, 0x0B};
const QColor kShellGrey{0x74, 0x7B, 0x87};

QLabel* shellPlainLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text is forced because QLabel otherwise guesses the format, and an order label or host
    // message holding tags would be drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    return label;
}

bool shellTypeIs(const GarcomOrderSummary& summary, const char* type)
{
    // Only the summary's side is lowercased, so the type passed in must already be lower case:
    // "Mesa" in the summary matches "mesa" here.
    return summary.type.toLower() == QLatin1String(type);
}

QWidget* shellPanel(MaterialIcon icon, const QString& title, QLabel** subtitleOut, const QString& subtitle,
                     QWidget* body, const QString& name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    // The name doubles as the style selector, which keeps the frame's border off the widgets
    // inside it. It must therefore be usable as an object name in a style sheet.
    panel->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 16px; }")
                             .arg(name, theme::border.name()));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* badge = new QFrame(panel);
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px; border: none;").arg(theme::badgeBackground.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(icon, 22, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = shellPlainLabel(title, name + QStringLiteral("-title"), panel);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; color: %1; border: none;").arg(theme::ink.name()));
    texts->addWidget(titleLabel);
    auto* sub = shellPlainLabel(subtitle, name + QStringLiteral("-subtitle"), panel);
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::mutedText.name()));
    texts->addWidget(sub);
    // Callers that change the subtitle later ask for the label here; the others pass nullptr.
    if (subtitleOut)
        *subtitleOut = sub;
    top->addLayout(texts, 1);
    column->addLayout(top);
    // Adding the body to the layout makes the panel its parent. The callers build it without a
    // parent, so this is where it gets an owner.
    column->addWidget(body);
    return panel;
}

QLineEdit* shellField(const QString& name, const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(42);
    return field;
}

QLabel* shellFieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600; color: %1; border: none;").arg(theme::ink.name()));
    return label;
}

} // namespace

WaiterStatusTexts waiterStatusTexts(const AppLocalizations& l10n, lan::GarcomClientStatus status)
{
    // Disconnected leaves the switch for the last return, which also serves a value that no case
    // matches. The final field is true for connected alone.
    switch (status) {
    case lan::GarcomClientStatus::connecting:
        return {l10n.desktopWaiterStatusConnecting(), l10n.desktopWaiterStatusConnectingDetail(), kShellAmber, false};
    case lan::GarcomClientStatus::pendingApproval:
        return {l10n.serverPageWaitingApproval(), l10n.desktopWaiterStatusPendingDetail(), kShellAmber, false};
    case lan::GarcomClientStatus::connected:
        return {l10n.desktopWaiterStatusOnline(), l10n.desktopWaiterStatusOnlineDetail(), kShellGreen, true};
    case lan::GarcomClientStatus::error:
        return {l10n.desktopWaiterStatusFailed(), l10n.desktopWaiterStatusFailedDetail(), kShellGrey, false};
    case lan::GarcomClientStatus::disconnected:
        break;
    }
    return {l10n.desktopWaiterStatusDisconnected(), l10n.desktopWaiterNoServer(), kShellGrey, false};
}

QString waiterOrderNumberText(const AppLocalizations& l10n, const GarcomOrderSummary& summary)
{
    if (!summary.orderNumber)
        return l10n.desktopWaiterOrderNoNumber();
    // Three digits is a minimum, not a limit: 7 becomes "#007" and 1234 becomes "#1234".
    return QStringLiteral("#") + QStringLiteral("%1").arg(*summary.orderNumber, 3, 10, QLatin1Char('0'));
}

QString waiterOrderTitle(const AppLocalizations& l10n, const GarcomOrderSummary& summary)
{
    const QString label = summary.label.trimmed();
    const bool table = shellTypeIs(summary, "mesa");
    bool numbered = false;
    const int number = label.toInt(&numbered);
    // A table labelled " 12 " gets the translated table title for 12, while "Terrace" is shown as
    // it is. A delivery labelled "12" also keeps its label, since only tables are numbered. An
    // empty label falls back to the name of the order's type, with the counter for types not
    // recognised.
    if (table && numbered && number >= 0)
        return l10n.tableNumber(number);
    if (!label.isEmpty())
        return label;
    if (table)
        return l10n.table();
    if (shellTypeIs(summary, "delivery"))
        return l10n.delivery();
    return l10n.counter();
}

QString waiterOrderStatusText(const AppLocalizations& l10n, const QString& status)
{
    const auto known = genericOrderStatusByName(status);
    // A status name this program does not know is shown raw instead of being hidden or replaced.
    if (!known)
        return status;
    switch (*known) {
    case GenericOrderStatus::open:
        return l10n.uiAberto();
    case GenericOrderStatus::outForDelivery:
        return l10n.historyOutForDelivery();
    case GenericOrderStatus::closed:
        return l10n.uiFechado();
    }
    return status;
}

int waiterGridColumns(int gridWidth)
{
    // The limits are inclusive: 1049 gives two columns, 1050 three and 1500 four. refreshGrid()
    // resets the stretch of exactly four columns, so a higher maximum needs a change there too.
    if (gridWidth >= 1500)
        return 4;
    if (gridWidth >= 1050)
        return 3;
    return 2;
}

// --- card ---

WaiterOrderCard::WaiterOrderCard(const AppLocalizations& l10n, const CurrencyFormat& money, GarcomOrderSummary summary,
                                 QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_money(money), m_summary(std::move(summary))
{
    // restyle() uses this name as its style selector. It is set once, so a card stays tied to one
    // order id for its whole life.
    setObjectName(QStringLiteral("waiter-order-card-") + m_summary.id);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* badge = new QFrame(this);
    badge->setFixedSize(38, 38);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;").arg(theme::badgeBackground.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = new IconLabel(MaterialIcon::storefront, 20, theme::badgeIcon, badge);
    badgeLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    top->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("waiter-card-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1; border: none;").arg(theme::ink.name()));
    titles->addWidget(m_title);
    m_number = shellPlainLabel(QString(), QStringLiteral("waiter-card-number"), this);
    m_number->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none;").arg(theme::mutedText.name()));
    titles->addWidget(m_number);
    top->addLayout(titles, 1);
    column->addLayout(top);
    column->addStretch();
    auto* figures = new QHBoxLayout;
    m_items = shellPlainLabel(QString(), QStringLiteral("waiter-card-items"), this);
    m_items->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::mutedText.name()));
    figures->addWidget(m_items);
    figures->addStretch();
    m_total = shellPlainLabel(QString(), QStringLiteral("waiter-card-total"), this);
    m_total->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1; border: none;").arg(theme::ink.name()));
    figures->addWidget(m_total);
    column->addLayout(figures);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    m_status = shellPlainLabel(QString(), QStringLiteral("waiter-card-status"), this);
    m_status->setStyleSheet(QStringLiteral("background: #EEF0F2; color: %1; border-radius: 9px; padding: 2px 8px; "
                                           "font-size: 11px; font-weight: 600; border: none;")
                                .arg(theme::ink.name()));
    chips->addWidget(m_status);
    m_ready = shellPlainLabel(QString(), QStringLiteral("waiter-card-ready"), this);
    m_ready->setStyleSheet(QStringLiteral("background: #E7F4EA; color: %1; border-radius: 9px; padding: 2px 8px; "
                                          "font-size: 11px; font-weight: 600; border: none;")
                               .arg(kShellGreen.name()));
    chips->addWidget(m_ready);
    chips->addStretch();
    column->addLayout(chips);
    // The labels were created empty. refresh() writes to every one of them and restyle() reads the
    // object name, so both come after the building.
    refresh();
    restyle();
}

void WaiterOrderCard::setSummary(const GarcomOrderSummary& summary)
{
    // The host sends whole lists, so an unchanged summary is the usual case and skips the text and
    // icon work.
    if (summary == m_summary)
        return;
    m_summary = summary;
    refresh();
}

void WaiterOrderCard::setMoney(const CurrencyFormat& money)
{
    // The card holds its own copy of the format, so a change of currency reaches an existing card
    // only through this method.
    m_money = money;
    refresh();
}

void WaiterOrderCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    restyle();
}

void WaiterOrderCard::refresh()
{
    m_icon->setIcon(shellTypeIs(m_summary, "mesa")       ? MaterialIcon::tableRestaurant
                    : shellTypeIs(m_summary, "delivery") ? MaterialIcon::deliveryDining
                                                          : MaterialIcon::storefront);
    m_title->setFullText(waiterOrderTitle(m_l10n, m_summary));
    m_number->setText(waiterOrderNumberText(m_l10n, m_summary));
    m_items->setText(m_l10n.waiterCardItems(m_summary.totalItems));
    m_total->setText(m_money.format(m_summary.total));
    m_status->setText(waiterOrderStatusText(m_l10n, m_summary.status));
    m_ready->setText(m_l10n.waiterCardReady(m_summary.readyItems));
    // The chip is hidden at zero, so a card with nothing ready does not show an empty count.
    m_ready->setVisible(m_summary.readyItems > 0);
}

void WaiterOrderCard::restyle()
{
    // Only the border differs: 2 px in the primary colour when selected, 1 px in the normal border
    // colour otherwise. Texts are left alone, so selecting a card does not need refresh().
    setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 16px; border: %2px solid %3; }")
                      .arg(objectName())
                      .arg(m_selected ? 2 : 1)
                      .arg((m_selected ? theme::primary : theme::border).name()));
}

void WaiterOrderCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // The signal goes out on release, and only inside the card, so dragging away cancels the
    // press. It is the last step because its receiver may rearrange the grid or retire this very
    // card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pressed(m_summary.id);
}

// --- shell ---

DesktopWaiterShell::DesktopWaiterShell(const DesktopScope& scope, lan::LocalNetClient& client,
                                       std::function<QCoro::Task<>()> onSwitchMode, DesktopWaiterShellConfig config,
                                       QWidget* parent)
    : QWidget(parent), m_scope(scope), m_client(client), m_onSwitchMode(std::move(onSwitchMode)), m_config(config)
{
    setObjectName(QStringLiteral("desktop-waiter-shell"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#desktop-waiter-shell { background: %1; }").arg(theme::pageBackground.name()));
    // The client may have been connected before the shell existed. Its earlier signals are lost to
    // us, so the current state is read once here.
    m_status = client.status();
    m_orders = client.orders();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(buildHeader());
    // Said on every page: the link is being restored, or the host refused this terminal.
    m_noticeBar = shellPlainLabel(QString(), QStringLiteral("waiter-link-notice"), this);
    m_noticeBar->setWordWrap(true);
    m_noticeBar->hide();
    right->addWidget(m_noticeBar);
    m_pages = new QStackedWidget(this);
    // The order of these two calls fixes the page numbers: showPage(0) is orders and showPage(1)
    // is the connection. The sidebar, the menu and the buttons pass those numbers directly.
    m_pages->addWidget(buildOrdersPage());
    m_pages->addWidget(buildConnectionPage());
    right->addWidget(m_pages, 1);
    row->addLayout(right, 1);

    // One start gives one attempt. The next one is scheduled only after the attempt has ended and
    // failed.
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this,
            [this] { startDetached(reconnectOnce(), "[DesktopWaiterShell] reconnect"); });
    // The signals are connected after the widgets are built, because the handlers refresh all of
    // them.
    connect(&m_client, &lan::LocalNetClient::statusChanged, this, [this](lan::GarcomClientStatus s) { onStatusChanged(s); });
    connect(&m_client, &lan::LocalNetClient::ordersChanged, this,
            [this](const QList<GarcomOrderSummary>& list) { onOrders(list); });
    connect(&m_client, &lan::LocalNetClient::errorReceived, this, [this](const QString& message) { onError(message); });

    refreshSidebar();
    refreshHeader();
    refreshConnection();
    refreshOrdersPage();
    // The stored settings arrive later. While m_loadingSettings is set, refreshConnection() shows
    // the progress ring in place of the form.
    startDetached(loadSettings(), "[DesktopWaiterShell] settings");
}

DesktopWaiterShell::~DesktopWaiterShell()
{
    // The ticket is a child widget and would be deleted only by the QWidget destructor, when the
    // shell's own members are already gone. Its release() is therefore called here, while they
    // still exist.
    m_reconnectTimer.stop();
    if (m_ticket)
        m_ticket->release();
}

// --- building ---

QWidget* DesktopWaiterShell::buildSidebar()
{
    const auto& l10n = m_scope.l10n;
    m_sidebar = new QFrame(this);
    m_sidebar->setObjectName(QStringLiteral("waiter-sidebar"));
    m_sidebar->setStyleSheet(QStringLiteral("#waiter-sidebar { background: white; border-right: 1px solid %1; }")
                                 .arg(theme::border.name()));
    auto* column = new QVBoxLayout(m_sidebar);
    column->setContentsMargins(16, 18, 16, 18);
    column->setSpacing(8);
    auto* brand = new QHBoxLayout;
    brand->setSpacing(10);
    brand->addWidget(new BrandMark(36, m_sidebar));
    m_brandTexts = new QWidget(m_sidebar);
    auto* brandColumn = new QVBoxLayout(m_brandTexts);
    brandColumn->setContentsMargins(0, 0, 0, 0);
    brandColumn->setSpacing(0);
    auto* product = new QLabel(QStringLiteral("Mesavo"), m_brandTexts);
    product->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(theme::ink.name()));
    brandColumn->addWidget(product);
    auto* mode = new QLabel(l10n.desktopModeWaiter(), m_brandTexts);
    mode->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()));
    brandColumn->addWidget(mode);
    brand->addWidget(m_brandTexts, 1);
    column->addLayout(brand);
    column->addSpacing(18);
    const auto nav = [this, column](MaterialIcon icon, const QString& text, const QString& name, int page) {
        auto* button = new QPushButton(makeIcon(icon, theme::ink, 20), text, m_sidebar);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
        // The compact sidebar clears the button's text, so the label is kept in a property for
        // refreshSidebar() to restore or to show as a tooltip.
        button->setProperty("waiterLabel", text);
        connect(button, &QPushButton::clicked, this, [this, page] { showPage(page); });
        column->addWidget(button);
        return button;
    };
    m_navOrders = nav(MaterialIcon::receiptLong, l10n.orders(), QStringLiteral("waiter-nav-orders"), 0);
    m_navConnection = nav(MaterialIcon::wifi, l10n.desktopWaiterConnection(), QStringLiteral("waiter-nav-connection"), 1);
    column->addStretch();
    // There are two buttons for one action, a wide one with text and a square one with an icon.
    // refreshSidebar() shows whichever fits the sidebar's width.
    m_switchFull = new QPushButton(makeIcon(MaterialIcon::swapHoriz, theme::primary, 18), l10n.desktopModeSwitch(), m_sidebar);
    m_switchFull->setObjectName(QStringLiteral("waiter-switch-mode"));
    m_switchFull->setProperty(variant::property, variant::outlined);
    m_switchFull->setCursor(Qt::PointingHandCursor);
    connect(m_switchFull, &QPushButton::clicked, this, [this] { startDetached(switchToServer(), "[DesktopWaiterShell] switch"); });
    column->addWidget(m_switchFull);
    m_switchCompact = new QToolButton(m_sidebar);
    m_switchCompact->setObjectName(QStringLiteral("waiter-switch-mode-compact"));
    m_switchCompact->setIcon(makeIcon(MaterialIcon::swapHoriz, theme::primary, 22));
    m_switchCompact->setIconSize(QSize(22, 22));
    m_switchCompact->setToolTip(l10n.desktopModeServer());
    m_switchCompact->setAutoRaise(true);
    m_switchCompact->setFixedSize(44, 44);
    connect(m_switchCompact, &QToolButton::clicked, this,
            [this] { startDetached(switchToServer(), "[DesktopWaiterShell] switch"); });
    column->addWidget(m_switchCompact, 0, Qt::AlignHCenter);
    return m_sidebar;
}

QWidget* DesktopWaiterShell::buildHeader()
{
    const auto& l10n = m_scope.l10n;
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("waiter-header"));
    header->setStyleSheet(QStringLiteral("#waiter-header { background: white; border-bottom: 1px solid %1; }")
                              .arg(theme::border.name()));
    header->setFixedHeight(76);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(new IconLabel(MaterialIcon::roomService, 28, theme::primary, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_headerTitle = shellPlainLabel(QString(), QStringLiteral("waiter-header-title"), header);
    m_headerTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(theme::ink.name()));
    titles->addWidget(m_headerTitle);
    m_headerEndpoint = new ElidedLabel(QString(), header);
    m_headerEndpoint->setObjectName(QStringLiteral("waiter-header-endpoint"));
    m_headerEndpoint->setTextFormat(Qt::PlainText);
    m_headerEndpoint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
    titles->addWidget(m_headerEndpoint);
    row->addLayout(titles, 1);
    m_statusChip = shellPlainLabel(QString(), QStringLiteral("waiter-status-chip"), header);
    row->addWidget(m_statusChip, 0, Qt::AlignVCenter);
    m_newOrder = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 18), l10n.desktopWaiterNewOrder(), header);
    m_newOrder->setObjectName(QStringLiteral("waiter-new-order"));
    m_newOrder->setProperty(variant::property, variant::filled);
    m_newOrder->setCursor(Qt::PointingHandCursor);
    connect(m_newOrder, &QPushButton::clicked, this, [this] { startDetached(createOrder(), "[DesktopWaiterShell] create"); });
    row->addWidget(m_newOrder);
    m_menuButton = new QToolButton(header);
    m_menuButton->setObjectName(QStringLiteral("waiter-menu"));
    m_menuButton->setToolTip(m_scope.l10n.desktopWaiterMenuTooltip());
    m_menuButton->setIcon(makeIcon(MaterialIcon::moreVert, theme::onSurface, 22));
    m_menuButton->setIconSize(QSize(22, 22));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(m_menuButton);
    menu->setObjectName(QStringLiteral("waiter-menu-list"));
    auto* toConnection = menu->addAction(m_scope.l10n.desktopWaiterConnection());
    toConnection->setObjectName(QStringLiteral("waiter-menu-connection"));
    connect(toConnection, &QAction::triggered, this, [this] { showPage(1); });
    auto* disconnectAction = menu->addAction(m_scope.l10n.lanClientDisconnect());
    disconnectAction->setObjectName(QStringLiteral("waiter-menu-disconnect"));
    connect(disconnectAction, &QAction::triggered, this,
            [this] { startDetached(disconnectLink(false), "[DesktopWaiterShell] disconnect"); });
    menu->addSeparator();
    auto* switchAction = menu->addAction(m_scope.l10n.desktopModeSwitch());
    switchAction->setObjectName(QStringLiteral("waiter-menu-switch"));
    connect(switchAction, &QAction::triggered, this, [this] { startDetached(switchToServer(), "[DesktopWaiterShell] switch"); });
    // The entry's visibility is decided each time the menu opens, so no refresh method has to keep
    // it in step with the link.
    connect(menu, &QMenu::aboutToShow, this,
            [this, disconnectAction] { disconnectAction->setVisible(m_status != lan::GarcomClientStatus::disconnected); });
    m_menuButton->setMenu(menu);
    row->addWidget(m_menuButton);
    return header;
}

QWidget* DesktopWaiterShell::buildOrdersPage()
{
    const auto& l10n = m_scope.l10n;
    m_ordersStack = new QStackedWidget(this);
    m_ordersStack->setObjectName(QStringLiteral("waiter-orders-page"));

    m_emptyState = new QWidget(m_ordersStack);
    m_emptyState->setObjectName(QStringLiteral("waiter-orders-empty"));
    auto* emptyColumn = new QVBoxLayout(m_emptyState);
    emptyColumn->addStretch();
    m_emptyIcon = new IconLabel(MaterialIcon::wifiOff, 56, theme::mutedText, m_emptyState);
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyTitle = shellPlainLabel(QString(), QStringLiteral("waiter-orders-empty-title"), m_emptyState);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(theme::ink.name()));
    emptyColumn->addWidget(m_emptyTitle);
    m_emptySubtitle = shellPlainLabel(QString(), QStringLiteral("waiter-orders-empty-subtitle"), m_emptyState);
    m_emptySubtitle->setAlignment(Qt::AlignCenter);
    m_emptySubtitle->setWordWrap(true);
    m_emptySubtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
    emptyColumn->addWidget(m_emptySubtitle);
    emptyColumn->addSpacing(8);
    m_emptyButton = new QPushButton(l10n.desktopWaiterOpenConnection(), m_emptyState);
    m_emptyButton->setObjectName(QStringLiteral("waiter-open-connection"));
    m_emptyButton->setProperty(variant::property, variant::filled);
    connect(m_emptyButton, &QPushButton::clicked, this, [this] { showPage(1); });
    emptyColumn->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_ordersStack->addWidget(m_emptyState);

    // This area has no layout on purpose: the grid, the veil and the ticket overlap, and
    // placeTicket() sets their geometry. Whatever changes its size must lead to a call of
    // placeTicket().
    m_ordersArea = new QWidget(m_ordersStack);
    m_ordersArea->setObjectName(QStringLiteral("waiter-orders-area"));
    m_gridScroll = new QScrollArea(m_ordersArea);
    m_gridScroll->setObjectName(QStringLiteral("desktop-waiter-orders-grid"));
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_gridScroll->viewport()->setAutoFillBackground(false);
    m_gridHost = new QWidget(m_gridScroll);
    m_gridHost->setAttribute(Qt::WA_TranslucentBackground);
    auto* hostColumn = new QVBoxLayout(m_gridHost);
    hostColumn->setContentsMargins(24, 24, 24, 24);
    m_grid = new QGridLayout;
    m_grid->setSpacing(12);
    hostColumn->addLayout(m_grid);
    // The stretch takes the spare height, so a few cards stay at the top instead of spreading down
    // the page.
    hostColumn->addStretch();
    m_gridScroll->setWidget(m_gridHost);
    m_veil = new QWidget(m_ordersArea);
    m_veil->setObjectName(QStringLiteral("waiter-ticket-veil"));
    m_veil->setAttribute(Qt::WA_StyledBackground);
    m_veil->setStyleSheet(QStringLiteral("#waiter-ticket-veil { background: rgba(0, 0, 0, 71); }"));
    m_veil->hide();
    // The veil is a plain widget with no click signal, so eventFilter() watches it for the release
    // that closes the ticket.
    m_veil->installEventFilter(this);
    m_ordersStack->addWidget(m_ordersArea);
    return m_ordersStack;
}

QWidget* DesktopWaiterShell::buildConnectionPage()
{
    const auto& l10n = m_scope.l10n;
    m_connectionStack = new QStackedWidget(this);
    m_connectionStack->setObjectName(QStringLiteral("waiter-connection-page"));
    auto* loading = new QWidget(m_connectionStack);
    loading->setObjectName(QStringLiteral("waiter-connection-loading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new ProgressRing(36, 4, theme::primary, loading), 0, Qt::AlignCenter);
    // The ring is index 0 of this stack and the form, added at the end, is index 1.
    // refreshConnection() relies on that order.
    m_connectionStack->addWidget(loading);

    auto* scroll = new QScrollArea(m_connectionStack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(24, 24, 24, 24);
    m_panels = new QWidget(page);
    m_panels->setObjectName(QStringLiteral("waiter-connection-panels"));
    // The same limit stands in placePanels(), which sets the real width; change both together.
    m_panels->setMaximumWidth(1080);
    m_panelsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_panels);
    m_panelsLayout->setContentsMargins(0, 0, 0, 0);
    m_panelsLayout->setSpacing(20);
    pageColumn->addWidget(m_panels, 0, Qt::AlignHCenter | Qt::AlignTop);
    pageColumn->addStretch();
    scroll->setWidget(page);

    // The form.
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(8);
    formColumn->addWidget(shellFieldLabel(l10n.waiterName(), form));
    m_name = shellField(QStringLiteral("waiter-name"), QString(), form);
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        // Nothing is checked while the user types a first name. Once an error is on show, each
        // edit checks again, so it disappears as soon as the name is long enough.
        if (m_nameErrorShown)
            validateName();
    });
    formColumn->addWidget(m_name);
    m_nameError = shellPlainLabel(l10n.desktopWaiterNameTooShort(),
                                   QStringLiteral("waiter-name-error"), form);
    m_nameError->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none;").arg(theme::error.name()));
    m_nameError->hide();
    formColumn->addWidget(m_nameError);
    formColumn->addWidget(shellFieldLabel(l10n.connectionPin(), form));
    m_pin = shellField(QStringLiteral("waiter-pin"), l10n.uiDeixeVazioNaoExigido(), form);
    m_pin->setEchoMode(QLineEdit::Password);
    formColumn->addWidget(m_pin);
    formColumn->addSpacing(6);
    m_search = new QPushButton(form);
    m_search->setObjectName(QStringLiteral("waiter-search"));
    m_search->setProperty(variant::property, variant::filled);
    m_search->setMinimumHeight(44);
    connect(m_search, &QPushButton::clicked, this, [this] { startDetached(discoverAndConnect(), "[DesktopWaiterShell] search"); });
    formColumn->addWidget(m_search);
    auto* divider = new QHBoxLayout;
    const auto rule = [form] {
        auto* line = new QFrame(form);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::border.name()));
        return line;
    };
    divider->addWidget(rule(), 1);
    auto* dividerText = new QLabel(l10n.desktopWaiterManualConnection(), form);
    dividerText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none;").arg(theme::mutedText.name()));
    divider->addWidget(dividerText);
    divider->addWidget(rule(), 1);
    formColumn->addSpacing(4);
    formColumn->addLayout(divider);
    formColumn->addSpacing(4);
    auto* endpoint = new QGridLayout;
    endpoint->setHorizontalSpacing(12);
    endpoint->addWidget(shellFieldLabel(l10n.desktopWaiterIpAddress(), form), 0, 0);
    endpoint->addWidget(shellFieldLabel(m_scope.l10n.uiPorta(), form), 0, 1);
    m_host = shellField(QStringLiteral("waiter-host"), QStringLiteral("192.168.0.10"), form);
    endpoint->addWidget(m_host, 1, 0);
    m_port = shellField(QStringLiteral("waiter-port"), QString(), form);
    // A starting value only; loadSettings() replaces it with the saved port or the default one.
    m_port->setText(QStringLiteral("43210"));
    endpoint->addWidget(m_port, 1, 1);
    endpoint->setColumnStretch(0, 3);
    endpoint->setColumnStretch(1, 1);
    formColumn->addLayout(endpoint);
    formColumn->addSpacing(6);
    m_connect = new QPushButton(l10n.desktopWaiterConnectManual(), form);
    m_connect->setObjectName(QStringLiteral("waiter-connect"));
    m_connect->setProperty(variant::property, variant::outlined);
    m_connect->setMinimumHeight(44);
    connect(m_connect, &QPushButton::clicked, this, [this] { startDetached(connectManually(), "[DesktopWaiterShell] connect"); });
    formColumn->addWidget(m_connect);
    m_error = shellPlainLabel(QString(), QStringLiteral("waiter-error"), form);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("background: #FDECEC; color: %1; border: 1px solid #F5C2C2; border-radius: 10px; "
                                          "padding: 10px 12px;")
                               .arg(theme::error.name()));
    m_error->hide();
    formColumn->addWidget(m_error);
    // No subtitle pointer is asked for, because this panel's text does not change after it is
    // built.
    auto* formPanel = shellPanel(MaterialIcon::wifi, l10n.desktopWaiterConnectTitle(), nullptr,
                                  l10n.desktopWaiterConnectSubtitle(), form, QStringLiteral("waiter-connect-panel"), m_panels);

    // The current link.
    auto* summary = new QWidget;
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(10);
    const auto infoRow = [summary, summaryColumn](const QString& label, const QString& name) {
        auto* row = new QHBoxLayout;
        auto* left = new QLabel(label, summary);
        left->setFixedWidth(80);
        left->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::mutedText.name()));
        row->addWidget(left);
        auto* value = new ElidedLabel(QString(), summary);
        value->setObjectName(name);
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet(QStringLiteral("font-weight: 700; color: %1; border: none;").arg(theme::ink.name()));
        row->addWidget(value, 1);
        summaryColumn->addLayout(row);
        // Returned as the base type, but refreshConnection() casts these back to ElidedLabel to
        // call setFullText(). Making them any other kind of label would break those casts.
        return static_cast<QLabel*>(value);
    };
    m_infoServer = infoRow(m_scope.l10n.server(), QStringLiteral("waiter-info-server"));
    m_infoPort = infoRow(m_scope.l10n.uiPorta(), QStringLiteral("waiter-info-port"));
    m_infoState = infoRow(m_scope.l10n.desktopWaiterInfoState(), QStringLiteral("waiter-info-state"));
    summaryColumn->addSpacing(6);
    m_disconnect = new QPushButton(m_scope.l10n.lanClientDisconnect(), summary);
    m_disconnect->setObjectName(QStringLiteral("waiter-disconnect"));
    m_disconnect->setProperty(variant::property, variant::outlined);
    connect(m_disconnect, &QPushButton::clicked, this,
            [this] { startDetached(disconnectLink(false), "[DesktopWaiterShell] disconnect"); });
    summaryColumn->addWidget(m_disconnect);
    m_forget = new QPushButton(l10n.desktopWaiterForgetServer(), summary);
    m_forget->setObjectName(QStringLiteral("waiter-forget"));
    m_forget->setProperty(variant::property, variant::text);
    connect(m_forget, &QPushButton::clicked, this, [this] { startDetached(disconnectLink(true), "[DesktopWaiterShell] forget"); });
    summaryColumn->addWidget(m_forget, 0, Qt::AlignLeft);
    // m_summarySubtitle starts empty and is filled by refreshConnection() with the details of the
    // current status.
    auto* summaryPanel = shellPanel(MaterialIcon::info, l10n.desktopWaiterCurrentConnection(), &m_summarySubtitle, QString(),
                                     summary, QStringLiteral("waiter-summary-panel"), m_panels);
    // The form gets three parts of the width and the summary two. When placePanels() turns the
    // layout vertical, they are stacked in this same order.
    m_panelsLayout->addWidget(formPanel, 3, Qt::AlignTop);
    m_panelsLayout->addWidget(summaryPanel, 2, Qt::AlignTop);
    m_connectionStack->addWidget(scroll);
    return m_connectionStack;
}

// --- refreshing ---

void DesktopWaiterShell::refreshSidebar()
{
    const bool compact = isCompact();
    m_sidebar->setFixedWidth(compact ? 76 : 224);
    m_sidebar->layout()->setContentsMargins(compact ? 10 : 16, 18, compact ? 10 : 16, 18);
    m_brandTexts->setVisible(!compact);
    for (auto* nav : {m_navOrders, m_navConnection}) {
        // True for the orders button on page 0 and for the connection button on any other page: on
        // page 1 the latter compares false with false.
        const bool current = (nav == m_navOrders) == (m_pageIndex == 0);
        const QString label = nav->property("waiterLabel").toString();
        nav->setText(compact ? QString() : label);
        nav->setToolTip(compact ? label : QString());
        nav->setStyleSheet(QStringLiteral("QPushButton { text-align: %1; padding: 0 12px; border-radius: 10px; border: none; "
                                          "background: %2; color: %3; font-weight: %4; }")
                               .arg(compact ? QStringLiteral("center") : QStringLiteral("left"),
                                    current ? theme::badgeBackground.name() : QStringLiteral("transparent"),
                                    current ? theme::primary.name() : theme::ink.name(),
                                    current ? QStringLiteral("700") : QStringLiteral("500")));
        // The icon is built in one colour, so it has to be made again when its button gains or
        // loses the current page.
        nav->setIcon(makeIcon(nav == m_navOrders ? MaterialIcon::receiptLong : MaterialIcon::wifi,
                              current ? theme::primary : theme::ink, 20));
    }
    m_switchFull->setVisible(!compact);
    m_switchCompact->setVisible(compact);
}

void DesktopWaiterShell::refreshHeader()
{
    const auto& l10n = m_scope.l10n;
    m_headerTitle->setText(m_pageIndex == 0 ? l10n.orders() : l10n.desktopWaiterConnection());
    const auto host = m_client.host();
    // Without a host there is no endpoint to show, whatever the port. With one, a missing port
    // falls back to the default host port.
    m_headerEndpoint->setFullText(host ? *host + QStringLiteral(":") + QString::number(m_client.port().value_or(lan::kHostPort))
                                       : l10n.desktopWaiterNoServer());
    const auto texts = statusTexts();
    m_statusChip->setText(texts.chip);
    QColor tint = texts.tone;
    tint.setAlpha(30);
    m_statusChip->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 30); color: %4; border-radius: 14px; "
                                               "padding: 5px 12px; font-weight: 700;")
                                    .arg(texts.tone.red())
                                    .arg(texts.tone.green())
                                    .arg(texts.tone.blue())
                                    .arg(texts.tone.name()));
    // The button belongs to the orders page but is not tied to the link. createOrder() checks the
    // link itself and leads to the connection page when it is down.
    m_newOrder->setVisible(m_pageIndex == 0);
}

void DesktopWaiterShell::refreshConnection()
{
    m_connectionStack->setCurrentIndex(m_loadingSettings ? 0 : 1);
    const auto& l10n = m_scope.l10n;
    m_search->setText(m_searching ? l10n.desktopWaiterSearching() : l10n.desktopWaiterSearchServer());
    m_search->setIcon(makeIcon(m_searching ? MaterialIcon::hourglassEmpty : MaterialIcon::search, Qt::white, 18));
    m_search->setEnabled(!m_searching);
    // A second connect is blocked only while one is in progress. With a link already open or
    // waiting for approval the button stays usable, for example to move to another host.
    m_connect->setEnabled(m_status != lan::GarcomClientStatus::connecting);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->setVisible(m_errorText.has_value());
    const auto texts = statusTexts();
    m_summarySubtitle->setText(texts.subtitle);
    const QString hostField = m_host->text().trimmed();
    static_cast<ElidedLabel*>(m_infoServer)
        ->setFullText(m_client.host().value_or(hostField.isEmpty() ? l10n.desktopWaiterNotSet() : hostField));
    bool portRead = false;
    // An empty or non-numeric field leaves portRead false, and the default port is shown unless
    // the client has one of its own.
    const int typedPort = m_port->text().trimmed().toInt(&portRead);
    static_cast<ElidedLabel*>(m_infoPort)
        ->setFullText(QString::number(m_client.port().value_or(portRead ? typedPort : lan::kHostPort)));
    static_cast<ElidedLabel*>(m_infoState)->setFullText(texts.chip);
    m_disconnect->setVisible(m_status != lan::GarcomClientStatus::disconnected);
}

void DesktopWaiterShell::refreshOrdersPage()
{
    const auto& l10n = m_scope.l10n;
    const bool connected = m_status == lan::GarcomClientStatus::connected;
    // While the link is restored the last orders and the open ticket stay in view, so the waiter is back
    // where they were when the host answers again.
    if ((connected || isReconnecting()) && !m_orders.isEmpty()) {
        // The area has to be current before placeTicket() runs, since that method shows the ticket
        // only when the area is the visible widget.
        m_ordersStack->setCurrentWidget(m_ordersArea);
        refreshGrid();
        placeTicket();
        return;
    }
    m_ordersStack->setCurrentWidget(m_emptyState);
    // The notice is tested before the plain states because it says why the link is down. It offers
    // the connection button only after a refusal; in the other cases the shell is already trying
    // again by itself.
    if (m_notice != LinkNotice::none && !connected) {
        m_emptyIcon->setIcon(m_notice == LinkNotice::refused ? MaterialIcon::errorOutline : MaterialIcon::wifiOff);
        m_emptyTitle->setText(linkNotice());
        m_emptySubtitle->setText(QString());
        m_emptyButton->setVisible(m_notice == LinkNotice::refused);
    } else if (m_status == lan::GarcomClientStatus::pendingApproval) {
        m_emptyIcon->setIcon(MaterialIcon::hourglassEmpty);
        m_emptyTitle->setText(m_scope.l10n.serverPageWaitingApproval());
        m_emptySubtitle->setText(l10n.desktopWaiterApprovalNeeded());
        // The button stays available while approval is pending, so the waiter can go and change
        // the details or cancel.
        m_emptyButton->show();
    } else if (connected) {
        m_emptyIcon->setIcon(MaterialIcon::receiptLong);
        m_emptyTitle->setText(l10n.desktopWaiterNoOrders());
        m_emptySubtitle->setText(l10n.desktopWaiterNoOrdersSubtitle());
        m_emptyButton->hide();
    } else {
        m_emptyIcon->setIcon(MaterialIcon::wifiOff);
        m_emptyTitle->setText(l10n.desktopWaiterConnectComputerTitle());
        m_emptySubtitle->setText(l10n.desktopWaiterConnectHint());
        m_emptyButton->show();
    }
    // Called on the empty page too: it hides an open ticket and its veil without closing them, so
    // they can return with the orders.
    placeTicket();
}

void DesktopWaiterShell::refreshGrid()
{
    // Cards are kept by order id and updated in place; only a change of order or columns re-lays them.
    // The host resends the whole list on every change, mostly in the same order: while the ids still line up
    // with the cards in place, each card compares its own summary, with no lookup, set or relayout.
    const int columns = waiterGridColumns(m_ordersArea->width());
    if (columns == m_columns && m_orders.size() == m_gridCards.size()) {
        qsizetype i = 0;
        for (; i < m_orders.size(); ++i) {
            const GarcomOrderSummary& summary = m_orders.at(i);
            WaiterOrderCard* card = m_gridCards.at(i);
            // A differing id ends the quick path. With orders A, B, C over cards A, C, B it stops
            // at the second one. Updating A first did no harm, because the full pass below finds
            // it unchanged.
            if (card->summary().id != summary.id)
                break;
            card->setSummary(summary);
            card->setSelected(m_selected && m_selected->id == summary.id);
        }
        if (i == m_orders.size())
            return;
    }
    const CurrencyFormat money = AppCurrency::formatOf(m_scope.state);
    QList<QString> order;
    order.reserve(m_orders.size());
    QSet<QString> present;
    for (const auto& summary : m_orders) {
        order.append(summary.id);
        present.insert(summary.id);
        // value() gives a null pointer for an unknown id, which is the sign that a new card is
        // needed.
        WaiterOrderCard* card = m_cards.value(summary.id);
        if (!card) {
            card = new WaiterOrderCard(m_scope.l10n, money, summary, m_gridHost);
            connect(card, &WaiterOrderCard::pressed, this, [this](const QString& id) { selectOrder(id); });
            m_cards.insert(summary.id, card);
        } else {
            card->setSummary(summary);
        }
        // The selection is compared by id, since m_selected is a copy of a summary and not a
        // reference into the list.
        card->setSelected(m_selected && m_selected->id == summary.id);
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!present.contains(it.key())) {
            it.value()->hide();
            // Deletion is deferred because this method can run inside a card's own pressed signal,
            // through selectOrder(). Hiding it first takes it off the screen at once.
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    m_gridCards.clear();
    m_gridCards.reserve(order.size());
    // m_gridCards follows the order of m_orders, which is what the quick path above compares by
    // position. It is rebuilt after the removals, so it keeps no pointer to a card that is going
    // away.
    for (const QString& id : order)
        m_gridCards.append(m_cards.value(id));
    if (order == m_gridOrder && columns == m_columns)
        return;
    m_gridOrder = order;
    m_columns = columns;
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    for (int i = 0; i < order.size(); ++i)
        m_grid->addWidget(m_cards.value(order[i]), i / columns, i % columns);
    // All four possible columns are set each time, so that going from four to two leaves no empty
    // column still claiming a share of the width.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void DesktopWaiterShell::placeTicket()
{
    const QRect area = m_ordersArea->rect();
    // Floating is decided by the width of the whole shell, not of the area, so the sidebar's own
    // width does not affect it.
    const bool floating = width() >= kFloatingTicketFrom;
    const bool shown = m_ticket && m_ordersStack->currentWidget() == m_ordersArea;
    m_gridScroll->setGeometry(area);
    // In a narrow window the ticket takes the whole area and the grid is hidden behind it. In a
    // wide one the grid stays visible under the veil.
    m_gridScroll->setVisible(!shown || floating);
    m_veil->setVisible(shown && floating);
    m_veil->setGeometry(area);
    if (!m_ticket)
        return;
    m_ticket->setVisible(shown);
    if (!shown)
        return;
    if (floating) {
        const int ticketWidth = width() >= kWideTicketFrom ? 520 : 460;
        // QRect::right() is the last pixel inside, so the + 1 makes up for it. In an area 1200
        // wide, 1199 - 16 - 460 + 1 = 724, and the ticket ends at 1184, leaving a margin of 16.
        m_ticket->setGeometry(area.right() - 16 - ticketWidth + 1, 16, ticketWidth, area.height() - 32);
        // The order matters: the veil goes above the grid, then the ticket above the veil.
        // Reversed, the veil would cover the ticket and take its clicks.
        m_veil->raise();
        m_ticket->raise();
    } else {
        m_ticket->setGeometry(area);
        m_ticket->raise();
    }
}

void DesktopWaiterShell::placePanels()
{
    if (!m_panels)
        return;
    // The 48 are the page's left and right margins of 24. A page 900 wide leaves 852, enough for
    // two panels side by side, while 860 leaves 812 and they are stacked.
    const int available = std::min(1080, m_pages->width() - 48);
    // A page narrower than its margins would give a negative width, so zero is the floor.
    m_panels->setFixedWidth(std::max(0, available));
    m_panelsLayout->setDirection(available >= 820 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DesktopWaiterShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Done at once because the sidebar's width decides how much room the layout leaves for the
    // pages.
    refreshSidebar();
    placePanels();
    // The area's own size settles once the layout has run.
    QMetaObject::invokeMethod(this, [self = QPointer<DesktopWaiterShell>(this)] {
        if (!self)
            return;
        self->placePanels();
        if (self->m_ordersStack->currentWidget() == self->m_ordersArea)
            self->refreshGrid();
        self->placeTicket();
    }, Qt::QueuedConnection);
}

bool DesktopWaiterShell::eventFilter(QObject* watched, QEvent* event)
{
    // A tap on the veil closes the floating ticket.
    if (watched == m_veil && event->type() == QEvent::MouseButtonRelease) {
        closeTicket();
        // The release is consumed here. Other events of the veil, the press included, go on as
        // usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopWaiterShell::showPage(int index)
{
    // The index is stored first because refreshSidebar() and refreshHeader() read it to mark the
    // current button and choose the title.
    m_pageIndex = index;
    m_pages->setCurrentIndex(index);
    refreshSidebar();
    refreshHeader();
    refreshConnection();
    placePanels();
}

// --- orders and the ticket ---

void DesktopWaiterShell::selectOrder(const QString& orderId)
{
    auto it = std::find_if(m_orders.begin(), m_orders.end(), [&](const GarcomOrderSummary& s) { return s.id == orderId; });
    // The order may have left the list since its card was drawn; the press is then ignored.
    if (it == m_orders.end())
        return;
    if (m_ticket && m_ticket->orderId() == orderId) {
        m_selected = *it;
        // Pressing the card of the ticket already open updates that ticket in place, so whatever
        // the waiter was doing in it is not thrown away.
        m_ticket->setSummary(*it);
        refreshGrid();
        return;
    }
    // One ticket at a time: the old one gives the state back before the new one takes it.
    closeTicket();
    // closeTicket() does not change m_orders, so the iterator is still valid here. It did clear
    // m_selected, which is why this line comes after it.
    m_selected = *it;
    QPointer<DesktopWaiterShell> self(this);
    // The ticket asks to be closed through this callback, and the QPointer makes a late call do
    // nothing once the shell is gone.
    m_ticket = new GarcomTicketScreen(m_scope, m_client, *it, [self] {
        if (self)
            self->closeTicket();
    }, m_config.ticket, m_ordersArea);
    m_ticket->show();
    refreshGrid();
    // Gives the new ticket its geometry and stacking; until then it has no useful size, because
    // its parent has no layout.
    placeTicket();
}

void DesktopWaiterShell::closeTicket()
{
    // Cleared before refreshGrid() below, so the card loses its selected border in the same pass.
    // The whole method also works with no ticket open.
    m_selected.reset();
    if (m_ticket) {
        // The ticket lets go of the state right away, but the object itself is deleted later,
        // because this call can come from the ticket's own close callback.
        m_ticket->release();
        m_ticket->hide();
        m_ticket->deleteLater();
        m_ticket = nullptr;
    }
    m_veil->hide();
    if (m_ordersStack->currentWidget() == m_ordersArea)
        refreshGrid();
    // With m_ticket now null, this makes the grid visible again in a narrow window, where the
    // ticket had hidden it.
    placeTicket();
}

void DesktopWaiterShell::onOrders(const QList<GarcomOrderSummary>& orders)
{
    m_orders = orders;
    if (m_selected) {
        auto it = std::find_if(m_orders.begin(), m_orders.end(),
                               [&](const GarcomOrderSummary& s) { return s.id == m_selected->id; });
        if (it == m_orders.end()) {
            // The selected order is no longer on the host's list, for example because it was
            // closed elsewhere, so its ticket has nothing left to show.
            closeTicket();
        } else {
            // The copy is renewed on each list, and the open ticket gets the same new summary as
            // the card.
            m_selected = *it;
            if (m_ticket)
                m_ticket->setSummary(*it);
        }
    }
    refreshOrdersPage();
}

void DesktopWaiterShell::onError(const QString& message)
{
    m_errorText = message;
    refreshConnection();
    // The message is shown twice on purpose: the connection page keeps it, and the snackbar makes
    // it visible from the orders page as well.
    showSnackbar(this, SnackbarRequest(message).withTone(SnackbarTone::red));
}

// --- the link ---

QCoro::Task<> DesktopWaiterShell::loadSettings()
{
    QPointer<DesktopWaiterShell> self(this);
    auto loading = m_client.loadAutoConnectConfig();
    const lan::AutoConnectConfig saved = co_await std::move(loading);
    // The shell may have been closed while the settings were being read, and every widget used
    // below would be gone with it.
    if (!self)
        co_return;
    const auto name = m_client.loadGarcomName();
    m_name->setText(name.value_or(QString()));
    m_pin->setText(saved.pin);
    m_host->setText(saved.host.value_or(QString()));
    // A saved port outside 1 to 65535, such as 0 or 70000, is replaced by the default one.
    m_port->setText(QString::number(saved.port >= 1 && saved.port <= 65535 ? saved.port : lan::kHostPort));
    m_loadingSettings = false;
    refreshConnection();
    if (saved.enabled && !m_host->text().isEmpty())
        startDetached([](lan::LocalNetClient* c) -> QCoro::Task<> {
            auto task = c->tryAutoConnect();
            co_await std::move(task);
        }(&m_client), "[DesktopWaiterShell] auto-connect");
}

bool DesktopWaiterShell::validateName()
{
    // Spaces around the name do not count: " A " has length 1 and fails.
    const bool ok = m_name->text().trimmed().size() >= 2;
    m_nameError->setVisible(!ok);
    // Remembering the error is what turns on the check while typing, in the name field's
    // textChanged handler.
    m_nameErrorShown = !ok;
    return ok;
}

bool DesktopWaiterShell::validateIdentity()
{
    if (m_name->text().trimmed().size() >= 2) {
        // Called although the name is already known to be good, in order to remove an error left
        // from an earlier try.
        validateName();
        return true;
    }
    // The page is switched first, since the error label sits on the connection page and would
    // otherwise not be seen.
    showPage(1);
    validateName();
    return false;
}

QCoro::Task<> DesktopWaiterShell::connectManually()
{
    QPointer<DesktopWaiterShell> self(this);
    if (!validateName())
        co_return;
    const QString host = m_host->text().trimmed();
    bool portRead = false;
    const int port = m_port->text().trimmed().toInt(&portRead, 10);
    // Text such as "43210x" fails to parse as a whole and is turned down together with an empty
    // host and a port out of range. The stored settings and the current link are left as they
    // were.
    if (host.isEmpty() || !portRead || port < 1 || port > 65535) {
        m_errorText = m_scope.l10n.desktopWaiterInvalidEndpoint();
        refreshConnection();
        co_return;
    }
    // The user wants a link again, so losing it later should start reconnecting. The old notice
    // and error belong to the previous link and are cleared before the new attempt reports
    // anything.
    m_manualDisconnect = false;
    m_notice = LinkNotice::none;
    m_errorText.reset();
    refreshNotice();
    refreshConnection();
    const QString name = m_name->text().trimmed();
    const QString pin = m_pin->text().trimmed();
    m_client.saveGarcomName(name);
    auto connecting = m_client.connectTo(host, name, pin, port);
    co_await std::move(connecting);
    if (!self)
        co_return;
    // The outcome is read from the client's status after the wait. Only an error stops here; a
    // link that is open but still waiting for approval goes on to be saved.
    if (m_client.status() == lan::GarcomClientStatus::error) {
        m_errorText = m_client.lastError();
        refreshConnection();
        co_return;
    }
    // Saved as soon as the link opened, before the server approved this computer.
    auto saving = m_client.saveAutoConnect(true, host, port, pin);
    co_await std::move(saving);
    // The orders page shows the waiting or connected state by itself, so the same jump fits both
    // outcomes.
    if (self)
        showPage(0);
}

QCoro::Task<> DesktopWaiterShell::discoverAndConnect()
{
    QPointer<DesktopWaiterShell> self(this);
    if (!validateIdentity())
        co_return;
    // Disables the search button through refreshConnection(), so a second search cannot start
    // during this one.
    m_searching = true;
    m_errorText.reset();
    refreshConnection();
    // The exception is kept aside so that the searching state is always reset first, and it is
    // thrown again at the end for the caller to see.
    std::exception_ptr failure;
    try {
        auto discovering = m_client.discoverHost(true);
        const auto found = co_await std::move(discovering);
        if (self) {
            if (found) {
                m_host->setText(found->host);
                m_port->setText(QString::number(found->port));
                // A host that was found takes the same path as a typed one. Its address goes into
                // the form first, because connectManually() reads it from there.
                auto connecting = connectManually();
                co_await std::move(connecting);
            } else {
                m_errorText = m_scope.l10n.desktopWaiterNoServerFound();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again because the shell can go away during either of the waits above, after which
    // its members must not be touched.
    if (self) {
        m_searching = false;
        refreshConnection();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void DesktopWaiterShell::onStatusChanged(lan::GarcomClientStatus status)
{
    m_status = status;
    if (status == lan::GarcomClientStatus::connected) {
        m_errorText.reset();
        m_hadConnection = true;
        m_manualDisconnect = false;
        // A working link resets the growing delay, so the next loss starts again from the first,
        // short one.
        m_reconnectAttempts = 0;
        m_reconnectTimer.stop();
    }
    if (status == lan::GarcomClientStatus::connected || status == lan::GarcomClientStatus::pendingApproval)
        m_notice = LinkNotice::none;
    // An attempt of our own decides when it ends; its intermediate states say nothing yet.
    if ((status == lan::GarcomClientStatus::disconnected || status == lan::GarcomClientStatus::error) && m_hadConnection
        && !m_manualDisconnect && !m_attemptRunning)
        onLinkDown();
    if (status != lan::GarcomClientStatus::connected)
        m_orders = m_client.orders();
    // The refreshes come last because onLinkDown() may have changed the notice, the error text and
    // the ticket they draw.
    refreshNotice();
    refreshHeader();
    refreshConnection();
    refreshOrdersPage();
}

void DesktopWaiterShell::onLinkDown()
{
    if (m_client.lastLinkEnd() == lan::LocalNetLinkEnd::refused) {
        // Refused, rejected or cut off by the owner: trying again would only knock again. Say why and wait.
        m_hadConnection = false;
        m_reconnectTimer.stop();
        m_reconnectAttempts = 0;
        m_notice = LinkNotice::refused;
        // The host's own words come first, then the client's last error, then a general text, so
        // the notice never lacks a reason. It has to be set before linkNotice() builds its
        // sentence from it.
        m_refusal = m_client.refusal().value_or(m_client.lastError().value_or(m_scope.l10n.unknownError()));
        m_errorText = linkNotice();
        closeTicket();
        return;
    }
    // A stop stays the reason through the failed attempts that follow it.
    if (m_client.lastLinkEnd() == lan::LocalNetLinkEnd::hostClosed)
        m_notice = LinkNotice::hostStopped;
    else if (m_notice != LinkNotice::hostStopped)
        m_notice = LinkNotice::linkLost;
    scheduleReconnect();
}

WaiterStatusTexts DesktopWaiterShell::statusTexts() const
{
    auto texts = waiterStatusTexts(m_scope.l10n, m_status);
    // Each attempt passes through connecting and failed states. They are shown as one steady
    // "reconnecting" in amber, so the chip does not flicker between them.
    if (isReconnecting() && m_status != lan::GarcomClientStatus::connected) {
        texts.chip = m_scope.l10n.waiterReconnecting();
        texts.subtitle = linkNotice();
        texts.tone = kShellAmber;
    }
    return texts;
}

QString DesktopWaiterShell::linkNotice() const
{
    switch (m_notice) {
    case LinkNotice::linkLost:
        return m_scope.l10n.waiterLinkLostReconnecting();
    case LinkNotice::hostStopped:
        return m_scope.l10n.waiterHostStoppedReconnecting();
    case LinkNotice::refused:
        return m_scope.l10n.waiterRefusedByHost(m_refusal);
    case LinkNotice::none:
        break;
    }
    // An empty text means that there is nothing to say, and refreshNotice() hides the bar on it.
    return QString();
}

void DesktopWaiterShell::refreshNotice()
{
    const QString text = m_status == lan::GarcomClientStatus::connected ? QString() : linkNotice();
    m_noticeBar->setText(text);
    m_noticeBar->setVisible(!text.isEmpty());
    const bool refused = m_notice == LinkNotice::refused;
    // Red tones mark a refusal, which needs the user to act; the amber ones go with a link that is
    // being restored by itself.
    m_noticeBar->setStyleSheet(QStringLiteral("#waiter-link-notice { background: %1; color: %2; padding: 10px 24px; "
                                              "font-weight: 600; border-bottom: 1px solid %3; }")
                                   .arg(refused ? QStringLiteral("#FDECEC") : QStringLiteral("#FFF4E0"),
                                        refused ? theme::error.name() : QStringLiteral("#8A5A00"),
                                        refused ? QStringLiteral("#F5C2C2") : QStringLiteral("#F5D9A8")));
}

void DesktopWaiterShell::scheduleReconnect()
{
    // A pending timer is not restarted, or repeated status changes could keep pushing the attempt
    // away. During an attempt nothing is scheduled, since reconnectOnce() does that when it ends.
    if (m_reconnectTimer.isActive() || m_attemptRunning)
        return;
    // The delay doubles each time: with a first delay of 1000 and a maximum of 30000 it runs 1000,
    // 2000, 4000, 8000, 16000 and then stays at 30000. The 64-bit type and the limit of 20 shifts
    // keep it from overflowing during a long outage.
    const qint64 grown = qint64(m_config.reconnectFirstMs) << std::min(m_reconnectAttempts, 20);
    m_reconnectTimer.start(int(std::min<qint64>(grown, m_config.reconnectMaxMs)));
    ++m_reconnectAttempts;
}

QCoro::Task<> DesktopWaiterShell::reconnectOnce()
{
    // The user may have disconnected, or the host refused, between the timer's start and now.
    if (m_manualDisconnect || !m_hadConnection)
        co_return;
    QPointer<DesktopWaiterShell> self(this);
    // While this is set, onStatusChanged() does not treat the attempt's passing states as a new
    // loss of the link.
    m_attemptRunning = true;
    try {
        auto task = m_client.tryAutoConnect();
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[DesktopWaiterShell] reconnect: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Cleared before onLinkDown(), because scheduleReconnect() returns at once while it is set and
    // the retries would end here.
    m_attemptRunning = false;
    const lan::GarcomClientStatus now = m_client.status();
    // A status of connecting or waiting for approval is not a failure: the attempt is still open,
    // and onStatusChanged() handles what comes next.
    if ((now == lan::GarcomClientStatus::disconnected || now == lan::GarcomClientStatus::error) && m_hadConnection
        && !m_manualDisconnect)
        onLinkDown();
    refreshNotice();
    refreshHeader();
    refreshConnection();
    refreshOrdersPage();
}

QCoro::Task<> DesktopWaiterShell::disconnectLink(bool forget)
{
    QPointer<DesktopWaiterShell> self(this);
    // These are set before the link is closed, so the disconnected status that follows is taken as
    // intended and starts no reconnect.
    m_manualDisconnect = true;
    m_hadConnection = false;
    m_notice = LinkNotice::none;
    m_reconnectTimer.stop();
    auto closing = m_client.disconnectFromHost();
    co_await std::move(closing);
    if (forget) {
        auto forgetting = m_client.forgetServer();
        co_await std::move(forgetting);
        // Forgetting also switches the saved automatic connection off, so the next start does not
        // try it. The waiter's name is kept.
        auto saving = m_client.saveAutoConnect(false);
        co_await std::move(saving);
        if (self) {
            m_host->clear();
            m_pin->clear();
            m_port->setText(QStringLiteral("43210"));
        }
    }
    if (!self)
        co_return;
    m_orders.clear();
    // The list is emptied first, so the grid refresh inside closeTicket() removes the old cards as
    // well.
    closeTicket();
    refreshNotice();
    refreshHeader();
    refreshConnection();
    refreshOrdersPage();
}

QCoro::Task<> DesktopWaiterShell::switchToServer()
{
    QPointer<DesktopWaiterShell> self(this);
    // With no link there is nothing to lose, so the question is left out.
    if (m_status != lan::GarcomClientStatus::disconnected) {
        auto asking = askToConfirm(this, m_scope.l10n.desktopWaiterSwitchTitle(), m_scope.l10n.desktopWaiterSwitchText(),
                                   m_scope.l10n.cancel(), m_scope.l10n.desktopModeSwitch());
        const bool yes = co_await std::move(asking);
        if (!yes || !self)
            co_return;
    }
    // The server is not forgotten, so coming back to waiter mode finds the saved details again.
    auto closing = disconnectLink(false);
    co_await std::move(closing);
    if (!self || !m_onSwitchMode)
        co_return;
    // Switching may well replace this shell, so nothing after this wait touches it.
    auto switching = m_onSwitchMode();
    co_await std::move(switching);
}

QCoro::Task<> DesktopWaiterShell::createOrder()
{
    if (m_status != lan::GarcomClientStatus::connected) {
        showPage(1);
        co_return;
    }
    // Orders cannot be opened while the host's cash session is closed. The waiter is told so at
    // once, before filling in a form that could not be sent.
    if (!m_client.cashSessionOpen()) {
        SnackbarRequest request(m_scope.l10n.desktopWaiterCashClosed());
        request.durationMs = 4000;
        showSnackbar(this, std::move(request));
        co_return;
    }
    lan::LocalNetClient* client = &m_client;
    // Captures the client and not the shell, so sending the order does not depend on this window
    // still being there.
    GarcomCreateOrderCallback onCreate = [client](lan::CreateOrderRequest request) -> QCoro::Task<lan::LocalNetCommandAnswer> {
        auto answer = client->answerOf(client->requests().createOrder(request));
        co_return co_await std::move(answer);
    };
    auto dialog = GarcomCreateOrderSheet::open(this, m_scope, m_client, std::move(onCreate));
    co_await std::move(dialog);
}

} // namespace mesavo::ui
