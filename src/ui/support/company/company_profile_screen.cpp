/*
 * Shows the company account inside one frame that render() refills from m_signedIn, m_loading,
 * m_error and m_profile, with the options choosing the layout. The constructor starts
 * initialize(), which looks for a stored session and goes on to load(); login(), rename() and the
 * refresh and retry buttons lead to load() as well, while signOut() empties the state. These
 * coroutines run detached and may outlive the screen, so each holds a QPointer to it and tests it
 * after a wait before touching a member. load() also reconciles the store name kept in the
 * preferences with the one in the cloud.
 */
#include "support/company/company_profile_screen.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/cloud_errors.h"
#include "kit/desktop_theme.h"
#include "support/company/company_style.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/material_icon.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "settings/store_profile.h"
#include "shell/desktop_scope.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_session_service.h"
#include "support/company/desktop_company_account_view.h"
#include "support/tickets/support_session.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace company_screen_detail {

QLabel* screenLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    return company_style::label(text, size, weight, color, parent);
}

// The free height is split 1 to 2, so inner sits above the middle: with 600 pixels to spare about
// 200 go above it and 400 below. Adding the row to the column makes inner a child of the box, so
// deleting the box deletes it as well.
QWidget* centred(QWidget* inner, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(inner);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(2);
    return box;
}

// A missing key and a failing read both come back as an empty text, which load() treats as nothing
// to send because it asks for at least 2 characters.
QString storeNameFrom(const PreferenceStore& store)
{
    try {
        return store.getString(QString::fromLatin1(settings::kStoreNameKey)).value_or(QString()).trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

bool syncPendingIn(const PreferenceStore& store)
{
    try {
        return store.getBool(QString::fromLatin1(settings::kBusinessNameSyncPendingKey)).value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace company_screen_detail

using namespace company_screen_detail;

// Starts from StoreProfilePushes::nulls() and replaces two of its members. The lambda keeps plain
// pointers to the cloud app and the store, so both must outlive the returned object and a push
// still running.
StoreProfilePushes companyStoreProfilePushes(cloud::CloudApp& cloud, PreferenceStore& store, std::optional<OnlineProfilePushTarget> online)
{
    StoreProfilePushes pushes = StoreProfilePushes::nulls();
    pushes.onlineMenuProfile = onlineProfilePush(cloud, store, online ? std::move(*online) : OnlineProfilePushTarget::program(store));
    pushes.businessNameSync = [c = &cloud, s = &store](QString name) -> QCoro::Task<> {
        support::CompanyProfileService service(*c, *s);
        auto sync = service.syncBusinessName(std::move(name));
        co_await std::move(sync);
    };
    return pushes;
}

// The service is built from m_options and not from the parameter, which has been moved from by
// then, so m_options must be declared before m_service. It takes the cloud app given in the
// options and falls back to the program's, as cloudApp() does.
CompanyProfileScreen::CompanyProfileScreen(const DesktopScope& scope, Options options, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_options(std::move(options)),
      m_service(m_options.cloud ? *m_options.cloud : cloud::CloudApp::instance(), scope.store)
{
    setObjectName(QStringLiteral("company-profile-screen"));
    setAttribute(Qt::WA_StyledBackground);
    if (!m_options.embedded)
        setStyleSheet(QStringLiteral("#company-profile-screen { background: #F7F0EB; }"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    render();
    startDetached(initialize(), "[Conta da empresa] inicio");
}

cloud::CloudApp& CompanyProfileScreen::cloudApp() const { return m_options.cloud ? *m_options.cloud : cloud::CloudApp::instance(); }

// Takes codes from two sources: the status of a CompanyProfileException and the code of a
// CloudAuthError. A code not listed here, including an empty one and load()'s "server_error", gets
// the general loading message.
QString CompanyProfileScreen::errorText(const AppLocalizations& l10n, const QString& code)
{
    if (code == QLatin1String("store_account_not_linked"))
        return l10n.companyErrorNoStore();
    if (code == QLatin1String("auth_required"))
        return l10n.companyErrorSignIn();
    if (code == QLatin1String("email-already-in-use"))
        return l10n.companyErrorEmailInUse();
    if (code == QLatin1String("wrong-password") || code == QLatin1String("invalid-credential"))
        return l10n.companyErrorWrongCredentials();
    return l10n.companyErrorLoad();
}

// Ids up to 12 characters are shown whole; longer ones keep the first 6 and the last 4.
// "abcdefghijklm", 13 long, becomes "abcdef…jklm", which is 11. The result is for display only,
// since different ids can shorten to the same text.
QString CompanyProfileScreen::compactStoreId(const QString& id)
{
    if (id.size() <= 12)
        return id;
    return id.left(6) + QStringLiteral("…") + id.right(4);
}

QCoro::Task<> CompanyProfileScreen::initialize()
{
    QPointer<CompanyProfileScreen> self(this);
    cloud::CloudApp* cloud = &cloudApp();
    try {
        // The stored session comes back with the app's first start.
        auto init = support::SupportFirebaseService::ensureInitialized(*cloud);
        co_await std::move(init);
    } catch (const std::exception& error) {
        // A failed start is only logged. The code goes on to ask for the current user, so without
        // one the screen ends in the signed-out panel instead of loading forever.
        qWarning().noquote() << "company account: cloud not ready:" << error.what();
    }
    if (!self)
        co_return;
    const auto user = support::CompanyAccountSessionService(cloud->auth(), m_scope.store).currentUser();
    if (!user) {
        m_loading = false;
        render();
        co_return;
    }
    m_signedIn = true;
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<> CompanyProfileScreen::load()
{
    QPointer<CompanyProfileScreen> self(this);
    // Each load clears the old error and renders at once, but leaves m_profile alone: a refresh
    // keeps the details up, and only a load without a profile shows the progress bar.
    m_loading = true;
    m_error.reset();
    render();
    PreferenceStore* store = &m_scope.store;
    support::CompanyProfileService* service = &m_service;
    try {
        auto first = service->load();
        support::CompanyProfile loaded = co_await std::move(first);
        if (!self)
            co_return;
        const QString local = storeNameFrom(*store);
        const bool pending = syncPendingIn(*store);
        const bool differs = QString::compare(local, loaded.storeName.trimmed(), Qt::CaseInsensitive) != 0;
        // The local name replaces the cloud's only if an earlier send is still pending or the
        // cloud has a default name. With "Padaria Sol" here and "Lua Nova" there, no pending flag
        // and no default name, the cloud's name stands and is the one shown; with the flag set,
        // "Padaria Sol" is sent.
        if (local.size() >= 2 && differs && (pending || support::isDefaultCompanyStoreName(loaded.storeName))) {
            try {
                auto sync = service->syncBusinessName(local);
                co_await std::move(sync);
                if (!self)
                    co_return;
                // Removed only once the send has succeeded, so the flag survives a failure. The
                // profile is then loaded again, so that what is shown comes from the cloud and not
                // from an assumption about the change.
                store->remove(QString::fromLatin1(settings::kBusinessNameSyncPendingKey));
                auto again = service->load();
                support::CompanyProfile reloaded = co_await std::move(again);
                if (!self)
                    co_return;
                loaded = std::move(reloaded);
            } catch (const std::exception& error) {
                // A failed send does not spoil the load: loaded still holds the first profile and
                // is shown. Setting the flag makes the next load() try again if the names still
                // differ.
                qWarning().noquote() << "company account: business name not synchronised:" << error.what();
                if (!self)
                    co_return;
                // An exception leaving this handler would reach the outer catch and turn a profile
                // that did load into the error panel, so a failing write is swallowed.
                try {
                    store->setBool(QString::fromLatin1(settings::kBusinessNameSyncPendingKey), true);
                } catch (const std::exception&) {
                }
            }
        }
        m_profile = std::move(loaded);
    } catch (const support::CompanyProfileException& error) {
        if (!self)
            co_return;
        m_error = error.status();
    } catch (const std::exception& error) {
        qWarning().noquote() << "company account: profile:" << error.what();
        if (!self)
            co_return;
        m_error = QStringLiteral("server_error");
    }
    if (!self)
        co_return;
    m_loading = false;
    render();
}

QCoro::Task<> CompanyProfileScreen::login()
{
    QPointer<CompanyProfileScreen> self(this);
    // Plain locals, because the lines right after the first wait use the cloud and the session
    // before testing whether the screen still exists.
    cloud::CloudApp* cloud = &cloudApp();
    PreferenceStore* store = &m_scope.store;
    const support::CompanyAccountSessionService session(cloud->auth(), *store);
    try {
        auto init = support::SupportFirebaseService::ensureInitialized(*cloud);
        co_await std::move(init);
    } catch (const cloud::CloudError& error) {
        qWarning().noquote() << "company account: cloud not ready:" << error.what();
        if (self)
            showSnackbar(self, SnackbarRequest(errorText(m_scope.l10n, QString())).withTone(SnackbarTone::red));
        co_return;
    }
    if (const auto other = cloud->auth().currentUser(); other && !session.matches(*other)) {
        // Another feature's user never becomes the company account by accident.
        if (!self)
            co_return;
        // Runs before the form is shown, so the other user stays signed out even if the form is
        // then dismissed.
        auto out = cloud->auth().signOut();
        co_await std::move(out);
    }
    if (!self)
        co_return;
    std::optional<CompanyProfileCredentials> credentials;
    if (m_options.askCredentials) {
        auto ask = m_options.askCredentials(this);
        credentials = co_await std::move(ask);
    } else {
        auto ask = CompanyProfileAuthDialog::ask(this, m_scope.l10n);
        credentials = co_await std::move(ask);
    }
    if (!credentials || !self)
        co_return;
    try {
        if (credentials->createAccount) {
            auto signUp = cloud->auth().signUp(credentials->email, credentials->password);
            co_await std::move(signUp);
        } else {
            auto signIn = cloud->auth().signIn(credentials->email, credentials->password);
            co_await std::move(signIn);
        }
        // Comes before the screen test so that the copy in this frame is cleared even when the
        // screen has gone.
        credentials->password.clear();
        if (!self)
            co_return;
        session.mark(cloud->auth().currentUser());
    } catch (const cloud::CloudAuthError& error) {
        if (self)
            showSnackbar(self, SnackbarRequest(errorText(m_scope.l10n, error.code())).withTone(SnackbarTone::red));
        co_return;
    }
    if (!self)
        co_return;
    m_signedIn = true;
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<> CompanyProfileScreen::signOut()
{
    QPointer<CompanyProfileScreen> self(this);
    cloud::CloudApp* cloud = &cloudApp();
    support::CompanyAccountSessionService(cloud->auth(), m_scope.store).clear();
    auto out = cloud->auth().signOut();
    co_await std::move(out);
    if (!self)
        co_return;
    // Without this reset, the next login would find the old profile and show it during its load,
    // in place of the progress bar. m_error can stay: the signed-out branch of render() comes
    // first and load() clears it.
    m_profile.reset();
    m_signedIn = false;
    render();
    // Copied out of the options so that the function object outlives the wait even if the screen,
    // and m_options with it, is destroyed meanwhile.
    if (auto exit = m_options.onExitSession) {
        auto exiting = exit();
        co_await std::move(exiting);
    }
}

QCoro::Task<> CompanyProfileScreen::rename()
{
    QPointer<CompanyProfileScreen> self(this);
    if (m_options.openStoreData) {
        auto open = m_options.openStoreData(this);
        co_await std::move(open);
    } else {
        auto* page = new StoreSettingsScreen(m_scope, nullptr, companyStoreProfilePushes(cloudApp(), m_scope.store));
        auto push = pushPage(this, m_scope.l10n.uiDadosLoja(), page);
        co_await std::move(push);
    }
    if (!self)
        co_return;
    // Loads again whatever happened in the store data page, as neither way of opening it reports
    // whether the name changed.
    auto loading = load();
    co_await std::move(loading);
}

void CompanyProfileScreen::render()
{
    if (m_content) {
        m_root->removeWidget(m_content);
        // Buttons in the content can lead here from their own click, since a task runs up to its
        // first wait straight away: retry calls load(), which renders. Deleting the content at
        // once would destroy the button in the middle of its signal, so it is hidden now and
        // deleted by the event loop.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    QPointer<CompanyProfileScreen> self(this);
    // The order decides what wins. An error comes before the profile, so a failed refresh replaces
    // the details although m_profile still holds them; a load that already has a profile passes
    // the progress branch and shows the details.
    if (!m_signedIn) {
        m_content = signedOutPanel();
    } else if (m_loading && !m_profile) {
        auto* progress = new QProgressBar(this);
        progress->setObjectName(QStringLiteral("company-profile-progress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(160, 4);
        m_content = centred(progress, this);
    } else if (m_error) {
        m_content = errorPanel(*m_error);
    } else if (!m_profile) {
        m_content = new QWidget(this);
    } else if (m_options.desktopLayout) {
        DesktopCompanyAccountView::Inputs inputs;
        inputs.profile = *m_profile;
        inputs.loading = m_loading;
        // The view keeps these callbacks, so they hold the screen weakly and do nothing once it is
        // gone.
        inputs.onRefresh = [self] {
            if (self)
                startDetached(self->load(), "[Conta da empresa] atualizar");
        };
        inputs.onEditBusiness = [self] {
            if (self)
                startDetached(self->rename(), "[Conta da empresa] negocio");
        };
        inputs.onSignOut = [self] {
            if (self)
                startDetached(self->signOut(), "[Conta da empresa] sair");
        };
        m_content = new DesktopCompanyAccountView(m_scope.l10n, std::move(inputs), this);
    } else {
        m_content = compactCard();
    }
    m_root->addWidget(m_content);
    Q_EMIT rendered();
}

QWidget* CompanyProfileScreen::signedOutPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("company-signed-out"));
    panel->setMinimumWidth(320);
    panel->setMaximumWidth(440);
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(12);
    column->addWidget(new IconLabel(MaterialIcon::businessCenter, 56, company_style::kBrand, panel), 0, Qt::AlignHCenter);
    auto* title = screenLabel(m_scope.l10n.companySignedOutTitle(), 20, 800, company_style::kInk, panel);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* line = screenLabel(m_scope.l10n.companySignedOutText(), 14, 500, company_style::kMuted, panel);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    column->addSpacing(6);
    auto* enter = new QPushButton(makeIcon(MaterialIcon::login, Qt::white, 20), m_scope.l10n.companySignInOrCreate(), panel);
    enter->setObjectName(QStringLiteral("company-sign-in"));
    enter->setProperty(variant::property, variant::filled);
    enter->setMinimumHeight(46);
    QPointer<CompanyProfileScreen> self(this);
    connect(enter, &QPushButton::clicked, this, [self] {
        if (self)
            startDetached(self->login(), "[Conta da empresa] entrar");
    });
    column->addWidget(enter, 0, Qt::AlignHCenter);
    return centred(panel, this);
}

QWidget* CompanyProfileScreen::errorPanel(const QString& status)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("company-error"));
    panel->setMinimumWidth(320);
    panel->setMaximumWidth(440);
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(14);
    column->addWidget(new IconLabel(MaterialIcon::cloud, 44, company_style::kMuted, panel), 0, Qt::AlignHCenter);
    auto* text = screenLabel(errorText(m_scope.l10n, status), 15, 600, company_style::kInk, panel);
    text->setObjectName(QStringLiteral("company-error-text"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    // This status gets no retry button, so signing out is the only way on from the panel.
    if (status != QLatin1String("store_account_not_linked")) {
        auto* retry = new QPushButton(makeIcon(MaterialIcon::refresh, Qt::white, 18), m_scope.l10n.uiTentarNovamente(), panel);
        retry->setObjectName(QStringLiteral("company-retry"));
        retry->setProperty(variant::property, variant::filled);
        retry->setMinimumHeight(44);
        QPointer<CompanyProfileScreen> self(this);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self)
                startDetached(self->load(), "[Conta da empresa] tentar");
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    // A profile that cannot load must not hold the user in this account.
    auto* signOut = new QPushButton(makeIcon(MaterialIcon::logout, company_style::kBrand, 18), m_scope.l10n.companySignOut(), panel);
    signOut->setObjectName(QStringLiteral("company-error-sign-out"));
    signOut->setProperty(variant::property, variant::outlined);
    signOut->setMinimumHeight(44);
    QPointer<CompanyProfileScreen> guard(this);
    connect(signOut, &QPushButton::clicked, this, [guard] {
        if (guard)
            startDetached(guard->signOut(), "[Conta da empresa] sair");
    });
    column->addWidget(signOut, 0, Qt::AlignHCenter);
    return centred(panel, this);
}

QWidget* CompanyProfileScreen::compactCard()
{
    // Needs a profile: render() gets here only after its branch for an empty m_profile.
    const support::CompanyProfile& profile = *m_profile;
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("company-compact"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* card = new QFrame(box);
    card->setObjectName(QStringLiteral("company-compact-card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#company-compact-card { background: white; border: 1px solid #ECE3DE; border-radius: 16px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 10, 14);
    row->setSpacing(14);
    row->addWidget(new IconLabel(MaterialIcon::storefront, 30, company_style::kBrand, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    const auto elided = [card](const QString& text, int size, int weight, const QColor& color, const QString& name) {
        auto* label = new ElidedLabel(text, card);
        label->setObjectName(name);
        // The name and e-mail come from the account, so markup in them must show as plain
        // characters and not be interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; border: none;")
                                 .arg(color.name())
                                 .arg(size)
                                 .arg(weight));
        return label;
    };
    texts->addWidget(elided(profile.storeName, 17, 800, company_style::kInk, QStringLiteral("company-compact-name")));
    texts->addWidget(elided(profile.email.value_or(m_scope.l10n.companyNoEmail()), 13, 500, company_style::kMuted,
                            QStringLiteral("company-compact-email")));
    texts->addWidget(elided(m_scope.l10n.companyStoreId(compactStoreId(profile.storeId)), 12, 600, company_style::kMuted,
                            QStringLiteral("company-compact-store-id")));
    row->addLayout(texts, 1);
    auto* edit = new QToolButton(card);
    edit->setObjectName(QStringLiteral("company-compact-edit"));
    edit->setProperty(variant::property, variant::icon);
    edit->setIcon(makeIcon(MaterialIcon::edit, company_style::kInk, 20));
    edit->setToolTip(m_scope.l10n.companyEditInBusiness());
    edit->setFixedSize(38, 38);
    QPointer<CompanyProfileScreen> self(this);
    connect(edit, &QToolButton::clicked, this, [self] {
        if (self)
            startDetached(self->rename(), "[Conta da empresa] negocio");
    });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    column->addWidget(card);
    auto* signOut = new QPushButton(makeIcon(MaterialIcon::logout, company_style::kBrand, 18), m_scope.l10n.companySignOut(), box);
    signOut->setObjectName(QStringLiteral("company-compact-sign-out"));
    signOut->setProperty(variant::property, variant::outlined);
    signOut->setMinimumHeight(44);
    connect(signOut, &QPushButton::clicked, this, [self] {
        if (self)
            startDetached(self->signOut(), "[Conta da empresa] sair");
    });
    column->addWidget(signOut);
    column->addStretch(1);
    return box;
}

} // namespace mesavo::ui
