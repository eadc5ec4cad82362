/*
 * Edits the delivery part of an order in a bottom sheet, and draws a small card that sums up the
 * courier and the result of the delivery. The sheet fills its fields from the order, and the
 * customer and courier choices are kept in members that the pickers update. Applying gathers those
 * members and the field texts into one edit, sends it through the app state and closes the sheet
 * only when the update went through. A courier can also be created from inside the sheet, which
 * saves it at once, independently of the order.
 */
#include "ticket/delivery_sheet.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "ticket/editor_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/currency_input.h"
#include "orders/creation/delivery_courier_editor.h"
#include "state/app_state.h"
#include "state/state_error.h"
#include "ticket/delivery_edit_model.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace {
QLabel* deliveryCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty(textRole::property, textRole::caption);
    return label;
}
} // namespace

// The order must be present, since it is dereferenced right away; open() checks this before
// constructing. The read-only decision is made first because it governs which controls are created
// further down. The starting values come from delivery_edit_model, the same place that later turns
// the fields into an edit.
DeliverySheet::DeliverySheet(const DesktopScope& scope, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_inputs(std::move(inputs)), m_couriers(m_inputs.couriers)
{
    setObjectName(QStringLiteral("delivery-sheet"));
    const auto& l10n = scope.l10n;
    const QString localeName = AppCurrency::localeName(scope.state);
    const QString prefix = AppCurrency::inputPrefixOf(scope.state);
    const auto& order = *m_inputs.order;
    // A closed order's delivery, its fee included, changes only after a reopen: shown, not edited.
    const bool closed = order.status == GenericOrderStatus::closed;
    m_readOnly = m_inputs.readOnly || closed;
    const auto start = delivery_edit_model::startOf(order, m_couriers, localeName, prefix);
    m_chosen = start.chosenCourier;
    m_customerId = start.customerId;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 4, 12, 10);
    header->setSpacing(10);
    header->addWidget(new IconLabel(MaterialIcon::deliveryDining, 24, theme::primary, this));
    auto* title = new QLabel(l10n.uiEntrega(), this);
    title->setProperty(textRole::property, textRole::title);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("delivery-sheet-close"));
    close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    close->setToolTip(l10n.close());
    close->setAutoRaise(true);
    header->addWidget(close);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #DDE2E4;"));
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(20, 14, 20, 14);
    fields->setSpacing(6);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // The note explains a lock caused by the order's status. When the caller asked for read-only
    // itself, the sheet is locked without this explanation.
    if (closed && !m_inputs.readOnly) {
        auto* note = new QLabel(l10n.errorDeliveryEditOrderClosed(), body);
        note->setObjectName(QStringLiteral("delivery-sheet-closed-note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #B94C2D; background: #FFEFE7; border-radius: 8px; padding: 8px 10px;"));
        fields->addWidget(note);
        fields->addSpacing(10);
    }

    // Without customers the picker is left out, and m_customerId keeps its starting value, which
    // apply() sends along. Code that uses the picker must therefore test it first, as the
    // read-only branch below does.
    if (!m_inputs.customers.isEmpty()) {
        fields->addWidget(deliveryCaption(l10n.customer(), body));
        m_customer = new QComboBox(body);
        m_customer->setObjectName(QStringLiteral("delivery-sheet-customer"));
        m_customer->addItem(l10n.uiSemCadastro(), QString());
        for (const auto& customer : m_inputs.customers)
            m_customer->addItem(customer.name, customer.id);
        // Index 0 is the entry for no registered customer, so the customers start at 1 and the
        // second one sits at 2. An id that is not in the list gives -1 and shows entry 0.
        const int at = m_customerId ? m_customer->findData(*m_customerId) : 0;
        m_customer->setCurrentIndex(at < 0 ? 0 : at);
        // Connected after the starting index is set, so filling the picker does not overwrite
        // m_customerId. Only a later change of selection does.
        connect(m_customer, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QString id = m_customer->itemData(index).toString();
            // The first entry carries an empty id, which is turned into no customer rather than an
            // empty string.
            m_customerId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        });
        fields->addWidget(m_customer);
        fields->addSpacing(10);
    }

    fields->addWidget(deliveryCaption(l10n.storeAddress(), body));
    m_address = new QPlainTextEdit(body);
    m_address->setObjectName(QStringLiteral("delivery-sheet-address"));
    m_address->setPlaceholderText(l10n.uiRuaNumeroBairro());
    m_address->setPlainText(start.address);
    // Tab moves on to the fee instead of typing a tab into the address.
    m_address->setTabChangesFocus(true);
    // The field holds between two and four lines plus 16 pixels. With a line spacing of 18 that is
    // 52 to 88 pixels, and longer addresses scroll inside it.
    const int line = m_address->fontMetrics().lineSpacing();
    m_address->setMinimumHeight(line * 2 + 16);
    m_address->setMaximumHeight(line * 4 + 16);
    fields->addWidget(m_address);
    fields->addSpacing(10);

    fields->addWidget(deliveryCaption(l10n.deliveryFee(), body));
    m_fee = new MoneyLineEdit(localeName, prefix, body);
    m_fee->setObjectName(QStringLiteral("delivery-sheet-fee"));
    m_fee->setPlaceholderText(l10n.deliveryFee());
    // An empty starting fee leaves the field blank so that its placeholder shows, instead of a
    // formatted amount. Otherwise the amount comes from the order itself, not from the starting
    // text.
    if (!start.fee.isEmpty())
        m_fee->setAmount(order.deliveryFee);
    fields->addWidget(m_fee);
    fields->addSpacing(10);

    DeliveryCourierEditor::Args args;
    args.couriers = m_couriers;
    args.selectedCourierId = m_chosen ? std::optional<QString>(m_chosen->id) : std::nullopt;
    args.nameText = start.courierName;
    args.costText = start.courierCost;
    args.localeName = localeName;
    args.prefix = prefix;
    // Keeps m_chosen in step with the courier editor, so apply() sends the current choice. The
    // callback may also report no courier, which clears it.
    args.onChanged = [this](const std::optional<DeliveryCourier>& courier) { m_chosen = courier; };
    // Quick creation needs a form service and an editable sheet. Without either, the callback
    // stays unset.
    if (scope.services.courierForm && !m_readOnly)
        args.onQuickAdd = [this] { return addCourierQuickly(); };
    m_courierEditor = new DeliveryCourierEditor(l10n, std::move(args), body);
    fields->addWidget(m_courierEditor);
    fields->addStretch();

    // The buttons sit below the scroll area, so they stay in view however long the form gets.
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(20, 10, 20, 16);
    auto* cancel = new QPushButton(l10n.cancel(), this);
    cancel->setObjectName(QStringLiteral("delivery-sheet-cancel"));
    cancel->setProperty(variant::property, variant::text);
    buttons->addWidget(cancel);
    buttons->addStretch();
    connect(cancel, &QPushButton::clicked, this, &DeliverySheet::closeRequested);
    connect(close, &QToolButton::clicked, this, &DeliverySheet::closeRequested);
    // The apply button exists only in an editable sheet. In a read-only one apply() returns before
    // it would touch the button.
    if (!m_readOnly) {
        m_apply = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18), l10n.uiAplicar(), this);
        m_apply->setObjectName(QStringLiteral("delivery-sheet-apply"));
        m_apply->setProperty(variant::property, variant::filled);
        buttons->addWidget(m_apply);
        // A click handler cannot await, so the coroutine is started detached, with a label that
        // names it.
        connect(m_apply, &QPushButton::clicked, this, [this] { startDetached(applyAndClose(), "[DeliverySheet] apply"); });
    } else {
        if (m_customer)
            m_customer->setEnabled(false);
        // Read-only text fields still let their text be selected and copied. The customer picker
        // has no such mode and is disabled, and so is the whole courier editor.
        m_address->setReadOnly(true);
        m_fee->setReadOnly(true);
        m_courierEditor->setEnabled(false);
    }
    column->addLayout(buttons);
}

// Joins saving and closing: open() connects applied to accepting the sheet, so a refused update
// emits nothing and leaves the form open with its contents. The pointer is checked because the
// sheet can be destroyed while the update runs.
QCoro::Task<> DeliverySheet::applyAndClose()
{
    QPointer<DeliverySheet> self(this);
    auto applying = apply();
    const bool done = co_await applying;
    if (self && done)
        Q_EMIT applied();
}

// Returns true when the state took the update, and false when it refused, when the sheet is
// read-only or when another apply is still running.
QCoro::Task<bool> DeliverySheet::apply()
{
    if (m_readOnly || m_applying)
        co_return false;
    // The fields are copied before the wait, so text typed while the update runs does not enter
    // this request.
    delivery_edit_model::Fields fields;
    fields.address = m_address->toPlainText();
    fields.fee = m_fee->text();
    fields.customerId = m_customerId;
    fields.chosenCourier = m_chosen;
    // The typed name and cost travel beside the chosen courier, and editOf() works out the edit
    // from all of them, with the current time passed in.
    fields.courierName = m_courierEditor->nameText();
    fields.courierCost = m_courierEditor->costText();
    const auto edit = delivery_edit_model::editOf(*m_inputs.order, fields, Clock::now());
    QPointer<DeliverySheet> self(this);
    // The flag stops a second call into this coroutine, and the disabled button shows the same to
    // the user. Both are set before the first wait, so a double click sends one update.
    m_applying = true;
    m_apply->setEnabled(false);
    std::optional<QString> refusal;
    try {
        auto updating = m_scope.state.updateGenericOrderDelivery(m_inputs.order->id, edit);
        co_await updating;
    } catch (const StateError& e) {
        // The message is only kept here. It is shown after the check that the sheet still exists.
        refusal = e.message();
    }
    // The sheet is gone, so no member may be touched from here on. The outcome is still reported
    // truthfully to the caller.
    if (!self)
        co_return !refusal;
    // Released after a refusal as well, so the user can correct the fields and apply again.
    m_applying = false;
    m_apply->setEnabled(true);
    if (refusal)
        showSnackbar(this, SnackbarRequest(*refusal).withTone(SnackbarTone::red));
    co_return !refusal;
}

// Shows the courier form, stores what it returns and selects that courier in this sheet. The order
// itself changes only if the user applies afterwards.
QCoro::Task<std::optional<DeliveryCourier>> DeliverySheet::addCourierQuickly()
{
    QPointer<DeliverySheet> self(this);
    // The form and the state are taken into locals before the wait, because the sheet, and its
    // members with it, may be gone when the form returns.
    auto form = m_scope.services.courierForm;
    auto& state = m_scope.state;
    auto formTask = form(this);
    auto courier = co_await std::move(formTask);
    // The form was left without a courier, so nothing is stored and the current choice stays.
    if (!courier)
        co_return std::nullopt;
    QList<DeliveryCourier> stored;
    try {
        // Read, replace or append, write: the couriers this sheet was not given stay.
        stored = state.saveDeliveryCourier(*courier);
    } catch (const std::exception& e) {
        // A failed save is shown only while the sheet exists, and m_couriers and m_chosen keep
        // their earlier values.
        if (self)
            showSnackbar(this, SnackbarRequest(userErrorText(e)).withTone(SnackbarTone::red));
        co_return std::nullopt;
    }
    // The courier is already stored at this point, so it is returned even though no sheet is left
    // to show it.
    if (!self)
        co_return courier;
    // The saved list replaces the one the sheet was given, so the editor offers the new courier
    // together with the others. The choice is set here too, so apply() would send the new courier.
    m_couriers = stored;
    m_chosen = *courier;
    m_courierEditor->setCouriers(stored, courier->id);
    co_return courier;
}

// The result is true when the update was stored and the sheet accepted, and false for cancel and
// dismissal. An absent order or one of another type returns false before any widget is created;
// absence is tested first because the type is read through the order.
QCoro::Task<bool> DeliverySheet::open(QWidget* parent, const DesktopScope& scope, Inputs inputs)
{
    if (!inputs.order || inputs.order->type != GenericOrderType::delivery)
        co_return false;
    auto* content = new DeliverySheet(scope, std::move(inputs));
    QPointer<BottomSheet> sheet = editorSheet(content, parent, QStringLiteral("delivery-sheet-dialog"), true);
    sheet->setExtent(BottomSheet::Extent{0.75, 0.5, 1.0});
    // Gives the sheet its own place for messages, since refusals are raised while it is open and
    // covers its parent.
    SnackbarHost::install(sheet.data());
    QObject::connect(content, &DeliverySheet::applied, sheet.data(), &QDialog::accept);
    QObject::connect(content, &DeliverySheet::closeRequested, sheet.data(), &QDialog::reject);
    auto running = runEditorSheet(sheet);
    const bool accepted = co_await std::move(running);
    co_return accepted;
}

// --- DeliveryCourierCard ---

bool DeliveryCourierCard::appliesTo(const GenericOrder& order)
{
    // The snapshot name wins over the order's courier name, which is used only when no snapshot is
    // set. A name of blanks counts as none: a snapshot of two spaces trims to empty and the card
    // does not apply, whatever the other name holds.
    return order.type == GenericOrderType::delivery &&
           !order.courierNameSnapshot.value_or(order.courierName.value_or(QString())).trimmed().isEmpty();
}

// Shows the name by the same fallback as appliesTo(), which callers should ask first, since an
// order without a courier would leave the name empty. The tap callback is optional.
DeliveryCourierCard::DeliveryCourierCard(const AppLocalizations& l10n, const CurrencyFormat& currency,
                                         const GenericOrder& order, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("delivery-courier-card"));
    setStyleSheet(QStringLiteral("#delivery-courier-card { background: #FFF4EF; border: 1px solid #F3D5C8; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(new IconLabel(MaterialIcon::deliveryDining, 24, theme::primary, this));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = new QLabel(order.courierNameSnapshot.value_or(order.courierName.value_or(QString())), this);
    name->setObjectName(QStringLiteral("delivery-courier-card-name"));
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; border: none; background: transparent;"));
    texts->addWidget(name);
    // The result is the fee charged minus the courier's cost: a fee of 10 with a cost of 7 gives
    // 3, and a cost of 12 gives -2. It is not held at zero, so a loss shows as a negative amount.
    m_detail = l10n.deliveryCourierCostAndResult(currency.format(order.courierCost),
                                                 currency.format(order.deliveryFee - order.courierCost));
    auto* detail = new QLabel(m_detail, this);
    detail->setObjectName(QStringLiteral("delivery-courier-card-detail"));
    detail->setStyleSheet(QStringLiteral("color: #747B87; font-size: 12px; border: none; background: transparent;"));
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    // Without a callback the card is display only, so it gets neither the edit icon nor the
    // pointing cursor.
    if (m_onTap) {
        row->addWidget(new IconLabel(MaterialIcon::edit, 20, theme::mutedText, this));
        setCursor(Qt::PointingHandCursor);
    }
}

void DeliveryCourierCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap counts when the left button is released inside the card. Pressing and then dragging
    // out before the release cancels it, and that event goes on to the base class like any other
    // button's.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        m_onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace mesavo::ui
