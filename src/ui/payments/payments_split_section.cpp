/*
 * Builds the widgets for paying an order customer by customer: a header with the customer number,
 * a card for each line of the split state, an amount field, payment method chips and an add
 * button. A card that is selected and not fully paid also holds a division panel for sharing that
 * line between people. Everything shown is read once from the input while building, so a change of
 * state appears only after the section is built again. Presses and edits leave through callbacks
 * copied into the handlers, which therefore do not depend on the input object outliving the build.
 * Handlers that concern one line pass its index back.
 */
#include "payments/payments_split_section.h"

#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "l10n/app_localizations.h"
#include "models/currency_format.h"
#include "models/currency_input.h"
#include "models/money.h"
#include "payments/payments_sheet_sections.h"
#include "state/payments/order_payment_rules.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mesavo::ui {

namespace {

// Green marks paid lines, ticked boxes and applied discounts, and orange an open remainder, a
// fee's division heading and the empty-order warning. Blue serves delivery lines, the overpaid
// note and an unapplied discount chip, while amber is the accent of the other charge lines.
const QColor kSplitGreen(0x2E, 0x7D, 0x32);
const QColor kSplitOrange(0xE6, 0x7E, 0x00);
const QColor kBlue(0x15, 0x65, 0xC0);
const QColor kAmber(0xB2, 0x6A, 0x00);

// Wrapping is on by default so long translations grow downwards instead of widening the sheet; a
// caller that needs a single line turns it off afterwards.
QLabel* text(const QString& value, const QString& style, QWidget* parent)
{
    auto* l = new QLabel(value, parent);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

// Requires input.format to be set, as the pointer is followed without a check.
QString money(const PaymentsSplitSectionInput& input, double amount) { return input.format->currency.format(amount); }

// The division panel of a selected line: people boxes with the paid ones ticked, or the count editor.
QWidget* divisionPanel(const AppLocalizations& l10n, const PaymentsSplitSectionInput& input, int index, bool charge,
                       const QColor& color, QWidget* parent)
{
    const auto& split = *input.split;
    const int people = split.peopleCount(index);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 6, 0, 0);
    // Zero people means no head count is set for this line, so the count editor is built and
    // returned early. The share text and the boxes further down are reached only with a nonzero
    // count.
    if (people == 0) {
        column->addWidget(text(charge ? l10n.uiDividirTaxaEntreQuantasPessoas() : l10n.uiDividirEntreQuantasPessoas(),
                               QStringLiteral("font-size: 12px;"), box));
        auto* row = new QHBoxLayout();
        auto* count = new QLineEdit(box);
        count->setObjectName(QStringLiteral("desktop-payments-split-count-%1").arg(index));
        count->setPlaceholderText(l10n.uiEx234());
        // A line without a stored text gets an empty one from value(), which lets the placeholder
        // show. Typed text is handed in again this way, so a half-entered count survives a rebuild
        // as long as onCountEdited stores it.
        count->setText(input.countTexts.value(index));
        // This is only a hint for on-screen keyboards and does not filter a hardware keyboard, so
        // both count callbacks can receive empty or non-numeric text.
        count->setInputMethodHints(Qt::ImhDigitsOnly);
        // textEdited fires for typing but not for setText, so restoring the stored text never
        // reports itself as an edit.
        QObject::connect(count, &QLineEdit::textEdited, count, [cb = input.onCountEdited, index](const QString& value) {
            if (cb)
                cb(index, value);
        });
        auto* ok = new QPushButton(QStringLiteral("OK"), box);
        ok->setObjectName(QStringLiteral("desktop-payments-split-count-ok-%1").arg(index));
        ok->setProperty(variant::property, variant::filled);
        ok->setMinimumHeight(36);
        // Shared by the OK button and the Return key so both take the same path. The field is read
        // at the moment of the press, not when the handler is made, so the callback gets the
        // latest text.
        const auto confirm = [cb = input.onConfirmCount, index, count] {
            if (cb)
                cb(index, count->text());
        };
        QObject::connect(ok, &QPushButton::clicked, ok, confirm);
        QObject::connect(count, &QLineEdit::returnPressed, ok, confirm);
        row->addWidget(count, 1);
        row->addWidget(ok);
        column->addLayout(row);
        return box;
    }
    const double remaining = split.lineRemaining(index);
    // The share the suggestion asks of the next person, in whole cents, on item and fee lines alike.
    const double share = split.nextPersonShare(index);
    auto* head = new QHBoxLayout();
    auto* texts = new QVBoxLayout();
    texts->addWidget(text(charge ? l10n.uiDivididoEntrePessoas(people) : l10n.uiDivididoEmPessoas(people),
                          QStringLiteral("font-weight: 600; color: %1;").arg(color.name()), box));
    QString shareLine = (charge ? l10n.uiCadaUmPaga() : l10n.uiPorPessoa()) + QLatin1Char(' ') + money(input, share);
    // Only item lines append what is still missing, and only when the remainder is more than a
    // cent, so a rounding leftover does not show up as a debt. A fee line shows just the share.
    if (!charge && Money::fromReal(remaining).exceedsOneCent())
        shareLine += QStringLiteral(" \u2022 ") + l10n.uiFaltaLabel() + QLatin1Char(' ') + money(input, remaining);
    auto* shareLabel = text(shareLine, QStringLiteral("font-size: 12px;"), box);
    shareLabel->setObjectName(QStringLiteral("desktop-payments-split-share-%1").arg(index));
    texts->addWidget(shareLabel);
    head->addLayout(texts, 1);
    auto* change = new QPushButton(l10n.uiAlterar(), box);
    change->setObjectName(QStringLiteral("desktop-payments-split-count-change-%1").arg(index));
    change->setIcon(makeIcon(MaterialIcon::edit, theme::mutedText, 14));
    change->setStyleSheet(QStringLiteral("QPushButton { background: #F3F4F6; border: none; border-radius: 8px; padding: 4px 8px; }"));
    QObject::connect(change, &QPushButton::clicked, change, [cb = input.onResetCount, index] {
        if (cb)
            cb(index);
    });
    head->addWidget(change, 0, Qt::AlignTop);
    column->addLayout(head);
    auto* boxes = new QHBoxLayout();
    boxes->setSpacing(4);
    const int paidBoxes = split.paymentCount(index);
    // Ticks fill from the left by number of payments and do not tell who paid: with 4 people and 2
    // payments the row reads tick, tick, 3, 4. Should the payments outnumber the people, every box
    // is ticked and the surplus is not shown here.
    for (int k = 1; k <= people; ++k) {
        const bool paid = paidBoxes >= k;
        auto* cell = new QLabel(paid ? QStringLiteral("\u2714") : QString::number(k), box);
        cell->setObjectName(QStringLiteral("desktop-payments-split-box-%1-%2").arg(index).arg(k));
        cell->setFixedSize(26, 26);
        cell->setAlignment(Qt::AlignCenter);
        cell->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; font-size: 12px;")
                                .arg(paid ? kSplitGreen.name() : QStringLiteral("#E5E7EB"),
                                     paid ? QStringLiteral("white") : QStringLiteral("#374151")));
        boxes->addWidget(cell);
    }
    boxes->addStretch(1);
    column->addLayout(boxes);
    if (!charge && split.overpaid(index)) {
        auto* note = text(l10n.uiAlguemPagouMaisSuaParte(),
                          QStringLiteral("background: #E3F2FD; color: %1; border-radius: 6px; padding: 4px 8px; font-size: 12px;")
                              .arg(kBlue.name()),
                          box);
        note->setObjectName(QStringLiteral("desktop-payments-split-overpaid-%1").arg(index));
        column->addWidget(note);
    }
    return box;
}

// Builds the card of one line, which is either an item or a charge, the charge being delivery or
// the service fee. The index identifies the line in the split state, in the object names and in
// the callbacks, so it must be passed on unchanged.
QWidget* lineCard(const AppLocalizations& l10n, const PaymentsSplitSectionInput& input, int index, QWidget* parent)
{
    const auto& split = *input.split;
    const bool isItem = split.isItemIndex(index);
    const bool charge = !isItem;
    const bool delivery = split.isDeliveryIndex(index);
    const QColor color = !charge ? theme::primary : delivery ? kBlue : kAmber;
    const bool selected = split.selection().contains(index);
    const bool fullyPaid = split.fullyPaid(index);
    const double total = split.totalByIndex(index);

    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("desktop-payments-split-card-%1").arg(index));
    // Fully paid outranks selected for both the background and the border colour, whereas the
    // border width below looks at selection alone. A line that is both therefore gets a green
    // border 2px wide.
    const QString background = fullyPaid ? QStringLiteral("#E8F5E9") : selected ? (charge ? color.lighter(185).name() : theme::badgeBackground.name())
                                                                                 : QStringLiteral("#F9FAFB");
    const QString border = fullyPaid ? kSplitGreen.name() : selected ? color.name() : theme::border.name();
    // The rule is bound to the card's object name so that the border and background do not spread
    // to the labels and buttons inside. The name must be set before this line, since the selector
    // is built from it.
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                            .arg(card->objectName(), background)
                            .arg(selected ? 2 : 1)
                            .arg(border));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 12, 10);
    column->setSpacing(4);

    auto* first = new QHBoxLayout();
    auto* check = new QCheckBox(card);
    check->setObjectName(QStringLiteral("desktop-payments-split-line-%1").arg(index));
    // Set before the signal is connected: toggled also fires for changes made in code, so the
    // other order would report a selection the user did not make.
    check->setChecked(selected);
    // A paid line can no longer be ticked or unticked, though it keeps its tick if it is still in
    // the selection.
    check->setEnabled(!fullyPaid);
    QObject::connect(check, &QCheckBox::toggled, check, [cb = input.onSelectionChanged, index](bool on) {
        if (cb)
            cb(index, on);
    });
    first->addWidget(check);
    QString title;
    if (isItem) {
        // Item line indexes double as positions in the items list, so both must describe the same
        // order; at() does not tolerate an index out of range.
        const auto& item = input.items->at(index);
        // Without a name lookup the product id itself stands in as the title.
        title = item.displayQuantityLabel(l10n) + QLatin1Char(' ') + (input.productName ? input.productName(item.productId) : item.productId);
    } else if (delivery) {
        title = l10n.uiTaxaEntrega();
    } else {
        title = l10n.serviceFeePercent(
            serviceFeePercentNumber(input.order->serviceFeePercent, input.format->currency.decimalSeparator()));
    }
    if (charge)
        first->addWidget(new IconLabel(delivery ? MaterialIcon::deliveryDining : MaterialIcon::restaurant, 20, color, card));
    const QString struck = fullyPaid ? QStringLiteral("text-decoration: line-through; color: #9CA3AF;") : QString();
    auto* name = text(title, QStringLiteral("font-weight: 600;") + struck, card);
    name->setObjectName(QStringLiteral("desktop-payments-split-title-%1").arg(index));
    first->addWidget(name, 1);
    // Charge lines carry this tag where item lines carry the discount chip, and only while the
    // order has a discount.
    if (charge && input.order->discountValue > 0) {
        auto* tag = text(l10n.uiSemDescontoAbrev(),
                         QStringLiteral("background: #E5E7EB; color: #4B5563; border-radius: 6px; padding: 1px 6px; font-size: 11px;"), card);
        tag->setObjectName(QStringLiteral("desktop-payments-split-nodiscount-%1").arg(index));
        // Undoes the wrapping set by text(), so the short tag is not broken over several lines
        // beside the stretching title.
        tag->setWordWrap(false);
        first->addWidget(tag);
    }
    first->addWidget(text(money(input, total), QStringLiteral("font-weight: 700;") + struck, card));
    column->addLayout(first);

    // The paid and partly paid labels share one object name because at most one of them exists. A
    // line with neither state has no status label at all.
    if (fullyPaid) {
        auto* paid = text(l10n.uiTotalmentePago(), QStringLiteral("color: %1; font-size: 12px;").arg(kSplitGreen.name()), card);
        paid->setObjectName(QStringLiteral("desktop-payments-split-status-%1").arg(index));
        column->addWidget(paid);
    } else if (split.partiallyPaid(index)) {
        auto* left = text(l10n.uiFalta2(money(input, split.lineRemaining(index))),
                          QStringLiteral("color: %1; font-size: 12px;").arg(kSplitOrange.name()), card);
        left->setObjectName(QStringLiteral("desktop-payments-split-status-%1").arg(index));
        column->addWidget(left);
    }

    if (isItem && !fullyPaid && input.order->discountValue > 0) {
        const bool applied = split.discountLines().contains(index);
        // The text tests the lock first, while the colour and icon below test the applied state
        // first. A line with an applied discount under a lock thus shows the locked text with a
        // green check instead of the discount amount.
        QString chipText = input.discountLocked ? l10n.uiConfigLocked()
                           : applied            ? l10n.uiDiscountValue(money(input, split.lineDiscount(index)))
                                                : l10n.uiAplicarDesconto();
        const QColor chipColor = applied ? kSplitGreen : input.discountLocked ? theme::outline : kBlue;
        const MaterialIcon chipIcon = applied ? MaterialIcon::checkCircle : input.discountLocked ? MaterialIcon::lock
                                                                                                 : MaterialIcon::localOffer;
        auto* chip = new QPushButton(chipText, card);
        chip->setObjectName(QStringLiteral("desktop-payments-split-discount-%1").arg(index));
        chip->setIcon(makeIcon(chipIcon, chipColor, 14));
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1;"
                                           " border-radius: 10px; padding: 2px 8px; font-size: 12px; }")
                                .arg(chipColor.name()));
        // A locked chip gets no click handler, so pressing it reports nothing.
        if (!input.discountLocked)
            QObject::connect(chip, &QPushButton::clicked, chip, [cb = input.onDiscountToggle, index] {
                if (cb)
                    cb(index);
            });
        auto* row = new QHBoxLayout();
        row->addWidget(chip);
        row->addStretch(1);
        column->addLayout(row);
    }

    // A fully paid line shows no division panel even while it remains selected, as there is
    // nothing left to share.
    if (selected && !fullyPaid)
        column->addWidget(divisionPanel(l10n, input, index, charge, charge ? kSplitOrange : kSplitGreen, card));
    return card;
}

} // namespace

// The split, items and format pointers must be set, and so must order once a service fee line, a
// charge line, an unpaid item or a selection is drawn. The returned widget belongs to parent.
QWidget* buildPaymentsSplitSection(const AppLocalizations& l10n, const PaymentsSplitSectionInput& input, QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("desktop-payments-split"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto& split = *input.split;
    // With no items the warning replaces everything else: no header, cards, method chips or add
    // button are created, so lookups by those object names find nothing.
    if (input.items->isEmpty()) {
        auto* warning = paymentsPanel(section, QStringLiteral("desktop-payments-split-empty"));
        auto* row = new QHBoxLayout(warning);
        row->addStretch(1);
        row->addWidget(new IconLabel(MaterialIcon::warning, 22, kSplitOrange, warning));
        row->addWidget(text(l10n.uiAdicioneProdutosPedidoPrimeiro(), QString(), warning));
        row->addStretch(1);
        column->addWidget(warning);
        return section;
    }

    auto* header = new QHBoxLayout();
    auto* badge = new QLabel(QString::number(split.customerNumber()), section);
    // The corner radius in the style is half of this fixed size, which makes the badge a circle;
    // change both together.
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 18px; font-weight: 700;").arg(theme::primary.name()));
    header->addWidget(badge);
    auto* headTexts = new QVBoxLayout();
    headTexts->setSpacing(0);
    auto* customer = text(l10n.uiCliente(split.customerNumber()), QStringLiteral("font-size: 15px; font-weight: 700;"), section);
    customer->setObjectName(QStringLiteral("desktop-payments-split-customer"));
    headTexts->addWidget(customer);
    headTexts->addWidget(text(l10n.uiSelecioneProdutosConfigureDivisao(),
                              QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), section));
    header->addLayout(headTexts, 1);
    column->addLayout(header);

    // The split state decides which lines appear and in what order, charges included.
    for (int index : split.lines())
        column->addWidget(lineCard(l10n, input, index, section));

    // The amount card exists only while some line is selected.
    if (!split.selection().isEmpty()) {
        auto* card = paymentsPanel(section, QStringLiteral("desktop-payments-split-amount-card"));
        auto* amountColumn = new QVBoxLayout(card);
        amountColumn->setContentsMargins(14, 10, 14, 12);
        auto* title = new QHBoxLayout();
        title->addWidget(new IconLabel(MaterialIcon::payment, 20, theme::primary, card));
        title->addWidget(text(l10n.uiValorPagar(), QStringLiteral("font-weight: 600;"), card), 1);
        amountColumn->addLayout(title);
        auto* row = new QHBoxLayout();
        row->addWidget(text(input.format->inputSymbol.trimmed(), QStringLiteral("font-size: 20px; font-weight: 700;"), card));
        auto* amount = new MoneyLineEdit(input.format->localeName, QString(), card);
        amount->setObjectName(QStringLiteral("desktop-payments-split-amount"));
        // The amount shown is the text handed in, not a sum worked out here; edits go back through
        // onAmountChanged and have to be stored to survive the next build.
        amount->setText(input.amountText);
        amount->setPlaceholderText(formatCurrencyInputValueForLocale(0, input.format->localeName));
        amount->setMinimumHeight(48);
        amount->setStyleSheet(QStringLiteral("QLineEdit { font-size: 22px; font-weight: 700; }"));
        QObject::connect(amount, &MoneyLineEdit::amountEdited, amount, [cb = input.onAmountChanged](const QString& value) {
            if (cb)
                cb(value);
        });
        row->addWidget(amount, 1);
        amountColumn->addLayout(row);
        // The discount hint needs both a discount on the order and at least one line taking it,
        // and passes on the number of such lines. A discount of 10 with no line chosen still gives
        // the plain prefilled hint.
        const bool shared = input.order->discountValue > 0 && !split.discountLines().isEmpty();
        auto* hint = text(shared ? l10n.uiSuggestedValueDiscountSplit(split.discountLines().size())
                                 : l10n.uiSuggestedValuePrefilled(),
                          QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), card);
        hint->setObjectName(QStringLiteral("desktop-payments-split-hint"));
        amountColumn->addWidget(hint);
        column->addWidget(card);
    }

    column->addWidget(buildPaymentsSectionLabel(l10n.uiMetodoPagamento(), section));
    auto* chips = new QWidget(section);
    auto* flow = new FlowLayout(chips, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& method : input.methods) {
        // With no method selected yet, no chip is highlighted.
        const bool chosen = input.selectedMethod && *input.selectedMethod == method;
        auto* chip = new QPushButton(OrderPaymentRules::paymentMethodLabel(method, l10n), chips);
        chip->setObjectName(QStringLiteral("desktop-payments-split-method-") + methodObjectKey(method));
        chip->setCheckable(true);
        chip->setChecked(chosen);
        chip->setCursor(Qt::PointingHandCursor);
        // The colours are fixed from the selection at build time and do not follow the button's
        // own checked state, so a press recolours the chips only after a rebuild.
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                           " padding: 7px 14px; font-weight: 600; }")
                                .arg(chosen ? theme::primary.name() : QStringLiteral("#E5E7EB"),
                                     chosen ? QStringLiteral("white") : QStringLiteral("#374151")));
        // The method is captured by value because the loop variable is a reference. The callback
        // receives the stored method name rather than the translated label, and pressing the
        // chosen chip reports it again instead of clearing it.
        QObject::connect(chip, &QPushButton::clicked, chip, [cb = input.onMethodSelected, method] {
            if (cb)
                cb(method);
        });
        flow->addWidget(chip);
    }
    column->addWidget(chips);

    auto* add = new QPushButton(l10n.uiAdicionarCliente(QString::number(split.customerNumber())), section);
    add->setObjectName(QStringLiteral("desktop-payments-split-add"));
    add->setProperty(variant::property, variant::filled);
    add->setIcon(makeIcon(MaterialIcon::add, Qt::white, 18));
    add->setMinimumHeight(46);
    // Needs a selected line, a chosen method and no operation under way. The amount is not part of
    // this test and the callback takes no arguments, so its handler has to work from the amount,
    // lines and method it already holds.
    add->setEnabled(!split.selection().isEmpty() && input.selectedMethod.has_value() && !input.busy);
    QObject::connect(add, &QPushButton::clicked, add, [cb = input.onAddPayment] {
        if (cb)
            cb();
    });
    column->addWidget(add);
    return section;
}

} // namespace mesavo::ui
