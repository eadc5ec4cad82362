#pragma once

#include "payments/payments_backend.h"
#include "payments/payments_sheet_model.h"
#include "payments/payments_split_state.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QDialog;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
}

namespace mesavo::ui {

// What the opener hands the payments sheet.
struct PaymentsSheetArgs {
    GenericOrderPtr order;                   // the sheet keeps it current with the owner's updates
    QList<GenericOrderItem> items;           // the opener's; never reloaded
    std::function<void()> onOrderClosed;     // after a close from the sheet
    std::shared_ptr<PaymentsBackend> backend; // where every operation goes
    AppState* state = nullptr;               // product names and the money format
    const AppLocalizations* l10n = nullptr;
    bool desktopMode = true;                 // dialog on the desktop, a sheet from the bottom otherwise
};

// The screen on which one order is paid and settled: totals, discount, normal or split payments, the
// recorded payments, the change and the close. Every panel is rebuilt from the model on each change.
class PaymentsSheet : public QWidget {
    Q_OBJECT
public:
    // Completes with true after a close or "Somente salvar", false when dismissed.
    static QCoro::Task<bool> open(QWidget* parent, PaymentsSheetArgs args);
    // The dialog open() shows, for callers that await it themselves.
    static QDialog* makeDialog(QWidget* parent, PaymentsSheetArgs args);
    // The desktop dialog's size in a window of that size.
    static QSize desktopSize(const QSize& window);

    PaymentsSheet(PaymentsSheetArgs args, QWidget* parent = nullptr);
    ~PaymentsSheet() override;

    const PaymentsSheetModel& model() const { return *m_model; }
    const PaymentsSplitState& split() const { return *m_split; }
    bool wideLayout() const { return m_wide; }
    // The action buttons; the desktop dialog puts them in its footer.
    QWidget* actionButtons() const { return m_actions; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void buildHeader(QVBoxLayout* column);
    QWidget* buildForm(QWidget* parent);
    QWidget* buildHistory(QWidget* parent, bool fixedHeight);
    QWidget* buildRecordedList(QWidget* parent);
    void refreshActions();
    void finish(bool result);
    void message(const QString& text, int ms = 4000, int tone = 0, bool queued = false);
    void flagError(bool method);

    QCoro::Task<> loadMethods();
    QCoro::Task<> addPayment();
    QCoro::Task<> removePayment(int index, OrderPayment shown);
    QCoro::Task<> clearAll();
    QCoro::Task<> applyDiscount(bool remove);
    QCoro::Task<> addSplitPayment();
    QCoro::Task<> closeOrder();

    void updateSuggestion();

    PaymentsSheetArgs m_args;
    const AppLocalizations& m_l10n;
    std::unique_ptr<PaymentsSheetModel> m_model;
    std::unique_ptr<PaymentsSplitState> m_split;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_actions = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_finishButton = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QString m_amountText;
    QString m_receivedText; // the cash handed over; empty: the amount
    QString m_splitAmountText;
    QMap<int, QString> m_countTexts;
    bool m_methodError = false;
    bool m_amountError = false;
    int m_methodErrorGeneration = 0;
    int m_amountErrorGeneration = 0;
    bool m_pulseChips = false;
    std::optional<int> m_insertedRow;
    bool m_wide = true;
    bool m_rebuildQueued = false;
};

} // namespace mesavo::ui
