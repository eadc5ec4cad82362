#pragma once

#include <QList>
#include <QString>
#include <utility>

QT_BEGIN_NAMESPACE
class QCategoryAxis;
QT_END_NAMESPACE

namespace mesavo::ui {

// Gives a category axis a new set of labels, each at its end value. The axis lays out all its labels again on
// each added or removed category, so the new set goes in with the axis silent and the chart hears of it once;
// the same set leaves the axis alone.
void setAxisCategories(QCategoryAxis* axis, const QList<std::pair<QString, double>>& categories);

} // namespace mesavo::ui
