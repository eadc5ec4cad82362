#pragma once

#include "models/generic_order.h"
#include "shell/desktop_scope.h"
#include "ticket/ticket_item_tile.h"
#include "ticket/ticket_texts.h"
#include "ticket/ticket_totals_panel.h"

#include <QMap>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mesavo::ui {

class DesktopTicketSummary;
class TicketFiltersBar;
class TicketWatermark;

// The ticket's body: the summary strip (desktop, from 540 px high), the filter pills, the courier card of a
// delivery order, the lines (or the desktop's empty state) and the totals panel. It changes nothing itself.
class OrderTicketContent : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        GenericOrderPtr order;
        TicketFilter filter = TicketFilter::all;
        std::function<void(TicketFilter)> onFilterChanged;
        QList<std::pair<int, GenericOrderItem>> lines; // the listed lines with their index in the full list
        std::shared_ptr<QSet<int>> expandedIndexes;
        TicketItemCallbacks callbacks;
        double itemsTotal = 0;
        double serviceFeeValue = 0;
        double grandTotal = 0;
        double change = 0;
        std::function<void()> onOpenPayments;
        std::function<void()> onAddItem;
        std::function<void()> onEditDelivery;
        std::function<void()> onShare;
        std::function<void()> onPrint;
        bool detailsExpanded = false;
        std::function<void()> onToggleDetails;
        bool desktop = false;
        std::function<void()> onToggleOrderOpen;
        int orderLineCount = 0; // the order's lines, for the totals' subtotal label
    };

    OrderTicketContent(const DesktopScope& scope, Inputs inputs, QWidget* parent = nullptr);

    // Refreshes in place: rows listed again keep their widget, keyed by their index in the full list.
    void setInputs(Inputs inputs);
    TicketItemTile* row(int index) const { return m_rows.value(index); }
    QList<int> rowIndexes() const { return m_rows.keys(); }
    bool summaryShown() const;

    static constexpr int kSummaryFromHeight = 540;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeSummary();

    const DesktopScope& m_scope;
    Inputs m_inputs;
    QVBoxLayout* m_column;
    QWidget* m_summaryHost;
    DesktopTicketSummary* m_summary = nullptr;
    TicketFiltersBar* m_filters;
    QWidget* m_courierHost;
    QStackedWidget* m_listStack;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyHint;
    TicketWatermark* m_watermark = nullptr;
    TicketTotalsPanel* m_totals;
    QMap<int, TicketItemTile*> m_rows;
};

} // namespace mesavo::ui
