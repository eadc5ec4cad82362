/*
 * Lists the store's couriers and lets them be added, edited and switched on or off. The screen
 * loads the register into m_couriers and builds its widgets from that list. An edit goes through
 * m_openForm, which shows the same form in a dialog on desktop or in a bottom sheet otherwise, and
 * gives back a checked record or none. The form does not write anything itself: both form results
 * and switches of the active state end in store(), which saves, takes over the written list and
 * rebuilds the page. When a write fails, the list is loaded again so that the screen matches the
 * store.
 */
#include "settings/sections/courier_screens.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/card.h"
#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "kit/progress_ring.h"
#include "models/currency_input.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "reports/common/report_widgets.h"
#include "settings/courier_register.h"
#include "settings/settings_grid.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace courier_screens_detail {

const QColor kCourierAccent{0xB9, 0x4C, 0x2D};
const QColor kCourierInk{0x2B, 0x23, 0x20};
const QColor kCourierMuted{0x73, 0x73, 0x73};
const QColor kCourierGreen{0x1B, 0x5E, 0x20};

// Courier names and phones are user input; plain text format shows characters such as < literally
// instead of as markup.
QLabel* courierLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = false)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// Desktop rows and list cards both take the word from here, so the two layouts name the state
// alike.
QString activeText(const AppLocalizations& t)
{
    return t.active();
}

QWidget* labelled(MaterialIcon icon, const QString& label, QWidget* field, QWidget* parent, QLabel* error = nullptr)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->setSpacing(6);
    head->addWidget(new IconLabel(icon, 16, kCourierMuted, box));
    head->addWidget(courierLabel(label, 12, 600, kCourierMuted, box), 1);
    column->addLayout(head);
    // The field comes in as a child of the form and moves into this block, which then owns it.
    field->setParent(box);
    column->addWidget(field);
    // The error sits directly under its field. While hidden it takes no room in the layout, so the
    // block grows only when the message appears.
    if (error)
        column->addWidget(error);
    return box;
}

QWidget* avatar(QWidget* parent)
{
    auto* circle = reportIconSquare(MaterialIcon::deliveryDining, kCourierAccent, 40, 22, 0.12, parent, 20);
    return circle;
}

} // namespace courier_screens_detail

using namespace courier_screens_detail;

// An empty courier means a new one. The given record is kept because validated() needs its id and
// active state, which the form does not show.
DeliveryCourierForm::DeliveryCourierForm(const DesktopScope& scope, std::optional<DeliveryCourier> courier, bool dialogLayout,
                                         QWidget* parent)
    : QWidget(parent), m_scope(scope), m_courier(std::move(courier)), m_dialog(dialogLayout)
{
    setObjectName(QStringLiteral("courier-form"));
    const auto& t = scope.l10n;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_dialog ? 18 : 12);
    if (m_dialog) {
        auto* note = new QFrame(this);
        note->setObjectName(QStringLiteral("courier-form-note-box"));
        note->setStyleSheet(QStringLiteral("QFrame#courier-form-note-box { background: #F5F5F5; border-radius: 10px; }"));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(new IconLabel(MaterialIcon::info, 18, kCourierMuted, note));
        row->addWidget(courierLabel(t.courierDefaultCostNote(), 12, 500,
                                    kCourierMuted, note, true),
                       1);
        column->addWidget(note);
    }
    m_name = new QLineEdit(m_courier ? m_courier->name : QString(), this);
    m_name->setObjectName(QStringLiteral("courier-name"));
    m_name->setMinimumHeight(40);
    m_nameError = courierLabel(t.deliveryCourierNameRequired(), 12, 600, theme::error, this);
    m_nameError->setObjectName(QStringLiteral("courier-name-error"));
    m_nameError->hide();
    // This handler only hides the message, as soon as the name holds something other than spaces.
    // Showing it is left to validated(), so an untouched form opens without an error. The label is
    // the context object, which ends the connection when it is destroyed.
    connect(m_name, &QLineEdit::textChanged, m_nameError, [error = m_nameError](const QString& text) {
        if (!text.trimmed().isEmpty())
            error->hide();
    });
    m_phone = new QLineEdit(m_courier ? m_courier->phone : QString(), this);
    m_phone->setObjectName(QStringLiteral("courier-phone"));
    m_phone->setMinimumHeight(40);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_cost = new MoneyLineEdit(AppCurrency::localeName(scope.state), AppCurrency::inputPrefixOf(scope.state), this);
    m_cost->setObjectName(QStringLiteral("courier-cost"));
    m_cost->setMinimumHeight(40);
    // A cost of zero leaves the field empty, so its placeholder state greets the user instead of a
    // formatted zero. Other amounts are formatted with the same locale and prefix the field was
    // created with.
    if (m_courier && m_courier->defaultDeliveryCost > 0)
        m_cost->setText(formatCurrencyInputValueForLocale(m_courier->defaultDeliveryCost, AppCurrency::localeName(scope.state),
                                                          AppCurrency::inputPrefixOf(scope.state)));
    m_note = new QPlainTextEdit(m_courier ? m_courier->note : QString(), this);
    m_note->setObjectName(QStringLiteral("courier-note"));
    // The note is between two and four text lines high, plus 16 pixels: a line spacing of 17 gives
    // 50 to 84 pixels, whatever the font.
    const int line = m_note->fontMetrics().lineSpacing();
    m_note->setMinimumHeight(line * 2 + 16);
    m_note->setMaximumHeight(line * 4 + 16);

    auto* name = labelled(MaterialIcon::person, t.deliveryCourierName(), m_name, this, m_nameError);
    auto* phone = labelled(MaterialIcon::phone, m_dialog ? t.courierPhoneLabel() : t.customerPhone(), m_phone, this);
    auto* cost = labelled(MaterialIcon::payments, t.deliveryCourierDefaultCostLabel(), m_cost, this);
    auto* note = labelled(MaterialIcon::notes, t.note(), m_note, this);
    column->addWidget(name);
    m_pair = new QBoxLayout(m_dialog ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_pair->setSpacing(m_dialog ? 16 : 12);
    // Top alignment keeps phone and cost level with each other when their blocks differ in height.
    m_pair->addWidget(phone, 1, Qt::AlignTop);
    m_pair->addWidget(cost, 1, Qt::AlignTop);
    column->addLayout(m_pair);
    column->addWidget(note);
    column->addStretch(1);
}

void DeliveryCourierForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // In the sheet the fields stay stacked with the spacing set by the constructor, so only the
    // dialog reacts to its width.
    if (!m_dialog)
        return;
    const bool wide = event->size().width() >= twoColumnsFrom();
    m_pair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_pair->setSpacing(wide ? 16 : 12);
    // layout() is the vertical box created in the constructor, which makes the unchecked cast
    // valid. Replacing that layout with another kind would break this line.
    static_cast<QBoxLayout*>(layout())->setSpacing(wide ? 18 : 12);
}

// Gives the record to save, or nothing when the name is blank. In that case the message is shown
// and the name gets the focus, so callers only have to keep their window open.
std::optional<DeliveryCourier> DeliveryCourierForm::validated()
{
    if (m_name->text().trimmed().isEmpty()) {
        m_nameError->show();
        m_name->setFocus();
        return std::nullopt;
    }
    m_nameError->hide();
    // The record starts blank and not as a copy of m_courier. A field added to DeliveryCourier
    // therefore has to be carried over here, or editing a courier resets it to its default.
    DeliveryCourier courier;
    // Keeping the id makes a save replace the existing entry. A new courier gets a fresh id and is
    // appended.
    courier.id = m_courier ? m_courier->id : settings::newCourierId();
    courier.name = m_name->text().trimmed();
    courier.phone = m_phone->text().trimmed();
    courier.note = m_note->toPlainText().trimmed();
    // The amount is brought into range instead of being refused, so the name is the only field
    // that can stop a save.
    courier.defaultDeliveryCost = settings::clampCourierCost(parseCurrencyInput(m_cost->text()));
    // The form has no control for this: an edited courier keeps its state and a new one starts
    // active.
    courier.active = m_courier ? m_courier->active : true;
    return courier;
}

// Completes when the dialog closes, with the checked record after saving and with none after any
// other way out. Writing the record is left to the caller.
QCoro::Task<std::optional<DeliveryCourier>> showDeliveryCourierFormDialog(QWidget* parent, const DesktopScope& scope,
                                                                          std::optional<DeliveryCourier> courier)
{
    const auto& t = scope.l10n;
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The courier is copied, not moved, because the title below still depends on whether there is
    // one.
    auto* form = new DeliveryCourierForm(scope, courier, true);
    scroll->setWidget(form);
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* cancel = new QPushButton(t.cancel(), footer);
    cancel->setObjectName(QStringLiteral("desktop-courier-cancel"));
    cancel->setProperty(variant::property, variant::outlined);
    auto* save = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18), t.save(), footer);
    save->setObjectName(QStringLiteral("desktop-courier-save"));
    save->setProperty(variant::property, variant::filled);
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(save);
    DesktopCustomerDialog::Options options;
    options.title = courier ? t.deliveryCourierEdit() : t.deliveryCourierAdd();
    options.subtitle = t.courierDialogSubtitle();
    options.icon = MaterialIcon::deliveryDining;
    options.body = scroll;
    options.footer = footer;
    options.width = 760;
    options.height = 580;
    auto* dialog = new DesktopCustomerDialog(t, options, parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("desktop-courier-form"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared with the save handler, since the dialog deletes itself on closing and the answer is
    // read after that.
    auto result = std::make_shared<std::optional<DeliveryCourier>>();
    QPointer<QDialog> guard(dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The dialog is the context object, so the handler and its plain pointers to form and dialog
    // are dropped together with it. When validated() gives nothing, accept() is skipped and the
    // dialog stays open with the message showing.
    QObject::connect(save, &QPushButton::clicked, dialog, [form, dialog, result] {
        if (auto record = form->validated()) {
            *result = std::move(record);
            dialog->accept();
        }
    });
    // open() does not block; the coroutine is suspended at the co_await below while the user
    // types.
    dialog->open();
    DialogFinished finished{guard};
    co_await finished;
    // Only the save handler fills the result, so cancelling or closing leaves it empty without a
    // check of the dialog's return code.
    co_return *result;
}

// The same contract as the dialog version, for the phone layout. There is no cancel button:
// dismissing the sheet leaves the result empty.
QCoro::Task<std::optional<DeliveryCourier>> showDeliveryCourierFormSheet(QWidget* parent, const DesktopScope& scope,
                                                                         std::optional<DeliveryCourier> courier)
{
    const auto& t = scope.l10n;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("courier-sheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    column->addWidget(courierLabel(courier ? t.deliveryCourierEdit() : t.deliveryCourierAdd(), 18, 800, kCourierInk, content));
    auto* form = new DeliveryCourierForm(scope, courier, false, content);
    column->addWidget(form);
    auto* save = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18), t.save(), content);
    save->setObjectName(QStringLiteral("courier-sheet-save"));
    save->setProperty(variant::property, variant::filled);
    save->setMinimumHeight(46);
    column->addWidget(save);
    auto* sheet = new BottomSheet(content, parent ? parent->window() : nullptr, true);
    sheet->setObjectName(QStringLiteral("courier-form-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Outlives the sheet, which is deleted on close before the result may have been read.
    auto result = std::make_shared<std::optional<DeliveryCourier>>();
    QPointer<QDialog> guard(sheet);
    // A blank name keeps the sheet open, as validated() then returns nothing.
    QObject::connect(save, &QPushButton::clicked, sheet, [form, sheet, result] {
        if (auto record = form->validated()) {
            *result = std::move(record);
            sheet->accept();
        }
    });
    sheet->open();
    DialogFinished finished{guard};
    co_await finished;
    co_return *result;
}

DeliveryCouriersScreen::DeliveryCouriersScreen(const DesktopScope& scope, bool desktopMode, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_desktop(desktopMode), m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("couriers-screen"));
    m_root->setContentsMargins(m_desktop ? 0 : 16, m_desktop ? 0 : 16, m_desktop ? 0 : 16, 0);
    const DesktopScope* s = &m_scope;
    const bool desktop = m_desktop;
    // A plain function that returns the task of the coroutine it calls, not a coroutine itself.
    // Its captures are used up before anything is suspended, and openForm() needs no knowledge of
    // the two layouts.
    m_openForm = [s, desktop](QWidget* from, std::optional<DeliveryCourier> courier) {
        return desktop ? showDeliveryCourierFormDialog(from, *s, std::move(courier))
                       : showDeliveryCourierFormSheet(from, *s, std::move(courier));
    };
    reload();
}

// Replaces the list in memory with the stored one and rebuilds the page. Also the way back after a
// failed write.
void DeliveryCouriersScreen::reload()
{
    // An unreadable list reads as an empty register.
    try {
        m_couriers = DeliveryCourierPersistence(m_scope.store).load();
    } catch (const std::exception& error) {
        qWarning().noquote() << "couriers:" << error.what();
        m_couriers.clear();
    }
    // Outside the try, so the page is built even when loading failed; it then shows the empty
    // state.
    render();
}

// Saves one courier and shows the list as written. The form asks for sorting because a name may
// have changed; switching the active state does not, so the row stays where the user clicked it.
void DeliveryCouriersScreen::store(const DeliveryCourier& courier, bool sort)
{
    try {
        // Read, replace or append, write: nothing waits in between.
        auto written = m_scope.state.saveDeliveryCourier(courier);
        if (sort) {
            auto sorted = settings::sortedCouriers(written);
            // The second write happens only when sorting moved something. An edit that leaves the
            // order intact costs one write, a new courier that belongs further up costs two.
            if (sorted != written) {
                DeliveryCourierPersistence(m_scope.store).save(sorted);
                written = sorted;
            }
        }
        m_couriers = written;
        render();
    } catch (...) {
        // The checkbox has already flipped by itself when a switch fails to save. The reload below
        // rebuilds it from the stored value, and it also picks up a courier whose first write
        // succeeded before the sorted one failed.
        showSnackbar(this, SnackbarRequest(m_scope.l10n.uiErroSalvar(currentErrorText(std::current_exception())))
                               .withTone(SnackbarTone::red));
        reload();
    }
}

// Looks the courier up by id in the current list, so the state is flipped from the latest known
// value and not from one captured when the button was made. An unknown id does nothing.
void DeliveryCouriersScreen::toggleActive(const QString& id)
{
    for (const auto& courier : std::as_const(m_couriers)) {
        if (courier.id == id) {
            // store() replaces m_couriers, the list this loop is walking, so the function has to
            // return right after it without touching courier again.
            store(courier.copyWith(!courier.active), false);
            return;
        }
    }
}

QCoro::Task<> DeliveryCouriersScreen::openForm(std::optional<DeliveryCourier> courier)
{
    QPointer<DeliveryCouriersScreen> self(this);
    auto task = m_openForm(this, std::move(courier));
    const auto saved = co_await std::move(task);
    // The screen may have been closed while the form was open, and a cancelled form gives no
    // record. In both cases nothing is written.
    if (!self || !saved)
        co_return;
    self->store(*saved, true);
}

void DeliveryCouriersScreen::render()
{
    if (m_content) {
        // A checkbox or menu action inside the old page can be what led here, so the page is only
        // scheduled for deletion. It is hidden and taken out of the layout so that the new one
        // does not share the space with it.
        m_content->hide();
        m_root->removeWidget(m_content);
        m_content->deleteLater();
    }
    const auto& t = m_scope.l10n;
    auto* page = new QWidget(this);
    if (m_desktop)
        page->setMaximumWidth(1080);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QPointer<DeliveryCouriersScreen> self(this);
    // Captures the locals by reference and is called only within render(). The click handler
    // inside outlives render() and therefore takes the guarded pointer by value.
    auto addButton = [&](const QString& name, QWidget* parent) {
        auto* add = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 18), t.deliveryCourierAdd(), parent);
        add->setObjectName(name);
        add->setProperty(variant::property, variant::filled);
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QPushButton::clicked, this, [self] {
            if (!self)
                return;
            auto task = self->openForm(std::nullopt);
            startDetached(std::move(task), "courier form");
        });
        return add;
    };
    if (m_desktop) {
        auto* header = new QHBoxLayout();
        header->setSpacing(12);
        header->addWidget(reportIconSquare(MaterialIcon::deliveryDining, kCourierAccent, 38, 22, 0.10, page, 10));
        header->addWidget(courierLabel(t.deliveryCouriersTitle(), 18, 800, kCourierInk, page), 1);
        header->addWidget(addButton(QStringLiteral("courier-add"), page));
        column->addLayout(header);
        column->addWidget(courierLabel(t.deliveryCouriersSubtitle(), 13, 400, kCourierMuted, page, true));
    }
    // The empty state brings its own add button. The button at the end of the phone layout is made
    // only when there are cards.
    if (m_couriers.isEmpty()) {
        column->addWidget(emptyState(page));
    } else if (m_desktop) {
        auto* box = settingsPanel(page, QStringLiteral("courier-list"), 0, 14);
        auto* rows = static_cast<QVBoxLayout*>(box->layout());
        // Without margins the dividers run from edge to edge; each row brings its own padding.
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < m_couriers.size(); ++i) {
            // Dividers go between rows only: three couriers get two, a single one gets none.
            if (i > 0)
                rows->addWidget(makeDivider(box));
            rows->addWidget(desktopRow(m_couriers[i], box));
        }
        column->addWidget(box);
    } else {
        for (const auto& courier : std::as_const(m_couriers))
            column->addWidget(listCard(courier, page));
        column->addSpacing(100);
        column->addWidget(addButton(QStringLiteral("courier-add"), page), 0, Qt::AlignRight);
    }
    // Takes up the spare height, so short lists stay at the top instead of being spread out.
    column->addStretch(1);
    m_content = page;
    m_root->addWidget(page);
}

QWidget* DeliveryCouriersScreen::emptyState(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    auto* box = settingsPanel(parent, QStringLiteral("courier-empty"), 24, 14);
    auto* column = static_cast<QVBoxLayout*>(box->layout());
    column->setSpacing(12);
    column->addWidget(new IconLabel(MaterialIcon::deliveryDining, m_desktop ? 40 : 64, kCourierMuted, box), 0, Qt::AlignHCenter);
    auto* text = courierLabel(t.deliveryCourierEmpty(), 13, 500, kCourierMuted, box, true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* add = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 18), t.deliveryCourierAdd(), box);
    add->setObjectName(QStringLiteral("courier-empty-add"));
    add->setProperty(variant::property, variant::filled);
    QPointer<DeliveryCouriersScreen> self(this);
    // The connection is bound to the screen, not the button, and the guard covers the case where
    // the screen is already gone.
    connect(add, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        auto task = self->openForm(std::nullopt);
        startDetached(std::move(task), "courier form");
    });
    column->addWidget(add, 0, Qt::AlignHCenter);
    return box;
}

namespace courier_screens_detail {

// The desktop row: one line from 650 up, else the name above the figures and the controls.
class CourierRow : public QWidget {
public:
    // Takes the three finished blocks and only arranges them. They become children of the row once
    // place() adds them to its layouts.
    CourierRow(QWidget* nameBlock, QWidget* stats, QWidget* controls, QWidget* parent)
        : QWidget(parent), m_name(nameBlock), m_stats(stats), m_controls(controls)
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(16, 12, 16, 12);
        m_layout->setSpacing(8);
        m_line = new QHBoxLayout();
        m_line->setSpacing(18);
        m_layout->addLayout(m_line);
        // Gives the blocks a place before the first resize event, which then corrects the form to
        // the real width.
        place(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place(event->size().width() >= DeliveryCouriersScreen::rowOneLineFrom());
    }

private:
    void place(bool oneLine)
    {
        // Resizing within the same form changes nothing, so the layout is not rebuilt for each
        // pixel. m_placed lets the very first call through: m_oneLine already starts as true, and
        // place(true) would otherwise return with nothing laid out.
        if (m_placed && oneLine == m_oneLine)
            return;
        m_placed = true;
        m_oneLine = oneLine;
        // Empty the line, the two-line form's stretch included, so a way back to one line leaves nothing behind.
        while (QLayoutItem* item = m_line->takeAt(0))
            delete item;
        // Deleting the layout items above does not delete the widgets. The name needs its own
        // removal because the two-line form keeps it in the outer layout, not in m_line; coming
        // from one line it is not there and this has no effect.
        m_layout->removeWidget(m_name);
        if (oneLine) {
            // The stretch factors share the free width 4 to 2: of 600 pixels the name gets about
            // 400 and the figures about 200, size hints permitting. The controls keep their
            // natural width.
            m_line->addWidget(m_name, 4);
            m_line->addWidget(m_stats, 2);
            m_line->addWidget(m_controls, 0);
        } else {
            // Index 0 puts the name above m_line, which has been in the outer layout since the
            // constructor.
            m_layout->insertWidget(0, m_name);
            m_line->addWidget(m_stats, 0);
            // Pushes the controls to the right edge and leaves the figures at their natural width
            // on the left.
            m_line->addStretch(1);
            m_line->addWidget(m_controls, 0);
        }
        // Makes the current form readable from outside as a dynamic property.
        setProperty("oneLine", oneLine);
    }

    QWidget* m_name;
    QWidget* m_stats;
    QWidget* m_controls;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_line;
    bool m_oneLine = true;
    bool m_placed = false;
};

} // namespace courier_screens_detail

// Builds the name, figures and controls as separate blocks, because CourierRow has to move them
// between its two forms.
QWidget* DeliveryCouriersScreen::desktopRow(const DeliveryCourier& courier, QWidget* parent)
{
    const auto& t = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    auto* nameBlock = new QWidget(parent);
    auto* nameRow = new QHBoxLayout(nameBlock);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(12);
    nameRow->addWidget(avatar(nameBlock));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* name = new ElidedLabel(courier.name, nameBlock);
    name->setTextFormat(Qt::PlainText);
    styleReportText(name, 14, 800, kCourierInk);
    texts->addWidget(name);
    // A blank phone gets no label at all, so the name is centred against the icon without an empty
    // line below it.
    if (!courier.phone.trimmed().isEmpty()) {
        auto* phone = courierLabel(courier.phone, 12, 400, kCourierMuted, nameBlock);
        phone->setObjectName(QStringLiteral("courier-row-phone"));
        texts->addWidget(phone);
    }
    nameRow->addLayout(texts, 1);

    auto* stats = new QWidget(parent);
    auto* statRow = new QHBoxLayout(stats);
    statRow->setContentsMargins(0, 0, 0, 0);
    statRow->setSpacing(18);
    // Adds a caption above its value. Equal stretch gives cost and status the same share of the
    // width.
    auto stat = [&](const QString& label, const QString& value, const QColor& color) {
        auto* box = new QVBoxLayout();
        box->setSpacing(1);
        box->addWidget(courierLabel(label, 11, 600, kCourierMuted, stats));
        box->addWidget(courierLabel(value, 13, 800, color, stats));
        statRow->addLayout(box, 1);
    };
    stat(t.courierCostStat(), money.format(courier.defaultDeliveryCost), kCourierInk);
    stat(t.uiStatus(), courier.active ? activeText(t) : t.deliveryCourierInactive(),
         courier.active ? kCourierGreen : kCourierMuted);

    auto* controls = new QWidget(parent);
    auto* controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(8);
    auto* edit = new QPushButton(t.edit(), controls);
    edit->setObjectName(QStringLiteral("courier-edit-") + courier.id);
    edit->setProperty(variant::property, variant::text);
    QPointer<DeliveryCouriersScreen> self(this);
    // Copied because courier refers into m_couriers, which is replaced on each store or reload,
    // while the handler runs later.
    const auto record = courier;
    connect(edit, &QPushButton::clicked, this, [self, record] {
        if (!self)
            return;
        auto task = self->openForm(record);
        startDetached(std::move(task), "courier form");
    });
    controlRow->addWidget(edit);
    auto* toggle = new QCheckBox(controls);
    toggle->setObjectName(QStringLiteral("courier-active-") + courier.id);
    toggle->setChecked(courier.active);
    const QString id = courier.id;
    // clicked comes from the user's action and not from setChecked(). The new check state is not
    // passed on: toggleActive() flips the value in the list, and the rebuild sets the box to
    // match.
    connect(toggle, &QCheckBox::clicked, this, [self, id] {
        if (self)
            self->toggleActive(id);
    });
    controlRow->addWidget(toggle);

    auto* row = new CourierRow(nameBlock, stats, controls, parent);
    row->setObjectName(QStringLiteral("courier-row-") + courier.id);
    return row;
}

// The phone layout's counterpart of desktopRow(): the same data in one card, with the actions in a
// menu instead of beside the text.
QWidget* DeliveryCouriersScreen::listCard(const DeliveryCourier& courier, QWidget* parent)
{
    const auto& t = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("courier-card-") + courier.id);
    // The selector names this card, so its border and background do not spread to the labels
    // inside. An inactive courier gets a grey card.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(card->objectName(), courier.active ? QStringLiteral("white") : QStringLiteral("#F2F2F2"),
                                 theme::border.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(avatar(card));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(courierLabel(courier.name, 14, 800, kCourierInk, card));
    // The parts are joined only when present: with a phone the line reads phone, cost, state;
    // without one it starts at the cost and has no stray separator.
    QStringList parts;
    if (!courier.phone.trimmed().isEmpty())
        parts.append(courier.phone.trimmed());
    parts.append(t.deliveryCourierDefaultCost(money.format(courier.defaultDeliveryCost)));
    parts.append(courier.active ? activeText(t) : t.deliveryCourierInactive());
    auto* subtitle = courierLabel(parts.join(QStringLiteral(" • ")), 12, 400, kCourierMuted, card, true);
    subtitle->setObjectName(QStringLiteral("courier-card-subtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("courier-menu-") + courier.id);
    more->setProperty(variant::property, variant::icon);
    more->setIcon(makeIcon(MaterialIcon::moreVert, kCourierMuted, 20));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    QPointer<DeliveryCouriersScreen> self(this);
    // A copy for the same reason as in the desktop row: the list entry can be replaced before the
    // menu is used.
    const auto record = courier;
    // The action's data holds a fixed key, so it can be found without relying on its translated
    // text.
    menu->addAction(t.edit(), this, [self, record] {
        if (!self)
            return;
        auto task = self->openForm(record);
        startDetached(std::move(task), "courier form");
    })->setData(QStringLiteral("edit"));
    // The text names what the action will do, not the present state: an active courier is offered
    // deactivation.
    menu->addAction(courier.active ? t.deliveryCourierDeactivate() : t.deliveryCourierActivate(), this, [self, id = courier.id] {
        if (self)
            self->toggleActive(id);
    })->setData(QStringLiteral("toggle"));
    // setMenu() does not take ownership; the menu goes with the button because the button is its
    // parent.
    more->setMenu(menu);
    row->addWidget(more);
    return card;
}

} // namespace mesavo::ui
