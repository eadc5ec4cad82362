/*
 * Edits the store's name, phone, address, logo and cover on one page and stores them. m_profile is
 * the working copy: a changed picture alters it and render() builds the whole page again, after
 * readFields() has taken over what was typed. save() works in a fixed order: check the fields,
 * commit the profile to the local store, hand dropped pictures to deleteRemovedImage(), push the
 * online menu profile, then sync the name. A flag committed with the profile marks the name sync
 * as pending until it succeeds.
 */
#include "settings/sections/store_settings_screen.h"

#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/phone_input_hook.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "reports/common/report_widgets.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <QBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <stdexcept>

namespace mesavo::ui {

namespace store_settings_detail {

const QColor kStoreInk{0x2B, 0x23, 0x20};
const QColor kStoreMuted{0x73, 0x73, 0x73};

QLabel* storeLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = false)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// A file that cannot be read leaves an empty label of the same height. A cover fills its box and
// is cut around the middle: at height 140 the box is 560 x 140, so a 1000 x 500 picture becomes
// 560 x 280 and loses 70 rows above and below. A logo is fitted whole: at height 120 the box is
// 360 x 120 and the same picture becomes 240 x 120.
QLabel* storePreview(const QString& path, int height, bool crop, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(crop ? QStringLiteral("store-cover-preview") : QStringLiteral("store-logo-preview"));
    label->setFixedHeight(height);
    label->setAlignment(Qt::AlignCenter);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull()) {
        const QSize box(crop ? 560 : height * 3, height);
        const QImage scaled = image.scaled(box, crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, Qt::SmoothTransformation);
        label->setPixmap(QPixmap::fromImage(
            crop ? scaled.copy((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2, box.width(), box.height())
                 : scaled));
    }
    return label;
}

// Counts ASCII digits and skips mask characters, so "(11) 9" gives 3. isDigit() is also true for
// digits of other scripts, hence the limit of 128.
int digitCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.isDigit() && c.unicode() < 128 ? 1 : 0;
    return n;
}

} // namespace store_settings_detail

using namespace store_settings_detail;

// Fills in for pushes the caller left empty. The menu push succeeds without doing anything and the
// name sync fails, so save() still stores the profile locally but keeps the sync pending and shows
// the offline message.
StoreProfilePushes StoreProfilePushes::nulls()
{
    StoreProfilePushes pushes;
    pushes.onlineMenuProfile = []() -> QCoro::Task<> { co_return; };
    pushes.businessNameSync = [](QString) -> QCoro::Task<> {
        // The co_return after the throw is not reached, but it makes the lambda a coroutine: the
        // exception is kept in the task and comes out at the co_await in save().
        throw std::runtime_error("auth_required");
        co_return;
    };
    return pushes;
}

StoreSettingsScreen::StoreSettingsScreen(const DesktopScope& scope, QWidget* parent, StoreProfilePushes pushes,
                                         StoreImagePicker picker)
    : QFrame(parent), m_scope(scope), m_pushes(std::move(pushes)), m_picker(picker ? std::move(picker) : fileDialogImagePicker())
{
    setObjectName(QStringLiteral("store-settings"));
    // Just the missing callbacks are filled in, so a caller may pass one of the two; save() then
    // calls both without testing them.
    if (!m_pushes.onlineMenuProfile || !m_pushes.businessNameSync) {
        const auto fallback = StoreProfilePushes::nulls();
        if (!m_pushes.onlineMenuProfile)
            m_pushes.onlineMenuProfile = fallback.onlineMenuProfile;
        if (!m_pushes.businessNameSync)
            m_pushes.businessNameSync = fallback.businessNameSync;
    }
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(16, 16, 16, 16);
    m_profile = settings::loadStoreProfile(scope.store, nullptr);
    render();
}

// An empty result means the text is accepted; phoneError() and addressError() follow the same rule
// and validate() relies on it.
QString StoreSettingsScreen::nameError(const AppLocalizations& t, const QString& text)
{
    return text.trimmed().isEmpty() ? t.storeFieldRequired() : QString();
}

QString StoreSettingsScreen::phoneError(const AppLocalizations& t, const QString& text)
{
    return digitCount(text) < 10 ? t.storePhoneWithAreaCode() : QString();
}

// The length is taken after trimming: "Rua A, 1" has 8 characters and passes, "Rua A 1" has 7 and
// does not.
QString StoreSettingsScreen::addressError(const AppLocalizations& t, const QString& text)
{
    return text.trimmed().size() < 8 ? t.storeAddressIncomplete() : QString();
}

void StoreSettingsScreen::readFields()
{
    if (!m_name)
        return;
    m_profile.name = m_name->text();
    m_profile.phone = m_phone->text();
    m_profile.address = m_address->text();
}

// Goes through all three checks rather than stopping at the first failure, so each refused field
// shows its message at once and a corrected one loses it.
bool StoreSettingsScreen::validate()
{
    const struct {
        QLabel* error;
        QString message;
    } checks[] = {{m_nameError, nameError(m_scope.l10n, m_name->text())},
                  {m_phoneError, phoneError(m_scope.l10n, m_phone->text())},
                  {m_addressError, addressError(m_scope.l10n, m_address->text())}};
    bool ok = true;
    for (const auto& c : checks) {
        c.error->setText(c.message);
        c.error->setVisible(!c.message.isEmpty());
        ok = ok && c.message.isEmpty();
    }
    return ok;
}

void StoreSettingsScreen::render()
{
    // Must come first: further down the field pointers are replaced, and typed text not yet in
    // m_profile would be lost with the old fields.
    readFields();
    // The old page is hidden at once but deleted later, since render() can run from a click on its
    // remove button, and a button must not be destroyed inside its own signal.
    if (m_content) {
        m_content->hide();
        m_root->removeWidget(m_content);
        m_content->deleteLater();
    }
    const auto& t = m_scope.l10n;
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto field = [&](const QString& name, const QString& label, const QString& text, QLabel** error) {
        column->addWidget(storeLabel(label, 12, 600, kStoreMuted, body));
        auto* edit = new QLineEdit(text, body);
        edit->setObjectName(name);
        edit->setMinimumHeight(42);
        column->addWidget(edit);
        *error = storeLabel(QString(), 12, 600, theme::error, body);
        (*error)->setObjectName(name + QStringLiteral("-error"));
        (*error)->hide();
        column->addWidget(*error);
        return edit;
    };
    m_name = field(QStringLiteral("store-name"), t.uiNomeLoja(), m_profile.name, &m_nameError);
    m_phone = field(QStringLiteral("store-phone"), t.storePhoneLabelWithAreaCode(t.storePhone()), m_profile.phone, &m_phoneError);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    applyPhoneMask(m_phone);
    m_address = field(QStringLiteral("store-address"), t.storeAddress(), m_profile.address, &m_addressError);

    QPointer<StoreSettingsScreen> self(this);
    // Adds the buttons and the preview for one picture. A path of blanks counts as no picture,
    // which leaves out the remove button and the preview.
    auto imageButtons = [&](bool cover) {
        const auto& path = cover ? m_profile.coverPath : m_profile.logoPath;
        const bool set = path && !path->trimmed().isEmpty();
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        const QString pickText = cover ? (set ? t.storeCoverChange() : t.storeCoverPick()) : t.uiSelecionarLogo();
        auto* pick = new QPushButton(makeIcon(MaterialIcon::image, theme::primary, 18), pickText, body);
        pick->setObjectName(cover ? QStringLiteral("store-pick-cover") : QStringLiteral("store-pick-logo"));
        pick->setProperty(variant::property, variant::outlined);
        connect(pick, &QPushButton::clicked, this, [self, cover] {
            if (!self)
                return;
            auto task = self->pickImage(cover);
            startDetached(std::move(task), "store image pick");
        });
        row->addWidget(pick);
        if (set) {
            auto* remove = new QPushButton(makeIcon(MaterialIcon::deleteOutline, theme::error, 18), t.uiRemover(), body);
            remove->setObjectName(cover ? QStringLiteral("store-remove-cover") : QStringLiteral("store-remove-logo"));
            remove->setProperty(variant::property, variant::text);
            connect(remove, &QPushButton::clicked, this, [self, cover] {
                if (self)
                    self->removeImage(cover);
            });
            row->addWidget(remove);
        }
        row->addStretch(1);
        column->addLayout(row);
        if (set)
            column->addWidget(storePreview(*path, cover ? 140 : 120, cover, body));
    };
    column->addSpacing(6);
    imageButtons(false);
    column->addWidget(makeDivider(body));
    column->addWidget(storeLabel(t.storeCoverTitle(), 14, 700, kStoreInk, body));
    column->addWidget(storeLabel(t.storeCoverHint(), 12, 400, kStoreMuted, body, true));
    imageButtons(true);
    column->addSpacing(8);
    m_save = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18), t.save(), body);
    m_save->setObjectName(QStringLiteral("store-save"));
    m_save->setProperty(variant::property, variant::filled);
    m_save->setMinimumHeight(46);
    // A picture change during a save builds a new button, which must start disabled as well.
    // save() later goes through m_save again and so enables the current one.
    m_save->setEnabled(!m_saving);
    connect(m_save, &QPushButton::clicked, this, [self] {
        if (!self || self->m_saving)
            return;
        auto task = self->save();
        startDetached(std::move(task), "store page save");
    });
    column->addWidget(m_save);
    column->addStretch(1);
    scroll->setWidget(body);
    m_content = scroll;
    m_root->addWidget(scroll);
}

QCoro::Task<> StoreSettingsScreen::pickImage(bool cover)
{
    QPointer<StoreSettingsScreen> self(this);
    auto task = m_picker(this, cover);
    const auto picked = co_await std::move(task);
    if (!self || !picked)
        co_return;
    // The file is copied before m_profile is touched, so a failed copy leaves the old path and the
    // removal flag as they were. A pick clears the flag, as the new picture takes the place of a
    // removed one.
    try {
        const QString copy = settings::copyPickedImage(*picked, cover);
        (cover ? self->m_profile.coverPath : self->m_profile.logoPath) = copy;
        (cover ? self->m_coverRemoved : self->m_logoRemoved) = false;
        self->render();
    } catch (...) {
        showSnackbar(self, SnackbarRequest(self->m_scope.l10n.uiErroSalvar(currentErrorText(std::current_exception())))
                               .withTone(SnackbarTone::red));
    }
}

// Changes only the working copy and sets a flag for save(); the file is not touched here, so
// leaving the page without saving loses no picture.
void StoreSettingsScreen::removeImage(bool cover)
{
    auto& path = cover ? m_profile.coverPath : m_profile.logoPath;
    if (!path)
        return;
    path.reset();
    (cover ? m_coverRemoved : m_logoRemoved) = true;
    render();
}

QCoro::Task<> StoreSettingsScreen::save()
{
    if (!validate())
        co_return;
    readFields();
    QPointer<StoreSettingsScreen> self(this);
    PreferenceStore* store = &m_scope.store;
    // The stored paths are read before the commit replaces them, and the copy of m_profile keeps
    // later typing out of the name that is synced.
    const auto before = settings::loadStoreProfile(*store, nullptr);
    const auto profile = m_profile;
    m_saving = true;
    m_save->setEnabled(false);
    // Profile and pending flag go into one commit, so if the program stops before the name sync,
    // the flag is already stored.
    PreferenceBatch batch;
    settings::addStoreProfileToBatch(batch, profile, false);
    batch.setBool(QString::fromLatin1(settings::kBusinessNameSyncPendingKey), true);
    try {
        store->commit(batch);
    } catch (...) {
        // Nothing was written: the page stays, nothing is pushed.
        m_saving = false;
        m_save->setEnabled(true);
        showSnackbar(this, SnackbarRequest(m_scope.l10n.uiErroSalvar(currentErrorText(std::current_exception())))
                               .withTone(SnackbarTone::red));
        co_return;
    }
    // Runs only after the commit, so a failed write does not leave stored paths pointing to
    // deleted files. The removal flags are used up here and then reset.
    settings::deleteRemovedImage(before.logoPath, m_logoRemoved, profile.logoPath);
    settings::deleteRemovedImage(before.coverPath, m_coverRemoved, profile.coverPath);
    m_logoRemoved = m_coverRemoved = false;
    // The shell and the settings show the store's name: they read it again.
    m_scope.state.notify();

    // The callbacks are copied into the coroutine because the screen, and m_pushes with it, may be
    // gone during an await, while a running coroutine lambda still needs its captures.
    auto pushes = m_pushes;
    try {
        auto push = pushes.onlineMenuProfile();
        co_await std::move(push);
    } catch (const std::exception& error) {
        // The keys are written; the online menu gets the profile on its next publication.
        qWarning().noquote() << "store page: online menu profile:" << error.what();
        if (self) {
            self->m_saving = false;
            self->m_save->setEnabled(true);
        }
        co_return;
    }
    bool synced = false;
    try {
        auto sync = pushes.businessNameSync(profile.name.trimmed());
        co_await std::move(sync);
        synced = true;
    } catch (...) {
    }
    // The flag is settled before the test of self, through the store pointer taken earlier, so it
    // is updated even when the page was closed meanwhile.
    const QString pendingKey = QString::fromLatin1(settings::kBusinessNameSyncPendingKey);
    try {
        if (synced)
            store->remove(pendingKey);
        else
            store->setBool(pendingKey, true);
    } catch (const std::exception& error) {
        qWarning().noquote() << "store page: sync flag:" << error.what();
    }
    if (!self)
        co_return;
    self->m_saving = false;
    if (!synced)
        showSnackbar(self, SnackbarRequest(self->m_scope.l10n.storeSavedOffline(),
                                           std::nullopt, {}, 4000));
    // A failed name sync still counts as saved: the signal goes out and the page closes in both
    // cases.
    self->m_saved = true;
    Q_EMIT self->saved();
    // Only the page this screen stands on is closed.
    if (auto* navigator = PageNavigator::find(self); navigator && navigator->topPage() && navigator->topPage()->isAncestorOf(self))
        navigator->pop();
}

} // namespace mesavo::ui
