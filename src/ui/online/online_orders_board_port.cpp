/*
 * Answers the orders board's questions about online orders and passes its requests on to the
 * runtime that belongs to the desktop scope's state. A query looks up the runtime, or the receiver
 * it holds, at the moment of the call and returns a plain default when there is none. The widgets
 * made here take their texts from the scope. The board hears of later changes through changed(),
 * which is emitted only once initialize has found a runtime to listen to.
 */
#include "online/online_orders_board_port.h"

#include "kit/detached_task.h"
#include "online/online_menu_quick_access_card.h"
#include "online/online_menu_service.h"
#include "online/online_order_cards.h"
#include "online/online_orders_runtime.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

namespace mesavo::ui {

namespace onlineboard {

class OnlineOrdersBoardPort final : public OrdersOnlinePort {
public:
    explicit OnlineOrdersBoardPort(const DesktopScope* scope) : m_scope(scope) {}

    // The listener goes in before the start, so that changes during start-up are announced too.
    // Another call starts the runtime again but adds no second listener, which would emit
    // changed() twice for one change.
    void initialize() override
    {
        online::OnlineOrdersRuntime* runtime = this->runtime();
        if (!runtime)
            return;
        if (!m_listening) {
            m_listening = true;
            // The runtime lives with the state, longer than any board; a board gone leaves a silent listener.
            std::weak_ptr<bool> alive = m_alive;
            runtime->addListener([alive, this] {
                // The weak pointer is tested before this is touched: m_alive dies with the port,
                // so an expired pointer means that this is gone.
                if (alive.lock())
                    Q_EMIT changed();
            });
        }
        startDetached(runtime->initialize(), "[OnlineOrders] start");
    }
    bool hasMenuService() const override { return runtime() != nullptr; }
    bool hasOrdersService() const override { return receiver() != nullptr; }
    QList<Json> unimportedOrders(const QList<GenericOrderPtr>& orders) const override
    {
        return unimportedOnlineOrders(receiver(), orders, &m_scope->state.orderHistory());
    }
    GenericOrderPtr presentation(const Json& raw) const override { return pendingOnlinePresentation(m_scope->l10n, raw); }
    QWidget* pendingOrderCard(const Json& raw, QWidget* parent) override
    {
        online::OnlineOrdersService* r = receiver();
        // Null without a receiver, because the card takes it by reference; the progress strip
        // takes a pointer and is made even then.
        return r ? new PendingOnlineOrderCard(m_scope->l10n, raw, *r, parent) : nullptr;
    }
    QWidget* orderProgress(const GenericOrderPtr& order, QWidget* parent) override
    {
        return order ? new OnlineOrderProgress(m_scope->l10n, order, receiver(), parent) : nullptr;
    }
    QWidget* quickAccessCard(const OnlineQuickAccessInputs& inputs, QWidget* parent) override
    {
        return new OnlineMenuQuickAccessCard(m_scope->l10n, m_scope->store, inputs, parent);
    }
    bool accountSignedIn() const override { return runtime() && !runtime()->menuService().accountRequired(); }
    bool profileRequired() const override { return runtime() && runtime()->menuService().profileRequired(); }
    bool linked() const override { return runtime() && runtime()->menuService().linked(); }
    bool published() const override
    {
        if (!runtime())
            return false;
        const auto& store = runtime()->menuService().store();
        // Only a JSON true counts: a missing key, null, 1 or the text "true" all give false. The
        // object test comes first because value() throws on other JSON types.
        return store && store->is_object() && store->value("published", Json(false)) == Json(true);
    }
    std::optional<Json> currentSettings() const override
    {
        online::OnlineOrdersService* r = receiver();
        return r ? std::optional<Json>(r->settings()) : std::nullopt;
    }
    bool busy() const override { return receiver() && receiver()->busy(); }
    // No receiver counts as success, so that the absence of online orders is not reported as a
    // failed sync.
    bool lastSyncSucceeded() const override { return !receiver() || receiver()->connected(); }
    QString statusText() const override { return receiver() ? receiver()->status() : QString(); }
    QCoro::Task<> configure(bool enabled, std::optional<int> deliveryFeeCents, bool autoAccept) override
    {
        online::OnlineOrdersService* r = receiver();
        if (!r)
            co_return;
        auto request = r->configure(enabled, deliveryFeeCents, autoAccept);
        co_await std::move(request);
    }
    QCoro::Task<> openAccount() override
    {
        online::OnlineOrdersRuntime* r = runtime();
        if (!r)
            co_return;
        auto link = r->menuService().openAccount();
        co_await std::move(link);
    }
    QCoro::Task<> syncBusinessProfileFromPreferences() override
    {
        online::OnlineOrdersRuntime* r = runtime();
        if (!r)
            co_return;
        auto sync = r->menuService().syncBusinessProfileFromPreferences();
        co_await std::move(sync);
    }

private:
    online::OnlineOrdersRuntime* runtime() const
    {
        // Looked up again on each call, and a disposed runtime counts as none, so the queries
        // return to their defaults once it is disposed.
        online::OnlineOrdersRuntime* r = online::onlineRuntimeOf(m_scope->state);
        return r && !r->disposed() ? r : nullptr;
    }
    online::OnlineOrdersService* receiver() const
    {
        online::OnlineOrdersRuntime* r = runtime();
        return r ? r->receiver() : nullptr;
    }

    const DesktopScope* m_scope;
    bool m_listening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace onlineboard

std::shared_ptr<OrdersOnlinePort> makeOnlineOrdersBoardPort(const DesktopScope* scope)
{
    return std::make_shared<onlineboard::OnlineOrdersBoardPort>(scope);
}

} // namespace mesavo::ui
