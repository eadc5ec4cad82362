/*
 * Shows the store's data as one card and rebuilds that whole card from m_profile whenever
 * something changes. Typed text lives in the line edits until readFields() copies it into
 * m_profile, which render() does first, so a rebuild keeps unsaved typing. Picking or removing an
 * image changes only m_profile and a removal flag. save() then commits everything in one batch,
 * deletes files of removed images after the commit, and reloads the profile. Button handlers start
 * the coroutines detached and reach the section through a QPointer, since it can be destroyed
 * while a picker is open.
 */
#include "settings/sections/company_section.h"

#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/phone_input_hook.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "reports/common/report_widgets.h"
#include "settings/settings_grid.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace mesavo::ui {

namespace company_section_detail {

const QColor kCompanyAccent{0x2E, 0x7D, 0x32};
const QColor kCompanyInk{0x2B, 0x23, 0x20};
const QColor kCompanyMuted{0x73, 0x73, 0x73};

// Plain text format keeps markup characters in a text literal instead of letting QLabel detect
// rich text.
QLabel* companyLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = false)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// The picture scaled into the box (fit) or cropped to fill it; an empty label when it cannot be read.
QLabel* preview(const QString& path, QSize box, bool crop, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("company-preview"));
    // The size is fixed before the picture is read, so an unreadable file leaves a gap of the same
    // size and the row does not shift.
    label->setFixedSize(box);
    label->setAlignment(Qt::AlignCenter);
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways appears upright. It
    // has to be set before read().
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull()) {
        // With crop the picture covers the box and the overhang is cut evenly: 1000x1000 into
        // 128x72 scales to 128x128, then the copy starts at y = (128 - 72) / 2 = 28 and takes 72
        // rows. Without crop it stays whole: 200x100 into 72x72 becomes 72x36, centred by the
        // label.
        const QImage scaled = image.scaled(box, crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, Qt::SmoothTransformation);
        label->setPixmap(QPixmap::fromImage(crop ? scaled.copy((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2,
                                                               box.width(), box.height())
                                                 : scaled));
    }
    return label;
}

QLineEdit* companyField(const QString& name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(42);
    return field;
}

QWidget* fieldBlock(const QString& label, MaterialIcon icon, QLineEdit* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->setSpacing(6);
    head->addWidget(new IconLabel(icon, 16, kCompanyMuted, box));
    head->addWidget(companyLabel(label, 12, 600, kCompanyMuted, box), 1);
    column->addLayout(head);
    // The field was created as a child of the card. From here it belongs to the box and goes with
    // it.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

} // namespace company_section_detail

using namespace company_section_detail;

// The returned lambda is itself a coroutine and captures nothing, so no closure data has to stay
// alive while it is suspended. It ignores the cover flag: logo and cover use the same dialog.
StoreImagePicker fileDialogImagePicker()
{
    return [](QWidget* parent, bool) -> QCoro::Task<std::optional<QString>> {
        auto* dialog = new QFileDialog(parent ? parent->window() : nullptr);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(lookupInterfaceAppLocalizations()->storeImageFilesFilter(
            QStringLiteral("*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng")));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The path is held outside the dialog because WA_DeleteOnClose may have destroyed the
        // dialog by the time the coroutine reads it.
        auto chosen = std::make_shared<QString>();
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& file) { *chosen = file; });
        QPointer<QDialog> guard(dialog);
        // open() returns at once, so the wait happens in the co_await below and not in a nested
        // event loop.
        dialog->open();
        DialogFinished finished{guard};
    const int result = co_await finished;
        // A cancelled dialog and an accepted one without a path give the same answer, no file, so
        // callers test only the optional.
        if (result != QDialog::Accepted || chosen->isEmpty())
            co_return std::nullopt;
        co_return *chosen;
    };
}

// The scope is kept by reference and has to outlive the section. An empty picker falls back to the
// file dialog. The root layout and the profile must both be ready before render(), which fills the
// first from the second.
CompanySection::CompanySection(const DesktopScope& scope, bool desktopMode, QWidget* parent, StoreImagePicker picker)
    : QFrame(parent), m_scope(scope), m_desktop(desktopMode), m_picker(picker ? std::move(picker) : fileDialogImagePicker())
{
    setObjectName(QStringLiteral("company-section"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_profile = settings::loadStoreProfile(scope.store, &scope.l10n);
    render();
}

void CompanySection::readFields()
{
    // A null m_name means there are no fields to read: before the first render(), and after save()
    // drops the pointer on purpose. The three fields are created together, so one test covers them
    // all.
    if (!m_name)
        return;
    m_profile.name = m_name->text();
    m_profile.phone = m_phone->text();
    m_profile.address = m_address->text();
}

void CompanySection::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // m_pair is null in the phone layout, whose fields stay stacked. In desktop mode 760 puts name
    // and phone side by side and 759 stacks them.
    if (m_pair)
        m_pair->setDirection(event->size().width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void CompanySection::render()
{
    // This comes first because the field pointers are replaced further down, and text typed since
    // the last rebuild would be lost with the old fields.
    readFields();
    if (m_content) {
        // The old card may contain the button whose click is being handled, so it is deleted
        // later, not here. Hiding it and taking it out of the layout keeps two cards from showing
        // until then.
        m_content->hide();
        m_root->removeWidget(m_content);
        m_content->deleteLater();
    }
    const auto& t = m_scope.l10n;
    auto* card = settingsPanel(this, QStringLiteral("company-card"), m_desktop ? 22 : 16, 16);
    if (m_desktop)
        card->setMaximumWidth(1040);
    // The cast is unchecked: it depends on settingsPanel() giving its card a vertical box layout.
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->setSpacing(14);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(reportIconSquare(MaterialIcon::storefront, kCompanyAccent, 36, 20, 0.12, card, 10));
    head->addWidget(companyLabel(t.uiDadosEmpresa(), 16, 800, kCompanyInk, card), 1);
    column->addLayout(head);

    m_name = companyField(QStringLiteral("company-name"), m_profile.name, t.uiExRestauranteJoao(), card);
    m_phone = companyField(QStringLiteral("company-phone"), m_profile.phone, t.uiEx11999999999(), card);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    applyPhoneMask(m_phone);
    m_address = companyField(QStringLiteral("company-address"), m_profile.address, t.uiExRuaFlores123(), card);
    // The direction is chosen from the current width because a rebuild need not bring a resize
    // event. Later width changes are handled by resizeEvent().
    m_pair = new QBoxLayout(m_desktop && width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_pair->setSpacing(14);
    m_pair->addWidget(fieldBlock(t.uiNomeEstabelecimento(), MaterialIcon::storefront, m_name, card), 1);
    m_pair->addWidget(fieldBlock(t.uiTelefoneOpcional(), MaterialIcon::phone, m_phone, card), 1);
    column->addLayout(m_pair);
    // The column keeps owning the layout; clearing the pointer only stops resizeEvent() from
    // turning it.
    if (!m_desktop) {
        m_pair = nullptr; // the phone layout keeps its fields one under the other
    }
    column->addWidget(fieldBlock(t.uiEnderecoOpcional(), MaterialIcon::place, m_address, card));
    column->addWidget(imageRow(false, card));
    column->addWidget(imageRow(true, card));
    column->addWidget(makeDivider(card));
    auto* save = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18),
                                 m_saving ? t.savingInProgress() : t.uiSalvarAlteracoes(), card);
    save->setObjectName(QStringLiteral("company-save"));
    save->setProperty(variant::property, variant::filled);
    save->setMinimumSize(190, 46);
    save->setEnabled(!m_saving);
    QPointer<CompanySection> self(this);
    connect(save, &QPushButton::clicked, this, [self] {
        // m_saving is tested again besides the disabled button, so a click that still arrives
        // cannot start a second save.
        if (!self || self->m_saving)
            return;
        auto task = self->save();
        startDetached(std::move(task), "store profile save");
    });
    column->addWidget(save, 0, m_desktop ? Qt::AlignRight : Qt::Alignment());
    m_content = card;
    m_root->addWidget(card);
}

QWidget* CompanySection::imageRow(bool cover, QWidget* parent)
{
    const auto& t = m_scope.l10n;
    const auto& path = cover ? m_profile.coverPath : m_profile.logoPath;
    // A missing path and a blank one both count as no image.
    const bool set = path && !path->trimmed().isEmpty();
    auto* row = new QWidget(parent);
    row->setObjectName(cover ? QStringLiteral("company-cover-row") : QStringLiteral("company-logo-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    const QSize box = cover ? QSize(128, 72) : QSize(72, 72);
    // A path whose file has gone shows the placeholder, yet set stays true, so the remove button
    // below can still clear it.
    if (set && QFileInfo::exists(*path)) {
        // The cover flag doubles as the crop flag: a cover fills its box, a logo is shown whole.
        auto* image = preview(*path, box, cover, row);
        image->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 10px; background: #FAFAFA;").arg(theme::border.name()));
        line->addWidget(image);
    } else {
        auto* placeholder = new QFrame(row);
        placeholder->setFixedSize(box);
        placeholder->setStyleSheet(QStringLiteral("background: #F5F5F5; border-radius: 10px;"));
        auto* center = new QVBoxLayout(placeholder);
        center->addWidget(new IconLabel(MaterialIcon::image, 28, kCompanyMuted, placeholder), 0, Qt::AlignCenter);
        line->addWidget(placeholder);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(companyLabel(cover ? t.storeCoverTitle() : t.uiSelecionarLogo(), 14, 700, kCompanyInk, row));
    if (cover)
        texts->addWidget(companyLabel(t.storeCoverHint(), 12, 400, kCompanyMuted, row, true));
    line->addLayout(texts, 1);
    const QString pickText = cover ? (set ? t.storeCoverChange() : t.storeCoverPick()) : t.uiSelecionarLogo();
    auto* pick = new QPushButton(makeIcon(MaterialIcon::fileUpload, theme::primary, 18), pickText, row);
    pick->setObjectName(cover ? QStringLiteral("company-pick-cover") : QStringLiteral("company-pick-logo"));
    pick->setProperty(variant::property, variant::outlined);
    pick->setEnabled(!m_saving);
    QPointer<CompanySection> self(this);
    connect(pick, &QPushButton::clicked, this, [self, cover] {
        if (!self)
            return;
        auto task = self->pickImage(cover);
        startDetached(std::move(task), "store image pick");
    });
    line->addWidget(pick);
    if (set) {
        auto* remove = new QToolButton(row);
        remove->setObjectName(cover ? QStringLiteral("company-remove-cover") : QStringLiteral("company-remove-logo"));
        remove->setProperty(variant::property, variant::icon);
        remove->setIcon(makeIcon(MaterialIcon::deleteOutline, theme::error, 20));
        remove->setToolTip(t.uiRemover());
        remove->setEnabled(!m_saving);
        connect(remove, &QToolButton::clicked, this, [self, cover] {
            if (self)
                self->removeImage(cover);
        });
        line->addWidget(remove);
    }
    return row;
}

// Changes only the profile in memory. The stored path changes when save() commits.
QCoro::Task<> CompanySection::pickImage(bool cover)
{
    QPointer<CompanySection> self(this);
    auto task = m_picker(this, cover);
    const auto picked = co_await std::move(task);
    // The section can be gone after the wait, so everything from here on goes through self and not
    // this.
    if (!self || !picked)
        co_return;
    try {
        // The profile gets the path returned by copyPickedImage(), not the one the user chose. If
        // the call throws, path and flag keep their values and only the message appears.
        const QString copy = settings::copyPickedImage(*picked, cover);
        // An earlier copy stays: only a save after a removal deletes a file.
        (cover ? self->m_profile.coverPath : self->m_profile.logoPath) = copy;
        (cover ? self->m_coverRemoved : self->m_logoRemoved) = false;
        self->render();
    } catch (...) {
        showSnackbar(self, SnackbarRequest(self->m_scope.l10n.uiErroSalvar(currentErrorText(std::current_exception())))
                               .withTone(SnackbarTone::red));
    }
}

// Touches no file. The flag tells the next save() that the stored image may be deleted, so leaving
// without saving keeps it.
void CompanySection::removeImage(bool cover)
{
    auto& path = cover ? m_profile.coverPath : m_profile.logoPath;
    // With no path there is nothing to remove, and the flag keeps whatever an earlier removal set.
    if (!path)
        return;
    path.reset();
    (cover ? m_coverRemoved : m_logoRemoved) = true;
    render();
}

// There is no co_await in the body, so it runs to its end in the caller's turn and uses this
// directly, unlike pickImage().
QCoro::Task<> CompanySection::save()
{
    readFields();
    m_saving = true;
    render();
    // Has to be read before the commit: afterwards the store no longer holds the old image paths
    // that the deletions need.
    const auto before = settings::loadStoreProfile(m_scope.store, &m_scope.l10n);
    PreferenceBatch batch;
    settings::addStoreProfileToBatch(batch, m_profile, true);
    // Kept outside the try because the card is rebuilt after success and failure alike, before
    // either message is shown.
    std::optional<QString> failure;
    try {
        // The commit precedes the deletions. If it throws, no file has been deleted and the stored
        // paths still have their images.
        m_scope.store.commit(batch);
        settings::deleteRemovedImage(before.logoPath, m_logoRemoved, m_profile.logoPath);
        settings::deleteRemovedImage(before.coverPath, m_coverRemoved, m_profile.coverPath);
        // Cleared only after success, so a failed save keeps the removals for the next attempt.
        m_logoRemoved = m_coverRemoved = false;
        m_profile = settings::loadStoreProfile(m_scope.store, &m_scope.l10n);
        // The shell and the settings show the store's name: they read it again.
        m_scope.state.notify();
    } catch (...) {
        failure = currentErrorText(std::current_exception());
    }
    m_saving = false;
    // Without this, render() would read the old fields and overwrite the reloaded profile with
    // their text. After a failed commit the profile still holds what was typed, as it was read at
    // the start, so nothing has to be entered again.
    m_name = nullptr; // the fields show what was stored
    render();
    if (failure)
        showSnackbar(this, SnackbarRequest(m_scope.l10n.uiErroSalvar(*failure)).withTone(SnackbarTone::red));
    else
        showSnackbar(this, SnackbarRequest(m_scope.l10n.uiDadosEmpresaSalvosSucesso()).withTone(SnackbarTone::green));
    co_return;
}

} // namespace mesavo::ui
