#pragma once

#include "kit/material_icon.h"

#include <QList>
#include <QString>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

enum class DesktopNavigationSection { operation, connectivity, administration };

struct DesktopNavigationDestination {
    QString label;
    MaterialIcon icon;
    DesktopNavigationSection section;
};

// Positions of the shell's destinations; the shell builds its list in this order.
enum DesktopDestinationIndex : int {
    kOrdersDestination = 0,
    kCashDestination = 1,
    kCatalogDestination = 2,
    kReportsDestination = 3,
    kServerDestination = 4,
    kCompanyDestination = 5,
    kSettingsDestination = 6,
    kSupportDestination = 7,
    kDestinationCount = 8,
};

// The eight destinations, labelled in the catalogue's language; the support label carries the number of
// tickets with a new reply when above 0.
QList<DesktopNavigationDestination> desktopDestinations(const AppLocalizations& l10n, int unreadSupportTickets);

} // namespace mesavo::ui
