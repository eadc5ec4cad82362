#pragma once

#include "cash/cash_workspace_figures.h"
#include "models/change_notifier.h"
#include "models/local_date_time.h"
#include "shell/ports/desktop_ports.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// The shell's cash page: the open session with its figures, movements and orders, and the sessions opened
// on the shown day. Everything is read from the state on each rebuild; only the shown day is its own. A change
// of width that moves the layout lays the page out again from the last rebuild's figures.
class CashRegisterScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 60 * 1000;

    CashRegisterScreen(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                       QWidget* parent = nullptr);
    ~CashRegisterScreen() override;

    LocalDateTime shownDay() const { return m_shownDay; }
    void setShownDay(const LocalDateTime& day);
    void previousDay();
    void nextDay();
    void rebuild();
    int rebuildCount() const { return m_rebuilds; }

    QCoro::Task<> showOpenCashDialog();
    QCoro::Task<> showCloseCashDialog();
    QCoro::Task<> showMovementDialog(CashMovementType type);
    QCoro::Task<> showSessionDetail(std::shared_ptr<CashSession> session);
    QCoro::Task<> pickDate();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int layoutKey() const;
    // The page again from the figures of the last rebuild: a change of width alone reads nothing.
    void layOut();
    void rebuildHeader();
    QWidget* buildAttentionBar(const CashSessionMetrics& metrics, QWidget* parent);
    QWidget* buildOpenWorkspace(const CashSessionMetrics& metrics, QWidget* parent);
    QWidget* buildCurrentSessionCard(const CashSessionMetrics& metrics, int contentWidth, QWidget* parent);
    QWidget* buildClosingSummary(const CashSessionMetrics& metrics, QWidget* parent);
    QWidget* buildNoOpenCash(QWidget* parent);
    QWidget* buildHistory(const QList<CashSessionMetrics>& history, QWidget* parent);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    DesktopServices m_services;
    LocalDateTime m_shownDay;
    ChangeNotifier::ListenerId m_listener = 0;
    QTimer* m_tick;
    QTimer* m_coalesce;
    int m_rebuilds = 0;
    int m_lastLayoutKey = -1;
    std::optional<CashWorkspaceFigures> m_figures;

    QLabel* m_subtitle;
    QPushButton* m_dayButton;
    QToolButton* m_refresh;
    QScrollArea* m_scroll;
    QWidget* m_body = nullptr;
};

} // namespace mesavo::ui
