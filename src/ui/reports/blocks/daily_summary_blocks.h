#pragma once

#include "kit/material_icon.h"
#include "models/currency_format.h"
#include "models/local_date_time.h"
#include "reports/daily_business_summary.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <functional>
#include <optional>

#include <QLabel>
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {
class ReportColumnGrid;
class ReportSplitRow;
} // namespace mesavo::ui

// The pieces of the daily management summary; each shows what it is given and keeps nothing.
namespace mesavo::reports::daily {

struct MetricData {
    QString label;
    QString value; // formatted by the caller
    ui::MaterialIcon icon = ui::MaterialIcon::insertChart;
    QColor color;
};

// The day written with the locale's "yMMMMd" pattern ("7 de março de 2026" in pt_BR).
QString longDayText(const LocalDateTime& day, const QString& localeName);

class StatusPill : public QLabel {
    Q_OBJECT
public:
    StatusPill(const QString& text, const QColor& color, QWidget* parent = nullptr);
    QColor color() const { return m_color; }

private:
    QColor m_color;
};

// Previous day, the day with its status (tappable to choose a day), next day (disabled without action).
class DateHeader : public QFrame {
    Q_OBJECT
public:
    DateHeader(const AppLocalizations& l10n, const LocalDateTime& day, const QString& localeName, bool partial,
               std::function<void()> previousDay, std::function<void()> chooseDay, std::function<void()> nextDay,
               QWidget* parent = nullptr);
    StatusPill* statusPill() const { return m_pill; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_choose;
    QWidget* m_middle;
    StatusPill* m_pill;
};

class MetricTile : public QFrame {
    Q_OBJECT
public:
    explicit MetricTile(const MetricData& data, QWidget* parent = nullptr);
};

// Tiles 10 apart: 4 columns from 760, 2 from 480, else 1.
ui::ReportColumnGrid* buildMetricGrid(const QList<MetricData>& metrics, QWidget* parent = nullptr);
int metricGridColumns(int width);

// A label (two lines at most) beside its bold value, 12 apart.
class LabelValue : public QWidget {
    Q_OBJECT
public:
    LabelValue(const QString& label, const QString& value, QWidget* parent = nullptr);
};

// The eight cash rows, in two columns when the inner width reaches 620.
class CashSummaryCard : public QFrame {
    Q_OBJECT
public:
    CashSummaryCard(const AppLocalizations& l10n, const DailyBusinessSummary& summary, const CurrencyFormat& money,
                    QWidget* parent = nullptr);
    ui::ReportColumnGrid* rows() const { return m_rows; }

private:
    ui::ReportColumnGrid* m_rows;
};

// A title and rows separated by dividers, or the empty text.
class ListPanel : public QFrame {
    Q_OBJECT
public:
    ListPanel(const QString& title, const QString& emptyText, const QList<std::pair<QString, QString>>& rows,
              QWidget* parent = nullptr);
};

// Payment methods and top products, side by side from 720.
ui::ReportSplitRow* buildResponsiveDetails(const AppLocalizations& l10n, const DailyBusinessSummary& summary,
                                           const CurrencyFormat& money, QWidget* parent = nullptr);

// An arrow and "label 12.3%": green and up from 0, red and down below.
class Trend : public QWidget {
    Q_OBJECT
public:
    // With the catalogue as withoutBase: the day before had none of it, and the trend says so instead of a change.
    Trend(const QString& label, double percent, QWidget* parent = nullptr, const AppLocalizations* withoutBase = nullptr);
    bool isUp() const { return m_up; }
    QString text() const;

private:
    bool m_up;
    QLabel* m_text;
};

// Nothing (hidden, no space) without a comparison.
class ComparisonCard : public QFrame {
    Q_OBJECT
public:
    ComparisonCard(const std::optional<DailyBusinessComparison>& comparison, const AppLocalizations& l10n,
                   QWidget* parent = nullptr);
};

QLabel* buildSectionTitle(const QString& text, QWidget* parent = nullptr);

class EmptySummary : public QFrame {
    Q_OBJECT
public:
    explicit EmptySummary(const QString& message, QWidget* parent = nullptr);
};

} // namespace mesavo::reports::daily
