/*
 * Guides the user through the first setup of the online store, one step at a time, and ends by
 * publishing the menu. The form object holds the answers: render builds a whole page from it for
 * the current step, the fields write back into it, and a change that alters which fields exist
 * asks for a fresh page. Address name lookups, address validation, profile sync and publishing run
 * as coroutines that can outlive the widget, so they hold a QPointer and test it after waiting
 * before they touch members. A draft of the form is kept in the preference store until publishing
 * completes. The service's busy state also feeds in through a listener, which switches the publish
 * button without building the page again.
 */
#include "online/online_menu_setup_wizard.h"

#include "kit/card.h"
#include "online/online_order_cards.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "online/online_menu_exception.h"
#include "online/online_menu_service.h"
#include "online/online_page_parts.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

using Json = nlohmann::ordered_json;

const QColor kWizardGreen(0x2E, 0x7D, 0x32);

QLabel* wizardLabel(const QString& text, const QString& style, QWidget* parent, const QString& name = QString())
{
    auto* label = makeOnlinePlainLabel(text, name, parent);
    label->setStyleSheet(style);
    return label;
}

QPushButton* wizardButton(const QString& text, const char* kind, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty(variant::property, kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLineEdit* wizardField(const QString& text, const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setMinimumHeight(38);
    return field;
}

// Puts a small caption above a field. Callers create the field under the step widget, so it is
// moved into the new box here; from then on the box owns it and the pair can be placed as one
// item.
QWidget* wizardLabelled(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(wizardLabel(caption, QStringLiteral("font-size: 12px; font-weight: 600;"), box));
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// The store's logo when it is a data URL of an image that decodes within the reader's limits.
QPixmap wizardLogo(const Json& profile)
{
    // An absent or non-string logo gives a null pixmap, as do the later refusals; businessStep
    // takes that as the sign to show the storefront icon.
    const auto found = profile.find("logoData");
    if (found == profile.end() || !found->is_string())
        return {};
    const QString text = QString::fromStdString(found->get<std::string>());
    if (!text.startsWith(QLatin1String("data:image/")))
        return {};
    // The payload is what follows the last comma: "data:image/png;base64,QUJD" yields "QUJD".
    // Without a comma lastIndexOf gives -1, so mid starts at 0 and takes the whole text, whose
    // colon is not a Base64 character and makes the strict decoding fail.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(text.lastIndexOf(QChar(u',')) + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    // The buffer only points at this array, so the array has to stay alive until the reader has
    // finished.
    QByteArray bytes = *decoded;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Decodes straight to 84 by 84, twice the 42 pixel side of the label in businessStep, so the
    // picture stays sharp on a display scaled to 200 percent.
    reader.setScaledSize(QSize(84, 84));
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

// Restores the draft before the first render, because the page is built from the form. The
// language, state, store and service are passed by reference and used for as long as the wizard
// lives, so they must outlive it.
OnlineMenuSetupWizard::OnlineMenuSetupWizard(const AppLocalizations& l10n, AppState& state, PreferenceStore& store,
                                             online::OnlineMenuService& service, BusinessAction business, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_state(state), m_store(store), m_service(service), m_business(std::move(business))
{
    setObjectName(QStringLiteral("online-setup-wizard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Single shot, and started again on each edit of the address name: typing "caf" and then
    // "cafe" within 450 ms leads to one lookup, 450 ms after the last key.
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(450);
    connect(m_debounce, &QTimer::timeout, this, [this] { startDetached(checkSlug(), "[OnlineSetup] slug"); });
    // "Confirmar e publicar" waits while the service runs another request, which it would refuse.
    m_serviceBusy = m_service.busy();
    // The listener stays registered with the service, so it holds a guarded pointer. It compares
    // the busy flag with the last one seen and returns early on notifications about other things.
    QPointer<OnlineMenuSetupWizard> self(this);
    m_serviceListener = m_service.addListener([self] {
        if (!self || self->m_serviceBusy == self->m_service.busy())
            return;
        self->m_serviceBusy = self->m_service.busy();
        // Changes only the existing button rather than building the page again, so a busy change
        // elsewhere does not disturb the step on screen. The wizard's own publishing keeps the
        // button off even when the service turns idle.
        if (self->m_publishButton)
            self->m_publishButton->setEnabled(!self->m_publishing && !self->m_serviceBusy);
    });

    // Without a key there is no draft to read, and restore gets an empty optional together with
    // the service's store data.
    const auto key = online::OnlineSetupForm::draftKey(m_service.store());
    m_form.restore(key ? m_store.getString(*key) : std::nullopt, m_service.store());
    render();
    // A name already in the form is looked up at once, without the typing pause. The page exists
    // by now, so the checking state can be shown before the answer arrives.
    if (m_form.slug.size() >= 3) {
        m_slugChecking = true;
        showSlugState();
        startDetached(checkSlug(), "[OnlineSetup] slug");
    }
}

// Takes the listener out of the service, which would otherwise go on calling it for a wizard that
// no longer exists.
OnlineMenuSetupWizard::~OnlineMenuSetupWizard()
{
    m_debounce->stop();
    m_service.removeListener(m_serviceListener);
}

// Runs on each edit of the address name and when next leaves a valid step, so changes made in the
// other steps reach the preference store only on moving forward. Without a draft key nothing is
// written.
void OnlineMenuSetupWizard::saveDraft()
{
    if (const auto key = online::OnlineSetupForm::draftKey(m_service.store()))
        m_store.setString(*key, m_form.draftText());
}

// Puts render off until control is back in the event loop, so the signal handler that asked for it
// finishes before its page is replaced. Handlers must therefore change the form first; the new
// page reads it later.
void OnlineMenuSetupWizard::redraw()
{
    QPointer<OnlineMenuSetupWizard> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->render();
    });
}

// Builds the page anew from the form and the status members, replacing the old one. Anything held
// only in a widget, such as focus, cursor or scroll position, is lost, which is why typing in a
// field updates the form without coming here.
void OnlineMenuSetupWizard::render()
{
    if (m_body) {
        // Hidden at once so that the old and new page are never laid out together, but deleted
        // later: next and finish can call render from inside the click of a button that sits on
        // this very body.
        m_body->hide();
        m_body->deleteLater();
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("online-wizard-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget(scroll);
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* card = new QFrame(canvas);
    card->setObjectName(QStringLiteral("online-wizard-card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMaximumWidth(760);
    card->setStyleSheet(QStringLiteral("#online-wizard-card { background: white; border: 1px solid %1; border-radius: 18px; }")
                            .arg(theme::border.name()));
    // The card has stretch 100 against 0 on both sides, so it takes the available width up to its
    // maximum of 760; beyond that the two spacers share the rest and keep it centred.
    centre->addStretch();
    centre->addWidget(card, 100, Qt::AlignTop);
    centre->addStretch();
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 26, 28, 22);
    column->setSpacing(12);
    auto* title = wizardLabel(m_l10n.onlineSetupTitle(), QStringLiteral("font-size: 22px; font-weight: 700; border: none;"), card);
    column->addWidget(title);
    column->addWidget(wizardLabel(m_l10n.onlineSetupStep(m_form.step + 1, online::OnlineSetupForm::kSteps),
                                  QStringLiteral("color: %1; border: none;").arg(theme::mutedText.name()), card,
                                  QStringLiteral("online-wizard-step")));
    auto* progress = new QProgressBar(card);
    progress->setObjectName(QStringLiteral("online-wizard-progress"));
    progress->setRange(0, 5);
    // The form counts steps from 0 and the bar from 1, so step 2 fills three of the five parts.
    progress->setValue(m_form.step + 1);
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    column->addWidget(progress);
    column->addSpacing(6);
    column->addWidget(stepWidget(card));
    if (m_message) {
        column->addWidget(wizardLabel(*m_message, QStringLiteral("color: %1; font-weight: 600; border: none;")
                                                      .arg(m_messageGood ? kWizardGreen.name() : theme::error.name()),
                                      card, QStringLiteral("online-wizard-message")));
    }
    auto* buttons = new QHBoxLayout();
    // The first step has nothing before it and gets no back button. During publishing the button
    // is shown but disabled, so the step cannot change under a running request.
    if (m_form.step > 0) {
        auto* back = wizardButton(m_l10n.back(), variant::text, QStringLiteral("online-wizard-back"), card);
        back->setEnabled(!m_publishing);
        connect(back, &QPushButton::clicked, this, [this] {
            // Tested again at click time, because the old button exists until the deferred redraw:
            // a second click before then must not take the step below 0.
            if (m_form.step > 0)
                --m_form.step;
            redraw();
        });
        buttons->addWidget(back);
    }
    buttons->addStretch();
    // The last step turns the main button into the publish button, with its own text, object name
    // and handler. Only there does a busy service disable it; the earlier steps can go on while
    // another request runs.
    const bool last = m_form.step == online::OnlineSetupForm::kSteps - 1;
    auto* main = wizardButton(m_publishing ? m_l10n.onlineSetupPublishing() : last ? m_l10n.onlineSetupConfirmPublish() : m_l10n.continueButton(),
                              variant::filled, last ? QStringLiteral("online-wizard-publish") : QStringLiteral("online-wizard-next"), card);
    main->setMinimumHeight(42);
    main->setEnabled(!m_publishing && !(last && m_serviceBusy));
    if (last)
        m_publishButton = main;
    // The value of last is captured when the page is built, so a click does what the button's text
    // says even if the step has changed since.
    connect(main, &QPushButton::clicked, this, [this, last] {
        startDetached(last ? finish() : next(), "[OnlineSetup] step");
    });
    buttons->addWidget(main);
    column->addLayout(buttons);
    scroll->setWidget(canvas);
    m_body = scroll;
    m_layout->addWidget(scroll);
    scroll->show();
    Q_EMIT rendered();
}

// Chooses the page by the form's step, counted from 0. Values from 4 upwards fall to the review,
// the same page on which the last step publishes.
QWidget* OnlineMenuSetupWizard::stepWidget(QWidget* parent)
{
    switch (m_form.step) {
    case 0:
        return slugStep(parent);
    case 1:
        return businessStep(parent);
    case 2:
        return modesStep(parent);
    case 3:
        return paymentsStep(parent);
    default:
        return reviewStep(parent);
    }
}

// Builds the address name step and stores its icon and line in members, so that showSlugState can
// update them while the user types and the field keeps its focus.
QWidget* OnlineMenuSetupWizard::slugStep(QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(wizardLabel(m_l10n.onlineSetupSlugTitle(), QStringLiteral("font-size: 16px; font-weight: 700;"), step));
    column->addWidget(wizardLabel(m_l10n.onlineSetupSlugText(), QString(), step));
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    // Shows only the host of the public address followed by a slash; a scheme or path in the
    // configured address does not appear here.
    auto* prefix = wizardLabel(QUrl(m_service.config().publicMenuBaseUrl).host() + QStringLiteral("/"),
                               QStringLiteral("color: %1;").arg(theme::mutedText.name()), step, QStringLiteral("online-wizard-slug-prefix"));
    prefix->setWordWrap(false);
    row->addWidget(prefix);
    auto* field = wizardField(m_form.slug, QStringLiteral("online-wizard-slug"), step);
    row->addWidget(field, 1);
    m_slugIcon = new QLabel(step);
    m_slugIcon->setObjectName(QStringLiteral("online-wizard-slug-state"));
    m_slugIcon->setFixedSize(22, 22);
    row->addWidget(m_slugIcon);
    column->addWidget(wizardLabel(m_l10n.onlineAddressName(), QStringLiteral("font-size: 12px; font-weight: 600;"), step));
    column->addLayout(row);
    m_slugLine = wizardLabel(QString(), QString(), step, QStringLiteral("online-wizard-slug-line"));
    column->addWidget(m_slugLine);
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { slugEdited(text); });
    // The name may have been checked on an earlier visit to this step, so the new labels take over
    // the present state instead of starting blank.
    showSlugState();
    return step;
}

// Brings the icon and the line below the field in step with the form. A running lookup comes
// first, then the result for a name of three or more characters; a shorter one such as "ab" has an
// empty state and hides the icon.
void OnlineMenuSetupWizard::showSlugState()
{
    if (m_slugIcon) {
        QString state;
        if (m_slugChecking) {
            state = QStringLiteral("checking");
            m_slugIcon->setPixmap(makeIcon(MaterialIcon::schedule, theme::mutedText, 20).pixmap(20, 20));
        } else if (m_form.slug.size() >= 3) {
            state = m_form.slugAvailable ? QStringLiteral("available") : QStringLiteral("taken");
            m_slugIcon->setPixmap(m_form.slugAvailable ? makeIcon(MaterialIcon::checkCircle, kWizardGreen, 20).pixmap(20, 20)
                                                       : makeIcon(MaterialIcon::errorOutline, theme::error, 20).pixmap(20, 20));
        } else {
            m_slugIcon->clear();
        }
        // Keeps the state as a property on the label, since the pixmap itself does not tell which
        // of the cases is shown.
        m_slugIcon->setProperty("state", state);
        m_slugIcon->setVisible(!state.isEmpty());
    }
    if (m_slugLine) {
        // The line depends only on the availability flag, so during a lookup started by typing it
        // shows the hint, not the address of the previous name.
        if (m_form.slugAvailable) {
            m_slugLine->setText(m_l10n.onlineSetupSlugAvailable(m_service.urlForSlug(online::onlinePublicSlug(m_form.slug))));
            m_slugLine->setStyleSheet(QStringLiteral("color: %1;").arg(kWizardGreen.name()));
        } else {
            m_slugLine->setText(m_l10n.onlineSetupSlugHint());
            m_slugLine->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
        }
    }
}

// Drops the earlier answer as soon as the text changes, so a name that was free is not still shown
// as free while the new one waits for its lookup.
void OnlineMenuSetupWizard::slugEdited(const QString& text)
{
    m_form.slug = text;
    m_debounce->stop();
    m_form.slugAvailable = false;
    // Set before the timer fires, so the icon shows checking during the 450 ms pause as well as
    // during the request.
    m_slugChecking = text.size() >= 3;
    m_debounce->start();
    saveDraft();
    showSlugState();
}

// Asks the service whether the present name is free. It runs from the timer and once from the
// constructor, so several lookups can be under way at the same time.
QCoro::Task<> OnlineMenuSetupWizard::checkSlug()
{
    QPointer<OnlineMenuSetupWizard> self(this);
    // The converted name is what gets asked about and later compared. Its length is tested again
    // because slugEdited measured the raw text, and a result that is too short must also end the
    // checking state set there.
    const QString slug = online::onlinePublicSlug(m_form.slug);
    if (slug.size() < 3) {
        m_slugChecking = false;
        showSlugState();
        co_return;
    }
    online::OnlineMenuService* service = &m_service;
    try {
        auto asking = service->isSlugAvailable(slug);
        const bool available = co_await std::move(asking);
        // The wizard may have been closed during the wait; from here on members are touched only
        // when it still exists.
        if (!self)
            co_return;
        // A newer text started a newer check: this answer is not about it.
        if (online::onlinePublicSlug(m_form.slug) != slug)
            co_return;
        m_form.slugAvailable = available;
        m_slugChecking = false;
    } catch (...) {
        if (!self)
            co_return;
        m_slugChecking = false;
    }
    showSlugState();
}

// Shows the store's profile as the service holds it and, with delivery on, the address that
// deliveries start from. Delivery is chosen in the following step, so a change made there appears
// here on going back.
QWidget* OnlineMenuSetupWizard::businessStep(QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(wizardLabel(m_l10n.onlineSetupBusinessTitle(), QStringLiteral("font-size: 16px; font-weight: 700;"), step));
    // Starts from an empty object, so a store without a usable profile still gives a page, with
    // blank texts and the icon in place of the logo.
    Json profile = Json::object();
    if (const auto& store = m_service.store(); store && store->is_object() && store->contains("profile") && (*store)["profile"].is_object())
        profile = (*store)["profile"];
    // Returns an empty text both for a missing key and for a value that onlineTextOf cannot turn
    // into text, so the labels need no checks of their own.
    const auto text = [&profile](const char* key) {
        const auto found = profile.find(key);
        return found == profile.end() ? QString() : online::onlineTextOf(*found).value_or(QString());
    };
    auto* entry = new QHBoxLayout();
    entry->setSpacing(12);
    const QPixmap logo = wizardLogo(profile);
    if (!logo.isNull()) {
        auto* image = new QLabel(step);
        image->setObjectName(QStringLiteral("online-wizard-logo"));
        image->setFixedSize(42, 42);
        image->setScaledContents(true);
        image->setPixmap(logo);
        entry->addWidget(image, 0, Qt::AlignTop);
    } else {
        auto* icon = new IconLabel(MaterialIcon::storefront, 36, theme::primary, step);
        icon->setObjectName(QStringLiteral("online-wizard-logo-icon"));
        entry->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout();
    texts->addWidget(wizardLabel(text("name"), QStringLiteral("font-weight: 700;"), step, QStringLiteral("online-wizard-profile-name")));
    texts->addWidget(wizardLabel(text("phone") + QStringLiteral("\n") + text("address"), QStringLiteral("color: %1;").arg(theme::mutedText.name()),
                                 step, QStringLiteral("online-wizard-profile-details")));
    entry->addLayout(texts, 1);
    column->addLayout(entry);
    auto* edit = wizardButton(m_l10n.onlineSetupEditBusiness(), variant::text, QStringLiteral("online-wizard-edit-business"), step);
    edit->setIcon(makeIcon(MaterialIcon::edit, theme::primary, 18));
    connect(edit, &QPushButton::clicked, this, [this] { startDetached(editBusiness(), "[OnlineSetup] business"); });
    column->addWidget(edit, 0, Qt::AlignLeft);
    if (m_form.delivery) {
        column->addWidget(wizardLabel(m_l10n.onlineSetupRouteOrigin(), QStringLiteral("font-weight: 600;"), step));
        auto* row = new QHBoxLayout();
        auto* field = wizardField(m_form.address, QStringLiteral("online-wizard-address"), step);
        // The field, error label and status line are kept in members; the edit handler below uses
        // the two labels to update them in place.
        m_addressField = field;
        row->addWidget(field, 1);
        auto* check = new QToolButton(step);
        check->setObjectName(QStringLiteral("online-wizard-validate-address"));
        check->setToolTip(m_l10n.onlineSetupValidateAddress());
        check->setIcon(makeIcon(MaterialIcon::locationSearching, theme::primary, 20));
        check->setEnabled(!m_addressValidating);
        row->addWidget(check);
        column->addLayout(row);
        m_addressErrorLabel = wizardLabel(m_addressError.value_or(QString()), QStringLiteral("color: %1; font-size: 12px;").arg(theme::error.name()),
                                          step, QStringLiteral("online-wizard-address-error"));
        m_addressErrorLabel->setVisible(m_addressError.has_value());
        column->addWidget(m_addressErrorLabel);
        m_addressLine = wizardLabel(m_form.validatedAddress ? m_l10n.onlineSetupAddressValidated() : m_l10n.onlineSetupAddressToValidate(),
                                    QStringLiteral("color: %1;").arg(m_form.validatedAddress ? kWizardGreen.name() : theme::mutedText.name()),
                                    step, QStringLiteral("online-wizard-address-line"));
        column->addWidget(m_addressLine);
        // An edit makes the earlier validation worthless, since that was about another address, so
        // the result and any error are cleared together. The labels are changed directly because a
        // redraw would replace the field being typed in.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_form.address = text;
            m_form.validatedAddress.reset();
            m_addressError.reset();
            if (m_addressErrorLabel)
                m_addressErrorLabel->hide();
            if (m_addressLine) {
                m_addressLine->setText(m_l10n.onlineSetupAddressToValidate());
                m_addressLine->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
            }
        });
        connect(check, &QToolButton::clicked, this, [this] {
            // The guarded pointer is a parameter, not a capture: a coroutine copies its parameters
            // into its own frame, while captures live in the lambda object, which is gone once
            // this statement ends and the coroutine may still be waiting.
            startDetached([](QPointer<OnlineMenuSetupWizard> w) -> QCoro::Task<> {
                auto validating = w->validateAddress();
                co_await std::move(validating);
                if (w)
                    w->redraw();
            }(this), "[OnlineSetup] address");
        });
    }
    return step;
}

// Has the service check the typed address and tells whether it was accepted. It only changes
// state; the caller must draw the page to show the outcome. A refusal by the service becomes an
// error text and false, while other exceptions go on to the caller.
QCoro::Task<bool> OnlineMenuSetupWizard::validateAddress()
{
    // Pickup alone needs no starting address, so the step passes without a request.
    if (!m_form.delivery)
        co_return true;
    QPointer<OnlineMenuSetupWizard> self(this);
    m_addressValidating = true;
    m_addressError.reset();
    online::OnlineMenuService* service = &m_service;
    bool accepted = false;
    // Holds an unexpected exception until the validating flag is cleared below, so that this way
    // out does not leave the check button disabled.
    std::exception_ptr other;
    try {
        auto asking = service->validateDeliveryAddress(m_form.address);
        Json answer = co_await std::move(asking);
        if (self) {
            // The whole answer is kept, and its mere presence is what businessStep reads as
            // validated.
            m_form.validatedAddress = answer;
            // Without an "address" text the typed one stays.
            if (answer.is_object() && answer.contains("address") && answer["address"].is_string())
                m_form.address = QString::fromStdString(answer["address"].get<std::string>());
            accepted = true;
        }
    } catch (const online::OnlineMenuException& failure) {
        if (self) {
            // An unavailable map service gets its own text, because the address may be correct;
            // other refusals by the service are shown as an address that was not found.
            m_addressError = failure.code() == QStringLiteral("DELIVERY_MAP_UNAVAILABLE")
                                 ? m_l10n.onlineSetupAddressUnavailable()
                                 : m_l10n.onlineAddressNotFound();
        }
    } catch (...) {
        other = std::current_exception();
    }
    if (self)
        m_addressValidating = false;
    if (other)
        std::rethrow_exception(other);
    // Stays false when the wizard was closed during the wait, even if the service accepted the
    // address.
    co_return accepted;
}

// Opens the business page through the callback given to the constructor, waits for it, then syncs
// the profile into the service and takes over its address. The order matters: the profile is read
// from the service's store, so the sync has to come first.
QCoro::Task<> OnlineMenuSetupWizard::editBusiness()
{
    QPointer<OnlineMenuSetupWizard> self(this);
    // The callback may be empty; then only the sync and the refresh take place.
    if (m_business) {
        auto opening = m_business(this);
        co_await std::move(opening);
    }
    if (!self)
        co_return;
    online::OnlineMenuService* service = &m_service;
    auto syncing = service->syncBusinessProfileFromPreferences();
    co_await std::move(syncing);
    if (!self)
        co_return;
    if (const auto& store = m_service.store(); store && store->is_object() && store->contains("profile") && (*store)["profile"].is_object()) {
        const Json& profile = (*store)["profile"];
        // A missing or null address, or one that is not usable as text, leaves the address in the
        // form as it was.
        if (profile.contains("address") && !profile["address"].is_null())
            m_form.address = online::onlineTextOf(profile["address"]).value_or(m_form.address);
    }
    // Dropped even when the address text stayed the same, so the starting point has to be
    // validated again after a visit to the business page.
    m_form.validatedAddress.reset();
    redraw();
}

// Offers pickup and delivery, with the delivery terms below when delivery is on. Switches that add
// or remove fields redraw; plain text fields write to the form as they change and leave the page
// standing.
QWidget* OnlineMenuSetupWizard::modesStep(QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(wizardLabel(m_l10n.onlineSetupModesTitle(), QStringLiteral("font-size: 16px; font-weight: 700;"), step));
    auto* pickup = new QCheckBox(m_l10n.onlineSetupPickupAtStore(), step);
    pickup->setObjectName(QStringLiteral("online-wizard-pickup"));
    pickup->setChecked(m_form.pickup);
    auto* delivery = new QCheckBox(m_l10n.uiEntrega(), step);
    delivery->setObjectName(QStringLiteral("online-wizard-delivery"));
    delivery->setChecked(m_form.delivery);
    column->addWidget(pickup);
    column->addWidget(delivery);
    connect(pickup, &QCheckBox::toggled, this, [this](bool on) { m_form.pickup = on; });
    // Unlike pickup, delivery decides whether the fields below exist, so the page is built again.
    connect(delivery, &QCheckBox::toggled, this, [this](bool on) {
        m_form.delivery = on;
        redraw();
    });
    if (m_form.delivery) {
        column->addWidget(makeDivider(step));
        auto* minutes = wizardField(m_form.minutes, QStringLiteral("online-wizard-minutes"), step);
        connect(minutes, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.minutes = t; });
        column->addWidget(wizardLabelled(m_l10n.onlineSetupDeliveryMinutes(), minutes, step));
        auto* minimum = wizardField(m_form.minimum, QStringLiteral("online-wizard-minimum"), step);
        connect(minimum, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.minimum = t; });
        column->addWidget(wizardLabelled(m_l10n.onlineSetupDeliveryMinimum(onlineCurrencySymbol()), minimum, step));
        auto* segments = new QHBoxLayout();
        segments->setSpacing(0);
        // The two buttons act as one switch, with the filled one showing the present choice.
        // Changing it sets only the flag, so the fixed fee and the bands both keep their values
        // when the user goes back and forth.
        auto* fixed = wizardButton(m_l10n.onlineDeliveryFixedFee(), m_form.routePricing ? variant::outlined : variant::filled,
                                   QStringLiteral("online-wizard-fixed"), step);
        auto* route = wizardButton(m_l10n.onlineSetupByRoute(), m_form.routePricing ? variant::filled : variant::outlined,
                                   QStringLiteral("online-wizard-route"), step);
        segments->addWidget(fixed, 1);
        segments->addWidget(route, 1);
        column->addLayout(segments);
        connect(fixed, &QPushButton::clicked, this, [this] {
            m_form.routePricing = false;
            redraw();
        });
        connect(route, &QPushButton::clicked, this, [this] {
            m_form.routePricing = true;
            redraw();
        });
        if (m_form.routePricing) {
            column->addWidget(wizardLabel(m_l10n.onlineSetupRouteBands(), QStringLiteral("font-weight: 600;"), step));
            // Each row is tied to its band by index, which holds only until the list changes; that
            // is why removing and adding a band both redraw.
            for (qsizetype i = 0; i < m_form.bands.size(); ++i) {
                auto* row = new QHBoxLayout();
                auto* km = wizardField(m_form.bands[i].distance, QStringLiteral("online-wizard-band-km-%1").arg(i), step);
                auto* fee = wizardField(m_form.bands[i].fee, QStringLiteral("online-wizard-band-fee-%1").arg(i), step);
                // The index is tested because a removal shortens the list at once while the old
                // row lives on until the redraw. With three bands, removing one leaves two, and
                // the old field with index 2 must no longer write.
                connect(km, &QLineEdit::textChanged, this, [this, i](const QString& t) {
                    if (i < m_form.bands.size())
                        m_form.bands[i].distance = t;
                });
                connect(fee, &QLineEdit::textChanged, this, [this, i](const QString& t) {
                    if (i < m_form.bands.size())
                        m_form.bands[i].fee = t;
                });
                row->addWidget(wizardLabelled(m_l10n.onlineSetupBandUpToKm(), km, step), 1);
                row->addWidget(wizardLabelled(m_l10n.onlineSetupBandFee(onlineCurrencySymbol()), fee, step), 1);
                auto* remove = new QToolButton(step);
                remove->setObjectName(QStringLiteral("online-wizard-band-remove-%1").arg(i));
                remove->setIcon(makeIcon(MaterialIcon::deleteOutline, theme::mutedText, 20));
            remove->setProperty(variant::property, variant::icon);
                // Route pricing keeps at least one band. The handler tests this again, as two
                // quick clicks can arrive before the page with the disabled button is drawn.
                remove->setEnabled(m_form.bands.size() > 1);
                connect(remove, &QToolButton::clicked, this, [this, i] {
                    if (m_form.bands.size() > 1 && i < m_form.bands.size())
                        m_form.bands.removeAt(i);
                    redraw();
                });
                row->addWidget(remove, 0, Qt::AlignBottom);
                column->addLayout(row);
            }
            auto* add = wizardButton(m_l10n.onlineBandAdd(), variant::text, QStringLiteral("online-wizard-band-add"), step);
            add->setIcon(makeIcon(MaterialIcon::add, theme::primary, 18));
            connect(add, &QPushButton::clicked, this, [this] {
                m_form.bands.append(online::OnlineSetupBand{});
                redraw();
            });
            column->addWidget(add, 0, Qt::AlignLeft);
        } else {
            auto* fee = wizardField(m_form.fee, QStringLiteral("online-wizard-fee"), step);
            connect(fee, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.fee = t; });
            column->addWidget(wizardLabelled(m_l10n.onlineSetupFixedFee(onlineCurrencySymbol()), fee, step));
        }
    }
    return step;
}

// Collects the payment methods, the time zone and the opening hours for seven days, numbered 0 to
// 6 in the order of onlineWeekdayNames. A day can have several periods, or none at all.
QWidget* OnlineMenuSetupWizard::paymentsStep(QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(wizardLabel(m_l10n.onlineSetupPaymentsTitle(), QStringLiteral("font-size: 16px; font-weight: 700;"), step));
    column->addWidget(wizardLabel(m_l10n.onlineSetupPaymentsText(), QString(), step));
    auto* chips = new QHBoxLayout();
    for (const online::OnlineChoiceOption& method : online::onlineSetupPaymentMethods(m_l10n)) {
        auto* chip = wizardButton(method.label, variant::chip, QStringLiteral("online-wizard-payment-") + method.key, step);
        chip->setCheckable(true);
        chip->setChecked(m_form.payments.contains(method.key));
        // Copied for the handler, which runs long after the list of methods from this loop is
        // gone.
        const QString key = method.key;
        connect(chip, &QPushButton::toggled, this, [this, key](bool on) { m_form.setPayment(key, on); });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    auto* zone = new QComboBox(step);
    zone->setObjectName(QStringLiteral("online-wizard-time-zone"));
    zone->setMinimumHeight(38); // as tall as the settings page's drop-down
    for (const online::OnlineChoiceOption& option : online::onlineSetupTimeZones(m_l10n))
        zone->addItem(option.label, option.key);
    // findData gives -1 for a zone that is not in the list; max turns that into 0, so the first
    // entry is shown instead of an empty box.
    zone->setCurrentIndex(std::max(0, zone->findData(m_form.timeZone)));
    connect(zone, &QComboBox::activated, this, [this, zone](int index) { m_form.timeZone = zone->itemData(index).toString(); });
    column->addWidget(wizardLabelled(m_l10n.onlineTimeZone(), zone, step));
    const QStringList names = online::onlineWeekdayNames(m_l10n);
    for (int day = 0; day < 7; ++day) {
        auto* box = new QFrame(step);
        box->setObjectName(QStringLiteral("online-wizard-day-%1").arg(day));
        // The selector names this one frame, so the border is not inherited by the fields and
        // labels inside it.
        box->setStyleSheet(QStringLiteral("#online-wizard-day-%1 { border: 1px solid %2; border-radius: 10px; }").arg(day).arg(theme::border.name()));
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 8, 8, 8);
        boxColumn->addWidget(wizardLabel(names[day], QStringLiteral("font-weight: 700; border: none;"), box));
        // A copy used only for building the rows. The handlers below write to the form's own list,
        // and a day without periods shows just its name and the add button.
        const QList<online::OnlineSetupPeriod> periods = m_form.weeklyHours.value(day);
        for (qsizetype i = 0; i < periods.size(); ++i) {
            auto* row = new QHBoxLayout();
            auto* opens = wizardField(periods[i].opensAt, QStringLiteral("online-wizard-opens-%1-%2").arg(day).arg(i), box);
            opens->setPlaceholderText(QStringLiteral("11:00"));
            auto* closes = wizardField(periods[i].closesAt, QStringLiteral("online-wizard-closes-%1-%2").arg(day).arg(i), box);
            closes->setPlaceholderText(QStringLiteral("23:00"));
            // Looks up the day's list at each edit instead of keeping a reference, and tests the
            // index, because periods can be added or removed after this row was built.
            connect(opens, &QLineEdit::textChanged, this, [this, day, i](const QString& t) {
                auto& l = m_form.weeklyHours[day];
                if (i < l.size())
                    l[i].opensAt = t;
            });
            connect(closes, &QLineEdit::textChanged, this, [this, day, i](const QString& t) {
                auto& l = m_form.weeklyHours[day];
                if (i < l.size())
                    l[i].closesAt = t;
            });
            row->addWidget(wizardLabelled(m_l10n.onlinePeriodOpens(), opens, box), 1);
            row->addWidget(wizardLabelled(m_l10n.onlinePeriodCloses(), closes, box), 1);
            auto* remove = new QToolButton(box);
            remove->setObjectName(QStringLiteral("online-wizard-period-remove-%1-%2").arg(day).arg(i));
            remove->setIcon(makeIcon(MaterialIcon::deleteOutline, theme::mutedText, 20));
            remove->setProperty(variant::property, variant::icon);
            // Here the last period may go too, unlike the last delivery band; the day is then left
            // with an empty list.
            connect(remove, &QToolButton::clicked, this, [this, day, i] {
                auto& l = m_form.weeklyHours[day];
                if (i < l.size())
                    l.removeAt(i);
                redraw();
            });
            row->addWidget(remove, 0, Qt::AlignBottom);
            boxColumn->addLayout(row);
        }
        auto* add = wizardButton(m_l10n.onlinePeriodAdd(), variant::text, QStringLiteral("online-wizard-period-add-%1").arg(day), box);
        add->setIcon(makeIcon(MaterialIcon::add, theme::primary, 18));
        connect(add, &QPushButton::clicked, this, [this, day] {
            m_form.weeklyHours[day].append(online::OnlineSetupPeriod{});
            redraw();
        });
        boxColumn->addWidget(add, 0, Qt::AlignLeft);
        column->addWidget(box);
    }
    return step;
}

// Sums up the form without any fields, so a correction means going back to the step concerned. The
// address line uses the converted name, the same form that checkSlug asks about.
QWidget* OnlineMenuSetupWizard::reviewStep(QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(wizardLabel(m_l10n.onlineSetupReviewTitle(), QStringLiteral("font-size: 16px; font-weight: 700;"), step));
    const auto line = [&](MaterialIcon icon, const QString& text, const QString& name) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        row->addWidget(new IconLabel(icon, 20, theme::primary, step));
        row->addWidget(wizardLabel(text, QString(), step, name), 1);
        column->addLayout(row);
    };
    line(MaterialIcon::link, m_service.urlForSlug(online::onlinePublicSlug(m_form.slug)), QStringLiteral("online-wizard-review-url"));
    // Both ways have a joint text, a single one has its own, and with neither chosen the row stays
    // without text.
    const QString modes = m_form.pickup && m_form.delivery ? m_l10n.onlineSetupPickupAndDelivery()
                          : m_form.pickup                  ? m_l10n.onlinePickup()
                          : m_form.delivery                ? m_l10n.uiEntrega()
                                                           : QString();
    line(MaterialIcon::store, modes, QStringLiteral("online-wizard-review-modes"));
    if (m_form.delivery) {
        line(MaterialIcon::deliveryDining,
             m_form.routePricing ? m_l10n.onlineSetupRouteBandCount(m_form.bands.size())
                                 : m_l10n.onlineSetupFixedFeeReview(onlineCurrencySymbol(), m_form.fee),
             QStringLiteral("online-wizard-review-delivery"));
    }
    QStringList labels;
    // The outer loop runs over the form's choices, so the labels follow the order in which the
    // form holds them; a key without a matching method adds nothing.
    for (const QString& key : m_form.payments)
        for (const online::OnlineChoiceOption& method : online::onlineSetupPaymentMethods(m_l10n))
            if (method.key == key)
                labels << method.label;
    line(MaterialIcon::payments, labels.join(QStringLiteral(", ")), QStringLiteral("online-wizard-review-payments"));
    line(MaterialIcon::schedule, m_l10n.onlineSetupHoursSet(), QStringLiteral("online-wizard-review-hours"));
    column->addWidget(wizardLabel(m_l10n.onlineSetupReviewNote(),
                                  QStringLiteral("color: %1;").arg(theme::mutedText.name()), step));
    return step;
}

// Moves one step forward if the present one is complete. The business step first waits for the
// address check, so the user does not have to press the validate button before going on.
QCoro::Task<> OnlineMenuSetupWizard::next()
{
    QPointer<OnlineMenuSetupWizard> self(this);
    if (m_form.step == 1) {
        bool go = false;
        try {
            // Runs on each forward move from this step, even if the address was validated before.
            // An exception counts as not accepted and keeps the user here.
            auto validating = validateAddress();
            go = co_await std::move(validating);
        } catch (...) {
            go = false;
        }
        if (!self)
            co_return;
        if (!go) {
            // Drawn again so that the error left by validateAddress appears; the general message
            // about missing fields is not set in this case.
            render();
            co_return;
        }
    }
    if (m_form.stepValid()) {
        saveDraft();
        m_message.reset();
        // Limited to the last index, so a further call at the end stays on the review.
        m_form.step = std::min(m_form.step + 1, online::OnlineSetupForm::kSteps - 1);
    } else {
        m_message = m_l10n.onlineSetupFieldsMissing();
        m_messageGood = false;
    }
    render();
}

// Publishes the menu together with the setup answers. The draft is removed only when the run
// completes, so after a failure the answers are still there for another try.
QCoro::Task<> OnlineMenuSetupWizard::finish()
{
    // The publishing flag is set before the first wait, so a second click that arrives before the
    // disabled button is drawn ends here.
    if (!m_form.stepValid() || m_publishing)
        co_return;
    QPointer<OnlineMenuSetupWizard> self(this);
    m_publishing = true;
    m_message.reset();
    // Draws at once, before the catalog is gathered, so that the buttons are disabled and the
    // publishing text is in place when the request starts.
    render();
    online::OnlineMenuService* service = &m_service;
    // Taken as a plain pointer because the draft may have to be removed after the wizard is gone,
    // when m_store can no longer be reached. The preference store itself must outlive the request.
    PreferenceStore* store = &m_store;
    // Worked out before publishing, from the store data as it was when the draft was saved, since
    // the request may change that data or outlast the wizard.
    const auto key = online::OnlineSetupForm::draftKey(service->store());
    std::optional<online::OnlineRunOutcome> outcome;
    try {
        online::OnlinePublicationInput input = online::onlinePublicationInput(m_state.categories(), m_state.products());
        Json setup = m_form.setupPayload();
        auto publishing = service->publish(std::move(input.catalog), std::move(input.images), std::move(setup));
        outcome = co_await std::move(publishing);
    } catch (...) {
        // A catalog the export refuses ends the action without a message.
    }
    if (outcome && outcome->completed()) {
        // Comes before the test of self on purpose: a completed publication makes the draft
        // obsolete even if the user has closed the wizard in the meantime.
        if (key)
            store->remove(*key);
        if (self) {
            m_message = m_l10n.onlineSetupDone();
            m_messageGood = true;
        }
    } else if (outcome && outcome->failed() && self) {
        // The name was looked up in the first step but may have been claimed by another store
        // since, so this code gets its own text; other failures show the message that came with
        // the outcome.
        m_message = outcome->code == QStringLiteral("STORE_SLUG_UNAVAILABLE") ? m_l10n.onlineSetupSlugJustTaken() : outcome->message;
        m_messageGood = false;
    }
    if (!self)
        co_return;
    // Reached after success, failure and exceptions alike, so the buttons come back in each case
    // while the wizard exists.
    m_publishing = false;
    render();
}

} // namespace mesavo::ui
