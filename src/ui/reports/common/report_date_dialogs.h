#pragma once

#include "kit/rounded_dialog.h"
#include "reports/date_range.h"

#include <QDate>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// One calendar date: the custom period's start or end.
struct ReportDayRequest {
    QDate first;
    QDate initial;
    QDate last;
    QString help;
    QString cancelLabel;
};

// A modal month calendar with a help line, the cancel label and "OK".
class ReportDayDialog : public RoundedDialog {
    Q_OBJECT
public:
    ReportDayDialog(const ReportDayRequest& request, QWidget* parent);
    QCalendarWidget* calendar() const { return m_calendar; }
    QDate chosenDay() const;

private:
    QCalendarWidget* m_calendar;
};

// The chosen day, or none when the dialog was cancelled or closed.
QCoro::Task<std::optional<QDate>> pickReportDay(QWidget* parent, ReportDayRequest request);

// One month calendar for a whole range: the first click picks the start, the second the end, and the
// days between are highlighted. A third click starts a new range.
class DateRangeDialog : public RoundedDialog {
    Q_OBJECT
public:
    DateRangeDialog(const AppLocalizations& l10n, const reports::DateRange& initial, QWidget* parent);

    QCalendarWidget* calendar() const { return m_calendar; }
    // As a click on the day would.
    void clickDay(const QDate& day);
    QDate rangeStart() const { return m_start; }
    QDate rangeEnd() const { return m_end.isValid() ? m_end : m_start; }

private:
    void paintRange();
    static QColor reportRangeTint();

    QCalendarWidget* m_calendar;
    QLabel* m_summary;
    QPushButton* m_ok;
    QDate m_start;
    QDate m_end;
    QDate m_paintedFrom;
    QDate m_paintedTo;
};

// The chosen start and end days, or none when cancelled.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickReportRange(QWidget* parent, const AppLocalizations& l10n,
                                                                     reports::DateRange initial);

} // namespace mesavo::ui
