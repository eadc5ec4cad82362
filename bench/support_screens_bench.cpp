// The support screens over long histories: a keystroke in the desktop page's search to the repainted list,
// with 2,000 tickets against 200; and a conversation of 1,000 messages against 100, from opening it to its
// first paint with the messages in view. The conversation reads from the cloud backend's loopback fake,
// served from a thread of its own so its work is not counted as the screen's.

#include "../tests/support/cloud/fake_cloud_server.h"
#include "../tests/support/task_wait.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/secret_store.h"
#include "l10n/app_localizations_lookup.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_session_service.h"
#include "support/desktop/desktop_support_controller.h"
#include "support/desktop/desktop_support_page.h"
#include "support/tickets/support_ticket_detail_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace mesavo;
using namespace mesavo::ui;

namespace {

using Json = nlohmann::ordered_json;

// Seeds the fake server's account in BackendThread::run and signs in to it in world(), so both
// ends must keep using the same pair.
constexpr auto kEmail = "dona@pizza.com";
constexpr auto kPassword = "segredo1";

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // A filter runs before the widget handles the event, so the count rises just before the
    // painting itself. Returning false passes the event on; true would swallow the paint and leave
    // the widget blank. The loops that watch the count check it only after processEvents returns,
    // when that paint is done.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// The fake backend on a thread of its own, seeded with one account and a ticket per conversation size.
class BackendThread : public QThread {
public:
    // The server lives on this function's stack, so it is created, served by exec() and destroyed
    // on this thread. Everything is seeded before start(), so no client meets a half-filled
    // conversation.
    void run() override
    {
        test::FakeCloudServer server;
        uid = server.addUser(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("Dona"));
        // These sizes form the ticket ids conversa100 and conversa1000, which BM_ConversationOpen
        // asks for; a new Arg there needs its size here too.
        for (int size : {100, 1000}) {
            const QString ticket = QStringLiteral("support_users/%1/tickets/conversa%2").arg(uid).arg(size);
            server.putDocument(ticket, Json{{"subject", {{"stringValue", "Impressora da cozinha"}}},
                                            {"status", {{"stringValue", "respondido"}}},
                                            {"storeName", {{"stringValue", "Pizzaria Bella"}}},
                                            {"updatedAt", {{"integerValue", "1772700000000"}}}});
            for (int i = 0; i < size; ++i) {
                // Every third message, from 0 on, is the short text and the two after it the long
                // one, so the rows differ in length. The number at the end makes each text unique.
                const std::string text = (i % 3 ? std::string("Olá! Já verificou se o cabo USB está bem ligado e se a impressora aparece "
                                                              "no sistema? Mensagem número ")
                                                : std::string("Obrigada, vou olhar. ")) +
                                         std::to_string(i);
                // Messages are a minute apart. The last of 1,000 is at 1772600000000 + 999 * 60000
                // = 1772659940000, still before the ticket's updatedAt.
                const std::string at = std::to_string(1772600000000 + i * 60000LL);
                Json fields{{"senderType", {{"stringValue", i % 2 ? "support" : "user"}}},
                            {"text", {{"stringValue", text}}},
                            {"createdAt", {{"integerValue", at}}}};
                // Already read, so no opening writes marks and every opening does the same work.
                if (i % 2)
                    fields["ownerReadAt"] = Json{{"integerValue", at}};
                // The number is padded to five digits (42 gives m00042), so the ids sort in the
                // order of the messages.
                server.putDocument(ticket + QStringLiteral("/messages/m%1").arg(i, 5, 10, QLatin1Char('0')), fields);
            }
        }
        server.start();
        config = server.cloudConfig();
        // Set only after uid and config are written. The atomic store publishes both to the thread
        // waiting in world(), which must not read them earlier.
        ready = true;
        exec();
    }
    QString uid;
    config::CloudServicesConfig config;
    std::atomic<bool> ready = false;
};

// Members are destroyed in reverse order: the cloud app goes before the store and the backend
// thread, and the folder that holds the store's file goes last. Keep dir first when adding
// members.
struct SupportWorld {
    QTemporaryDir dir;
    BackendThread backend;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<cloud::CloudApp> cloud;
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
};

// The first call does the whole set-up and later calls return the same object. It waits on tasks,
// so the application must exist by then; main calls it ahead of the benchmarks to keep this work
// out of the timings.
SupportWorld& world()
{
    static SupportWorld w;
    static bool ready = [] {
        w.backend.start();
        while (!w.backend.ready)
            QThread::msleep(1);
        w.store = std::make_unique<PreferenceStore>(w.dir.filePath(QStringLiteral("preferences.sqlite")));
        w.cloud = std::make_unique<cloud::CloudApp>(w.backend.config, std::make_shared<cloud::MemorySecretStore>());
        test::waitOrThrow(w.cloud->ensureInitialized());
        test::waitOrThrow(w.cloud->auth().signIn(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)));
        // Comes after the sign-in, because it marks the session for the user that is current at
        // that moment.
        support::CompanyAccountSessionService(w.cloud->auth(), *w.store).mark(w.cloud->auth().currentUser());
        return true;
    }();
    (void)ready;
    return w;
}

// Tickets run from newest to oldest, a minute apart. Every fifth is closed and every seventh
// unread, both from 0 on: of 200 tickets, 40 are closed and 29 unread.
QList<SupportTicket> benchTickets(int count)
{
    QList<SupportTicket> tickets;
    tickets.reserve(count);
    for (int i = 0; i < count; ++i) {
        SupportTicket ticket;
        ticket.id = QStringLiteral("T%1").arg(i, 6, 10, QLatin1Char('0'));
        ticket.subject = QStringLiteral("Impressora da cozinha %1").arg(i);
        ticket.storeName = QStringLiteral("Pizzaria Bella");
        ticket.status = i % 5 ? QStringLiteral("aberto") : QStringLiteral("fechado");
        ticket.updatedAt = LocalDateTime::fromEpochMilliseconds(1772700000000 - i * 60000LL);
        ticket.lastMessageSenderType = QStringLiteral("support");
        ticket.unreadByOwner = i % 7 == 0;
        tickets.append(ticket);
    }
    return tickets;
}

// A keystroke in the search field, to the list's next paint.
void BM_DesktopListKeystroke(benchmark::State& s)
{
    auto& w = world();
    const int count = int(s.range(0));
    // Filled by the watchTickets stub through a reference, so it is declared before the controller
    // and outlives it.
    support::DesktopSupportController::TicketsListener deliver;
    support::DesktopSupportController::Services services;
    services.cloud = w.cloud.get();
    services.store = w.store.get();
    services.ensureSession = []() -> QCoro::Task<support::SupportIdentity> {
        co_return support::SupportIdentity{QStringLiteral("u1"), QString::fromLatin1(kEmail), std::nullopt};
    };
    services.loadConsent = [] { return support::SupportConsentState{true, QString::fromLatin1(kEmail), std::nullopt}; };
    services.acceptConsent = [](const QString&) {};
    services.loadProfile = []() -> QCoro::Task<support::CompanyProfile> { co_return support::CompanyProfile{}; };
    // Keeps the page's listener instead of opening a real watch, so the benchmark hands over the
    // tickets itself and no network time enters the figures.
    services.watchTickets = [&deliver](const QString&, support::DesktopSupportController::TicketsListener onChange,
                                       cloud::ListenerErrorHandler) -> std::unique_ptr<cloud::ListenerHandle> {
        deliver = std::move(onChange);
        return nullptr;
    };
    support::DesktopSupportController controller(std::move(services));
    DesktopSupportPage page(*w.l10n, controller, DesktopSupportPage::Options{});
    page.resize(1180, 820);
    page.show();
    // The reload must finish first: deliver stays empty until the controller has asked to watch
    // the tickets.
    test::waitOrThrow(controller.reload());
    deliver(benchTickets(count));
    // Lets the pending events of the filled list run before the counter is attached and the timing
    // starts.
    QCoreApplication::processEvents();
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("support-search"));
    auto* list = page.findChild<QListView*>(QStringLiteral("support-ticket-list"));
    if (!search || !list) {
        s.SkipWithError("no search field or list");
        return;
    }
    PaintCounter painted(list->viewport());
    int i = 0;
    for (auto _ : s) {
        const int before = painted.paints;
        // The text must change each time, since setting the same text emits no change and the wait
        // below would not end. Run 0 sets "cozinha 12", run 1 "cozinha 1", one character apart.
        search->setText(i++ % 2 ? QStringLiteral("cozinha 1") : QStringLiteral("cozinha 12"));
        // Spins without blocking, so any delay between the keystroke and the repaint is part of
        // the measured time.
        while (painted.paints == before)
            QCoreApplication::processEvents();
    }
    s.counters["tickets"] = count;
    // Belongs to the text set last: after one iteration that is "cozinha 12", after two "cozinha
    // 1".
    s.counters["shown"] = double(page.visibleTickets().size());
}

// Opening a conversation, to the first paint that shows its messages.
void BM_ConversationOpen(benchmark::State& s)
{
    auto& w = world();
    const int count = int(s.range(0));
    SupportTicket ticket;
    ticket.id = QStringLiteral("conversa%1").arg(count);
    ticket.subject = QStringLiteral("Impressora da cozinha");
    ticket.status = QStringLiteral("respondido");
    QWidget window;
    window.resize(1180, 820);
    window.show();
    SupportTicketDetailScreen::Options options;
    options.desktopMode = true;
    options.cloud = w.cloud.get();
    options.store = w.store.get();
    int shown = 0;
    for (auto _ : s) {
        auto* screen = new SupportTicketDetailScreen(*w.l10n, ticket, w.backend.uid, QString::fromLatin1(kEmail), options, &window);
        screen->resize(window.size());
        auto* list = screen->findChild<QListView*>(QStringLiteral("support-detail-list"));
        PaintCounter painted(list->viewport());
        // The paints that count come after the messages arrived.
        int paintsBefore = -1;
        // Remembers the paint count at the moment the messages come in; -1 means not yet. If two
        // paints came before the reset, the wait ends at the third. With the screen as context,
        // the connection ends when the screen is deleted, so the captured locals are not used
        // after their iteration.
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, screen, [&] { paintsBefore = painted.paints; });
        screen->show();
        while (paintsBefore < 0 || painted.paints == paintsBefore)
            QCoreApplication::processEvents();
        shown = list->model()->rowCount();
        // Tearing the screen down and running the events it leaves behind stay out of the
        // opening's time, and the next iteration starts with an empty window.
        s.PauseTiming();
        delete screen;
        QCoreApplication::processEvents();
        s.ResumeTiming();
    }
    s.counters["messages"] = shown;
}

} // namespace

// Real time is used because the loops wait for events, and in the conversation's case for the
// server's thread, which this thread's CPU time would not show.
BENCHMARK(BM_DesktopListKeystroke)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConversationOpen)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed. It replaces any
    // value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The backend has to leave its event loop and finish before the static world is destroyed,
    // since destroying a running QThread aborts the program.
    world().backend.quit();
    world().backend.wait();
    return 0;
}
