#pragma once

#include <QString>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::reports {

// What one person (by name, as recorded) did on the orders of a period.
struct OperatorPerformance {
    QString operatorName;
    int ordersOpened = 0;
    int ordersClosed = 0;
    int itemsServed = 0;
    int itemsReady = 0;
    int dispatches = 0;
    double revenue = 0;
    double averageCloseMinutes = 0;

    bool operator==(const OperatorPerformance&) const = default;
};

// The recorded name is kept (rows group by it); the one the program records for the server computer itself
// ("Servidor") is shown in the chosen language, a person's name as it is.
QString operatorShownName(const QString& recordedName, const AppLocalizations& l10n);

} // namespace mesavo::reports
