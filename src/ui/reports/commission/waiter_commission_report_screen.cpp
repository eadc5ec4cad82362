/*
 * Shows what each waiter earned in commission over a chosen period, with cards that open into days
 * and a panel of one day's orders. Changes of period, filter or app state reach rebuild() through
 * the scheduler; it takes a report, compares a fingerprint with the last one shown and, if they
 * differ, fills the existing page in place. Cards are matched by a key made from the performance's
 * name and build their details when first opened. Exports, rate edits and the team sheet run as
 * coroutines, and those that touch the screen after a wait first check that it still exists.
 */
#include "reports/commission/waiter_commission_report_screen.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/localization_preferences.h"
#include "models/name_initials.h"
#include "reports/blocks/courier_metric_divider.h"
#include "reports/commission/edit_commission_dialog.h"
#include "reports/commission/waiter_team_sheet.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_export_runner.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "state/app_state.h"
#include "state/payments/order_payment_rules.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>

namespace mesavo::ui {

namespace waiter_commission_detail {

const QColor kWcInk{0x2B, 0x23, 0x20};
const QColor kWcMuted{0x75, 0x75, 0x75};
const QColor kWcBrand{0xB9, 0x4C, 0x2D};

// A name that yields no initial, such as an empty one, gets "?" so that the circle is never blank.
QString wcAvatarText(const QString& name)
{
    const QString letter = nameInitials(name, 1);
    return letter.isEmpty() ? QStringLiteral("?") : letter;
}

QLabel* wcAvatar(const QString& name, QWidget* parent)
{
    auto* label = reportLabel(wcAvatarText(name), 15, 700, kWcBrand, parent);
    label->setFixedSize(38, 38);
    label->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 38 pixels, which makes the square a circle. The text is
    // appended to the label's present sheet, since setStyleSheet() replaces the old one and would
    // drop what reportLabel() had set.
    label->setStyleSheet(label->styleSheet() + QStringLiteral("background: #F6E7E1; border-radius: 19px;"));
    return label;
}

QString wcDay(const LocalDateTime& t)
{
    // Day and month are padded to two digits: 5 March 2024 gives "05/03/2024". The order is fixed
    // and does not follow the chosen language.
    return QStringLiteral("%1/%2/%3").arg(t.day(), 2, 10, QLatin1Char('0')).arg(t.month(), 2, 10, QLatin1Char('0')).arg(t.year());
}

QString wcTime(const LocalDateTime& t)
{
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// A card whose header row opens and closes its content; named by its key.
class ExpandableCard : public QFrame {
public:
    // The callback is stored but not called here: it hears of later changes, not of the state the
    // card starts in.
    ExpandableCard(const QString& key, bool expanded, std::function<void(bool)> toggled, QWidget* parent)
        : QFrame(parent), m_toggled(std::move(toggled))
    {
        setObjectName(key);
        setProperty("expandable", true);
        // The rule is tied to the property because QLabel is itself a QFrame: a plain QFrame rule
        // would also draw the border and background around the labels inside the card.
        setStyleSheet(QStringLiteral("QFrame[expandable=\"true\"] { background: white; border: 1px solid #EFE7E2; border-radius: 14px; }"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_header = new QWidget(this);
        m_header->setObjectName(QStringLiteral("expandable-header"));
        m_header->setCursor(Qt::PointingHandCursor);
        // The header is a plain QWidget without a clicked signal, so the card watches its mouse
        // events through a filter instead of subclassing it.
        m_header->installEventFilter(this);
        column->addWidget(m_header);
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("expandable-content"));
        column->addWidget(m_content);
        m_content->setVisible(expanded);
    }

    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    // Asks for the content's own hidden flag, not isVisible(), which would be false for an open
    // card whenever the screen around it is not shown.
    bool isExpanded() const { return !m_content->isHidden(); }
    // Fills the content when the card first opens (at once when it starts open): a closed card's days and
    // orders cost nothing.
    void setContentBuilder(std::function<void(QWidget*)> build)
    {
        // A builder that has not run yet is replaced, so a closed card that is refilled several
        // times builds only from the last one given.
        m_build = std::move(build);
        if (isExpanded())
            fill();
    }
    // Flips the content and reports the new state. It is used both for clicks on the header and by
    // fillPage(), so the callback also runs for changes made in code.
    void toggle()
    {
        // The content is filled while still hidden, so it appears complete. On later openings
        // fill() finds no builder and does nothing.
        if (m_content->isHidden())
            fill();
        // The argument is read before the change: a hidden content gives true and is shown, a
        // shown one gives false and is hidden.
        m_content->setVisible(m_content->isHidden());
        if (m_toggled)
            m_toggled(isExpanded());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                toggle();
        }
        // The event is passed on, not swallowed, so the header still gets its normal handling.
        return QFrame::eventFilter(watched, event);
    }

private:
    void fill()
    {
        if (!m_build)
            return;
        // The builder is taken out before it runs, so it runs once per setContentBuilder(). The
        // explicit null is needed because a moved-from std::function is not guaranteed to be
        // empty.
        const auto build = std::move(m_build);
        m_build = nullptr;
        build(m_content);
    }

    std::function<void(bool)> m_toggled;
    // The pending builder; empty when none was set or when it has already run.
    std::function<void(QWidget*)> m_build;
    QWidget* m_header;
    QWidget* m_content;
};

// A waiter's or group's card: its header's widgets are filled again by every rebuild that keeps it.
class WaiterMemberCard : public ExpandableCard {
public:
    using ExpandableCard::ExpandableCard;

    QLabel* avatar = nullptr;
    ElidedLabel* name = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* commission = nullptr;
    QLabel* rate = nullptr;
    QMenu* menu = nullptr;
    // Null while the card stands for a group whose rate cannot be edited; fillMemberCard() makes
    // and deletes it.
    QAction* edit = nullptr;
    QAction* pdf = nullptr;
    // A copy of the figures last filled in; the menu actions read its name and member id to find
    // the latest reading.
    reports::WaiterCommissionPerformance performance;
    // Zero means that the card was never filled.
    size_t shown = 0; // the figures its details were built for

    // Empties the details so that they are built again from the card's performance.
    void clearContent()
    {
        // Direct children are enough, since deleting a widget deletes everything below it. The
        // layout goes too, because a widget that still has a layout does not take the new one the
        // builder makes.
        qDeleteAll(content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        delete content()->layout();
    }
};

void wcText(QLabel* label, const QString& text)
{
    // A label whose text has not changed is left alone, so a rebuild touches only the figures that
    // moved.
    if (label->text() != text)
        label->setText(text);
}

QWidget* wcDetailRow(MaterialIcon icon, const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(new IconLabel(icon, 16, kWcMuted, row));
    auto* caption = reportLabel(label, 12, 500, kWcMuted, row);
    // The fixed caption width lines up the values of successive rows; the value takes the
    // remaining space and wraps when it is long.
    caption->setFixedWidth(96);
    layout->addWidget(caption);
    auto* text = reportLabel(value, 12, 600, kWcInk, row);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

// One order of the day: collapsed to its type, number and total; open, its people, commission, items and
// payments.
QWidget* orderDetailCard(const reports::WaiterCommissionOrderDetail& order, const CurrencyFormat& money,
                         const AppLocalizations& l10n, QWidget* parent)
{
    // Starts closed and without a callback, so its open state is not remembered: a panel opened
    // again shows its orders closed. The body is built right here and not through
    // setContentBuilder(), so toggle() only has to show it.
    auto* card = new ExpandableCard(QStringLiteral("waiter-order-") + order.orderId, false, {}, parent);
    auto* head = new QHBoxLayout(card->header());
    head->setContentsMargins(12, 10, 14, 10);
    head->setSpacing(12);
    // Types other than "mesa" and "delivery" fall to the storefront icon; orderTitle() divides
    // them the same way, so the icon and the title agree.
    const MaterialIcon icon = order.orderType == QLatin1String("mesa")       ? MaterialIcon::tableRestaurant
                              : order.orderType == QLatin1String("delivery") ? MaterialIcon::deliveryDining
                                                                             : MaterialIcon::storefront;
    head->addWidget(reportIconSquare(icon, kWcBrand, 36, 20, 0.10, card->header(), 18));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* title = new ElidedLabel(WaiterCommissionReportScreen::orderTitle(order, l10n), card->header());
    // Plain text, because the order's label is part of the title and could otherwise be taken for
    // markup.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("waiter-order-title"));
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; border: none;"));
    texts->addWidget(title);
    auto* subtitle = reportLabel(WaiterCommissionReportScreen::orderSubtitle(order, l10n), 12, 400, kWcMuted, card->header());
    subtitle->setObjectName(QStringLiteral("waiter-order-subtitle"));
    texts->addWidget(subtitle);
    head->addLayout(texts, 1);
    head->addWidget(reportLabel(money.format(order.orderTotal), 14, 800, kWcInk, card->header()));

    auto* body = new QVBoxLayout(card->content());
    body->setContentsMargins(14, 0, 14, 12);
    body->setSpacing(4);
    auto* divider = new QFrame(card->content());
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #EFE7E2; border: none;"));
    body->addWidget(divider);
    body->addWidget(wcDetailRow(MaterialIcon::person, l10n.reportCommissionCreatedBy(),
                              order.openedBy + QStringLiteral(" · ") + wcTime(order.createdAt), card->content()));
    body->addWidget(wcDetailRow(MaterialIcon::checkCircle, l10n.reportCommissionClosedBy(),
                              order.closedBy + QStringLiteral(" · ") + wcTime(order.closedAt), card->content()));
    // Joins rate, amount and, for an estimated commission only, the word for it, so the last
    // separator appears only together with that word.
    body->addWidget(wcDetailRow(MaterialIcon::percent, l10n.reportCommission(),
                              WaiterCommissionReportScreen::rateText(order.commissionPercent) + QStringLiteral(" · ") + money.format(order.commission) +
                                  (order.isEstimated ? QStringLiteral(" · ") + l10n.reportCommissionEstimated() : QString()),
                              card->content()));
    body->addWidget(reportLabel(l10n.reportCommissionOrderItems(), 13, 700, kWcInk, card->content()));
    // A list without entries gets a line saying so, here and for the payments below, so that the
    // heading does not stand over nothing.
    if (order.items.isEmpty())
        body->addWidget(reportLabel(l10n.reportCommissionNoItems(), 12, 400, kWcMuted, card->content()));
    for (const auto& item : order.items) {
        auto* line = new QHBoxLayout();
        auto* quantity = reportLabel(item.quantityLabel, 12, 700, kWcInk, card->content());
        quantity->setStyleSheet(quantity->styleSheet() + QStringLiteral("font-family: monospace;"));
        line->addWidget(quantity);
        line->addWidget(reportLabel(item.name, 12, 400, kWcInk, card->content()), 1);
        line->addWidget(reportLabel(money.format(item.total), 12, 600, kWcInk, card->content()));
        body->addLayout(line);
        // Additions are indented by 24 pixels under their item and written with their quantity, as
        // in "2x " followed by the name.
        for (const auto& addition : item.additions) {
            auto* extra = new QHBoxLayout();
            extra->setContentsMargins(24, 0, 0, 0);
            extra->addWidget(reportLabel(QString::number(addition.quantity) + QStringLiteral("x ") + addition.name, 11, 400,
                                         kWcMuted, card->content()),
                             1);
            extra->addWidget(reportLabel(money.format(addition.total), 11, 400, kWcMuted, card->content()));
            body->addLayout(extra);
        }
    }
    body->addWidget(reportLabel(l10n.uiFormasPagamento(), 13, 700, kWcInk, card->content()));
    if (order.payments.isEmpty())
        body->addWidget(reportLabel(l10n.reportCommissionNoPayments(), 12, 400, kWcMuted, card->content()));
    for (const auto& payment : order.payments) {
        auto* line = new QHBoxLayout();
        line->addWidget(new IconLabel(MaterialIcon::payments, 16, kWcMuted, card->content()));
        line->addWidget(reportLabel(OrderPaymentRules::paymentMethodLabel(payment.method, l10n), 12, 400, kWcInk, card->content()), 1);
        line->addWidget(reportLabel(money.format(payment.amount), 12, 700, kWcInk, card->content()));
        body->addLayout(line);
    }
    return card;
}

} // namespace waiter_commission_detail

using namespace waiter_commission_detail;

// Starts on today's period. The first rebuild() is called directly and not through the scheduler,
// so the page already exists when the constructor returns; later ones come through the scheduler's
// callback.
WaiterCommissionReportScreen::WaiterCommissionReportScreen(AppState& state, const AppLocalizations& l10n,
                                                           ReportExportsFactory exports, std::shared_ptr<LanHostPort> lanHost,
                                                           QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_exports(std::move(exports)), m_lanHost(std::move(lanHost)),
      m_period(reports::DateRange::today()), m_root(new QVBoxLayout(this)),
      m_scheduler(new ReportRebuildScheduler(state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("waiter-commission-screen"), m_root);
    rebuild();
}

void WaiterCommissionReportScreen::setPeriod(const reports::DateRange& period)
{
    // Only the value is stored here. The report, the selector and the cards follow when the
    // scheduled rebuild() reads it.
    m_period = period;
    m_scheduler->schedule();
}

void WaiterCommissionReportScreen::selectMember(std::optional<QString> memberId)
{
    // No id means all waiters. The filter box calls this with the id kept as item data, not with
    // the name shown.
    m_selectedMember = std::move(memberId);
    m_scheduler->schedule();
}

void WaiterCommissionReportScreen::setExpanded(const QString& key, bool expanded)
{
    // Keys carry the "waiter-member-" prefix of the cards. No rebuild is scheduled: a card that
    // was clicked has already changed, and for any other caller the next fillPage() brings the
    // card into line. Since the open keys are part of the fingerprint, that rebuild is not
    // skipped.
    if (expanded)
        m_expanded.insert(key);
    else
        m_expanded.remove(key);
}

bool WaiterCommissionReportScreen::offersCommissionEdit(const reports::WaiterCommissionPerformance& performance)
{
    // A member id is enough whatever the name. Without one, only the two exact group names are
    // refused, so a performance known by name alone can still be given a rate.
    if (performance.memberId)
        return true;
    return performance.name != QLatin1String("Pedidos do servidor") && performance.name != QLatin1String("Sem identificacao");
}

// For display only. Card keys, lookups and updates go on using performance.name, so they do not
// change with the language. A member with an id keeps their own name even if it equals a group's.
QString WaiterCommissionReportScreen::shownName(const reports::WaiterCommissionPerformance& performance,
                                                const AppLocalizations& l10n)
{
    // The engine names the two groups of no waiter in Portuguese; on screen they take the chosen language.
    if (!performance.memberId && performance.name == QLatin1String("Pedidos do servidor"))
        return l10n.reportCommissionServerOrders();
    if (!performance.memberId && performance.name == QLatin1String("Sem identificacao"))
        return l10n.reportCommissionUnidentified();
    return performance.name;
}

QString WaiterCommissionReportScreen::rateText(double rate)
{
    // The separator comes from the user's preferences, whereas the edit dialog fills its field
    // with a comma in all cases.
    return formatPercent(rate, 2, LocalizationPreferences::decimalSeparator());
}

QString WaiterCommissionReportScreen::orderTitle(const reports::WaiterCommissionOrderDetail& order,
                                                 const AppLocalizations& l10n)
{
    QString title = order.orderType == QLatin1String("mesa")       ? l10n.table()
                    : order.orderType == QLatin1String("delivery") ? l10n.delivery()
                                                                   : l10n.counter();
    // The label is trimmed before the test, so one made only of spaces adds nothing and the title
    // is just the type. With the label " 12 " the title is the type, one space and "12".
    const QString label = order.label.trimmed();
    if (!label.isEmpty())
        title += u' ' + label;
    return title;
}

QString WaiterCommissionReportScreen::orderSubtitle(const reports::WaiterCommissionOrderDetail& order,
                                                    const AppLocalizations& l10n)
{
    // An order without a number shows its closing time alone. Numbers are padded to three digits
    // and never cut: 7 becomes "007" and 1234 stays "1234".
    if (!order.orderNumber)
        return wcTime(order.closedAt);
    return l10n.reportOrderNumberAt(QStringLiteral("%1").arg(*order.orderNumber, 3, 10, QLatin1Char('0')), wcTime(order.closedAt));
}

reports::WaiterCommissionReportPtr WaiterCommissionReportScreen::shownReport() const
{
    // The report is asked for all members and narrowed afterwards, so the filter does not change
    // what the manager is asked for.
    auto report = m_state.reportsManager().getWaiterCommissionReport(m_period, m_state.waiterCommissionMembers());
    if (!m_selectedMember)
        return report;
    // The filtered copy is a new report, so the one the manager returned is not altered. Its
    // totals then cover the chosen waiter alone. Groups without a member id never match, and if
    // nothing matches, the list stays empty and the page shows its empty note.
    auto filtered = std::make_shared<reports::WaiterCommissionReport>();
    filtered->range = report->range;
    for (const auto& performance : report->performances)
        if (performance.memberId && *performance.memberId == *m_selectedMember)
            filtered->performances.append(performance);
    return filtered;
}

// Runs on each scheduled refresh, so the common case of nothing new has to be cheap: everything
// the page shows is reduced to one fingerprint, and the widgets are touched only when it differs
// from the last one.
void WaiterCommissionReportScreen::rebuild()
{
    const auto report = shownReport();
    const auto money = AppCurrency::formatOf(m_state);
    ReportFingerprint shown;
    // The formatted sample stands for the currency settings: a different symbol or separator gives
    // a different text and so a different fingerprint.
    shown.add(m_period).add(m_selectedMember).add(money.format(1234.5));
    size_t open = 0; // the open cards, in any order
    // XOR gives the same result in any order, which matters because a hash set has no fixed order:
    // 5 ^ 9 and 9 ^ 5 are both 12. With no open card the value is 0.
    for (const auto& key : m_expanded)
        open ^= qHash(key);
    shown.add(qint64(open));
    // The team counts as well as the figures, since the filter box lists members who may have no
    // orders in the period.
    for (const auto& member : m_state.waiterCommissionMembers())
        shown.add(member.id).add(member.name);
    for (const auto& performance : report->performances)
        shown.add(qint64(performanceFingerprint(performance)));
    // The day panels and the member actions read the latest report when they open.
    m_report = report;
    // The report is stored before this return on purpose: the fingerprint covers figures, not
    // single orders, so an equal one can still come with newer order details.
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    // The page is built once; every rebuild fills it in place.
    if (!m_content) {
        // Texts that buildPage() takes from m_l10n are set this one time; fillPage() does not
        // write them again.
        m_content = buildPage();
        m_root->addWidget(m_content);
    }
    fillPage(*report);
}

// Reduces to one number the figures a card and its day rows show. The orders inside a day are left
// out, so a change that keeps all counts and sums does not rebuild the card; the day panel looks
// up the latest orders itself.
size_t WaiterCommissionReportScreen::performanceFingerprint(const reports::WaiterCommissionPerformance& performance)
{
    ReportFingerprint shown;
    shown.add(performance.memberId).add(performance.name).add(performance.commissionPercent).add(performance.ordersCount)
        .add(performance.revenue).add(performance.commission).add(performance.hasEstimatedCommission);
    for (auto it = performance.closedByCounts.begin(); it != performance.closedByCounts.end(); ++it)
        shown.add(it->first).add(it->second);
    // The days are included one by one, because a shift between two days can leave the overall
    // sums as they were.
    for (const auto& [day, total] : performance.dailyTotals)
        shown.add(day).add(total.ordersCount).add(total.revenue).add(total.commission).add(total.hasEstimatedCommission);
    return shown.value();
}

QWidget* WaiterCommissionReportScreen::buildPage()
{
    auto* page = new QWidget(this);
    // One sheet for the page: a sheet of its own on each of a month's day cards costs a parse each.
    page->setStyleSheet(QStringLiteral("QPushButton[dayCard=\"true\"] { background: #FAF6F3; border: none; border-radius: 10px; "
                                       "text-align: left; min-height: 52px; padding: 0px; }"
                                       "QPushButton[dayCard=\"true\"]:hover { background: #F4EDE9; }"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Passed by address for reportTopBar() to fill in; the two buttons below are added to the row
    // it hands back.
    QHBoxLayout* actions = nullptr;
    column->addWidget(reportTopBar(m_l10n.reportCommissionTitle(), m_l10n.reportCommissionSubtitle(), page,
                                   &actions));
    auto* team = new QToolButton(page);
    team->setObjectName(QStringLiteral("commission-team"));
    team->setProperty(variant::property, variant::icon);
    team->setToolTip(m_l10n.reportCommissionTeam());
    team->setIcon(makeIcon(MaterialIcon::manageAccounts, theme::onSurface, 22));
    team->setIconSize(QSize(22, 22));
    QPointer<WaiterCommissionReportScreen> self(this);
    connect(team, &QToolButton::clicked, this, [self] {
        if (self)
            startDetached(self->editTeam(), "commission team sheet");
    });
    actions->addWidget(team);
    m_parts.pdf = new QToolButton(page);
    m_parts.pdf->setObjectName(QStringLiteral("commission-pdf"));
    m_parts.pdf->setProperty(variant::property, variant::icon);
    m_parts.pdf->setToolTip(m_l10n.reportGeneratePdf());
    m_parts.pdf->setIcon(makeIcon(MaterialIcon::pictureAsPdf, theme::onSurface, 22));
    m_parts.pdf->setIconSize(QSize(22, 22));
    connect(m_parts.pdf, &QToolButton::clicked, this, [self] {
        if (self)
            startDetached(self->exportWholeReport(), "commission export");
    });
    actions->addWidget(m_parts.pdf);

    const ReportScrollBody scrolled = reportScrollBody(page, QStringLiteral("commission-body"));
    auto* scroll = scrolled.scroll;
    auto* body = scrolled.body;
    auto* list = scrolled.list;
    scroll->setObjectName(QStringLiteral("commission-scroll"));
    m_parts.selector = new PeriodSelector(m_l10n, m_period, body);
    connect(m_parts.selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    list->addWidget(m_parts.selector);

    auto* filterRow = new QHBoxLayout();
    filterRow->addWidget(reportLabel(m_l10n.uiGarcom(), 13, 600, kWcInk, body));
    auto* filter = new QComboBox(body);
    filter->setObjectName(QStringLiteral("commission-member-filter"));
    // activated is sent for a choice by the user, not for an index set in code, so fillPage() can
    // move the selection without starting another rebuild.
    connect(filter, &QComboBox::activated, this, [this, filter](int index) {
        const QVariant id = filter->itemData(index);
        // The entry for all waiters carries an invalid QVariant, which becomes "no member" here;
        // the other entries carry the member's id.
        selectMember(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
    });
    filterRow->addWidget(filter, 1);
    list->addLayout(filterRow);
    m_parts.filter = filter;

    // The totals and the heading are kept because fillPage() finds its insertion places relative
    // to them, not by fixed numbers.
    m_parts.totals = buildTotals(body);
    list->addWidget(m_parts.totals);
    m_parts.heading = reportLabel(m_l10n.reportCommissionByWaiter(), 17, 700, kWcInk, body);
    list->addWidget(m_parts.heading);
    // The stretch stays last and takes the spare height, so a short list sits at the top. Cards
    // are inserted before it by index.
    list->addStretch();
    m_parts.list = list;
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return page;
}

// Brings the existing widgets in line with the report. The notes are added or removed before the
// cards, since they shift the index at which the cards begin.
void WaiterCommissionReportScreen::fillPage(const reports::WaiterCommissionReport& report)
{
    const auto money = AppCurrency::formatOf(m_state);
    auto* list = m_parts.list;
    auto* body = list->parentWidget();
    m_parts.selector->setPeriod(m_period);
    // With nothing in the list there is nothing to export, so the button is off.
    m_parts.pdf->setEnabled(!report.performances.isEmpty());

    // The filter's members, again only when the team changed.
    auto* filter = m_parts.filter;
    const auto members = m_state.waiterCommissionMembers();
    // The box has one entry more than the team, the one for all waiters: three members make four
    // entries, and member i is at i + 1. On the first fill the box is empty, so the counts differ
    // even for an empty team and the entry for all is added.
    bool sameTeam = filter->count() == members.size() + 1;
    for (int i = 0; sameTeam && i < members.size(); ++i)
        sameTeam = filter->itemData(i + 1).toString() == members[i].id && filter->itemText(i + 1) == members[i].name;
    if (!sameTeam) {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // steps from being signalled as selections.
        QSignalBlocker block(filter);
        filter->clear();
        filter->addItem(m_l10n.reportCommissionAllWaiters(), QVariant());
        for (const auto& member : members)
            filter->addItem(member.name, member.id);
    }
    const int selectedIndex = m_selectedMember ? filter->findData(*m_selectedMember) : 0;
    if (filter->currentIndex() != std::max(0, selectedIndex)) {
        QSignalBlocker block(filter);
        filter->setCurrentIndex(std::max(0, selectedIndex));
    }

    // The sums are those of the report passed in, so with a waiter selected they cover that waiter
    // alone.
    m_parts.revenue->setFullText(money.format(report.revenue()));
    m_parts.commission->setFullText(money.format(report.commission()));
    m_parts.orders->setFullText(QString::number(report.ordersCount()));

    if (!report.hasEstimatedCommission()) {
        // Deleting the note also takes it out of the layout. The pointer is reset because it is
        // what tells the next fill whether a note exists.
        delete m_parts.estimated;
        m_parts.estimated = nullptr;
    } else if (!m_parts.estimated) {
        auto* note = new QFrame(body);
        note->setObjectName(QStringLiteral("commission-estimated-note"));
        note->setStyleSheet(QStringLiteral("QFrame#commission-estimated-note { background: #FFF4E5; border-radius: 10px; }"));
        auto* noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(12, 10, 12, 10);
        noteRow->addWidget(new IconLabel(MaterialIcon::info, 18, QColor(0xB8, 0x79, 0x11), note));
        auto* text = reportLabel(m_l10n.reportCommissionEstimatedNote(), 12, 500,
                                 kWcInk, note);
        text->setWordWrap(true);
        noteRow->addWidget(text, 1);
        // Placed right after the totals by looking up their index, which pushes the heading and
        // the cards down by one.
        list->insertWidget(list->indexOf(m_parts.totals) + 1, note);
        m_parts.estimated = note;
    }

    if (!report.performances.isEmpty()) {
        delete m_parts.empty;
        m_parts.empty = nullptr;
    } else if (!m_parts.empty) {
        m_parts.empty = reportLabel(m_l10n.reportNoClosedOrdersInPeriod(), 14, 400, kWcMuted, body);
        m_parts.empty->setObjectName(QStringLiteral("commission-empty"));
        m_parts.empty->setAlignment(Qt::AlignCenter);
        list->insertWidget(list->indexOf(m_parts.heading) + 1, m_parts.empty);
    }

    // One card per performance, by its key: a card in place takes the new figures and moves to its new
    // place; only performances that came or went make or remove cards.
    QList<QWidget*> kept;
    // With the heading at index 3, the first card belongs at 4. The index is computed on every
    // fill because the estimated note above may have come or gone.
    const int first = list->indexOf(m_parts.heading) + 1 + (m_parts.empty ? 1 : 0);
    for (int i = 0; i < report.performances.size(); ++i) {
        const auto& performance = report.performances[i];
        // Built from the stored name, not the translated one. It is also the key under which
        // m_expanded remembers that the card is open.
        const QString key = QStringLiteral("waiter-member-") + performance.name;
        WaiterMemberCard* card = nullptr;
        // A matched card is taken out of the old list, so two performances with the same name
        // cannot end up sharing one card, and what is left after the loop are the cards without a
        // performance.
        for (int j = 0; j < m_parts.cards.size() && !card; ++j)
            if (m_parts.cards[j]->objectName() == key)
                card = static_cast<WaiterMemberCard*>(m_parts.cards.takeAt(j));
        if (!card)
            card = static_cast<WaiterMemberCard*>(buildMemberCard(key, body));
        // Filled before the open state is adjusted, so a card that opens now builds its details
        // from the new figures and not from the old ones.
        fillMemberCard(card, performance, money);
        // Cards opened or closed through setExpanded follow it.
        if (card->isExpanded() != m_expanded.contains(key))
            card->toggle();
        // Moves only what is out of place. If A, B, C stand at 4, 5, 6 and the report wants B, A,
        // C, then B moves to 4, which leaves A at 5 and C at 6 with nothing more to do. A new card
        // has index -1 and so is always inserted.
        if (list->indexOf(card) != first + i) {
            list->removeWidget(card);
            list->insertWidget(first + i, card);
        }
        kept.append(card);
    }
    // Cards still in the old list have no performance in this report and are deleted; kept holds
    // the others in the report's order.
    qDeleteAll(m_parts.cards);
    m_parts.cards = std::move(kept);
}

reports::WaiterCommissionPerformance
WaiterCommissionReportScreen::latestPerformance(const reports::WaiterCommissionPerformance& shown) const
{
    // Name and member id must both match. If the performance has left the report, for instance
    // after a change of period, the caller gets back the one it passed in, so there is always
    // something to act on.
    if (m_report)
        for (const auto& performance : m_report->performances)
            if (performance.name == shown.name && performance.memberId == shown.memberId)
                return performance;
    return shown;
}

QWidget* WaiterCommissionReportScreen::buildTotals(QWidget* parent)
{
    auto* card = reportPanel(parent, 16, 14);
    card->setObjectName(QStringLiteral("reportPanel"));
    auto* wrapper = new QWidget(parent);
    wrapper->setObjectName(QStringLiteral("commission-totals"));
    auto* outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // Makes one column of caption and value and writes the value label through the pointer into
    // m_parts. The labels stay empty until fillPage() sets the sums.
    const auto total = [&](const QString& id, const QString& label, ElidedLabel** value) {
        auto* box = new QWidget(card);
        box->setObjectName(QStringLiteral("commission-total-") + id);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* caption = reportLabel(label.toUpper(), 11, 600, kWcMuted, box);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        auto* valueLabel = new ElidedLabel(QString(), box);
        valueLabel->setObjectName(QStringLiteral("commission-total-value"));
        valueLabel->setAlignment(Qt::AlignCenter);
        valueLabel->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800; color: #2B2320; border: none;"));
        column->addWidget(valueLabel);
        *value = valueLabel;
        return box;
    };
    // Equal stretch gives the three figures the same width, whatever the length of their numbers.
    row->addWidget(total(QStringLiteral("revenue"), m_l10n.billing(), &m_parts.revenue), 1);
    row->addWidget(new reports::courier::MetricDivider(card));
    row->addWidget(total(QStringLiteral("commission"), m_l10n.reportCommission(), &m_parts.commission), 1);
    row->addWidget(new reports::courier::MetricDivider(card));
    row->addWidget(total(QStringLiteral("orders"), m_l10n.orders(), &m_parts.orders), 1);
    // The cast relies on reportPanel() giving its panel a QVBoxLayout.
    static_cast<QVBoxLayout*>(card->layout())->addLayout(row);
    return wrapper;
}

// Builds the frame of a card only: header labels are created empty and the edit action is missing.
// fillMemberCard() must follow, and it also supplies the details for a card that starts open.
QWidget* WaiterCommissionReportScreen::buildMemberCard(const QString& key, QWidget* parent)
{
    // The callback keeps m_expanded in step with clicks, so a card that is deleted and made again
    // later opens as it was left.
    auto* card = new WaiterMemberCard(key, m_expanded.contains(key), [this, key](bool open) { setExpanded(key, open); }, parent);
    auto* head = new QHBoxLayout(card->header());
    head->setContentsMargins(12, 10, 8, 10);
    head->setSpacing(12);
    card->avatar = wcAvatar(QString(), card->header());
    head->addWidget(card->avatar);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    card->name = new ElidedLabel(QString(), card->header());
    card->name->setTextFormat(Qt::PlainText);
    card->name->setObjectName(QStringLiteral("waiter-member-name"));
    card->name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; border: none;"));
    texts->addWidget(card->name);
    card->subtitle = reportLabel(QString(), 12, 400, kWcMuted, card->header());
    card->subtitle->setObjectName(QStringLiteral("waiter-member-subtitle"));
    texts->addWidget(card->subtitle);
    head->addLayout(texts, 1);
    auto* figures = new QVBoxLayout();
    figures->setSpacing(1);
    card->commission = reportLabel(QString(), 15, 800, kWcBrand, card->header());
    card->commission->setObjectName(QStringLiteral("waiter-member-commission"));
    card->commission->setAlignment(Qt::AlignRight);
    figures->addWidget(card->commission);
    card->rate = reportLabel(QString(), 12, 500, kWcMuted, card->header());
    card->rate->setObjectName(QStringLiteral("waiter-member-rate"));
    card->rate->setAlignment(Qt::AlignRight);
    figures->addWidget(card->rate);
    head->addLayout(figures);

    auto* menuButton = new QToolButton(card->header());
    // Cuts off the 14 characters of the prefix: "waiter-member-Ana" gives "waiter-menu-Ana".
    menuButton->setObjectName(QStringLiteral("waiter-menu-") + key.mid(int(qstrlen("waiter-member-"))));
    menuButton->setProperty(variant::property, variant::icon);
    menuButton->setToolTip(m_l10n.reportCommissionWaiterActions());
    menuButton->setIcon(makeIcon(MaterialIcon::moreVert, theme::onSurface, 20));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    // The dots say it is a menu; the style's arrow beside them would only crowd the figures.
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    card->menu = new QMenu(menuButton);
    card->menu->setObjectName(QStringLiteral("waiter-menu"));
    QPointer<WaiterCommissionReportScreen> self(this);
    // fillPage() can delete the card while the screen lives on, so the action checks both. The
    // performance is read from the card at the moment of the click, not captured when the menu was
    // made.
    QPointer<WaiterMemberCard> guard(card);
    card->pdf = card->menu->addAction(m_l10n.reportCommissionWaiterPdf());
    card->pdf->setObjectName(QStringLiteral("pdf"));
    connect(card->pdf, &QAction::triggered, this, [self, guard] {
        if (self && guard)
            startDetached(self->handleMemberAction(QStringLiteral("pdf"), self->latestPerformance(guard->performance)),
                          "commission member export");
    });
    menuButton->setMenu(card->menu);
    head->addWidget(menuButton);
    return card;
}

void WaiterCommissionReportScreen::fillMemberCard(QWidget* widget, const reports::WaiterCommissionPerformance& performance,
                                                  const CurrencyFormat& money)
{
    auto* card = static_cast<WaiterMemberCard*>(widget);
    // An equal fingerprint means that this card already shows these figures, so it is left alone,
    // including its open details and the days in them.
    const size_t figures = performanceFingerprint(performance);
    const bool first = card->shown == 0;
    if (!first && card->shown == figures)
        return;
    card->shown = figures;
    card->performance = performance;
    wcText(card->avatar, wcAvatarText(performance.name));
    const QString name = shownName(performance, m_l10n);
    if (card->name->fullText() != name)
        card->name->setFullText(name);
    wcText(card->subtitle, m_l10n.cashPageOrdersCount(performance.ordersCount) + QStringLiteral(" · ") + money.format(performance.revenue));
    wcText(card->commission, money.format(performance.commission));
    wcText(card->rate, rateText(performance.commissionPercent));

    // The server's orders and the unidentified ones name no waiter: a rate there would enrol a phantom member.
    if (!offersCommissionEdit(performance)) {
        // Deleting the action removes it from the menu, and the null pointer lets a later fill
        // create it again.
        delete card->edit;
        card->edit = nullptr;
    } else if (!card->edit) {
        card->edit = new QAction(m_l10n.reportCommissionEdit(), card->menu);
        card->edit->setObjectName(QStringLiteral("edit_commission"));
        // Inserted before the PDF action, so editing stands first in the menu even when it is
        // added to a card that already exists.
        card->menu->insertAction(card->pdf, card->edit);
        QPointer<WaiterCommissionReportScreen> self(this);
        QPointer<WaiterMemberCard> guard(card);
        connect(card->edit, &QAction::triggered, this, [self, guard] {
            if (self && guard)
                startDetached(self->handleMemberAction(QStringLiteral("edit_commission"), self->latestPerformance(guard->performance)),
                              "commission edit");
        });
    }

    // The details follow the new figures: built again at once on an open card, when it next opens otherwise.
    if (!first)
        card->clearContent();
    // The performance is captured by value because a closed card may run this long after the
    // report it came from has been replaced.
    card->setContentBuilder([this, performance](QWidget* content) {
        auto* body = new QVBoxLayout(content);
        body->setContentsMargins(14, 0, 14, 12);
        body->setSpacing(8);
        auto* rateRow = new QHBoxLayout();
        rateRow->addWidget(reportLabel(m_l10n.uiPercentage(), 12, 600, kWcMuted, content), 1);
        auto* rateValue = reportLabel(rateText(performance.commissionPercent), 12, 700, kWcInk, content);
        rateValue->setObjectName(QStringLiteral("waiter-member-percent"));
        rateRow->addWidget(rateValue);
        body->addLayout(rateRow);
        QStringList closers;
        // Lists who closed the orders with their counts, joined as in "Ana: 3 | Bruno: 2".
        for (auto it = performance.closedByCounts.begin(); it != performance.closedByCounts.end(); ++it)
            closers.append(it->first + QStringLiteral(": ") + QString::number(it->second));
        body->addWidget(reportLabel(m_l10n.reportCommissionClosedByMany(), 12, 600, kWcMuted, content));
        auto* closedBy = reportLabel(closers.join(QStringLiteral(" | ")), 12, 500, kWcInk, content);
        closedBy->setObjectName(QStringLiteral("waiter-member-closers"));
        closedBy->setWordWrap(true);
        body->addWidget(closedBy);
        for (const auto& [dayStart, total] : performance.dailyTotalsByDate())
            body->addWidget(buildDayCard(performance, dayStart, total, content));
    });
}

// One row of an open waiter card: the day, its count of orders, revenue and commission. The whole
// row is a button that opens that day's orders.
QWidget* WaiterCommissionReportScreen::buildDayCard(const reports::WaiterCommissionPerformance& performance,
                                                    const LocalDateTime& dayStart,
                                                    const reports::WaiterCommissionDailyTotal& total, QWidget* parent)
{
    const auto money = AppCurrency::formatOf(m_state);
    auto* card = new QPushButton(parent);
    card->setObjectName(QStringLiteral("waiter-day-orders-") + performance.name + u'-' + dayStart.toIsoString());
    card->setCursor(Qt::PointingHandCursor);
    card->setProperty("dayCard", true); // styled once by the page
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new IconLabel(MaterialIcon::calendarToday, 18, kWcBrand, card));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(reportLabel(wcDay(dayStart), 13, 600, kWcInk, card));
    auto* count = reportLabel(m_l10n.cashPageOrdersCount(total.ordersCount) +
                                  (total.hasEstimatedCommission ? QStringLiteral(" · ") + m_l10n.reportCommissionEstimated() : QString()),
                              11, 400, kWcMuted, card);
    count->setObjectName(QStringLiteral("waiter-day-count"));
    texts->addWidget(count);
    row->addLayout(texts, 1);
    auto* figures = new QVBoxLayout();
    figures->setSpacing(0);
    auto* revenue = reportLabel(money.format(total.revenue), 13, 700, kWcInk, card);
    revenue->setAlignment(Qt::AlignRight);
    figures->addWidget(revenue);
    auto* commission = reportLabel(money.format(total.commission), 11, 400, kWcMuted, card);
    commission->setAlignment(Qt::AlignRight);
    figures->addWidget(commission);
    row->addLayout(figures);
    row->addWidget(new IconLabel(MaterialIcon::chevronRight, 18, kWcMuted, card));
    // A QPushButton takes its size from its own text and icon, not from a layout placed inside it.
    // This one has neither, so its height is given here.
    card->setMinimumHeight(52);
    // Both arguments are references that need not outlive this call, while the click comes later,
    // so the handler works on copies.
    const auto performanceCopy = performance;
    const auto totalCopy = total;
    connect(card, &QPushButton::clicked, this, [this, performanceCopy, dayStart, totalCopy] {
        // The card may stand for an earlier reading with the same figures: the orders come from the latest.
        const auto latest = latestPerformance(performanceCopy);
        // Finds the clicked day in the latest reading; if that day is gone, the call below falls
        // back to the copies made with the card. The void cast drops the returned sheet, so that
        // both ways out of the lambda return nothing.
        for (const auto& [day, dayTotal] : latest.dailyTotals)
            if (day == dayStart)
                return void(showOrdersPanel(latest, dayStart, dayTotal));
        showOrdersPanel(performanceCopy, dayStart, totalCopy);
    });
    return card;
}

// Shows one day's orders in a bottom sheet. The sheet holds a picture of the moment it was opened:
// a later rebuild() of the page does not reach into it.
BottomSheet* WaiterCommissionReportScreen::showOrdersPanel(const reports::WaiterCommissionPerformance& performance,
                                                           const LocalDateTime& dayStart,
                                                           const reports::WaiterCommissionDailyTotal& total)
{
    const auto money = AppCurrency::formatOf(m_state);
    auto orders = total.orders.list();
    // Sorts a local copy, oldest closing first, so the list held by the report keeps its order.
    // Being stable, the sort leaves orders closed at the same moment as they were.
    std::stable_sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) { return a->closedAt < b->closedAt; });
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("waiter-orders-panel"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(8);
    auto* title = reportLabel(shownName(performance, m_l10n), 18, 700, kWcInk, content);
    title->setObjectName(QStringLiteral("waiter-orders-title"));
    column->addWidget(title);
    // Count and revenue come from the day's total, not from the list, so the line still shows them
    // when there are no detailed orders below.
    auto* line = reportLabel(wcDay(dayStart) + QStringLiteral(" · ") + m_l10n.cashPageOrdersCount(total.ordersCount) +
                                 QStringLiteral(" · ") + money.format(total.revenue),
                             12, 400, kWcMuted, content);
    line->setObjectName(QStringLiteral("waiter-orders-line"));
    column->addWidget(line);
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    if (orders.isEmpty()) {
        auto* empty = reportLabel(m_l10n.reportCommissionNoDetailedOrders(), 13, 400, kWcMuted, list);
        empty->setObjectName(QStringLiteral("waiter-orders-empty"));
        empty->setAlignment(Qt::AlignCenter);
        rows->addWidget(empty);
    }
    // The cards copy what they need into labels while they are built, so they do not depend on the
    // local list once this function returns.
    for (const auto& order : orders)
        rows->addWidget(orderDetailCard(*order, money, m_l10n, list));
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto* sheet = new BottomSheet(content, this, true);
    sheet->setObjectName(QStringLiteral("waiter-orders-sheet"));
    // The sheet deletes itself when closed, so the returned pointer is good only until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{0.78, 0.45, 0.94});
    sheet->open();
    return sheet;
}

// The value is the object name of the chosen menu action; any other value does nothing. Both
// parameters are taken by value because they have to survive the waits inside the coroutine.
QCoro::Task<> WaiterCommissionReportScreen::handleMemberAction(QString value, reports::WaiterCommissionPerformance performance)
{
    if (value == QLatin1String("edit_commission")) {
        auto task = editMemberCommission(performance);
        co_await std::move(task);
    } else if (value == QLatin1String("pdf")) {
        // The period is copied at the start, so the export keeps the range it was asked for even
        // if the user picks another one while it runs.
        const auto range = m_period;
        std::function<QCoro::Task<void>(reports::ReportExports&)> run = [performance, range](reports::ReportExports& exports) {
            return exports.exportWaiterCommissionMemberPdf(performance, range);
        };
        auto task = runReportExport(QPointer<QWidget>(this), &m_l10n, m_exports, std::move(run));
        co_await std::move(task);
    }
}

QCoro::Task<> WaiterCommissionReportScreen::exportWholeReport()
{
    // Uses the same report as the page, so with a waiter selected the export covers that waiter
    // only. The lambda holds the shared pointer, which keeps the report alive after the page has
    // moved on to a newer one.
    auto report = shownReport();
    std::function<QCoro::Task<void>(reports::ReportExports&)> run = [report](reports::ReportExports& exports) {
        return exports.exportWaiterCommissionPdf(report);
    };
    auto task = runReportExport(QPointer<QWidget>(this), &m_l10n, m_exports, std::move(run));
    co_await std::move(task);
}

// Asks for a rate, stores it and refreshes. The screen can be destroyed during either wait, so it
// is checked after each one, before any member is used again.
QCoro::Task<> WaiterCommissionReportScreen::editMemberCommission(reports::WaiterCommissionPerformance performance)
{
    QPointer<WaiterCommissionReportScreen> self(this);
    auto ask = askCommissionRate(this, shownName(performance, m_l10n), performance.commissionPercent, m_l10n);
    const auto rate = co_await std::move(ask);
    // No rate means that the dialog was cancelled or dismissed; nothing is written then. A rate of
    // 0 is a real answer and goes on, since the test is for presence and not for the value.
    if (!rate || !self)
        co_return;
    try {
        // Passes the stored name, not the translated one shown in the dialog. The member id may be
        // absent, and then the name alone says whose rate it is.
        auto update = m_state.updateWaiterCommissionRate(performance.memberId, performance.name, *rate);
        co_await std::move(update);
    } catch (const std::exception& error) {
        // A refusal (a blank name, for one) changes nothing and shows nothing.
        qWarning().noquote() << "commission edit refused:" << error.what();
        co_return;
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // Reached only after the update went through, so the message below confirms a rate that was
    // accepted.
    m_scheduler->schedule();
    showSnackbar(this, SnackbarRequest(m_l10n.reportCommissionUpdated(), std::nullopt, {}, 4000)
                           .withTone(SnackbarTone::green));
}

QCoro::Task<> WaiterCommissionReportScreen::editTeam()
{
    QPointer<WaiterCommissionReportScreen> self(this);
    // Without a LAN host there are no connected clients to draw names from, and the list is simply
    // empty.
    const auto clients = m_lanHost ? m_lanHost->clients() : QList<GarcomClientInfo>{};
    const auto names = discoverWaiterNames(m_state.orderHistory().creatorNames(), clients);
    // The editing list combines the stored members with the names found in past orders and among
    // the clients. It is made once, before the sheet opens, so names that turn up later are not
    // added to an open sheet.
    auto members = buildTeamEditingList(m_state.waiterCommissionMembers(), names, Clock::currentEpochMicroseconds());
    auto* content = new WaiterTeamSheet(m_state, m_l10n, std::move(members));
    QPointer<BottomSheet> sheet = new BottomSheet(content, this, false, 640);
    sheet->setObjectName(QStringLiteral("waiter-team-bottom-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BottomSheet> guard = sheet;
    // The sheet's content only announces that it is done; accepting the surrounding sheet here is
    // what closes it and ends the wait below.
    connect(content, &WaiterTeamSheet::done, sheet, [guard] {
        if (guard)
            guard->accept();
    });
    sheet->open();
    DialogFinished finished{sheet.data()};
    // The exit code is not used: nothing here depends on whether the sheet was accepted or
    // dismissed.
    co_await finished;
    if (!self)
        co_return;
}

} // namespace mesavo::ui
