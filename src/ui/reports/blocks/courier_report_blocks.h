#pragma once

#include "kit/material_icon.h"
#include "models/currency_format.h"
#include "reports/delivery_courier_report.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <optional>

class QComboBox;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {
class ReportColumnGrid;
}

// The pieces of the deliveries-by-courier report; each shows what it is given and keeps nothing.
namespace mesavo::reports::courier {

enum class RangePreset { today, sevenDays, thirtyDays, custom };
QString toString(RangePreset preset); // "_RangePreset.today"

struct Metric {
    QString label;
    QString value;
    ui::MaterialIcon icon = ui::MaterialIcon::insertChart;
};

// The period chips and the courier drop-down, whose couriers come from the report before the filter.
class ReportFilters : public QFrame {
    Q_OBJECT
public:
    ReportFilters(const AppLocalizations& l10n, RangePreset preset, std::function<void(RangePreset)> onPreset,
                  const DeliveryCourierReport& unfiltered, std::optional<QString> courierKey,
                  std::function<void(std::optional<QString>)> onCourier, QWidget* parent = nullptr);
    QComboBox* courierBox() const { return m_couriers; }

private:
    QComboBox* m_couriers;
};

int metricsGridColumns(int width); // 4 from 900, 2 from 520, else 1
ui::ReportColumnGrid* buildMetricsGrid(const QList<Metric>& metrics, QWidget* parent = nullptr);

// Nothing (hidden) for an empty list.
class CourierRanking : public QFrame {
    Q_OBJECT
public:
    CourierRanking(const AppLocalizations& l10n, const QList<DeliveryCourierSummary>& summaries, const CurrencyFormat& money,
                   QWidget* parent = nullptr);
};

class DeliveryList : public QFrame {
    Q_OBJECT
public:
    DeliveryList(const AppLocalizations& l10n, const QList<DeliveryCourierReportEntry>& entries, const CurrencyFormat& money,
                 QWidget* parent = nullptr);
};

class EmptyReport : public QFrame {
    Q_OBJECT
public:
    explicit EmptyReport(const QString& message, QWidget* parent = nullptr);
};

} // namespace mesavo::reports::courier
