/*
 * Shows the form a waiter uses to create an order on the host: table, counter or delivery, the
 * last with a customer and an optional courier. Each input handler changes the members and calls
 * refresh(), which redraws the controls from the type, the chosen customer and the busy flag.
 * Customers and couriers are fetched or created through the client, so what is picked here is what
 * the host answered with. create() packs the fields into a request, awaits the callback and emits
 * finished() on success; open() hosts the sheet in a dialog and turns that signal into a bool.
 */
#include "waiter/garcom_create_order_sheet.h"

#include "kit/app_currency.h"
#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "models/currency_input.h"
#include "orders/creation/customer_form_sheet.h"
#include "orders/creation/delivery_courier_editor.h"
#include "state/app_state.h"
#include "waiter/garcom_ticket_additions_edit_sheet.h"
#include "waiter/waiter_customer_search_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace mesavo::ui {

namespace {

// Reads a value as text whatever scalar the host stored: the string "12" and the integer 12 both
// give "12", and 12.5 gives "12.5". An absent key, null, a boolean, an array or an object gives an
// empty string, so callers test only for emptiness.
QString garcomMapText(const Json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Integers are taken before the general number branch because formatting a double keeps six
    // significant digits: 1234567 would come out as "1.23457e+06".
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number())
        return QString::number(it->get<double>());
    return {};
}

// Unlike garcomMapText this does not convert: the string "5" gives nullopt, just as an absent key
// or null does.
std::optional<double> garcomMapNumber(const Json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// A missing, zero or negative fee becomes the plain text "0", the same text clearCustomer() sets.
QString garcomFeeText(std::optional<double> fee)
{
    return fee && *fee > 0 ? waiterTwoDecimals(*fee) : QStringLiteral("0");
}

} // namespace

// Builds all controls once; later changes only show, hide or restyle them. The courier list starts
// from what the client has cached and is replaced when the client reports a new one. The client is
// used for as long as the sheet lives, so it must outlive it.
GarcomCreateOrderSheet::GarcomCreateOrderSheet(const DesktopScope& scope, lan::LocalNetClient& client,
                                               GarcomCreateOrderCallback onCreate, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_client(client), m_onCreate(std::move(onCreate)),
      m_couriers(client.cachedDeliveryCouriers())
{
    setObjectName(QStringLiteral("garcom-create-order"));
    const auto& l10n = scope.l10n;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    const struct {
        GenericOrderType type;
        QString label;
        MaterialIcon icon;
        const char* name;
    } types[] = {
        {GenericOrderType::mesa, l10n.table(), MaterialIcon::tableRestaurant, "mesa"},
        {GenericOrderType::balcao, l10n.counter(), MaterialIcon::storefront, "balcao"},
        {GenericOrderType::delivery, l10n.delivery(), MaterialIcon::deliveryDining, "delivery"},
    };
    for (const auto& t : types) {
        auto* chip = new QPushButton(makeIcon(t.icon, theme::ink, 20), t.label, this);
        chip->setObjectName(QStringLiteral("garcom-create-type-") + QString::fromLatin1(t.name));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(44);
        // The type and icon travel with the chip as integers, so refresh() can tell from the chip
        // alone whether it is the chosen one and which icon to recolour.
        chip->setProperty("orderType", int(t.type));
        chip->setProperty("orderIcon", int(t.icon));
        const GenericOrderType type = t.type;
        connect(chip, &QPushButton::clicked, this, [this, type] { setType(type); });
        chips->addWidget(chip, 1);
        m_typeChips.append(chip);
    }
    column->addLayout(chips);

    m_labelBox = new QWidget(this);
    auto* labelColumn = new QVBoxLayout(m_labelBox);
    labelColumn->setContentsMargins(0, 0, 0, 0);
    labelColumn->setSpacing(6);
    m_labelTitle = new QLabel(m_labelBox);
    m_labelTitle->setObjectName(QStringLiteral("garcom-create-label-title"));
    m_labelTitle->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(theme::ink.name()));
    labelColumn->addWidget(m_labelTitle);
    m_label = new QLineEdit(m_labelBox);
    m_label->setObjectName(QStringLiteral("garcom-create-label"));
    m_label->setMaxLength(kMaxTextLength);
    m_label->setMinimumHeight(44);
    // Each keystroke runs refresh(), because for a table the submit button depends on whether this
    // text is blank.
    connect(m_label, &QLineEdit::textChanged, this, [this] { refresh(); });
    labelColumn->addWidget(m_label);
    column->addWidget(m_labelBox);

    m_deliveryBox = new QWidget(this);
    auto* deliveryColumn = new QVBoxLayout(m_deliveryBox);
    deliveryColumn->setContentsMargins(0, 0, 0, 0);
    deliveryColumn->setSpacing(8);
    // The field is a single button with a layout inside. Its icons and texts let mouse events
    // through, so a click on them counts as a click on the field, while the clear button takes its
    // own clicks and does not start a search.
    m_customerField = new QPushButton(m_deliveryBox);
    m_customerField->setObjectName(QStringLiteral("garcom-create-customer"));
    m_customerField->setCursor(Qt::PointingHandCursor);
    m_customerField->setMinimumHeight(kCustomerFieldHeight);
    auto* fieldRow = new QHBoxLayout(m_customerField);
    fieldRow->setContentsMargins(14, 8, 8, 8);
    auto* fieldIcon = new IconLabel(MaterialIcon::search, 22, theme::primary, m_customerField);
    fieldIcon->setObjectName(QStringLiteral("garcom-create-customer-icon"));
    fieldIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    fieldRow->addWidget(fieldIcon);
    auto* fieldTexts = new QVBoxLayout;
    fieldTexts->setSpacing(2);
    m_customerTitle = new ElidedLabel(QString(), m_customerField);
    m_customerTitle->setObjectName(QStringLiteral("garcom-create-customer-title"));
    m_customerTitle->setTextFormat(Qt::PlainText);
    m_customerTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_customerTitle->setStyleSheet(QStringLiteral("font-weight: 600; color: %1; background: transparent;").arg(theme::ink.name()));
    m_customerSubtitle = new ElidedLabel(QString(), m_customerField);
    m_customerSubtitle->setObjectName(QStringLiteral("garcom-create-customer-subtitle"));
    m_customerSubtitle->setTextFormat(Qt::PlainText);
    m_customerSubtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_customerSubtitle->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::mutedText.name()));
    fieldTexts->addWidget(m_customerTitle);
    fieldTexts->addWidget(m_customerSubtitle);
    fieldRow->addLayout(fieldTexts, 1);
    m_customerClear = new QPushButton(makeIcon(MaterialIcon::close, theme::mutedText, 18), QString(), m_customerField);
    m_customerClear->setObjectName(QStringLiteral("garcom-create-customer-clear"));
    m_customerClear->setFlat(true);
    m_customerClear->setFixedSize(32, 32);
    m_customerClear->setStyleSheet(QStringLiteral("QPushButton { min-height: 32px; min-width: 32px; padding: 0; border: none; "
                                                  "background: transparent; }"));
    connect(m_customerClear, &QPushButton::clicked, this, [this] { clearCustomer(); });
    fieldRow->addWidget(m_customerClear);
    auto* chevron = new IconLabel(MaterialIcon::chevronRight, 20, theme::mutedText, m_customerField);
    chevron->setObjectName(QStringLiteral("garcom-create-customer-chevron"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    fieldRow->addWidget(chevron);
    // refresh() leaves this field enabled while an order is being sent, so the busy check has to
    // be made here. The new customer button needs none, as refresh() disables it.
    connect(m_customerField, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            startDetached(searchCustomers(), "[GarcomCreateOrderSheet] customers");
    });
    deliveryColumn->addWidget(m_customerField);
    m_newCustomer = new QPushButton(makeIcon(MaterialIcon::personAdd, theme::primary, 18), l10n.newCustomer(), m_deliveryBox);
    m_newCustomer->setObjectName(QStringLiteral("garcom-create-new-customer"));
    m_newCustomer->setProperty(variant::property, variant::text);
    m_newCustomer->setCursor(Qt::PointingHandCursor);
    connect(m_newCustomer, &QPushButton::clicked, this,
            [this] { startDetached(addNewCustomer(), "[GarcomCreateOrderSheet] new customer"); });
    deliveryColumn->addWidget(m_newCustomer, 0, Qt::AlignRight);
    m_courierHost = new QWidget(m_deliveryBox);
    auto* courierLayout = new QVBoxLayout(m_courierHost);
    courierLayout->setContentsMargins(0, 0, 0, 0);
    deliveryColumn->addWidget(m_courierHost);
    column->addWidget(m_deliveryBox);
    column->addStretch();

    // Created without a parent so that open() can hand it to the dialog separately from the body.
    // Until something adopts it, the destructor is responsible for deleting it.
    m_footer = new QWidget;
    auto* buttons = new QHBoxLayout(m_footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    m_cancel = new QPushButton(l10n.cancel(), m_footer);
    m_cancel->setObjectName(QStringLiteral("garcom-create-cancel"));
    m_cancel->setProperty(variant::property, variant::outlined);
    m_cancel->setMinimumHeight(44);
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT finished(false); });
    buttons->addWidget(m_cancel, 1);
    m_submit = new QPushButton(m_footer);
    m_submit->setObjectName(QStringLiteral("garcom-create-submit"));
    m_submit->setProperty(variant::property, variant::filled);
    m_submit->setMinimumHeight(44);
    // The button has no text of its own: this stack covers it with the label on page 0 and the
    // spinner on page 1, so switching to busy does not change the button's contents or size hint.
    // It ignores the mouse so that clicks reach the button below.
    m_submitFace = new QStackedWidget(m_submit);
    m_submitFace->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* submitText = new QLabel(l10n.uiCriarPedido(), m_submitFace);
    submitText->setAlignment(Qt::AlignCenter);
    submitText->setStyleSheet(QStringLiteral("color: white; font-weight: 600; background: transparent;"));
    m_submitFace->addWidget(submitText);
    auto* spinnerBox = new QWidget(m_submitFace);
    auto* spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addWidget(new ProgressRing(18, 2, Qt::white, spinnerBox), 0, Qt::AlignCenter);
    m_submitFace->addWidget(spinnerBox);
    auto* faceLayout = new QHBoxLayout(m_submit);
    faceLayout->setContentsMargins(0, 0, 0, 0);
    faceLayout->addWidget(m_submitFace);
    connect(m_submit, &QPushButton::clicked, this, [this] { startDetached(create(), "[GarcomCreateOrderSheet] create"); });
    buttons->addWidget(m_submit, 1);

    // A new list replaces the old one while the current selection is passed along by id, so an
    // update arriving while the form is being filled in does not drop the chosen courier.
    connect(&m_client, &lan::LocalNetClient::deliveryCouriersChanged, this, [this](const QList<DeliveryCourier>& list) {
        m_couriers = list;
        if (m_courierEditor)
            m_courierEditor->setCouriers(m_couriers, m_courier ? std::optional<QString>(m_courier->id) : std::nullopt);
    });
    // The client goes in as a parameter, not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, which is gone once this statement ends. The
    // sheet itself is not used, so it may close during the request. The answer is ignored here; a
    // changed list comes in through the handler above.
    startDetached([](lan::LocalNetClient* c) -> QCoro::Task<> {
        auto task = c->requestDeliveryCouriers();
        co_await std::move(task);
    }(&m_client), "[GarcomCreateOrderSheet] couriers");

    // The editor has to exist before the first refresh(), which looks inside it for the quick add
    // button.
    rebuildCourierEditor();
    refresh();
}

GarcomCreateOrderSheet::~GarcomCreateOrderSheet()
{
    // The footer lives in the dialog when the sheet is shown in one; otherwise it is the sheet's.
    if (m_footer && !m_footer->parent())
        delete m_footer;
}

void GarcomCreateOrderSheet::setType(GenericOrderType type)
{
    m_type = type;
    refresh();
}

// Replaces the courier editor with a new one on the current list, carrying over the typed name,
// the cost and the selected courier. On the first call there is no editor to read, so the members'
// own values are used.
void GarcomCreateOrderSheet::rebuildCourierEditor()
{
    if (m_courierEditor) {
        m_courierName = m_courierEditor->nameText();
        m_courierCost = m_courierEditor->costText();
        // deleteLater() removes the old editor only when control returns to the event loop; hiding
        // it keeps two editors from showing until then.
        m_courierEditor->hide();
        m_courierEditor->deleteLater();
    }
    QPointer<GarcomCreateOrderSheet> self(this);
    DeliveryCourierEditor::Args args;
    args.couriers = m_couriers;
    if (m_courier)
        args.selectedCourierId = m_courier->id;
    args.nameText = m_courierName;
    args.costText = m_courierCost;
    args.localeName = AppCurrency::localeName(m_scope.state);
    args.prefix = AppCurrency::inputPrefixOf(m_scope.state);
    // The editor reports nullopt when no listed courier is selected, and m_courier follows it.
    // create() then sends the typed name without a courier id. The guarded pointer covers a call
    // that comes after the sheet is gone.
    args.onChanged = [self](const std::optional<DeliveryCourier>& courier) {
        if (self)
            self->m_courier = courier;
    };
    // Quick add goes through the program's courier form; without one the editor offers none.
    if (m_scope.services.courierForm)
        args.onQuickAdd = [self]() -> QCoro::Task<std::optional<DeliveryCourier>> {
            // A coroutine lambda does not keep its captures alive across a wait, so self is read
            // only before the first one.
            if (!self)
                co_return std::nullopt;
            auto task = self->addCourierQuickly();
            co_return co_await std::move(task);
        };
    m_courierEditor = new DeliveryCourierEditor(m_scope.l10n, std::move(args), m_courierHost);
    m_courierEditor->nameField()->setMaxLength(kMaxTextLength);
    m_courierHost->layout()->addWidget(m_courierEditor);
}

// Brings every control in line with the current state. It changes no order data and can be called
// any number of times, so handlers call it after each change instead of touching single widgets.
void GarcomCreateOrderSheet::refresh()
{
    const auto& l10n = m_scope.l10n;
    for (auto* chip : m_typeChips) {
        const bool chosen = GenericOrderType(chip->property("orderType").toInt()) == m_type;
        // Clicking a checkable button toggles it, so clicking the chosen chip again would uncheck
        // it. Setting the state from m_type puts the mark back.
        chip->setChecked(chosen);
        chip->setStyleSheet(chosen ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; "
                                                    "font-weight: 600; border: none; }")
                                         .arg(theme::primary.name())
                                   : QStringLiteral("QPushButton { background: white; color: %1; border-radius: 10px; "
                                                    "border: 1px solid %2; }")
                                         .arg(theme::ink.name(), theme::border.name()));
        chip->setIcon(makeIcon(MaterialIcon(char16_t(chip->property("orderIcon").toInt())), chosen ? QColor(Qt::white) : theme::ink, 20));
    }
    const bool delivery = m_type == GenericOrderType::delivery;
    m_labelBox->setVisible(!delivery);
    m_deliveryBox->setVisible(delivery);
    if (m_type == GenericOrderType::mesa) {
        m_labelTitle->setText(m_scope.l10n.uiNumeroMesa2());
        // The hint only asks an on-screen keyboard for digits. It does not validate, so a label
        // such as "Varanda" typed on a hardware keyboard is accepted.
        m_label->setInputMethodHints(Qt::ImhDigitsOnly);
    } else {
        m_labelTitle->setText(m_scope.l10n.uiNomeClienteOpcional());
        m_label->setInputMethodHints(Qt::ImhNone);
    }
    m_label->setEnabled(!m_busy);

    // The selected customer's box.
    if (m_customer) {
        const QString name = garcomMapText(*m_customer, "n").trimmed();
        m_customerTitle->setFullText(name.isEmpty() ? l10n.selectedCustomer() : name);
        // The subtitle takes the first that has text: the address parts, the phone, the search
        // hint. With "a" as "Rua Azul" and "nu" as 12 it reads "Rua Azul, 12"; if one part is
        // blank the other stands without a comma.
        QStringList place;
        for (const char* key : {"a", "nu"}) {
            const QString part = garcomMapText(*m_customer, key).trimmed();
            if (!part.isEmpty())
                place.append(part);
        }
        const QString phone = garcomMapText(*m_customer, "p").trimmed();
        m_customerSubtitle->setFullText(!place.isEmpty() ? place.join(QStringLiteral(", "))
                                        : !phone.isEmpty() ? phone
                                                           : l10n.uiBuscarClienteNomeNumeroTelefone());
    } else {
        m_customerTitle->setFullText(l10n.uiToqueBuscarSelecionarCliente());
        m_customerSubtitle->setFullText(l10n.uiBuscarClienteNomeNumeroTelefone());
    }
    // The sheet holds the 64 px itself (less the border it draws): the theme's button minimum would win.
    const int border = m_customer ? 2 : 1;
    // The stylesheet's min-height excludes the border, so both borders are subtracted: 64 - 2 * 2
    // = 60 with a customer and 64 - 2 * 1 = 62 without, and the field does not jump when one is
    // chosen. The id selector keeps the border off the child widgets.
    m_customerField->setStyleSheet(
        QStringLiteral("#garcom-create-customer { background: white; border-radius: 12px; border: %1px solid %2; "
                       "text-align: left; padding: 0; min-height: %3px; }")
            .arg(border)
            .arg((m_customer ? theme::primary : theme::border).name())
            .arg(kCustomerFieldHeight - 2 * border));
    if (auto* icon = m_customerField->findChild<IconLabel*>(QStringLiteral("garcom-create-customer-icon")))
        icon->setIcon(m_customer ? MaterialIcon::place : MaterialIcon::search);
    // The clear button and the chevron have opposite conditions, so exactly one of them stands at
    // the end of the field. While busy it is the chevron, and the customer cannot be removed.
    m_customerClear->setVisible(m_customer && !m_busy);
    if (auto* chevron = m_customerField->findChild<IconLabel*>(QStringLiteral("garcom-create-customer-chevron")))
        chevron->setVisible(!m_customer || m_busy);
    m_newCustomer->setEnabled(!m_busy);
    // The button is found only when the editor was given a quick add callback, hence the null
    // check.
    if (auto* quickAdd = m_courierEditor->findChild<QToolButton*>(QStringLiteral("delivery-courier-quick-add")))
        quickAdd->setEnabled(!m_busy);

    // A table needs a label that is not blank and a delivery needs a chosen customer. A counter
    // order can be created with nothing filled in, as its name is optional.
    bool canCreate = true;
    if (m_type == GenericOrderType::mesa)
        canCreate = !m_label->text().trimmed().isEmpty();
    else if (delivery)
        canCreate = m_customer.has_value();
    m_submit->setEnabled(canCreate && !m_busy);
    m_cancel->setEnabled(!m_busy);
    m_submitFace->setCurrentIndex(m_busy ? 1 : 0);
}

void GarcomCreateOrderSheet::showMessage(const QString& text, SnackbarTone tone)
{
    showSnackbar(this, SnackbarRequest(text).withTone(tone));
}

// Sends the order and keeps the form locked until the answer comes. The request is built
// completely before the wait, so later edits do not change what is sent. After the wait the sheet
// may be gone, so members are touched only if self still stands.
QCoro::Task<> GarcomCreateOrderSheet::create()
{
    if (m_busy)
        co_return;
    QPointer<GarcomCreateOrderSheet> self(this);
    m_busy = true;
    refresh();
    lan::CreateOrderRequest request;
    request.type = m_type;
    request.label = m_label->text().trimmed();
    if (m_type == GenericOrderType::delivery) {
        // A delivery is labelled with the customer's name, not with the label field, which is
        // hidden for this type and may still hold text typed under another one.
        request.label = m_customerName.trimmed().left(kMaxTextLength);
        QString id = m_customer ? garcomMapText(*m_customer, "i").trimmed() : QString();
        // "id" is read only when the key "i" is absent. An "i" that is present but null or blank
        // leaves the id empty, and the order then goes out without a customer id.
        if (m_customer && !m_customer->contains("i"))
            id = garcomMapText(*m_customer, "id").trimmed();
        if (!id.isEmpty())
            request.customerId = id;
        request.deliveryAddress = m_address.trimmed();
        QString feeText = m_feeText.trimmed();
        feeText.replace(QLatin1Char(','), QLatin1Char('.'));
        bool read = false;
        const double fee = feeText.toDouble(&read);
        request.deliveryFee = read && std::isfinite(fee) ? fee : 0.0;
        const QString courierName = m_courierEditor->nameText().trimmed();
        // The name decides whether there is a courier at all: when it is blank, a typed cost is
        // dropped and 0 is sent. A name typed by hand goes as a snapshot only; the id is added
        // when a listed courier is selected.
        if (!courierName.isEmpty()) {
            request.courierNameSnapshot = courierName.left(kMaxTextLength);
            if (m_courier)
                request.courierId = m_courier->id;
            request.courierCost = std::clamp(parseCurrencyInput(m_courierEditor->costText()), 0.0, 999999.0);
        } else {
            request.courierCost = 0.0;
        }
    }
    lan::LocalNetCommandAnswer answer;
    std::exception_ptr failure;
    try {
        auto task = m_onCreate(std::move(request));
        answer = co_await std::move(task);
    } catch (...) {
        // The exception is kept so that the form is unlocked first, whichever way the call ended.
        // It is then rethrown to whoever awaits create(), with no message shown here.
        failure = std::current_exception();
    }
    if (self) {
        m_busy = false;
        refresh();
        if (!failure) {
            // Success only once the host created it; its refusal is shown and the form stays for a fix.
            if (answer.success) {
                showMessage(m_scope.l10n.uiPedidoCriadoSucesso(), SnackbarTone::green);
                // Emitted last, because the handler may close the dialog that holds this sheet.
                Q_EMIT finished(true);
            } else if (!answer.message.isEmpty()) {
                showMessage(m_scope.l10n.garcomCreateOrderRefused(answer.message), SnackbarTone::red);
            } else {
                showMessage(m_scope.l10n.uiFalhaCriarPedido(), SnackbarTone::red);
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Takes a customer as the host describes it and fills the name, address and fee from it. With
// feeOnlyAboveZero, a customer without a positive fee leaves the earlier fee text in place;
// without it, the fee is always replaced and becomes "0" for such a customer.
void GarcomCreateOrderSheet::selectCustomer(Json customer, bool feeOnlyAboveZero)
{
    m_customerName = garcomMapText(customer, "n");
    m_address = garcomMapText(customer, "a");
    const auto fee = garcomMapNumber(customer, "df");
    if (!feeOnlyAboveZero)
        m_feeText = garcomFeeText(fee);
    else if (fee && *fee > 0)
        m_feeText = waiterTwoDecimals(*fee);
    // Moved only after all fields have been read, since the map is no longer usable afterwards.
    m_customer = std::move(customer);
    refresh();
}

// Also resets what was derived from the customer, so the next order does not inherit the address
// or fee. The courier stays. For a delivery, refresh() then disables the submit button.
void GarcomCreateOrderSheet::clearCustomer()
{
    m_customer.reset();
    m_customerName.clear();
    m_address.clear();
    m_feeText = QStringLiteral("0");
    refresh();
}

// Fetches the host's customers and lets the waiter pick one. Both waits can outlast the sheet, so
// self is checked after each. No answer and an empty list give the same message; closing the
// picker without a choice keeps the present customer.
QCoro::Task<> GarcomCreateOrderSheet::searchCustomers()
{
    QPointer<GarcomCreateOrderSheet> self(this);
    try {
        auto request = m_client.requests().requestCustomers(false, std::chrono::milliseconds(6000));
        const std::optional<QList<Json>> list = co_await std::move(request);
        if (!self)
            co_return;
        if (!list || list->isEmpty()) {
            showMessage(m_scope.l10n.uiNenhumClienteEncontrado(), SnackbarTone::plain);
            co_return;
        }
        auto picking = WaiterCustomerSearchModal::show(this, m_scope.l10n, *list);
        const std::optional<Json> chosen = co_await std::move(picking);
        if (!self || !chosen)
            co_return;
        selectCustomer(*chosen);
    } catch (const std::exception& error) {
        if (self)
            showMessage(m_scope.l10n.uiErroBuscarClientes(QString::fromUtf8(error.what())), SnackbarTone::red);
    }
}

// Collects the data in the customer form, has the host create the customer and selects the record
// that comes back, not the typed data, so the order carries the host's own id. Cancelling the form
// changes nothing.
QCoro::Task<> GarcomCreateOrderSheet::addNewCustomer()
{
    QPointer<GarcomCreateOrderSheet> self(this);
    CustomerFormSheet::Args args;
    args.desktop = false;
    args.localeName = AppCurrency::localeName(m_scope.state);
    args.prefix = AppCurrency::inputPrefixOf(m_scope.state);
    auto form = CustomerFormSheet::open(this, m_scope.l10n, std::move(args));
    const std::optional<Customer> typed = co_await std::move(form);
    if (!self || !typed)
        co_return;
    std::optional<Json> created;
    try {
        auto task = m_client.createCustomer(typed->name, typed->address, typed->number, typed->phone,
                                            typed->defaultDeliveryFee);
        created = co_await std::move(task);
    } catch (const std::exception& error) {
        if (self)
            showMessage(m_scope.l10n.uiErroCadastrarCliente(QString::fromUtf8(error.what())), SnackbarTone::red);
        co_return;
    }
    if (!self)
        co_return;
    if (created) {
        selectCustomer(*created);
        showMessage(m_scope.l10n.uiClienteCadastradoSucesso(), SnackbarTone::green);
        co_return;
    }
    // Not confirmed by the host: an order must never point at a customer the host lacks.
    showMessage(m_scope.l10n.uiErroCadastrarCliente(m_client.lastError().value_or(m_scope.l10n.unknownError())),
                SnackbarTone::red);
}

// Opens the courier form, has the client create the courier and returns the listed entry to the
// editor. It gives nullopt when there is no form, an order is being sent, the form is cancelled,
// the creation fails or the sheet has closed.
QCoro::Task<std::optional<DeliveryCourier>> GarcomCreateOrderSheet::addCourierQuickly()
{
    QPointer<GarcomCreateOrderSheet> self(this);
    if (!m_scope.services.courierForm || m_busy)
        co_return std::nullopt;
    auto form = m_scope.services.courierForm(this);
    const std::optional<DeliveryCourier> typed = co_await std::move(form);
    if (!self || !typed)
        co_return std::nullopt;
    auto task = m_client.createDeliveryCourier(*typed);
    const std::optional<DeliveryCourier> listed = co_await std::move(task);
    if (!self)
        co_return std::nullopt;
    if (!listed) {
        showMessage(m_scope.l10n.uiFalhaCriarPedido(), SnackbarTone::red);
        co_return std::nullopt;
    }
    m_courier = listed;
    // The client may already have delivered a list containing the new courier during the wait.
    // Removing that id before appending keeps it in the list once.
    m_couriers.erase(std::remove_if(m_couriers.begin(), m_couriers.end(),
                                    [&](const DeliveryCourier& c) { return c.id == listed->id; }),
                     m_couriers.end());
    m_couriers.append(*listed);
    const DeliveryCourier result = *listed;
    co_return result;
}

// Shows the sheet in a dialog and resumes when that closes, giving true only if the host created
// the order. Cancel emits finished(false), which rejects the dialog and gives false.
QCoro::Task<bool> GarcomCreateOrderSheet::open(QWidget* parent, const DesktopScope& scope, lan::LocalNetClient& client,
                                               GarcomCreateOrderCallback onCreate)
{
    auto* sheet = new GarcomCreateOrderSheet(scope, client, std::move(onCreate));
    DesktopCustomerDialog::Options options;
    options.title = scope.l10n.newOrder();
    options.icon = MaterialIcon::receiptLong;
    options.body = sheet;
    options.footer = sheet->footer();
    QSize size(kMaxWidth, kMaxHeight);
    // The dialog is kept inside the parent window with a margin on both sides: with a margin of
    // 20, a window 800 wide would allow at most 760. Without a parent the maximum size is used.
    if (QWidget* window = parent ? parent->window() : nullptr)
        size = size.boundedTo(window->size() - QSize(2 * kWindowMargin, 2 * kWindowMargin));
    options.width = size.width();
    options.height = size.height();
    auto* dialog = new DesktopCustomerDialog(scope.l10n, std::move(options), parent);
    dialog->setObjectName(QStringLiteral("garcom-create-order-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> guard(dialog);
    QObject::connect(sheet, &GarcomCreateOrderSheet::finished, dialog, [guard](bool created) {
        if (guard)
            guard->done(created ? QDialog::Accepted : QDialog::Rejected);
    });
    // open() returns at once instead of running a nested event loop; the wait happens in the
    // co_await below. The dialog deletes itself on closing, so only the result code is used after
    // that.
    dialog->open();
    DialogFinished finished{dialog};
    const int result = co_await finished;
    co_return result == QDialog::Accepted;
}

} // namespace mesavo::ui
