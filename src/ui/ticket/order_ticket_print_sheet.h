#pragma once

#include "kit/material_icon.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <functional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class BottomSheet;

// One sector the print menu offers.
struct ProductionPrintSheetSector {
    QString id;
    QString name;
};

// A row of the ticket's menus: an icon, a title and an optional grey subtitle, pressed as a whole.
class TicketSheetEntry : public QPushButton {
    Q_OBJECT
public:
    TicketSheetEntry(MaterialIcon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr,
                     int subtitleLines = 1);
    QSize sizeHint() const override;

private:
    QWidget* m_body;
};

// The ticket's print menu: production all together, by sector, the detailed receipt, one entry per sector
// with unserved items (else beverages and kitchen), and the courier's receipt for delivery orders. Every entry
// closes the menu before its action starts.
class OrderTicketPrintSheet : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> complete;
        std::function<void()> separated;
        std::function<void()> detailed;
        std::function<void()> beverages;
        std::function<void()> kitchen;
        std::function<void()> delivery;
        std::function<void(const QString& sectorId)> sector;
    };

    OrderTicketPrintSheet(const AppLocalizations& l10n, bool isDelivery, QList<ProductionPrintSheetSector> sectors,
                          Actions actions, QWidget* parent = nullptr);

    // Shows it in a bottom sheet over the parent's window; the sheet deletes itself when closed.
    static BottomSheet* show(QWidget* parent, const AppLocalizations& l10n, bool isDelivery,
                             QList<ProductionPrintSheetSector> sectors, Actions actions);

Q_SIGNALS:
    void closeRequested();
};

} // namespace mesavo::ui
