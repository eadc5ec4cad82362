/*
 * Renders the support screens against seeded tickets and writes each state to a PNG; nothing here
 * compares the pictures. SetUp() seeds three tickets with their messages and builds the desktop
 * controller, and each test then walks its widgets through their states, calling save() at every
 * stop. The desktop page and its dialogs go through the shared controller, while the other screens
 * get the cloud app and the store directly. Most waits ignore their result, so a state that never
 * arrives shows up in the grab and not as a failure; only waitOrThrow() can stop a test.
 */
#include "support_screens_fixture.h"

#include "kit/desktop_theme.h"
#include "support/desktop/desktop_support_controller.h"
#include "support/desktop/desktop_support_page.h"
#include "support/desktop/desktop_ticket_composer.h"
#include "support/settings/support_section.h"
#include "support/tickets/closed_ticket_panel.h"
#include "support/tickets/support_ticket_detail_screen.h"
#include "support/tickets/support_tickets_screen.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace mesavo::ui::test {
namespace {

// Saves grabs of the support screens into the folder MESAVO_SUPPORT_LOOK names, at 900 and 1180 px wide, to
// be looked at. Skipped otherwise.
class SupportScreensLookTest : public SupportScreensFixture {
protected:
    // GTEST_SKIP returns from here and keeps the test body from running, so the bodies can rely on
    // folder and controller being set.
    void SetUp() override
    {
        folder = qEnvironmentVariable("MESAVO_SUPPORT_LOOK");
        if (folder.isEmpty())
            GTEST_SKIP() << "MESAVO_SUPPORT_LOOK names the folder for the grabs";
        QDir().mkpath(folder);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            applyDesktopTheme(*app);
        signIn();
        // The three tickets cover an answered, a waiting and a closed state. Their update times
        // lie 100,000 seconds apart, a little under 28 hours, so no two of them tie when ordered
        // by time.
        putTicket(QStringLiteral("ABC123"), QStringLiteral("Impressora da cozinha não imprime os pedidos"), QStringLiteral("respondido"), 1772700420000,
                  Json{{"unreadByOwner", {{"booleanValue", true}}},
                       {"lastMessageSenderType", {{"stringValue", "support"}}},
                       {"lastMessagePreview", {{"stringValue", "Já verificou se o cabo USB está bem ligado?"}}},
                       {"priority", {{"stringValue", "alta"}}},
                       {"category", {{"stringValue", "impressora"}}}});
        putTicket(QStringLiteral("DEF456"), QStringLiteral("Backup na nuvem"), QStringLiteral("aguardando_usuario"), 1772600420000,
                  Json{{"category", {{"stringValue", "backup"}}}});
        // closedAt repeats the update time, and the closing message c1 below carries the same
        // instant, so the ticket and its conversation agree on when it ended.
        putTicket(QStringLiteral("GHI789"), QStringLiteral("Caixa fechou com diferença"), QStringLiteral("fechado"), 1772500420000,
                  Json{{"closedAt", {{"integerValue", "1772500420000"}}},
                       {"resolutionSummary", {{"stringValue", "Ajustamos o troco inicial do caixa."}}},
                       {"latestReopenRequestStatus", {{"stringValue", "pending"}}}});
        // One message from each kind of sender: user, support and system. m2 has the ticket's own
        // update time, and m3 follows 80 seconds later.
        putMessage(QStringLiteral("ABC123"), QStringLiteral("m1"), QStringLiteral("user"),
                   QStringLiteral("Desde ontem a impressora da cozinha não imprime nenhum pedido. A do caixa funciona."), 1772600000000);
        putMessage(QStringLiteral("ABC123"), QStringLiteral("m2"), QStringLiteral("support"),
                   QStringLiteral("Olá! Já verificou se o cabo USB está bem ligado e se a impressora aparece no sistema?"), 1772700420000);
        putMessage(QStringLiteral("ABC123"), QStringLiteral("m3"), QStringLiteral("system"), QStringLiteral("Ticket reaberto pela equipe"),
                   1772700500000, Json{{"messageType", {{"stringValue", "reopen_approved"}}}});
        putMessage(QStringLiteral("GHI789"), QStringLiteral("c1"), QStringLiteral("system"), QStringLiteral("Atendimento finalizado"),
                   1772500420000, Json{{"messageType", {{"stringValue", "ticket_closed"}}}});
        // The lambda is called on the spot, just to fill the Services struct. The struct carries
        // raw pointers to the fixture's cloud and store; controller belongs to the derived class,
        // so it is destroyed before either of them.
        controller = std::make_unique<support::DesktopSupportController>([this] {
            support::DesktopSupportController::Services services;
            services.cloud = cloud.get();
            services.store = &store;
            return services;
        }());
    }

    // Waits 300 ms between two settles, so that short animations and late layout changes are over
    // before the grab. With the name page-900-list the picture becomes page-900-list.png in the
    // folder.
    void save(QWidget* widget, const QString& name)
    {
        settle();
        QTest::qWait(300);
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    QString folder;
    std::unique_ptr<support::DesktopSupportController> controller;
};

// Takes five grabs at each of four widths, 20 in all, following one page from before its first
// load to a closed ticket. The order of the controller calls produces the states, so moving a
// save() changes what its file name promises.
TEST_F(SupportScreensLookTest, DesktopPage)
{
    // The shell's breakpoints, and a workspace either side of the page's own at 1000 (the page keeps 20 px
    // each side).
    for (int width : {900, 1039, 1040, 1180}) {
        auto root = host(width, 760);
        DesktopSupportPage::Options options;
        options.supportEmail = QStringLiteral("suporte@example.com");
        auto* page = new DesktopSupportPage(*l10n, *controller, std::move(options), root.get());
        page->resize(root->size());
        page->show();
        // Taken before the first reload(), when the controller has not yet been asked to load the
        // account.
        save(page, QStringLiteral("page-%1-signed-out").arg(width));
        mesavo::test::waitOrThrow(controller->reload());
        save(page, QStringLiteral("page-%1-consent").arg(width));
        mesavo::test::waitOrThrow(controller->accept());
        // All three seeded tickets have to be there before at(0) is read below and before the
        // closed one is looked for.
        waitUntil([&] { return controller->tickets().size() == 3; });
        save(page, QStringLiteral("page-%1-list").arg(width));
        mesavo::test::waitOrThrow(page->select(controller->tickets().at(0)));
        // The condition is never true, so this is a plain pause of 600 ms, scaled, with events
        // still processed. It gives the conversation time to load and lay itself out.
        waitUntil([&] { return false; }, 600);
        save(page, QStringLiteral("page-%1-conversation").arg(width));
        auto finished = controller->tickets();
        // Clears the selection first, so the closed ticket opens from the list state and not on
        // top of the previous conversation.
        mesavo::test::waitOrThrow(page->select(std::nullopt));
        for (const auto& ticket : controller->tickets())
            if (ticket.isClosed())
                mesavo::test::waitOrThrow(page->select(ticket));
        waitUntil([&] { return false; }, 600);
        save(page, QStringLiteral("page-%1-closed").arg(width));
        mesavo::test::waitOrThrow(page->select(std::nullopt));
        // The page was built on *controller, so it has to go before the controller is replaced.
        delete page;
        controller = std::make_unique<support::DesktopSupportController>([this] {
            support::DesktopSupportController::Services services;
            services.cloud = cloud.get();
            services.store = &store;
            return services;
        }());
        // Together with the new controller this undoes accept() for the next width. With the
        // consent key left in the store, the next consent grab could show a later state.
        store.remove(QString::fromLatin1(support::kSupportConsentKey));
    }
}

// Grabs both dialogs after a send() that is meant not to go through, so the pictures show how they
// look with their input still in place.
TEST_F(SupportScreensLookTest, Dialogs)
{
    auto root = host(1180, 760);
    mesavo::test::waitOrThrow(controller->reload());
    auto* composer = new DesktopTicketComposer(*l10n, *controller, {}, root.get());
    composer->show();
    // Only the subject is filled in, so send() runs on an incomplete form.
    composer->findChild<QLineEdit*>(QStringLiteral("composer-subject"))->setText(QStringLiteral("Impressora"));
    mesavo::test::waitOrThrow(composer->send());
    save(composer, QStringLiteral("composer"));
    delete composer;
    // The callback always fails. The co_return after the throw is never reached, but it makes the
    // lambda a coroutine: the exception is then stored in the task and surfaces when awaited, not
    // at the call itself. send() has to absorb it, or waitOrThrow() would end the test here.
    auto* reopen = new DesktopReopenDialog(*l10n, [](QString) -> QCoro::Task<void> { throw std::runtime_error("x"); co_return; }, root.get());
    reopen->show();
    reopen->findChild<QPlainTextEdit*>(QStringLiteral("reopen-reason"))->setPlainText(QStringLiteral("Continua sem imprimir."));
    mesavo::test::waitOrThrow(reopen->send());
    save(reopen, QStringLiteral("reopen"));
    delete reopen;
}

// Takes seven grabs per width: two of the list, two conversations, two sections and the new ticket
// sheet. Each widget is deleted before the next is created, so no earlier one stays behind in the
// shared root.
TEST_F(SupportScreensLookTest, CompactScreens)
{
    for (int width : {900, 1180}) {
        auto root = host(width, 760);
        SupportTicketsScreen::Options options;
        options.cloud = cloud.get();
        options.store = &store;
        // Does nothing, so opening the list sets up no reply notifications.
        options.activateReplies = [](support::SupportIdentity) -> QCoro::Task<void> { co_return; };
        auto* list = new SupportTicketsScreen(*l10n, std::move(options), root.get());
        list->resize(root->size());
        list->show();
        // The filter below should work on the full list, so all three seeded tickets have to be
        // delivered first.
        waitUntil([&] { return list->delivered().size() == 3; });
        save(list, QStringLiteral("list-%1").arg(width));
        list->setFilter(QStringLiteral("closed"));
        save(list, QStringLiteral("list-%1-closed").arg(width));
        delete list;

        // The mode also picks the ticket: desktop shows the closed GHI789, the page mode the
        // answered ABC123. The ids match the seeded ones, so the messages written in SetUp()
        // belong to these tickets.
        for (bool desktop : {false, true}) {
            SupportTicket ticket;
            ticket.id = desktop ? QStringLiteral("GHI789") : QStringLiteral("ABC123");
            ticket.subject = desktop ? QStringLiteral("Caixa fechou com diferença") : QStringLiteral("Impressora da cozinha não imprime os pedidos");
            ticket.status = desktop ? QStringLiteral("fechado") : QStringLiteral("respondido");
            ticket.priority = QStringLiteral("alta");
            SupportTicketDetailScreen::Options detailOptions;
            detailOptions.desktopMode = desktop;
            detailOptions.cloud = cloud.get();
            detailOptions.store = &store;
            detailOptions.onClose = [] {};
            auto* detail = new SupportTicketDetailScreen(*l10n, ticket, uid, QStringLiteral("dona@pizza.com"), std::move(detailOptions), root.get());
            detail->resize(root->size());
            detail->show();
            waitUntil([&] { return false; }, 800);
            // Asked for only in desktop mode, the one case here whose ticket is closed. The rating
            // is set on the panel itself, whereas ClosedPanelStates stores one on the server.
            if (desktop)
                detail->closedPanel()->setRating(4);
            save(detail, QStringLiteral("conversation-%1-%2").arg(width).arg(desktop ? QStringLiteral("desktop-closed") : QStringLiteral("page")));
            delete detail;
        }

        for (bool desktop : {false, true}) {
            SupportSection::Options sectionOptions;
            sectionOptions.cloud = cloud.get();
            sectionOptions.store = &store;
            sectionOptions.supportEmail = QStringLiteral("suporte@example.com");
            auto* section = new SupportSection(*l10n, desktop, std::move(sectionOptions), root.get());
            section->resize(root->size());
            section->show();
            save(section, QStringLiteral("section-%1-%2").arg(width).arg(desktop ? QStringLiteral("desktop") : QStringLiteral("compact")));
            delete section;
        }

        auto* sheet = new NewTicketSheet(*l10n, root.get());
        // Caps the sheet at 760 px; 900 and 1180 are both above that, so it is 760 by 700 each
        // time.
        sheet->resize(std::min(width, 760), 700);
        sheet->show();
        save(sheet, QStringLiteral("sheet-%1").arg(width));
        delete sheet;
    }
}

// The closed panel rated, with a pending request and with a rejected one, in both modes.
TEST_F(SupportScreensLookTest, ClosedPanelStates)
{
    const QString path = ticketPath(QStringLiteral("GHI789"));
    // Written once, ahead of the loops, so every combination below opens with a stored rating of
    // 4.
    server.putDocument(path + QStringLiteral("/evaluations/cycle_1"), Json{{"rating", {{"integerValue", "4"}}}});
    for (const char* status : {"pending", "rejected"}) {
        // Both rounds write to the same path, so the request moves from pending to rejected
        // instead of a second one appearing beside it.
        server.putDocument(path + QStringLiteral("/reopen_requests/cycle_1"),
                           Json{{"status", {{"stringValue", status}}}, {"createdAt", {{"timestampValue", "2026-03-03T00:00:00Z"}}}});
        // Two widths and two modes for each of the two statuses make eight grabs, the first being
        // closed-pending-900-page.png.
        for (int width : {900, 1180})
            for (bool desktop : {false, true}) {
                auto root = host(width, 760);
                SupportTicket ticket;
                ticket.id = QStringLiteral("GHI789");
                ticket.subject = QStringLiteral("Caixa fechou com diferença");
                ticket.status = QStringLiteral("fechado");
                ticket.resolutionSummary = QStringLiteral("Ajustamos o troco inicial do caixa.");
                SupportTicketDetailScreen::Options options;
                options.desktopMode = desktop;
                options.cloud = cloud.get();
                options.store = &store;
                options.onClose = [] {};
                // A new screen for every combination, created after the documents are in place, so
                // none carries over the state of the previous status.
                auto* detail = new SupportTicketDetailScreen(*l10n, ticket, uid, QStringLiteral("dona@pizza.com"), std::move(options), root.get());
                detail->resize(root->size());
                detail->show();
                // Another fixed pause, here 800 ms before scaling, for the stored rating and
                // request to reach the panel.
                waitUntil([&] { return false; }, 800);
                save(detail, QStringLiteral("closed-%1-%2-%3").arg(QString::fromLatin1(status)).arg(width).arg(desktop ? QStringLiteral("desktop") : QStringLiteral("page")));
                delete detail;
            }
    }
}

} // namespace
} // namespace mesavo::ui::test
