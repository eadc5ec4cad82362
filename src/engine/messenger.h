#pragma once

#include "engine/method_channel.h"

#include <QHash>
#include <QObject>
#include <QStringList>

namespace mesavo::engine {

// One end of the engine's messenger. The platform end (host and plug-ins) and the application end (the
// application library) each install handlers for the channels they answer and send calls to the other end.
// An interface, so that code in another library always runs the engine's own implementation.
class Messenger {
public:
    virtual ~Messenger() = default;

    // Sends a call to the other end. The other end's handler runs on a later turn of the event loop; a
    // channel without a handler there is answered as not implemented. onReply may be empty. Thread-safe.
    virtual void send(const QString& channel, MethodCall call, ReplyHandler onReply) = 0;
    // Installs this end's handler for a channel, replacing an earlier one; an empty handler removes it.
    // Call on the messenger's thread.
    virtual void setCallHandler(const QString& channel, CallHandler handler) = 0;
};

// The two paired ends, in one process, over the Qt event loop of the thread that owns this object.
class LocalMessenger : public QObject {
public:
    explicit LocalMessenger(QObject* parent = nullptr);
    ~LocalMessenger() override;

    Messenger* platform();
    Messenger* application();

    // Channel names in the order their first handler was installed on the platform end.
    QStringList platformChannelsInInstallOrder() const;

private:
    class End;
    std::unique_ptr<End> m_platform;
    std::unique_ptr<End> m_application;
};

} // namespace mesavo::engine
