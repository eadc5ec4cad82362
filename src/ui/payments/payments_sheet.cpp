/*
 * Shows an order's payments and lets the user add, split, remove and clear them, set a discount
 * and close the order. The view is thrown away and built again from the model, the split state and
 * a few typed texts whenever something visible changes; section callbacks write to that state and
 * then call rebuild(). Each backend action is a coroutine that begins an operation in the model,
 * waits for the outcome, checks that the sheet still exists, ends the operation and rebuilds.
 * Changed orders arrive separately through the backend's orderUpdated signal.
 */
#include "payments/payments_sheet.h"

#include "kit/animations.h"
#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/card.h"
#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/currency_input.h"
#include "payments/payments_close_dialog.h"
#include "payments/payments_sheet_sections.h"
#include "payments/payments_split_section.h"
#include "state/app_state.h"
#include "state/payments/order_payment_rules.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// How long a missing method or a bad amount stays marked before flagError's timer takes the mark
// away.
constexpr int kErrorMs = 3000;
// Compared with the sheet's own width, not the window's: from 800 pixels up the form and the
// history stand side by side, below that they share one scroll area.
constexpr int kWideWorkArea = 800;
constexpr int kNarrowHistoryHeight = 300;
constexpr double kSheetInitial = 0.88;
constexpr double kSheetSmallest = 0.6;
constexpr double kSheetLargest = 0.95;

// Read once, when the sheet builds its model; a currency or locale changed in the state later
// doesn't reach a sheet that is already open.
PaymentsMoneyFormat moneyFormatOf(const AppState& state)
{
    const CurrencyFormat format = AppCurrency::formatOf(state);
    return {format, AppCurrency::localeName(state), currencyInputSymbolForLocale(format)};
}

// The area takes ownership of the content through setWidget, which is why callers can build it
// without a parent. The content must be resizable because the horizontal bar is off: it has to
// follow the area's width or its right edge would be out of reach.
QScrollArea* scrolling(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    return area;
}

} // namespace

// Leaves 48 pixels of the window free in each direction, up to a cap. A 1280 by 720 window gives
// 1120 by 672: the width meets its cap, while the height is 720 less 48.
QSize PaymentsSheet::desktopSize(const QSize& window)
{
    return {std::min(window.width() - 48, 1120), std::min(window.height() - 48, 780)};
}

// The state, the texts and the backend in the arguments are used without a null check, so all
// three must be set. The texts reference is bound from m_args, which therefore has to be
// initialised before it.
PaymentsSheet::PaymentsSheet(PaymentsSheetArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_l10n(*m_args.l10n)
{
    setObjectName(QStringLiteral("desktop-payments-sheet"));
    m_model = std::make_unique<PaymentsSheetModel>(m_args.order, m_args.items, m_l10n, moneyFormatOf(*m_args.state));
    m_split = std::make_unique<PaymentsSplitState>(m_args.order, m_args.items);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(m_args.desktopMode ? 0 : 18, 0, m_args.desktopMode ? 0 : 18, m_args.desktopMode ? 0 : 12);
    root->setSpacing(12);
    // On desktop the title, subtitle and icon are given to the surrounding dialog by makeDialog
    // instead, so a header here would show them twice.
    if (!m_args.desktopMode)
        buildHeader(root);
    m_contentLayout = new QVBoxLayout();
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    root->addLayout(m_contentLayout, 1);

    // Made once and kept across rebuilds, unlike the rest of the content. The connections below
    // are for that reason made here and not in rebuild(), where they would pile up.
    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("desktop-payments-actions"));
    auto* row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_clearButton = new QPushButton(m_l10n.uiLimparTudo(), m_actions);
    m_clearButton->setObjectName(QStringLiteral("desktop-payments-clear"));
    m_clearButton->setProperty(variant::property, variant::outlined);
    m_clearButton->setMinimumHeight(44);
    m_finishButton = new QPushButton(m_l10n.paymentsFinish(), m_actions);
    m_finishButton->setObjectName(QStringLiteral("desktop-payments-finish"));
    m_finishButton->setProperty(variant::property, variant::filled);
    m_finishButton->setIcon(makeIcon(MaterialIcon::checkCircle, Qt::white, 18));
    m_finishButton->setMinimumHeight(44);
    row->addWidget(m_clearButton, 1);
    row->addWidget(m_finishButton, 1);
    connect(m_clearButton, &QPushButton::clicked, this, [this] { startDetached(clearAll(), "[Payments] clear"); });
    connect(m_finishButton, &QPushButton::clicked, this, [this] { startDetached(closeOrder(), "[Payments] close"); });

    connect(m_args.backend.get(), &PaymentsBackend::orderUpdated, this, [this](const GenericOrderPtr& updated) {
        // The owner's answer for another order, or none, changes nothing here.
        if (!updated || updated->id != m_args.order->id)
            return;
        // The model has to take the order first, because rebuild() reads payments, totals and
        // discount from it.
        m_model->takeUpdate(*updated);
        rebuild();
    });

    // The sheet is drawn before the payment methods are known; loadMethods() draws it again when
    // they arrive.
    rebuild();
    startDetached(loadMethods(), "[Payments] methods");
}

PaymentsSheet::~PaymentsSheet() = default;

void PaymentsSheet::buildHeader(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* badge = new QFrame(this);
    badge->setFixedSize(44, 44);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(theme::badgeBackground.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(MaterialIcon::payment, 24, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    header->addWidget(badge);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* title = new QLabel(m_l10n.payments(), this);
    title->setProperty(textRole::property, textRole::title);
    texts->addWidget(title);
    auto* subtitle = new QLabel(m_l10n.uiDividaTotalMultiplosMetodos(), this);
    subtitle->setProperty(textRole::property, textRole::caption);
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("desktop-payments-close"));
    close->setProperty(variant::property, variant::icon);
    close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    close->setToolTip(m_l10n.close());
    // Rejecting makes open() return false. If the sheet isn't inside a QDialog the click does
    // nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->reject();
    });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(makeDivider(this));
}

// Only crossing the 800 pixel limit matters, and only on desktop: going from 900 to 820 changes
// nothing, going on to 790 asks for the narrow layout.
void PaymentsSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideWorkArea;
    if (m_args.desktopMode && wide != m_wide) {
        m_wide = wide;
        // The rebuild waits for the event loop because replacing the content while Qt is still
        // handing out sizes would disturb the layout under way. Several crossings before the timer
        // fires lead to one rebuild, which uses the last value of m_wide.
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildQueued = false;
                rebuild();
            });
        }
    }
}

// Enough when only the two buttons change, as at the start of clearing or closing; the fields and
// the scroll position are then left alone.
void PaymentsSheet::refreshActions()
{
    m_clearButton->setEnabled(!m_model->isRunning(PaymentsOperation::clear));
    m_finishButton->setEnabled(!m_model->isRunning(PaymentsOperation::close));
}

// Each section gets a struct with the current values and callbacks. A callback that changes how
// the form looks rebuilds it, while one that merely receives typing stores the text, so that the
// field under the caret isn't replaced at each key.
QWidget* PaymentsSheet::buildForm(QWidget* parent)
{
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("desktop-payments-form"));
    auto* column = new QVBoxLayout(form);
    // Room for the scroll bar; where the form shares its scroll area the area's content keeps it instead.
    column->setContentsMargins(0, 0, m_args.desktopMode && m_wide ? 6 : 0, 0);
    column->setSpacing(12);
    const auto& order = *m_model->order();
    const auto& format = m_model->format();

    PaymentsDiscountInput discount;
    discount.expanded = m_model->showDiscount();
    discount.discountLocked = m_model->discountLocked();
    discount.busy = m_model->isRunning(PaymentsOperation::discount);
    discount.discount = order.discountValue;
    discount.amountText = m_model->discountAmountText();
    discount.percentText = m_model->discountPercentText();
    discount.format = &format;
    // Opening and hiding the panel live in the model, so the choice outlasts the widgets that made
    // it.
    discount.onShow = [this] {
        m_model->setShowDiscount(true);
        rebuild();
    };
    discount.onHide = [this] {
        m_model->setShowDiscount(false);
        rebuild();
    };
    discount.onAmountChanged = [this](const QString& text) { m_model->setDiscountAmountText(text); };
    discount.onPercentChanged = [this](const QString& text) { m_model->setDiscountPercentText(text); };
    discount.onApply = [this] { startDetached(applyDiscount(false), "[Payments] discount"); };
    discount.onRemove = [this] { startDetached(applyDiscount(true), "[Payments] discount"); };
    // The builder may return null, in which case no section is added and the column keeps no gap
    // for it.
    if (QWidget* section = buildPaymentsDiscountSection(m_l10n, discount, form))
        column->addWidget(section);

    PaymentsModeSelectorInput mode;
    mode.mode = m_model->mode();
    mode.normalEnabled = m_model->modeEnabled(PaymentMode::normal);
    mode.splitEnabled = m_model->modeEnabled(PaymentMode::split);
    mode.onModeChanged = [this](PaymentMode chosen) {
        m_model->setMode(chosen);
        rebuild();
    };
    column->addWidget(buildPaymentsModeSelector(m_l10n, mode, form));

    if (m_model->mode() == PaymentMode::normal) {
        column->addWidget(buildPaymentsSectionLabel(m_l10n.paymentMethod(), form));
        PaymentsMethodChipsInput chips;
        chips.methods = m_model->methods();
        chips.selectedMethod = m_model->selectedMethod();
        chips.showError = m_methodError;
        // Taken and reset in one step, so the chips pulse in one build and not again when a later
        // rebuild draws them.
        chips.pulse = std::exchange(m_pulseChips, false);
        chips.onSelected = [this](const QString& method) {
            m_model->selectMethod(method);
            // Choosing a method removes its error mark at once, without waiting for the timer.
            m_methodError = false;
            rebuild();
        };
        column->addWidget(buildPaymentsMethodChips(m_l10n, chips, form));

        PaymentsQuickPaymentInput quick;
        quick.methods = m_model->methods();
        quick.selectedMethod = m_model->selectedMethod();
        quick.amountText = m_amountText;
        quick.showError = m_amountError;
        quick.busy = m_model->isRunning(PaymentsOperation::add);
        quick.remaining = m_model->remaining();
        quick.format = &format;
        quick.onAmountChanged = [this](const QString& text) {
            m_amountText = text;
            // With a mark showing, the first key stroke removes it, which needs a rebuild. The
            // text is stored before that, so the new field starts with what was just typed and
            // rebuild() puts the caret back.
            if (m_amountError) {
                m_amountError = false;
                rebuild();
            }
        };
        quick.onAddPayment = [this] { startDetached(addPayment(), "[Payments] add"); };
        // The selection is tested first because it may be empty, and reading an empty optional is
        // undefined. Without a method the payment isn't treated as cash.
        quick.cash = m_model->selectedMethod() && OrderPaymentRules::isCashPaymentMethod(*m_model->selectedMethod());
        quick.receivedText = m_receivedText;
        quick.onReceivedChanged = [this](const QString& text) { m_receivedText = text; };
        quick.changeText = [this](const QString& amountText, const QString& receivedText) {
            return m_model->changeText(amountText, receivedText);
        };
        column->addWidget(buildPaymentsQuickPaymentCard(m_l10n, quick, form));
    } else {
        PaymentsSplitSectionInput split;
        split.split = m_split.get();
        // The section gets a bare pointer and no share in the order. After the model takes an
        // update the sheet is rebuilt straight away, so the new section gets the pointer the model
        // then holds.
        split.order = m_model->order().get();
        split.items = &m_model->items();
        split.format = &format;
        split.methods = m_model->methods();
        split.selectedMethod = m_model->selectedMethod();
        split.discountLocked = m_model->discountLocked();
        split.busy = m_model->isRunning(PaymentsOperation::add);
        split.amountText = m_splitAmountText;
        split.countTexts = m_countTexts;
        // Items carry just the product's id, so the name is looked up in the state; a product no
        // longer listed there shows its id.
        split.productName = [this](const QString& productId) {
            for (const auto& product : m_args.state->products())
                if (product.id == productId)
                    return product.name;
            return productId;
        };
        // The suggestion is worked out from the split, so it comes after the selection has changed
        // and before the rebuild that shows it. It replaces an amount typed by hand.
        split.onSelectionChanged = [this](int index, bool on) {
            m_split->setSelected(index, on, m_model->discountLocked());
            updateSuggestion();
            rebuild();
        };
        split.onDiscountToggle = [this](int index) {
            m_split->toggleDiscountLine(index);
            updateSuggestion();
            rebuild();
        };
        // Kept by item index so that an unconfirmed count is still in its field after a rebuild
        // caused by something else.
        split.onCountEdited = [this](int index, const QString& text) { m_countTexts[index] = text; };
        split.onConfirmCount = [this](int index, const QString& text) {
            m_countTexts[index] = text;
            // A refused count stays in the field for correction: the message is shown, and neither
            // the suggestion nor the form changes.
            if (const auto refusal = m_split->confirmCount(index, text, m_l10n)) {
                message(*refusal, 4000, int(SnackbarTone::orange));
                return;
            }
            updateSuggestion();
            rebuild();
        };
        split.onResetCount = [this](int index) {
            m_split->resetCount(index);
            // The typed text has to go along with the split's count, or the next build would put
            // the old text back into the field.
            m_countTexts.remove(index);
            rebuild();
        };
        split.onMethodSelected = [this](const QString& method) {
            m_model->selectMethod(method);
            rebuild();
        };
        split.onAmountChanged = [this](const QString& text) { m_splitAmountText = text; };
        split.onAddPayment = [this] { startDetached(addSplitPayment(), "[Payments] split"); };
        column->addWidget(buildPaymentsSplitSection(m_l10n, split, form));
    }
    return form;
}

// The recorded payments and the discount tag, as both layouts show them.
QWidget* PaymentsSheet::buildRecordedList(QWidget* parent)
{
    const auto& order = *m_model->order();
    PaymentsRecordedListInput list;
    list.payments = order.payments;
    list.discount = order.discountValue;
    list.discountPercent = m_model->discountTagPercent();
    list.discountLocked = m_model->discountLocked();
    list.removing = m_model->isRunning(PaymentsOperation::remove);
    // Marks the newly added row for a single build; left set, it would mark that row again on each
    // later rebuild.
    list.insertedRow = std::exchange(m_insertedRow, std::nullopt);
    list.format = &m_model->format().currency;
    list.onEditDiscount = [this] {
        m_model->editDiscountFromTag();
        rebuild();
    };
    // The payment travels with its index, so removePayment() can tell whether that index still
    // means the row the user clicked.
    list.onRemovePayment = [this](int index, const OrderPayment& shown) {
        startDetached(removePayment(index, shown), "[Payments] remove");
    };
    return buildPaymentsRecordedList(m_l10n, list, parent);
}

// With a fixed height the panel keeps its own scrolling list inside the form's scroll area;
// without it the panel fills the column beside the form.
QWidget* PaymentsSheet::buildHistory(QWidget* parent, bool fixedHeight)
{
    const auto& order = *m_model->order();
    auto* panel = paymentsPanel(parent, QStringLiteral("desktop-payments-history"));
    if (fixedHeight)
        panel->setFixedHeight(kNarrowHistoryHeight);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(MaterialIcon::receipt, 20, theme::primary, panel));
    header->addWidget(new QLabel(m_l10n.uiHistoricoPagamentos(), panel), 1);
    if (!order.payments.isEmpty()) {
        auto* badge = new QLabel(QString::number(order.payments.size()), panel);
        badge->setObjectName(QStringLiteral("desktop-payments-history-badge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumWidth(24);
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px; padding: 1px 7px; font-weight: 700;")
                                 .arg(theme::primary.name()));
        header->addWidget(badge);
    }
    column->addLayout(header);
    // A discount alone is enough to show the list, because its tag is drawn there and is the way
    // back into editing it.
    if (!order.payments.isEmpty() || order.discountValue > 0) {
        auto* rows = buildRecordedList(nullptr);
        auto* holder = new QWidget();
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(rows);
        // Takes up the spare height, so a few rows stay at the top and don't spread over the
        // panel.
        holderLayout->addStretch(1);
        column->addWidget(scrolling(holder, panel), 1);
    } else {
        auto* empty = new QWidget(panel);
        empty->setObjectName(QStringLiteral("desktop-payments-empty-state"));
        auto* emptyLayout = new QVBoxLayout(empty);
        emptyLayout->addStretch(1);
        emptyLayout->addWidget(new IconLabel(MaterialIcon::receipt, 40, theme::outline, empty), 0, Qt::AlignCenter);
        auto* text = new QLabel(m_l10n.paymentsEmptyState(), empty);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(theme::mutedText.name()));
        emptyLayout->addWidget(text);
        emptyLayout->addStretch(1);
        column->addWidget(empty, 1);
    }
    // Added below the scroll area and not inside it, so the change stays in view however long the
    // list is.
    if (m_model->change() > 0)
        column->addWidget(buildPaymentsChangeBanner(m_l10n, m_model->format().currency, m_model->change(), panel));
    return panel;
}

// Replaces the whole content, so no pointer to a widget inside it may be kept across a call.
// m_formScroll is set again in each layout branch.
void PaymentsSheet::rebuild()
{
    // Keep the typing where it was: the focused field and the scroll position come back after the rebuild.
    QString focused;
    int caret = -1;
    // A focused field elsewhere, for instance in another window, is left alone. The object name is
    // the sole link between the old field and its successor, so fields that should keep the focus
    // need a fixed name.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()); field && isAncestorOf(field)) {
        focused = field->objectName();
        caret = field->cursorPosition();
    }
    const int scroll = m_formScroll ? m_formScroll->verticalScrollBar()->value() : 0;

    // In the compact layout the buttons sit inside the scrolled content and would be deleted with
    // it. On desktop they belong to the dialog's footer, and moving them here would pull them out
    // of it.
    if (!m_args.desktopMode)
        m_actions->setParent(this); // survives the old content
    if (m_content) {
        m_contentLayout->removeWidget(m_content);
        m_content->hide();
        // Detached at once, so the old widgets no longer count as part of the sheet, but deleted
        // later: rebuild() is often called from a signal of a field or button in this very
        // content, and that widget must survive until its handler returns.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const auto& order = *m_model->order();
    auto* totals = buildPaymentsTotalsRow(m_l10n, m_model->format().currency, m_model->totalWithDiscount(),
                                          order.paymentsTotal(), m_model->remaining(), m_content);
    if (m_args.desktopMode) {
        column->addWidget(totals);
        if (m_wide) {
            auto* row = new QHBoxLayout();
            row->setSpacing(14);
            m_formScroll = scrolling(buildForm(nullptr), m_content);
            // With stretch factors of 6 and 4, the form gets about three fifths of the width and
            // the history the rest.
            row->addWidget(m_formScroll, 6);
            row->addWidget(buildHistory(m_content, false), 4);
            column->addLayout(row, 1);
        } else {
            auto* inner = new QWidget();
            auto* innerLayout = new QVBoxLayout(inner);
            innerLayout->setContentsMargins(0, 0, 6, 0);
            innerLayout->setSpacing(12);
            innerLayout->addWidget(buildForm(inner));
            innerLayout->addWidget(buildHistory(inner, true));
            innerLayout->addStretch(1);
            m_formScroll = scrolling(inner, m_content);
            column->addWidget(m_formScroll, 1);
        }
    } else {
        auto* inner = new QWidget();
        auto* innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(0, 0, 6, 80);
        innerLayout->setSpacing(12);
        // The totals scroll with the form in the compact layout, whereas on desktop they stay
        // fixed above it.
        totals->setParent(inner);
        innerLayout->addWidget(totals);
        innerLayout->addWidget(buildForm(inner));
        if (!order.payments.isEmpty() || order.discountValue > 0) {
            innerLayout->addWidget(buildPaymentsSectionLabel(m_l10n.payments(), inner));
            innerLayout->addWidget(buildRecordedList(inner));
        }
        if (m_model->change() > 0)
            innerLayout->addWidget(buildPaymentsChangeBanner(m_l10n, m_model->format().currency, m_model->change(), inner));
        m_actions->setParent(inner);
        innerLayout->addWidget(m_actions);
        innerLayout->addStretch(1);
        m_formScroll = scrolling(inner, m_content);
        column->addWidget(m_formScroll, 1);
    }
    m_contentLayout->addWidget(m_content);
    // Qt hides a widget when its parent changes, so the buttons have to be shown again after the
    // moves above.
    m_actions->show();
    refreshActions();

    if (!focused.isEmpty()) {
        if (auto* field = m_content->findChild<QLineEdit*>(focused)) {
            field->setFocus();
            // The new text can be shorter than the old one: a caret at 5 in a field that now reads
            // "12" is put at 2.
            field->setCursorPosition(caret >= 0 ? std::min(caret, int(field->text().size())) : int(field->text().size()));
        }
    }
    // The new area has no scroll range until it has been laid out, so the position is set on the
    // next turn of the event loop. The pointer is guarded because another rebuild may have removed
    // the area by then.
    QPointer<QScrollArea> area(m_formScroll);
    QTimer::singleShot(0, this, [area, scroll] {
        if (area)
            area->verticalScrollBar()->setValue(scroll);
    });
}

// A queued message goes through queueSnackbar, the others through showSnackbar. The tone comes as
// a plain int and must be a value of SnackbarTone.
void PaymentsSheet::message(const QString& text, int ms, int tone, bool queued)
{
    SnackbarRequest request(text, std::nullopt, {}, ms);
    request.tone = SnackbarTone(tone);
    if (queued)
        queueSnackbar(this, std::move(request));
    else
        showSnackbar(this, std::move(request));
}

// Marks the method chips or the amount card, shakes it and brings it into view, then removes the
// mark after three seconds. Each kind has its own counter, so a new amount error doesn't shorten
// or extend a method error.
void PaymentsSheet::flagError(bool method)
{
    int& generation = method ? m_methodErrorGeneration : m_amountErrorGeneration;
    (method ? m_methodError : m_amountError) = true;
    const int mine = ++generation;
    // The rebuild comes before the search, since it replaces the widget that is to be shaken; one
    // found earlier would already be on its way out.
    rebuild();
    QWidget* target = m_content->findChild<QWidget*>(method ? QStringLiteral("desktop-payments-method-chips")
                                                             : QStringLiteral("desktop-payments-quick-card"));
    animations::shake(target);
    animations::scrollIntoView(m_formScroll, target);
    QPointer<PaymentsSheet> guard(this);
    QTimer::singleShot(kErrorMs, this, [this, guard, method, mine] {
        if (!guard)
            return;
        // A newer error has taken over the mark. With errors at 0 and 2000 ms, the first timer
        // fires at 3000, finds the counter at 2 instead of 1 and leaves; the second clears the
        // mark at 5000.
        if ((method ? m_methodErrorGeneration : m_amountErrorGeneration) != mine)
            return;
        (method ? m_methodError : m_amountError) = false;
        rebuild();
    });
}

// Only stores the text; the caller has to rebuild for the field to show it.
void PaymentsSheet::updateSuggestion()
{
    m_splitAmountText = m_split->suggestionText(m_model->format().localeName);
}

// The result becomes what open() returns. Outside a QDialog this does nothing.
void PaymentsSheet::finish(bool result)
{
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(result ? QDialog::Accepted : QDialog::Rejected);
}

QCoro::Task<> PaymentsSheet::loadMethods()
{
    // The sheet can be closed and deleted while the answer is awaited, and no member may be
    // touched then. The local copy of the backend pointer keeps the backend alive for the call
    // even if the sheet goes.
    QPointer<PaymentsSheet> guard(this);
    auto backend = m_args.backend;
    auto loading = backend->paymentMethods();
    const QStringList methods = co_await loading;
    if (!guard)
        co_return;
    // Read before setMethods, which may select a method itself. The chips pulse only when this
    // load brought the first selection, not when one had already been made.
    const bool hadNone = !m_model->selectedMethod();
    m_model->setMethods(methods);
    m_pulseChips = hadNone && m_model->selectedMethod().has_value();
    rebuild();
}

// Plans the payment from the typed texts, sends the applied amount and, once accepted, clears the
// fields. After a refusal the typed texts stay for another try.
QCoro::Task<> PaymentsSheet::addPayment()
{
    // Stops a second click from sending the payment twice. From here on each way out with the
    // sheet still alive must call endOperation, or adding would stay blocked.
    if (!m_model->beginOperation(PaymentsOperation::add))
        co_return;
    using Refusal = PaymentsSheetModel::PaymentPlan::Refusal;
    const auto plan = m_model->planPayment(m_amountText, m_receivedText);
    if (plan.refusal != Refusal::none) {
        m_model->endOperation(PaymentsOperation::add);
        // This refusal concerns no particular field, so it is only told; the others also mark the
        // chips when the method is missing, or else the amount card.
        if (plan.refusal == Refusal::message) {
            message(plan.message);
            co_return;
        }
        flagError(plan.refusal == Refusal::noMethod);
        message(plan.message, 4000, int(SnackbarTone::orange));
        co_return;
    }
    // Draws the card as busy while the backend works. The plan was made before this and stays in
    // the coroutine, so later typing doesn't alter what is sent.
    rebuild();
    QPointer<PaymentsSheet> guard(this);
    auto backend = m_args.backend;
    auto adding = backend->addPayment(plan.method, plan.applied, plan.metadata, QStringLiteral("normal"));
    const PaymentsOutcome outcome = co_await adding;
    if (!guard)
        co_return;
    m_model->endOperation(PaymentsOperation::add);
    if (!outcome.accepted) {
        message(outcome.refusal);
        rebuild();
        co_return;
    }
    // The new payment is taken to be the last one in the model's order: with three payments
    // recorded, row 2 is marked for the next build.
    m_insertedRow = int(m_model->order()->payments.size()) - 1;
    const auto change = m_model->paymentAccepted(plan);
    if (change)
        message(*change, 2000);
    m_amountText.clear();
    m_receivedText.clear();
    rebuild();
}

// The payment comes by value because the list that showed it is replaced by the rebuild below,
// while the coroutine is still running.
QCoro::Task<> PaymentsSheet::removePayment(int index, OrderPayment shown)
{
    // The order may have been updated since the row was drawn. If the index now holds a different
    // payment nothing is removed, since the backend is given just the index.
    if (!m_model->stillShown(index, shown) || !m_model->beginOperation(PaymentsOperation::remove))
        co_return;
    rebuild();
    QPointer<PaymentsSheet> guard(this);
    auto backend = m_args.backend;
    auto removing = backend->removePayment(index);
    const PaymentsOutcome outcome = co_await removing;
    if (!guard)
        co_return;
    m_model->endOperation(PaymentsOperation::remove);
    if (!outcome.accepted) {
        message(outcome.refusal);
    } else {
        // The split keeps paid amounts of its own, which have to be worked out again once a
        // payment is gone. After a refusal nothing was removed, so they stay.
        m_split->recalculatePaidAmounts();
        m_model->paymentRemoved();
    }
    rebuild();
}

// Works in two requests: first the payments are cleared, then the discount is set to 0. The
// payments go first because recorded ones freeze the discount. One operation spans both, so the
// clear button stays disabled until the second answer.
QCoro::Task<> PaymentsSheet::clearAll()
{
    if (!m_model->beginOperation(PaymentsOperation::clear))
        co_return;
    refreshActions();
    QPointer<PaymentsSheet> guard(this);
    auto backend = m_args.backend;
    auto clearing = backend->clearPayments();
    const PaymentsOutcome cleared = co_await clearing;
    if (!guard)
        co_return;
    // Nothing has been reset locally yet, so the split and the discount fields still match the
    // order.
    if (!cleared.accepted) {
        m_model->endOperation(PaymentsOperation::clear);
        message(cleared.refusal);
        rebuild();
        co_return;
    }
    m_split->resetAll();
    m_model->clearDiscountFields();
    // Read after the first answer, not before it, so the fee and the service percentage are those
    // of the order as the model now has it.
    const GenericOrderPtr order = m_model->order();
    auto adjusting = backend->updateAdjustments(order->deliveryFee, 0, order->serviceFeePercent);
    const PaymentsOutcome adjusted = co_await adjusting;
    if (!guard)
        co_return;
    m_model->endOperation(PaymentsOperation::clear);
    // Reached even when the discount was refused: the payments are gone by then, so the local
    // state is reset and the refusal is only reported.
    m_model->cleared();
    if (!adjusted.accepted)
        message(adjusted.refusal);
    rebuild();
}

// Applying and removing share one path; removing sends a discount of 0 and ignores what is typed.
QCoro::Task<> PaymentsSheet::applyDiscount(bool remove)
{
    // Recorded payments freeze the discount, whichever way the panel was opened.
    if (m_model->discountLocked() || !m_model->beginOperation(PaymentsOperation::discount))
        co_return;
    const double discount = remove ? 0.0 : m_model->typedDiscount();
    rebuild();
    QPointer<PaymentsSheet> guard(this);
    auto backend = m_args.backend;
    const GenericOrderPtr order = m_model->order();
    // The call sets three values together, so the delivery fee and the service percentage are
    // passed on unchanged.
    auto sending = backend->updateAdjustments(order->deliveryFee, discount, order->serviceFeePercent);
    const PaymentsOutcome outcome = co_await sending;
    if (!guard)
        co_return;
    m_model->endOperation(PaymentsOperation::discount);
    if (!outcome.accepted) {
        // The panel stays open with what was typed.
        message(outcome.refusal);
        rebuild();
        co_return;
    }
    // Removing also empties the typed fields, so the panel doesn't open again with the old
    // discount. After applying they are left as they are.
    if (remove)
        m_model->clearDiscountFields();
    m_model->setShowDiscount(false);
    rebuild();
}

// Records one customer's share of the selected items. Both conditions are tested before the
// operation begins, so leaving there needs no endOperation.
QCoro::Task<> PaymentsSheet::addSplitPayment()
{
    if (m_split->selection().isEmpty() || !m_model->selectedMethod())
        co_return;
    if (!m_model->beginOperation(PaymentsOperation::add))
        co_return;
    const auto recording = m_split->prepare(m_splitAmountText, m_model->format().currency, m_l10n,
                                            OrderPaymentRules::isCashPaymentMethod(*m_model->selectedMethod()));
    if (recording.result.errorMessage) {
        m_model->endOperation(PaymentsOperation::add);
        message(*recording.result.errorMessage, 4000, int(SnackbarTone::plain), true);
        co_return;
    }
    // Announced before the request is sent, so it doesn't mean the payment was accepted; that is
    // told by the customer message at the end. Both are queued, in this order.
    if (recording.announcement)
        message(*recording.announcement, recording.announcementMs,
                int(recording.announcementGreen ? SnackbarTone::green : SnackbarTone::plain), true);
    rebuild();
    QPointer<PaymentsSheet> guard(this);
    auto backend = m_args.backend;
    // Copied before the wait, because the selection in the model can change while the backend is
    // working.
    const QString method = *m_model->selectedMethod();
    auto adding = backend->addPayment(method, recording.result.appliedAmount, recording.result.metadata,
                                      QStringLiteral("split"));
    const PaymentsOutcome outcome = co_await adding;
    if (!guard)
        co_return;
    m_model->endOperation(PaymentsOperation::add);
    if (!outcome.accepted) {
        message(outcome.refusal, 4000, int(SnackbarTone::plain), true);
        rebuild();
        co_return;
    }
    // The split takes in the accepted payment first, since the message below is asked of it
    // afterwards. Clearing the method makes the next customer choose one: without it this method
    // returns at its first test.
    m_split->recorded(recording.result);
    m_model->selectMethod(std::nullopt);
    m_splitAmountText.clear();
    // An empty plan is passed and the returned change text is dropped; split payments speak
    // through their own messages.
    m_model->paymentAccepted({});
    message(m_split->customerAddedMessage(m_l10n), 4000, int(SnackbarTone::green), true);
    rebuild();
}

// Asks first and closes only on a clear yes. The operation begins before the question, so the
// finish button is disabled while the dialog is open and can't open a second one.
QCoro::Task<> PaymentsSheet::closeOrder()
{
    // Tested before the operation begins; an order that can't be closed yet gets its reason and no
    // question.
    if (const auto refusal = m_model->closeRefusal()) {
        message(*refusal, 2000);
        co_return;
    }
    if (!m_model->beginOperation(PaymentsOperation::close))
        co_return;
    refreshActions();
    QPointer<PaymentsSheet> guard(this);
    // The whole window is the parent, so the question lies over the dialog and not just over the
    // sheet's area.
    auto asking = askToClosePaidOrder(m_l10n, m_model->format().currency, m_model->change(), m_args.desktopMode, window());
    const PaymentsCloseAnswer answer = co_await asking;
    if (!guard)
        co_return;
    if (answer == PaymentsCloseAnswer::nothing) {
        m_model->endOperation(PaymentsOperation::close);
        refreshActions();
        co_return;
    }
    // No request is needed here: payments and discount were sent when they were made. The sheet
    // closes as accepted and the order stays open.
    if (answer == PaymentsCloseAnswer::onlySave) {
        m_model->endOperation(PaymentsOperation::close);
        finish(true);
        co_return;
    }
    auto backend = m_args.backend;
    auto closing = backend->closeOrder();
    const PaymentsOutcome outcome = co_await closing;
    if (!guard)
        co_return;
    m_model->endOperation(PaymentsOperation::close);
    // The sheet stays open with the finish button enabled again, so closing can be retried.
    if (!outcome.accepted) {
        message(outcome.refusal);
        refreshActions();
        co_return;
    }
    // Optional, and called only after the backend has accepted the closing, before the dialog
    // ends.
    if (m_args.onOrderClosed)
        m_args.onOrderClosed();
    finish(true);
}

// Puts the sheet into a desktop dialog or a bottom sheet; it doesn't show it, and the caller sets
// how it is deleted.
QDialog* PaymentsSheet::makeDialog(QWidget* parent, PaymentsSheetArgs args)
{
    // The texts and the mode are read before the arguments are moved into the sheet, after which
    // args must not be used.
    const AppLocalizations& l10n = *args.l10n;
    const bool desktop = args.desktopMode;
    QWidget* window = parent ? parent->window() : nullptr;
    // Without a parent a window of 1280 by 720 is assumed, which gives a desktop dialog of 1120 by
    // 672.
    const QSize windowSize = window ? window->size() : QSize(1280, 720);
    auto* sheet = new PaymentsSheet(std::move(args));
    QDialog* dialog = nullptr;
    if (desktop) {
        DesktopCustomerDialog::Options options;
        options.title = l10n.payments();
        options.subtitle = l10n.uiDividaTotalMultiplosMetodos();
        options.icon = MaterialIcon::payment;
        options.body = sheet;
        // Hands the clear and finish buttons to the dialog's footer. The sheet still enables and
        // disables them, but must not move them, as rebuild() takes care of.
        options.footer = sheet->actionButtons();
        const QSize size = desktopSize(windowSize);
        options.width = size.width();
        options.height = size.height();
        dialog = new DesktopCustomerDialog(l10n, options, parent);
    } else {
        auto* bottom = new BottomSheet(sheet, parent);
        bottom->setExtent(BottomSheet::Extent{kSheetInitial, kSheetSmallest, kSheetLargest});
        dialog = bottom;
    }
    dialog->setObjectName(QStringLiteral("desktop-payments-dialog"));
    SnackbarHost::install(dialog);
    return dialog;
}

// True when the sheet ended through finish(true), that is after closing the order or choosing to
// only save. False doesn't mean that nothing changed: payments added before the sheet was
// dismissed have already gone to the backend.
QCoro::Task<bool> PaymentsSheet::open(QWidget* parent, PaymentsSheetArgs args)
{
    QPointer<QDialog> dialog = makeDialog(parent, std::move(args));
    // Closing deletes the dialog, so nothing but the result code is used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    co_return result == QDialog::Accepted;
}

} // namespace mesavo::ui
