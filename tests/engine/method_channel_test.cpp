/*
 * Checks how method calls travel between the application and platform ends of a LocalMessenger. A
 * MethodChannel joins one end to a channel name: a handler set on one end gets the calls made from
 * the other, and the MethodResult handed to it carries the answer back. Calls and answers go
 * through the event loop, so the tests wait with qWaitFor before they look at a reply. The rule
 * behind them is one reply for each call: success, error, not implemented, or "no_reply" when the
 * result is dropped or the messenger goes first.
 */
#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QCoroTask>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace mesavo::engine;

namespace {

// Sends one call from the application end and waits for its one reply.
struct Exchange {
    std::optional<MethodReply> reply;
    // Counted separately, because a second reply would only overwrite the first in the optional.
    int replies = 0;
};

// The callback shares ownership of the Exchange, so it stays valid even if the test returns before
// the reply comes. The channel is a temporary; the call goes on without it.
std::shared_ptr<Exchange> callFromApplication(LocalMessenger& messenger, const QString& channel, const QString& method,
                                              QVariant arguments = {})
{
    auto exchange = std::make_shared<Exchange>();
    MethodChannel(messenger.application(), channel).invokeMethod(method, std::move(arguments), [exchange](const MethodReply& reply) {
        exchange->reply = reply;
        ++exchange->replies;
    });
    return exchange;
}

} // namespace

TEST(MethodChannel, EveryCallIsAnsweredOnceThroughTheEventLoop)
{
    LocalMessenger messenger;
    // The channel object is gone after this statement, but its handler stays registered with the
    // messenger.
    MethodChannel(messenger.platform(), QStringLiteral("c")).setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        result.success(call.arguments);
        result.error(QStringLiteral("late")); // ignored: the first answer wins
    });
    auto exchange = callFromApplication(messenger, QStringLiteral("c"), QStringLiteral("m"), 42);
    EXPECT_FALSE(exchange->reply) << "answered inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return exchange->reply.has_value(); }));
    // Keeps the event loop running a little longer. A second reply, from the late error, would
    // need this time to arrive and be counted.
    QTest::qWait(20);
    EXPECT_EQ(exchange->replies, 1);
    EXPECT_TRUE(exchange->reply->isSuccess());
    EXPECT_EQ(exchange->reply->value(), QVariant(42));
}

TEST(MethodChannel, OutcomesReachTheCaller)
{
    struct Case {
        const char* method;
        MethodReply::Kind kind;
    };
    LocalMessenger messenger;
    MethodChannel(messenger.platform(), QStringLiteral("c")).setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == QLatin1String("fail"))
            result.error(QStringLiteral("code"), QStringLiteral("message"), QStringLiteral("details"));
        else if (call.method == QLatin1String("drop"))
            return; // the result goes without an answer
        else
            result.notImplemented();
    });
    // A failed call and a dropped one are both of kind Error; only the error code, checked below,
    // tells them apart.
    for (const Case& c : {Case{"fail", MethodReply::Kind::Error}, Case{"drop", MethodReply::Kind::Error},
                          Case{"other", MethodReply::Kind::NotImplemented}}) {
        auto exchange = callFromApplication(messenger, QStringLiteral("c"), QString::fromLatin1(c.method));
        ASSERT_TRUE(QTest::qWaitFor([&] { return exchange->reply.has_value(); }));
        EXPECT_EQ(exchange->reply->kind(), c.kind) << c.method;
    }
    auto failed = callFromApplication(messenger, QStringLiteral("c"), QStringLiteral("fail"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed->reply.has_value(); }));
    EXPECT_EQ(failed->reply->errorCode(), QStringLiteral("code"));
    EXPECT_EQ(failed->reply->errorMessage(), QStringLiteral("message"));
    EXPECT_EQ(failed->reply->errorDetails(), QVariant(QStringLiteral("details")));
    auto dropped = callFromApplication(messenger, QStringLiteral("c"), QStringLiteral("drop"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropped->reply.has_value(); }));
    // The handler returned without answering, so the last copy of its result went away, and that
    // is what produces this code.
    EXPECT_EQ(dropped->reply->errorCode(), QStringLiteral("no_reply"));
}

TEST(MethodChannel, AChannelWithoutHandlerIsNotImplemented)
{
    LocalMessenger messenger;
    auto exchange = callFromApplication(messenger, QStringLiteral("nobody"), QStringLiteral("m"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exchange->reply.has_value(); }));
    EXPECT_TRUE(exchange->reply->isNotImplemented());

    // The other direction alike: the platform's events to an application that does not listen.
    std::optional<MethodReply> eventReply;
    MethodChannel(messenger.platform(), QStringLiteral("events")).invokeMethod(QStringLiteral("activated"), {}, [&](const MethodReply& r) {
        eventReply = r;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return eventReply.has_value(); }));
    EXPECT_TRUE(eventReply->isNotImplemented());
}

TEST(MethodChannel, ArgumentsAreCopiedAndHandlersFoundAtDelivery)
{
    LocalMessenger messenger;
    QVariantMap seen;
    int calls = 0;
    const MethodChannel platform(messenger.platform(), QStringLiteral("c"));
    platform.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        seen = call.arguments.toMap();
        ++calls;
        result.success();
    });
    QVariantMap arguments{{QStringLiteral("k"), QStringLiteral("before")}};
    auto exchange = callFromApplication(messenger, QStringLiteral("c"), QStringLiteral("m"), arguments);
    // Changed after sending but before the event loop delivers the call. The handler must still
    // see "before", the value at the time of the call.
    arguments[QStringLiteral("k")] = QStringLiteral("after");
    ASSERT_TRUE(QTest::qWaitFor([&] { return exchange->reply.has_value(); }));
    EXPECT_EQ(seen.value(QStringLiteral("k")), QVariant(QStringLiteral("before")));

    // A handler removed before the call is delivered is never called.
    auto late = callFromApplication(messenger, QStringLiteral("c"), QStringLiteral("m"));
    // No event loop turn lies between the call and this line, so the call is still queued. The
    // handler is looked up at delivery, finds none, and the count stays at 1.
    platform.setMethodCallHandler({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return late->reply.has_value(); }));
    EXPECT_TRUE(late->reply->isNotImplemented());
    EXPECT_EQ(calls, 1);
}

TEST(MethodChannel, AnswersFromAnotherThreadArriveOnTheMessengersThread)
{
    LocalMessenger messenger;
    std::thread worker;
    MethodChannel(messenger.platform(), QStringLiteral("c")).setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        // The result is copied into the thread, so it can be answered after the handler has
        // returned.
        worker = std::thread([result]() { result.success(QStringLiteral("from worker")); });
    });
    std::optional<Qt::HANDLE> replyThread;
    // The callback runs on the messenger's thread, the same one that waits below, so replyThread
    // needs no lock.
    MethodChannel(messenger.application(), QStringLiteral("c")).invokeMethod(QStringLiteral("m"), {}, [&](const MethodReply&) {
        replyThread = QThread::currentThreadId();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replyThread.has_value(); }));
    worker.join();
    EXPECT_EQ(*replyThread, QThread::currentThreadId());
}

namespace {

// The channel is taken by value so that it lives in the coroutine's frame; the caller passes a
// temporary. The reply is a reference and must outlive the coroutine.
QCoro::Task<> awaitCall(MethodChannel channel, std::optional<MethodReply>& reply)
{
    reply = co_await channel.call(QStringLiteral("m"));
}

} // namespace

// Every call is answered once, also when the messenger goes first: the awaiting code hears "no_reply" on a
// later turn and its frame ends, where it used to wait for ever.
TEST(MethodChannel, AnAwaitedCallWhoseMessengerGoesFirstEndsWithNoReply)
{
    struct Case {
        const char* when;
        bool handlerTakesTheCall; // and keeps it unanswered while the messenger goes
    };
    // In the first case the event loop does not run before the messenger goes, so the handler
    // never sees the call. In the second the handler has taken it and its result is kept in held.
    for (const Case& c : {Case{"still queued", false}, Case{"held by the handler", true}}) {
        SCOPED_TRACE(c.when);
        auto messenger = std::make_unique<LocalMessenger>();
        std::optional<MethodResult> held;
        MethodChannel(messenger->platform(), QStringLiteral("c")).setMethodCallHandler([&held](const MethodCall&, MethodResult result) {
            held = result;
        });
        std::optional<MethodReply> reply;
        // A QCoro task starts at once, so the call is already sent and the coroutine is waiting at
        // its co_await when this returns.
        auto task = awaitCall(MethodChannel(messenger->application(), QStringLiteral("c")), reply);
        if (c.handlerTakesTheCall)
            ASSERT_TRUE(QTest::qWaitFor([&] { return held.has_value(); }, 3000));
        // The messenger goes before the held result, so in the second case the result is dropped
        // with no messenger left to carry an answer.
        messenger.reset();
        held.reset();
        // An answer given during destruction would resume the awaiting code inside the destructor;
        // it has to wait for the event loop.
        EXPECT_FALSE(reply) << "answered inside the messenger's destructor";
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 3000));
        EXPECT_TRUE(reply->isError());
        EXPECT_EQ(reply->errorCode(), QStringLiteral("no_reply"));
    }
}
