#pragma once

#include "kit/material_icon.h"

#include <QWidget>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The work area of a destination whose screen is not part of this version: it says so plainly, and the
// screen that is built later takes its place in the shell.
class DesktopPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    DesktopPlaceholderPage(const AppLocalizations& l10n, const QString& title, MaterialIcon icon, const QString& explanation,
                           QWidget* parent = nullptr);

private:
    void build(const QString& title, MaterialIcon icon, const QString& notice, const QString& explanation);
};

} // namespace mesavo::ui
