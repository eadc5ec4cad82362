/*
 * Builds a settings panel that lists production sectors as draggable cards and lets each sector,
 * and production as a whole, be given a printer. The sectors come from the application state and
 * the printer choices from a preference-backed repository; edits go to those two, and render()
 * then rebuilds the content widget from them. Construction shows a progress ring, and load()
 * fetches printers and settings before the first full render. State notifications are gathered by
 * a zero-interval timer and compared with the sectors held by the model, so that unrelated changes
 * leave the cards alone. Dialogs and state updates run as detached coroutines, which check that
 * the panel still exists before using it after a wait.
 */
#include "printing/production_sectors_section.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "printing/print_service.h"
#include "state/app_state.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// Marks a drag as coming from one of these cards. The payload is the row number as decimal text,
// written by the handle and parsed again on drop.
const char* const kSectorRowMime = "application/x-mesavo-sector-row";

QLabel* sectorsLabel(const QString& text, QWidget* parent, const char* role = textRole::body)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // sector and printer names are typed or come from the print system
    label->setProperty(textRole::property, role);
    return label;
}

// The handle a card is dragged by.
class SectorDragHandle final : public IconLabel {
public:
    // The row is fixed for the life of the handle. It stays right because render() builds new
    // handles whenever the cards are laid out again.
    SectorDragHandle(int row, QWidget* parent) : IconLabel(MaterialIcon::dragHandle, 22, theme::mutedText, parent), m_row(row)
    {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    // The base handler is not called on purpose: QWidget's would ignore the press, and the moves
    // that follow would then not come to this handle.
    void mousePressEvent(QMouseEvent* event) override { m_pressAt = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The distance is the sum of both axes, so a press wobble does not start a drag. With a
        // start distance of 10, a move of 3 across and 4 down gives 7 and is ignored, while 6 and
        // 5 give 11 and begin the drag.
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        // The drag takes ownership of the mime data through setMimeData, and Qt disposes of the
        // drag itself once it has ended, so neither is deleted here.
        auto* mime = new QMimeData();
        mime->setData(QString::fromLatin1(kSectorRowMime), QByteArray::number(m_row));
        drag->setMimeData(mime);
        // The parent is the card the handle was created in, so the whole card, not just the icon,
        // follows the pointer.
        if (QWidget* card = parentWidget())
            drag->setPixmap(card->grab());
        // Blocks until the drag ends, so the drop is handled while this call is still on the stack
        // and the handle must outlive it.
        drag->exec(Qt::MoveAction);
    }

private:
    int m_row;
    QPoint m_pressAt;
};

// The cards' column: a drop lands between the cards, counted while the dragged card is still in place.
class SectorDropList final : public QWidget {
public:
    SectorDropList(std::function<void(int, int)> onDrop, QWidget* parent) : QWidget(parent), m_onDrop(std::move(onDrop))
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(kSectorRowMime)))
            event->acceptProposedAction();
    }
    // The format needs no second check: Qt sends move events to a widget only after it has
    // accepted the enter event.
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        bool ok = false;
        // A payload that is not a number ends the drop here without moving anything.
        const int from = event->mimeData()->data(QString::fromLatin1(kSectorRowMime)).toInt(&ok);
        if (!ok)
            return;
        const int y = event->position().toPoint().y();
        int destination = 0;
        // The destination is the number of cards whose centre lies above the drop point; the order
        // in which findChildren returns them does not matter. With centres at 30, 90 and 150, a
        // drop at 100 gives 2, before the third card. Dragging row 0 there turns A, B, C into B,
        // A, C. The dragged card counts as well, so dropping row 1 near its own centre gives 1 or
        // 2, both of which mean its present place. Card geometry and drop position share this
        // widget's coordinates because the cards are direct children.
        for (QWidget* card : findChildren<QWidget*>(QStringLiteral("print-sectors-card"), Qt::FindDirectChildrenOnly)) {
            if (card->geometry().center().y() < y)
                ++destination;
        }
        event->acceptProposedAction();
        // After the drag's own event handling has ended: the move rebuilds the cards.
        QTimer::singleShot(0, this, [this, from, destination] { m_onDrop(from, destination); });
    }

private:
    std::function<void(int, int)> m_onDrop;
};

} // namespace

ProductionSectorsSection::ProductionSectorsSection(AppState& state, const AppLocalizations& l10n, PreferenceStore& store,
                                                   std::function<PrintDependencies()> printing, QWidget* parent)
    : QFrame(parent), m_state(state), m_l10n(l10n), m_repository(store), m_printing(std::move(printing)),
      m_coalesce(new QTimer(this))
{
    setObjectName(QStringLiteral("print-sectors-section"));
    setAttribute(Qt::WA_StyledBackground);
    // The card rule is set on the section, so cards created by later renders pick it up through
    // their object name.
    setStyleSheet(QStringLiteral("#print-sectors-section { background: white; border: 1px solid %1; border-radius: 14px; }"
                                 "#print-sectors-card { background: %2; border: 1px solid %1; border-radius: 10px; }")
                      .arg(theme::border.name(), theme::pageBackground.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    // The model gets a callback that passes a reorder on to the state, which holds the real order;
    // the model keeps only the list being shown.
    m_model = new ProductionSectorsModel([this](int from, int destination) {
        startDetached(m_state.reorderProductionSector(from, destination), "[ProductionSectorsSection] reordenar");
    }, this);
    // Restarting a zero-interval single-shot timer merges a burst of notifications into one
    // comparison on the next pass of the event loop.
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    // Only a change of the sectors rebuilds the cards: other state changes would reset an open choice.
    connect(m_coalesce, &QTimer::timeout, this, [this] {
        // Sectors are compared position by position, so a pure reorder counts as a change too. An
        // empty model also forces a render, which covers both the loading phase, when the model
        // has not been filled, and a state without sectors.
        const QList<ProductionSector> now = m_state.productionSectors();
        const QList<ProductionSector>& shown = m_model->sectors();
        bool same = now.size() == shown.size();
        for (qsizetype i = 0; same && i < now.size(); ++i)
            same = now[i].id == shown[i].id && now[i].name == shown[i].name && now[i].active == shown[i].active;
        if (!same || m_model->rowCount() == 0)
            render();
    });
    // The callback captures this, so the returned id is kept for the destructor to unregister it.
    m_listener = m_state.addListener([this] { m_coalesce->start(); });
    // Shows the progress ring first, since m_loading starts out true; load() renders again when
    // its data is in.
    render();
    startDetached(load(), "[ProductionSectorsSection] carregar");
}

// Without this the state would go on calling a lambda that points at a destroyed section.
ProductionSectorsSection::~ProductionSectorsSection() { m_state.removeListener(m_listener); }

QCoro::Task<> ProductionSectorsSection::load()
{
    // The section can be closed while the printers are being listed. The guarded pointer tells the
    // coroutine so, and no member is touched after the wait until it has been checked.
    QPointer<ProductionSectorsSection> self(this);
    QList<SystemPrinter> printers;
    try {
        // The service lives in the coroutine frame, so it stays alive until the awaited listing
        // has finished.
        PrintService service(m_printing ? m_printing() : PrintDependencies::forProgram());
        auto listing = service.availablePrinters();
        printers = co_await std::move(listing);
    } catch (...) {
        qWarning().noquote() << "[ProductionSectorsSection] impressoras indisponiveis:"
                             << currentErrorText(std::current_exception());
    }
    // A failed listing also arrives here, with an empty list: the section still opens and its
    // sectors can be edited without printers.
    if (!self)
        co_return;
    m_printers.clear();
    // A queue without a display name is shown by its id, so no entry appears blank.
    for (const SystemPrinter& p : printers)
        m_printers.append({p.id, p.displayName.isEmpty() ? p.id : p.displayName});
    // Read only: opening the section chooses no printer for anyone.
    try {
        m_settings = m_repository.load();
    } catch (...) {
        showSnackbar(this, SnackbarRequest(currentErrorText(std::current_exception())).withTone(SnackbarTone::red));
    }
    // Cleared after a failed read as well, so the progress ring does not stay up; the settings
    // then keep the values they had.
    m_loading = false;
    render();
}

// Stores first and updates the copy in memory only once the store has succeeded. If saving throws,
// m_settings is unchanged and the render puts the combo boxes back to the previous choice.
void ProductionSectorsSection::saveSettings(const ProductionPrinterSettings& settings)
{
    try {
        m_repository.save(settings);
        m_settings = settings;
    } catch (...) {
        showSnackbar(this, SnackbarRequest(currentErrorText(std::current_exception())).withTone(SnackbarTone::red));
    }
    render();
}

void ProductionSectorsSection::chooseSectorPrinter(const QString& sectorId, const QString& choice)
{
    // Works on a copy, so the settings in memory stay as they are until saveSettings() has stored
    // the new map.
    OrderedMap<QString, QString> map = m_settings.sectorPrinterIds;
    // The default is expressed by having no entry. Removing the sector's id is what makes
    // sectorCard() select the default item again.
    if (choice == kDefaultChoice)
        map.remove(sectorId);
    else
        map.insert(sectorId, choice);
    ProductionPrinterSettings::Changes changes;
    changes.sectorPrinterIds = map;
    saveSettings(m_settings.copyWith(changes));
}

void ProductionSectorsSection::dropSector(int from, int destination)
{
    // A move the model refuses leaves the existing cards in place.
    if (m_model->moveRows(QModelIndex(), from, 1, QModelIndex(), destination))
        render(); // the cards follow the state's new order
}

// Gives back the text exactly as typed, including blank text; the callers trim it and drop empty
// names. After the wait only locals are used, so this can finish even if the section has gone.
QCoro::Task<std::optional<QString>> ProductionSectorsSection::askName(QString initial)
{
    QPointer<RoundedDialog> dialog = new RoundedDialog(RoundedDialog::Frame{14}, this);
    dialog->setObjectName(QStringLiteral("print-sectors-name-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(sectorsLabel(m_l10n.productionSectorName(), dialog, textRole::title));
    auto* edit = new QLineEdit(initial, dialog);
    edit->setObjectName(QStringLiteral("print-sectors-name-edit"));
    edit->setMinimumHeight(40);
    column->addWidget(edit);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(m_l10n.cancel(), dialog);
    cancel->setObjectName(QStringLiteral("print-sectors-name-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("print-sectors-name-ok"));
    ok->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    connect(edit, &QLineEdit::returnPressed, dialog.data(), &QDialog::accept);
    // The dialog deletes itself on closing, taking the line edit with it. The text is therefore
    // copied when the dialog finishes, into a string owned jointly by the handler and this
    // coroutine.
    auto typed = std::make_shared<QString>();
    connect(dialog.data(), &QDialog::finished, dialog.data(), [edit, typed] { *typed = edit->text(); });
    // open() returns at once, so the coroutine suspends at the wait below and the event loop keeps
    // running, instead of a nested one being started.
    dialog->open();
    edit->setFocus();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *typed;
}

// The sector is taken by value: the copy in the coroutine frame stays valid while the dialog is
// open, even if a state change rebuilds the card that started the removal.
QCoro::Task<> ProductionSectorsSection::removeSector(ProductionSector sector)
{
    QPointer<ProductionSectorsSection> self(this);
    QList<ProductionSector> others;
    // A sector cannot take over its own categories, so it is left out. Switched-off sectors remain
    // available as replacements.
    for (const ProductionSector& s : m_state.productionSectors()) {
        if (s.id != sector.id)
            others.append(s);
    }
    QPointer<RoundedDialog> dialog = new RoundedDialog(RoundedDialog::Frame{14}, this);
    dialog->setObjectName(QStringLiteral("print-sectors-remove-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(sectorsLabel(m_l10n.productionSectorRemove(), dialog, textRole::title));
    auto* message = sectorsLabel(m_l10n.productionSectorRemoveMessage(productionSectorShownName(sector, m_l10n)), dialog);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addWidget(sectorsLabel(m_l10n.productionSectorReplacement(), dialog, textRole::caption));
    auto* replacement = new QComboBox(dialog);
    replacement->setObjectName(QStringLiteral("print-sectors-replacement"));
    replacement->setMinimumHeight(38);
    // Each item carries the sector id as its data, because shown names need not be unique; the
    // last item carries "none" instead.
    for (const ProductionSector& s : others)
        replacement->addItem(productionSectorShownName(s, m_l10n), s.id);
    replacement->addItem(m_l10n.productionDoNotSend(), QStringLiteral("none"));
    replacement->setCurrentIndex(0); // the first other sector, else "none"
    column->addWidget(replacement);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(m_l10n.cancel(), dialog);
    cancel->setObjectName(QStringLiteral("print-sectors-remove-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* confirm = new QPushButton(m_l10n.delete_(), dialog);
    confirm->setObjectName(QStringLiteral("print-sectors-remove-confirm"));
    confirm->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    // Outlives the dialog and its combo box, whose current data is copied here on finishing.
    auto chosen = std::make_shared<QString>(QStringLiteral("none"));
    connect(dialog.data(), &QDialog::finished, dialog.data(),
            [replacement, chosen] { *chosen = replacement->currentData().toString(); });
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // The section is checked before m_state is used, since the reference is reached through it.
    if (!self || result != QDialog::Accepted)
        co_return;
    auto removal = m_state.removeProductionSector(sector.id, *chosen);
    co_await std::move(removal);
}

// Builds one card from the sector and the current printer settings. The row must be the sector's
// index in the model, as the drag handle sends it back on a drop.
QWidget* ProductionSectorsSection::sectorCard(const ProductionSector& sector, int row, QWidget* parent)
{
    auto* card = new QFrame(parent);
    // This name does two jobs: the section's style sheet selects cards by it, and SectorDropList
    // finds the cards to count by it. Renaming it in one place breaks styling or reordering.
    card->setObjectName(QStringLiteral("print-sectors-card"));
    card->setProperty("sectorId", sector.id);
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    auto* handle = new SectorDragHandle(row, card);
    handle->setObjectName(QStringLiteral("print-sectors-drag"));
    top->addWidget(handle);
    auto* name = sectorsLabel(productionSectorShownName(sector, m_l10n), card, textRole::subtitle);
    name->setObjectName(QStringLiteral("print-sectors-name"));
    top->addWidget(name, 1);
    auto* active = new QCheckBox(card);
    active->setObjectName(QStringLiteral("print-sectors-active"));
    // Set before the signal is connected, so building a card does not send an update to the state.
    active->setChecked(sector.active);
    // The id is copied into the handler because the sector parameter is a reference that may not
    // last as long as the card.
    connect(active, &QCheckBox::toggled, this, [this, id = sector.id](bool on) {
        startDetached(m_state.updateProductionSector(id, std::nullopt, on), "[ProductionSectorsSection] ativar");
    });
    top->addWidget(active);
    const auto iconButton = [&](const QString& objectName, MaterialIcon icon, const QString& tip) {
        auto* b = new QToolButton(card);
        b->setObjectName(objectName);
        b->setIcon(makeIcon(icon, theme::onSurface, 20));
        b->setToolTip(tip);
        b->setProperty(variant::property, variant::icon);
        top->addWidget(b);
        return b;
    };
    auto* rename = iconButton(QStringLiteral("print-sectors-rename"), MaterialIcon::edit, m_l10n.productionSectorRename());
    connect(rename, &QToolButton::clicked, this, [this, sector] {
        // The coroutine lambda captures nothing and gets its data as arguments. Arguments are
        // copied into the coroutine frame, whereas captures would belong to the temporary lambda,
        // which is gone by the time the dialog is answered.
        startDetached([](QPointer<ProductionSectorsSection> self, ProductionSector s) -> QCoro::Task<> {
            // Needs no check of self: a QCoro task starts running at once, inside the click
            // handler of a living section.
            auto asking = self->askName(productionSectorShownName(s, self->m_l10n));
            const std::optional<QString> name = co_await std::move(asking);
            // Cancelling and a name of spaces alone both change nothing. A name typed as "  Bar "
            // is passed on as "Bar".
            if (!self || !name || name->trimmed().isEmpty())
                co_return;
            auto update = self->m_state.updateProductionSector(s.id, name->trimmed(), std::nullopt);
            co_await std::move(update);
        }(QPointer<ProductionSectorsSection>(this), sector), "[ProductionSectorsSection] renomear");
    });
    auto* remove = iconButton(QStringLiteral("print-sectors-remove"), MaterialIcon::deleteOutline, m_l10n.productionSectorRemove());
    connect(remove, &QToolButton::clicked, this,
            [this, sector] { startDetached(removeSector(sector), "[ProductionSectorsSection] remover"); });
    column->addLayout(top);

    column->addWidget(sectorsLabel(m_l10n.productionSectorPrinter(), card, textRole::caption));
    auto* printer = new QComboBox(card);
    printer->setObjectName(QStringLiteral("print-sectors-printer"));
    printer->setMinimumHeight(36);
    // Stays at index 0, which is the fallback of the selection below.
    printer->addItem(m_l10n.productionUseDefaultPrinter(), kDefaultChoice);
    const std::optional<QString> stored = m_settings.sectorPrinterIds.contains(sector.id)
        ? std::optional<QString>(m_settings.sectorPrinterIds.value(sector.id))
        : std::nullopt;
    bool installed = false;
    for (const auto& [id, label] : m_printers)
        installed = installed || (stored && id == *stored);
    // A stored printer that is not listed now gets an entry of its own, marked unavailable and
    // carrying the stored id. The card then shows what is really stored instead of seeming to use
    // the default. For a stored "q7" that is not listed, the order is default, "q7" with the mark,
    // then the listed printers, and index 1 is selected.
    if (stored && !installed)
        printer->addItem(*stored + QStringLiteral(" (") + m_l10n.upgradeComparisonUnavailable() + u')', *stored);
    for (const auto& [id, label] : m_printers)
        printer->addItem(label, id);
    // findData answers -1 when nothing matches, which max turns into the default item.
    printer->setCurrentIndex(std::max(0, printer->findData(stored.value_or(kDefaultChoice))));
    // activated is emitted for a choice by the user, not for setCurrentIndex, so filling the box
    // does not save anything.
    connect(printer, &QComboBox::activated, this, [this, printer, id = sector.id](int index) {
        const QString choice = printer->itemData(index).toString();
        // Saving renders again and discards this combo box, so it waits until the box has finished
        // handling its own signal. The choice is read beforehand, leaving the delayed call
        // independent of the box.
        QTimer::singleShot(0, this, [this, id, choice] { chooseSectorPrinter(id, choice); });
    });
    column->addWidget(printer);
    return card;
}

// Replaces the whole content instead of updating widgets, so unsaved widget state, such as an open
// list, is lost on each call. Callers should therefore render only when something shown has
// changed.
void ProductionSectorsSection::render()
{
    // Deleted later because a render can be triggered from a handler belonging to the old content.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Returns before the model is filled, so it stays empty until the first full render.
    if (m_loading) {
        auto* progress = new ProgressRing(32, 3, theme::primary, m_content);
        progress->setObjectName(QStringLiteral("print-sectors-loading"));
        column->addWidget(progress, 0, Qt::AlignCenter);
        return;
    }
    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(MaterialIcon::print, 24, theme::primary, m_content), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(sectorsLabel(m_l10n.productionSectorsTitle(), m_content, textRole::subtitle));
    auto* subtitle = sectorsLabel(m_l10n.productionSectorsSubtitle(), m_content, textRole::caption);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* add = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 18), m_l10n.productionSectorAdd(), m_content);
    add->setObjectName(QStringLiteral("print-sectors-add"));
    add->setProperty(variant::property, variant::filled);
    connect(add, &QPushButton::clicked, this, [this] {
        // Follows the pattern of the rename button: the guarded pointer is an argument, not a
        // capture, so that it survives the wait for the dialog.
        startDetached([](QPointer<ProductionSectorsSection> self) -> QCoro::Task<> {
            auto asking = self->askName();
            const std::optional<QString> name = co_await std::move(asking);
            if (!self || !name || name->trimmed().isEmpty())
                co_return;
            auto adding = self->m_state.addProductionSector(name->trimmed());
            co_await std::move(adding);
        }(QPointer<ProductionSectorsSection>(this)), "[ProductionSectorsSection] adicionar");
    });
    header->addWidget(add, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(sectorsLabel(m_l10n.productionDefaultPrinter(), m_content, textRole::caption));
    auto* defaultPrinter = new QComboBox(m_content);
    defaultPrinter->setObjectName(QStringLiteral("print-sectors-default-printer"));
    defaultPrinter->setMinimumHeight(38);
    for (const auto& [id, label] : m_printers)
        defaultPrinter->addItem(label, id);
    // With no stored default, or one that is not among the listed printers, the index is -1 and
    // the box shows no selection instead of suggesting a printer nobody chose.
    defaultPrinter->setCurrentIndex(m_settings.defaultPrinterId ? defaultPrinter->findData(*m_settings.defaultPrinterId) : -1);
    connect(defaultPrinter, &QComboBox::activated, this, [this, defaultPrinter](int index) {
        const QString id = defaultPrinter->itemData(index).toString();
        // Delayed for the same reason as a sector's printer choice: saving rebuilds the content
        // that holds this box.
        QTimer::singleShot(0, this, [this, id] {
            ProductionPrinterSettings::Changes changes;
            changes.defaultPrinterId = std::optional<QString>(id);
            saveSettings(m_settings.copyWith(changes));
        });
    });
    column->addWidget(defaultPrinter);
    auto* hint = sectorsLabel(m_printers.isEmpty() ? m_l10n.productionNoPrinterAvailable() : m_l10n.productionDefaultPrinterHint(),
                              m_content, textRole::caption);
    hint->setObjectName(QStringLiteral("print-sectors-default-hint"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    // Must come before the cards are built: their rows index this list, and the coalescing timer
    // compares the state with it to decide whether the cards are out of date.
    m_model->setSectors(m_state.productionSectors());
    auto* list = new SectorDropList([this](int from, int destination) { dropSector(from, destination); }, m_content);
    list->setObjectName(QStringLiteral("print-sectors-list"));
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    for (int row = 0; row < m_model->sectors().size(); ++row)
        cards->addWidget(sectorCard(m_model->sectors()[row], row, list));
    column->addWidget(list);
    column->addStretch(1);
}

} // namespace mesavo::ui
