/*
 * Shows the online menu's page as one body at a time: a prompt to sign in, to retry the link or to
 * fill in the business data, the setup wizard, or the main panel. The online menu service holds
 * the state; rebuild() reads it, picks the view and replaces the body, so widgets are not updated
 * in place. Notifications from the app state and the service lead back to rebuild(), the service's
 * only when the fingerprint of its state has changed. Clicks start detached coroutines that ask
 * for confirmation where needed, then call the service. Code that resumes after a wait must test
 * its QPointer before touching the page, which may have been closed meanwhile.
 */
#include "online/online_menu_screen.h"

#include "cloud/url_launcher.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "online/online_catalog.h"
#include "online/online_menu_exception.h"
#include "online/online_menu_service.h"
#include "online/online_menu_setup_wizard.h"
#include "online/online_orders_runtime.h"
#include "online/online_orders_screen.h"
#include "online/online_page_parts.h"
#include "online/online_setup_form.h"
#include "state/app_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

using Json = nlohmann::ordered_json;

// Rethrows the stored exception so that the catch clauses can sort it by type. Handlers are tried
// from top to bottom, so the online types, which carry their own message, must stay above
// std::exception. The pointer must not be null, since rethrowing a null one is undefined; both
// callers test it first.
QString menuErrorText(const AppLocalizations& l10n, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const online::OnlineMenuException& failure) {
        return failure.message();
    } catch (const online::OnlineCatalogError& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        // Reached for a thrown value that is not a std::exception and so has no text to show.
        return l10n.unknownError();
    }
}

// The parent owns the button and the caller connects it. kind is one of the variant constants and
// is kept as a dynamic property, not as a style set here.
QPushButton* menuButton(const QString& text, const char* kind, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty(variant::property, kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The link dialog: the new address's name, checked with the service before the dialog closes.
class OnlineLinkDialog : public RoundedDialog {
public:
    // current fills the field and may be empty when the store has no slug yet. The dialog keeps
    // references to l10n and service, so both must outlive it.
    OnlineLinkDialog(const AppLocalizations& l10n, online::OnlineMenuService& service, const QString& current, QWidget* parent)
        : RoundedDialog(Frame{14}, parent), m_l10n(l10n), m_service(service)
    {
        setObjectName(QStringLiteral("online-link-dialog"));
        setModal(true);
        setFixedWidth(500);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 22, 24, 18);
        column->setSpacing(12);
        auto* title = new QLabel(l10n.onlineLinkDialogTitle(), this);
        title->setProperty(textRole::property, textRole::title);
        column->addWidget(title);
        auto* text = new QLabel(l10n.onlineLinkDialogText(), this);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* caption = new QLabel(l10n.onlineAddressName(), this);
        caption->setProperty(textRole::property, textRole::caption);
        column->addWidget(caption);
        auto* fieldRow = new QHBoxLayout();
        fieldRow->setSpacing(0);
        // Only the host of the configured base is shown before the field, without scheme or path.
        // The full address appears later, in the confirmation of changeLinkFlow(), which builds it
        // with urlForSlug().
        const QUrl base(service.config().publicMenuBaseUrl);
        auto* prefix = new QLabel(base.host() + QStringLiteral("/"), this);
        prefix->setObjectName(QStringLiteral("online-link-prefix"));
        prefix->setTextFormat(Qt::PlainText);
        prefix->setStyleSheet(QStringLiteral("color: %1; padding-right: 4px;").arg(theme::mutedText.name()));
        fieldRow->addWidget(prefix);
        m_field = new QLineEdit(current, this);
        m_field->setObjectName(QStringLiteral("online-link-field"));
        fieldRow->addWidget(m_field, 1);
        column->addLayout(fieldRow);
        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("online-link-error"));
        m_error->setTextFormat(Qt::PlainText);
        m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::error.name()));
        m_error->hide();
        column->addWidget(m_error);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        auto* cancel = menuButton(l10n.cancel(), variant::text, QStringLiteral("online-link-cancel"), this);
        auto* go = menuButton(l10n.continueButton(), variant::filled, QStringLiteral("online-link-continue"), this);
        // As the default button it also answers the Enter key pressed in the field, so the
        // keyboard takes the same path through check() as a click.
        go->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(go);
        column->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Continue does not accept the dialog itself. check() does that, and only after the
        // service has reported the name as free, so an accepted result implies a checked slug.
        connect(go, &QPushButton::clicked, this, [this] { startDetached(check(), "[OnlineMenu] link check"); });
        // The message belongs to the text that was checked, so the first edit clears it. Connected
        // after both m_field and m_error exist, because setError() uses the label.
        connect(m_field, &QLineEdit::textChanged, this, [this] { setError(QString()); });
    }

    // Empty until check() has succeeded. It holds the normalised form that was checked, which can
    // differ from the text typed in the field.
    const QString& slug() const { return m_slug; }

private:
    // An empty text hides the label, so one call serves both to show and to clear a message.
    void setError(const QString& text)
    {
        m_error->setText(text);
        m_error->setVisible(!text.isEmpty());
    }

    // Normalises the typed name, tests its length, then asks the service. Three outcomes leave the
    // dialog open with a message: wrong length, a failed request and a taken name. Only a free
    // name stores m_slug and closes it.
    QCoro::Task<> check()
    {
        QPointer<OnlineLinkDialog> self(this);
        const QString slug = online::onlinePublicSlug(m_field->text());
        // The length is measured after normalising, so what counts is the slug and not the raw
        // input. A slug of 2 characters is refused, 3 and 80 pass, 81 is refused; an empty one
        // fails here too and never reaches the service.
        if (slug.size() < 3 || slug.size() > 80) {
            setError(m_l10n.onlineSlugLength());
            co_return;
        }
        online::OnlineMenuService* service = &m_service;
        bool available = false;
        bool failed = false;
        try {
            auto asking = service->isSlugAvailable(slug);
            available = co_await std::move(asking);
        } catch (...) {
            // A failed request is kept apart from the answer "not available", so that the user is
            // not told a name is taken when nobody could say.
            failed = true;
        }
        // The dialog can be destroyed while the answer is on its way. From here on members are
        // used, so this test has to come first; the flags above live in the coroutine and survive
        // either way.
        if (!self)
            co_return;
        if (failed) {
            setError(m_l10n.onlineSlugCheckFailed());
        } else if (!available) {
            setError(m_l10n.onlineSlugTaken());
        } else {
            // Stored before accept(), because askForSlug() reads it as soon as the dialog has
            // finished.
            m_slug = slug;
            accept();
        }
    }

    const AppLocalizations& m_l10n;
    online::OnlineMenuService& m_service;
    QLineEdit* m_field;
    QLabel* m_error;
    QString m_slug;
};

} // namespace

// The layout comes first, because rebuild() adds the body to it. The state and the service are
// kept as they are, not copied, so they must outlive the page.
OnlineMenuScreen::OnlineMenuScreen(AppState& state, PreferenceStore& store, OnlinePageHost host, QWidget* parent)
    : QWidget(parent), m_state(state), m_store(store), m_l10n(state.localization()), m_host(std::move(host))
{
    setObjectName(QStringLiteral("online-menu-screen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    QPointer<OnlineMenuScreen> self(this);
    // Changes of the app state go straight to rebuild() without the fingerprint test, since the
    // fingerprint covers only values of the service.
    m_stateListener = m_state.addListener([self] {
        if (self)
            self->rebuild();
    });
    // Without a runtime there is no service: m_service stays unset, no listener is added and
    // rebuild() ends in an empty widget. The methods that can run later therefore test m_service.
    if (auto* runtime = online::onlineRuntimeOf(m_state)) {
        m_service = &runtime->menuService();
        m_serviceListener = m_service->addListener([self] {
            if (self)
                self->serviceChanged();
        });
        // Each opening links the device again to the signed-in account.
        startDetached([](QPointer<OnlineMenuScreen> page, online::OnlineOrdersRuntime* runtime) -> QCoro::Task<> {
            // The page and the runtime are passed as arguments because a coroutine copies its
            // parameters into its own frame. Captures would live in the temporary lambda, which is
            // gone once the constructor moves on, while this task is still waiting.
            auto starting = runtime->initialize();
            co_await std::move(starting);
            // Starting the runtime can outlast the page. The link is then not attempted from here,
            // as page->m_service could no longer be read.
            if (!page || !page->m_service)
                co_return;
            auto linking = page->m_service->openAccount();
            co_await std::move(linking);
        }(self, runtime), "[OnlineMenu] open");
    }
    // Records the state that the first rebuild() draws, so that a later notification without a
    // real change does not build the page a second time.
    m_fingerprint = m_service ? std::optional<QString>(fingerprint(*m_service)) : std::nullopt;
    rebuild();
}

// Takes back both registrations, so neither the state nor the service keeps calling a listener of
// a page that is gone. The service listener exists only when the constructor found a runtime.
OnlineMenuScreen::~OnlineMenuScreen()
{
    m_state.removeListener(m_stateListener);
    if (m_service && m_serviceListener)
        m_service->removeListener(m_serviceListener);
}

// Puts the service values that the page draws into one JSON text, so that comparing two states is
// a comparison of strings. If busy turns from false to true the text differs and the page is
// rebuilt; a notification that changes none of these values gives the same text. A new value drawn
// from the service belongs in here too, or its change alone will not redraw the page.
QString OnlineMenuScreen::fingerprint(const online::OnlineMenuService& service)
{
    Json print = Json::object();
    print["linked"] = service.linked();
    print["store"] = service.store() ? *service.store() : Json(nullptr);
    const auto url = service.publicUrl();
    // A missing address is written as null, which keeps it distinct from an empty one.
    print["url"] = url ? Json(url->toStdString()) : Json(nullptr);
    print["busy"] = service.busy();
    print["pending"] = service.pending();
    print["status"] = service.status().toStdString();
    print["linkRetry"] = service.linkRetryOffered();
    return QString::fromStdString(print.dump());
}

void OnlineMenuScreen::serviceChanged()
{
    if (!m_service)
        return;
    const QString print = fingerprint(*m_service);
    // An unset fingerprint compares unequal to any text, so the first notification without a
    // recorded state leads to a rebuild.
    if (m_fingerprint == print)
        return;
    // Saved before rebuilding, so that a notification arriving during the rebuild with the same
    // state stops at the test above.
    m_fingerprint = print;
    rebuild();
}

// Chooses the view from the service, then replaces the old body with a new one. It can be called
// at any time after the layout exists, and it rebuilds even if the view's name is unchanged,
// except for the wizard.
void OnlineMenuScreen::rebuild()
{
    QString view = QStringLiteral("none");
    // The order decides when several conditions hold. An unlinked device with a retry on offer
    // gets "link-retry" even if the profile is also required; unlinked without a retry falls to
    // "profile". A linked device skips both link tests, so "setup" and "main" are reached only
    // when linked.
    if (m_service) {
        if (m_service->accountRequired())
            view = QStringLiteral("sign-in");
        else if (!m_service->linked() && m_service->linkRetryOffered())
            view = QStringLiteral("link-retry");
        else if (m_service->profileRequired() || !m_service->linked())
            view = QStringLiteral("profile");
        else if (m_service->setupRequired())
            view = QStringLiteral("setup");
        else
            view = QStringLiteral("main");
    }
    // The wizard keeps its own state while setup is still required.
    if (view == QLatin1String("setup") && m_view == view && m_body)
        return;
    // Counts real builds only: the early return for a running wizard neither raises the number nor
    // emits rebuilt().
    ++m_builds;
    // The rebuild may have been set off by a button inside this very body, so deleting it at once
    // could destroy a widget whose click is still being handled. It is hidden now, to leave room
    // for the new body, and deleted when control is back in the event loop.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_view = view;
    QWidget* body = nullptr;
    if (view == QLatin1String("sign-in"))
        body = prompt(Prompt::signIn);
    else if (view == QLatin1String("profile"))
        body = prompt(Prompt::profile);
    else if (view == QLatin1String("link-retry"))
        body = prompt(Prompt::linkRetry);
    else if (view == QLatin1String("setup")) {
        // The wizard receives a callable instead of the host itself. With no openBusiness set it
        // finishes at once, and after the wait it touches nothing of the page.
        OnlineMenuSetupWizard::BusinessAction business = [this](QWidget* from) -> QCoro::Task<> {
            if (!m_host.openBusiness)
                co_return;
            auto opening = m_host.openBusiness(from);
            co_await std::move(opening);
        };
        body = new OnlineMenuSetupWizard(*m_l10n, m_state, m_store, *m_service, std::move(business), this);
    } else if (view == QLatin1String("main"))
        body = mainPanel();
    else
        body = new QWidget(this);
    // Stored, placed and shown before rebuilt() is emitted, so whoever receives the signal finds
    // the new body in place.
    m_body = body;
    m_layout->addWidget(body);
    body->show();
    Q_EMIT rebuilt();
}

// Builds the same centred card for all three prompts; kind changes only the icon, the texts, the
// object names and the action. It reads m_service without a test, so it may be called only when
// rebuild() has found a service.
QWidget* OnlineMenuScreen::prompt(Prompt kind)
{
    const bool signIn = kind == Prompt::signIn;
    const bool retry = kind == Prompt::linkRetry;
    auto* page = new QWidget(this);
    page->setObjectName(signIn  ? QStringLiteral("online-menu-sign-in-prompt")
                        : retry ? QStringLiteral("online-menu-link-retry-prompt")
                                : QStringLiteral("online-menu-profile-prompt"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("online-menu-prompt-card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMaximumWidth(560);
    card->setStyleSheet(QStringLiteral("#online-menu-prompt-card { background: white; border: 1px solid %1; border-radius: 18px; }")
                            .arg(theme::border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 28);
    column->setSpacing(14);
    const MaterialIcon icon = signIn ? MaterialIcon::login : retry ? MaterialIcon::cloudOff : MaterialIcon::storefront;
    column->addWidget(new IconLabel(icon, 56, theme::primary, card), 0, Qt::AlignHCenter);
    auto* title = makeOnlinePlainLabel(signIn  ? m_l10n->onlinePromptSignInTitle()
                                       : retry ? m_l10n->onlinePromptRetryTitle()
                                               : m_l10n->onlinePromptProfileTitle(),
                                       QStringLiteral("online-menu-prompt-title"), card);
    title->setProperty(textRole::property, textRole::title);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    // The retry prompt shows the service's own status text, so it tells what happened to the link.
    // The other two have fixed texts.
    auto* text = makeOnlinePlainLabel(signIn  ? m_l10n->onlinePromptSignInText()
                                      : retry ? m_service->status()
                                              : m_l10n->onlinePromptProfileText(),
                                      QStringLiteral("online-menu-prompt-text"), card);
    text->setAlignment(Qt::AlignHCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
    column->addWidget(text);
    column->addSpacing(6);
    auto* button = menuButton(signIn  ? m_l10n->onlinePromptSignInAction()
                              : retry ? m_l10n->uiTentarNovamente()
                                      : m_l10n->onlinePromptOpenBusiness(),
                              variant::filled,
                              signIn  ? QStringLiteral("online-menu-sign-in")
                              : retry ? QStringLiteral("online-menu-link-retry")
                                      : QStringLiteral("online-menu-open-business"),
                              card);
    button->setMinimumHeight(42);
    // Only the retry button is locked while the service is busy: retry and busy both true give
    // disabled, while sign-in stays enabled in the same state. The end of the busy state changes
    // the fingerprint, and the rebuild enables the button again.
    button->setEnabled(!(retry && m_service->busy()));
    column->addWidget(button);
    // kind is captured by value, as the click comes long after prompt() has returned. The call to
    // the sign-in method needs its explicit this->, because the local bool signIn hides the
    // method's name.
    connect(button, &QPushButton::clicked, this, [this, kind] {
        if (kind == Prompt::linkRetry)
            startDetached(linkAgain(), "[OnlineMenu] link again");
        else
            startDetached(kind == Prompt::signIn ? this->signIn() : openBusiness(), "[OnlineMenu] prompt");
    });
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(card, 1);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    return page;
}

// Draws one snapshot of the service: busy, published and the texts are read once and do not follow
// later changes, which arrive through a new build. Requires a linked service, which rebuild()
// guarantees by choosing this view last.
QWidget* OnlineMenuScreen::mainPanel()
{
    const bool busy = m_service->busy();
    const std::optional<Json>& store = m_service->store();
    const auto published = [&store] {
        // Counts as published only if the store is an object whose "published" is the boolean
        // true. No store, a missing key, null, the number 1 or the text "true" all give false. The
        // intro, the unpublish row and the banner follow this one value.
        if (!store || !store->is_object())
            return false;
        const auto found = store->find("published");
        return found != store->end() && found->is_boolean() && found->get<bool>();
    }();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("online-menu-main"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget(scroll);
    canvas->setObjectName(QStringLiteral("online-menu-canvas"));
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(700);
    auto* list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);
    // The column takes the width up to its maximum of 700 and the two stretches share the rest. In
    // a canvas 1000 wide, the margins leave 952, the column takes 700 and about 126 remain on each
    // side.
    centre->addStretch();
    centre->addWidget(column, 100);
    centre->addStretch();

    // 1. Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    auto* tile = new QFrame(column);
    tile->setObjectName(QStringLiteral("online-menu-header-tile"));
    tile->setFixedSize(52, 52);
    tile->setStyleSheet(QStringLiteral("#online-menu-header-tile { background: %1; border-radius: 14px; }").arg(theme::primary.name()));
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new IconLabel(MaterialIcon::storefront, 28, Qt::white, tile), 0, Qt::AlignCenter);
    header->addWidget(tile);
    // The key is tested before it is read, because operator[] on a constant JSON object must not
    // be given a missing key. A name that yields no text falls back to the general store name.
    std::optional<QString> name;
    if (store && store->is_object() && store->contains("name"))
        name = online::onlineTextOf((*store)["name"]);
    auto* title = makeOnlinePlainLabel(name.value_or(m_l10n->onlineMenuStoreFallbackName()), QStringLiteral("online-menu-header-name"), column);
    title->setProperty(textRole::property, textRole::headline);
    header->addWidget(title, 1);
    list->addLayout(header);

    // 2. Intro.
    auto* intro = makeOnlinePlainLabel(
        published ? m_l10n->onlineMenuIntroPublished() : m_l10n->onlineMenuIntroUnpublished(),
        QStringLiteral("online-menu-intro"), column);
    intro->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::mutedText.name()));
    list->addWidget(intro);

    // 3. Link row.
    auto* linkRow = new QFrame(column);
    linkRow->setObjectName(QStringLiteral("online-menu-link-row"));
    linkRow->setStyleSheet(QStringLiteral("#online-menu-link-row { background: white; border: 1px solid %1; border-radius: 12px; }")
                               .arg(theme::border.name()));
    auto* linkLayout = new QHBoxLayout(linkRow);
    linkLayout->setContentsMargins(14, 8, 10, 8);
    linkLayout->setSpacing(10);
    linkLayout->addWidget(new IconLabel(MaterialIcon::link, 20, theme::primary, linkRow));
    // Without a public address the row stays with an empty label. The copy button stays enabled,
    // and copyLink() does the test.
    auto* url = new ElidedLabel(m_service->publicUrl().value_or(QString()), linkRow);
    url->setObjectName(QStringLiteral("online-menu-url"));
    url->setTextFormat(Qt::PlainText);
    url->setStyleSheet(QStringLiteral("border: none; font-size: 14px;"));
    linkLayout->addWidget(url, 1);
    auto* copy = menuButton(m_l10n->copy(), variant::outlined, QStringLiteral("online-menu-copy"), linkRow);
    copy->setIcon(makeIcon(MaterialIcon::contentCopy, theme::primary, 18));
    linkLayout->addWidget(copy);
    connect(copy, &QPushButton::clicked, this, [this] { copyLink(); });
    list->addWidget(linkRow);

    // 4 to 7. The tiles.
    const auto addTile = [&](MaterialIcon icon, const QString& heading, const QString& sub, bool primary, const QString& objectName,
                             bool disableWhileBusy, std::function<void()> action) {
        auto* t = new OnlineActionTile(icon, heading, sub, primary, column);
        t->setObjectName(objectName);
        // A tile is disabled only when it asks for that and the service is busy. Opening the menu
        // passes false and stays usable during an upload; the other three pass true, so their
        // flows cannot be started from here meanwhile.
        t->setEnabled(!(disableWhileBusy && busy));
        connect(t, &QPushButton::clicked, this, std::move(action));
        list->addWidget(t);
    };
    addTile(MaterialIcon::openInNew, m_l10n->onlineMenuOpen(), m_l10n->onlineMenuOpenSubtitle(), true,
            QStringLiteral("online-menu-open"), false, [this] { openLink(); });
    addTile(MaterialIcon::edit, m_l10n->onlineMenuChangeLink(), m_l10n->onlineMenuChangeLinkSubtitle(),
            false, QStringLiteral("online-menu-change-link"), true,
            [this] { startDetached(changeLinkFlow(), "[OnlineMenu] link"); });
    addTile(MaterialIcon::tune, m_l10n->onlineMenuOrdersSettings(), m_l10n->onlineMenuOrdersSettingsSubtitle(), false,
            QStringLiteral("online-menu-orders-settings"), true,
            [this] { startDetached(openOrdersSettings(), "[OnlineMenu] orders settings"); });
    addTile(MaterialIcon::cloudUpload, m_l10n->onlineMenuPublish(), m_l10n->onlineMenuPublishSubtitle(),
            false, QStringLiteral("online-menu-publish"), true, [this] { startDetached(publishFlow(), "[OnlineMenu] publish"); });

    // 8. Unpublish.
    if (published) {
        // A button with its own layout inside, so that the whole row with icon and two lines of
        // text is one target for mouse and keyboard.
        auto* row = new QPushButton(column);
        row->setObjectName(QStringLiteral("online-menu-unpublish"));
        row->setCursor(Qt::PointingHandCursor);
        row->setEnabled(!busy);
        row->setMinimumHeight(58);
        row->setStyleSheet(QStringLiteral("#online-menu-unpublish { background: transparent; border: none; text-align: left; min-height: 58px; }"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(16, 6, 16, 6);
        rowLayout->setSpacing(14);
        auto* icon = new IconLabel(MaterialIcon::deleteOutline, 22, theme::error, row);
        // The icon and both labels lie on top of the button. Letting mouse events pass through
        // them leaves press, release and hover to the button beneath.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(icon);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* head = new QLabel(m_l10n->onlineMenuUnpublish(), row);
        head->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(theme::error.name()));
        head->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* sub = new QLabel(m_l10n->onlineMenuUnpublishSubtitle(), row);
        sub->setWordWrap(true);
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(head);
        texts->addWidget(sub);
        rowLayout->addLayout(texts, 1);
        connect(row, &QPushButton::clicked, this, [this] { startDetached(unpublishFlow(), "[OnlineMenu] unpublish"); });
        list->addWidget(row);
    }

    // 9. Progress.
    if (busy) {
        auto* bar = new QProgressBar(column);
        bar->setObjectName(QStringLiteral("online-menu-progress"));
        // An equal minimum and maximum of 0 makes Qt show a moving bar without a percentage, as no
        // progress figure is read from the service.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        list->addWidget(bar);
    }

    // 10. Status banner.
    auto* banner = new QFrame(column);
    banner->setObjectName(QStringLiteral("online-menu-status"));
    banner->setAccessibleName(published ? m_l10n->onlineMenuPublished() : m_l10n->onlineMenuNotPublished());
    banner->setStyleSheet(QStringLiteral("#online-menu-status { background: #F1F3F4; border: none; border-radius: 12px; }"));
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(14, 12, 14, 12);
    bannerLayout->setSpacing(12);
    bannerLayout->addWidget(new IconLabel(published ? MaterialIcon::checkCircle : MaterialIcon::info, 24,
                                          published ? QColor(0x2E, 0x7D, 0x32) : theme::mutedText, banner),
                            0, Qt::AlignTop);
    auto* bannerTexts = new QVBoxLayout();
    bannerTexts->setSpacing(2);
    auto* state = makeOnlinePlainLabel(published ? m_l10n->onlineMenuPublished() : m_l10n->onlineMenuNotPublished(),
                                       QStringLiteral("online-menu-status-title"), banner);
    state->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto* status = makeOnlinePlainLabel(m_service->status(), QStringLiteral("online-menu-status-text"), banner);
    status->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
    bannerTexts->addWidget(state);
    bannerTexts->addWidget(status);
    bannerLayout->addLayout(bannerTexts, 1);
    list->addWidget(banner);

    // The link got no answer: its own retry, beside the message that says so.
    if (m_service->linkRetryOffered()) {
        // An unlinked device with a retry on offer gets the full prompt instead of this panel, so
        // this button serves the case where the device is linked and a retry is offered all the
        // same.
        auto* again = menuButton(m_l10n->onlineMenuRetryLink(), variant::text, QStringLiteral("online-menu-link-retry"), column);
        again->setEnabled(!busy);
        connect(again, &QPushButton::clicked, this, [this] { startDetached(linkAgain(), "[OnlineMenu] link again"); });
        list->addWidget(again, 0, Qt::AlignLeft);
    }

    // 11. The copy waiting to be sent.
    if (m_service->pending()) {
        auto* row = new QHBoxLayout();
        auto* retry = menuButton(m_l10n->onlineMenuRetryUpload(), variant::text, QStringLiteral("online-menu-retry"), column);
        auto* discard = menuButton(m_l10n->onlineMenuDiscardPending(), variant::text, QStringLiteral("online-menu-discard"), column);
        retry->setEnabled(!busy);
        discard->setEnabled(!busy);
        row->addWidget(retry, 1);
        row->addWidget(discard, 1);
        // The retry needs only the service, so the pointer is captured in place of the page and
        // the upload does not depend on the page staying open. It starts without a question,
        // whereas discarding goes through a confirmation.
        online::OnlineMenuService* service = m_service;
        connect(retry, &QPushButton::clicked, this, [service] {
            startDetached([](online::OnlineMenuService* s) -> QCoro::Task<> {
                auto retrying = s->retryPending();
                co_await std::move(retrying);
            }(service), "[OnlineMenu] retry");
        });
        connect(discard, &QPushButton::clicked, this, [this] { startDetached(discardFlow(), "[OnlineMenu] discard"); });
        list->addLayout(row);
    }
    list->addStretch();
    scroll->setWidget(canvas);
    return scroll;
}

// Waits for the host's account page, then asks the service to link. The outcome of that page is
// not examined here; with no page set by the host, linking is tried directly.
QCoro::Task<> OnlineMenuScreen::signIn()
{
    QPointer<OnlineMenuScreen> self(this);
    if (m_host.openCompanyAccount) {
        auto opening = m_host.openCompanyAccount(this);
        co_await std::move(opening);
    }
    // The page may have been closed while the account page was open, so self is tested before
    // m_service is read.
    if (!self || !m_service)
        co_return;
    auto linking = m_service->openAccount();
    co_await std::move(linking);
}

// Needs no QPointer: the service is read before the wait and nothing of the page is used after it.
QCoro::Task<> OnlineMenuScreen::linkAgain()
{
    if (!m_service)
        co_return;
    auto linking = m_service->openAccount();
    co_await std::move(linking);
}

// Lets the user edit the business data, then has the service take over the profile from the
// preferences. This happens each time the host's page ends, whether or not anything was edited.
QCoro::Task<> OnlineMenuScreen::openBusiness()
{
    QPointer<OnlineMenuScreen> self(this);
    if (m_host.openBusiness) {
        auto opening = m_host.openBusiness(this);
        co_await std::move(opening);
    }
    if (!self || !m_service)
        co_return;
    auto syncing = m_service->syncBusinessProfileFromPreferences();
    co_await std::move(syncing);
}

QCoro::Task<> OnlineMenuScreen::publishFlow()
{
    QPointer<OnlineMenuScreen> self(this);
    auto asking = askToConfirm(this, m_l10n->onlineMenuPublishTitle(), m_l10n->onlineMenuPublishMessage(), m_l10n->back(), m_l10n->confirm());
    const bool yes = co_await std::move(asking);
    // A "no", a closed page or a missing service all end the flow before anything is sent. The
    // other confirmed flows use the same test.
    if (!self || !yes || !m_service)
        co_return;
    std::exception_ptr error;
    try {
        // The catalogue is gathered after the confirmation, so it holds the categories and
        // products of that moment. Building it stands inside the try as well, so an error in the
        // data is reported like a failed upload.
        online::OnlinePublicationInput input = online::onlinePublicationInput(m_state.categories(), m_state.products());
        auto publishing = m_service->publish(std::move(input.catalog), std::move(input.images));
        co_await std::move(publishing);
    } catch (...) {
        error = std::current_exception();
    }
    // The error is dropped when the page is gone, as there is no widget left to show it on.
    // Success gives no message here.
    if (error && self)
        showSnackbar(this, SnackbarRequest(menuErrorText(*m_l10n, error)));
}

// Asks first and calls the service only on a yes. The page does not change its own published
// state; the panel follows when the service reports a new store.
QCoro::Task<> OnlineMenuScreen::unpublishFlow()
{
    QPointer<OnlineMenuScreen> self(this);
    auto asking = askToConfirm(this, m_l10n->onlineMenuUnpublishTitle(), m_l10n->onlineMenuUnpublishMessage(), m_l10n->back(),
                               m_l10n->confirm());
    const bool yes = co_await std::move(asking);
    if (!self || !yes || !m_service)
        co_return;
    auto withdrawing = m_service->unpublish();
    co_await std::move(withdrawing);
}

// Asks first, because the copy waiting to be sent is given up by this step, while the retry button
// beside it keeps it.
QCoro::Task<> OnlineMenuScreen::discardFlow()
{
    QPointer<OnlineMenuScreen> self(this);
    auto asking = askToConfirm(this, m_l10n->onlineMenuDiscardTitle(), m_l10n->onlineMenuDiscardMessage(), m_l10n->back(), m_l10n->confirm());
    const bool yes = co_await std::move(asking);
    if (!self || !yes || !m_service)
        co_return;
    auto discarding = m_service->discardPending();
    co_await std::move(discarding);
}

// Opens the link dialog with the store's present slug and waits for it to finish. Gives the
// checked slug, or nothing if the dialog was cancelled or destroyed. m_service must be set, which
// changeLinkFlow() tests before calling.
QCoro::Task<std::optional<QString>> OnlineMenuScreen::askForSlug()
{
    QString current;
    if (const auto& store = m_service->store(); store && store->is_object() && store->contains("slug"))
        current = online::onlineTextOf((*store)["slug"]).value_or(QString());
    // The dialog deletes itself on closing, hence the QPointer: a plain pointer could not tell
    // after the wait whether it still exists.
    QPointer<OnlineLinkDialog> dialog = new OnlineLinkDialog(*m_l10n, *m_service, current, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and keeps the event loop running; the result comes from awaiting the
    // finish below.
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    // slug() returns a reference into the dialog, so the text is copied while the dialog is still
    // there.
    QString slug = dialog->slug();
    co_return slug;
}

// Runs in three steps: a checked slug from the dialog, a confirmation showing the full new
// address, then the change itself. Stopping at either of the first two leaves the present link as
// it was.
QCoro::Task<> OnlineMenuScreen::changeLinkFlow()
{
    QPointer<OnlineMenuScreen> self(this);
    if (!m_service)
        co_return;
    auto asking = askForSlug();
    const std::optional<QString> slug = co_await std::move(asking);
    if (!slug || !self)
        co_return;
    auto confirming = askToConfirm(this, m_l10n->onlineMenuNewLinkTitle(), m_l10n->onlineMenuNewLinkMessage(m_service->urlForSlug(*slug)),
                                   m_l10n->back(), m_l10n->confirm());
    const bool yes = co_await std::move(confirming);
    if (!self || !yes || !m_service)
        co_return;
    // Stays false if the service reports no change or throws. With false and no error the flow
    // ends silently, so the success message appears only for a real change.
    bool changed = false;
    std::exception_ptr error;
    try {
        // The dialog's check is older than this call, with the confirmation in between, so the
        // change can still fail although the name was free. Such an error is shown like one from
        // publishing.
        auto changing = m_service->changePublicLink(*slug);
        changed = co_await std::move(changing);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        showSnackbar(this, SnackbarRequest(menuErrorText(*m_l10n, error)));
    else if (changed)
        showSnackbar(this, SnackbarRequest(m_l10n->onlineMenuLinkUpdated(), std::nullopt, {}, 4000));
}

QCoro::Task<> OnlineMenuScreen::openOrdersSettings()
{
    // Tested before the screen is created: it is made without a parent and relies on being handed
    // to the host's pushPage.
    if (!m_host.pushPage)
        co_return;
    auto pushing = m_host.pushPage(this, m_l10n->onlineMenuOrdersSettings(), new OnlineOrdersScreen(m_state, m_store));
    co_await std::move(pushing);
}

void OnlineMenuScreen::copyLink()
{
    if (!m_service)
        return;
    const auto url = m_service->publicUrl();
    // With no address the clipboard keeps its content and no message claims that something was
    // copied.
    if (!url)
        return;
    QGuiApplication::clipboard()->setText(*url);
    showSnackbar(this, SnackbarRequest(m_l10n->onlineMenuLinkCopied(), std::nullopt, {}, 4000));
}

void OnlineMenuScreen::openLink()
{
    if (!m_service)
        return;
    // Both tests must pass. If the configured base itself began with plain http, an address could
    // match it and still be refused by the second test; nothing is opened then and no message
    // appears.
    const auto url = m_service->publicUrl();
    // Only the configured public address with the store's slug, and only over https.
    if (!url || !url->startsWith(m_service->config().publicMenuBaseUrl) || !url->startsWith(QLatin1String("https://")))
        return;
    // The shared pointer and the address are copied into the coroutine, so the launcher stays
    // alive until the launch has ended, even if the page is closed before that.
    auto launcher = cloud::UrlLauncher::instance();
    startDetached([](std::shared_ptr<cloud::UrlLauncher> l, QString address) -> QCoro::Task<> {
        auto launching = l->launch(address);
        co_await std::move(launching);
    }(launcher, *url), "[OnlineMenu] open link");
}

} // namespace mesavo::ui
