/*
 * Builds the orders page as a fixed set of widgets and fills it from a snapshot of values and
 * callbacks. The constructor creates the header, toolbar, notice strips and work area; setInputs
 * then stores a new snapshot, lets arrange choose the form for the current width and has the
 * refresh methods write the values into the widgets. The order matters, since the header text
 * depends on the compact flag that arrange sets. Resizes go through arrange too, while the list or
 * board choice is kept here and handed on to the work area with the orders.
 */
#include "orders/desktop_orders_layout.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// Plain text format makes QLabel show characters such as < or & as typed, where its automatic
// detection could take the text for markup.
QLabel* layoutLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QToolButton* layoutHeaderButton(MaterialIcon icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty(variant::property, variant::icon);
    button->setIcon(makeIcon(icon, theme::ink, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setFixedSize(40, 40);
    return button;
}

struct SummarySpec {
    QString name;
    QString label;
    MaterialIcon icon;
    QColor color;
};

// The rule is tied to the card's object name, so the border and background do not spread to the
// labels inside it. The selected form tints the card with its own colour: for 0xCD4618 it gives
// rgba(205, 70, 24, 24) as background and #cd4618 as border and text.
QString summaryCardStyle(const QString& name, const QColor& color, bool selected)
{
    if (selected)
        return QStringLiteral("#%1 { background: rgba(%2, %3, %4, 24); border: 2px solid %5; border-radius: 12px; color: %5;"
                              " text-align: left; padding: 8px 12px; font-weight: 700; }")
            .arg(name)
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.name());
    return QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 12px; color: %3; text-align: left;"
                          " padding: 8px 12px; font-weight: 600; }")
        .arg(name, theme::border.name(), theme::ink.name());
}

// The disabled rules matter because the closed filter disables both buttons while one of them
// still shows as selected; the paler fill keeps that choice readable.
QString toggleStyle(bool selected)
{
    return selected ? QStringLiteral("QPushButton { background: #CA4619; color: white; border: none; border-radius: 8px; padding: 6px 12px;"
                                     " font-weight: 700; } QPushButton:disabled { background: #D9A08C; color: white; }")
                    : QStringLiteral("QPushButton { background: white; color: #20282C; border: 1px solid #DDE2E4; border-radius: 8px;"
                                     " padding: 6px 12px; } QPushButton:disabled { color: #A0A7AD; }");
}

} // namespace

// Keeps the badge to two characters for large counts: 9 gives "9", while 10 and 250 both give
// "9+". Zero and negative counts come out as plain numbers, and refreshHeader hides the badge for
// them.
QString DesktopOrdersLayout::badgeText(int count) { return count < 10 ? QString::number(count) : QStringLiteral("9+"); }

QColor DesktopOrdersLayout::serverStatusColor(lan::GarcomHostStatus status)
{
    switch (status) {
    case lan::GarcomHostStatus::stopped:
        return {0x72, 0x7D, 0x85};
    case lan::GarcomHostStatus::starting:
        return {0x9B, 0x67, 0x1A};
    case lan::GarcomHostStatus::running:
        return {0x17, 0x8A, 0x54};
    case lan::GarcomHostStatus::error:
        return {0xC9, 0x37, 0x37};
    }
    // Reached when the value matches none of the cases above, so a colour is returned for it as
    // well.
    return theme::mutedText;
}

// The translations are kept by reference, so they must outlive this widget. The work area gets no
// inputs here; it stays without content until the first setInputs or setView.
DesktopOrdersLayout::DesktopOrdersLayout(const AppLocalizations& l10n, QWidget* parent) : QWidget(parent), m_l10n(l10n)
{
    setObjectName(QStringLiteral("desktop-orders-layout"));
    // Each form is chosen by this width and fits inside its breakpoint, so the wide form's rows must not hold
    // the window wide: below them the narrower form takes over.
    setMinimumWidth(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("desktop-orders-header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#desktop-orders-header { background: white; border-bottom: 1px solid %1; }").arg(theme::border.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(8);
    auto* tile = new QFrame(header);
    tile->setObjectName(QStringLiteral("desktop-orders-header-tile"));
    tile->setFixedSize(40, 40);
    tile->setStyleSheet(QStringLiteral("#desktop-orders-header-tile { background: rgba(202, 70, 25, 28); border-radius: 10px; }"));
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(8, 8, 8, 8);
    tileLayout->addWidget(new IconLabel(MaterialIcon::receiptLong, 24, kAccent, tile));
    row->addWidget(tile);
    auto* title = layoutLabel(l10n.uiPedidos(), QString(), header);
    title->setProperty(textRole::property, textRole::headline);
    title->setObjectName(QStringLiteral("desktop-page-title"));
    row->addWidget(title);
    m_savingRing = new ProgressRing(18, 2, kAccent, header);
    m_savingRing->setObjectName(QStringLiteral("desktop-orders-saving"));
    m_savingRing->hide();
    row->addWidget(m_savingRing);
    row->addStretch(1);
    m_serverChip = new QWidget(header);
    // The object names set throughout this constructor are also what the id selectors in the style
    // sheets match, so a renamed widget loses its style unless the selector changes with it.
    m_serverChip->setObjectName(QStringLiteral("desktop-orders-server-chip"));
    m_serverChip->setToolTip(l10n.serverMode());
    auto* chipRow = new QHBoxLayout(m_serverChip);
    chipRow->setContentsMargins(10, 4, 10, 4);
    chipRow->setSpacing(6);
    m_serverIcon = new QLabel(m_serverChip);
    m_serverText = layoutLabel(QString(), QString(), m_serverChip);
    m_serverText->setObjectName(QStringLiteral("desktop-orders-server-text"));
    chipRow->addWidget(m_serverIcon);
    chipRow->addWidget(m_serverText);
    row->addWidget(m_serverChip);
    m_help = layoutHeaderButton(MaterialIcon::helpOutline, l10n.uiAjuda(), QStringLiteral("desktop-orders-help-button"), header);
    m_alerts = layoutHeaderButton(MaterialIcon::notifications, l10n.uiAlertasOperacionais(), QStringLiteral("desktop-orders-alerts"), header);
    // The badge is a child of the alerts button and sits in no layout. It is placed by hand near
    // the top right corner: from x 22 with the minimum width of 16 it ends at 38 of the button's
    // 40 pixels.
    m_alertBadge = layoutLabel(QString(), QStringLiteral("background: #C93737; color: white; border-radius: 8px; font-size: 10px;"
                                                         " font-weight: 700; padding: 0 4px;"),
                               m_alerts);
    m_alertBadge->setObjectName(QStringLiteral("desktop-orders-alerts-badge"));
    m_alertBadge->setAlignment(Qt::AlignCenter);
    m_alertBadge->setMinimumSize(16, 16);
    m_alertBadge->move(22, 2);
    m_alertBadge->hide();
    m_test = layoutHeaderButton(MaterialIcon::volumeUp, l10n.ordersTestAlertTooltip(),
                                QStringLiteral("desktop-orders-test-alert"), header);
    row->addWidget(m_help);
    row->addWidget(m_alerts);
    row->addWidget(m_test);
    m_newOrder = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 20), l10n.uiNovoPedido(), header);
    m_newOrder->setObjectName(QStringLiteral("desktop-orders-new"));
    m_newOrder->setProperty(variant::property, variant::filled);
    m_newOrder->setMinimumHeight(40);
    row->addWidget(m_newOrder);
    column->addWidget(header);

    // These handlers look the callback up in m_in at the moment of the click, so a new setInputs
    // takes effect without connecting again. A callback left empty makes the button do nothing.
    connect(m_help, &QToolButton::clicked, this, [this] { if (m_in.onOpenHelp) m_in.onOpenHelp(); });
    connect(m_alerts, &QToolButton::clicked, this, [this] { if (m_in.onOpenAlerts) m_in.onOpenAlerts(); });
    connect(m_test, &QToolButton::clicked, this, [this] { if (m_in.onTestAlert) m_in.onTestAlert(); });
    connect(m_newOrder, &QPushButton::clicked, this, [this] { if (m_in.onCreateOrder) m_in.onCreateOrder(); });

    // The loading pane and the body both have stretch 1 in the same column. setInputs shows one
    // and hides the other, so the visible one gets all the height under the header.
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("desktop-orders-loading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ProgressRing(40, 4, kAccent, m_loading), 0, Qt::AlignCenter);
    m_loading->hide();
    column->addWidget(m_loading, 1);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("desktop-orders-body"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setSpacing(12);
    column->addWidget(m_body, 1);

    m_toolbar = new QWidget(m_body);
    m_toolbar->setObjectName(QStringLiteral("desktop-orders-toolbar"));
    // The grid stays empty here. arrange fills its cells, because the places of the summary, team
    // card, count and toggle depend on the width.
    m_toolbarGrid = new QGridLayout(m_toolbar);
    m_toolbarGrid->setContentsMargins(0, 0, 0, 0);
    m_toolbarGrid->setHorizontalSpacing(12);
    m_toolbarGrid->setVerticalSpacing(10);
    m_summary = new QWidget(m_toolbar);
    m_summary->setObjectName(QStringLiteral("desktop-orders-summary"));
    auto* summaryRow = new QHBoxLayout(m_summary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(8);
    // The order online, open, closed is a contract: the three click handlers below and the arrays
    // in refreshToolbar address the cards by these positions. A card moved here has to move there
    // as well.
    const SummarySpec specs[] = {
        {QStringLiteral("desktop-orders-online-filter"), l10n.ordersFilterOnline(), MaterialIcon::publicGlobe, QColor(0x00, 0x96, 0x88)},
        {QStringLiteral("desktop-orders-open-filter"), l10n.uiAbertos(), MaterialIcon::hourglassEmpty, QColor(0xCD, 0x46, 0x18)},
        {QStringLiteral("desktop-orders-closed-filter"), l10n.uiFechados(), MaterialIcon::checkCircle, QColor(0x07, 0x88, 0x4B)},
    };
    for (const auto& spec : specs) {
        auto* card = new QPushButton(m_summary);
        card->setObjectName(spec.name);
        // A checkable button flips its own state on a click. refreshToolbar later sets it from the
        // inputs, so the filter the page reports decides which card ends up checked.
        card->setCheckable(true);
        // Colour and label travel with the card as dynamic properties, since the table above is
        // gone once the constructor returns and refreshToolbar needs both for restyling.
        card->setProperty("summaryColor", spec.color);
        card->setProperty("summaryLabel", spec.label);
        card->setProperty("summaryIcon", int(spec.icon));
        card->setMinimumHeight(60);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The icon beside the label, the count under the label; the pieces let the press through.
        auto* grid = new QGridLayout(card);
        grid->setContentsMargins(12, 8, 12, 8);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(0);
        auto* icon = new IconLabel(spec.icon, 18, spec.color, card);
        icon->setObjectName(spec.name + QStringLiteral("-icon"));
        auto* label = layoutLabel(spec.label, QString(), card);
        // refreshToolbar finds the label and the count by the card's name plus these suffixes and
        // uses the result without a null check, so the suffixes must stay the same in both places.
        label->setObjectName(spec.name + QStringLiteral("-label"));
        auto* count = layoutLabel(QString(), QString(), card);
        count->setObjectName(spec.name + QStringLiteral("-count"));
        for (QWidget* piece : {static_cast<QWidget*>(icon), static_cast<QWidget*>(label), static_cast<QWidget*>(count)})
            piece->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->addWidget(icon, 0, 0, Qt::AlignVCenter);
        grid->addWidget(label, 0, 1);
        grid->addWidget(count, 1, 1);
        grid->setColumnStretch(1, 1);
        summaryRow->addWidget(card, 1);
        m_summaryCards.append(card);
    }
    connect(m_summaryCards[0], &QPushButton::clicked, this, [this] { if (m_in.onSelectOnline) m_in.onSelectOnline(); });
    connect(m_summaryCards[1], &QPushButton::clicked, this, [this] { if (m_in.onSelectOpen) m_in.onSelectOpen(); });
    connect(m_summaryCards[2], &QPushButton::clicked, this, [this] { if (m_in.onSelectClosed) m_in.onSelectClosed(); });
    // Visible in the narrow toolbar alone; arrange hides it in the wide form.
    m_shownCount = layoutLabel(QString(), QStringLiteral("color: %1;").arg(theme::mutedText.name()), m_toolbar);
    m_shownCount->setObjectName(QStringLiteral("desktop-orders-shown-count"));
    m_viewToggle = new QWidget(m_toolbar);
    m_viewToggle->setObjectName(QStringLiteral("desktop-orders-view-toggle"));
    auto* toggleRow = new QHBoxLayout(m_viewToggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(4);
    m_listOption = new QPushButton(makeIcon(MaterialIcon::viewList, theme::ink, 18), l10n.ordersViewList(), m_viewToggle);
    m_listOption->setObjectName(QStringLiteral("desktop-orders-view-list"));
    m_boardOption = new QPushButton(makeIcon(MaterialIcon::gridView, theme::ink, 18), l10n.ordersViewBoard(), m_viewToggle);
    m_boardOption->setObjectName(QStringLiteral("desktop-orders-view-board"));
    for (auto* option : {m_listOption, m_boardOption}) {
        option->setCheckable(true);
        option->setMinimumHeight(36);
        toggleRow->addWidget(option);
    }
    // The two options share no button group. Clicking the option already chosen unchecks it, and
    // the refreshToolbar call inside setView checks it again.
    connect(m_listOption, &QPushButton::clicked, this, [this] { setView(OrdersBoardView::list); });
    connect(m_boardOption, &QPushButton::clicked, this, [this] { setView(OrdersBoardView::board); });
    m_bodyLayout->addWidget(m_toolbar);

    m_notices = new QWidget(m_body);
    m_notices->setObjectName(QStringLiteral("desktop-orders-notices"));
    m_noticesGrid = new QGridLayout(m_notices);
    m_noticesGrid->setContentsMargins(0, 0, 0, 0);
    m_noticesGrid->setSpacing(12);
    m_notices->hide();
    m_bodyLayout->addWidget(m_notices);

    m_retention = new QFrame(m_body);
    m_retention->setObjectName(QStringLiteral("desktop-orders-retention-notice"));
    m_retention->setAttribute(Qt::WA_StyledBackground);
    m_retention->setStyleSheet(QStringLiteral("#desktop-orders-retention-notice { background: #FFF6E0; border: 1px solid #F2C46B;"
                                              " border-radius: 10px; }"));
    auto* retentionRow = new QHBoxLayout(m_retention);
    retentionRow->setContentsMargins(12, 8, 12, 8);
    retentionRow->addWidget(new IconLabel(MaterialIcon::history, 18, QColor(0x9B, 0x67, 0x1A), m_retention));
    m_retentionText = layoutLabel(QString(), QStringLiteral("color: #6B4A12;"), m_retention);
    m_retentionText->setWordWrap(true);
    retentionRow->addWidget(m_retentionText, 1);
    m_retention->hide();
    m_bodyLayout->addWidget(m_retention);

    m_workArea = new DesktopOrdersWorkArea(l10n, m_body);
    m_bodyLayout->addWidget(m_workArea, 1);
    // arrange comes first because it sets m_compact, which refreshHeader reads. With
    // m_arrangedWidth still -1 it cannot take its early return, so the toolbar cells are filled
    // here for the first time.
    arrange();
    refreshHeader();
    refreshToolbar();
}

// The margin grows in steps with the page width: 1180 and up gives 28, 760 to 1179 gives 20,
// anything less gives 12. arrange and refreshNotices subtract it twice before comparing with their
// own limits, so a change here also moves the widths at which those forms switch.
int DesktopOrdersLayout::sideMargin() const
{
    const int w = width();
    return w >= 1180 ? 28 : w >= 760 ? 20 : 12;
}

void DesktopOrdersLayout::setView(OrdersBoardView view)
{
    // Closed orders are shown as a list whatever the view is, so a request made meanwhile is
    // dropped. m_view keeps its value, and the earlier choice returns when the filter is left.
    if (m_in.closedFilterActive)
        return;
    m_view = view;
    refreshToolbar();
    refreshWorkArea();
}

// Takes ownership of the team card and the notices. A widget passed again by the same pointer is
// kept, one that is no longer passed is deleted, and all the other values are simply replaced.
void DesktopOrdersLayout::setInputs(Inputs inputs)
{
    if (m_teamCard && m_teamCard != inputs.teamCard)
        delete m_teamCard;
    // With notices A and B held and B and C passed in, A is deleted, B stays alive and C joins.
    // This has to happen before m_in is overwritten, while the old and new sets can still be
    // compared. The null test skips a notice that was destroyed elsewhere.
    for (const auto& notice : m_noticeWidgets) {
        if (notice && !inputs.notices.contains(notice.data()))
            delete notice;
    }
    m_noticeWidgets.clear();
    m_in = std::move(inputs);
    m_teamCard = m_in.teamCard;
    // Setting a new parent hides a widget in Qt; arrange shows the card again once it has its
    // cell.
    if (m_teamCard)
        m_teamCard->setParent(m_toolbar);
    for (auto* notice : m_in.notices)
        m_noticeWidgets.append(notice);
    // Both resets force a new layout at an unchanged width. Without them arrange would return
    // early and leave a new team card out of the grid, and refreshNotices would miss one notice
    // swapped for another, as the count stays equal.
    m_arrangedWidth = -1;
    m_noticesPlaced = false;
    arrange();
    refreshHeader();
    refreshToolbar();
    refreshNotices();
    m_retention->setVisible(m_in.showRetentionNotice);
    m_retentionText->setText(m_l10n.uiMostrandoApenasPedidosFechadosUltimasHMaisAntigosEstaoCaixa(QString::number(m_in.retentionHours)));
    m_loading->setVisible(m_in.loading);
    m_body->setVisible(!m_in.loading);
    refreshWorkArea();
}

void DesktopOrdersLayout::refreshHeader()
{
    m_savingRing->setVisible(m_in.saving);
    const QColor color = serverStatusColor(m_in.serverStatus);
    // The starting values already describe the stopped server, which is why that case below only
    // breaks. A status that matches no case would be shown as stopped too.
    MaterialIcon icon = MaterialIcon::wifiOff;
    QString text = m_l10n.serverStopped();
    switch (m_in.serverStatus) {
    case lan::GarcomHostStatus::stopped:
        break;
    case lan::GarcomHostStatus::starting:
        icon = MaterialIcon::sync;
        text = m_l10n.desktopServerStarting();
        break;
    case lan::GarcomHostStatus::running:
        icon = MaterialIcon::wifi;
        text = m_l10n.desktopServerOnline();
        break;
    case lan::GarcomHostStatus::error:
        icon = MaterialIcon::errorOutline;
        text = m_l10n.desktopServerAttention();
        break;
    }
    m_serverIcon->setPixmap(makeIcon(icon, color, 18).pixmap(18, 18));
    m_serverText->setText(text);
    m_serverText->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
    m_serverChip->setVisible(!m_compact);
    m_alertBadge->setVisible(m_in.alertCount > 0);
    m_alertBadge->setText(badgeText(m_in.alertCount));
    // No layout manages the badge, so it has to be resized by hand whenever its text changes, for
    // example from "9" to "9+".
    m_alertBadge->adjustSize();
    m_newOrder->setVisible(!m_in.onlineFilterActive);
    // In the compact header the button keeps just its icon, and the tooltip carries the name in
    // its place.
    m_newOrder->setText(m_compact ? QString() : m_l10n.uiNovoPedido());
    m_newOrder->setToolTip(m_l10n.uiNovoPedido());
}

void DesktopOrdersLayout::refreshToolbar()
{
    // Both arrays follow the order of m_summaryCards: online, open, closed.
    const int counts[] = {m_in.onlineCount, m_in.openCount, m_in.closedCount};
    const bool selected[] = {m_in.onlineFilterActive, m_in.openFilterActive, m_in.closedFilterActive};
    for (int i = 0; i < 3; ++i) {
        auto* card = m_summaryCards[i];
        const QColor color = card->property("summaryColor").value<QColor>();
        card->setChecked(selected[i]);
        const QString label = card->property("summaryLabel").toString();
        const QString count = QString::number(counts[i]);
        const QString tone = selected[i] ? color.name() : theme::mutedText.name();
        auto* labelText = card->findChild<QLabel*>(card->objectName() + QStringLiteral("-label"));
        auto* countText = card->findChild<QLabel*>(card->objectName() + QStringLiteral("-count"));
        labelText->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600; background: transparent;").arg(tone));
        countText->setText(count);
        countText->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700; background: transparent;")
                                     .arg(selected[i] ? color.name() : theme::ink.name()));
        // The button has no text of its own, as its words live in child labels. The accessible
        // name joins them, so a label "Open" with count 4 is read as "Open 4".
        card->setAccessibleName(label + u' ' + count);
        // The closed card counts the closed session's orders while no register is open; it says so.
        card->setToolTip(i == 2 && m_in.closedInLastSession > 0 ? m_l10n.ordersClosedSessionCountHint() : QString());
        card->setStyleSheet(summaryCardStyle(card->objectName(), color, selected[i]));
        card->setAccessibleDescription(selected[i] ? QStringLiteral("selected") : QString());
    }
    m_shownCount->setText(m_l10n.ordersShownCount(m_in.shownCount));
    const bool closed = m_in.closedFilterActive;
    // The closed filter counts as list whatever m_view says. With m_view on board and the filter
    // on, the list option is checked and both are disabled; once the filter goes off, board is
    // checked again.
    const bool listSelected = closed || m_view == OrdersBoardView::list;
    m_listOption->setEnabled(!closed);
    m_boardOption->setEnabled(!closed);
    m_listOption->setChecked(listSelected);
    m_boardOption->setChecked(!listSelected);
    m_listOption->setStyleSheet(toggleStyle(listSelected));
    m_boardOption->setStyleSheet(toggleStyle(!listSelected));
    // The style sheet recolours the text but not the icon, whose colour is fixed when it is made,
    // so each change of selection needs new icons.
    m_listOption->setIcon(makeIcon(MaterialIcon::viewList, listSelected ? QColor(Qt::white) : theme::ink, 18));
    m_boardOption->setIcon(makeIcon(MaterialIcon::gridView, !listSelected ? QColor(Qt::white) : theme::ink, 18));
}

// Places the notices one or two per row by the width left between the margins. Two fit from a page
// width of 1120, where the margin is 20 and 1120 - 40 gives exactly 1080.
void DesktopOrdersLayout::refreshNotices()
{
    const bool two = width() - 2 * sideMargin() >= kTwoNoticesPerRow;
    // Skips the work on resizes that change nothing. If a notice was destroyed elsewhere, the grid
    // holds fewer items than the list has entries, so the test fails and the rest close up.
    if (two == m_twoNotices && m_noticesGrid->count() == int(m_noticeWidgets.size()) && m_noticesPlaced)
        return;
    m_twoNotices = two;
    m_noticesPlaced = true;
    // takeAt hands over the layout item, which must be deleted here; deleting it leaves the widget
    // itself alive.
    while (m_noticesGrid->count() > 0)
        delete m_noticesGrid->takeAt(0);
    int index = 0;
    for (const auto& notice : m_noticeWidgets) {
        if (!notice)
            continue;
        notice->setParent(m_notices);
        // The index counts live notices alone, so a vanished one leaves no gap. Two per row puts
        // three notices at (0,0), (0,1) and (1,0); one per row stacks them in column 0.
        m_noticesGrid->addWidget(notice, two ? index / 2 : index, two ? index % 2 : 0);
        notice->show();
        ++index;
    }
    m_noticesGrid->setColumnStretch(0, 1);
    // Column 1 may still have its stretch from the two-column form; at 1 it would go on taking
    // half the width from a single column.
    m_noticesGrid->setColumnStretch(1, two ? 1 : 0);
    m_notices->setVisible(index > 0);
}

// Copies the part of the snapshot the work area needs. m_in has to stay whole, because setView
// calls this again without new inputs.
void DesktopOrdersLayout::refreshWorkArea()
{
    DesktopOrdersWorkArea::Inputs in;
    in.view = m_view;
    // The area counts as shown even without orders when the online filter is on or the last
    // session has closed ones. The work area then explains the empty result or offers that session
    // instead of inviting a first order.
    in.showOrdersArea = m_in.hasAnyOrders || m_in.onlineFilterActive || m_in.closedInLastSession > 0;
    in.hasVisibleOrders = m_in.hasVisibleOrders;
    in.orders = m_in.orders;
    in.closedFilterActive = m_in.closedFilterActive;
    in.cardBuilder = m_in.cardBuilder;
    in.orderTotal = m_in.orderTotal;
    in.formatMoney = m_in.formatMoney;
    in.onCreateOrder = m_in.onCreateOrder;
    in.closedInLastSession = m_in.closedInLastSession;
    in.onOpenClosedSession = m_in.onOpenClosedSession;
    in.detailBuilder = m_in.detailBuilder;
    in.onCloseDetail = m_in.onCloseDetail;
    in.catalogBuilder = m_in.catalogBuilder;
    in.detailKey = m_in.detailKey;
    m_workArea->setInputs(std::move(in));
}

// Picks the toolbar form from the width between the margins. The wide one starts at a page width
// of 1140, where 1140 - 40 reaches kWideToolbar; at 1139 the result is 1099 and the narrow one
// stays.
void DesktopOrdersLayout::arrange()
{
    const int w = width();
    m_compact = w < kCompactHeaderBelow;
    const int margin = sideMargin();
    m_bodyLayout->setContentsMargins(margin, 14, margin, 14);
    const int toolbarWidth = w - 2 * margin;
    const bool wide = toolbarWidth >= kWideToolbar;
    // When the form is unchanged the grid keeps its cells, and just the margins set above and the
    // notices follow the width. A negative m_arrangedWidth means nothing is placed yet or
    // setInputs asked for a new placement.
    if (m_arrangedWidth >= 0 && wide == m_wideToolbar) {
        m_arrangedWidth = w;
        refreshNotices();
        return;
    }
    m_arrangedWidth = w;
    m_wideToolbar = wide;
    while (m_toolbarGrid->count() > 0)
        delete m_toolbarGrid->takeAt(0);
    // A grid remembers column stretches after its items are gone, so the previous form's values
    // have to be cleared before the new ones are set.
    for (int c = 0; c < 3; ++c)
        m_toolbarGrid->setColumnStretch(c, 0);
    if (wide) {
        m_summary->setFixedWidth(kSummaryBlockWidth);
        m_summary->setMaximumWidth(kSummaryBlockWidth);
        m_toolbarGrid->addWidget(m_summary, 0, 0);
        if (m_teamCard)
            m_toolbarGrid->addWidget(m_teamCard, 0, 1);
        // The middle column stretches with or without a team card, which keeps the toggle at the
        // right edge.
        m_toolbarGrid->setColumnStretch(1, 1);
        m_toolbarGrid->addWidget(m_viewToggle, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
        m_shownCount->hide();
    } else {
        // Undoes both limits set by the fixed width of the wide form; otherwise the summary would
        // stay 420 wide in the narrow one.
        m_summary->setMinimumWidth(0);
        m_summary->setMaximumWidth(QWIDGETSIZE_MAX);
        // The running row number closes the gap when there is no team card: the count and toggle
        // go to row 2 with a card and to row 1 without one.
        int row = 0;
        m_toolbarGrid->addWidget(m_summary, row++, 0, 1, 2);
        if (m_teamCard)
            m_toolbarGrid->addWidget(m_teamCard, row++, 0, 1, 2);
        m_toolbarGrid->addWidget(m_shownCount, row, 0);
        m_toolbarGrid->addWidget(m_viewToggle, row, 1, Qt::AlignRight);
        m_toolbarGrid->setColumnStretch(0, 1);
        m_shownCount->show();
    }
    if (m_teamCard)
        m_teamCard->show();
    refreshNotices();
}

void DesktopOrdersLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wasCompact = m_compact;
    arrange();
    // Crossing 760 in either direction changes the chip and the new-order text; other resizes
    // leave the header as it is.
    if (wasCompact != m_compact)
        refreshHeader();
}

} // namespace mesavo::ui
