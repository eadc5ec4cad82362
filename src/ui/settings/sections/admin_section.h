#pragma once

#include "settings/settings_sections.h"

#include <QFrame>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class DatabaseService;
}

namespace mesavo::ui {

// The store's operational routines: the setup wizard, the diagnostics, payment methods, couriers, the
// service fee, restoring the default payment methods, the print log and clearing it. Holds no state.
class AdminSection : public QFrame {
    Q_OBJECT
public:
    struct Openers {
        // Given by the desktop hub: open these screens in its embedded frame instead of pushing them.
        std::function<void()> couriers;
        std::function<void()> serviceFee;
        // The print log cleared; empty: the program's.
        DatabaseService* printLog = nullptr;
    };

    AdminSection(const SettingsSectionContext& context, Openers openers, QWidget* parent = nullptr);

    static int tilesPerRow(int groupWidth) { return groupWidth >= 760 ? 2 : 1; }

    // The flows behind the tiles, awaitable for tests.
    QCoro::Task<> openPaymentMethods();
    QCoro::Task<> restorePaymentDefaults();
    QCoro::Task<> clearPrintLogs();
    void openCouriers();
    void openServiceFee();

private:
    struct Action;
    QList<Action> actions();
    QWidget* buildDesktop();
    QWidget* buildList();

    SettingsSectionContext m_context;
    Openers m_openers;
};

} // namespace mesavo::ui
