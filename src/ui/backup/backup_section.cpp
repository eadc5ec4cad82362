/*
 * Draws the backup page and runs the user's backup, restore and account actions against the backup
 * service. The members hold what the page shows, and rebuild() replaces the whole widget tree with
 * one built from them: local and OneDrive cards in desktop mode, local and Google Drive cards
 * otherwise. A button click starts a coroutine, which typically raises the busy flag, awaits the
 * service, refreshes the members through reload() and reports in a snackbar. The section can be
 * destroyed while a coroutine waits; the QPointer taken at its start tells it so when it resumes.
 */
#include "backup/backup_section.h"

#include "backup/backup_exception.h"
#include "backup/backup_service.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace mesavo::ui {

namespace {

const QColor kAccent{0xB9, 0x4C, 0x2D};
const QColor kAccentLight{0xDE, 0x7A, 0x56};
const QColor kGrey{0x74, 0x7B, 0x87};
const QColor kBlue{0x1E, 0x6F, 0xD9};


QLabel* textLabel(const QString& text, const char* role, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setProperty(textRole::property, role);
    label->setWordWrap(wrap);
    return label;
}

QWidget* iconTile(MaterialIcon icon, const QColor& color, const QColor& background, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setFixedSize(40, 40);
    // HexArgb keeps the alpha channel. The hero passes white with alpha 50, which the default
    // name() format would turn into opaque white.
    tile->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 10px; }").arg(background.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconLabel(icon, 22, color, tile), 0, Qt::AlignCenter);
    return tile;
}

// The name is both the object name and the style selector, so background and border apply to the
// card alone and not to the frames and labels inside it. It therefore has to be a valid style
// sheet identifier.
QFrame* whiteCard(const QString& name, QWidget* parent, const QColor& borderColor = QColor(0xDD, 0xE2, 0xE4))
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                            .arg(name, borderColor.name()));
    return card;
}

// The Drive card's buttons: a flow of rows from 350 px of card width, one full-width column below that.
class DriveButtons : public QWidget {
public:
    // Takes buttons that have no parent yet, as button() returns them, and becomes their owner. It
    // starts as the narrow column; the first resize switches to the flow if the card is wide
    // enough.
    DriveButtons(QList<QPushButton*> buttons, QWidget* parent) : QWidget(parent), m_buttons(std::move(buttons))
    {
        setObjectName(QStringLiteral("backup-drive-buttons"));
        for (auto* b : m_buttons)
            b->setParent(this);
        relayout(false);
    }
    bool wide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The threshold is measured on the card, not on this widget, which is narrower by the
        // card's margins of 16 on each side: a card of 350 leaves about 318 for the buttons.
        const int cardWidth = parentWidget() ? parentWidget()->width() : width();
        const bool wide = cardWidth >= 350;
        // The layout is replaced only when the threshold is crossed, not on each pixel of a
        // resize.
        if (wide != m_wide || !layout())
            relayout(wide);
    }

private:
    void relayout(bool wide)
    {
        m_wide = wide;
        // A widget can hold only one layout, so the old one must go before the new one is created
        // on this widget. Deleting a layout leaves its widgets alive, since they are children of
        // this widget.
        delete layout();
        if (wide) {
            auto* flow = new FlowLayout(this, 8);
            flow->setContentsMargins(0, 0, 0, 0);
            for (auto* b : m_buttons) {
                // In the flow a button keeps its preferred width; in the column below it expands
                // to the full width. The height is fixed in both forms.
                b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
                flow->addWidget(b);
            }
        } else {
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            for (auto* b : m_buttons) {
                b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                column->addWidget(b);
            }
        }
        setProperty("wide", wide);
        // The two forms need different heights, so the card's layout has to ask for the size hint
        // again.
        updateGeometry();
    }
    QList<QPushButton*> m_buttons;
    bool m_wide = false;
};

// The desktop column: centred at most 1120 wide. A centred item gets its size hint's width, so the hint
// asks for the whole column; the minimum stays what the content needs.
class BackupDesktopColumn : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        // Relies on rebuild() setting the maximum width to 1120. A content hint of 700 then
        // becomes 1120, and a page with only 900 to give still limits the column to 900.
        hint.setWidth(std::max(hint.width(), maximumWidth()));
        return hint;
    }
};

// The desktop panels: two equal columns 16 apart from 860 px, else one above the other.
class DesktopPanels : public QWidget {
public:
    // Takes over both panels, which the builders first parented to the content widget, and starts
    // stacked until a resize reports the real width.
    DesktopPanels(QWidget* left, QWidget* right, QWidget* parent) : QWidget(parent), m_left(left), m_right(right)
    {
        setObjectName(QStringLiteral("backup-desktop-panels"));
        left->setParent(this);
        right->setParent(this);
        relayout(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const bool wide = width() >= 860;
        if (wide != m_wide)
            relayout(wide);
    }

private:
    void relayout(bool wide)
    {
        m_wide = wide;
        // As in DriveButtons, the old layout has to be gone before another can be installed; the
        // panels themselves survive.
        delete layout();
        // The cast gives both branches of the conditional one common type, since neither box class
        // converts to the other.
        QBoxLayout* box = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(16);
        // Equal stretch shares the width: at 860 the spacing of 16 leaves 844, so 422 for each
        // panel unless one needs more as its minimum. Side by side, AlignTop lets the shorter card
        // keep its own height instead of being stretched to match the taller one.
        box->addWidget(m_left, 1, wide ? Qt::AlignTop : Qt::Alignment());
        box->addWidget(m_right, 1, wide ? Qt::AlignTop : Qt::Alignment());
        setProperty("sideBySide", wide);
    }
    QWidget* m_left;
    QWidget* m_right;
    bool m_wide = true;
};

// Builds a grey icon with up to two lines of text. The row gets the given name and its label the
// same name with "-text" appended, so either can be looked up.
QWidget* infoLine(MaterialIcon icon, const QString& text, const QString& name, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new IconLabel(icon, 16, kGrey, row), 0, Qt::AlignTop);
    auto* label = new QLabel(text, row);
    label->setObjectName(name + QStringLiteral("-text"));
    label->setWordWrap(true);
    // Caps the label at two lines plus 2 px: with a line spacing of 16 that is 34 px, and longer
    // text is cut off.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    label->setStyleSheet(QStringLiteral("color: #747B87;"));
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// Turns a caught exception into text for the user. It rethrows the pointer to sort the error by
// type, so the pointer must not be null; the callers here pass std::current_exception() from
// inside a catch block. For a BackupException the code decides, and for some codes the cause
// refines the answer.
QString backupFailureText(const AppLocalizations& l10n, const std::exception_ptr& error)
{
    namespace causes = backup::causes;
    try {
        std::rethrow_exception(error);
    } catch (const backup::BackupException& e) {
        const QString& code = e.code();
        if (code == QLatin1String("invalid_format"))
            return l10n.backupFileNotValid();
        // A failed pick covers several situations, so its cause is checked: a bad format and
        // refused content have their own texts, and any other cause reads as an unreadable file.
        if (code == QLatin1String("backup_pick_failed")) {
            if (e.cause() == causes::invalidFormat)
                return l10n.backupFileNotValid();
            if (e.cause() == causes::invalidContent)
                return l10n.backupContentRefused();
            return l10n.backupFileUnreadable();
        }
        // Refused content is told apart from a restore that broke off for any other cause.
        if (code == QLatin1String("restore_failed"))
            return e.cause() == causes::invalidContent ? l10n.backupContentRefused() : l10n.backupRestoreNotCompleted();
        if (code == QLatin1String("drive_not_configured"))
            return l10n.backupCloudNotConfigured();
        if (code == QLatin1String("backup_file_unavailable"))
            return l10n.backupFileUnreadable();
        // The service's own text is Portuguese and carries the detail underneath: it stays in the log.
        static const std::pair<const char*, QString (AppLocalizations::*)() const> byCode[] = {
            {"complete_backup_save_failed", &AppLocalizations::backupSaveFailedText},
            {"complete_backup_share_failed", &AppLocalizations::backupShareFailedText},
            {"desktop_onedrive_folder_unavailable", &AppLocalizations::backupSyncedFolderUnavailable},
            {"desktop_onedrive_folder_not_selected", &AppLocalizations::backupSyncedFolderNotChosen},
            {"desktop_onedrive_backup_failed", &AppLocalizations::backupSyncedFolderSaveFailed},
            {"signin_failed", &AppLocalizations::backupSignInFailed},
            {"drive_scope_required", &AppLocalizations::backupDriveScopeDenied},
            {"generic", &AppLocalizations::backupDriveCreateFailed},
            {"generic_download", &AppLocalizations::backupDriveDownloadFailed},
            {"not_found", &AppLocalizations::backupDriveNoneFound},
        };
        // The table holds member function pointers rather than texts, so it can be static and
        // still take each text from the l10n object passed in. A code that is not listed falls
        // through to the general failure text.
        for (const auto& [known, text] : byCode)
            if (code == QLatin1String(known))
                return (l10n.*text)();
        return l10n.backupOperationFailed();
    } catch (const nlohmann::json::exception&) {
        // A package part that is not JSON (its manifest): the decoder's own text is no help to anyone.
        return l10n.backupFileNotValid();
    } catch (...) {
        return l10n.backupRestoreNotCompleted();
    }
}

// A null service means the shared instance. The section keeps a reference and not ownership, so a
// service passed in has to outlive it.
BackupSection::BackupSection(const DesktopScope& scope, bool desktopMode, backup::BackupService* service,
                             QWidget* parent)
    : QWidget(parent), m_state(scope.state), m_l10n(scope.l10n),
      m_service(service ? *service : backup::BackupService::instance()), m_desktop(desktopMode)
{
    setObjectName(desktopMode ? QStringLiteral("backup-section-desktop") : QStringLiteral("backup-section"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(desktopMode ? 24 : 16, desktopMode ? 24 : 16, desktopMode ? 24 : 16, 16);
    // Draws the page once from the empty members, so that content exists before reload() fills in
    // the stored dates, account and folder and draws it again.
    rebuild();
    startDetached(reload(), "backup section reload");
}

// Gives day, month, hour and minute without the year. In the pattern "MM" is the month and "mm"
// the minute, so the letter case matters.
QString BackupSection::formatDate(const LocalDateTime& time)
{
    return time.toString(u"dd/MM HH:mm");
}

void BackupSection::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

// The builders read m_busy while they create the buttons, so the flag alone changes nothing on
// screen and a rebuild has to follow. Code that assigns m_busy directly calls rebuild() itself.
void BackupSection::setBusy(bool busy)
{
    m_busy = busy;
    rebuild();
}

// Shows a message over this section. The tone is the integer value of a SnackbarTone and is cast
// back without a check, so callers must pass a real enumerator.
void BackupSection::snack(const QString& text, int tone, int durationMs, bool floating)
{
    SnackbarRequest request(text, std::nullopt, {}, durationMs, floating);
    request.tone = SnackbarTone(tone);
    showSnackbar(this, std::move(request));
}

// Creates a button with no parent; the caller has to put it into a layout or give it a parent, or
// nothing will own it. An icon of 0 means no icon, which callers use while a progress ring takes
// its place.
QPushButton* BackupSection::button(const QString& name, const QString& text, int icon, const char* variantName,
                                   bool enabled)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setProperty(variant::property, variantName);
    b->setMinimumHeight(40);
    if (icon) {
        // Compares the text of the two names, because comparing the char pointers would only test
        // whether they are the same address.
        const bool filled = QLatin1String(variantName) == QLatin1String(variant::filled);
        QIcon made = makeIcon(MaterialIcon(icon), filled ? QColor(Qt::white) : kAccent, 18);
        // A disabled filled button is light grey: its white icon would vanish, so it takes the text's grey.
        if (filled)
            made.addPixmap(makeIcon(MaterialIcon(icon), QColor(0x9E, 0x9E, 0x9E), 18).pixmap(18), QIcon::Disabled);
        b->setIcon(made);
    }
    b->setEnabled(enabled);
    return b;
}

// Replaces everything on the page with new widgets made from the current members. Pointers to
// earlier buttons, labels or cards must not be kept across a call, and whatever has to survive
// must live in a member of the section.
void BackupSection::rebuild()
{
    if (m_content) {
        m_root->removeWidget(m_content);
        m_content->hide();
        // Out of the tree at once (its buttons may be the ones being clicked): the next lookup finds the new ones.
        m_content->setParent(nullptr);
        // Deletion waits for the event loop because a click handler, such as the banner's close
        // button, may be calling this; deleting at once would destroy the button while it is still
        // emitting its signal.
        m_content->deleteLater();
    }
    // Has to be assigned before any builder runs, since the builders use m_content as the parent
    // of what they create.
    m_content = m_desktop ? new BackupDesktopColumn(this) : new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (m_desktop) {
        // This limit also feeds the column's size hint, so changing the number changes both how
        // wide the column may be and how wide it asks to be.
        m_content->setMaximumWidth(1120);
        auto* title = textLabel(m_l10n.backupAndRestore(), textRole::headline, m_content);
        title->setObjectName(QStringLiteral("backup-title"));
        column->addWidget(title);
        column->addWidget(textLabel(m_l10n.desktopBackupSubtitle(), textRole::caption, m_content));
        auto* local = buildLocalSection();
        auto* oneDrive = buildOneDriveCard();
        column->addWidget(new DesktopPanels(local, oneDrive, m_content));
        // In desktop mode the banner goes below the panels and has no close button; in the compact
        // form it sits under the hero and can be closed.
        if (m_error)
            column->addWidget(buildErrorBanner(false));
    } else {
        auto* card = whiteCard(QStringLiteral("backup-list-card"), m_content, kAccent);
        auto* inner = new QVBoxLayout(card);
        // No side margins here, so that the hero's gradient reaches the card's edges. The inner
        // layout for the other cards adds the 16 px back.
        inner->setContentsMargins(0, 0, 0, 16);
        inner->setSpacing(16);
        inner->addWidget(buildHero());
        if (m_error)
            inner->addWidget(buildErrorBanner(true));
        auto* main = new QVBoxLayout();
        main->setContentsMargins(16, 0, 16, 0);
        main->setSpacing(16);
        main->addWidget(buildLocalSection());
        main->addWidget(buildDriveCard());
        inner->addLayout(main);
        column->addWidget(card);
    }
    // Absorbs the spare height, which would otherwise be spread over the cards.
    column->addStretch(1);
    // Desktop content is centred and gets the width of its size hint; the compact content has no
    // alignment and fills the page.
    m_root->addWidget(m_content, 0, m_desktop ? Qt::AlignHCenter | Qt::AlignTop : Qt::Alignment());
}

QWidget* BackupSection::buildHero()
{
    auto* hero = new QFrame(m_content);
    hero->setObjectName(QStringLiteral("backup-hero"));
    // The top radius of 14 equals the one in whiteCard(), so the gradient follows the card's
    // rounded corners; the two values have to change together. The QLabel rule makes the labels
    // inside white, whatever their role.
    hero->setStyleSheet(QStringLiteral("QFrame#backup-hero { border-top-left-radius: 14px; border-top-right-radius: 14px;"
                                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #8B3921, stop:1 #DE7A56); }"
                                       " QLabel { color: white; background: transparent; }"));
    auto* layout = new QVBoxLayout(hero);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    auto* top = new QHBoxLayout();
    top->addWidget(iconTile(MaterialIcon::cloudDone, Qt::white, QColor(255, 255, 255, 50), hero));
    auto* title = textLabel(m_l10n.backupAndRestore(), textRole::title, hero);
    top->addWidget(title, 1);
    layout->addLayout(top);
    auto* text = new ElidedLabel(
        m_l10n.uiCriaUnicoArquivoCatalogoPedidosSessoesCaixaConfiguracoesGeraisPastaOcultaAppSeuGoogleDrive(), hero);
    text->setWordWrap(true);
    // Limits the description to three lines, with 4 px to spare.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 4);
    layout->addWidget(text);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    // Adds one pill to the row. The lambda captures locals by reference and is called only within
    // this function, so it must not be stored or connected to a signal.
    auto chip = [&](MaterialIcon icon, const QString& label) {
        auto* pill = new QFrame(hero);
        // By name: a QLabel is a QFrame too, and would paint the translucent pill again behind its text.
        pill->setObjectName(QStringLiteral("backup-hero-chip"));
        pill->setStyleSheet(QStringLiteral("QFrame#backup-hero-chip { background: rgba(255,255,255,0.2); border-radius: 12px; }"));
        auto* row = new QHBoxLayout(pill);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(6);
        row->addWidget(new IconLabel(icon, 14, Qt::white, pill));
        row->addWidget(new QLabel(label, pill));
        chips->addWidget(pill);
    };
    chip(MaterialIcon::smartphone, m_l10n.uiBackupLocal());
    chip(MaterialIcon::cloud, QStringLiteral("Google Drive"));
    chips->addStretch(1);
    layout->addLayout(chips);
    return hero;
}

// Expects m_error to be set; rebuild() checks that before calling. The flag adds both the warning
// icon and the close button.
QWidget* BackupSection::buildErrorBanner(bool closable)
{
    auto* box = new QFrame(m_content);
    box->setObjectName(QStringLiteral("backup-error"));
    box->setStyleSheet(QStringLiteral("QFrame#backup-error { background: #FDECEA; border: 1px solid #D32F2F; border-radius: 10px; }"
                                      " QLabel { color: #8E1B1B; background: transparent; border: none; }"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 8, 10);
    if (closable)
        row->addWidget(new IconLabel(MaterialIcon::errorOutline, 20, QColor(0xD3, 0x2F, 0x2F), box), 0, Qt::AlignTop);
    auto* text = new QLabel(m_error.value_or(QString()), box);
    text->setObjectName(QStringLiteral("backup-error-text"));
    text->setWordWrap(true);
    // Lets the user mark and copy the message, for example to pass it on.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    if (closable) {
        auto* close = new QToolButton(box);
        close->setObjectName(QStringLiteral("backup-error-close"));
        close->setIcon(makeIcon(MaterialIcon::close, QColor(0x8E, 0x1B, 0x1B), 18));
        close->setAutoRaise(true);
        // Clearing m_error does more than remove the banner: the next buildDriveCard() also leaves
        // out the button for signing in again, which depends on the same member.
        connect(close, &QToolButton::clicked, this, [this] {
            m_error.reset();
            rebuild();
        });
        row->addWidget(close, 0, Qt::AlignTop);
    }
    return box;
}

// Builds the card for saving, restoring and sharing a backup file, which both page forms contain.
// The buttons only start operations; their state comes from m_busy at the time of building.
QWidget* BackupSection::buildLocalSection()
{
    auto* area = whiteCard(QStringLiteral("backup-local"), m_content);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->addWidget(iconTile(MaterialIcon::smartphone, kAccent, QColor(0xFF, 0xEF, 0xE7), area));
    auto* texts = new QVBoxLayout();
    texts->addWidget(textLabel(m_l10n.uiBackupLocal(), textRole::subtitle, area));
    texts->addWidget(textLabel(
        m_l10n.uiSalveSeusDadosDiretamenteDispositivoUseBackupManualOuTransferenciaEntreDispositivos(), textRole::caption, area));
    header->addLayout(texts, 1);
    layout->addLayout(header);

    // One flag serves all operations, so these buttons are also disabled, and the save button also
    // shows its ring, while another card's action is running.
    const bool idle = !m_busy;
    auto* save = button(QStringLiteral("backup-save"), m_busy ? m_l10n.backupSavingInProgress() : m_l10n.uiSalvarBackupEm(),
                        m_busy ? 0 : int(MaterialIcon::fileDownload), variant::filled, idle);
    if (m_busy) {
        auto* ring = new ProgressRing(16, 2, Qt::white, save);
        // The ring is placed by hand because the button has no layout: in a button 40 high, a ring
        // of 16 leaves 12 above and below. As a child of the button it disappears with the next
        // rebuild.
        ring->move(12, 12);
    }
    // The click handler does not wait for the result: the coroutine carries on after the handler
    // has returned and reports for itself. The other operation buttons work the same way.
    connect(save, &QPushButton::clicked, this, [this] { startDetached(saveCompleteBackupAs(), "backup save as"); });
    layout->addWidget(save);
    auto* restore = button(QStringLiteral("backup-restore-file"), m_l10n.uiRestaurarDeArquivo(), int(MaterialIcon::fileUpload),
                           variant::outlined, idle);
    connect(restore, &QPushButton::clicked, this,
            [this] { startDetached(restoreFromSelectedBackup(), "backup restore file"); });
    layout->addWidget(restore);
    auto* share = button(QStringLiteral("backup-share"), m_l10n.uiCompartilharBackup(), int(MaterialIcon::share),
                         variant::outlined, idle);
    connect(share, &QPushButton::clicked, this, [this] { startDetached(shareCompleteBackup(), "backup share"); });
    layout->addWidget(share);
    auto* logs = button(QStringLiteral("backup-logs"), m_l10n.uiVerLogsDiagnostico(), int(MaterialIcon::bugReport),
                        variant::text, idle);
    logs->setMinimumHeight(32);
    connect(logs, &QPushButton::clicked, this, [this] { showDiagnosticLogs(); });
    layout->addWidget(logs, 0, Qt::AlignLeft);
    return area;
}

// Builds the Google Drive card of the compact form. m_email decides its shape: without an account
// it offers only linking, with one it offers backup, restore and unlinking.
QWidget* BackupSection::buildDriveCard()
{
    auto* card = whiteCard(QStringLiteral("backup-drive"), m_content);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->addWidget(iconTile(MaterialIcon::cloud, kBlue, QColor(0xE3, 0xEE, 0xFB), card));
    header->addWidget(textLabel(m_l10n.uiBackupGoogleDrive(), textRole::subtitle, card), 1);
    layout->addLayout(header);

    auto* status = new QFrame(card);
    status->setObjectName(QStringLiteral("backup-drive-status"));
    status->setStyleSheet(QStringLiteral("QFrame#backup-drive-status { background: #F3F5F6; border-radius: 10px; }"));
    auto* lines = new QVBoxLayout(status);
    lines->setContentsMargins(12, 10, 12, 10);
    lines->setSpacing(6);
    // The first status line depends on two members, the account first: no account asks the user to
    // link one, even if a backup date is known; an account without a date says no backup was ever
    // made; otherwise the date is shown.
    QString first;
    if (!m_email)
        first = m_l10n.uiVincularConta();
    else if (!m_lastBackup)
        first = m_l10n.uiNuncaFoiRealizadoBackup();
    else
        first = m_l10n.uiUltimoBackupComData(formatDate(*m_lastBackup));
    lines->addWidget(infoLine(MaterialIcon::schedule, first, QStringLiteral("backup-drive-last"), status));
    if (m_lastRestore)
        lines->addWidget(infoLine(MaterialIcon::restore, m_l10n.uiUltimaRestauracaoComData(formatDate(*m_lastRestore)),
                                  QStringLiteral("backup-drive-restored"), status));
    if (m_email)
        lines->addWidget(infoLine(MaterialIcon::accountCircle, *m_email, QStringLiteral("backup-drive-email"), status));
    if (m_remoteLine)
        lines->addWidget(infoLine(MaterialIcon::info, *m_remoteLine, QStringLiteral("backup-drive-remote"), status));
    layout->addWidget(status);

    QList<QPushButton*> buttons;
    const bool idle = !m_busy;
    if (!m_email) {
        auto* link = button(QStringLiteral("backup-drive-link"), m_busy ? m_l10n.uiAguarde() : m_l10n.uiVincularConta(),
                            int(MaterialIcon::link), variant::filled, idle);
        connect(link, &QPushButton::clicked, this, [this] { startDetached(linkAccount(), "backup link"); });
        buttons << link;
    } else {
        auto* create = button(QStringLiteral("backup-drive-create"), m_busy ? m_l10n.uiAguarde() : m_l10n.uiCriarBackup(),
                              int(MaterialIcon::cloudUpload), variant::filled, idle);
        connect(create, &QPushButton::clicked, this, [this] { startDetached(doDriveBackup(), "backup drive"); });
        buttons << create;
        // There must be something to restore: either the service knows the time of a last backup,
        // or linkAccount() found one on the remote side. The second case lets a newly linked
        // device restore before it has made a backup of its own.
        auto* restore = button(QStringLiteral("backup-drive-restore"), m_busy ? m_l10n.uiAguarde() : m_l10n.uiRestaurar(),
                               int(MaterialIcon::restore), variant::outlined, idle && (m_lastBackup || m_remoteExists));
        connect(restore, &QPushButton::clicked, this, [this] { startDetached(restoreFromDrive(), "backup drive restore"); });
        buttons << restore;
        // Offered only while an error is showing, because a new sign-in is one way to recover from
        // a failed Drive operation.
        if (m_error) {
            auto* relog = button(QStringLiteral("backup-drive-relogin"), m_l10n.uiRelogar(), int(MaterialIcon::refresh),
                                 variant::outlined, idle);
            connect(relog, &QPushButton::clicked, this, [this] { startDetached(relogin(), "backup relogin"); });
            buttons << relog;
        }
        auto* unlink = button(QStringLiteral("backup-drive-unlink"), m_l10n.uiDesvincularConta(),
                              int(MaterialIcon::linkOff), variant::outlined, idle);
        connect(unlink, &QPushButton::clicked, this, [this] { startDetached(unlinkAccount(), "backup unlink"); });
        buttons << unlink;
    }
    // Hands over the buttons, which had no parent until now.
    layout->addWidget(new DriveButtons(buttons, card));
    return card;
}

// Builds the desktop card for backups into a folder that a sync client looks after. Choosing a
// folder needs only an idle page; backing up needs a chosen folder as well.
QWidget* BackupSection::buildOneDriveCard()
{
    auto* card = whiteCard(QStringLiteral("backup-onedrive"), m_content);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->addWidget(iconTile(MaterialIcon::cloudQueue, kBlue, QColor(0xE3, 0xEE, 0xFB), card));
    header->addWidget(textLabel(m_l10n.desktopOneDriveBackup(), textRole::subtitle, card), 1);
    layout->addLayout(header);
    layout->addWidget(textLabel(m_l10n.desktopOneDriveBackupDescription(), textRole::body, card));
    auto* folderBox = new QFrame(card);
    folderBox->setObjectName(QStringLiteral("backup-onedrive-folder"));
    folderBox->setStyleSheet(QStringLiteral("QFrame#backup-onedrive-folder { background: #F3F5F6; border-radius: 10px; }"));
    auto* row = new QHBoxLayout(folderBox);
    row->setContentsMargins(12, 10, 12, 10);
    // Icon and colour follow m_folder like the text beside them: a blue folder once one is chosen,
    // a grey info sign before that.
    row->addWidget(new IconLabel(m_folder ? MaterialIcon::folder : MaterialIcon::info, 18, m_folder ? kBlue : kGrey, folderBox),
                   0, Qt::AlignTop);
    auto* path = new QLabel(m_folder.value_or(m_l10n.desktopOneDriveFolderNotSelected()), folderBox);
    path->setObjectName(QStringLiteral("backup-onedrive-path"));
    path->setWordWrap(true);
    path->setMaximumHeight(path->fontMetrics().lineSpacing() * 3 + 2);
    row->addWidget(path, 1);
    layout->addWidget(folderBox);
    layout->addWidget(textLabel(m_l10n.desktopOneDriveManagedByWindows(), textRole::caption, card));
    auto* buttons = new QWidget(card);
    auto* flow = new FlowLayout(buttons, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* choose = button(QStringLiteral("backup-onedrive-choose"),
                          m_folder ? m_l10n.desktopOneDriveChangeFolder() : m_l10n.desktopOneDriveChooseFolder(),
                          int(MaterialIcon::folderOpen), variant::outlined, !m_busy);
    connect(choose, &QPushButton::clicked, this, [this] { startDetached(chooseOneDriveFolder(), "backup choose folder"); });
    // button() returned it without a parent, so it gets one explicitly before it goes into the
    // flow.
    choose->setParent(buttons);
    flow->addWidget(choose);
    // Without a folder the button stays disabled, so backupToOneDrive() is not started from here
    // before a folder has been chosen. While busy the icon makes room for the ring.
    auto* now = button(QStringLiteral("backup-onedrive-now"), m_l10n.desktopOneDriveBackupNow(),
                       m_busy ? 0 : int(MaterialIcon::cloudUpload), variant::filled, !m_busy && m_folder.has_value());
    if (m_busy) {
        auto* ring = new ProgressRing(16, 2, Qt::white, now);
        ring->move(10, 12);
    }
    connect(now, &QPushButton::clicked, this, [this] { startDetached(backupToOneDrive(), "backup onedrive"); });
    now->setParent(buttons);
    flow->addWidget(now);
    layout->addWidget(buttons);
    return card;
}

// --- operations ---

QCoro::Task<> BackupSection::reload()
{
    // There is no co_await in this function, so it runs through in one go. The values are still
    // collected in locals first and stored only after the check that the section exists.
    QPointer<BackupSection> self(this);
    auto lastBackup = m_service.getLastBackupTime();
    auto lastRestore = m_service.getLastRestoreTime();
    auto email = m_service.getAuthedEmail();
    // Read only in desktop mode; in the compact form m_folder ends up empty.
    std::optional<QString> folder;
    if (m_desktop)
        folder = m_service.getDesktopOneDriveBackupFolder();
    if (!self)
        co_return;
    m_lastBackup = lastBackup;
    m_lastRestore = lastRestore;
    m_email = email;
    m_folder = folder;
    // The line describes an earlier remote check and is dropped on each refresh. m_remoteExists is
    // left alone, so a restore that linking made possible stays available.
    m_remoteLine.reset();
    // Builds with the current m_busy. An operation that calls reload() before it has finished
    // therefore keeps its buttons disabled, and has to clear the flag and rebuild afterwards.
    rebuild();
}

// Links a Google account behind a modal progress dialog, then looks for backups already stored
// there. The busy check stops a second start while one is running, and no email from the service
// means that linking did not succeed.
QCoro::Task<> BackupSection::linkAccount()
{
    if (m_busy)
        co_return;
    QPointer<BackupSection> self(this);
    // A QPointer because the dialog is a child of the section and can be destroyed with it during
    // the wait.
    QPointer<RoundedDialog> progress = new RoundedDialog(RoundedDialog::Frame{14}, this);
    progress->setObjectName(QStringLiteral("backup-link-progress"));
    progress->setModal(true);
    progress->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* column = new QVBoxLayout(progress);
    column->setContentsMargins(28, 24, 28, 24);
    auto* ring = new ProgressRing(32, 3, kAccent, progress);
    column->addWidget(ring, 0, Qt::AlignCenter);
    column->addWidget(new QLabel(m_l10n.uiAguarde(), progress), 0, Qt::AlignCenter);
    auto* hint = new QLabel(m_l10n.uiAutorizandoAcessoGoogleDrive(), progress);
    hint->setStyleSheet(QStringLiteral("color: #747B87; font-size: 12px;"));
    column->addWidget(hint, 0, Qt::AlignCenter);
    // open() shows the dialog and returns at once. A blocking exec() would hold up the coroutine
    // before the linking had even started.
    progress->open();
    setBusy(true);

    auto linkTask = m_service.linkAccountInteractive();
    const auto email = co_await std::move(linkTask);
    std::optional<QString> issue;
    backup::RemoteBackupState remote;
    if (!email) {
        if (self)
            issue = m_service.getLastIssueMessage();
    } else {
        auto check = m_service.checkRemoteBackup();
        remote = co_await std::move(check);
    }
    if (!self)
        co_return;
    if (progress)
        progress->done(QDialog::Accepted);
    m_email = email;
    // The flag is set directly, so that the single rebuild below shows the account, the remote
    // line and the enabled buttons together.
    m_busy = false;
    m_remoteExists = email && remote.exists;
    // Three results are possible: a backup with a date, a backup whose date is unknown, and no
    // backup. Each sets m_remoteLine, which appears on the card and in the final message.
    if (email) {
        if (remote.exists && remote.modifiedAt)
            m_remoteLine = m_l10n.uiUltimoBackupRemotoDate(*remote.modifiedAt);
        else if (remote.exists)
            m_remoteLine = m_l10n.uiHaBackupsRemotosConta();
        else
            m_remoteLine = m_l10n.uiNenhumBackupRemotoConta();
    }
    rebuild();
    // A missing email has two explanations, and a missing Drive client is reported first since
    // trying again would not help. The last branch may dereference m_remoteLine because each case
    // with an email has set it above.
    if (!email && !m_service.driveConfigured())
        snack(m_l10n.backupCloudNotConfigured(), int(SnackbarTone::orange));
    else if (!email)
        snack(issue ? m_l10n.backupSignInFailed() : m_l10n.uiFalhaVincularContaTenteNovamente(), int(SnackbarTone::orange));
    else
        snack(*m_remoteLine, int(SnackbarTone::plain));
}

// Creates a backup on Drive and reports one of four results: success, Drive not configured, an
// exception with a text, or a plain false from the service.
QCoro::Task<> BackupSection::doDriveBackup()
{
    if (m_busy)
        co_return;
    QPointer<BackupSection> self(this);
    // Removes the message of the previous attempt, so that the rebuild in setBusy() already draws
    // the page without the banner.
    m_error.reset();
    setBusy(true);
    // The results are kept outside the try block because C++ does not allow co_await inside a
    // catch handler; the refresh and the messages follow once the handlers are done.
    bool ok = false;
    bool notConfigured = false;
    std::optional<QString> thrown;
    try {
        auto task = m_service.createBackup(m_state);
        ok = co_await std::move(task);
        if (ok && self)
            m_email = m_service.getAuthedEmail();
    } catch (const backup::BackupException& e) {
        // Without a drive client there is nothing to sign in to again: no error banner, no re-login.
        notConfigured = e.code() == QLatin1String("drive_not_configured");
        if (!notConfigured)
            thrown = backupFailureText(m_l10n, std::current_exception());
    } catch (...) {
        thrown = backupFailureText(m_l10n, std::current_exception());
    }
    if (!self)
        co_return;
    // Only an exception with a text raises the banner. If the service just returns false, m_error
    // stays empty and the user sees the general failure message.
    if (thrown)
        m_error = thrown;
    // Refreshes after failures too. m_busy is still set, so the buttons stay disabled in this
    // rebuild until the flag is cleared below.
    auto load = reload();
    co_await std::move(load);
    // Checked again because the section could have gone during this second wait.
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
    if (ok)
        snack(m_l10n.backupSuccess(), int(SnackbarTone::plain));
    else if (notConfigured)
        snack(m_l10n.backupCloudNotConfigured(), int(SnackbarTone::orange));
    else
        snack(thrown ? m_l10n.backupFailed() + QStringLiteral(". ") + *thrown : m_l10n.backupFailed(), int(SnackbarTone::plain));
}

// Replaces the user's current data with the Drive backup, so it asks first and changes nothing
// unless the answer is yes.
QCoro::Task<> BackupSection::restoreFromDrive()
{
    if (m_busy)
        co_return;
    QPointer<BackupSection> self(this);
    auto ask = askToConfirm(
        this, m_l10n.uiRestaurarBackup(),
        m_l10n.uiIssoSubstituiraCompletamenteSeusDadosAtuaisCategoriasProdutosPedidosSessoesConfiguracoesDesejaContinuar(),
        m_l10n.cancel(), m_l10n.uiRestaurar());
    const bool yes = co_await std::move(ask);
    if (!self || !yes)
        co_return;
    m_error.reset();
    setBusy(true);
    std::optional<QString> thrown;
    bool notConfigured = false;
    backup::RestoreOutcome outcome;
    try {
        auto task = m_service.restoreBackup(m_state);
        outcome = co_await std::move(task);
        // The refresh runs inside the try block, so an exception from it is reported in the same
        // way as one from the restore itself.
        if (self) {
            auto load = reload();
            co_await std::move(load);
        }
    } catch (const backup::BackupException& e) {
        notConfigured = e.code() == QLatin1String("drive_not_configured");
        if (self)
            thrown = backupFailureText(m_l10n, std::current_exception());
    } catch (...) {
        if (self)
            thrown = backupFailureText(m_l10n, std::current_exception());
    }
    if (!self)
        co_return;
    // A missing Drive configuration gets no banner, which would also bring up the button for
    // signing in again; its text appears only in the message below.
    m_error = notConfigured ? std::nullopt : thrown;
    m_busy = false;
    rebuild();
    // A failure is reported with its reason. Otherwise the number of skipped records decides: 3
    // skipped gives the orange message with that count, 0 the plain success text.
    if (thrown)
        snack(m_l10n.restoreFailed() + QStringLiteral(": ") + *thrown, int(SnackbarTone::plain));
    else if (outcome.skippedRecords > 0)
        snack(m_l10n.backupRestoredWithSkipped(outcome.skippedRecords), int(SnackbarTone::orange));
    else
        snack(m_l10n.restoreSuccess(), int(SnackbarTone::plain));
}

// Signs out and then runs a complete Drive backup, so the user's failed action is tried again with
// a fresh session. doDriveBackup() sets the busy state and reports the result, which is why no
// message is shown here.
QCoro::Task<> BackupSection::relogin()
{
    QPointer<BackupSection> self(this);
    auto out = m_service.signOut();
    co_await std::move(out);
    if (!self)
        co_return;
    m_error.reset();
    auto backupTask = doDriveBackup();
    co_await std::move(backupTask);
}

// Signs out of the Google account once the user has confirmed; a refusal leaves the members as
// they were.
QCoro::Task<> BackupSection::unlinkAccount()
{
    QPointer<BackupSection> self(this);
    auto ask = askToConfirm(
        this, m_l10n.uiDesvincularConta(),
        m_l10n.uiIssoIraDesconectarContaGoogleAtualSeraNecessarioAutorizarNovamenteFuturosBackupsContinuar(),
        m_l10n.cancel(), m_l10n.uiDesvincular());
    const bool yes = co_await std::move(ask);
    if (!self || !yes)
        co_return;
    auto out = m_service.signOut();
    co_await std::move(out);
    if (!self)
        co_return;
    // All three describe the account just left. If m_remoteExists stayed set, the restore button
    // would be enabled for the next account before anything was known about it. m_lastBackup can
    // stay, because the card tests the email first.
    m_email.reset();
    m_remoteLine.reset();
    m_remoteExists = false;
    rebuild();
    snack(m_l10n.uiContaDesvinculada(), int(SnackbarTone::plain));
}

// Saves a complete backup to a place the user picks. The service returns the path, or nothing if
// the user cancelled, and reports failures by exception.
QCoro::Task<> BackupSection::saveCompleteBackupAs()
{
    QPointer<BackupSection> self(this);
    setBusy(true);
    try {
        auto task = m_service.saveCompleteBackupAs(m_state);
        const auto path = co_await std::move(task);
        // Leaves without clearing the busy flag, since the flag is gone together with the section.
        if (!self)
            co_return;
        if (!path) {
            snack(m_l10n.uiBackupCancelado(), int(SnackbarTone::plain));
        } else {
            // Brings the shown dates up to date before the success message; a cancelled save
            // changed nothing and skips this.
            auto load = reload();
            co_await std::move(load);
            if (self)
                snack(m_l10n.uiBackupCompletoSalvo(*path), int(SnackbarTone::green), 4000);
        }
    } catch (...) {
        if (self)
            snack(m_l10n.uiErroCriarBackup(backupFailureText(m_l10n, std::current_exception())), int(SnackbarTone::red));
    }
    // Success, cancellation and failure all meet here, so the buttons are enabled again whichever
    // way the operation ended.
    if (self)
        setBusy(false);
}

// Follows the same course as saving to a file, but the service hands the backup over for sharing.
QCoro::Task<> BackupSection::shareCompleteBackup()
{
    QPointer<BackupSection> self(this);
    setBusy(true);
    try {
        auto task = m_service.shareCompleteBackup(m_state);
        const auto outcome = co_await std::move(task);
        if (!self)
            co_return;
        // Only an explicit cancellation is singled out; any other outcome that comes back without
        // an exception counts as sent.
        if (outcome == backup::ShareOutcome::cancelled) {
            snack(m_l10n.uiBackupCancelado(), int(SnackbarTone::plain));
        } else {
            auto load = reload();
            co_await std::move(load);
            if (self)
                snack(m_l10n.uiBackupEnviadoCompartilhamento(), int(SnackbarTone::green));
        }
    } catch (...) {
        if (self)
            snack(m_l10n.uiErroCompartilharBackup(backupFailureText(m_l10n, std::current_exception())), int(SnackbarTone::red));
    }
    if (self)
        setBusy(false);
}

// Restores from a file in two stages with a question between them: the service first reads the
// picked file, the user then sees its date and contents, and only a yes starts the restore. Each
// stage has its own error message.
QCoro::Task<> BackupSection::restoreFromSelectedBackup()
{
    QPointer<BackupSection> self(this);
    setBusy(true);
    std::optional<backup::BackupPickedFile> picked;
    try {
        auto pick = m_service.pickBackupFileForRestore();
        picked = co_await std::move(pick);
    } catch (...) {
        // This path ends the coroutine early and never reaches the shared exit at the bottom, so
        // it has to lift the busy state itself.
        if (self) {
            setBusy(false);
            snack(m_l10n.uiErroSelecionarBackup(backupFailureText(m_l10n, std::current_exception())), int(SnackbarTone::red));
        }
        co_return;
    }
    if (!self)
        co_return;
    // Nothing runs while the user is deciding, so the page is idle during the question and becomes
    // busy again only for the restore.
    setBusy(false);
    if (!picked) {
        snack(m_l10n.uiBackupCancelado(), int(SnackbarTone::plain));
        co_return;
    }
    // A file may carry no creation time; the question then shows "-" in its place.
    const QString created = picked->createdAt ? formatDate(*picked->createdAt) : QStringLiteral("-");
    auto ask = askToConfirm(this, m_l10n.uiRestaurarBackupSelecionado(),
                            m_l10n.uiConfirmarRestauracaoArquivoBackup(picked->fileName, created, picked->productCount,
                                                                       picked->orderCount, picked->categoryCount),
                            m_l10n.uiCANCELAR(), m_l10n.uiRESTAURAR());
    const bool yes = co_await std::move(ask);
    if (!self || !yes)
        co_return;
    setBusy(true);
    try {
        // Hands the picked file over to the service, so picked must not be read after this. The
        // name and the counts were needed only for the question above.
        auto restore = m_service.restorePickedBackup(m_state, std::move(*picked));
        const backup::RestoreOutcome outcome = co_await std::move(restore);
        if (!self)
            co_return;
        auto load = reload();
        co_await std::move(load);
        // Both messages mean the restore went through. Skipped records get an orange one that
        // stays for 8000 ms, giving time to read the number.
        if (self && outcome.skippedRecords > 0)
            snack(m_l10n.backupRestoredWithSkipped(outcome.skippedRecords), int(SnackbarTone::orange), 8000);
        else if (self)
            snack(m_l10n.uiBackupRestauradoSucesso(), int(SnackbarTone::green));
    } catch (...) {
        if (self)
            snack(m_l10n.backupRestoreError(backupFailureText(m_l10n, std::current_exception())), int(SnackbarTone::red));
    }
    if (self)
        setBusy(false);
}

// Lets the user choose the folder for desktop backups. Cancelling returns no folder, shows no
// message and keeps the earlier choice.
QCoro::Task<> BackupSection::chooseOneDriveFolder()
{
    QPointer<BackupSection> self(this);
    setBusy(true);
    try {
        auto task = m_service.chooseDesktopOneDriveBackupFolder();
        const auto folder = co_await std::move(task);
        if (self && folder) {
            // The new path is not on screen yet; the rebuild in setBusy(false) at the end draws it
            // and enables the backup button.
            m_folder = folder;
            snack(m_l10n.desktopOneDriveFolderSelected(), int(SnackbarTone::plain));
        }
    } catch (...) {
        if (self)
            snack(backupFailureText(m_l10n, std::current_exception()), int(SnackbarTone::red));
    }
    if (self)
        setBusy(false);
}

// Writes a complete backup into the chosen folder. There is no dialog and so no cancelled case:
// the service either returns the path it wrote or throws.
QCoro::Task<> BackupSection::backupToOneDrive()
{
    QPointer<BackupSection> self(this);
    setBusy(true);
    try {
        auto task = m_service.saveCompleteBackupToDesktopOneDrive(m_state);
        const QString path = co_await std::move(task);
        if (!self)
            co_return;
        auto load = reload();
        co_await std::move(load);
        if (self)
            snack(m_l10n.desktopOneDriveBackupSaved(path), int(SnackbarTone::green));
    } catch (...) {
        if (self)
            snack(backupFailureText(m_l10n, std::current_exception()), int(SnackbarTone::red));
    }
    if (self)
        setBusy(false);
}

// Shows the service's recent log lines in a modal dialog. The lines are read once at opening, so
// entries written later do not appear until it is opened again.
void BackupSection::showDiagnosticLogs()
{
    const QStringList lines = m_service.getRecentLogs();
    auto* dialog = new RoundedDialog(RoundedDialog::Frame{14}, this);
    dialog->setObjectName(QStringLiteral("backup-logs-dialog"));
    // Frees the dialog when it is closed, by either button; without it each opening would leave
    // another hidden dialog attached to the section.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->resize(640, 520);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 16, 20, 16);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(new IconLabel(MaterialIcon::bugReport, 20, kAccent, dialog));
    titleRow->addWidget(textLabel(m_l10n.uiLogsDiagnostico(), textRole::title, dialog), 1);
    auto* clear = new QToolButton(dialog);
    clear->setObjectName(QStringLiteral("backup-logs-clear"));
    clear->setToolTip(m_l10n.uiLimparLogs());
    clear->setIcon(makeIcon(MaterialIcon::deleteOutline, kGrey, 20));
    clear->setAutoRaise(true);
    titleRow->addWidget(clear);
    column->addLayout(titleRow);
    QWidget* body;
    if (lines.isEmpty()) {
        // The catalogue keeps an escaped line break (a backslash or two, then "n") where the text breaks.
        QString text = m_l10n.uiNenhumLogDisponivelRealizeOperacaoBackupGerarLogs();
        // The longer form must be replaced first. In a text with two backslashes before the "n",
        // replacing the short form first would use up only one of them and leave the other in
        // front of the line break.
        text.replace(QStringLiteral("\\\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        auto* empty = new QLabel(text, dialog);
        empty->setObjectName(QStringLiteral("backup-logs-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setStyleSheet(QStringLiteral("color: #747B87;"));
        body = empty;
    } else {
        auto* text = new QPlainTextEdit(lines.join(QLatin1Char('\n')), dialog);
        text->setObjectName(QStringLiteral("backup-logs-text"));
        text->setReadOnly(true);
        // Keeps each log entry on its own line; long ones are scrolled sideways.
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(9);
        text->setFont(mono);
        body = text;
    }
    // The same height for the log and for the empty text, so the dialog looks alike in both cases.
    body->setFixedHeight(400);
    column->addWidget(body);
    auto* close = new QPushButton(m_l10n.uiFECHAR(), dialog);
    close->setObjectName(QStringLiteral("backup-logs-close"));
    close->setProperty(variant::property, variant::text);
    column->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<BackupSection> self(this);
    // Closes the dialog instead of emptying it, as its text is a copy taken earlier. The dialog is
    // the connection's context, so the handler is disconnected when the dialog is destroyed.
    connect(clear, &QToolButton::clicked, dialog, [this, self, dialog] {
        m_service.clearLogs();
        dialog->accept();
        if (self)
            snack(m_l10n.uiLogsLimposSucesso(), int(SnackbarTone::plain));
    });
    dialog->open();
}

} // namespace mesavo::ui
