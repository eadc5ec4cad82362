#pragma once

// The waiter desktop's screens on their own state and scratch store, with a real LocalNetClient against
// the real harness host on 127.0.0.1.

#include "../orders/orders_ui_fixture.h"
#include "core/lan/waiter_terminal_fixture.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/confirm_dialog.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "waiter/desktop_waiter_shell.h"
#include "support/test_timing.h"

#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <QMenu>
#include <QUrl>

namespace mesavo::ui::test {

// Receives what the screens hand to the chat link; nothing opens.
class GarcomLinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// The host side: the harness fixture used as an object.
class WaiterHostHarness final : public lan::test::WaiterTerminalFixture {
public:
    void TestBody() override {}
};

class WaiterTerminalUiFixture : public OrdersUiFixture {
protected:
    std::unique_ptr<WaiterHostHarness> hostSide = std::make_unique<WaiterHostHarness>();
    lan::LocalNetClient* client = nullptr;

    void SetUp() override
    {
        hostSide->SetUp();
        client = &hostSide->makeClient(QStringLiteral("waiter-desk-1"));
    }
    void TearDown() override
    {
        for (auto* w : host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete w;
        settle();
        hostSide->TearDown();
        hostSide.reset();
        settle();
    }

    AppState& hostState() { return *hostSide->state; }
    bool connectApproved(const QString& name = QStringLiteral("Rita"))
    {
        return hostSide->connectApproved(*client, name);
    }
    static DesktopWaiterShellConfig shortConfig()
    {
        DesktopWaiterShellConfig c;
        c.reconnectFirstMs = 400;
        c.reconnectMaxMs = 550;
        c.ticket.reloadDebounceMs = 30;
        c.ticket.detailWaitMs = 400;
        return c;
    }
    // A table order created on the host, waited for in the terminal's list.
    GarcomOrderSummary hostOrder(const QString& label, GenericOrderType type = GenericOrderType::mesa)
    {
        auto order = hostSide->create(type, label);
        GarcomOrderSummary found;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const auto& o : client->orders())
                if (o.id == order->id) {
                    found = o;
                    return true;
                }
            return false;
        }, 3000));
        return found;
    }
    // Approves this terminal on the host whenever it waits for that.
    bool waitConnected(int ms = 5000)
    {
        return waitFor([&] {
            if (client->status() == lan::GarcomClientStatus::pendingApproval && !hostSide->service->getClients().isEmpty())
                QCoro::waitFor(hostSide->service->approveClient(hostSide->service->getClients().last().id));
            return client->status() == lan::GarcomClientStatus::connected;
        }, ms);
    }
    QList<GenericOrderItem> hostLines(const QString& orderId) { return hostState().genericOrderItems().value(orderId); }
    static bool waitFor(const std::function<bool()>& condition, int ms = 3000) { return QTest::qWaitFor(condition, mesavo::test::scaled(ms)); }

    // Saves a look when MESAVO_WAITER_LOOK names a folder.
    static void look(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("MESAVO_WAITER_LOOK");
        if (folder.isEmpty() || !widget)
            return;
        QDir().mkpath(folder);
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    template <typename T = QWidget>
    T* topLevel(const QString& name) const
    {
        for (auto* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                if (auto* t = qobject_cast<T*>(w))
                    return t;
        return host.findChild<T*>(name);
    }
};

} // namespace mesavo::ui::test
