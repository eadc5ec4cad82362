/*
 * Offers a report period in a combo box: today, this week, this month, or a custom range asked for
 * in two date pickers. A choice is only announced through periodChanged; m_period keeps its old
 * value until setPeriod is called, which also brings the combo in line. The option shown is worked
 * out from the period's dates, not remembered from the click. The custom path is a coroutine that
 * may still be waiting when the widget is destroyed, hence the checks after each picker.
 */
#include "reports/common/period_selector.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPointer>

namespace mesavo::ui {

namespace period_selector_detail {

bool sameDay(const LocalDateTime& a, const LocalDateTime& b) { return a.date() == b.date(); }
QDate calendarDate(const LocalDateTime& t) { return QDate(t.year(), t.month(), t.day()); }

} // namespace period_selector_detail

PeriodSelector::PeriodSelector(const AppLocalizations& l10n, const reports::DateRange& current, QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_period(current), m_combo(new QComboBox(this))
{
    setObjectName(QStringLiteral("period-selector"));
    setStyleSheet(QStringLiteral("QFrame#period-selector { background: %1; border: 1px solid %2; border-radius: 16px; }"
                                 "QComboBox { border: none; background: transparent; color: %3; font-size: 16px; "
                                 "font-weight: 600; padding: 4px 6px; }")
                      .arg(reportTint(theme::primary, 0.10).name(QColor::HexArgb),
                           reportTint(theme::primary, 0.30).name(QColor::HexArgb), theme::primary.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(new IconLabel(MaterialIcon::calendarToday, 20, theme::primary, this));
    m_combo->setObjectName(QStringLiteral("period-selector-combo"));
    // The item data are the keys that currentOption() returns and choose() compares with, so all
    // three places must agree; the labels are only for display.
    m_combo->addItem(l10n.reportPeriodToday(), QStringLiteral("today"));
    m_combo->addItem(l10n.thisWeek(), QStringLiteral("thisWeek"));
    m_combo->addItem(l10n.thisMonth(), QStringLiteral("thisMonth"));
    m_combo->addItem(l10n.reportPeriodCustom(), QStringLiteral("custom"));
    row->addWidget(m_combo, 1);
    showOption();
    // activated, unlike currentIndexChanged, also reports the item already shown.
    connect(m_combo, &QComboBox::activated, this, [this](int index) { choose(m_combo->itemData(index).toString()); });
}

// A QPointer is cleared by the base-class destructors, after this body. The shared flag drops
// first, so a picker coroutine resumed while the widget is being torn down sees it and stops.
PeriodSelector::~PeriodSelector() { *m_alive = false; }

bool PeriodSelector::isSameRange(const reports::DateRange& a, const reports::DateRange& b)
{
    using namespace period_selector_detail;
    return sameDay(a.start, b.start) && sameDay(a.end, b.end);
}

// The presets are worked out anew at each call, so a range chosen as today stops matching that
// option once the date has moved on. If two presets cover the same days, the earlier test wins.
QString PeriodSelector::currentOption(const reports::DateRange& range)
{
    if (isSameRange(range, reports::DateRange::today()))
        return QStringLiteral("today");
    if (isSameRange(range, reports::DateRange::thisWeek()))
        return QStringLiteral("thisWeek");
    if (isSameRange(range, reports::DateRange::thisMonth()))
        return QStringLiteral("thisMonth");
    return QStringLiteral("custom");
}

// Does not emit periodChanged, so a handler of that signal can call it without starting a loop.
void PeriodSelector::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    showOption();
}

void PeriodSelector::showOption()
{
    const int index = m_combo->findData(currentOption(m_period));
    QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(index);
}

void PeriodSelector::choose(const QString& option)
{
    if (option == QLatin1String("today"))
        Q_EMIT periodChanged(reports::DateRange::today());
    else if (option == QLatin1String("thisWeek"))
        Q_EMIT periodChanged(reports::DateRange::thisWeek());
    else if (option == QLatin1String("thisMonth"))
        Q_EMIT periodChanged(reports::DateRange::thisMonth());
    else if (option == QLatin1String("custom"))
        startDetached(showCustomDatePicker(), "period selector");
}

QCoro::Task<> PeriodSelector::showCustomDatePicker()
{
    using namespace period_selector_detail;
    QPointer<PeriodSelector> self(this);
    const auto alive = m_alive;
    // Read once, so both pickers get the same last day even if midnight passes between them.
    const QDate now = calendarDate(Clock::now());
    ReportDayRequest startRequest{QDate(2020, 1, 1), calendarDate(m_period.start), now, m_l10n.selectStartDate(),
                                  m_l10n.dialogCancel()};
    auto startTask = pickReportDay(this, startRequest);
    const auto start = co_await std::move(startTask);
    if (!self || !*alive)
        co_return;
    if (!start) {
        // The combo already shows the custom item the user picked; m_period is unchanged, so this
        // puts back the option that matches it.
        showOption();
        co_return;
    }
    // The end picker cannot open before the chosen start: it opens on the later of the two.
    ReportDayRequest endRequest{*start, std::max(calendarDate(m_period.end), *start), now, m_l10n.selectEndDate(),
                                m_l10n.dialogCancel()};
    // With a period ending on 3 May and a chosen start of 10 May, this picker opens on 10 May.
    auto endTask = pickReportDay(this, endRequest);
    const auto end = co_await std::move(endTask);
    if (!self || !*alive)
        co_return;
    if (!end) {
        // Cancelling the second picker drops the chosen start as well.
        showOption();
        co_return;
    }
    // Emitted last, because a slot may delete the selector. If the range is handed back through
    // setPeriod and matches a preset's days, the combo shows that preset instead of custom.
    Q_EMIT periodChanged(reportRangeFromDays(*start, *end));
}

// The selector is owned by its row through Qt's parent chain, so the returned pointer is not the
// caller's to delete.
PeriodSelector* addEmptyPageSelector(QVBoxLayout* column, const AppLocalizations& l10n, const reports::DateRange& period,
                                     QWidget* page)
{
    auto* row = new QWidget(page);
    row->setObjectName(QStringLiteral("report-empty-period"));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(20, 16, 20, 0);
    auto* selector = new PeriodSelector(l10n, period, row);
    layout->addWidget(selector);
    column->addWidget(row);
    return selector;
}

} // namespace mesavo::ui
