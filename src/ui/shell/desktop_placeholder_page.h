#pragma once

#include "kit/material_icon.h"

#include <QWidget>

namespace mesavo::ui {

// The work area of a destination whose screen is not part of this version: it says so plainly, and the
// screen that is built later takes its place in the shell.
class DesktopPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    DesktopPlaceholderPage(const QString& title, MaterialIcon icon, const QString& explanation, QWidget* parent = nullptr);
};

} // namespace mesavo::ui
