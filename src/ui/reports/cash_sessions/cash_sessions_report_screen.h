#pragma once

#include "kit/material_icon.h"
#include "models/cash_session.h"
#include "cash/cash_session_summaries.h"
#include "models/currency_format.h"
#include "reports/export/report_exports_factory.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

struct DesktopScope;
class ReportRebuildScheduler;

// The sales of each shown session as a bar with a rounded top, painted: 16 wide, y to 1.2 times the largest
// total (100 without sales), money labels at the left, positions below, a tooltip per bar.
class CashSessionsBarChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        double sold = 0;
        double received = 0;
    };
    CashSessionsBarChart(QList<Bar> bars, CurrencyFormat money, const AppLocalizations& l10n, QWidget* parent = nullptr);

    double axisTop() const { return m_top; }
    QList<double> leftTicks() const { return m_ticks; }
    // The bar's rectangle in widget coordinates at full height.
    QRectF barRect(int index) const;
    QRectF plotArea() const;
    QString tooltipFor(int index) const;
    int barAt(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:

    QList<Bar> m_bars;
    CurrencyFormat m_money;
    const AppLocalizations& m_l10n;
    double m_top = 100;
    QList<double> m_ticks;
    int m_labelWidth = 50; // the money labels' column: 50, or the widest label's width
    double m_grown = 1.0;
    QVariantAnimation* m_growth = nullptr;
};

// The latest closed sessions side by side: totals, a bar per session, the best and weakest, and a card per
// session that opens its detail over the report.
class CashSessionsReportScreen : public QWidget {
    Q_OBJECT
public:
    CashSessionsReportScreen(const DesktopScope& scope, ReportExportsFactory exports, QWidget* parent = nullptr);

    int limit() const { return m_limit; }
    void setLimit(int limit);
    // The closed sessions by closing time, newest first, cut to the limit.
    QList<std::shared_ptr<CashSession>> shownSessions() const;
    QCoro::Task<> exportAs(QString value);
    void openSession(const std::shared_ptr<CashSession>& session);
    void closeSession();
    bool hasOpenSession() const { return m_detail != nullptr; }
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }

    // "7h 5m": closing (else opening) minus opening.
    static QString durationText(const CashSession& session, const AppLocalizations& l10n);
    // "5/3/2026" of the closing, else the opening.
    static QString dateText(const CashSession& session);

private:
    void rebuild();
    QWidget* buildReport(const QList<std::shared_ptr<CashSession>>& sessions, const QList<CashSessionTotals>& summaries);
    QWidget* buildLimitSelector(QWidget* parent);
    QWidget* buildHighlightCard(const QColor& color, MaterialIcon icon, const std::shared_ptr<CashSession>& session,
                                const CashSessionTotals& summary, const QString& label, const QString& name,
                                QWidget* parent);
    QWidget* buildSessionCard(const std::shared_ptr<CashSession>& session, const CashSessionTotals& summary,
                              QWidget* parent);

    const DesktopScope& m_scope;
    ReportExportsFactory m_exports;
    int m_limit = 10;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_detail = nullptr;
    size_t m_shown = 0;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui
