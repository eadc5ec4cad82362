#pragma once

#include "kit/material_icon.h"
#include "models/generic_order.h"
#include "ticket/ticket_texts.h"

#include <QFrame>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class IconLabel;

// The three filter pills: all, pending, served. Compact on the desktop.
class TicketFiltersBar : public QWidget {
    Q_OBJECT
public:
    TicketFiltersBar(const AppLocalizations& l10n, bool compact, TicketFilter filter,
                     std::function<void(TicketFilter)> onFilterChanged, QWidget* parent = nullptr);

    void setFilter(TicketFilter filter);
    TicketFilter filter() const { return m_filter; }

private:
    void restyle();

    bool m_compact;
    TicketFilter m_filter;
    std::function<void(TicketFilter)> m_onFilterChanged;
    QList<std::pair<TicketFilter, QPushButton*>> m_pills;
};

// The desktop strip over the lines: order total, listed and pending lines, kind of service.
class DesktopTicketSummary : public QFrame {
    Q_OBJECT
public:
    DesktopTicketSummary(const AppLocalizations& l10n, const QString& grandTotalText, const GenericOrder& order, int itemCount,
                         int pendingCount, QWidget* parent = nullptr);

    static QString itemsLabel(const AppLocalizations& l10n, int itemCount);
    // Nothing can be pending on a closed order (whatever was left unmarked) or on one without lines; nor
    // are lines that do not exist "all served".
    static QString pendingText(const AppLocalizations& l10n, int pendingCount, bool canBePending);
    static QString serviceText(const AppLocalizations& l10n, GenericOrderType type);
    // Smaller icons and type below 420 px.
    static constexpr int kCompactBelow = 420;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TileIcon {
        QBoxLayout* row;
        IconLabel* icon;
        MaterialIcon glyph;
    };
    bool m_compact = false;
    QList<TileIcon> m_icons;
};

// The faint brand mark behind the narrow ticket's list; takes no presses.
class TicketWatermark : public QWidget {
    Q_OBJECT
public:
    explicit TicketWatermark(QWidget* parent = nullptr);
    static constexpr int kSize = 168;
    static constexpr double kOpacity = 0.045;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What both headers' actions call; an empty one disables (the delivery entry is offered for delivery
// orders only, and only when given).
struct TicketHeaderActions {
    std::function<void()> onClose;
    std::function<void()> onPrint;
    std::function<void()> onShare;
    std::function<void()> onHistory;
    std::function<void()> onEditServiceFee;
    std::function<void()> onEditDelivery;
};

// The options menu of both headers: "history", "service_fee" and, for delivery orders, "edit_delivery".
QMenu* ticketOptionsMenu(const AppLocalizations& l10n, const GenericOrder& order, const TicketHeaderActions& actions,
                         QWidget* parent);

// The narrow ticket's top bar: the location title and the order number, print, share and options.
class OrderTicketAppBar : public QFrame {
    Q_OBJECT
public:
    OrderTicketAppBar(const AppLocalizations& l10n, const GenericOrder& order, TicketHeaderActions actions,
                      QWidget* parent = nullptr);
    static constexpr int kHeight = 76;

private:
    TicketHeaderActions m_actions;
};

// The desktop ticket's header: close (or back to the orders), the type tile, number and title, open or
// closed with the time since the order was made, print, share and options.
class DesktopOrderTicketHeader : public QFrame {
    Q_OBJECT
public:
    DesktopOrderTicketHeader(const AppLocalizations& l10n, const GenericOrder& order, TicketHeaderActions actions,
                             bool showBackToOrders, QWidget* parent = nullptr);

private:
    TicketHeaderActions m_actions;
};

} // namespace mesavo::ui
