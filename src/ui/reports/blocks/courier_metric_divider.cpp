/*
 * Builds a fixed-size vertical line whose colour comes from a style sheet bound to its object
 * name.
 */
#include "reports/blocks/courier_metric_divider.h"

namespace mesavo::reports::courier {

MetricDivider::MetricDivider(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("metric-divider"));
    setFixedSize(1, 42);
    setStyleSheet(QStringLiteral("QFrame#metric-divider { background: #F0E8E4; border: none; }"));
}

} // namespace mesavo::reports::courier
