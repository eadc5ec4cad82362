/*
 * Builds the support card of the settings page in one of two forms and runs what its buttons
 * start. The compact form loads the support account state, shows it in a status box and leads
 * through consent and activation to the ticket list. The desktop form has no account state: it
 * offers the support address, an e-mail button and a diagnosis copy, the last two fed by a version
 * text read in the background. Slow work runs in coroutines that hold a QPointer to the section
 * and check it after a wait before touching the widgets. Collaborators come from the options, with
 * the application's own used where one is left out.
 */
#include "support/settings/support_section.h"

#include "cloud/cloud_app.h"
#include "cloud/url_launcher.h"
#include "config/remote_services_config.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/store/preference_store.h"
#include "support/tickets/support_look.h"
#include "support/tickets/support_tickets_screen.h"
#include "support/usage/app_review_prompt_service.h"
#include "support/views/support_ticket_views.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mesavo::ui {

using support_look::kBrand;
using support_look::kInk;
using support_look::kMuted;

namespace support_section_detail {

// The style is bound to the object name, so border and background stay on the card and don't
// spread to the frames and labels inside it.
QFrame* sectionCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("support-section-card"));
    card->setStyleSheet(QStringLiteral("#support-section-card { background: white; border: 1px solid #ECE2DA; border-radius: 16px; }"));
    return card;
}

// Returns a layout with no parent yet: the caller has to add it to one of its own, which then owns
// it. The tile and labels belong to the parent passed in. An empty subtitle adds no label, so the
// compact card, which passes QString(), gets the title alone.
QHBoxLayout* sectionHeading(const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* tile = new QFrame(parent);
    tile->setFixedSize(44, 44);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(support_look::rgba(kBrand, 28)));
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new IconLabel(MaterialIcon::supportAgent, 24, kBrand, tile), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(support_look::label(title, 17, 800, kInk, parent));
    if (!subtitle.isEmpty())
        texts->addWidget(support_look::label(subtitle, 13, 500, kMuted, parent));
    row->addLayout(texts, 1);
    return row;
}

} // namespace support_section_detail

using namespace support_section_detail;

// The cloud and store pointers are read from m_options, not from the moved-from parameter, so
// m_options has to stay declared before them in the class: members are initialised in declaration
// order. A null pointer in the options selects the shared instance. Both are used later without a
// null check and must outlive the section.
SupportSection::SupportSection(const AppLocalizations& l10n, bool desktop, Options options, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_desktop(desktop), m_options(std::move(options)),
      m_cloud(m_options.cloud ? m_options.cloud : &cloud::CloudApp::instance()),
      m_store(m_options.store ? m_options.store : &PreferenceStore::instance())
{
    setObjectName(QStringLiteral("support-section"));
    if (!m_options.launcher)
        m_options.launcher = cloud::UrlLauncher::instance();
    if (desktop) {
        // Nothing is loaded for the desktop form, so it never waits for loadState.
        m_loading = false;
        buildDesktop();
        QPointer<SupportSection> self(this);
        auto loader = m_options.versionLoader ? m_options.versionLoader : settings::buildVersionLoader();
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies parameters into its own frame while captures would die with the temporary lambda
        // at the end of this statement. Nobody awaits the task, so a failure is caught and logged
        // inside. On failure, or when no info comes back, m_versionText keeps its earlier value
        // and the buttons still work.
        [](QPointer<SupportSection> section, settings::AppVersionLoader read) -> QCoro::Task<> {
            try {
                auto task = read();
                const auto info = co_await std::move(task);
                if (section && info)
                    section->m_versionText = info->line();
            } catch (const std::exception& error) {
                qDebug().noquote() << "[SUPORTE] Versão indisponível:" << error.what();
            }
        }(self, std::move(loader));
    } else {
        // The widgets must exist before the load starts, since loadState ends in refreshCompact,
        // which uses them unchecked.
        buildCompact();
        startDetached(loadState(), "[SUPORTE] Estado do suporte:");
    }
}

support::StoreListingLinks SupportSection::storeListing() const
{
    return m_options.storeListing ? *m_options.storeListing : support::StoreListingLinks::fromConfig();
}

// An address set in the options wins even when it is empty, so an empty override hides the e-mail
// card although the configuration has an address.
QString SupportSection::supportEmail() const
{
    if (m_options.supportEmail)
        return *m_options.supportEmail;
    return config::RemoteServicesConfig::instance().support.email;
}

void SupportSection::buildCompact()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = sectionCard(this);
    outer->addWidget(card);
    // The stretch takes the spare height, which keeps the card at the top instead of growing with
    // the page.
    outer->addStretch(1);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    column->addLayout(sectionHeading(m_l10n.uiAjudaSuporte(), QString(), card));
    column->addWidget(support_look::label(m_l10n.supportSectionIntro(), 13, 500, kMuted, card));
    m_progress = support_look::label(m_l10n.loading(), 13, 600, kMuted, card);
    m_progress->setObjectName(QStringLiteral("support-section-loading"));
    qobject_cast<QLabel*>(m_progress)->setAlignment(Qt::AlignCenter);
    column->addWidget(m_progress);
    // Holds the status box and the buttons together, so that refreshCompact can swap them for the
    // loading line in one step.
    m_stateArea = new QWidget(card);
    auto* state = new QVBoxLayout(m_stateArea);
    state->setContentsMargins(0, 0, 0, 0);
    state->setSpacing(12);
    auto* box = new QFrame(m_stateArea);
    box->setObjectName(QStringLiteral("support-section-status"));
    box->setStyleSheet(QStringLiteral("#support-section-status { background: #FAF5F1; border-radius: 12px; }"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(14, 10, 14, 10);
    boxColumn->setSpacing(2);
    m_statusTitle = support_look::label(QString(), 14, 700, kInk, box);
    m_statusTitle->setObjectName(QStringLiteral("support-section-status-title"));
    boxColumn->addWidget(m_statusTitle);
    m_statusLine = support_look::label(QString(), 13, 500, kMuted, box);
    m_statusLine->setObjectName(QStringLiteral("support-section-status-line"));
    boxColumn->addWidget(m_statusLine);
    state->addWidget(box);
    auto* buttons = new FlowLayout();
    m_activate = new QPushButton(m_stateArea);
    m_activate->setObjectName(QStringLiteral("support-section-activate"));
    m_activate->setProperty(variant::property, variant::filled);
    m_activate->setMinimumHeight(42);
    connect(m_activate, &QPushButton::clicked, this, [this] { startDetached(activateOrOpenTicketCenter(), "[SUPORTE] Ativar suporte:"); });
    buttons->addWidget(m_activate);
    // Rating needs the store page's address; without one it could only fail.
    if (storeListing().offersManualListing()) {
        auto* review = new QPushButton(m_l10n.uiAvaliarPlayStore(), m_stateArea);
        review->setObjectName(QStringLiteral("support-section-review"));
        review->setProperty(variant::property, variant::outlined);
        review->setIcon(makeIcon(MaterialIcon::starRate, kBrand, 18));
        review->setMinimumHeight(42);
        connect(review, &QPushButton::clicked, this, [this] { startDetached(openStoreReview(), "[SUPORTE] Avaliar:"); });
        buttons->addWidget(review);
    }
    state->addLayout(buttons);
    column->addWidget(m_stateArea);
    // Sets the first texts and visibility, as the labels and the activate button were created
    // blank.
    refreshCompact();
}

// Derives the whole compact view from m_loading, m_busy and m_authState, so a change to one of
// them shows only after this is called again. The desktop form returns at once because it never
// creates these widgets.
void SupportSection::refreshCompact()
{
    if (m_desktop)
        return;
    m_progress->setVisible(m_loading);
    m_stateArea->setVisible(!m_loading);
    // Three cases follow. With an active session the support account is named, and supportEmail is
    // dereferenced, so hasActiveSession must imply that it is set. With no state or no
    // companyEmail the line asks to link an account. Otherwise the company account is shown as
    // available for activation.
    const bool active = m_authState && m_authState->hasActiveSession();
    m_statusTitle->setText(active ? m_l10n.supportSectionActive() : m_l10n.supportSectionAvailable());
    if (active)
        m_statusLine->setText(m_l10n.supportSectionSupportAccount(*m_authState->supportEmail));
    else if (!m_authState || !m_authState->companyEmail)
        m_statusLine->setText(m_l10n.supportSectionLinkAccount());
    else
        m_statusLine->setText(m_l10n.supportSectionCompanyAccount(*m_authState->companyEmail));
    // Busy outranks the session state: the label becomes an ellipsis, the icon goes and the button
    // is disabled, whichever of the two actions it stood for.
    m_activate->setText(m_busy ? QStringLiteral("…") : (active ? m_l10n.supportSectionOpenTickets() : m_l10n.uiAtivarSuporteTicket()));
    m_activate->setIcon(m_busy ? QIcon() : makeIcon(MaterialIcon::confirmationNumber, Qt::white, 18));
    m_activate->setEnabled(!m_busy);
}

void SupportSection::buildDesktop()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = sectionCard(this);
    card->setMaximumWidth(900);
    outer->addWidget(card);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(14);
    column->addLayout(sectionHeading(m_l10n.uiAjudaSuporte(), m_l10n.desktopSupportSubtitle(), card));
    // The e-mail card and its button only with a support address configured.
    const bool mailConfigured = !supportEmail().trimmed().isEmpty();
    // An address of spaces only counts as none. The check is made once, while building, so an
    // address that appears later brings up neither card nor button.
    auto* mail = new QFrame(card);
    mail->setObjectName(QStringLiteral("support-section-mail"));
    mail->setStyleSheet(QStringLiteral("#support-section-mail { background: #FAF5F1; border-radius: 12px; }"));
    auto* mailRow = new QHBoxLayout(mail);
    mailRow->setContentsMargins(14, 12, 14, 12);
    mailRow->setSpacing(12);
    mailRow->addWidget(new IconLabel(MaterialIcon::mail, 22, kBrand, mail), 0, Qt::AlignTop);
    auto* mailTexts = new QVBoxLayout();
    mailTexts->setSpacing(2);
    auto* address = support_look::label(supportEmail(), 14, 800, kInk, mail);
    address->setObjectName(QStringLiteral("support-section-address"));
    mailTexts->addWidget(address);
    mailTexts->addWidget(support_look::label(m_l10n.supportSectionMailHint(), 12, 500, kMuted, mail));
    mailRow->addLayout(mailTexts, 1);
    column->addWidget(mail);
    // The frame is built either way and hidden without an address; a hidden widget takes no room
    // in the layout.
    mail->setVisible(mailConfigured);
    auto* buttons = new FlowLayout();
    if (mailConfigured) {
        auto* compose = new QPushButton(m_l10n.desktopSupportComposeEmail(), card);
        compose->setObjectName(QStringLiteral("support-section-email"));
        compose->setProperty(variant::property, variant::filled);
        compose->setIcon(makeIcon(MaterialIcon::mail, Qt::white, 18));
        compose->setMinimumHeight(42);
        connect(compose, &QPushButton::clicked, this, [this] { startDetached(openEmailSupport(), "[SUPORTE] E-mail:"); });
        buttons->addWidget(compose);
    }
    auto* copy = new QPushButton(m_l10n.desktopSupportCopyDiagnosis(), card);
    copy->setObjectName(QStringLiteral("support-section-copy"));
    copy->setProperty(variant::property, variant::outlined);
    copy->setIcon(makeIcon(MaterialIcon::contentCopy, kBrand, 18));
    copy->setMinimumHeight(42);
    connect(copy, &QPushButton::clicked, this, [this] { copyDiagnosis(); });
    buttons->addWidget(copy);
    column->addLayout(buttons);
    column->addWidget(support_look::label(m_l10n.supportSectionSidebarHint(), 12, 500, kMuted, card));
}

// Used for the first load and again after activation. The service is a local of the coroutine, so
// it lives in the frame until the awaited load is done. The section may be destroyed during the
// wait, hence the check before any member is written.
QCoro::Task<> SupportSection::loadState()
{
    QPointer<SupportSection> self(this);
    support::SupportAuthService auth(*m_cloud, *m_store);
    auto load = auth.loadState();
    const auto state = co_await std::move(load);
    if (!self)
        co_return;
    m_authState = state;
    m_loading = false;
    refreshCompact();
}

// A missing state and a state without a company address get the same text, so the question can be
// asked even when nothing was loaded.
QString SupportSection::consentText(const AppLocalizations& l10n, const std::optional<support::SupportAuthState>& state)
{
    if (!state || !state->companyEmail)
        return l10n.supportConsentNoAccount();
    return l10n.supportConsentWithAccount(*state->companyEmail);
}

// Serves both labels of the button. The order is consent, activation, reload, ticket list; with
// consent already accepted the question is skipped, but activation and reload still run before the
// list opens.
QCoro::Task<> SupportSection::activateOrOpenTicketCenter()
{
    if (m_busy)
        co_return;
    QPointer<SupportSection> self(this);
    if (!m_authState || !m_authState->consentAccepted) {
        bool yes = false;
        if (m_options.askConsent) {
            auto ask = m_options.askConsent(this, m_l10n.uiAtivarSuporteTicket(), consentText(m_l10n, m_authState));
            yes = co_await std::move(ask);
        } else {
            auto ask = askToConfirm(this, m_l10n.uiAtivarSuporteTicket(), consentText(m_l10n, m_authState), m_l10n.uiAgoraNao(), m_l10n.continueButton());
            yes = co_await std::move(ask);
        }
        // A refusal leaves before m_busy is set, so there is nothing to restore.
        if (!self || !yes)
            co_return;
    }
    m_busy = true;
    refreshCompact();
    std::optional<QString> failure;
    try {
        support::SupportAuthService auth(*m_cloud, *m_store);
        auto activate = auth.activateSupport();
        co_await std::move(activate);
        if (!self)
            co_return;
        // Brings the card up to date with the activation before the list opens. The refresh inside
        // still finds m_busy set, so the button keeps its ellipsis.
        auto reload = loadState();
        co_await std::move(reload);
        if (!self)
            co_return;
        if (m_options.openTicketList) {
            auto open = m_options.openTicketList(this);
            co_await std::move(open);
        } else {
            SupportTicketsScreen::Options listOptions;
            // The list gets the same cloud and store as this section, so replacements passed in
            // the options reach it too.
            listOptions.cloud = m_cloud;
            listOptions.store = m_store;
            auto push = pushPage(this, QString(), new SupportTicketsScreen(m_l10n, std::move(listOptions)));
            co_await std::move(push);
        }
    } catch (const std::exception& error) {
        failure = support::supportFailureText(m_l10n, error);
    }
    if (!self)
        co_return;
    if (failure)
        showSnackbar(this, SnackbarRequest(*failure));
    // Success and a caught failure both arrive here, which is what enables the button again.
    m_busy = false;
    refreshCompact();
}

QCoro::Task<> SupportSection::openStoreReview()
{
    QPointer<SupportSection> self(this);
    // Stays false both when the call reports failure and when it throws, so one message below
    // covers the two.
    bool opened = false;
    try {
        support::AppReviewPromptService review(*m_store, m_options.launcher, storeListing());
        auto open = review.openManualStoreListing(false);
        opened = co_await std::move(open);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SUPORTE] Loja não aberta:" << error.what();
    }
    if (self && !opened)
        showSnackbar(this, SnackbarRequest(m_l10n.uiNaoFoiPossivelAbrirPlayStoreDispositivo()));
}

// The address is read again at the click. An empty address, a launch that returns false and an
// exception all leave opened false and end in the same message.
QCoro::Task<> SupportSection::openEmailSupport()
{
    QPointer<SupportSection> self(this);
    const QString email = supportEmail();
    bool opened = false;
    if (!email.isEmpty()) {
        try {
            auto launch = m_options.launcher->launch(support::supportSettingsMailLink(email, m_versionText));
            opened = co_await std::move(launch);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[SUPORTE] E-mail não aberto:" << error.what();
        }
    }
    if (self && !opened)
        showSnackbar(this, SnackbarRequest(m_l10n.uiNaoFoiPossivelAbrirMailDispositivo()));
}

// Runs without a wait, so it needs no QPointer. It takes m_versionText as it stands, which may
// still be unset if the version hasn't been read yet.
void SupportSection::copyDiagnosis()
{
    QApplication::clipboard()->setText(support::desktopSupportDiagnosis(m_versionText));
    showSnackbar(this, SnackbarRequest(m_l10n.desktopSupportDiagnosisCopied()));
}

} // namespace mesavo::ui
