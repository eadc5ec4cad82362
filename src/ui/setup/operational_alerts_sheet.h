#pragma once

#include "kit/material_icon.h"
#include "models/operational_alerts_summary.h"
#include "orders/orders_page_neighbours.h"

#include <QWidget>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class DesktopCustomerDialog;

// What needs the operator's hands during service, from one snapshot: waiters awaiting approval, support
// replies and stock alerts, each row leading to where it is handled. It does not follow later changes.
class OperationalAlertsSheet : public QWidget {
    Q_OBJECT
public:
    OperationalAlertsSheet(const AppLocalizations& l10n, OperationalAlertsSummary summary, OperationalAlertActions actions,
                           QWidget* parent = nullptr);

    // Shows the sheet in its desktop dialog over parent, modal, deleted when it closes. Every row action
    // closes the dialog first.
    static DesktopCustomerDialog* show(QWidget* parent, const AppLocalizations& l10n, OperationalAlertsSummary summary,
                                       OperationalAlertActions actions);

    QWidget* footer() const { return m_footer; }
    int total() const;

Q_SIGNALS:
    void closeRequested();

private:
    QWidget* metric(const QString& name, const QString& label, int count, const QColor& color, MaterialIcon icon);
    QWidget* buildAlertList();
    QWidget* buildEmptyState();
    void act(std::function<void()> action);

    const AppLocalizations& m_l10n;
    OperationalAlertsSummary m_summary;
    OperationalAlertActions m_actions;
    QWidget* m_footer = nullptr;
};

} // namespace mesavo::ui
