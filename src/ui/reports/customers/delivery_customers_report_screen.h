#pragma once

#include "reports/date_range.h"
#include "reports/delivery_customers_report.h"
#include "state/app_state_sync_service.h"

#include <QColor>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mesavo::ui {

struct DesktopScope;
class BottomSheet;

enum class DeliveryCustomersFilter { all, vip, withoutOrder7d, withoutOrder30d, withPending, mostFrequent };

// Who ordered by delivery, who is drifting away, who spends most and what is owed, with a sheet per
// customer. The report is loaded on the period, the refresh action and the order, customer and menu
// streams; the search and the chips only filter the loaded summaries.
class DeliveryCustomersReportScreen : public QWidget {
    Q_OBJECT
public:
    enum class LoadState { loading, failed, loaded };
    static constexpr int kCardBatch = 40;

    // Without a loader the customers come from the scope's store.
    DeliveryCustomersReportScreen(const DesktopScope& scope, QWidget* parent = nullptr,
                                  reports::DeliveryCustomersReportService::CustomerLoader loader = {});
    ~DeliveryCustomersReportScreen() override;

    const reports::DateRange& period() const { return m_period; }
    void setPeriod(const reports::DateRange& period);
    DeliveryCustomersFilter filter() const { return m_filter; }
    void setFilter(DeliveryCustomersFilter filter);
    LoadState loadState() const { return m_loadState; }
    const reports::DeliveryCustomersReportPtr& report() const { return m_report; }
    int loadsStarted() const { return m_generation; }
    // The newest load is done (shown or failed).
    bool isIdle() const { return m_shownGeneration == m_generation; }
    // The customers on screen, in their order.
    const QList<reports::DeliveryCustomerSummary>& shownCustomers() const { return m_filtered; }
    QLineEdit* searchField() const { return m_search; }

    void reload();
    BottomSheet* openCustomerDetail(const reports::DeliveryCustomerSummary& customer);

    // A plain substring of name, phone and address joined by spaces, then the chip's keep and order.
    static QList<reports::DeliveryCustomerSummary> applyFilter(const QList<reports::DeliveryCustomerSummary>& customers,
                                                               const QString& query, DeliveryCustomersFilter filter);
    static QString initialsFor(const QString& name);
    static QColor statusColor(reports::DeliveryCustomerLifecycleStatus status);
    static QColor rankColor(int rank);
    // The locale's day name, first letter in capitals; none: "Sem dados".
    static QString weekdayLabel(std::optional<int> weekday, const QString& localeName, const QString& noData);
    static QString filterId(DeliveryCustomersFilter filter);

private:
    QCoro::Task<> load(int generation);
    void onStreamEvent(ChangeStream& stream);
    void render();
    void renderTop();
    void refilter();
    void buildMoreCards();
    void updateChips();
    QString filterLabel(DeliveryCustomersFilter filter) const;
    QString statusLabel(reports::DeliveryCustomerLifecycleStatus status) const;
    QString timeSlotLabel(std::optional<reports::DeliveryCustomerTimeSlot> slot) const;
    QWidget* buildCustomerCard(const reports::DeliveryCustomerSummary& customer, int rank, QWidget* parent);
    QWidget* buildDetail(const reports::DeliveryCustomerSummary& customer);
    QWidget* statusBadge(reports::DeliveryCustomerLifecycleStatus status, QWidget* parent) const;

    const DesktopScope& m_scope;
    reports::DeliveryCustomersReportService::CustomerLoader m_loader;
    reports::DateRange m_period;
    DeliveryCustomersFilter m_filter = DeliveryCustomersFilter::all;
    reports::DeliveryCustomersReportPtr m_report;
    LoadState m_loadState = LoadState::loading;
    QString m_error;
    int m_generation = 0;
    int m_shownGeneration = 0;
    QList<std::pair<ChangeStream*, ChangeStream::ListenerId>> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorText;
    QWidget* m_emptyPage;
    QScrollArea* m_listPage;
    QVBoxLayout* m_topHost;
    QWidget* m_top = nullptr;
    QLineEdit* m_search;
    QList<QPushButton*> m_chips;
    QWidget* m_cards;
    QVBoxLayout* m_cardsLayout;
    QList<reports::DeliveryCustomerSummary> m_filtered;
    int m_cardsBuilt = 0;
};

} // namespace mesavo::ui
