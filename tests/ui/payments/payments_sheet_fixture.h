/*
 * Gives the payments UI tests a host window, a state loaded from a store, the payments sheet
 * opened on it, and helpers that work its widgets by object name and then settle. seed() comes
 * first, since openSheet() looks up the order and its items in the state; the sheet then talks to
 * a backend, and its answer lands in `result`. The backend is either the one working on the state
 * or the scripted double, which logs calls and can delay or refuse them without touching any
 * order.
 */
#pragma once

#include "../shell/shell_fixture.h"

#include "kit/animations.h"
#include "kit/snackbar.h"
#include "models/currency_input.h"
#include "payments/app_state_payments_backend.h"
#include "payments/payments_sheet.h"
#include "state/orders/orders_repository.h"
#include "state/signal_wait.h"
#include "state/store/record_repositories.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace mesavo::ui::test {

// A stand-in for the terminal's backend: answers as scripted, optionally only when released.
class ScriptedPaymentsBackend : public PaymentsBackend {
    Q_OBJECT
public:
    QStringList methods{QStringLiteral("Dinheiro"), QStringLiteral("Pix")};
    std::optional<QString> refusal; // every operation is refused with it
    QStringList refusing;           // with a refusal: only the calls that start with one of these
    bool hold = false;              // answers wait for release()
    // Operations in the order they were asked for, each with its arguments, such as "remove 0".
    // They are logged before the hold and the refusal apply, so pending and refused ones are
    // listed too.
    QStringList calls;

    // Wakes the calls waiting at this moment. `hold` stays as it was, so a later call waits for
    // another release.
    void release() { Q_EMIT released(); }
    void send(GenericOrderPtr order) { Q_EMIT orderUpdated(std::move(order)); }

    QCoro::Task<QStringList> paymentMethods() override { co_return methods; }
    // Payment metadata is not logged. The amount is printed without trailing zeros, so 10.0 reads
    // as "10".
    QCoro::Task<PaymentsOutcome> addPayment(QString method, double amount, std::optional<Json>, QString mode) override
    {
        return answer(QStringLiteral("add %1 %2 %3").arg(method).arg(amount).arg(mode));
    }
    QCoro::Task<PaymentsOutcome> removePayment(int index) override { return answer(QStringLiteral("remove %1").arg(index)); }
    QCoro::Task<PaymentsOutcome> clearPayments() override { return answer(QStringLiteral("clear")); }
    // Only the discount is logged, so a discount reset appears as "adjust 0" whatever the fees
    // are.
    QCoro::Task<PaymentsOutcome> updateAdjustments(double, double discount, double) override
    {
        return answer(QStringLiteral("adjust %1").arg(discount));
    }
    QCoro::Task<PaymentsOutcome> closeOrder() override { return answer(QStringLiteral("close")); }

Q_SIGNALS:
    void released();

private:
    // Logs, waits if held, and only then looks at the refusal, so a test may still change the
    // answer while the call is pending. The text is taken by value because the coroutine can
    // outlive the expression that built it.
    QCoro::Task<PaymentsOutcome> answer(QString call)
    {
        calls.append(call);
        // Nothing: this backend went with its test while the call was held.
        if (hold && !co_await awaitSignal(this, &ScriptedPaymentsBackend::released, {.guard = this}))
            throw WaitAbandoned{};
        // With an empty `refusing`, a set refusal applies to each operation. With "adjust" in it,
        // "adjust 0" is refused and "clear" accepted.
        const bool refused = refusal
                             && (refusing.isEmpty()
                                 || std::any_of(refusing.begin(), refusing.end(),
                                                [&call](const QString& prefix) { return call.startsWith(prefix); }));
        co_return refused ? PaymentsOutcome::refuse(*refusal) : PaymentsOutcome::accept();
    }
};

// A real state with one open cash session ("s1"), a window with its snackbar, and the sheet opened on it.
class PaymentsSheetFixture : public ShellFixture {
protected:
    PaymentsSheetFixture()
    {
        // This switch is not tied to the fixture object, which is why the destructor turns
        // animations on again.
        animations::setEnabled(false);
        host.resize(1280, 800);
        SnackbarHost::install(&host);
        host.show();
    }
    ~PaymentsSheetFixture() override
    {
        // Direct children only: a dialog nested in another one is deleted with its parent, and
        // listing it as well would delete it twice.
        for (auto* dialog : host.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
            delete dialog;
        // A sheet still open resumes its awaiting code once its dialog is gone: here, while the result it
        // writes still exists, not in the next test of this process.
        settle();
        animations::setEnabled(true);
    }

    // Seeds the store and loads the state.
    void seed(const QList<GenericOrderPtr>& orders, const OrderItemsById& items, bool openSession = true)
    {
        if (openSession) {
            CashSession session;
            session.id = QStringLiteral("s1");
            session.openedAt = LocalDateTime::parse(QStringLiteral("2026-03-01T08:00:00")).value();
            CashSessionsRepository(store).save({session});
        }
        OrdersRepository(store).saveNow(orders, items);
        QCoro::waitFor(state.initialize());
        settle();
    }
    static GenericOrderPtr order(const QString& id, double deliveryFee = 0, double serviceFee = 0)
    {
        auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa);
        o->deliveryFee = deliveryFee;
        o->serviceFeePercent = serviceFee;
        return o;
    }
    static GenericOrderItem line(double unitPrice, int quantity = 1, const QString& productId = QStringLiteral("p1"))
    {
        GenericOrderItem item;
        item.productId = productId;
        item.quantity = quantity;
        item.unitPrice = unitPrice;
        return item;
    }

    // Opens the sheet for a state order over the desktop backend (or the given one).
    QDialog* openSheet(const QString& orderId, std::shared_ptr<PaymentsBackend> backend = {}, bool desktop = true)
    {
        const auto held = state.findGenericOrder(orderId);
        PaymentsSheetArgs args;
        // An id the state does not know gets a new, empty order that the state does not hold.
        args.order = held ? held : order(orderId);
        args.items = state.genericOrderItems().value(orderId);
        args.onOrderClosed = [this] { ++closedCallbacks; };
        args.backend = backend ? backend : std::make_shared<AppStatePaymentsBackend>(state, store, args.order);
        args.state = &state;
        args.l10n = l10n.get();
        args.desktopMode = desktop;
        // Cleared for each opening, so a test that opens the sheet twice does not read the first
        // answer. closedCallbacks is not cleared and counts over the whole test.
        result.reset();
        startOpen(std::move(args));
        settle();
        return dialog();
    }
    void startOpen(PaymentsSheetArgs args)
    {
        // As a coroutine without captures it keeps its arguments in its own frame. `out` points
        // into the fixture, so the coroutine must finish before the fixture's members are
        // destroyed.
        [](PaymentsSheetArgs a, QWidget* parent, std::optional<bool>* out) -> QCoro::Task<> {
            *out = co_await PaymentsSheet::open(parent, std::move(a));
        }(std::move(args), &host, &result);
    }

    QDialog* dialog() const { return host.findChild<QDialog*>(QStringLiteral("desktop-payments-dialog")); }
    PaymentsSheet* sheet() const { return host.findChild<PaymentsSheet*>(); }
    template <typename T = QWidget>
    T* inSheet(const QString& name) const
    {
        return dialog() ? dialog()->findChild<T*>(name) : nullptr;
    }
    void press(const QString& name)
    {
        auto* button = inSheet<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // click() on a disabled button does nothing and reports nothing, so the helper fails here
        // instead of letting a later check fail for no visible cause.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        settle();
    }
    void type(const QString& name, const QString& keys)
    {
        auto* field = inSheet<QLineEdit>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setFocus();
        // The keys replace the old text, and real key events pass through the field's own
        // formatting: "5000" in a money field becomes 50.00.
        field->selectAll();
        QTest::keyClicks(field, keys);
        settle();
    }
    // A missing label gives an empty string, so comparing it with an expected text fails without a
    // crash.
    QString text(const QString& name) const
    {
        auto* label = inSheet<QLabel>(name);
        return label ? label->text() : QString();
    }
    QString snackbar() const
    {
        // The sheet's dialog has its own snackbar host as a direct child, apart from the one
        // installed on the window.
        auto* sheetHost = dialog() ? dialog()->findChild<SnackbarHost*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return sheetHost ? sheetHost->message() : QString();
    }
    QDialog* confirmation() const { return host.findChild<QDialog*>(QStringLiteral("desktop-payments-confirm")); }
    void answer(const QString& name)
    {
        auto* confirm = confirmation();
        ASSERT_NE(confirm, nullptr);
        auto* button = confirm->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr);
        button->click();
        settle();
        settle();
    }
    // Reads the order back through a new repository, so it shows what was stored and not what the
    // state holds in memory. The JSON dump lets a test compare the whole order at once; an unknown
    // id gives an empty string.
    std::string storedText(const QString& id)
    {
        const auto loaded = QCoro::waitFor(OrdersRepository(store).load());
        for (const auto& o : loaded.orders)
            if (o->id == id)
                return o->toJson().dump();
        return {};
    }
    // A money field's text for the amount.
    static QString input(double amount)
    {
        // The symbol and the number are joined by a no-break space, which an ordinary space in an
        // expected text would not match.
        return formatCurrencyInputValueForLocale(amount, QStringLiteral("pt_BR"), QStringLiteral("R$") + QChar(0x00A0));
    }
    QString money(double amount) const { return currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")).format(amount); }

    // Destroyed after `result`, which is declared below it. An open sheet must therefore be gone
    // by the end of the destructor body, or it would write its answer to a dead object.
    QWidget host;
    // Empty while the sheet is open. The tests expect true after closing or saving the order, and
    // false after the dialog is rejected.
    std::optional<bool> result;
    int closedCallbacks = 0;
};

} // namespace mesavo::ui::test
