/*
 * Shows the administrative operations of the settings, as grouped tiles in desktop mode and as a
 * single list of rows otherwise. Both layouts draw from the same list of actions, each holding its
 * texts, icon and click handler, so a new operation is defined in one place. Handlers either open
 * a page or start a coroutine that is left to run on its own. Such a flow can outlast the section,
 * so it copies what it needs before its first wait and checks a guarded pointer before touching
 * the widget again. Stored data is changed only after the user has confirmed or returned a result.
 */
#include "settings/sections/admin_section.h"

#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "printing/database_service.h"
#include "reports/common/report_widgets.h"
#include "settings/sections/courier_screens.h"
#include "settings/sections/service_fee_config_screen.h"
#include "settings/settings_grid.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace mesavo::ui {

namespace admin_section_detail {

// The warning pair replaces the tile pair on desktop tiles whose action is flagged as warning; the
// list uses the tile colour throughout.
const QColor kTileColor{0xB9, 0x4C, 0x2D};
const QColor kTileBorder{0xE8, 0xDF, 0xDA};
const QColor kWarnColor{0xC2, 0x4D, 0x2C};
const QColor kWarnBorder{0xF0, 0xC7, 0xBA};
const QColor kAdminInk{0x2B, 0x23, 0x20};
const QColor kAdminMuted{0x73, 0x73, 0x73};

// Forces plain text, as QLabel would otherwise guess and might render a text as markup.
QLabel* adminLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace admin_section_detail

using namespace admin_section_detail;

// Filled by position in actions(), so the field order matters. The two flags sit side by side with
// the same type, and swapping them would still compile.
struct AdminSection::Action {
    // Serves as the lookup key for the desktop groups and as the suffix of the widget's object
    // name, so it must be unique and usable as a style sheet id.
    QString id;
    QString title;
    QString subtitle;
    MaterialIcon icon;
    // Read by the list only; desktop tiles draw the arrow regardless.
    bool chevron = true;
    // Read by the desktop tiles only, where it selects the warning colours.
    bool warning = false;
    std::function<void()> run;
};

// The layout is chosen once, here. A later change of mode needs a new section.
AdminSection::AdminSection(const SettingsSectionContext& context, Openers openers, QWidget* parent)
    : QFrame(parent), m_context(context), m_openers(std::move(openers))
{
    setObjectName(QStringLiteral("admin-section"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_context.desktopMode ? buildDesktop() : buildList());
}

// The order here is the order of the rows in the list. Desktop tiles follow the groups in
// buildDesktop instead, so a new action must be added there as well or it will appear in the list
// only.
QList<AdminSection::Action> AdminSection::actions()
{
    const auto& t = m_context.scope.l10n;
    // The handlers capture this guarded pointer and not the raw one, and do nothing once the
    // section is gone.
    QPointer<AdminSection> self(this);
    const auto context = m_context;
    // Wraps a coroutine method into a plain click handler. The label is captured as a bare
    // pointer, so it has to be a string literal or something equally long-lived.
    auto detached = [self](QCoro::Task<> (AdminSection::*flow)(), const char* what) {
        return [self, flow, what] {
            if (!self)
                return;
            // QPointer has no member-pointer operator, hence the detour through data().
            auto task = (self.data()->*flow)();
            startDetached(std::move(task), what);
        };
    };
    QList<Action> list;
    list.append({QStringLiteral("setup"), t.uiSetup(), t.uiAssistenteConfiguracaoInicial(), MaterialIcon::checklist, true, false,
                 [self, context] {
                     if (!self)
                         return;
                     auto task = openSetupWizardPage(self, context);
                     startDetached(std::move(task), "setup wizard page");
                 }});
    list.append({QStringLiteral("diagnostics"), t.uiDiagnostico(), t.uiVerificarSaudeConfiguracoesLoja(), MaterialIcon::monitorHeart,
                 true, false, [self, context] {
                     if (!self)
                         return;
                     auto task = openDiagnosticsPage(self, context);
                     startDetached(std::move(task), "diagnostics page");
                 }});
    list.append({QStringLiteral("payment_methods"), t.uiFormasPagamento(), t.uiGerenciarMetodosDisponiveisCaixa(),
                 MaterialIcon::payments, true, false, detached(&AdminSection::openPaymentMethods, "payment methods")});
    // Couriers and service fee are ordinary methods that start their own page task, so they are
    // called directly and not through the detached wrapper.
    list.append({QStringLiteral("couriers"), t.deliveryCouriersTitle(), t.deliveryCouriersSubtitle(), MaterialIcon::deliveryDining,
                 true, false, [self] {
                     if (self)
                         self->openCouriers();
                 }});
    list.append({QStringLiteral("service_fee"), t.uiTaxaServico(), t.uiConfigurarTaxaGlobalOuTipoPedido(), MaterialIcon::roomService,
                 true, false, [self] {
                     if (self)
                         self->openServiceFee();
                 }});
    // No chevron and flagged as warning, because this asks for confirmation and then overwrites
    // data instead of opening a page. The clear action at the end is set up the same way.
    list.append({QStringLiteral("restore_defaults"), t.uiRestaurarPadroesPagamento(), t.uiSubstituiMetodosPadrao(),
                 MaterialIcon::restore, false, true, detached(&AdminSection::restorePaymentDefaults, "payment defaults")});
    list.append({QStringLiteral("print_logs"), t.uiLogsImpressao(), t.uiHistoricoSucessosFalhas(), MaterialIcon::receiptLong, true,
                 false, [self, context] {
                     if (!self)
                         return;
                     auto task = openPrintLogPage(self, context);
                     startDetached(std::move(task), "print log page");
                 }});
    list.append({QStringLiteral("clear_print_logs"), t.uiLimparLogsImpressao(), t.uiRemoveTodosRegistrosSalvos(),
                 MaterialIcon::deleteForever, false, true, detached(&AdminSection::clearPrintLogs, "clear print log")});
    return list;
}

QWidget* AdminSection::buildDesktop()
{
    auto* page = new QWidget(this);
    page->setMaximumWidth(1120);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto all = actions();
    // Returns a copy. An unknown id yields the first action, so a misspelt id in the groups shows
    // up as a second setup tile and not as an error. The list must not be empty for this, and
    // actions() always fills it.
    auto byId = [&](const QString& id) {
        for (const auto& a : all)
            if (a.id == id)
                return a;
        return all.first();
    };
    const auto& t = m_context.scope.l10n;
    // Fixes the order of headings and tiles. Each of the eight ids from actions() appears exactly
    // once across the three groups.
    const QList<std::pair<QString, QStringList>> groups{
        {t.desktopOperationsSalesDelivery(), {QStringLiteral("payment_methods"), QStringLiteral("couriers"), QStringLiteral("service_fee")}},
        {t.desktopOperationsDiagnosticsPrinting(), {QStringLiteral("setup"), QStringLiteral("diagnostics"), QStringLiteral("print_logs")}},
        {t.desktopOperationsMaintenance(), {QStringLiteral("restore_defaults"), QStringLiteral("clear_print_logs")}},
    };
    for (int g = 0; g < groups.size(); ++g) {
        // Extra space goes only between groups, so the first heading stays flush with the top.
        if (g > 0)
            column->addSpacing(12);
        column->addWidget(adminLabel(groups[g].first, 15, 800, kAdminInk, page));
        auto* grid = new SettingsGrid(&AdminSection::tilesPerRow, 14, page);
        grid->setObjectName(QStringLiteral("admin-group-%1").arg(g));
        for (const auto& id : groups[g].second) {
            const auto action = byId(id);
            const QColor color = action.warning ? kWarnColor : kTileColor;
            const QColor border = action.warning ? kWarnBorder : kTileBorder;
            // The tile takes the action's handler, so the local action may go away at the end of
            // the loop step.
            auto* tile = new SettingsClickable(action.run, grid);
            tile->setObjectName(QStringLiteral("admin-") + action.id);
            tile->setAttribute(Qt::WA_StyledBackground, true);
            // The object name has to be set before this, since the selector is built from it. It
            // also keeps the border off the labels inside, which are QFrames as well.
            tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }"
                                               "QFrame#%1:hover { border-color: %3; }")
                                    .arg(tile->objectName(), border.name(), color.name()));
            tile->setFixedHeight(112);
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(16, 14, 16, 14);
            row->setSpacing(14);
            row->addWidget(reportIconSquare(action.icon, color, 44, 24, 0.10, tile, 12));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(3);
            texts->addStretch(1);
            texts->addWidget(adminLabel(action.title, 14, 800, kAdminInk, tile));
            auto* subtitle = adminLabel(action.subtitle, 12, 400, kAdminMuted, tile);
            subtitle->setWordWrap(true);
            // Room for two wrapped lines plus 2 pixels, so a line spacing of 15 gives 32. A longer
            // subtitle is cut and can't outgrow the fixed tile height.
            subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
            texts->addWidget(subtitle);
            texts->addStretch(1);
            row->addLayout(texts, 1);
            row->addWidget(new IconLabel(MaterialIcon::chevronRight, 20, color, tile));
            grid->addItem(tile);
        }
        column->addWidget(grid);
    }
    return page;
}

// Shows the actions in their original order without headings, and ignores the warning flag.
QWidget* AdminSection::buildList()
{
    auto* card = new Card(this, 16);
    auto* layout = card->contentLayout();
    layout->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new IconLabel(MaterialIcon::adminPanelSettings, 22, kTileColor, card));
    head->addWidget(adminLabel(m_context.scope.l10n.uiOperacoes(), 16, 800, kAdminInk, card), 1);
    layout->addLayout(head);
    auto* block = new QFrame(card);
    block->setObjectName(QStringLiteral("admin-rows"));
    block->setStyleSheet(QStringLiteral("QFrame#admin-rows { border: 1px solid %1; border-radius: 12px; }").arg(theme::border.name()));
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto all = actions();
    for (int i = 0; i < all.size(); ++i) {
        // Dividers go between rows only: eight actions get seven, with none above the first or
        // below the last.
        if (i > 0)
            rows->addWidget(makeDivider(block));
        const auto& action = all.at(i);
        auto* row = new SettingsClickable(action.run, block);
        row->setObjectName(QStringLiteral("admin-") + action.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        line->addWidget(reportIconSquare(action.icon, kTileColor, 36, 20, 0.08, row, 10));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(adminLabel(action.title, 14, 700, kAdminInk, row));
        auto* subtitle = adminLabel(action.subtitle, 12, 400, kAdminMuted, row);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        // Actions that ask for confirmation in place have no chevron, so the arrow is kept for
        // rows that lead to another page.
        if (action.chevron)
            line->addWidget(new IconLabel(MaterialIcon::chevronRight, 20, kAdminMuted, row));
        rows->addWidget(row);
    }
    layout->addWidget(block);
    return card;
}

// In desktop mode an opener supplied by the host takes precedence. Without one, or outside desktop
// mode, the screen is pushed as a page from here.
void AdminSection::openCouriers()
{
    if (m_context.desktopMode && m_openers.couriers) {
        m_openers.couriers();
        return;
    }
    auto task = pushPage(this, m_context.scope.l10n.deliveryCouriersTitle(), new DeliveryCouriersScreen(m_context.scope, false));
    startDetached(std::move(task), "couriers page");
}

// Chooses between the host's opener and a pushed page by the same rule as openCouriers.
void AdminSection::openServiceFee()
{
    if (m_context.desktopMode && m_openers.serviceFee) {
        m_openers.serviceFee();
        return;
    }
    auto task = pushPage(this, m_context.scope.l10n.uiTaxaServico(), new ServiceFeeConfigScreen(m_context.scope, false));
    startDetached(std::move(task), "service fee page");
}

// Loads the methods for the current currency, lets the manager edit them and stores what comes
// back.
QCoro::Task<> AdminSection::openPaymentMethods()
{
    // The section may be destroyed while the manager is open. Everything used after the wait
    // therefore comes from these locals, never from this or a member.
    QPointer<AdminSection> self(this);
    const auto context = m_context;
    const QString currency = AppCurrency::currencyCode(context.scope.state);
    PaymentMethodsRepository repository(context.scope.store);
    const QStringList names = repository.load(currency);
    auto task = openPaymentMethodsManager(this, context, names, currency);
    const auto result = co_await std::move(task);
    // An empty result means no list came back, so the stored methods stay as they are.
    if (!result)
        co_return;
    // Saving doesn't depend on the section still existing; only the message below does.
    PaymentMethodsRepository(context.scope.store).save(*result);
    if (self)
        showSnackbar(self, SnackbarRequest(context.scope.l10n.uiFormasPagamentoAtualizadas()).withTone(SnackbarTone::green));
}

QCoro::Task<> AdminSection::restorePaymentDefaults()
{
    QPointer<AdminSection> self(this);
    const auto context = m_context;
    // Read before the question is asked, so the defaults written later belong to the currency that
    // was active when the dialog opened.
    const QString currency = AppCurrency::currencyCode(context.scope.state);
    const QString body = context.desktopMode
                             ? QStringLiteral("Isso substituira suas formas de pagamento atuais pelos padroes da moeda "
                                              "selecionada. Deseja continuar?")
                             : QStringLiteral("Isso substituirá suas formas de pagamento atuais pelos padrões da moeda "
                                              "selecionada. Deseja continuar?");
    auto ask = askToConfirm(this, context.scope.l10n.uiRestaurarPadroes(), body, context.scope.l10n.cancel(),
                            context.scope.l10n.uiRestaurar());
    const bool yes = co_await std::move(ask);
    // Declining ends the flow before anything is written.
    if (!yes)
        co_return;
    PaymentMethodsRepository(context.scope.store).save(PaymentMethodsRepository::defaultMethodsForCurrency(currency));
    if (self)
        showSnackbar(self, SnackbarRequest(context.scope.l10n.uiFormasPagamentoRestauradas()).withTone(SnackbarTone::green));
}

QCoro::Task<> AdminSection::clearPrintLogs()
{
    QPointer<AdminSection> self(this);
    const auto context = m_context;
    // A log service supplied through the openers wins over the shared instance. It is picked
    // before the wait because m_openers belongs to the section, and as a raw pointer it must stay
    // valid until the clearing has finished.
    DatabaseService* log = m_openers.printLog ? m_openers.printLog : &DatabaseService::instance();
    auto ask = askToConfirm(this, context.scope.l10n.uiLimparLogs(),
                            context.scope.l10n.uiDesejaRemoverTodosLogsImpressaoEstaAcaoNaoPodeSerDesfeita(),
                            context.scope.l10n.cancel(), context.scope.l10n.uiLimpar());
    const bool yes = co_await std::move(ask);
    if (!yes)
        co_return;
    // Reached only after a yes. The clearing goes on even if the section has been closed
    // meanwhile, because it uses only the local pointer.
    auto clear = log->limparLogsAsync();
    const qint64 removed = co_await std::move(clear);
    // The count comes from the service and is shown even when it is 0.
    if (self)
        showSnackbar(self, SnackbarRequest(context.scope.l10n.uiLogsRemovidos(QString::number(removed))).withTone(SnackbarTone::green));
}

} // namespace mesavo::ui
