/*
 * Prepares the state and the window that the ticket tests build their widgets in. The constructor
 * seeds the catalog, initializes the state and opens a cash session in that order, then shows the
 * host, so a test body starts with a working shop and a visible parent.
 */
#pragma once

#include "../shell/shell_fixture.h"
#include "core/state/orders/order_engine_fixture.h"

#include "kit/animations.h"
#include "kit/snackbar.h"
#include "models/clock.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QDialog>

namespace mesavo::ui::test {

// The shell's state on the engine's small catalog and open cash session, a shown host window with its snackbar, the clock on a
// working day and animations off.
class TicketFixture : public ShellFixture {
protected:
    TicketFixture()
    {
        // The switch is not tied to this fixture object, so the destructor turns it back on for
        // later tests.
        animations::setEnabled(false);
        mesavo::test::seedEngineCatalog(store);
        QCoro::waitFor(state.initialize());
        mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 0, QString()));
        settle();
        host.resize(900, 700);
        SnackbarHost::install(&host);
        host.show();
    }
    ~TicketFixture() override { animations::setEnabled(true); }

    template <typename F>
    static bool waitUntil(F condition, int ms = 3000)
    {
        return mesavo::test::waitUntil(condition, ms);
    }

    GenericOrderPtr makeTableOrder(const QString& label)
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::mesa;
        args.label = label;
        return state.createGenericOrderFromGarcom(args);
    }

    QString snackbar() { return SnackbarHost::install(&host)->message(); }

    template <typename T>
    static T* visibleDialog(const QObject* root)
    {
        // Skips dialogs that are already closed but still children of the root.
        for (T* d : root->findChildren<T*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // As a member it is set before the constructor body runs, so the session is opened under this
    // time.
    mesavo::ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
    QWidget host;
};

} // namespace mesavo::ui::test
