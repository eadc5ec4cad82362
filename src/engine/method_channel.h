#pragma once

#include <QString>
#include <QVariant>
#include <coroutine>
#include <functional>
#include <memory>
#include <stdexcept>

namespace mesavo::engine {

class Messenger;

// One call on a channel: a method name and its argument, both copied by value across the channel.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// The one answer to a call: success with a value, an error (code, message, details) or not implemented.
class MethodReply {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodReply success(QVariant value = {});
    static MethodReply error(QString code, QString message = {}, QVariant details = {});
    static MethodReply notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }
    const QVariant& value() const { return m_value; }
    const QString& errorCode() const { return m_code; }
    const QString& errorMessage() const { return m_message; }
    const QVariant& errorDetails() const { return m_value; }

private:
    Kind m_kind = Kind::NotImplemented;
    QVariant m_value; // the success value or the error details
    QString m_code;
    QString m_message;
};

using ReplyHandler = std::function<void(const MethodReply&)>;

// Handed to a call handler. The first answer wins; later ones are ignored with a warning. Copies share the
// answer, and when the last copy goes without one the caller still gets an error, so no call hangs.
// May be answered from any thread: the caller always hears back on the messenger's thread.
class MethodResult {
public:
    explicit MethodResult(ReplyHandler deliver);

    void success(QVariant value = {}) const;
    void error(QString code, QString message = {}, QVariant details = {}) const;
    void notImplemented() const;
    void reply(MethodReply reply) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using CallHandler = std::function<void(const MethodCall&, MethodResult)>;

// A channel's error reply, raised by code that awaits a call.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message, QVariant details = {});
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// Nothing on the other side answers the channel or the method.
class MissingPluginException : public std::runtime_error {
public:
    MissingPluginException(const QString& channel, const QString& method);
};

// The value of a successful reply; the failure of any other as one of the two exceptions above.
QVariant valueOrThrow(const MethodReply& reply, const QString& channel, const QString& method);

// A named channel on one end of a messenger. A plain handle: cheap to copy, owns nothing.
class MethodChannel {
public:
    MethodChannel(Messenger* messenger, QString name);

    const QString& name() const { return m_name; }
    Messenger* messenger() const { return m_messenger; }

    // Installs this end's handler for the channel's calls (an empty handler removes it).
    void setMethodCallHandler(CallHandler handler) const;
    // Sends a call to the other end; onReply, when given, runs later on the messenger's thread.
    void invokeMethod(const QString& method, QVariant arguments = {}, ReplyHandler onReply = {}) const;

    // `co_await channel.call("method", args)` resumes with the reply, on the messenger's thread.
    class PendingCall {
    public:
        bool await_ready() const noexcept { return m_messenger == nullptr; }
        void await_suspend(std::coroutine_handle<> waiting);
        MethodReply await_resume() { return m_messenger ? std::move(*m_reply) : MethodReply::notImplemented(); }

    private:
        friend class MethodChannel;
        PendingCall(Messenger* messenger, QString channel, MethodCall call);
        Messenger* m_messenger;
        QString m_channel;
        MethodCall m_call;
        std::shared_ptr<MethodReply> m_reply;
    };
    PendingCall call(const QString& method, QVariant arguments = {}) const;

private:
    Messenger* m_messenger;
    QString m_name;
};

} // namespace mesavo::engine
