/*
 * Connects two ends in one process, each sending to the handlers installed on the other. Both
 * directions, call and reply, are queued on the owning messenger's event loop, so send returns
 * before any handler has run. A call to a channel without a handler is answered as not
 * implemented.
 */
#include "engine/messenger.h"

#include <QMetaObject>
#include <QPointer>

namespace mesavo::engine {

class LocalMessenger::End : public Messenger {
public:
    explicit End(LocalMessenger* owner) : m_owner(owner) {}

    void setPeer(End* peer) { m_peer = peer; }

    void send(const QString& channel, MethodCall call, ReplyHandler onReply) override
    {
        End* peer = m_peer;
        // A handler may keep its result and answer late; the guarded pointer lets such a reply be
        // dropped once the messenger is gone.
        QPointer<LocalMessenger> owner(m_owner);
        QMetaObject::invokeMethod(
            m_owner,
            [peer, owner, channel, call = std::move(call), onReply = std::move(onReply)]() {
                ReplyHandler deliver;
                // Without a reply handler deliver stays empty, and the call is still made.
                if (onReply) {
                    // The caller hears back on a later turn of the loop, also when the handler answers at once.
                    deliver = [owner, onReply](const MethodReply& reply) {
                        if (owner)
                            QMetaObject::invokeMethod(owner.data(), [onReply, reply]() { onReply(reply); },
                                                      Qt::QueuedConnection);
                    };
                }
                MethodResult result(std::move(deliver));
                // Looked up at delivery, so a handler removed in the meantime is never called.
                const CallHandler handler = peer->m_handlers.value(channel);
                // This is a copy, so a handler that removes or replaces itself while running stays
                // alive until it returns.
                if (handler)
                    handler(call, result);
                else
                    result.notImplemented();
            },
            Qt::QueuedConnection);
    }

    void setCallHandler(const QString& channel, CallHandler handler) override
    {
        if (!handler) {
            m_handlers.remove(channel);
            return;
        }
        // A channel keeps its first position: installing a, b, removing a and installing it again
        // still gives a, b. Removal leaves the name in the list.
        if (!m_installOrder.contains(channel))
            m_installOrder.append(channel);
        m_handlers.insert(channel, std::move(handler));
    }

    QStringList installOrder() const { return m_installOrder; }

private:
    LocalMessenger* m_owner;
    End* m_peer = nullptr;
    QHash<QString, CallHandler> m_handlers;
    QStringList m_installOrder;
};

LocalMessenger::LocalMessenger(QObject* parent)
    : QObject(parent), m_platform(std::make_unique<End>(this)), m_application(std::make_unique<End>(this))
{
    // Linked only now, because each end needs the address of the other; send relies on the peer
    // being set.
    m_platform->setPeer(m_application.get());
    m_application->setPeer(m_platform.get());
}

// Defined here, where End is a complete type, as its unique_ptr members need for deletion.
LocalMessenger::~LocalMessenger() = default;

Messenger* LocalMessenger::platform()
{
    return m_platform.get();
}

Messenger* LocalMessenger::application()
{
    return m_application.get();
}

QStringList LocalMessenger::platformChannelsInInstallOrder() const
{
    return m_platform->installOrder();
}

} // namespace mesavo::engine
