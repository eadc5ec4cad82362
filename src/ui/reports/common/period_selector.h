#pragma once

#include "reports/date_range.h"

#include <QFrame>
#include <memory>
#include <qcoro/qcorotask.h>

class QComboBox;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The period drop-down of the report screens: today, this week, this month or two custom dates. It holds
// no period: the screen gives the current one and takes the new one from periodChanged.
class PeriodSelector : public QFrame {
    Q_OBJECT
public:
    PeriodSelector(const AppLocalizations& l10n, const reports::DateRange& current, QWidget* parent = nullptr);
    ~PeriodSelector() override;

    // "today", "thisWeek", "thisMonth" or "custom", matching by calendar days only.
    static QString currentOption(const reports::DateRange& range);
    // Same start day and same end day; the times are not compared.
    static bool isSameRange(const reports::DateRange& a, const reports::DateRange& b);

    QComboBox* comboBox() const { return m_combo; }
    const reports::DateRange& period() const { return m_period; }
    // Shows the screen's new period (a screen that updates in place keeps its selector).
    void setPeriod(const reports::DateRange& period);
    // As a choice in the drop-down (also of the item already shown).
    void choose(const QString& option);
    QCoro::Task<> showCustomDatePicker();

Q_SIGNALS:
    void periodChanged(const mesavo::reports::DateRange& range);

private:
    void showOption();

    const AppLocalizations& m_l10n;
    reports::DateRange m_period;
    QComboBox* m_combo;
    // Cleared before the children go: a picker destroyed with the selector resumes while a QPointer to it
    // still reads as set.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The selector of a report page without figures, above its empty state and in the margins of a report's body:
// a period with nothing to show must still reach the others. The screen connects its periodChanged.
PeriodSelector* addEmptyPageSelector(QVBoxLayout* column, const AppLocalizations& l10n, const reports::DateRange& period,
                                     QWidget* page);

} // namespace mesavo::ui
