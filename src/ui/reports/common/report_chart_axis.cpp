/*
 * Compares the axis's present labels, in order, with the new set and swaps them only on a
 * difference.
 */
#include "reports/common/report_chart_axis.h"

#include <QCategoryAxis>

namespace mesavo::ui {

void setAxisCategories(QCategoryAxis* axis, const QList<std::pair<QString, double>>& categories)
{
    const QStringList labels = axis->categoriesLabels();
    bool same = labels.size() == categories.size();
    for (qsizetype i = 0; same && i < labels.size(); ++i)
        same = labels[i] == categories[i].first && axis->endValue(labels[i]) == categories[i].second;
    if (same)
        return;
    const bool wasBlocked = axis->blockSignals(true);
    for (const QString& label : labels)
        axis->remove(label);
    for (const auto& [label, value] : categories)
        axis->append(label, value);
    // A caller that had already blocked the axis keeps it blocked, and then the emit below stays
    // silent too.
    axis->blockSignals(wasBlocked);
    Q_EMIT axis->categoriesChanged();
}

} // namespace mesavo::ui
