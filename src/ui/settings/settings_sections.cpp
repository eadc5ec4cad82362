/*
 * Builds the sections and pages of the settings hub from one shared context. The make functions
 * unpack the DesktopScope into what a section's constructor takes and return the widget under the
 * given parent; the open functions are coroutines that end when the page or sheet they opened
 * does. The context itself is only borrowed: the coroutines read it before their first co_await,
 * and the callbacks stored in sections capture the address of the scope or store instead. The
 * scope therefore has to outlive the sections and pages built from it.
 */
#include "settings/settings_sections.h"

#include "backup/backup_section.h"
#include "cash/cash_reminder_settings_card.h"
#include "cloud/cloud_app.h"
#include "catalog/stock/stock_section.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "l10n/app_localizations.h"
#include "online/online_menu_screen.h"
#include "payments/payment_methods_manager_sheet.h"
#include "printing/print_log_replayer.h"
#include "printing/print_logs_screen.h"
#include "printing/printer_section.h"
#include "printing/production_sectors_section.h"
#include "server/garcom_mode_section.h"
#include "server/local_network_section.h"
#include "settings/sections/store_settings_screen.h"
#include "settings/settings_destinations.h"
#include "setup/config_diagnostics_summary_card.h"
#include "setup/diagnostics_screen.h"
#include "setup/setup_wizard_screen.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"
#include "support/company/company_profile_screen.h"
#include "support/settings/support_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mesavo::ui {

QWidget* makeSettingsPlaceholder(const QString& title, MaterialIcon icon, const QString& missing, QWidget* parent)
{
    auto* card = new Card(parent, 20);
    card->setObjectName(QStringLiteral("settings-placeholder"));
    auto* layout = card->contentLayout();
    layout->setSpacing(10);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(new IconLabel(icon, 28, theme::mutedText, card));
    auto* heading = new QLabel(title, card);
    // Plain text keeps a title holding angle brackets or an ampersand from being read as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty(textRole::property, textRole::subtitle);
    top->addWidget(heading, 1);
    layout->addLayout(top);
    auto* text = new QLabel(missing, card);
    text->setObjectName(QStringLiteral("settings-placeholder-text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setProperty(textRole::property, textRole::body);
    layout->addWidget(text);
    return card;
}

QWidget* makeLocalNetworkSection(const SettingsSectionContext& context, QWidget* parent)
{
    return new LocalNetworkSection(context.scope, LanAdminContext::fromScope(context.scope), context.desktopMode, parent);
}

QWidget* makeGarcomModeSection(const SettingsSectionContext& context, QWidget* parent)
{
    return new GarcomModeSection(context.scope, parent);
}

QWidget* makeOnlineMenuSection(const SettingsSectionContext& context, QWidget* parent)
{
    // Pages over the hub's navigator, the account and the store data among them: each completes when its
    // page closes, so the link and the profile sync run on what the user did there.
    OnlinePageHost host;
    host.pushPage = [](QWidget* from, QString title, QWidget* content) { return pushPage(from, std::move(title), content); };
    // Address of the scope behind the context's reference, not of the context. The two callbacks
    // below run on a later user action, when the caller's context may no longer exist.
    const DesktopScope* scope = &context.scope;
    host.openCompanyAccount = [scope](QWidget* from) {
        return pushPage(from, QString(), new CompanyProfileScreen(*scope, CompanyProfileScreen::Options{}, nullptr));
    };
    host.openBusiness = [scope](QWidget* from) {
        // Evaluated when the page is opened, not when the section is built, so the CloudApp
        // instance is looked up afresh for each opening.
        return pushPage(from, QString(),
                        new StoreSettingsScreen(*scope, nullptr, companyStoreProfilePushes(cloud::CloudApp::instance(), scope->store)));
    };
    return new OnlineMenuScreen(context.scope.state, context.scope.store, std::move(host), parent);
}

QWidget* makeStockSection(const SettingsSectionContext& context, QWidget* parent)
{
    return new StockSection(context.scope.state, context.scope.l10n, parent);
}

// Takes the printing service directly from the scope, but leaves the log page to a callback, so
// PrinterSection needs no settings context of its own.
QWidget* makePrinterSection(const SettingsSectionContext& context, QWidget* parent)
{
    PrinterSectionDeps deps;
    deps.printing = context.scope.services.printing;
    const DesktopScope* scope = &context.scope;
    deps.openLogs = [scope](QWidget* from) {
        // A minimal context for openPrintLogPage, which reads only the scope: desktop mode is off
        // and openDestination is empty. It is local to this callback and gone once the callback
        // returns, so openPrintLogPage must not read it after suspending.
        SettingsSectionContext inner{*scope, false, {}};
        auto task = openPrintLogPage(from, inner);
        // The callback returns nothing and cannot await, so the task is handed over to run until
        // the page closes.
        startDetached(std::move(task), "print log page");
    };
    return new PrinterSection(context.desktopMode, context.scope.l10n, context.scope.store, std::move(deps), parent);
}

QWidget* makeProductionSectorsSection(const SettingsSectionContext& context, QWidget* parent)
{
    return new ProductionSectorsSection(context.scope.state, context.scope.l10n, context.scope.store,
                                        context.scope.services.printing, parent);
}

QWidget* makeBackupSection(const SettingsSectionContext& context, QWidget* parent)
{
    return new BackupSection(context.scope, context.desktopMode, nullptr, parent);
}

QWidget* makeSupportSection(const SettingsSectionContext& context, QWidget* parent)
{
    return new SupportSection(context.scope.l10n, context.desktopMode, SupportSection::Options{}, parent);
}

QWidget* makeCompanyProfileSection(const SettingsSectionContext& context, QWidget* parent)
{
    // Embedded in the hub: a sign-out shows the signed-out panel and stays here.
    CompanyProfileScreen::Options options;
    options.embedded = true;
    options.desktopLayout = context.desktopMode;
    return new CompanyProfileScreen(context.scope, std::move(options), parent);
}

// The reminder service comes from its own instance() and not from the scope, unlike the state and
// texts beside it.
QWidget* makeCashReminderCard(const SettingsSectionContext& context, QWidget* parent)
{
    return new CashReminderSettingsCard(context.desktopMode, context.scope.state, context.scope.l10n,
                                        CashReminderService::instance(), parent);
}

// The two callbacks are moved on into the card, so the caller's copies are spent; the run goes in
// as it stands at the time of the call.
QWidget* makeDiagnosticsSummaryCard(const SettingsSectionContext& context, const SettingsDiagnosticsRun& run,
                                    std::function<void()> refresh,
                                    std::function<void(QString, std::optional<QString>)> openSection, QWidget* parent)
{
    return new ConfigDiagnosticsSummaryCard(context.scope, run, std::move(refresh), std::move(openSection), parent);
}

// Passes the sheet's result through unchanged. Saving does not depend on that result: it goes
// through the saver, so an empty optional does not mean that the stored list is as it was before.
QCoro::Task<std::optional<QStringList>> openPaymentMethodsManager(QWidget* from, const SettingsSectionContext& context,
                                                                   QStringList names, QString currencyCode)
{
    PreferenceStore* store = &context.scope.store;
    // Holds only the store's address and makes a repository for each save. The saver is used while
    // the sheet is open, so the store must live at least that long.
    PaymentMethodsManagerModel::Saver save = [store](const QStringList& list) { PaymentMethodsRepository(*store).save(list); };
    auto task = PaymentMethodsManagerSheet::open(from, std::move(names), std::move(currencyCode), context.scope.l10n,
                                                 std::move(save));
    auto result = co_await std::move(task);
    co_return result;
}

QCoro::Task<> openPrintLogPage(QWidget* from, const SettingsSectionContext& context)
{
    PrintLogsScreenDeps deps;
    deps.printing = context.scope.services.printing;
    deps.share = context.scope.services.share;
    // The replayer gets the same printing service as the screen, along with the state and texts it
    // needs to work apart from the page's other dependencies.
    deps.replay = std::make_shared<StatePrintLogReplayer>(context.scope.state, context.scope.l10n, context.scope.services.printing);
    // The last use of the context. Anything more needed from it belongs above the co_await,
    // because a caller such as the printer section passes a local that is gone by the time this
    // resumes.
    auto task = PrintLogsScreen::open(from, context.scope.l10n, std::move(deps));
    co_await std::move(task);
}

QCoro::Task<> openSetupWizardPage(QWidget* from, const SettingsSectionContext& context)
{
    auto task = SetupWizardScreen::open(from, context.scope);
    co_await std::move(task);
}

QCoro::Task<> openDiagnosticsPage(QWidget* from, const SettingsSectionContext& context)
{
    auto task = DiagnosticsScreen::open(from, context.scope);
    co_await std::move(task);
}

} // namespace mesavo::ui
