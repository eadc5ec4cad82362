/*
 * Carries the answer to one call from the handler back to the caller, as a callback or as a
 * resumed coroutine. MethodChannel passes calls and handlers on to its Messenger; a handler gets a
 * MethodResult whose copies share one State, and the first answer through any of them reaches the
 * ReplyHandler. An awaited call goes through PendingCall, which suspends the coroutine, sends the
 * call and shares a reply slot with WaitingCaller. On both routes a call that is dropped
 * unanswered becomes a "no_reply" error, and valueOrThrow turns a finished reply into a value or
 * an exception.
 */
#include "engine/method_channel.h"

#include "engine/messenger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <atomic>
#include <utility>

namespace mesavo::engine {

MethodReply MethodReply::success(QVariant value)
{
    MethodReply reply;
    reply.m_kind = Kind::Success;
    reply.m_value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(QString code, QString message, QVariant details)
{
    MethodReply reply;
    reply.m_kind = Kind::Error;
    reply.m_code = std::move(code);
    reply.m_message = std::move(message);
    reply.m_value = std::move(details);
    return reply;
}

MethodReply MethodReply::notImplemented()
{
    // A fresh MethodReply already has the kind NotImplemented, so nothing needs to be set.
    return MethodReply{};
}

struct MethodResult::State {
    explicit State(ReplyHandler d) : deliver(std::move(d)) {}
    // Runs when the last MethodResult copy goes. The check of deliver matters here: calling an
    // empty std::function throws, and a throw from a destructor ends the process.
    ~State()
    {
        if (!answered.exchange(true) && deliver)
            deliver(MethodReply::error(QStringLiteral("no_reply"), QStringLiteral("The call was dropped without an answer.")));
    }
    ReplyHandler deliver;
    std::atomic<bool> answered{false};
};

MethodResult::MethodResult(ReplyHandler deliver) : m_state(std::make_shared<State>(std::move(deliver))) {}

void MethodResult::reply(MethodReply reply) const
{
    // Reads and sets the flag in one step, so of two threads that answer at once exactly one sees
    // false and delivers.
    if (m_state->answered.exchange(true)) {
        qWarning("[engine] a method call was answered twice; the later answer is ignored");
        return;
    }
    if (m_state->deliver)
        m_state->deliver(reply);
}

void MethodResult::success(QVariant value) const
{
    reply(MethodReply::success(std::move(value)));
}

void MethodResult::error(QString code, QString message, QVariant details) const
{
    reply(MethodReply::error(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::notImplemented() const
{
    reply(MethodReply::notImplemented());
}

bool MethodResult::answered() const
{
    // Only a snapshot: another copy may answer right afterwards, so false does not promise that
    // the next reply will be the first.
    return m_state->answered.load();
}

// The base is initialised before the members, so what() is built as "code: message" while both
// strings are still whole; only then are they moved.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : std::runtime_error(QString(code + QStringLiteral(": ") + message).toStdString()), m_code(std::move(code)),
      m_message(std::move(message)), m_details(std::move(details))
{
}

MissingPluginException::MissingPluginException(const QString& channel, const QString& method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, channel)
                             .toStdString())
{
}

QVariant valueOrThrow(const MethodReply& reply, const QString& channel, const QString& method)
{
    switch (reply.kind()) {
    case MethodReply::Kind::Success:
        return reply.value();
    case MethodReply::Kind::Error:
        throw PlatformException(reply.errorCode(), reply.errorMessage(), reply.errorDetails());
    case MethodReply::Kind::NotImplemented:
        break;
    }
    throw MissingPluginException(channel, method);
}

MethodChannel::MethodChannel(Messenger* messenger, QString name) : m_messenger(messenger), m_name(std::move(name)) {}

void MethodChannel::setMethodCallHandler(CallHandler handler) const
{
    if (m_messenger)
        m_messenger->setCallHandler(m_name, std::move(handler));
}

void MethodChannel::invokeMethod(const QString& method, QVariant arguments, ReplyHandler onReply) const
{
    // Without a messenger the call is dropped and onReply never runs. An awaited call() differs:
    // it does not suspend and yields "not implemented".
    if (m_messenger)
        m_messenger->send(m_name, MethodCall{method, std::move(arguments)}, std::move(onReply));
}

MethodChannel::PendingCall MethodChannel::call(const QString& method, QVariant arguments) const
{
    return PendingCall(m_messenger, m_name, MethodCall{method, std::move(arguments)});
}

MethodChannel::PendingCall::PendingCall(Messenger* messenger, QString channel, MethodCall call)
    : m_messenger(messenger), m_channel(std::move(channel)), m_call(std::move(call)),
      m_reply(std::make_shared<MethodReply>())
{
}

namespace {

// The caller's side of one call. A messenger that goes with the call still queued drops its reply handler
// unanswered: the caller then hears "no_reply" on a later turn of the loop, instead of waiting forever.
struct WaitingCaller {
    std::coroutine_handle<> handle;
    std::shared_ptr<MethodReply> reply;
    bool answered = false;

    ~WaitingCaller()
    {
        if (answered)
            return;
        *reply = MethodReply::error(QStringLiteral("no_reply"), QStringLiteral("The channel went away without an answer."));
        // Copied out of the object, which is gone by the time the queued lambda runs.
        const std::coroutine_handle<> waiting = handle;
        // Queued so that the coroutine does not run inside the destruction of whatever dropped the
        // handler. Without an application object there is nothing to queue on, so it resumes at
        // once.
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        else
            waiting.resume();
    }
};

} // namespace

void MethodChannel::PendingCall::await_suspend(std::coroutine_handle<> waiting)
{
    // The messenger always answers through the event loop, never from inside send().
    auto caller = std::make_shared<WaitingCaller>();
    caller->handle = waiting;
    caller->reply = m_reply;
    // The lambda keeps the caller alive and does not capture this, because the PendingCall belongs
    // to the awaiting coroutine and may end with it. When the last copy of the lambda goes
    // unanswered, the WaitingCaller destructor takes over.
    m_messenger->send(m_channel, m_call, [caller](const MethodReply& answer) {
        // Set before the resume, so that neither a second answer nor the destructor resumes the
        // same handle again.
        if (std::exchange(caller->answered, true))
            return;
        *caller->reply = answer;
        // Comes after the reply is stored, since await_resume moves it out straight away.
        caller->handle.resume();
    });
}

} // namespace mesavo::engine
