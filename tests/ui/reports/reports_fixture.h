#pragma once

#include "../shell/shell_fixture.h"
#include "core/state/orders/order_engine_fixture.h"
#include "support/task_wait.h"

#include "kit/animations.h"
#include "models/clock.h"
#include "reports/export/report_exports.h"
#include "reports/export/report_exports_factory.h"
#include "state/app_state.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <memory>

namespace mesavo::ui::test {

// Records what each export was given; throws when told to, or reports a dismissed dialog.
struct ReportExportCalls {
    // Names in call order; a name is added before a failure is thrown, so a failed export is
    // listed too.
    QStringList calls;
    // Only the payment methods and product performance PDFs add here; the daily sales PDF drops
    // its text.
    QStringList periodTexts;
    // Size of the last list given to a products or commission export; the other exports leave the
    // old value standing.
    int rows = 0;
    QList<reports::DateRange> periods; // the periods that name the files
    // Stays set once a test has set it, so later exports fail as well until it is cleared.
    std::optional<QString> failure;
    // What savedFile() answers; with false the call is still recorded and nothing is thrown.
    bool saved = true;
};

class RecordingReportExports : public reports::ReportExports {
public:
    explicit RecordingReportExports(std::shared_ptr<ReportExportCalls> calls) : m_calls(std::move(calls)) {}

    QCoro::Task<void> exportSalesCsv(reports::DailySalesReport, reports::DateRange period) override
    {
        m_calls->periods.append(period);
        return record(QStringLiteral("salesCsv"));
    }
    QCoro::Task<void> exportProductsCsv(QList<reports::ProductPerformance> rows, reports::DateRange period) override
    {
        m_calls->rows = int(rows.size());
        m_calls->periods.append(period);
        return record(QStringLiteral("productsCsv"));
    }
    QCoro::Task<void> exportDailySalesPdf(reports::DailySalesReport, QString, reports::DateRange period) override
    {
        m_calls->periods.append(period);
        return record(QStringLiteral("salesPdf"));
    }
    QCoro::Task<void> exportPaymentMethodsPdf(reports::PaymentMethodsSummary, QString periodText, reports::DateRange period) override
    {
        m_calls->periodTexts.append(periodText);
        m_calls->periods.append(period);
        return record(QStringLiteral("paymentsPdf"));
    }
    QCoro::Task<void> exportProductPerformancePdf(QList<reports::ProductPerformance> rows, QString periodText,
                                                  reports::DateRange period) override
    {
        m_calls->rows = int(rows.size());
        m_calls->periodTexts.append(periodText);
        m_calls->periods.append(period);
        return record(QStringLiteral("productsPdf"));
    }
    QCoro::Task<void> exportDeliveryCourierReportPdf(reports::DeliveryCourierReport) override { return record(QStringLiteral("courierPdf")); }
    QCoro::Task<void> exportCashSessionsPdf(const QList<std::shared_ptr<CashSession>>&, const QList<GenericOrderPtr>&,
                                            const OrderItemsById&) override
    {
        return record(QStringLiteral("cashPdf"));
    }
    QCoro::Task<void> exportDailyBusinessSummaryPdf(reports::DailyBusinessSummary) override { return record(QStringLiteral("summaryPdf")); }
    QCoro::Task<void> exportWaiterCommissionPdf(reports::WaiterCommissionReportPtr report) override
    {
        m_calls->rows = int(report->performances.size());
        return record(QStringLiteral("commissionPdf"));
    }
    QCoro::Task<void> exportWaiterCommissionMemberPdf(reports::WaiterCommissionPerformance, reports::DateRange) override
    {
        return record(QStringLiteral("commissionMemberPdf"));
    }
    bool savedFile() const override { return m_calls->saved; }

private:
    // The overrides note their arguments first and then hand back this task. Because this is a
    // coroutine, the exception is kept in the task and reaches the screen where it awaits the
    // export, not where it calls it. The name is taken by value so that the coroutine owns it.
    QCoro::Task<void> record(QString name)
    {
        m_calls->calls.append(name);
        if (m_calls->failure)
            throw reports::ExportError(m_calls->failure->toStdString());
        co_return;
    }
    std::shared_ptr<ReportExportCalls> m_calls;
};

// The shell's state on the small catalog with a cash session open since 8:00 (burger 25.00, the weighed cheese at 80.00 a kilo, ...), the clock
// on a Saturday noon (7 March 2026), and helpers that make closed orders as the order screens would.
class ReportsFixture : public ShellFixture {
protected:
    ReportsFixture()
    {
        // Charts stand at their final state right away.
        animations::setEnabled(false);
        // The store is seeded before initialize(), which loads the state from it. The manual clock
        // is a member, so it already stands at noon when this body runs.
        mesavo::test::seedEngineStore(store);
        QCoro::waitFor(state.initialize());
        settle();
    }
    ~ReportsFixture() override { animations::setEnabled(true); }

    ReportExportsFactory exportsFactory()
    {
        // The lambda holds the shared record and not the fixture, so each exports object a screen
        // creates writes into the same lists.
        auto calls = exportCalls;
        return [calls]() -> std::unique_ptr<reports::ReportExports> { return std::make_unique<RecordingReportExports>(calls); };
    }

    template <typename F>
    static bool waitUntil(F condition, int ms = 3000)
    {
        return mesavo::test::waitUntil(condition, ms);
    }

    // A table order of one product line, paid with the method and closed.
    GenericOrderPtr closedOrder(const QString& label, const QString& method, int quantity = 1,
                                const QString& createdBy = QStringLiteral("Servidor"),
                                const QString& productId = QStringLiteral("burger"), double amount = -1)
    {
        // The steps must keep this order, since adding, paying and closing all need the id that
        // creation gives. An empty method skips the payment. A negative amount means the burger
        // price times the quantity: 2 burgers pay 25.0 * 2 = 50.00. Other products need their
        // amount passed in.
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::mesa;
        args.label = label;
        args.createdBy = createdBy;
        auto order = state.createGenericOrderFromGarcom(args);
        OrdersStateFacade::AddItemArgs item;
        item.orderId = order->id;
        item.productId = productId;
        item.quantity = quantity;
        mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
        if (!method.isEmpty()) {
            PaymentsStateFacade::AddPaymentArgs payment;
            payment.orderId = order->id;
            payment.method = method;
            payment.amount = amount >= 0 ? amount : 25.0 * quantity;
            mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
        }
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
        // Looked up again after closing, so the caller gets the order as the state now holds it.
        return state.findGenericOrder(order->id);
    }

    template <typename T>
    static T* visibleDialog(const QString& name = {})
    {
        // Dialogs are found among the top-level windows. An empty name accepts the first visible
        // one of type T; null means none is showing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
                return d;
        return nullptr;
    }

    static QString labelText(const QObject* root, const QString& name)
    {
        auto* label = root->findChild<QLabel*>(name);
        // A missing label and an empty one both give an empty string.
        return label ? label->text() : QString();
    }

    mesavo::ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
    std::shared_ptr<ReportExportCalls> exportCalls = std::make_shared<ReportExportCalls>();
};

} // namespace mesavo::ui::test
