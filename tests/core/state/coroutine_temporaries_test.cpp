#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <optional>

// The state's and the screens' code passes temporaries into co_await expressions everywhere (a note made
// optional on the spot, a call's result handed to another call). A compiler that destroys such a temporary
// twice corrupts whatever it owns; this counts constructions and destructions across the same shapes.
namespace {

struct Counted {
    static inline int live = 0;
    QString text;
    explicit Counted(QString t) : text(std::move(t)) { ++live; }
    Counted(const Counted& other) : text(other.text) { ++live; }
    Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++live; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() { --live; }
};

// Resumes through the event loop, as a store or a socket would.
QCoro::Task<int> takeOptional(std::optional<Counted> value)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return value ? int(value->text.size()) : -1;
}

QCoro::Task<Counted> makeCounted(QString text)
{
    co_return Counted(std::move(text));
}

QCoro::Task<int> takeCounted(Counted value)
{
    co_return int(value.text.size());
}

} // namespace

TEST(CoroutineTemporaries, AreDestroyedExactlyOnce)
{
    struct Case {
        const char* shape;
        std::function<QCoro::Task<int>(const QString&)> run;
        int expected;
    };
    const std::vector<Case> cases = {
        {"optional made in a conditional",
         [](const QString& note) -> QCoro::Task<int> {
             co_return co_await takeOptional(note.isEmpty() ? std::nullopt : std::optional<Counted>(Counted(note)));
         },
         14},
        {"empty optional in a conditional",
         [](const QString&) -> QCoro::Task<int> {
             const QString empty;
             co_return co_await takeOptional(empty.isEmpty() ? std::nullopt : std::optional<Counted>(Counted(empty)));
         },
         -1},
        {"a call's result passed on",
         [](const QString& note) -> QCoro::Task<int> { co_return co_await takeCounted(co_await makeCounted(note)); },
         14},
        {"a member of an awaited result",
         [](const QString& note) -> QCoro::Task<int> { co_return int((co_await makeCounted(note)).text.trimmed().size()); },
         14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        Counted::live = 0;
        const QString note = QStringLiteral("Pagamento gelo");
        EXPECT_EQ(QCoro::waitFor(c.run(note)), c.expected);
        EXPECT_EQ(Counted::live, 0);
    }
}
