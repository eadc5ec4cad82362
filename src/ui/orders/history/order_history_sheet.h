#pragma once

#include "models/generic_order.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The audit trail of one order as a timeline, newest first: each entry's title and colour by its action,
// the time, the description and who did it. Taken when built; it changes nothing.
class OrderHistorySheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeightFraction = 0.75;

    OrderHistorySheet(const AppLocalizations& l10n, const GenericOrder& order, QWidget* parent = nullptr);

    // Opens it as a bottom sheet over the parent's window; returns at once.
    static void show(QWidget* parent, const AppLocalizations& l10n, const GenericOrder& order);
    // The same, completing when the sheet closes.
    static QCoro::Task<> open(QWidget* parent, const AppLocalizations& l10n, GenericOrderPtr order);
};

} // namespace mesavo::ui
