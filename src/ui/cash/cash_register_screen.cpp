/*
 * Shows the cash register for a chosen day: the open session with its figures and actions, or an
 * offer to open one, and below that a table of the day's sessions. rebuild works out the figures
 * from the app state into m_figures, and layOut turns them into a fresh body for the scroll area;
 * a resize that crosses a breakpoint runs layOut alone on the kept figures. State changes, a
 * repeating timer, the refresh button and a new day lead to rebuild. The actions are coroutines
 * that wait on dialogs, so those that touch the screen afterwards first check that it still
 * exists.
 */
#include "cash/cash_register_screen.h"

#include "cash/cash_movement_dialog.h"
#include "cash/cash_session_detail_screen.h"
#include "cash/cash_widgets.h"
#include "cash/close_cash_sheet.h"
#include "cash/open_cash_sheet.h"
#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "models/clock.h"
#include "models/currency_input.h"
#include "state/app_state.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace mesavo::ui {

namespace {

using namespace cash;

// The first two limits are compared with the width of the whole screen, the next three with what
// is left after the margins and, for two of them, the panel padding. Their numbers therefore can't
// be compared with one another directly. layoutKey turns these limits into bits.
constexpr int kWideWorkspace = 1180;
constexpr int kWideHeader = 760;
constexpr int kFourTiles = 720;
constexpr int kAttentionSideBySide = 620;
constexpr int kNoSessionSideBySide = 540;
// The closing summary keeps this width beside the session card, and the card takes whatever
// remains.
constexpr int kSummaryWidth = 380;

// The pattern is fixed here rather than taken from the system locale: a 24-hour clock with leading
// zeros, so five past nine reads 09:05.
QString cashRegisterHhmm(const LocalDateTime& t) { return t.toString(u"HH:mm"); }
QString cashRegisterDay(const LocalDateTime& t) { return t.toString(u"dd/MM/yyyy"); }

// The button shows an icon and no text, so the tooltip is what tells the operator its meaning. The
// object name comes from the caller and has to differ between buttons; the history table appends
// the session id for that.
QToolButton* registerIconButton(MaterialIcon icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty(variant::property, variant::icon);
    button->setIcon(makeIcon(icon, theme::ink, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    return button;
}

} // namespace

// Builds the header once and leaves the scroll area empty; the body is made anew by layOut. The
// state and the localizations are kept as references, so both must outlive the screen, the state
// even through the destructor.
CashRegisterScreen::CashRegisterScreen(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                                       QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_services(std::move(services)), m_shownDay(Clock::now()),
      m_tick(new QTimer(this)), m_coalesce(new QTimer(this)), m_subtitle(nullptr), m_dayButton(nullptr),
      m_refresh(nullptr), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("cash-register-screen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::pageBackground);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("cash-header"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and background on the header itself. Without it the rule
    // would also reach the child widgets, so the object name and the selector have to change
    // together.
    header->setStyleSheet(QStringLiteral("#cash-header { background: white; border-bottom: 1px solid %1; }").arg(palette::panelBorder.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 14, 24, 14);
    row->setSpacing(10);
    row->addWidget(new IconLabel(MaterialIcon::pointOfSale, 28, palette::accent, header));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* title = makePlainLabel(m_l10n.cashPageTitle(), header, QString::fromLatin1(textRole::headline));
    title->setObjectName(QStringLiteral("desktop-page-title")); // the shell's name for a page's title
    titles->addWidget(title);
    m_subtitle = makePlainLabel(m_l10n.cashPageSubtitle(), header,
                                QString::fromLatin1(textRole::caption));
    m_subtitle->setObjectName(QStringLiteral("cash-subtitle"));
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    auto* previous = registerIconButton(MaterialIcon::chevronLeft, m_l10n.dailyBusinessPreviousDay(),
                                        QStringLiteral("cash-prev-day"), header);
    m_dayButton = new QPushButton(header);
    m_dayButton->setObjectName(QStringLiteral("cash-pick-date"));
    m_dayButton->setProperty(variant::property, variant::outlined);
    m_dayButton->setIcon(makeIcon(MaterialIcon::calendarToday, theme::primary, 18));
    m_dayButton->setMinimumHeight(38);
    auto* next = registerIconButton(MaterialIcon::chevronRight, m_l10n.dailyBusinessNextDay(), QStringLiteral("cash-next-day"),
                                    header);
    m_refresh = registerIconButton(MaterialIcon::refresh, m_l10n.cashPageRefresh(), QStringLiteral("cash-refresh"), header);
    row->addWidget(previous);
    row->addWidget(m_dayButton);
    row->addWidget(next);
    row->addWidget(m_refresh);
    column->addWidget(header);

    m_scroll->setObjectName(QStringLiteral("cash-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling here, the body has to fit the width it gets. That is why the
    // builders stack their parts on narrow screens and the history table brings its own scroll
    // area.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    connect(previous, &QToolButton::clicked, this, &CashRegisterScreen::previousDay);
    connect(next, &QToolButton::clicked, this, &CashRegisterScreen::nextDay);
    connect(m_refresh, &QToolButton::clicked, this, &CashRegisterScreen::rebuild);
    connect(m_dayButton, &QPushButton::clicked, this, [this] { startDetached(pickDate(), "[CashRegisterScreen]"); });

    // A burst of state changes makes one rebuild.
    m_coalesce->setSingleShot(true);
    // A zero interval fires once control is back in the event loop. Starting the timer again while
    // it is pending only restarts it, so ten changes in one go still end in one rebuild, and that
    // rebuild never runs inside the state's own notification.
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &CashRegisterScreen::rebuild);
    m_listener = m_state.addListener([this] { m_coalesce->start(); });
    // Some of what is shown depends on the clock and not on the state, such as whether the session
    // counts as carried over in buildAttentionBar. The timer refreshes that when nothing else has
    // changed.
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &CashRegisterScreen::rebuild);
    m_tick->start();
    // Has to come last: it reaches rebuildHeader, which uses the subtitle, the day button and the
    // refresh button, null until they are made above. It also gives the day button its first text.
    rebuild();
}

// The listener captures this, so it must be gone from the state before the screen is. The timers
// are children of the screen and go with it.
CashRegisterScreen::~CashRegisterScreen() { m_state.removeListener(m_listener); }

// Rebuilds at once instead of through m_coalesce, so the header and the history already match the
// new day when the call returns.
void CashRegisterScreen::setShownDay(const LocalDateTime& day)
{
    m_shownDay = day;
    rebuild();
}

// Calendar days: a step of 24 hours would skip or repeat a date across a daylight-saving change.
void CashRegisterScreen::previousDay() { setShownDay(m_shownDay.addDays(-1)); }
void CashRegisterScreen::nextDay() { setShownDay(m_shownDay.addDays(1)); }

// Packs the arrangement for the current width into bits, so that one comparison tells whether a
// resize matters: 1 summary beside the card, 2 wide header and margins, 4 four tiles in a row, 8
// attention bar in a row, 16 no-session panel in a row. A width of 800 gives 2 + 8 + 16 = 26, and
// 804 adds the 4 for 30.
int CashRegisterScreen::layoutKey() const
{
    const int w = width();
    // The same rule sets the body margins in layOut; the two have to stay equal or the widths
    // worked out below won't match the page.
    const int margin = w >= kWideHeader ? 24 : 12;
    const int inner = w - 2 * margin;
    const bool wide = w >= kWideWorkspace;
    // An estimate of the room for the tiles, not a measurement, since the card may not exist yet.
    // At 1180: inner is 1132, three quarters of it 849, less 16 and 36 leaves 797, enough for four
    // tiles. At 800, not wide: 752 - 36 = 716, just under 720, so two by two.
    const int cardContent = (wide ? inner * 3 / 4 - 16 : inner) - 36;
    // No builder reads bit 2 back. It is there so that crossing 760 changes the key and makes
    // layOut run, which sets the margins and the header from the width directly.
    return (wide ? 1 : 0) | (w >= kWideHeader ? 2 : 0) | (cardContent >= kFourTiles ? 4 : 0)
           | (inner >= kAttentionSideBySide ? 8 : 0) | (inner - 36 >= kNoSessionSideBySide ? 16 : 0);
}

// Dragging the window edge sends many resize events. Only one that changes the key builds new
// widgets, and it does so from the kept figures without going through the sessions and orders
// again; between breakpoints the Qt layouts stretch what is there.
void CashRegisterScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (layoutKey() != m_lastLayoutKey)
        layOut();
}

// Below 760 the subtitle and the refresh button give way to the title and the day controls. The
// page still renews itself there, through the state listener and the timer.
void CashRegisterScreen::rebuildHeader()
{
    const bool wideHeader = width() >= kWideHeader;
    m_subtitle->setVisible(wideHeader);
    m_refresh->setVisible(wideHeader);
    m_dayButton->setText(cashRegisterDay(m_shownDay));
}

// The one place where the figures are worked out. Anything that changes the state or the shown day
// has to end up here, as calling layOut alone would draw the old figures again.
void CashRegisterScreen::rebuild()
{
    ++m_rebuilds;
    m_figures = computeCashWorkspaceFigures(m_state.cashSessions(), m_state.currentCashSession(),
                                            m_state.orderHistory(), m_shownDay);
    layOut();
}

// Replaces the whole body instead of updating widgets in place, so no pointer to a widget inside
// it may be kept across a call. It reads m_figures and changes no state.
void CashRegisterScreen::layOut()
{
    // rebuild fills m_figures before it calls back into layOut, so this detour is taken once and
    // the second pass goes on below.
    if (!m_figures) {
        rebuild();
        return;
    }
    // Must be set before the builders run: they read their bits from m_lastLayoutKey rather than
    // measuring again, so a stale key would build the previous arrangement. It also stops the next
    // resize event from laying out the same arrangement twice.
    m_lastLayoutKey = layoutKey();
    rebuildHeader();
    const CashWorkspaceFigures& figures = *m_figures;
    // Made without a parent, as setWidget below hands it to the scroll area, which then owns it.
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("cash-body"));
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    const int margin = width() >= kWideHeader ? 24 : 12;
    column->setContentsMargins(margin, 18, margin, 24);
    column->setSpacing(16);
    if (figures.open) {
        column->addWidget(buildAttentionBar(*figures.open, body));
        column->addWidget(buildOpenWorkspace(*figures.open, body));
    } else {
        column->addWidget(buildNoOpenCash(body));
    }
    column->addWidget(buildHistory(figures.history, body));
    column->addStretch(1);
    // A rebuild keeps where the operator had scrolled to.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // setWidget deletes the widget it replaces on the spot. Taking the old body out first lets it
    // be deleted from the event loop instead, since a click on one of its buttons may still be
    // running further up the stack.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    m_body = body;
    if (old)
        old->deleteLater();
    // The scroll bar clamps the value to its range, so a body that has become shorter is not
    // scrolled past its end.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// A one-glance verdict on the open session, amber when something needs the operator and green
// otherwise, with a shortcut to closing. metrics.session must not be null.
QWidget* CashRegisterScreen::buildAttentionBar(const CashSessionMetrics& metrics, QWidget* parent)
{
    // Read once, so that the colour and the headline judge the session at the same moment even
    // around midnight.
    const LocalDateTime now = Clock::now();
    const bool carried = isCashSessionCarriedOver(*metrics.session, now);
    // Either reason is enough: a session carried over with no open orders is amber, and so is one
    // opened today with a single open order.
    const bool attention = carried || metrics.openOrderCount > 0;
    const QColor accent = attention ? palette::amber : palette::green;
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("cash-attention"));
    bar->setProperty("attention", attention);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#cash-attention { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(tinted(accent, 22), tinted(accent, 90)));
    const bool sideBySide = m_lastLayoutKey & 8;
    // The cast gives both branches one type; a horizontal and a vertical layout pointer have no
    // common type that the conditional could pick by itself. The same form returns in the other
    // builders.
    QBoxLayout* layout = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(bar)) : new QVBoxLayout(bar);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto* texts = new QHBoxLayout();
    texts->addWidget(new IconLabel(attention ? MaterialIcon::schedule : MaterialIcon::checkCircle, 26, accent, bar));
    auto* lines = new QVBoxLayout();
    auto* headline = makePlainLabel(cashAttentionHeadline(*metrics.session, now, m_l10n), bar);
    headline->setObjectName(QStringLiteral("cash-attention-headline"));
    headline->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(theme::ink.name()));
    auto* orders = makePlainLabel(cashOpenOrdersLine(metrics.openOrderCount, m_l10n), bar);
    orders->setObjectName(QStringLiteral("cash-attention-orders"));
    orders->setWordWrap(true);
    orders->setStyleSheet(QStringLiteral("color: %1;").arg(attention ? accent.name() : theme::mutedText.name()));
    lines->addWidget(headline);
    lines->addWidget(orders);
    texts->addLayout(lines, 1);
    layout->addLayout(texts, 1);
    auto* close = makeCashButton(m_l10n.closeCash(), MaterialIcon::lock, variant::outlined, accent, bar,
                                 QStringLiteral("cash-attention-close"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { startDetached(showCloseCashDialog(), "[CashRegisterScreen]"); });
    return bar;
}

// Puts the session card and the closing summary side by side or one above the other, by bit 1 of
// the layout key.
QWidget* CashRegisterScreen::buildOpenWorkspace(const CashSessionMetrics& metrics, QWidget* parent)
{
    auto* box = new QWidget(parent);
    const bool wide = m_lastLayoutKey & 1;
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* card = buildCurrentSessionCard(metrics, 0, box);
    auto* summary = buildClosingSummary(metrics, box);
    if (wide) {
        summary->setFixedWidth(kSummaryWidth);
        // The summary has a fixed width and no stretch, so the spare width goes to the card.
        // Aligning both to the top keeps the shorter one at its own height instead of pulling it
        // down to match the other.
        layout->addWidget(card, 3, Qt::AlignTop);
        layout->addWidget(summary, 0, Qt::AlignTop);
    } else {
        layout->addWidget(card);
        layout->addWidget(summary);
    }
    return box;
}

// Draws the open session from top to bottom: who opened it and when, four amounts, the latest
// movements and its orders. The lists are previews of at most six rows, kept short because the
// card is built again on every rebuild.
QWidget* CashRegisterScreen::buildCurrentSessionCard(const CashSessionMetrics& metrics, int, QWidget* parent)
{
    const auto format = AppCurrency::formatOf(m_state);
    const CashSession& session = *metrics.session;
    auto* panel = new CashPanel(parent);
    panel->setObjectName(QStringLiteral("cash-current-session"));
    auto* body = panel->body();

    auto* heading = new QHBoxLayout();
    heading->addWidget(new IconLabel(MaterialIcon::pointOfSale, 24, palette::accent, panel));
    auto* headingText = new QVBoxLayout();
    headingText->setSpacing(0);
    headingText->addWidget(makePlainLabel(m_l10n.cashPageSessionInProgress(), panel, QString::fromLatin1(textRole::subtitle)));
    // The name is optional and may also be blank; in both cases the line falls back to the time
    // alone rather than ending in an empty name.
    const QString opened = session.openedBy && !session.openedBy->trimmed().isEmpty()
                               ? m_l10n.cashPageOpenedAtBy(cashRegisterHhmm(session.openedAt), *session.openedBy)
                               : m_l10n.cashPageOpenedAt(cashRegisterHhmm(session.openedAt));
    auto* openedLabel = makePlainLabel(opened, panel, QString::fromLatin1(textRole::caption));
    openedLabel->setObjectName(QStringLiteral("cash-current-opened"));
    headingText->addWidget(openedLabel);
    heading->addLayout(headingText, 1);
    auto* pill = makeStatusPill(m_l10n.cashPageOrdersCount(metrics.ordersCount), palette::blue, panel);
    pill->setObjectName(QStringLiteral("cash-current-orders-pill"));
    heading->addWidget(pill, 0, Qt::AlignTop);
    body->addLayout(heading);

    const bool four = m_lastLayoutKey & 4;
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    // The order here is the order on screen, and the names become object names. The loop below
    // counts to a fixed 4, so a tile added or removed means changing that bound too.
    const struct {
        const char* name;
        QString label;
        double value;
        MaterialIcon icon;
        QColor accent;
    } tiles[] = {
        {"cash-tile-initial", m_l10n.initialCashAmount(), session.initialAmount, MaterialIcon::localAtm, palette::slate},
        {"cash-tile-sold", m_l10n.uiVendidoMetric(), metrics.soldTotal, MaterialIcon::receiptLong, palette::accent},
        {"cash-tile-received", m_l10n.uiRecebido(), metrics.receivedTotal, MaterialIcon::payment, palette::green},
        {"cash-tile-pending", m_l10n.uiPendente(), metrics.pendingTotal, MaterialIcon::pendingActions,
         metrics.pendingTotal > 0 ? palette::amber : palette::slate},
    };
    const int columns = four ? 4 : 2;
    for (int i = 0; i < 4; ++i) {
        auto* tile = new CashMetricTile(tiles[i].label, format.format(tiles[i].value), tiles[i].icon, tiles[i].accent, panel);
        tile->setObjectName(QString::fromLatin1(tiles[i].name));
        tile->setProperty("accent", tiles[i].accent.name());
        tile->valueLabel()->setObjectName(QString::fromLatin1(tiles[i].name) + QStringLiteral("-value"));
        tile->setMinimumHeight(four ? 104 : 92);
        // Fills row by row. The last tile, i = 3, lands in row 0, column 3 with four columns, and
        // in row 1, column 1 with two.
        grid->addWidget(tile, i / columns, i % columns);
    }
    body->addLayout(grid);

    body->addWidget(makeSectionLabel(MaterialIcon::swapHoriz, m_l10n.cashPageRecentMovements(), panel));
    // Sorted as a copy, so the session's own list keeps its order. The sort is stable: movements
    // with the same time stay in the order in which they were recorded.
    auto movements = session.movements;
    std::stable_sort(movements.begin(), movements.end(),
                     [](const CashMovement& a, const CashMovement& b) { return a.createdAt > b.createdAt; });
    if (movements.isEmpty()) {
        body->addWidget(makeQuietEmpty(m_l10n.cashPageNoMovements(), panel));
    } else {
        auto* list = new QWidget(panel);
        list->setObjectName(QStringLiteral("cash-movements"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        // Newest first, so with nine movements the three oldest are left out.
        for (qsizetype i = 0; i < movements.size() && i < 6; ++i) {
            const auto& m = movements[i];
            const bool supply = m.type == CashMovementType::supply;
            const QColor color = supply ? palette::green : palette::red;
            auto* row = new QWidget(list);
            row->setObjectName(QStringLiteral("cash-movement-row"));
            auto* r = new QHBoxLayout(row);
            r->setContentsMargins(0, 4, 0, 4);
            r->addWidget(new IconLabel(supply ? MaterialIcon::add : MaterialIcon::remove, 20, color, row));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(0);
            texts->addWidget(makePlainLabel(supply ? m_l10n.cashSupply() : m_l10n.cashWithdrawal(), row));
            QString sub = cashRegisterHhmm(m.createdAt);
            if (m.note && !m.note->trimmed().isEmpty())
                sub += QStringLiteral(" · ") + *m.note;
            auto* subLabel = makePlainLabel(sub, row, QString::fromLatin1(textRole::caption));
            // An explicit minimum replaces the one the label derives from its text. A long note
            // can then be squeezed instead of pushing the amount out of a page that can't scroll
            // sideways.
            subLabel->setMinimumWidth(40);
            texts->addWidget(subLabel);
            r->addLayout(texts, 1);
            // The sign comes from the type of movement, not from the number: showMovementDialog
            // lets only amounts above zero through, for withdrawals as well.
            auto* amount = makePlainLabel((supply ? QStringLiteral("+ ") : QStringLiteral("- ")) + format.format(m.amount), row);
            amount->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
            r->addWidget(amount);
            rows->addWidget(row);
        }
        body->addWidget(list);
    }

    body->addWidget(makeSectionLabel(MaterialIcon::receipt, m_l10n.cashPageSessionOrders(), panel));
    if (metrics.orders.isEmpty()) {
        body->addWidget(makeQuietEmpty(m_l10n.cashPageNoSessionOrders(), panel));
    } else {
        auto* list = new QWidget(panel);
        list->setObjectName(QStringLiteral("cash-session-orders"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        // Takes the first six in the order the metrics list them; unlike the movements, nothing is
        // sorted here.
        for (qsizetype i = 0; i < metrics.orders.size() && i < 6; ++i) {
            const auto& order = *metrics.orders[i];
            const bool open = order.status == GenericOrderStatus::open;
            auto* row = new QWidget(list);
            row->setObjectName(QStringLiteral("cash-session-order-row"));
            auto* r = new QHBoxLayout(row);
            r->setContentsMargins(0, 4, 0, 4);
            r->addWidget(new IconLabel(open ? MaterialIcon::pendingActions : MaterialIcon::checkCircle, 20,
                                       open ? palette::amber : palette::green, row));
            auto* label = makePlainLabel(cashOrderLabel(order, m_l10n), row);
            label->setMinimumWidth(40);
            r->addWidget(label, 1);
            // An open order shows a notice in place of an amount, even if part of it is paid. With
            // any other status the row shows the sum of its payments.
            auto* value = makePlainLabel(open ? m_l10n.cashPageOrderStillOpen() : format.format(order.paymentsTotal()), row);
            value->setStyleSheet(open ? QStringLiteral("color: %1; font-weight: 700;").arg(palette::amber.name())
                                      : QStringLiteral("font-weight: 600;"));
            r->addWidget(value);
            rows->addWidget(row);
        }
        body->addWidget(list);
    }
    return panel;
}

// Shows the cash expected in the drawer, what came in and went out, and the buttons that act on
// the session. The amounts come from the same metrics as the card beside it, so the two panels
// agree.
QWidget* CashRegisterScreen::buildClosingSummary(const CashSessionMetrics& metrics, QWidget* parent)
{
    const auto format = AppCurrency::formatOf(m_state);
    auto* panel = new CashPanel(parent);
    panel->setObjectName(QStringLiteral("cash-closing-summary"));
    auto* body = panel->body();
    body->addWidget(makeSectionLabel(MaterialIcon::calculate, m_l10n.cashPageClosingSummary(), panel));
    body->addWidget(makeSummaryLine(m_l10n.cashPageExpectedCash(), format.format(metrics.expectedCash()), QColor(),
                                    true, panel, QStringLiteral("cash-expected")));
    body->addWidget(makeDivider(panel));
    body->addWidget(makeSummaryLine(m_l10n.cashPageCashReceived(), format.format(metrics.cashReceived), QColor(),
                                    false, panel, QStringLiteral("cash-cash-received")));
    body->addWidget(makeSummaryLine(m_l10n.cashSupplies(), format.format(metrics.session->supplyTotal()),
                                    palette::green, false, panel, QStringLiteral("cash-supplies")));
    body->addWidget(makeSummaryLine(m_l10n.cashWithdrawals(), format.format(metrics.session->withdrawalTotal()),
                                    palette::red, false, panel, QStringLiteral("cash-withdrawals")));
    body->addWidget(makePlainLabel(m_l10n.cashMovementsTitle(), panel, QString::fromLatin1(textRole::caption)));
    auto* movements = new QHBoxLayout();
    auto* supply = makeCashButton(m_l10n.cashSupply(), MaterialIcon::add, variant::outlined, palette::green, panel,
                                  QStringLiteral("cash-supply"));
    auto* withdrawal = makeCashButton(m_l10n.cashWithdrawal(), MaterialIcon::remove, variant::outlined, palette::red, panel,
                                      QStringLiteral("cash-withdrawal"));
    movements->addWidget(supply, 1);
    movements->addWidget(withdrawal, 1);
    body->addLayout(movements);
    auto* report = makeCashButton(m_l10n.cashPageReportAndPrint(), MaterialIcon::print, variant::outlined,
                                  theme::primary, panel, QStringLiteral("cash-report"));
    body->addWidget(report);
    auto* close = makeCashButton(m_l10n.closeCash(), MaterialIcon::lock, variant::filled, theme::primary, panel,
                                 QStringLiteral("cash-close"));
    close->setMinimumHeight(44);
    body->addWidget(close);
    // A shared pointer of its own for the report button's handler: it keeps this session alive and
    // makes the report open for the session shown here. The other three handlers ask the state for
    // the current session when they are clicked.
    const auto session = metrics.session;
    connect(supply, &QPushButton::clicked, this,
            [this] { startDetached(showMovementDialog(CashMovementType::supply), "[CashRegisterScreen]"); });
    connect(withdrawal, &QPushButton::clicked, this,
            [this] { startDetached(showMovementDialog(CashMovementType::withdrawal), "[CashRegisterScreen]"); });
    connect(report, &QPushButton::clicked, this,
            [this, session] { startDetached(showSessionDetail(session), "[CashRegisterScreen]"); });
    connect(close, &QPushButton::clicked, this, [this] { startDetached(showCloseCashDialog(), "[CashRegisterScreen]"); });
    return panel;
}

// Stands in for the attention bar and the workspace while no session is open. The history below it
// is shown either way.
QWidget* CashRegisterScreen::buildNoOpenCash(QWidget* parent)
{
    auto* panel = new CashPanel(parent, 22);
    panel->setObjectName(QStringLiteral("cash-no-session"));
    const bool sideBySide = m_lastLayoutKey & 16;
    auto* holder = new QWidget(panel);
    QBoxLayout* layout = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(holder)) : new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QHBoxLayout();
    texts->addWidget(new IconLabel(MaterialIcon::lockOutline, 32, palette::slate, holder));
    auto* lines = new QVBoxLayout();
    lines->addWidget(makePlainLabel(m_l10n.cashPageNoOpenRegister(), holder, QString::fromLatin1(textRole::title)));
    auto* hint = makePlainLabel(m_l10n.cashPageOpenHint(), holder,
                                QString::fromLatin1(textRole::caption));
    hint->setWordWrap(true);
    lines->addWidget(hint);
    texts->addLayout(lines, 1);
    layout->addLayout(texts, 1);
    auto* open = makeCashButton(m_l10n.openCash(), MaterialIcon::lockOutline, variant::filled, theme::primary,
                                holder, QStringLiteral("cash-open"));
    open->setMinimumHeight(44);
    // In a row the button is centred beside the text at its own size. In a column an empty
    // alignment lets it fill the full width.
    layout->addWidget(open, 0, sideBySide ? Qt::AlignVCenter : Qt::Alignment());
    panel->body()->addWidget(holder);
    connect(open, &QPushButton::clicked, this, [this] { startDetached(showOpenCashDialog(), "[CashRegisterScreen]"); });
    return panel;
}

// Lists the sessions found for the shown day as a table with one grid row each; a session that is
// still open can be among them. With none, a short notice takes the table's place and the function
// returns early.
QWidget* CashRegisterScreen::buildHistory(const QList<CashSessionMetrics>& history, QWidget* parent)
{
    const auto format = AppCurrency::formatOf(m_state);
    auto* panel = new CashPanel(parent);
    panel->setObjectName(QStringLiteral("cash-history"));
    auto* heading = new QHBoxLayout();
    heading->addWidget(makeSectionLabel(MaterialIcon::receiptLong, m_l10n.cashPageDaySessions(), panel), 1);
    heading->addWidget(makePlainLabel(cashRegisterDay(m_shownDay), panel, QString::fromLatin1(textRole::caption)));
    panel->body()->addLayout(heading);
    if (history.isEmpty()) {
        panel->body()->addWidget(makeQuietEmpty(m_l10n.cashPageNoSessionsOnDay(), panel));
        return panel;
    }
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The inner area scrolls sideways only, for a table wider than the panel. Up and down is left
    // to the page, which is why the minimum height set at the end has to show all rows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* table = new QWidget(scroll);
    table->setObjectName(QStringLiteral("cash-history-table"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    // The columns are matched by position to the cells placed below, 0 to 6, so a new one means
    // renumbering those and the range of right-aligned columns. The last heading stands above the
    // detail buttons.
    const QStringList headers = {m_l10n.uiStatus(), m_l10n.cashPageOpeningColumn(), m_l10n.cashPageClosingColumn(),
                                 m_l10n.orders(), m_l10n.uiRecebido(), m_l10n.cashPageFinalAmount(),
                                 QString()};
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = makePlainLabel(headers[c], table, QString::fromLatin1(textRole::caption));
        h->setAlignment(c >= 3 && c <= 5 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(h, 0, c);
    }
    // Row 0 holds the headings.
    int r = 1;
    for (const auto& metrics : history) {
        const auto& s = *metrics.session;
        // A missing closing time is what marks a session as open. The final amount is checked
        // separately, so a row can show a closing time and still have a dash there.
        const bool open = !s.closedAt;
        auto* pill = makeStatusPill(open ? m_l10n.uiAberto() : m_l10n.uiFechado(),
                                    open ? palette::green : palette::slate, table);
        pill->setObjectName(QStringLiteral("cash-history-status-") + s.id);
        grid->addWidget(pill, r, 0, Qt::AlignLeft);
        grid->addWidget(makePlainLabel(cashRegisterHhmm(s.openedAt), table), r, 1);
        grid->addWidget(makePlainLabel(s.closedAt ? cashRegisterHhmm(*s.closedAt) : QStringLiteral("-"), table), r, 2);
        auto* count = makePlainLabel(QString::number(metrics.ordersCount), table);
        count->setObjectName(QStringLiteral("cash-history-orders-") + s.id);
        auto* received = makePlainLabel(format.format(metrics.receivedTotal), table);
        received->setObjectName(QStringLiteral("cash-history-received-") + s.id);
        auto* closing = makePlainLabel(s.closingAmount ? format.format(*s.closingAmount) : QStringLiteral("-"), table);
        closing->setObjectName(QStringLiteral("cash-history-final-") + s.id);
        for (auto* l : {count, received, closing})
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(count, r, 3);
        grid->addWidget(received, r, 4);
        grid->addWidget(closing, r, 5);
        auto* detail = registerIconButton(MaterialIcon::visibility, m_l10n.orderMenuViewDetails(),
                                          QStringLiteral("cash-history-detail-") + s.id, table);
        grid->addWidget(detail, r, 6);
        // Copied for the handler, because metrics is a reference into a list that the next rebuild
        // replaces, while the dialog may still be open.
        const auto session = metrics.session;
        connect(detail, &QToolButton::clicked, this,
                [this, session] { startDetached(showSessionDetail(session), "[CashRegisterScreen]"); });
        ++r;
    }
    // The spare width goes to the closing-time column, which keeps the three amount columns
    // together at the right.
    grid->setColumnStretch(2, 1);
    scroll->setWidget(table);
    // Has to come after the rows are added, as the size hint is worked out from them.
    scroll->setMinimumHeight(table->sizeHint().height() + 4);
    panel->body()->addWidget(scroll);
    return panel;
}

// Waits for the opening sheet and rebuilds if a session was opened; cancelling leaves the page as
// it is.
QCoro::Task<> CashRegisterScreen::showOpenCashDialog()
{
    QPointer<CashRegisterScreen> self(this);
    const bool opened = co_await showOpenCashSheet(m_state, m_l10n, this);
    // The screen can be destroyed while the sheet is open. self is tested first because rebuild
    // would otherwise run on a dead object.
    if (self && opened)
        rebuild();
}

// Gathers what the closing sheet needs and rebuilds once it reports the session closed. Both close
// buttons lead here. With no session open by the time of the click it does nothing.
QCoro::Task<> CashRegisterScreen::showCloseCashDialog()
{
    QPointer<CashRegisterScreen> self(this);
    const auto session = m_state.currentCashSession();
    if (!session)
        co_return;
    // Worked out anew from the state and not taken from m_figures, so an order that came in since
    // the last rebuild is counted.
    const auto metrics = openCashSessionMetrics(session, m_state.orderHistory());
    CloseCashSheet::Args args;
    args.sessionId = session->id;
    args.fallbackCashAmount = metrics.receivedTotal;
    args.initialOrders = metrics.orders;
    // value gives an empty result for an order without items, so every order passed to the sheet
    // has an entry.
    for (const auto& order : metrics.orders)
        args.initialItems.insert(order->id, metrics.items.value(order->id));
    // These totals come from the same metrics as the orders above, so the sheet starts with
    // figures that fit its list.
    args.precomputedPayments = metrics.totalsByMethod;
    args.precomputedSessionTotal = metrics.receivedTotal;
    // A named task: the arguments' temporaries inside a co_await expression are destroyed twice by this compiler.
    auto closing = showCloseCashSheet(m_state, m_l10n, m_services, std::move(args), this);
    const bool closed = co_await closing;
    if (self && closed)
        rebuild();
}

// Asks for an amount and a note, checks them and records a supply or a withdrawal. After each wait
// on a dialog it tests self before using the screen again, and returns without saving if the
// operator backs out.
QCoro::Task<> CashRegisterScreen::showMovementDialog(CashMovementType type)
{
    QPointer<CashRegisterScreen> self(this);
    // Fetched once, before the dialog: the movement is booked on the session that was open at the
    // click.
    const auto session = m_state.currentCashSession();
    if (!session)
        co_return;
    const auto input = co_await askCashMovement(m_state, m_l10n, type, this);
    if (!self || !input)
        co_return;
    const double amount = parseCurrencyInput(input->amountText);
    // Zero and negative amounts end here with a message and nothing is saved. The operator has to
    // open the dialog again.
    if (amount <= 0) {
        showSnackbar(this, SnackbarRequest(m_l10n.cashPageAmountAboveZero(), std::nullopt, {}, 4000)
                               .withTone(SnackbarTone::orange));
        co_return;
    }
    if (type == CashMovementType::withdrawal) {
        // More than the drawer should hold is possible (a sale not recorded) but more often a slip: asked.
        const double expected = openCashSessionMetrics(session, m_state.orderHistory()).expectedCash();
        // Sums of doubles are seldom exact, so a difference of up to half of 0.01 counts as equal.
        // If the drawer should hold 0.7 + 0.1, stored as 0.7999999999999999, taking out 0.80
        // raises no question; with 100.00 expected, 100.01 does.
        if (amount - expected > 0.005) {
            const auto money = AppCurrency::formatOf(m_state);
            auto asking = askToConfirm(this, m_l10n.cashWithdrawalConfirmTitle(),
                                       m_l10n.cashWithdrawalAboveExpected(money.format(amount), money.format(expected)),
                                       m_l10n.cancel(), m_l10n.cashWithdrawalConfirmAction());
            const bool confirmed = co_await asking;
            if (!self || !confirmed)
                co_return;
        }
    }
    // A note of nothing but spaces is stored as no note, so the movement's row shows the time
    // alone.
    const QString trimmed = input->note.trimmed();
    try {
        // A failed save arrives as an exception and goes to the handler below, so the page is
        // rebuilt only after the movement has been stored.
        co_await m_state.addCashMovement(session->id, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
                                         type, amount);
        if (self)
            rebuild();
    } catch (...) {
        // If the screen has gone in the meantime there is nowhere to show the message, and the
        // error ends here.
        const QString text = currentErrorText(std::current_exception());
        if (self)
            showSnackbar(this, SnackbarRequest(m_l10n.cashPageMovementSaveFailed(text))
                                   .withTone(SnackbarTone::red));
    }
}

// Takes the pointer by value on purpose: the copy lives in the coroutine's frame and keeps the
// session alive for as long as the dialog is open, even if a rebuild drops the button that started
// it. Nothing of the screen is used after the wait, so no check is needed.
QCoro::Task<> CashRegisterScreen::showSessionDetail(std::shared_ptr<CashSession> session)
{
    if (!session)
        co_return;
    co_await showCashSessionDetail(m_state, m_l10n, m_services, session, this);
}

// Lets the operator jump to a day with a calendar. The dialog deletes itself on closing, so the
// chosen date is carried out in a shared value and the calendar is not touched after the wait.
QCoro::Task<> CashRegisterScreen::pickDate()
{
    QPointer<CashRegisterScreen> self(this);
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("cash-date-picker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(m_l10n.cashPageChooseDate());
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("cash-date-calendar"));
    setCalendarArrows(calendar);
    const int year = Clock::now().year();
    // From 1 January of last year up to and including 1 January of next year. The arrows in the
    // header have no such limits.
    calendar->setDateRange(QDate(year - 1, 1, 1), QDate(year + 1, 1, 1));
    const QDate shown(m_shownDay.year(), m_shownDay.month(), m_shownDay.day());
    // Arrows may have moved the day outside the range: the picker then opens on the nearest end.
    calendar->setSelectedDate(std::clamp(shown, calendar->minimumDate(), calendar->maximumDate()));
    calendar->setGridVisible(false);
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cash-date-ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(m_l10n.cancel());
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog.data(), &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog.data(), &QDialog::reject);
    // A double-click on a day, or Enter, accepts it without the OK button.
    connect(calendar, &QCalendarWidget::activated, dialog.data(), &QDialog::accept);
    auto picked = std::make_shared<QDate>();
    // Connected before the awaiter is made: Qt calls slots in the order of connection, so the date
    // is stored before anything connected later learns that the dialog has finished. It runs on
    // cancel too, which is why the result is checked below.
    connect(dialog.data(), &QDialog::finished, dialog.data(), [calendar, picked] { *picked = calendar->selectedDate(); });
    dialog->open();
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // A default QDate is invalid, so a dialog destroyed without ever finishing leaves picked
    // invalid and the shown day unchanged.
    if (!self || result != QDialog::Accepted || !picked->isValid())
        co_return;
    // Only the date changes; the hour and minute of the day shown before are kept.
    setShownDay(LocalDateTime::fromParts(picked->year(), picked->month(), picked->day(), m_shownDay.hour(),
                                         m_shownDay.minute()));
}

} // namespace mesavo::ui
