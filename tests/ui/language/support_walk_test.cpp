// Walks the support screens a signed-in company account with tickets meets, which the shell's walk does not
// reach: the ticket list, a conversation, a closed ticket and its reopen request, the new-ticket composer, the
// settings' support section and the company account with its sign-in dialog, in one interface language, over
// the loopback cloud fake. Every text shown must be of that language; the tickets, the store and the account
// use words of no language, so whatever is found is the program's text.

#include "foreign_text_finder.h"
#include "shown_texts.h"

#include "ui/support_screens/support_screens_fixture.h"

#include "kit/animations.h"
#include "models/localization_preferences.h"
#include "support/company/company_profile_auth_dialog.h"
#include "support/company/company_profile_screen.h"
#include "support/company/desktop_company_account_view.h"
#include "support/desktop/desktop_support_controller.h"
#include "support/desktop/desktop_support_page.h"
#include "support/desktop/desktop_ticket_composer.h"
#include "support/settings/support_section.h"
#include "support/tickets/closed_ticket_panel.h"

#include <QPlainTextEdit>
#include <map>

namespace mesavo::ui::test {
namespace {

// walk() runs both words through the finder before it opens a screen, so a replacement that the
// finder takes for a real word stops the test there.
constexpr const char* kEmail = "zorvak@kelmo.qz";
constexpr const char* kStore = "Zunbak";

// Holds the state that one walk shares: the language's texts, its finder, and the log that look()
// fills at each stop. walk() sets chosen and finder first, since the screens and look()
// dereference them.
class SupportWalk : public SupportScreensFixture {
protected:
    // Seeds the account, its store, three tickets and one conversation, then signs in, so the
    // walks start with a signed-in company account.
    void SetUp() override
    {
        animations::setEnabled(false);
        // The locale is kept outside the fixture, so the value found here is put back in
        // TearDown().
        previousLocale = LocalizationPreferences::currentLocaleCode();
        uid = server.addUser(QString::fromLatin1(kEmail), QStringLiteral("klemzu77"), QStringLiteral("Zorvak"));
        // The same id goes into the local store at the end of SetUp(); change both together.
        functions.storeOf(uid).id = QStringLiteral("company_store_abcdefghij_0002");
        functions.storeOf(uid).name = QString::fromLatin1(kStore);
        const Json storeName{{"storeName", {{"stringValue", kStore}}}};
        Json replied = storeName;
        replied["unreadByOwner"] = {{"booleanValue", true}};
        replied["lastMessageSenderType"] = {{"stringValue", "support"}};
        replied["lastMessagePreview"] = {{"stringValue", "Vorbax trinode"}};
        // The priority, category and status values are Portuguese codes. A screen that printed one
        // raw instead of translating it could show up as an offence in another language.
        replied["priority"] = {{"stringValue", "alta"}};
        replied["category"] = {{"stringValue", "impressora"}};
        putTicket(QStringLiteral("ABC123"), QStringLiteral("Kolvex drimba"), QStringLiteral("respondido"), 1772700420000, replied);
        putTicket(QStringLiteral("DEF456"), QStringLiteral("Trimzo qapzul"), QStringLiteral("aguardando_usuario"), 1772600420000, storeName);
        Json closed = storeName;
        // Field values are wrapped by their type, and an integer travels as a string.
        closed["closedAt"] = {{"integerValue", "1772500420000"}};
        closed["resolutionSummary"] = {{"stringValue", "Zembra vorlik oxana."}};
        putTicket(QStringLiteral("GHI789"), QStringLiteral("Vorlik zembra"), QStringLiteral("fechado"), 1772500420000, closed);
        putMessage(QStringLiteral("ABC123"), QStringLiteral("m1"), QStringLiteral("user"), QStringLiteral("Kolvex drimba trimzo."), 1772600000000);
        // This text begins with the ticket's lastMessagePreview and carries the same time value as
        // ABC123, so list and conversation tell the same story.
        putMessage(QStringLiteral("ABC123"), QStringLiteral("m2"), QStringLiteral("support"), QStringLiteral("Vorbax trinode qapzul?"),
                   1772700420000);
        // The sign-in has to finish first, because the next line marks the session of
        // currentUser().
        mesavo::test::waitOrThrow(cloud->auth().signIn(QString::fromLatin1(kEmail), QStringLiteral("klemzu77")));
        support::CompanyAccountSessionService(cloud->auth(), store).mark(cloud->auth().currentUser());
        store.setString(QString::fromLatin1(support::kStoreIdKey), QStringLiteral("company_store_abcdefghij_0002"));
    }

    void TearDown() override
    {
        // Both settings are reached through static calls and outlive the fixture; left as they
        // are, they would carry over into the next test of the process.
        LocalizationPreferences::setCurrentLocaleCode(previousLocale);
        animations::setEnabled(true);
    }

    // qWait() runs the event loop, so timers can fire during it; the second settle() takes up what
    // they started.
    static void rest(int ms = 80)
    {
        settle();
        QTest::qWait(ms);
        settle();
    }

    // Records what the root and every window over it show at one place of the walk.
    void look(QWidget* root, const QString& place)
    {
        rest();
        // shownTexts() leaves out child windows, so dialogs, menus and other top-level windows are
        // read one by one after the root, and all are filed under the same place.
        QList<ShownText> texts = shownTexts(root);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != root && top->isVisible())
                texts.append(shownTexts(top));
        // Offences are logged and not asserted, so one run reports those of all the places it
        // reached.
        for (const ShownText& t : texts)
            offences.check(*finder, place, t.text, t.where);
        ++places;
    }

    // Closes what opened over the root, answering any question with its first choice (keep, not now).
    void closeWindows(QWidget* root)
    {
        // Closing a window can bring up another, such as a question about unsent text. If a dialog
        // goes in round one and its question in round two, round three finds nothing and returns.
        // Four rounds are the limit, so a window that keeps coming back can't hang the test.
        for (int round = 0; round < 4; ++round) {
            bool closed = false;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top == root || !top->isVisible())
                    continue;
                // Rejecting gives a dialog a result, so code that waits for its end can go on;
                // hiding is enough for the rest.
                if (auto* dialog = qobject_cast<QDialog*>(top))
                    dialog->reject();
                else
                    top->hide();
                closed = true;
            }
            rest(20);
            if (!closed)
                return;
        }
    }

    // Makes nine stops on one page, from the consent to the refused new ticket. The order matters:
    // the tickets come after accept(), and the discard question needs the open conversation with a
    // reply typed into it.
    void walkSupportPage()
    {
        auto root = host(1180, 820);
        support::DesktopSupportController controller([this] {
            support::DesktopSupportController::Services services;
            services.cloud = cloud.get();
            services.store = &store;
            return services;
        }());
        DesktopSupportPage::Options options;
        options.supportEmail = QString::fromLatin1(kEmail);
        // Answers at once with a fixed version.
        options.versionLoader = []() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
            co_return settings::AppVersionInfo{QStringLiteral("2.1.0"), QStringLiteral("77")};
        };
        auto* page = new DesktopSupportPage(*chosen, controller, std::move(options), root.get());
        page->resize(root->size());
        page->show();
        mesavo::test::waitOrThrow(controller.reload());
        look(root.get(), QStringLiteral("support / consent"));
        mesavo::test::waitOrThrow(controller.accept());
        // Waits for the three tickets of SetUp(); the filters and the search below need the whole
        // list.
        ASSERT_TRUE(waitUntil([&] { return controller.tickets().size() == 3; }));
        look(root.get(), QStringLiteral("support / tickets"));
        press(QStringLiteral("support-filter-finished"));
        look(root.get(), QStringLiteral("support / finished tickets"));
        press(QStringLiteral("support-filter-in-progress"));

        // Copies, not references into controller.tickets(), so they stay valid if the controller
        // replaces its list while the page changes selection.
        std::optional<SupportTicket> open;
        std::optional<SupportTicket> finished;
        for (const auto& ticket : controller.tickets()) {
            if (ticket.id == QLatin1String("ABC123"))
                open = ticket;
            if (ticket.isClosed())
                finished = ticket;
        }
        ASSERT_TRUE(open && finished);
        mesavo::test::waitOrThrow(page->select(*open));
        // The conversation may not exist yet, hence the null check before its list is looked up.
        ASSERT_TRUE(waitUntil([&] { return page->conversation() && page->conversation()->findChild<QWidget*>(QStringLiteral("support-detail-list"))->isVisible(); }));
        look(root.get(), QStringLiteral("support / conversation"));
        // An unsent reply asks before the conversation goes.
        page->conversation()->findChild<QPlainTextEdit*>(QStringLiteral("support-reply-input"))->setPlainText(QStringLiteral("Kolvex"));
        // Not waited for: select() is held up by the question, which is answered only further
        // down, so waiting here would block the test.
        startDetached(page->select(*finished), "test");
        ASSERT_TRUE(waitUntil([] { return question() != nullptr; }));
        look(root.get(), QStringLiteral("support / discard question"));
        question()->accept();
        // Accepting the question lets the pending select() go on. The selection is checked first
        // and the closed panel after it, so look() doesn't read the old conversation.
        ASSERT_TRUE(waitUntil([&] { return page->selectedTicket() && page->selectedTicket()->id == finished->id; }));
        ASSERT_TRUE(waitUntil([&] { return page->conversation() && page->conversation()->closedPanel()->isVisible(); }));
        look(root.get(), QStringLiteral("support / closed ticket"));
        if (auto* reopen = page->findChild<QAbstractButton*>(QStringLiteral("closed-ticket-reopen")); reopen && reopen->isVisible()) {
            reopen->click();
            ASSERT_TRUE(waitUntil([] { return anywhere<DesktopReopenDialog>(QStringLiteral("desktop-reopen-dialog")) != nullptr; }));
            look(root.get(), QStringLiteral("support / reopen request"));
            closeWindows(root.get());
        } else {
            // Records the failure without leaving the method, so the composer is still walked.
            ADD_FAILURE() << "the closed ticket offers no reopen request";
        }

        // Nothing was typed into the closed ticket, so no question is expected and this select()
        // can be waited for.
        mesavo::test::waitOrThrow(page->select(std::nullopt));
        // Started detached like the select() above, so the test can go on to read and close the
        // composer.
        startDetached(page->create(), "test");
        ASSERT_TRUE(waitUntil([] { return anywhere<DesktopTicketComposer>(QStringLiteral("desktop-ticket-composer")) != nullptr; }));
        look(root.get(), QStringLiteral("support / new ticket"));
        // Submits the composer with nothing filled in, to bring up the texts of a refusal.
        press(QStringLiteral("composer-submit"));
        look(root.get(), QStringLiteral("support / new ticket refused"));
        closeWindows(root.get());
        // The page is a child of root, which is declared before the controller and so outlives it.
        // Deleting the page by hand ends it while the controller it was given still exists.
        delete page;
        rest();
    }

    // Makes the other five stops. Each screen is deleted before the next is shown, or look() would
    // read its texts again under the wrong place.
    void walkSettingsAndAccount()
    {
        auto root = host(1180, 820);
        SupportSection::Options sectionOptions;
        sectionOptions.cloud = cloud.get();
        sectionOptions.store = &store;
        sectionOptions.supportEmail = QString::fromLatin1(kEmail);
        auto* section = new SupportSection(*chosen, true, std::move(sectionOptions), root.get());
        section->resize(root->size());
        section->show();
        look(root.get(), QStringLiteral("settings support section"));
        delete section;

        // Built here so that the account screen gets *chosen, the language under test.
        DesktopScope chosenScope{state, store, *chosen, fakes.services(), window, [](const QString&) {}};
        CompanyProfileScreen::Options options;
        options.desktopLayout = true;
        options.cloud = cloud.get();
        auto* account = new CompanyProfileScreen(chosenScope, std::move(options), root.get());
        account->resize(root->size());
        account->show();
        // The account view is not taken to exist right after show(), so its appearance is waited
        // for.
        ASSERT_TRUE(waitUntil([&] { return root->findChild<DesktopCompanyAccountView*>() != nullptr; }));
        look(root.get(), QStringLiteral("company account"));
        delete account;
        rest();

        // Lives on the stack although it has a parent: declared after root, it is destroyed first
        // and takes itself off root's children, so it isn't deleted twice.
        CompanyProfileAuthDialog dialog(*chosen, root.get());
        dialog.show();
        look(root.get(), QStringLiteral("company sign-in"));
        // Submitted with nothing typed, for the texts of the refusal.
        dialog.submit();
        look(root.get(), QStringLiteral("company sign-in refused"));
        dialog.setCreateMode(true);
        look(root.get(), QStringLiteral("company new account"));
        dialog.reject();
        rest();
    }

    void walk(const QString& language)
    {
        LocalizationPreferences::setCurrentLocaleCode(language);
        chosen = lookupAppLocalizations(AppLocale::fromName(language));
        finder = std::make_unique<ForeignTextFinder>(language);
        // A seed word that the finder took for foreign would be reported wherever it is shown. The
        // ticket title "Kolvex drimba" and the preview "Vorbax trinode" are covered by the longer
        // messages that contain them.
        for (const char* word : {kEmail, kStore, "Kolvex drimba trimzo.", "Vorbax trinode qapzul?", "Zembra vorlik oxana.", "Trimzo qapzul",
                                 "Vorlik zembra"})
            ASSERT_TRUE(finder->find(QString::fromLatin1(word)).isEmpty()) << word;
        walkSupportPage();
        walkSettingsAndAccount();

        // Nine stops on the support page and five in the settings and account walk. A failed
        // ASSERT_TRUE leaves only the method it stands in, so a walk cut short also shows here as
        // too few places. Raise the number when a stop is added.
        EXPECT_GE(places, 14);
        EXPECT_TRUE(offences.clean()) << "texts of another language with " << language.toStdString() << " chosen:"
                                      << offences.report();
    }

    std::optional<QString> previousLocale;
    std::unique_ptr<AppLocalizations> chosen;
    std::unique_ptr<ForeignTextFinder> finder;
    ForeignTextLog offences;
    int places = 0;
};

// One suite a language, so they run side by side.
class SupportWalkEn : public SupportWalk {};
class SupportWalkEs : public SupportWalk {};
class SupportWalkFr : public SupportWalk {};
class SupportWalkPt : public SupportWalk {};

// Each test gets a fresh fixture, so the log and the count of places start empty for each
// language. A new language needs its own suite class and a test like these.
TEST_F(SupportWalkEn, SupportScreensShowOnlyEnglish) { walk(QStringLiteral("en")); }
TEST_F(SupportWalkEs, SupportScreensShowOnlySpanish) { walk(QStringLiteral("es")); }
TEST_F(SupportWalkFr, SupportScreensShowOnlyFrench) { walk(QStringLiteral("fr")); }
TEST_F(SupportWalkPt, SupportScreensShowOnlyPortuguese) { walk(QStringLiteral("pt")); }

} // namespace
} // namespace mesavo::ui::test
