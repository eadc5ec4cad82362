#pragma once

#include "models/cash_session.h"
#include "models/cash_session_summary.h"
#include "shell/ports/desktop_ports.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// One session's figures: summary, conference (once counted), orders by type, receipts by method and the top
// products, with the thermal report and the sessions PDF. The figures are computed once, after the first
// frame; later changes of the state do not move them.
class CashSessionDetailScreen : public QWidget {
    Q_OBJECT
public:
    CashSessionDetailScreen(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                            std::shared_ptr<CashSession> session, QWidget* parent = nullptr);

    const std::optional<CashSessionDetail>& detail() const { return m_detail; }
    QCoro::Task<> loadDetail();
    QCoro::Task<> printReport();
    QCoro::Task<> exportPdf();

Q_SIGNALS:
    void closeRequested();

private:
    void render();
    QWidget* buildSummaryCard(QWidget* parent);
    QWidget* buildConferenceCard(QWidget* parent);
    QWidget* buildOrdersCard(QWidget* parent);
    QWidget* buildPaymentsCard(QWidget* parent);
    QWidget* buildProductsCard(QWidget* parent);
    QString money(double value) const;

    AppState& m_state;
    const AppLocalizations& m_l10n;
    DesktopServices m_services;
    std::shared_ptr<CashSession> m_session;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<CashSessionDetail> m_detail;

    QLabel* m_title;
    QToolButton* m_print;
    QToolButton* m_pdf;
    QVBoxLayout* m_bodyHost;
    QWidget* m_body = nullptr;
};

// The screen in a dialog 920 wide and 88% of the screen's height; completes when it closes.
QCoro::Task<> showCashSessionDetail(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                                    std::shared_ptr<CashSession> session, QWidget* parent);

} // namespace mesavo::ui
