#pragma once

#include "kit/material_icon.h"

#include <QColor>
#include <QString>
#include <functional>

class QWidget;

namespace mesavo::ui {

// One settings destination as the hub shows it: made afresh, in the current catalogue, each time an
// address is resolved. builder makes its content under the given parent.
struct SettingsDestination {
    QString id;
    QString title;
    QString subtitle;
    MaterialIcon icon = MaterialIcon::settings;
    QColor color;
    std::function<QWidget*(QWidget* parent)> builder;
};

} // namespace mesavo::ui
