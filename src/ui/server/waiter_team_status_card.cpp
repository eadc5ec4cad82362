/*
 * Draws the orders screen's card for the waiters' network and folds it between a full row and a
 * small chip. Each refresh reads the service's current status, phones and trusted devices, picks
 * the matching icon, texts and colour, restyles both faces and then moves to the face that should
 * show. Two flags drive the fold: the stored preference, and the face really shown, which stays
 * expanded while an error or a pending phone needs attention. Clicks and vertical drags end in
 * opening the sheet or changing the preference, and a changed preference passes through the same
 * refresh before it is written to the store.
 */
#include "server/waiter_team_status_card.h"

#include "analytics/app_analytics_port.h"
#include "kit/animations.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "lan/local_net_service.h"
#include "server/server_icons.h"
#include "server/server_palette.h"
#include "shell/desktop_scope.h"
#include "state/store/preference_store.h"

#include <QBoxLayout>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>

namespace mesavo::ui {

namespace team_card_detail {

using namespace server_palette;

// The heights fit their contents: 40 of icon plus margins of 10 and 10 make 60 of 64, and the
// chip's 30 plus 4 and 4 make 38 of 40.
constexpr int kTeamCardExpandedHeight = 64;
constexpr int kTeamCardChipHeight = 40;

// Returns the square and hands its icon back through the out parameter, so the caller can recolour
// both later; Qt's parent chain owns them. The icon takes five ninths of the side in whole pixels:
// 40 gives 22, 30 gives 16.
QFrame* teamCardSquare(QWidget* parent, int size, IconLabel** icon)
{
    auto* square = new QFrame(parent);
    square->setFixedSize(size, size);
    auto* l = new QVBoxLayout(square);
    l->setContentsMargins(0, 0, 0, 0);
    *icon = new IconLabel(MaterialIcon::group, size * 5 / 9, theme::primary, square);
    l->addWidget(*icon, 0, Qt::AlignCenter);
    return square;
}

} // namespace team_card_detail

using namespace team_card_detail;

// The order of the tests carries meaning. With the host running, two approved phones and one
// pending, the pending text wins over the online one. Trusted devices only matter while the host
// isn't running, and an error status counts as not running, so it shows the discover or the off
// text.
WaiterTeamCardCopy WaiterTeamCardCopy::of(const AppLocalizations& l10n, lan::GarcomHostStatus status, int approved, int pending,
                                          int trusted)
{
    const bool running = status == lan::GarcomHostStatus::running;
    if (trusted == 0 && !running)
        return {Kind::discover, server_icons::groups, l10n.waiterTeamDiscoverTitle(), l10n.waiterTeamDiscoverSubtitle(),
                QColor(0xB9, 0x4C, 0x2D)};
    if (running && pending >= 1)
        return {Kind::pending, server_icons::hourglassTop, l10n.waiterTeamPendingTitle(pending), l10n.waiterTeamPendingSubtitle(),
                lanOrange};
    // No phone is pending here, since the test above has already returned for that case.
    if (running && approved == 0)
        return {Kind::waiting, server_icons::wifiFind, l10n.waiterTeamWaitingTitle(), l10n.waiterTeamWaitingSubtitle(), lanBlue};
    // At least one phone is approved by now; a single one has its own title, without a number.
    if (running)
        return {Kind::online, MaterialIcon::wifi,
                approved == 1 ? l10n.waiterTeamConnectedOneTitle() : l10n.waiterTeamConnectedManyTitle(approved),
                l10n.waiterTeamOnlineSubtitle(), lanGreen};
    return {Kind::off, server_icons::wifiTetheringOff, l10n.waiterTeamOffTitle(), l10n.waiterTeamOffSubtitle(), lanOrange};
}

// Builds both faces once; later changes only restyle them. The scope is kept by reference, so it
// must outlive the card. Without a LAN host the service stays null and the card shows the texts of
// a stopped host with no devices.
WaiterTeamStatusCard::WaiterTeamStatusCard(const DesktopScope& scope, LanAdminContext context, std::function<void()> onOpen,
                                           QWidget* parent)
    : QFrame(parent), m_scope(scope), m_context(std::move(context)), m_onOpen(std::move(onOpen)),
      m_service(scope.services.lanHost ? scope.services.lanHost->hostService() : nullptr)
{
    // The style sheet set in refresh() selects the card by this name, so the two must stay the
    // same.
    setObjectName(QStringLiteral("waiter-team-card"));
    setCursor(Qt::PointingHandCursor);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // With StackAll the layout doesn't hide the face that isn't current, which lets both be seen
    // during the cross-fade. The code therefore has to hide the other face itself.
    m_stack->setStackingMode(QStackedLayout::StackAll);

    m_expanded = new QWidget(this);
    m_expanded->setObjectName(QStringLiteral("waiter-team-card-expanded"));
    auto* row = new QHBoxLayout(m_expanded);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    m_iconSquare = teamCardSquare(m_expanded, 40, &m_icon);
    row->addWidget(m_iconSquare);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* title = new ElidedLabel(QString(), m_expanded);
    m_title = title;
    m_title->setObjectName(QStringLiteral("waiter-team-card-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; color: %1; background: transparent;")
                               .arg(theme::ink.name()));
    auto* subtitle = new ElidedLabel(QString(), m_expanded);
    m_subtitle = subtitle;
    m_subtitle->setObjectName(QStringLiteral("waiter-team-card-subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(theme::mutedText.name()));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_chevron = new IconLabel(MaterialIcon::chevronRight, 22, theme::primary, m_expanded);
    row->addWidget(m_chevron);
    m_collapse = new QPushButton(makeIcon(server_icons::expandLess, theme::mutedText, 20), QString(), m_expanded);
    m_collapse->setObjectName(QStringLiteral("waiter-team-card-collapse"));
    m_collapse->setToolTip(scope.l10n.waiterTeamCollapseAction());
    m_collapse->setAccessibleName(scope.l10n.waiterTeamCollapseAction());
    m_collapse->setProperty(variant::property, variant::icon);
    m_collapse->setFixedSize(32, 32);
    connect(m_collapse, &QPushButton::clicked, this, [this] { setCollapsed(true); });
    row->addWidget(m_collapse);
    // Runs after the whole row is built, because it only reaches children that already exist.
    // Presses on icons and texts then go through to the card's own mouse handlers, while the
    // collapse button keeps its clicks.
    for (auto* child : m_expanded->findChildren<QWidget*>())
        if (child != m_collapse)
            child->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_chip = new QWidget(this);
    m_chip->setObjectName(QStringLiteral("waiter-team-card-chip"));
    m_chip->setToolTip(scope.l10n.waiterTeamExpandAction());
    m_chip->setAccessibleName(scope.l10n.waiterTeamExpandAction());
    auto* chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(6, 4, 10, 4);
    chipRow->setSpacing(8);
    m_chipSquare = teamCardSquare(m_chip, 30, &m_chipIcon);
    chipRow->addWidget(m_chipSquare);
    auto* chipTitle = new ElidedLabel(QString(), m_chip);
    m_chipTitle = chipTitle;
    m_chipTitle->setObjectName(QStringLiteral("waiter-team-card-chip-title"));
    m_chipTitle->setTextFormat(Qt::PlainText);
    m_chipTitle->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 13px; color: %1; background: transparent;")
                                   .arg(theme::ink.name()));
    chipRow->addWidget(m_chipTitle, 1);
    m_chipArrow = new IconLabel(server_icons::expandMore, 20, theme::primary, m_chip);
    chipRow->addWidget(m_chipArrow);
    for (auto* child : m_chip->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_stack->addWidget(m_expanded);
    m_stack->addWidget(m_chip);

    // With nothing stored, the card keeps its default and starts expanded.
    if (const auto stored = scope.store.getBool(QString::fromLatin1(kWaiterTeamCardCollapsedKey)))
        m_collapsed = *stored;
    if (m_service) {
        connect(m_service, &lan::LocalNetService::statusChanged, this, [this] { refresh(); });
        connect(m_service, &lan::LocalNetService::clientsChanged, this, [this] { refresh(); });
        connect(m_service, &lan::LocalNetService::trustedDevicesChanged, this, [this] { refresh(); });
    }
    // Sets the starting face directly, so that refresh() below finds nothing to animate. If the
    // preference is folded but something needs attention, that refresh unfolds the card at once,
    // as it isn't visible yet.
    m_shownCollapsed = m_collapsed;
    m_stack->setCurrentWidget(m_collapsed ? m_chip : m_expanded);
    (m_collapsed ? m_expanded : m_chip)->hide();
    setFixedHeight(m_collapsed ? kTeamCardChipHeight : kTeamCardExpandedHeight);
    setMaximumWidth(m_collapsed ? 320 : QWIDGETSIZE_MAX);
    refresh();
}

// Recounts everything from the service instead of tracking changes, so any signal may call it in
// any order. With a folded preference, a first pending phone unfolds the card, and once none is
// pending and there is no error it folds again; the stored preference isn't touched.
void WaiterTeamStatusCard::refresh()
{
    const auto status = m_service ? m_service->status() : lan::GarcomHostStatus::stopped;
    int approved = 0;
    int pending = 0;
    if (m_service)
        for (const auto& c : m_service->getClients()) {
            // Phones in any other state count in neither total.
            approved += c.state == GarcomConnectionState::approved ? 1 : 0;
            pending += c.state == GarcomConnectionState::pending ? 1 : 0;
        }
    const int trusted = m_service ? int(m_service->trustedDevices().size()) : 0;
    // Must be set before the collapse button, the corner radius and the target face below, which
    // all depend on it.
    m_attention = status == lan::GarcomHostStatus::error || pending > 0;
    m_copy = WaiterTeamCardCopy::of(m_scope.l10n, status, approved, pending, trusted);

    const QColor color = m_copy.color;
    const QString square = QStringLiteral("background: %1; border-radius: 10px;").arg(lanTint(color, 36));
    m_iconSquare->setStyleSheet(square);
    m_chipSquare->setStyleSheet(square);
    m_icon->setIcon(m_copy.icon);
    m_icon->setColor(color);
    m_chipIcon->setIcon(m_copy.icon);
    m_chipIcon->setColor(color);
    // The casts hold because the constructor creates these three labels as ElidedLabel, though the
    // fields are declared as QLabel.
    static_cast<ElidedLabel*>(m_title)->setFullText(m_copy.title);
    static_cast<ElidedLabel*>(m_subtitle)->setFullText(m_copy.subtitle);
    static_cast<ElidedLabel*>(m_chipTitle)->setFullText(m_copy.title);
    m_chevron->setColor(color);
    m_chipArrow->setColor(color);
    m_collapse->setVisible(!m_attention);
    // The name in the selector keeps the border off the labels and icon squares, which are QFrames
    // too. HexArgb is needed to keep the alpha of 110, which the default colour name drops. A
    // radius of 20 is half the chip's height and gives it round ends.
    setStyleSheet(QStringLiteral("QFrame#waiter-team-card { background: white; border: 1px solid %1; border-radius: %2px; }")
                      .arg(QColor(color.red(), color.green(), color.blue(), 110).name(QColor::HexArgb))
                      .arg(m_collapsed && !m_attention ? 20 : 14));
    animateTo(m_collapsed && !m_attention);
}

// Switches faces, at once or with a cross-fade. It returns early when the wanted face is already
// current, so the frequent refreshes don't restart the animation.
void WaiterTeamStatusCard::animateTo(bool collapsed)
{
    if (collapsed == m_shownCollapsed && m_stack->currentWidget() == (collapsed ? m_chip : m_expanded))
        return;
    m_shownCollapsed = collapsed;
    QWidget* entering = collapsed ? m_chip : m_expanded;
    QWidget* leaving = collapsed ? m_expanded : m_chip;
    const int target = collapsed ? kTeamCardChipHeight : kTeamCardExpandedHeight;
    // Maximum lets the chip shrink to its content but not grow past its size hint; the expanded
    // row may take the width it is offered.
    setSizePolicy(collapsed ? QSizePolicy::Maximum : QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A hidden card has nobody to animate for, so it jumps straight to the end state that the
    // animated path reaches in its finished handler.
    if (!animations::enabled() || !isVisible()) {
        leaving->hide();
        entering->show();
        m_stack->setCurrentWidget(entering);
        setFixedHeight(target);
        setMaximumWidth(collapsed ? 320 : QWIDGETSIZE_MAX);
        return;
    }
    // Cross-fade over 180 ms (easing out on entry, in on exit) while the height follows over 220 ms.
    auto* fadeIn = new QGraphicsOpacityEffect(entering);
    auto* fadeOut = new QGraphicsOpacityEffect(leaving);
    entering->setGraphicsEffect(fadeIn);
    leaving->setGraphicsEffect(fadeOut);
    entering->show();
    m_stack->setCurrentWidget(entering);
    leaving->show();
    auto* group = new QParallelAnimationGroup(this);
    auto* in = new QPropertyAnimation(fadeIn, "opacity");
    in->setDuration(180);
    in->setStartValue(0.0);
    in->setEndValue(1.0);
    in->setEasingCurve(QEasingCurve::OutCubic);
    auto* out = new QPropertyAnimation(fadeOut, "opacity");
    out->setDuration(180);
    out->setStartValue(1.0);
    out->setEndValue(0.0);
    out->setEasingCurve(QEasingCurve::InCubic);
    // setFixedHeight() had pinned the minimum as well, and a minimum wins over a smaller maximum.
    // Without this, shrinking from 64 to 40 would not show while maximumHeight is animated.
    setMinimumHeight(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    auto* size = new QPropertyAnimation(this, "maximumHeight");
    size->setDuration(220);
    size->setStartValue(height());
    size->setEndValue(target);
    size->setEasingCurve(QEasingCurve::InOutCubic);
    group->addAnimation(in);
    group->addAnimation(out);
    group->addAnimation(size);
    QPointer<QWidget> gone(leaving);
    QPointer<QWidget> shown(entering);
    // Puts back what the animation loosened: the old face is hidden, the opacity effects are
    // dropped (which deletes them) and height and width limits are fixed again. The card as
    // context object ends the connection if it is destroyed first.
    connect(group, &QParallelAnimationGroup::finished, this, [this, gone, shown, target, collapsed] {
        if (gone) {
            gone->hide();
            gone->setGraphicsEffect(nullptr);
        }
        if (shown)
            shown->setGraphicsEffect(nullptr);
        setFixedHeight(target);
        setMaximumWidth(collapsed ? 320 : QWIDGETSIZE_MAX);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Changes the user's preference, not directly the face shown. The flag is set before refresh(),
// which reads it. A failed write is only logged, so the card keeps its new state for as long as it
// lives.
void WaiterTeamStatusCard::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    refresh();
    try {
        m_scope.store.setBool(QString::fromLatin1(kWaiterTeamCardCollapsedKey), collapsed);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EQUIPE] Estado do cartao nao gravado:" << e.what();
    }
}

// The event is logged before the handler runs; both the analytics port and the handler are
// optional.
void WaiterTeamStatusCard::open()
{
    if (m_context.analytics)
        m_context.analytics->logEvent(QStringLiteral("waiter_module_viewed"));
    if (m_onOpen)
        m_onOpen();
}

// Looks at the face shown rather than the preference, and ignores an upward fling while something
// needs attention, so the preference can't change without a visible effect. Speeds from -220 to
// 220 do nothing.
void WaiterTeamStatusCard::fling(double velocity)
{
    if (velocity < -kFlingVelocity && !m_shownCollapsed && !m_attention)
        setCollapsed(true);
    else if (velocity > kFlingVelocity && m_shownCollapsed)
        setCollapsed(false);
}

void WaiterTeamStatusCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    m_dragging = true;
    m_moved = false;
    // Seeds the list with the press, so the move and release handlers can rely on a first sample.
    m_drag = {{event->timestamp(), event->position().y()}};
    event->accept();
}

void WaiterTeamStatusCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QFrame::mouseMoveEvent(event);
    // Once set, this holds until the next press, so dragging back to the start doesn't turn the
    // gesture into a click.
    if (qAbs(event->position().y() - m_drag.first().second) > 6)
        m_moved = true;
    m_drag.append({event->timestamp(), event->position().y()});
    // Only the last 100 ms count.
    while (m_drag.size() > 2 && event->timestamp() - m_drag.first().first > 100)
        m_drag.removeFirst();
    event->accept();
}

void WaiterTeamStatusCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QFrame::mouseReleaseEvent(event);
    m_dragging = false;
    // A press without a drag is a click: it unfolds the chip, or opens the sheet from the expanded
    // card.
    if (!m_moved) {
        if (m_shownCollapsed)
            setCollapsed(false);
        else
            open();
        return;
    }
    m_drag.append({event->timestamp(), event->position().y()});
    const quint64 now = event->timestamp();
    qsizetype first = 0;
    // Skips samples older than 100 ms but stops at the release itself. If the pointer rested
    // longer than that, only the release is left, the time is 0 and no fling follows.
    while (first < m_drag.size() - 1 && now - m_drag[first].first > 100)
        ++first;
    const auto& start = m_drag[first];
    const double ms = double(now - start.first);
    if (ms <= 0)
        return; // a drag without velocity does nothing
    // Pixels per millisecond times 1000 gives pixels per second: 30 pixels down in 100 ms is 300,
    // above 220, so a folded card unfolds; 20 pixels give 200 and change nothing.
    fling((event->position().y() - start.second) * 1000.0 / ms);
}

} // namespace mesavo::ui
