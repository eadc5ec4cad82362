/*
 * Shows a form for a new or existing customer and gives back the saved record, or nothing when the
 * dialog was dismissed. open() builds the form and its buttons, puts them in a desktop dialog or a
 * bottom sheet, and waits for it to finish. The save button runs submit(), which checks and locks
 * the fields, signals savingChanged and, after a short delay, hands record() to onSaved. The
 * handler that open() installs there keeps the record and accepts the dialog. The record is only
 * returned, not stored.
 */
#include "orders/creation/customer_form_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "kit/phone_input_hook.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/currency_input.h"
#include "orders/creation/order_form_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>

namespace mesavo::ui {

using namespace orders;

namespace {

// How long the locked form with its spinner shows before the record is handed over.
constexpr int kCustomerSaveDelayMs = 150;
// Least form width, in pixels, at which number, phone and fee share one row in the desktop dialog;
// the next value is the one for the sheet.
constexpr int kCustomerFormDesktopRow = 620;
constexpr int kCustomerFormSheetRow = 420;

QWidget* customerFieldBlock(const QString& caption, QLineEdit* field, MaterialIcon icon, QLabel* error, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(labelledField(caption, field, icon, block));
    // The label was created as a child of the form and moves into the block here. While hidden it
    // takes no space in the column.
    error->setParent(block);
    column->addWidget(error);
    return block;
}

} // namespace

// The fee field reads m_args, since args has been moved from by then; this needs m_args to be
// declared before m_fee, because members are initialised in declaration order.
CustomerFormSheet::CustomerFormSheet(const AppLocalizations& l10n, Args args, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_args(std::move(args)), m_name(new QLineEdit(this)),
      m_address(new QLineEdit(this)), m_number(new QLineEdit(this)), m_phone(new QLineEdit(this)),
      m_fee(new MoneyLineEdit(m_args.localeName, m_args.prefix, this)), m_nameError(errorLabel("customer-form-name-error")),
      m_addressError(errorLabel("customer-form-address-error")), m_numberError(errorLabel("customer-form-number-error")),
      m_feeError(errorLabel("customer-form-fee-error"))
{
    setObjectName(QStringLiteral("customer-form"));
    m_name->setObjectName(QStringLiteral("customer-form-name"));
    m_address->setObjectName(QStringLiteral("customer-form-address"));
    m_number->setObjectName(QStringLiteral("customer-form-number"));
    // Steers an on-screen keyboard only. No validator is set here, and the number is kept as text.
    m_number->setInputMethodHints(Qt::ImhDigitsOnly);
    m_phone->setObjectName(QStringLiteral("customer-form-phone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    applyPhoneMask(m_phone);
    m_fee->setObjectName(QStringLiteral("customer-form-fee"));
    // A new customer leaves every field empty. For an existing one a fee of 0 also leaves its
    // field empty, which record() reads back as 0, while a stored -3.5 is entered as "-3.50".
    if (const auto& c = m_args.customer) {
        m_name->setText(c->name);
        m_address->setText(c->address);
        m_number->setText(c->number);
        m_phone->setText(c->phone);
        // A positive fee in the field's own form; a negative one as stored, for the validation to refuse.
        if (c->defaultDeliveryFee > 0)
            m_fee->setText(formatCurrencyInputValueForLocale(c->defaultDeliveryFee, m_args.localeName, m_args.prefix));
        else if (c->defaultDeliveryFee != 0)
            m_fee->setText(QString::number(c->defaultDeliveryFee, 'f', 2));
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(customerFieldBlock(l10n.name(), m_name, MaterialIcon::person, m_nameError, this));
    column->addWidget(customerFieldBlock(l10n.customerAddress(), m_address, MaterialIcon::place, m_addressError, this));
    // resizeEvent switches the direction of this layout. Side by side the stretches are 2, 3 and
    // 3: a width of 800 less two gaps of 12 leaves 776, shared as 194, 291 and 291.
    m_row = new QBoxLayout(QBoxLayout::LeftToRight);
    m_row->setSpacing(12);
    m_row->addWidget(customerFieldBlock(l10n.customerNumber(), m_number, MaterialIcon::numbers, m_numberError, this), 2);
    auto* phoneError = errorLabel("customer-form-phone-error");
    m_row->addWidget(customerFieldBlock(l10n.customerPhone(), m_phone, MaterialIcon::phone, phoneError, this), 3);
    m_row->addWidget(customerFieldBlock(l10n.deliveryFee(), m_fee, MaterialIcon::twoWheeler, m_feeError, this), 3);
    column->addLayout(m_row);
    column->addStretch(1);

    // A message of the last submit goes as soon as its field is filled; it comes back only on the next one.
    for (const auto& [field, error] : {std::pair<QLineEdit*, QLabel*>{m_name, m_nameError}, {m_address, m_addressError},
                                       {m_number, m_numberError}}) {
        // Uses the same trimmed test as submit(), so typing only spaces does not clear the
        // message. The label is the connection's context, which ends the connection with it.
        connect(field, &QLineEdit::textChanged, error, [error](const QString& text) {
            if (!text.trimmed().isEmpty())
                error->hide();
        });
    }
    // Mirrors the fee rule of submit(): an empty field is accepted, a negative amount is not.
    connect(m_fee, &QLineEdit::textChanged, m_feeError, [this](const QString& text) {
        if (text.isEmpty() || parseCurrencyInput(text) >= 0)
            m_feeError->hide();
    });
}

// Starts hidden and without text; submit() fills in and shows the message when its field fails.
QLabel* CustomerFormSheet::errorLabel(const QString& name)
{
    auto* label = plainLabel(QString(), this);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::error.name()));
    label->hide();
    return label;
}

void CustomerFormSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The form's own width counts, not the window's. On the desktop 620 still gives one row and
    // 619 stacks the three fields.
    const int threshold = m_args.desktop ? kCustomerFormDesktopRow : kCustomerFormSheetRow;
    m_row->setDirection(event->size().width() >= threshold ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Reads the fields as they stand, trimmed. An edited customer keeps its id; a new one gets the
// current time in milliseconds as text, so two calls can give two different ids. submit()
// therefore calls this once per save.
Customer CustomerFormSheet::record() const
{
    Customer c;
    c.id = m_args.customer ? m_args.customer->id : QString::number(Clock::currentEpochMilliseconds());
    c.name = m_name->text().trimmed();
    c.address = m_address->text().trimmed();
    c.number = m_number->text().trimmed();
    c.phone = m_phone->text().trimmed();
    c.defaultDeliveryFee = m_fee->text().isEmpty() ? 0 : parseCurrencyInput(m_fee->text());
    return c;
}

// Nothing here sets m_saving back, so a form that passed its checks stays locked until it closes.
// A failed check leaves it open for another try.
void CustomerFormSheet::submit()
{
    // Drops a second click that arrives during the delay.
    if (m_saving)
        return;
    // Returns true when the field is good. It also clears a message left from the previous
    // attempt.
    const auto check = [](QLabel* error, bool failed, const QString& message) {
        error->setText(failed ? message : QString());
        error->setVisible(failed);
        return !failed;
    };
    bool valid = check(m_nameError, m_name->text().trimmed().isEmpty(), m_l10n.customerNameRequired());
    // The &= runs every check, where && would stop at the first failure. With name and number both
    // empty, both messages appear at once.
    valid &= check(m_addressError, m_address->text().trimmed().isEmpty(), m_l10n.customerAddressRequired());
    valid &= check(m_numberError, m_number->text().trimmed().isEmpty(), m_l10n.customerNumberRequired());
    // The empty test comes first, so an empty fee is never parsed.
    valid &= check(m_feeError, !m_fee->text().isEmpty() && parseCurrencyInput(m_fee->text()) < 0,
                   m_l10n.valueMustBeGreaterOrEqualZero());
    if (!valid)
        return;
    m_saving = true;
    // record() is read only after the delay, so locking the fields keeps its values the same as
    // those just checked. The cast gives the list a single element type.
    for (auto* field : {m_name, m_address, m_number, m_phone, static_cast<QLineEdit*>(m_fee)})
        field->setEnabled(false);
    // Sent before the timer starts, so the buttons lock and the spinner shows for the whole delay.
    Q_EMIT savingChanged(true);
    // Closed meanwhile: the timer dies with the form and nothing is handed over.
    QTimer::singleShot(kCustomerSaveDelayMs, this, [this] {
        if (onSaved)
            onSaved(record());
    });
}

QCoro::Task<std::optional<Customer>> CustomerFormSheet::open(QWidget* parent, const AppLocalizations& l10n, Args args)
{
    // These values are read before args is moved into the form below.
    const bool desktop = args.desktop;
    const bool editing = args.customer.has_value();
    const QString title = editing ? l10n.customerEditTitle() : l10n.newCustomer();
    const MaterialIcon icon = editing ? MaterialIcon::edit : MaterialIcon::personAdd;
    // Has no parent yet, nor does the button row; each branch below gives both a place in its
    // dialog.
    auto* form = new CustomerFormSheet(l10n, std::move(args));
    auto* actions = new QWidget();
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString namePrefix = desktop ? QStringLiteral("desktop-customer") : QStringLiteral("customer-form");
    auto* cancel = actionButton(l10n.cancel(), variant::outlined, namePrefix + QStringLiteral("-cancel"), actions);
    auto* save = actionButton(editing ? l10n.update() : l10n.save(), variant::filled, namePrefix + QStringLiteral("-save"),
                              actions);
    save->setIcon(makeIcon(MaterialIcon::check, Qt::white, 18));
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; } QPushButton:disabled { background: #E4E6E8; }")
                            .arg(QLatin1String(kAccent)));
    // The dialog sets cancel and save at opposite ends, while the sheet splits its width evenly
    // between them.
    if (desktop) {
        cancel->setMinimumSize(128, 46);
        save->setMinimumSize(156, 46);
        row->addWidget(cancel);
        row->addStretch(1);
        row->addWidget(save);
    } else {
        row->addWidget(cancel, 1);
        row->addWidget(save, 1);
    }

    // Both branches set this, so the wiring after them serves either kind of dialog.
    QPointer<QDialog> dialog;
    if (desktop) {
        auto* body = new QScrollArea();
        body->setWidgetResizable(true);
        body->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget();
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto* note = plainLabel(l10n.customerFormNote(), inner);
        note->setObjectName(QStringLiteral("desktop-customer-note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("background: #F3F4F6; border-radius: 10px; padding: 10px 12px; color: %1;")
                                .arg(theme::mutedText.name()));
        column->addWidget(note);
        form->setParent(inner);
        column->addWidget(form, 1);
        body->setWidget(inner);
        DesktopCustomerDialog::Options options;
        options.title = title;
        options.subtitle = l10n.customerFormSubtitle();
        options.icon = icon;
        options.body = body;
        options.footer = actions;
        options.width = 760;
        options.height = 570;
        auto* frame = new DesktopCustomerDialog(l10n, options, parent);
        frame->setObjectName(QStringLiteral("desktop-customer-form"));
        // Nothing turns the flag on again before the record is handed over, so the accept() below
        // has to work while it is off.
        QObject::connect(form, &CustomerFormSheet::savingChanged, frame, [frame](bool saving) { frame->setCanClose(!saving); });
        dialog = frame;
    } else {
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 8, 20, 20);
        column->setSpacing(16);
        auto* sheet = new BottomSheet(content, parent);
        sheet->setObjectName(QStringLiteral("customer-form-sheet"));
        column->addWidget(sheetHeading(l10n, icon, title, sheet, QStringLiteral("customer-form-close"), content));
        form->setParent(content);
        column->addWidget(form, 1);
        actions->setParent(content);
        column->addWidget(actions);
        dialog = sheet;
    }
    // The dialog deletes itself on closing, and the form and buttons go with it, so none of them
    // may be used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, form, &CustomerFormSheet::submit);
    // While saving, a small spinner stands where the check was.
    auto* spinner = new ProgressRing(16, 2, theme::mutedText, save);
    spinner->setObjectName(QStringLiteral("customer-form-saving"));
    // A layout on the button itself: the spinner sits 14 pixels from the left edge and the stretch
    // holds it there.
    auto* saveRow = new QHBoxLayout(save);
    saveRow->setContentsMargins(14, 0, 0, 0);
    saveRow->addWidget(spinner);
    saveRow->addStretch(1);
    spinner->hide();
    // The check is removed rather than covered, so spinner and icon do not overlap.
    QObject::connect(form, &CustomerFormSheet::savingChanged, dialog.data(), [cancel, save, spinner](bool saving) {
        cancel->setEnabled(!saving);
        save->setEnabled(!saving);
        save->setIcon(saving ? QIcon() : makeIcon(MaterialIcon::check, Qt::white, 18));
        spinner->setVisible(saving);
    });
    // Lives outside the dialog, which may be gone when the result is read. The handler and this
    // coroutine share it.
    auto saved = std::make_shared<std::optional<Customer>>();
    form->onSaved = [d = dialog.data(), saved](const Customer& c) {
        *saved = c;
        // Comes after the record is stored, because closing the dialog ends the wait below, which
        // then reads it.
        d->accept();
    };
    // Unlike exec(), open() returns at once, and the coroutine waits without a nested event loop.
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // Cancel, or any other way of closing without accepting, gives no customer.
    co_return result == QDialog::Accepted ? *saved : std::nullopt;
}

} // namespace mesavo::ui
