/*
 * Builds the panels of the payments screen as widget trees: method chips, the quick payment card,
 * totals, change banner, mode selector, recorded payments and discount. A builder reads an input
 * once, hands the widgets to the given parent and keeps nothing, so a change of state shows when
 * the caller builds the panel again. User actions go back through callbacks copied out of the
 * input, because the handlers outlive it; an unset callback is skipped. Only the linked fields,
 * such as amount and change or discount value and percentage, update one another directly between
 * two builds.
 */
#include "payments/payments_sheet_sections.h"

#include "kit/animations.h"
#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "l10n/app_localizations.h"
#include "models/currency_input.h"
#include "models/name_initials.h"
#include "state/payments/order_payment_rules.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// kDark and kLightGrey swap roles on a method chip: a selected chip has a kDark ground, an
// unselected one has kDark text on kLightGrey.
const QColor kDark(0x37, 0x41, 0x51);
const QColor kLightGrey(0xF3, 0xF4, 0xF6);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xE6, 0x7E, 0x00);

// Wrapping is on by default so that long translations grow downwards instead of widening the
// panel. A caller that needs the text on one line, as the discount tag does, has to turn it off
// afterwards.
QLabel* label(const QString& text, const QString& style, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

// Without an icon the button shows text only, and iconColor is ignored. The minimum height of 40
// is a default that a caller may raise afterwards, as the quick payment card does with 46.
QPushButton* button(const QString& text, const char* variantName, const QString& name, QWidget* parent,
                    std::optional<MaterialIcon> icon = std::nullopt, QColor iconColor = Qt::white)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Set here at creation, before the widget is shown: Qt matches style sheet rules that select
    // on a dynamic property when it polishes the widget, and a later change of the property does
    // not restyle it by itself.
    b->setProperty(variant::property, variantName);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    if (icon) {
        b->setIcon(makeIcon(*icon, iconColor, 18));
        b->setIconSize(QSize(18, 18));
    }
    return b;
}

} // namespace

// Matches on parts of the name in lower case, so "Cartão de Crédito" becomes "cartão de crédito"
// and gets the credit card. The first match wins: a name holding both "credit" and "debit" also
// gets the credit card. A name that matches nothing falls through to the general money icon.
MaterialIcon paymentMethodIcon(const QString& method)
{
    const QString name = method.toLower();
    if (name.contains(QLatin1String("dinheiro")) || name.contains(QLatin1String("cash")))
        return MaterialIcon::localAtm;
    if (name.contains(QLatin1String("pix")))
        return MaterialIcon::cropFree;
    // The accented words are QStringLiteral because QLatin1String would read the two UTF-8 bytes
    // of "é" as two separate characters and never match. The unaccented spellings are tested as
    // well, since toLower() leaves accents as they are.
    if (name.contains(QStringLiteral("crédito")) || name.contains(QLatin1String("credito")) || name.contains(QLatin1String("credit")))
        return MaterialIcon::creditCard;
    if (name.contains(QStringLiteral("débito")) || name.contains(QLatin1String("debito")) || name.contains(QLatin1String("debit")))
        return MaterialIcon::payment;
    return MaterialIcon::monetizationOn;
}

// Turns a method name into the tail of an object name: " Cartão de Crédito " gives
// "cartão-de-crédito". Accents stay, and two inner spaces give two hyphens. Names that differ only
// in case or in outer spaces share one key, so the key identifies the widget and must not stand in
// for the method itself.
QString methodObjectKey(const QString& method)
{
    return method.trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// The frame's own object name becomes the id selector of its style sheet, which keeps the border
// and the white ground off the widgets inside. The name therefore has to be usable as a selector,
// without spaces, and has to be set before the style sheet is put together. An empty name falls
// back to "payments-panel".
QWidget* paymentsPanel(QWidget* parent, const QString& objectName)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(objectName.isEmpty() ? QStringLiteral("payments-panel") : objectName);
    panel->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                             .arg(panel->objectName(), theme::border.name()));
    return panel;
}

namespace {

// A method chip that can pulse: its scale widens the padding for the animation's length.
class MethodChip : public QPushButton {
public:
    // The selected state comes from the caller and picks the icon colour, which stays fixed for
    // the chip's life. setChecked() has to come before applyScale(), because applyScale() reads
    // isChecked() to choose the colours.
    MethodChip(const QString& text, bool selected, MaterialIcon icon, QWidget* parent) : QPushButton(text, parent)
    {
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(selected);
        const QColor iconColor = selected ? Qt::white : kDark;
        setIcon(makeIcon(icon, iconColor, 18));
        setIconSize(QSize(18, 18));
        if (selected)
            setLayoutDirection(Qt::LeftToRight);
        applyScale(1.0);
    }
    // Writes the whole style sheet again for a given scale, which also makes it the one place
    // where the chip's resting look is set, at 1.0. Sizes are cut down to whole pixels: at 1.1 the
    // side padding is int(13.2) = 13, the vertical padding int(7.7) = 7 and the font int(15.4) =
    // 15. The border width and the corner radius do not scale.
    void applyScale(double scale)
    {
        const int pad = int(12 * scale);
        const bool selected = isChecked();
        // Each arg() call fills the lowest placeholders still open, so the calls must stay in the
        // order of the numbers: ground, text colour, border width, border colour, vertical
        // padding, side padding, font size.
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; border-radius: 18px;"
                                     " padding: %5px %6px; font-size: %7px; font-weight: 600; }")
                          .arg(selected ? kDark.name() : kLightGrey.name(), selected ? QStringLiteral("white") : kDark.name())
                          .arg(selected ? 2 : 1)
                          .arg(selected ? kDark.name() : theme::outline.name())
                          .arg(int(7 * scale))
                          .arg(pad)
                          .arg(int(14 * scale)));
    }
};

} // namespace

// A chip is selected when its method equals selectedMethod exactly, case included; with no
// selection, none is marked. The check mark is added to the visible text only, while the object
// name and the callback use the method as it came in.
QWidget* buildPaymentsMethodChips(const AppLocalizations& l10n, const PaymentsMethodChipsInput& input, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("desktop-payments-method-chips"));
    // The error state is also kept as a property, so it can be read from the frame without parsing
    // its style sheet.
    frame->setProperty("showError", input.showError);
    if (input.showError)
        frame->setStyleSheet(QStringLiteral("#desktop-payments-method-chips { border: 2px solid %1; border-radius: 12px; }")
                                 .arg(theme::error.name()));
    auto* flow = new FlowLayout(frame, 8);
    // The margin keeps the chips clear of the error border; without an error they line up with the
    // frame's edge.
    flow->setContentsMargins(input.showError ? QMargins(8, 8, 8, 8) : QMargins());
    for (const QString& method : input.methods) {
        const bool selected = input.selectedMethod && *input.selectedMethod == method;
        QString text = OrderPaymentRules::paymentMethodLabel(method, l10n);
        if (selected)
            text += QStringLiteral("  \u2714");
        auto* chip = new MethodChip(text, selected, paymentMethodIcon(method), frame);
        chip->setObjectName(QStringLiteral("desktop-payments-method-") + methodObjectKey(method));
        // The callback and the method are captured by copy, since input is only a reference to the
        // caller's data. The chip is also the context object, so the connection ends with it.
        QObject::connect(chip, &QPushButton::clicked, chip, [cb = input.onSelected, method] {
            if (cb)
                cb(method);
        });
        if (selected && input.pulse) {
            // Once, 300 ms after the chips appear.
            QPointer<MethodChip> guard(chip);
            // A rebuild may delete the chip before the delay is over or while the animation runs,
            // so the pointer is checked at the start and again on each step of the scale.
            const auto start = [guard] {
                if (guard)
                    animations::pulse(guard, [guard](double scale) {
                        if (guard)
                            guard->applyScale(scale);
                    });
            };
            // With animations switched off there is nothing to wait for, and the delay is skipped.
            if (animations::enabled())
                QTimer::singleShot(300, chip, start);
            else
                start();
        }
        flow->addWidget(chip);
    }
    return frame;
}

// Shows the selected method, the amount, the shortcuts and, for cash, the received money with its
// change. The amount and received texts are put in before their signals are connected, so filling
// the card does not report an edit back to the caller. The input's format must be set; it is read
// only while the card is being built.
QWidget* buildPaymentsQuickPaymentCard(const AppLocalizations& l10n, const PaymentsQuickPaymentInput& input,
                                       QWidget* parent)
{
    auto* card = paymentsPanel(parent, QStringLiteral("desktop-payments-quick-card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);

    // The header falls back from the selected method to the first one on offer, and to the word
    // for cash when the list is empty. This choice is for display only: nothing reports it back as
    // a selection.
    const QString shown = input.selectedMethod ? *input.selectedMethod
                          : !input.methods.isEmpty() ? input.methods.first()
                                                     : l10n.cash();
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(new IconLabel(paymentMethodIcon(shown), 24, theme::primary, card));
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    auto* method = label(OrderPaymentRules::paymentMethodLabel(shown, l10n),
                         QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(theme::onSurface.name()), card);
    method->setObjectName(QStringLiteral("desktop-payments-quick-method"));
    names->addWidget(method);
    names->addWidget(label(l10n.uiMetodoPagamentoSelecionado(),
                           QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), card));
    header->addLayout(names, 1);
    header->addWidget(new IconLabel(MaterialIcon::keyboardArrowDown, 22, theme::mutedText, card));
    column->addLayout(header);

    const auto& format = *input.format;
    auto* amount = new MoneyLineEdit(format.localeName, format.inputSymbol, card);
    amount->setObjectName(QStringLiteral("desktop-payments-amount"));
    amount->setText(input.amountText);
    amount->setAlignment(Qt::AlignCenter);
    amount->setPlaceholderText(format.currency.format(0));
    amount->setMinimumHeight(56);
    // An error thickens the border from 1 to 3 pixels as well as turning it red, so it does not
    // depend on colour alone.
    amount->setStyleSheet(QStringLiteral("QLineEdit { font-family: monospace; font-size: 24px; font-weight: 700;"
                                         " border: %1px solid %2; border-radius: 12px; padding: 4px 10px; }")
                              .arg(input.showError ? 3 : 1)
                              .arg(input.showError ? theme::error.name() : theme::border.name()));
    QObject::connect(amount, &MoneyLineEdit::amountEdited, amount, [cb = input.onAmountChanged](const QString& text) {
        if (cb)
            cb(text);
    });
    column->addWidget(amount);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    struct Quick {
        QString key;
        QString text;
        double value;
        bool highlight;
    };
    // The values are fixed amounts in the order's currency, formatted for its locale. The fourth
    // chip appears only while something is still owed: with 37.50 remaining it fills in 37.50, and
    // with 0 or less the row ends after 50.
    QList<Quick> quick{{QStringLiteral("10"), QStringLiteral("+") + format.currency.format(10), 10, false},
                       {QStringLiteral("20"), QStringLiteral("+") + format.currency.format(20), 20, false},
                       {QStringLiteral("50"), QStringLiteral("+") + format.currency.format(50), 50, false}};
    if (input.remaining > 0)
        quick.append({QStringLiteral("total"), l10n.total(), input.remaining, true});
    for (const auto& q : quick) {
        auto* chip = new QPushButton(q.text, card);
        chip->setObjectName(QStringLiteral("desktop-payments-quick-") + q.key);
        chip->setCursor(Qt::PointingHandCursor);
        if (q.highlight) {
            chip->setIcon(makeIcon(MaterialIcon::flashOn, theme::primary, 16));
        }
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 16px; border: none;"
                                           " padding: 6px 14px; font-weight: 600; }")
                                .arg(q.highlight ? theme::badgeBackground.name() : kLightGrey.name(),
                                     q.highlight ? theme::primary.name() : kDark.name()));
        // The chip and the field are siblings under the card, and neither owns the other, hence
        // the guarded pointer.
        QPointer<MoneyLineEdit> field(amount);
        QObject::connect(chip, &QPushButton::clicked, chip, [field, value = q.value] {
            if (field)
                field->setAmount(value); // replaces what was typed
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    // The received money only matters for cash, so other methods get neither the field nor the
    // change label, and the handlers that link them to the amount are not connected either.
    if (input.cash) {
        column->addWidget(label(l10n.receivedAmount(),
                                QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), card));
        auto* received = new MoneyLineEdit(format.localeName, format.inputSymbol, card);
        received->setObjectName(QStringLiteral("desktop-payments-received"));
        received->setText(input.receivedText);
        received->setAlignment(Qt::AlignCenter);
        received->setMinimumHeight(44);
        column->addWidget(received);
        auto* change = label(QString(), QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(theme::primary.name()), card);
        change->setObjectName(QStringLiteral("desktop-payments-change"));
        column->addWidget(change);
        QPointer<MoneyLineEdit> amountField(amount);
        QPointer<MoneyLineEdit> receivedField(received);
        QPointer<QLabel> changeLabel(change);
        // The change is worked out by the caller's changeText from the two texts as they stand in
        // the fields, so this card holds no arithmetic of its own. An empty answer hides the label
        // instead of leaving a blank line. The guards cover the case in which a callback has just
        // had the card replaced.
        const auto refresh = [amountField, receivedField, changeLabel, changeText = input.changeText] {
            if (!amountField || !receivedField || !changeLabel || !changeText)
                return;
            const QString text = changeText(amountField->text(), receivedField->text());
            changeLabel->setText(text);
            changeLabel->setVisible(!text.isEmpty());
        };
        // Run once by hand so that a card rebuilt with texts already in it shows its change at
        // once, without waiting for an edit.
        refresh();
        // The caller hears of the new text first, and the label is refreshed afterwards.
        QObject::connect(received, &MoneyLineEdit::amountEdited, received,
                         [cb = input.onReceivedChanged, refresh](const QString& text) {
                             if (cb)
                                 cb(text);
                             refresh();
                         });
        // textChanged, unlike a signal for typed edits, also fires when code sets the text, so the
        // change follows the shortcut chips too. The received field is the context object, which
        // ends the link when that field goes.
        QObject::connect(amount, &QLineEdit::textChanged, received, [refresh] { refresh(); });
    }

    // The click passes no values: the amount and the received money must already have reached the
    // caller through onAmountChanged and onReceivedChanged. While busy is set the button is
    // disabled, which keeps a second click from posting the payment again.
    auto* post = button(l10n.uiLancarPagamento(), variant::filled, QStringLiteral("desktop-payments-add"), card,
                        MaterialIcon::check);
    post->setEnabled(!input.busy);
    post->setMinimumHeight(46);
    QObject::connect(post, &QPushButton::clicked, post, [cb = input.onAddPayment] {
        if (cb)
            cb();
    });
    column->addWidget(post);
    return card;
}

// Displays the three figures as given and does not derive one from another, so the caller has to
// pass values that agree.
QWidget* buildPaymentsTotalsRow(const AppLocalizations& l10n, const CurrencyFormat& format, double total, double paid,
                                double remaining, QWidget* parent)
{
    auto* band = new QFrame(parent);
    band->setObjectName(QStringLiteral("desktop-payments-totals"));
    band->setStyleSheet(QStringLiteral("#desktop-payments-totals { background: %1; border-radius: 14px; }").arg(kLightGrey.name()));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(18, 12, 18, 12);
    const struct {
        QString name;
        QString caption;
        double amount;
        bool highlight;
    } boxes[] = {{QStringLiteral("total"), l10n.total(), total, false},
                 {QStringLiteral("paid"), l10n.amountPaid(), paid, false},
                 {QStringLiteral("remaining"), l10n.amountRemaining(), remaining, true}};
    for (const auto& box : boxes) {
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        column->addWidget(label(box.caption.toUpper(),
                                QStringLiteral("font-size: 11px; letter-spacing: 1px; color: %1;").arg(theme::mutedText.name()), band));
        // Only the remaining amount can turn red, and only above zero: with a total of 100 and 60
        // paid, the 40 is red, and once it reaches 0 it takes the normal text colour.
        const bool red = box.highlight && box.amount > 0;
        auto* value = label(format.format(box.amount),
                            QStringLiteral("font-family: monospace; font-size: 19px; font-weight: 700; color: %1;")
                                .arg(red ? theme::error.name() : theme::onSurface.name()),
                            band);
        value->setObjectName(QStringLiteral("desktop-payments-") + box.name);
        column->addWidget(value);
        row->addLayout(column, 1);
    }
    return band;
}

// The amount is not tested here: a change of 0 would still produce a banner, so the caller decides
// whether there is one to show.
QWidget* buildPaymentsChangeBanner(const AppLocalizations& l10n, const CurrencyFormat& format, double change,
                                   QWidget* parent)
{
    auto* band = new QFrame(parent);
    band->setObjectName(QStringLiteral("desktop-payments-change-banner"));
    band->setStyleSheet(QStringLiteral("#desktop-payments-change-banner { background: #FFE8D9; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(new IconLabel(MaterialIcon::attachMoney, 22, theme::primaryDark, band));
    auto* text = label(l10n.uiTrocoDevolver(format.format(change)),
                       QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(theme::primaryDark.name()), band);
    text->setObjectName(QStringLiteral("desktop-payments-change-text"));
    row->addWidget(text, 1);
    return band;
}

QWidget* buildPaymentsSectionLabel(const QString& text, QWidget* parent)
{
    return label(text.toUpper(),
                 QStringLiteral("font-size: 11px; font-weight: 600; letter-spacing: 1.2px; color: %1;").arg(theme::mutedText.name()),
                 parent);
}

// Either mode can be locked by the caller, and a locked tab explains why in its tooltip. The
// colours are fixed from input.mode at build time, so a click only reports the wanted mode, and
// the highlight moves when the selector is built again.
QWidget* buildPaymentsModeSelector(const AppLocalizations& l10n, const PaymentsModeSelectorInput& input,
                                   QWidget* parent)
{
    auto* track = new QFrame(parent);
    track->setObjectName(QStringLiteral("desktop-payments-mode"));
    track->setStyleSheet(QStringLiteral("#desktop-payments-mode { background: %1; border-radius: 14px; }").arg(kLightGrey.name()));
    auto* row = new QHBoxLayout(track);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    const struct {
        PaymentMode mode;
        QString key;
        QString text;
        MaterialIcon icon;
        bool enabled;
        QString tooltip;
    } tabs[] = {{PaymentMode::normal, QStringLiteral("normal"), l10n.paymentModeNormal(), MaterialIcon::payment,
                 input.normalEnabled, l10n.paymentsNormalLocked()},
                {PaymentMode::split, QStringLiteral("split"), l10n.uiDivisao(), MaterialIcon::group, input.splitEnabled,
                 l10n.uiPaymentsAlreadyPostedNormalMode()}};
    for (const auto& tab : tabs) {
        const bool current = tab.mode == input.mode;
        auto* b = new QPushButton(tab.text, track);
        b->setObjectName(QStringLiteral("desktop-payments-mode-") + tab.key);
        b->setCheckable(true);
        b->setChecked(current);
        b->setEnabled(tab.enabled);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        b->setIcon(makeIcon(tab.icon, current ? theme::primary : theme::mutedText, 18));
        if (!tab.enabled)
            b->setToolTip(tab.tooltip);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 11px;"
                                        " font-weight: %3; }"
                                        "QPushButton:disabled { color: rgba(116,123,135,0.5); }")
                             .arg(current ? QStringLiteral("white") : QStringLiteral("transparent"),
                                  current ? theme::onSurface.name() : theme::mutedText.name(),
                                  current ? QStringLiteral("600") : QStringLiteral("400")));
        // The tab that is already current reports its mode as well, so onModeChanged has to cope
        // with receiving the mode in force.
        QObject::connect(b, &QPushButton::clicked, b, [cb = input.onModeChanged, mode = tab.mode] {
            if (cb)
                cb(mode);
        });
        row->addWidget(b, 1);
    }
    return track;
}

namespace {

// The line for a discount in force. The percentage badge is added only when the discount has one;
// a discount given as an amount shows just the money. The minus sign is part of the text, as
// input.discount itself is positive here.
QWidget* discountTag(const AppLocalizations& l10n, const PaymentsRecordedListInput& input, QWidget* parent)
{
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("desktop-payments-discount-tag"));
    row->setStyleSheet(QStringLiteral("#desktop-payments-discount-tag { background: #E8F5E9; border-radius: 12px; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->addWidget(new IconLabel(MaterialIcon::localOffer, 22, kGreen, row));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* title = new QHBoxLayout();
    title->setSpacing(8);
    auto* caption = label(l10n.historyDiscountApplied(), QStringLiteral("font-weight: 600;"), row);
    caption->setWordWrap(false); // a wrapping label takes the row's width and pushes the badge against it
    title->addWidget(caption);
    if (input.discountPercent) {
        auto* badge = label(QString::number(*input.discountPercent) + QStringLiteral("%"),
                            QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 1px 6px;"
                                           " font-size: 11px; font-weight: 700;")
                                .arg(kGreen.name()),
                            row);
        badge->setObjectName(QStringLiteral("desktop-payments-discount-percent-badge"));
        badge->setWordWrap(false);
        title->addWidget(badge);
    }
    title->addStretch(1);
    texts->addLayout(title);
    auto* amount = label(QStringLiteral("- ") + input.format->format(input.discount), QStringLiteral("color: %1;").arg(kGreen.name()), row);
    amount->setObjectName(QStringLiteral("desktop-payments-discount-tag-amount"));
    texts->addWidget(amount);
    layout->addLayout(texts, 1);
    auto* edit = new QToolButton(row);
    edit->setObjectName(QStringLiteral("desktop-payments-discount-edit"));
    edit->setProperty(variant::property, variant::icon);
    // When the discount is locked the button is not disabled: it turns grey, its tooltip gives the
    // reason and no click handler is connected.
    edit->setIcon(makeIcon(MaterialIcon::edit, input.discountLocked ? theme::outline : theme::primary, 20));
    edit->setToolTip(input.discountLocked ? l10n.paymentsDiscountLocked() : l10n.paymentsEditDiscount());
    if (!input.discountLocked)
        QObject::connect(edit, &QToolButton::clicked, edit, [cb = input.onEditDiscount] {
            if (cb)
                cb();
        });
    layout->addWidget(edit);
    return row;
}

// The index must be valid for input.payments. It also goes into the object names of the row and
// its remove button, so those names belong to a position and pass to another payment once an
// earlier one is removed.
QWidget* paymentRow(const AppLocalizations& l10n, const PaymentsRecordedListInput& input, int index, QWidget* parent)
{
    const OrderPayment& payment = input.payments.at(index);
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("desktop-payments-row-%1").arg(index));
    row->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                           .arg(row->objectName(), theme::border.name()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 8, 8);
    const QString shown = OrderPaymentRules::paymentMethodLabel(payment.method, l10n);
    auto* badge = new QLabel(nameInitials(shown, 1), row);
    // The radius of 22 is half of the fixed 44 by 44 size, which makes the badge a circle; the two
    // have to change together.
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 22px; font-weight: 700; font-size: 17px;")
                             .arg(theme::primary.name()));
    layout->addWidget(badge);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(label(shown, QStringLiteral("font-weight: 600;"), row));
    texts->addWidget(label(input.format->format(payment.amount), QStringLiteral("color: %1;").arg(theme::mutedText.name()), row));
    layout->addLayout(texts, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("desktop-payments-remove-%1").arg(index));
    remove->setIcon(makeIcon(MaterialIcon::close, theme::error, 18));
    remove->setToolTip(l10n.uiRemoverPagamento());
    remove->setStyleSheet(QStringLiteral("QToolButton { background: #FDECEC; border: none; border-radius: 16px;"
                                         " min-width: 32px; min-height: 32px; }"));
    // One removal in progress disables the button on each row, because the positions of the
    // remaining payments shift when it completes.
    remove->setEnabled(!input.removing);
    // The capture copies the payment although the local name is a reference, so the handler does
    // not depend on input staying alive. Sending it along with the index lets the receiver check
    // that the position still holds the payment the user saw.
    QObject::connect(remove, &QToolButton::clicked, remove, [cb = input.onRemovePayment, index, payment] {
        if (cb)
            cb(index, payment);
    });
    layout->addWidget(remove);
    return row;
}

} // namespace

// The discount tag, if there is one, stands above the payments but does not count as a row:
// insertedRow is a position in input.payments. An unset insertedRow equals no index, so nothing is
// animated. With no discount and no payments the result is an empty widget, not null.
QWidget* buildPaymentsRecordedList(const AppLocalizations& l10n, const PaymentsRecordedListInput& input, QWidget* parent)
{
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("desktop-payments-list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (input.discount > 0)
        column->addWidget(discountTag(l10n, input, list));
    for (int i = 0; i < input.payments.size(); ++i) {
        QWidget* row = paymentRow(l10n, input, i, list);
        column->addWidget(row);
        if (input.insertedRow == i)
            animations::insertRow(row);
    }
    return list;
}

// Has three outcomes. Collapsed with a discount in force it returns nullptr, because the tag in
// the recorded list then offers the edit button; the caller must check for that before adding the
// result to a layout. Collapsed without a discount it returns the button that opens the panel, and
// expanded it returns the panel itself.
QWidget* buildPaymentsDiscountSection(const AppLocalizations& l10n, const PaymentsDiscountInput& input, QWidget* parent)
{
    if (!input.expanded && input.discount != 0)
        return nullptr;
    if (!input.expanded) {
        auto* add = button(l10n.uiAdicionarDesconto(), variant::text, QStringLiteral("desktop-payments-discount-add"),
                           parent, MaterialIcon::localOffer, input.discountLocked ? theme::outline : theme::primary);
        // As with the edit button of the tag, locking turns this one grey and leaves its click
        // unconnected.
        if (input.discountLocked)
            add->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(theme::outline.name()));
        else
            QObject::connect(add, &QPushButton::clicked, add, [cb = input.onShow] {
                if (cb)
                    cb();
            });
        return add;
    }

    auto* panel = paymentsPanel(parent, QStringLiteral("desktop-payments-discount-panel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 12, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(MaterialIcon::localOffer, 22, theme::primary, panel));
    header->addWidget(label(l10n.uiConfigurarDesconto(), QStringLiteral("font-size: 15px; font-weight: 700;"), panel), 1);
    // Locked, the panel can neither apply nor remove: it closes through this button instead.
    if (input.discount == 0 || input.discountLocked) {
        // A discount of 0 gets this button, and so does a locked discount of 5; an unlocked 5 does
        // not, and has remove and update at the bottom of the panel.
        auto* hide = new QToolButton(panel);
        hide->setObjectName(QStringLiteral("desktop-payments-discount-hide"));
        hide->setProperty(variant::property, variant::icon);
        hide->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 20));
        hide->setToolTip(l10n.close());
        QObject::connect(hide, &QToolButton::clicked, hide, [cb = input.onHide] {
            if (cb)
                cb();
        });
        header->addWidget(hide);
    }
    column->addLayout(header);
    if (input.discountLocked) {
        auto* locked = label(l10n.paymentsDiscountLocked(),
                             QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), panel);
        locked->setObjectName(QStringLiteral("desktop-payments-discount-locked"));
        column->addWidget(locked);
    }

    const auto& format = *input.format;
    auto* fields = new QHBoxLayout();
    auto* amountColumn = new QVBoxLayout();
    amountColumn->addWidget(label(l10n.uiValue(), QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), panel));
    auto* amount = new MoneyLineEdit(format.localeName, format.inputSymbol, panel);
    amount->setObjectName(QStringLiteral("desktop-payments-discount-amount"));
    amount->setText(input.amountText);
    amount->setPlaceholderText(format.currency.format(0));
    amount->setMinimumHeight(40);
    // Read-only instead of disabled, so a locked value can still be selected and copied.
    amount->setReadOnly(input.discountLocked);
    QObject::connect(amount, &MoneyLineEdit::amountEdited, amount, [cb = input.onAmountChanged](const QString& text) {
        if (cb)
            cb(text);
    });
    amountColumn->addWidget(amount);
    fields->addLayout(amountColumn, 3);
    // The padding pushes the word down past the captions, level with the two fields.
    fields->addWidget(label(l10n.uiOu(), QStringLiteral("color: %1; padding-top: 18px;").arg(theme::mutedText.name()), panel));
    auto* percentColumn = new QVBoxLayout();
    percentColumn->addWidget(label(l10n.uiPorcentagem(), QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), panel));
    auto* percent = new QLineEdit(panel);
    percent->setObjectName(QStringLiteral("desktop-payments-discount-percent"));
    percent->setText(input.percentText);
    percent->setPlaceholderText(QStringLiteral("0"));
    percent->setAlignment(Qt::AlignCenter);
    percent->setMinimumHeight(40);
    percent->setReadOnly(input.discountLocked);
    auto* suffix = new QHBoxLayout();
    suffix->addWidget(percent, 1);
    suffix->addWidget(label(QStringLiteral("%"), QString(), panel));
    // The filter runs after the edit, and the field is rewritten only if something was dropped,
    // because setText() moves the cursor to the end and would disturb typing in the middle.
    // setText() does not emit textEdited, so this handler does not call itself. The caller
    // receives the filtered text, not the raw one.
    QObject::connect(percent, &QLineEdit::textEdited, percent, [cb = input.onPercentChanged, percent](const QString& text) {
        const QString kept = PaymentsSheetModel::filterPercent(text);
        if (kept != text)
            percent->setText(kept);
        if (cb)
            cb(kept);
    });
    percentColumn->addLayout(suffix);
    fields->addLayout(percentColumn, 2);
    column->addLayout(fields);

    // Typing in one field empties the other, without a rebuild that would take the focus away.
    QObject::connect(amount, &MoneyLineEdit::amountEdited, percent, [percent](const QString& text) {
        if (!text.isEmpty())
            percent->clear();
    });
    // Reads the field instead of the signal's argument because the filter above may have replaced
    // the text. Qt calls slots in the order they were connected, so this connection has to stay
    // after that one. If the filter leaves nothing, the amount is kept.
    QObject::connect(percent, &QLineEdit::textEdited, amount, [amount, percent](const QString&) {
        if (!percent->text().isEmpty())
            amount->clear();
    });

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    // There is something to remove only when a discount is in force, and the same test decides
    // whether the main button says update or apply.
    if (input.discount > 0) {
        auto* remove = button(l10n.uiRemover(), variant::outlined, QStringLiteral("desktop-payments-discount-remove"), panel,
                              MaterialIcon::deleteOutline, theme::error);
        // The single arg() fills both places marked %1, so the text and the border share the error
        // colour.
        remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(theme::error.name()));
        remove->setEnabled(!input.busy && !input.discountLocked);
        QObject::connect(remove, &QPushButton::clicked, remove, [cb = input.onRemove] {
            if (cb)
                cb();
        });
        actions->addWidget(remove);
    }
    auto* apply = button(input.discount > 0 ? l10n.update() : l10n.uiAplicar(), variant::filled,
                         QStringLiteral("desktop-payments-discount-apply"), panel, MaterialIcon::check);
    // Both action buttons wait for a running operation and stay off while the discount is locked.
    // The click carries no values: the caller works from the texts it received through the two
    // change callbacks.
    apply->setEnabled(!input.busy && !input.discountLocked);
    QObject::connect(apply, &QPushButton::clicked, apply, [cb = input.onApply] {
        if (cb)
            cb();
    });
    actions->addWidget(apply);
    column->addLayout(actions);
    return panel;
}

} // namespace mesavo::ui
