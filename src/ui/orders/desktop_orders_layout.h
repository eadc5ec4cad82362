#pragma once

#include "lan/local_net_types.h"
#include "orders/desktop_orders_work_area.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class ProgressRing;

// The orders page as the user sees it: the header, the toolbar with the three summary cards that are also
// the filters, the team card and the view toggle, the notices, the retention notice and the work area.
// It holds no business state: setInputs lays out what the page computed. Its one state is the view.
class DesktopOrdersLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactHeaderBelow = 760;
    static constexpr int kWideToolbar = 1100;
    static constexpr int kTwoNoticesPerRow = 1080;
    static constexpr int kSummaryBlockWidth = 420;
    static inline const QColor kAccent{0xCA, 0x46, 0x19};

    struct Inputs {
        bool loading = false;
        int alertCount = 0;
        bool saving = false;
        int openCount = 0;
        int closedCount = 0;
        int onlineCount = 0;
        int shownCount = 0;
        bool openFilterActive = true;
        bool closedFilterActive = false;
        bool onlineFilterActive = false;
        std::function<void()> onSelectOpen;
        std::function<void()> onSelectClosed;
        std::function<void()> onSelectOnline;
        bool hasAnyOrders = false;
        bool hasVisibleOrders = false;
        bool showRetentionNotice = false;
        int retentionHours = 3;
        // With no register open: the closed orders of the session closed last, and the way to that session.
        int closedInLastSession = 0;
        std::function<void()> onOpenClosedSession;
        QList<GenericOrderPtr> orders;
        std::function<QWidget*(const GenericOrderPtr&)> cardBuilder;
        std::function<double(const GenericOrder&)> orderTotal;
        std::function<QString(double)> formatMoney;
        std::function<void()> onCreateOrder;
        std::function<void()> onOpenHelp;
        std::function<void()> onOpenAlerts;
        std::function<void()> onTestAlert;
        lan::GarcomHostStatus serverStatus = lan::GarcomHostStatus::stopped;
        std::function<QWidget*(bool fullPage)> detailBuilder;
        std::function<void()> onCloseDetail;
        std::function<QWidget*()> catalogBuilder;
        QString detailKey;
        QWidget* teamCard = nullptr;   // taken over; replaced on the next setInputs
        QList<QWidget*> notices;       // the same
    };

    explicit DesktopOrdersLayout(const AppLocalizations& l10n, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    OrdersBoardView view() const { return m_view; }
    void setView(OrdersBoardView view);
    DesktopOrdersWorkArea* workArea() const { return m_workArea; }
    bool isHeaderCompact() const { return m_compact; }
    bool isToolbarWide() const { return m_wideToolbar; }
    bool noticesTwoPerRow() const { return m_twoNotices; }
    int sideMargin() const;
    static QString badgeText(int count);
    static QColor serverStatusColor(lan::GarcomHostStatus status);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshHeader();
    void refreshToolbar();
    void refreshNotices();
    void refreshWorkArea();
    void arrange();

    const AppLocalizations& m_l10n;
    Inputs m_in;
    OrdersBoardView m_view = OrdersBoardView::board;
    bool m_compact = false;
    bool m_wideToolbar = false;
    int m_arrangedWidth = -1;
    bool m_twoNotices = false;
    bool m_noticesPlaced = false;

    ProgressRing* m_savingRing;
    QWidget* m_serverChip;
    QLabel* m_serverIcon;
    QLabel* m_serverText;
    QToolButton* m_help;
    QToolButton* m_alerts;
    QLabel* m_alertBadge;
    QToolButton* m_test;
    QPushButton* m_newOrder;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_body;
    QWidget* m_loading;
    QWidget* m_toolbar;
    QGridLayout* m_toolbarGrid;
    QWidget* m_summary;
    QList<QPushButton*> m_summaryCards; // online, open, closed
    QLabel* m_shownCount;
    QWidget* m_viewToggle;
    QPushButton* m_listOption;
    QPushButton* m_boardOption;
    QPointer<QWidget> m_teamCard;
    QWidget* m_notices;
    QGridLayout* m_noticesGrid;
    QList<QPointer<QWidget>> m_noticeWidgets;
    QWidget* m_retention;
    QLabel* m_retentionText;
    DesktopOrdersWorkArea* m_workArea;
};

} // namespace mesavo::ui
