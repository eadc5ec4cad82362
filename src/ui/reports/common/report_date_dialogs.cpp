/*
 * Asks the user for a single day or for a range of days in a modal calendar and hands the answer
 * back through a coroutine. Both pick functions open a dialog, wait for it to finish and read the
 * choice from it only after OK. The two dialogs share the calendar and button builders. The range
 * dialog also keeps its own start and end: each click changes them, and then the calendar's
 * highlight and the summary line are painted again from them.
 */
#include "reports/common/report_date_dialogs.h"

#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>

namespace mesavo::ui {

namespace report_date_dialogs_detail {

QDate toDate(const LocalDateTime& t) { return QDate(t.year(), t.month(), t.day()); }

QDate today() { return toDate(Clock::now()); }

// The buttons only accept or reject the dialog; the result is read by the pick functions. okOut
// may be null when the caller has no use for the OK button.
QHBoxLayout* dialogButtons(QDialog* dialog, const QString& cancelLabel, QPushButton** okOut)
{
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(cancelLabel, dialog);
    cancel->setObjectName(QStringLiteral("report-date-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("report-date-ok"));
    ok->setProperty(variant::property, variant::filled);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    if (okOut)
        *okOut = ok;
    return buttons;
}

QCalendarWidget* makeCalendar(QWidget* parent, const QDate& first, const QDate& last)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(QStringLiteral("report-date-calendar"));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    setCalendarArrows(calendar);
    return calendar;
}

} // namespace report_date_dialogs_detail

using namespace report_date_dialogs_detail;

ReportDayDialog::ReportDayDialog(const ReportDayRequest& request, QWidget* parent)
    : RoundedDialog(Frame{14}, parent), m_calendar(makeCalendar(this, request.first, request.last))
{
    setObjectName(QStringLiteral("report-day-dialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto* help = new QLabel(request.help, this);
    help->setObjectName(QStringLiteral("report-date-help"));
    help->setProperty(textRole::property, textRole::subtitle);
    column->addWidget(help);
    // An initial day outside the limits moves to the nearer one, so the calendar opens on a day
    // that can be chosen. This needs first to be no later than last.
    m_calendar->setSelectedDate(qBound(request.first, request.initial, request.last));
    column->addWidget(m_calendar);
    column->addLayout(dialogButtons(this, request.cancelLabel, nullptr));
}

QDate ReportDayDialog::chosenDay() const { return m_calendar->selectedDate(); }

QCoro::Task<std::optional<QDate>> pickReportDay(QWidget* parent, ReportDayRequest request)
{
    QPointer<ReportDayDialog> dialog = new ReportDayDialog(request, parent);
    // The dialog deletes itself once closed, so it is held in a QPointer and has no other owner
    // here than its parent.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // The dialog can go away during the wait, for example together with its parent, so the pointer
    // is tested before the day is read. That case counts as a cancel.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->chosenDay();
}

DateRangeDialog::DateRangeDialog(const AppLocalizations& l10n, const reports::DateRange& initial, QWidget* parent)
    : RoundedDialog(Frame{14}, parent),
      m_calendar(makeCalendar(this, QDate(2020, 1, 1), today())),
      m_summary(new QLabel(this)),
      m_ok(nullptr)
{
    setObjectName(QStringLiteral("report-range-dialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    m_summary->setObjectName(QStringLiteral("report-range-summary"));
    m_summary->setProperty(textRole::property, textRole::subtitle);
    column->addWidget(m_summary);
    column->addWidget(m_calendar);
    column->addLayout(dialogButtons(this, l10n.dialogCancel(), &m_ok));
    // The start is clamped first because it is the lower limit for the end, which keeps the end
    // from falling before the start. A range from the 5th to the 31st opened on the 12th becomes
    // the 5th to the 12th.
    m_start = qBound(m_calendar->minimumDate(), toDate(initial.start), m_calendar->maximumDate());
    m_end = qBound(m_start, toDate(initial.end), m_calendar->maximumDate());
    m_calendar->setSelectedDate(m_start);
    // Bound to clicked and not to a change of selection, so a second click on the same day still
    // arrives and closes a one-day range.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::clickDay);
    paintRange();
}

void DateRangeDialog::clickDay(const QDate& day)
{
    if (!day.isValid())
        return;
    // A complete range, such as the initial one, is dropped and the click opens a new one. With 3
    // to 9 shown, a click on 5 leaves 5 with an open end, and a click on 2 then gives 2 to 5.
    if (!m_start.isValid() || m_end.isValid()) {
        m_start = day;
        m_end = QDate();
    } else if (day < m_start) {
        // The second click fell before the first, so the two days change places and the start
        // stays the earlier one.
        m_end = m_start;
        m_start = day;
    } else {
        m_end = day;
    }
    paintRange();
}

void DateRangeDialog::paintRange()
{
    // The calendar keeps a format for each date until it is replaced, so the days painted last
    // time are reset first; otherwise a shorter range would leave old highlights behind. On the
    // first call nothing has been painted and the loop is skipped.
    if (m_paintedFrom.isValid())
        for (QDate d = m_paintedFrom; d <= m_paintedTo; d = d.addDays(1))
            m_calendar->setDateTextFormat(d, QTextCharFormat());
    m_paintedFrom = m_start;
    // While the end is open this equals the start, so one day is painted, as an edge.
    m_paintedTo = rangeEnd();
    QTextCharFormat inside;
    inside.setBackground(reportRangeTint());
    QTextCharFormat edge;
    edge.setBackground(theme::primary);
    edge.setForeground(Qt::white);
    for (QDate d = m_paintedFrom; d <= m_paintedTo; d = d.addDays(1))
        m_calendar->setDateTextFormat(d, (d == m_paintedFrom || d == m_paintedTo) ? edge : inside);
    const QString format = QStringLiteral("dd/MM/yyyy");
    m_summary->setText(m_end.isValid() && m_end != m_start
                           ? m_start.toString(format) + QStringLiteral(" - ") + m_end.toString(format)
                           : m_start.toString(format));
}

QColor DateRangeDialog::reportRangeTint()
{
    QColor tint = theme::primary;
    tint.setAlphaF(0.18f);
    return tint;
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickReportRange(QWidget* parent, const AppLocalizations& l10n,
                                                                     reports::DateRange initial)
{
    QPointer<DateRangeDialog> dialog = new DateRangeDialog(l10n, initial, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    // OK after only the first click of a range gives that day as both start and end.
    co_return std::make_pair(dialog->rangeStart(), dialog->rangeEnd());
}

} // namespace mesavo::ui
