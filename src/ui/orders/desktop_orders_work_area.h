#pragma once

#include "models/generic_order.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

enum class OrdersBoardView { list, board };

// The lower part of the orders page: the kanban board, the order list or the closed list, the empty states,
// and over them the selected order's detail and the item catalog, as side panels from 1050 px or as a full
// page below. It keeps no state of its own: setInputs rearranges what it is given. Cards come from the
// page's builder and stay the page's (kept by order id); the area only places them.
class DesktopOrdersWorkArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidePanelsWidth = 1050;
    static constexpr int kKanbanFullWidth = 900;
    static constexpr int kKanbanMinWidth = 882;
    static constexpr int kColumnGap = 12;
    static constexpr int kDetailMin = 440;
    static constexpr int kDetailMax = 680;

    struct Inputs {
        OrdersBoardView view = OrdersBoardView::board;
        bool showOrdersArea = false;
        bool hasVisibleOrders = false;
        QList<GenericOrderPtr> orders;
        bool closedFilterActive = false;
        std::function<QWidget*(const GenericOrderPtr&)> cardBuilder;
        std::function<double(const GenericOrder&)> orderTotal;
        std::function<QString(double)> formatMoney;
        std::function<void()> onCreateOrder;
        // With no register open: the closed orders of the session closed last; the empty board points there.
        int closedInLastSession = 0;
        std::function<void()> onOpenClosedSession;
        // Empty when no order is selected; given the full-page flag.
        std::function<QWidget*(bool fullPage)> detailBuilder;
        std::function<void()> onCloseDetail;
        // Empty while the catalog is closed.
        std::function<QWidget*()> catalogBuilder;
        // Who the detail and the catalog are for: they are built anew only when it changes.
        QString detailKey;
    };

    explicit DesktopOrdersWorkArea(const AppLocalizations& l10n, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    static int detailPanelWidth(int areaWidth);
    static int kanbanBoardWidth(int areaWidth);
    int structureRebuilds() const { return m_structureRebuilds; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString structureKey() const;
    void rebuildOrders();
    void refreshTotals();
    void rebuildOverlay();
    void placeOverlay();
    void parkCards();
    QWidget* buildEmptyState(const QString& title, const QString& message, bool withAction);
    QWidget* buildClosedSessionState();
    QWidget* buildKanban();
    QWidget* buildColumn(GenericOrderType type, const QList<GenericOrderPtr>& orders, double total);
    QWidget* buildList(const QList<GenericOrderPtr>& orders);
    QWidget* placeCard(const GenericOrderPtr& order, QWidget* parent);

    const AppLocalizations& m_l10n;
    Inputs m_in;
    QString m_ordersKey;
    QString m_overlayKey;
    int m_structureRebuilds = 0;
    QWidget* m_park;
    QWidget* m_ordersHost;
    QPointer<QWidget> m_ordersContent;
    QScrollArea* m_kanbanScroll = nullptr;
    QWidget* m_kanbanBoard = nullptr;
    QList<QLabel*> m_columnTotals;
    QList<QPointer<QWidget>> m_placedCards;
    QPointer<QWidget> m_scrim;
    QPointer<QWidget> m_detailPanel;
    QPointer<QWidget> m_catalogPanel;
    QPointer<QWidget> m_fullPage;
};

} // namespace mesavo::ui
