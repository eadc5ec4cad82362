/*
 * Builds the service fee settings page and writes the choice back through the app state. The
 * constructor reads the stored mode and percentages into four text fields, then places them in a
 * panel for the global fee and one for the fees per order type. Clicking a mode card goes through
 * chooseMode() to applyMode(), which shows the panel that fits the mode and restyles the cards.
 * save() reads just the fields of the current mode, checks them and awaits the state's update; the
 * screen may be destroyed meanwhile, so the code after the await reaches it through a QPointer.
 */
#include "settings/sections/service_fee_config_screen.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "reports/common/report_widgets.h"
#include "settings/service_fee_input.h"
#include "settings/settings_grid.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace mesavo::ui {

namespace service_fee_detail {

const QColor kFeeAccent{0xB9, 0x4C, 0x2D};
const QColor kFeeInk{0x2B, 0x23, 0x20};
const QColor kFeeMuted{0x73, 0x73, 0x73};

QLabel* feeLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = false)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// The result ends up in the cards' object names, such as fee-mode-porTipo, which applyMode() puts
// into style sheet selectors, so it must stay valid there. The switch has no default, which lets a
// compiler warn about a mode added to the enum.
QString modeName(ServiceFeeMode mode)
{
    switch (mode) {
    case ServiceFeeMode::none:
        return QStringLiteral("none");
    case ServiceFeeMode::global:
        return QStringLiteral("global");
    case ServiceFeeMode::porTipo:
        return QStringLiteral("porTipo");
    }
    return {};
}

} // namespace service_fee_detail

using namespace service_fee_detail;

// Order matters here: buildGlobal() and buildPerType() take the four fields as already made, and
// applyMode() touches both panels and the mode cards, so it runs last.
ServiceFeeConfigScreen::ServiceFeeConfigScreen(const DesktopScope& scope, bool desktopMode, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_desktop(desktopMode)
{
    setObjectName(QStringLiteral("service-fee-screen"));
    const auto& t = scope.l10n;
    auto& state = scope.state;
    // Loaded once: later changes elsewhere do not reach the fields.
    m_mode = state.serviceFeeMode();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(m_desktop ? 0 : 16, m_desktop ? 0 : 16, m_desktop ? 0 : 16, m_desktop ? 0 : 24);
    root->setSpacing(14);
    auto* column = new QWidget(this);
    if (m_desktop)
        column->setMaximumWidth(980);
    auto* list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);

    // Records each button in m_saveButtons, so setSaving() switches them together: the desktop
    // layout has two, the other one. The reference t is used only while the constructor runs; the
    // click handler does not hold it.
    auto saveButton = [this, &t](const QString& name, QWidget* parent) {
        auto* button = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18), t.saveConfiguration(), parent);
        button->setObjectName(name);
        button->setProperty(variant::property, variant::filled);
        button->setMinimumHeight(m_desktop ? 40 : 48);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [self = QPointer<ServiceFeeConfigScreen>(this)] {
            // A click during a running save is dropped here, because save() sets m_saving but does
            // not test it.
            if (!self || self->m_saving)
                return;
            auto task = self->save();
            startDetached(std::move(task), "service fee save");
        });
        m_saveButtons.append(button);
        return button;
    };

    if (m_desktop) {
        auto* header = new QHBoxLayout();
        header->setSpacing(12);
        header->addWidget(reportIconSquare(MaterialIcon::roomService, kFeeAccent, 38, 22, 0.10, column, 10));
        header->addWidget(feeLabel(t.serviceFee(), 18, 800, kFeeInk, column), 1);
        header->addWidget(saveButton(QStringLiteral("fee-save"), column));
        list->addLayout(header);
        list->addWidget(feeLabel(t.uiConfigurarTaxaGlobalOuTipoPedido(), 13, 400, kFeeMuted, column, true));
    }
    list->addWidget(buildModes(column));
    m_global = percentField(QStringLiteral("fee-global"), QStringLiteral("10"), column);
    m_mesa = percentField(QStringLiteral("fee-mesa"), QStringLiteral("10"), column);
    m_balcao = percentField(QStringLiteral("fee-balcao"), QStringLiteral("0"), column);
    m_delivery = percentField(QStringLiteral("fee-delivery"), QStringLiteral("0"), column);
    // All four fields are filled whatever the mode is, so choosing another mode shows its stored
    // percentages. The texts pass through the filter connected in percentField(), since setText()
    // emits textChanged.
    m_global->setText(settings::percentFieldText(state.globalServiceFeePercent()));
    const auto byType = state.serviceFeeByType();
    m_mesa->setText(settings::percentFieldText(byType.value(GenericOrderType::mesa, 0)));
    m_balcao->setText(settings::percentFieldText(byType.value(GenericOrderType::balcao, 0)));
    m_delivery->setText(settings::percentFieldText(byType.value(GenericOrderType::delivery, 0)));
    m_globalPanel = buildGlobal(column);
    list->addWidget(m_globalPanel);
    m_perTypePanel = buildPerType(column);
    list->addWidget(m_perTypePanel);

    auto* info = new QFrame(column);
    info->setObjectName(QStringLiteral("fee-info"));
    info->setStyleSheet(QStringLiteral("QFrame#fee-info { background: #E3F2FD; border: 1px solid #BBDEFB; border-radius: 12px; }"));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 12, 14, 12);
    infoRow->setSpacing(10);
    infoRow->addWidget(new IconLabel(MaterialIcon::info, 20, QColor(0x15, 0x65, 0xC0), info), 0, Qt::AlignTop);
    infoRow->addWidget(feeLabel(t.serviceFeeInfoMessage(), 12, 500, QColor(0x0D, 0x47, 0xA1), info, true), 1);
    list->addWidget(info);
    if (m_desktop)
        list->addWidget(saveButton(QStringLiteral("fee-save-bottom"), column), 0, Qt::AlignRight);
    else
        list->addWidget(saveButton(QStringLiteral("fee-save"), column));
    root->addWidget(column);
    root->addStretch(1);
    applyMode();
}

QLineEdit* ServiceFeeConfigScreen::percentField(const QString& name, const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    // 16777215 is Qt's QWIDGETSIZE_MAX, the default maximum, so the desktop field may grow with
    // its column while the other layout stops it at 320 pixels.
    field->setMaximumWidth(m_desktop ? 16777215 : 320);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The percent sign is a label laid over the field's right edge, not part of its text. The 28
    // pixel margin keeps typed digits from running under it, and text() returns what was typed
    // alone.
    field->setTextMargins(0, 0, 28, 0);
    auto* suffix = new QLabel(QStringLiteral("%"), field);
    suffix->setStyleSheet(QStringLiteral("color: #757575; padding-right: 10px; background: transparent;"));
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(suffix);
    // Typed and pasted text is filtered after the change. setText() emits textChanged again with
    // the filtered text, so the comparison is what ends the recursion, once the filter leaves its
    // own result unchanged.
    connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        const auto kept = settings::filterPercentInput(text);
        if (kept != text)
            field->setText(kept);
    });
    return field;
}

QWidget* ServiceFeeConfigScreen::feeField(MaterialIcon icon, const QString& title, QLineEdit* field, const QString& help,
                                          QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconLabel(icon, 18, kFeeAccent, box));
    head->addWidget(feeLabel(title, 14, 700, kFeeInk, box), 1);
    column->addLayout(head);
    column->addWidget(feeLabel(m_scope.l10n.serviceFeePercentLabel(), 11, 600, kFeeMuted, box));
    field->setParent(box);
    column->addWidget(field);
    if (!help.isEmpty())
        column->addWidget(feeLabel(help, 12, 400, kFeeMuted, box, true));
    return box;
}

QWidget* ServiceFeeConfigScreen::buildModes(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    auto* panel = settingsPanel(parent, QStringLiteral("fee-modes"), 18, 14);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconLabel(MaterialIcon::roomService, 20, kFeeAccent, panel));
    head->addWidget(feeLabel(t.serviceFeeApplicationMode(), 15, 800, kFeeInk, panel), 1);
    layout->addLayout(head);
    m_modeRow = new QBoxLayout(m_desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_modeRow->setSpacing(m_desktop ? 10 : 4);
    const struct {
        ServiceFeeMode mode;
        MaterialIcon icon;
        QString title;
        QString text;
    } options[] = {
        {ServiceFeeMode::none, MaterialIcon::moneyOff, t.noServiceFeeOption(), t.noServiceFeeOptionDesc()},
        {ServiceFeeMode::global, MaterialIcon::percent, t.globalServiceFeeOption(), t.globalServiceFeeOptionDesc()},
        {ServiceFeeMode::porTipo, MaterialIcon::gridView, t.perTypeServiceFeeOption(), t.perTypeServiceFeeOptionDesc()},
    };
    for (const auto& option : options) {
        const auto mode = option.mode;
        auto* card = new SettingsClickable(
            [self = QPointer<ServiceFeeConfigScreen>(this), mode] {
                if (self)
                    self->chooseMode(mode);
            },
            panel);
        card->setObjectName(QStringLiteral("fee-mode-") + modeName(mode));
        // The mode travels with the card as an int property, so applyMode() can compare it with
        // m_mode through a plain QWidget pointer.
        card->setProperty("feeMode", static_cast<int>(mode));
        card->setAccessibleName(option.title);
        if (m_desktop)
            card->setMinimumHeight(108);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        auto* top = new QHBoxLayout();
        top->addWidget(new IconLabel(option.icon, 22, kFeeAccent, card));
        top->addStretch(1);
        auto* mark = new IconLabel(MaterialIcon::radioButtonChecked, 20, kFeeAccent, card);
        // applyMode() finds the mark by this name. The cards share it, which works because the
        // search starts at the card and not at the screen.
        mark->setObjectName(QStringLiteral("fee-mode-mark"));
        top->addWidget(mark);
        column->addLayout(top);
        column->addWidget(feeLabel(option.title, 14, 800, kFeeInk, card));
        auto* text = feeLabel(option.text, 12, 400, kFeeMuted, card, true);
        // Room for two lines of the label's font: with a line spacing of 15 that is 15 * 2 + 2 =
        // 32 pixels. A longer description is cut off.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(text);
        m_modeRow->addWidget(card, 1);
        m_modeOptions.append(card);
    }
    layout->addLayout(m_modeRow);
    return panel;
}

QWidget* ServiceFeeConfigScreen::buildGlobal(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    auto* panel = settingsPanel(parent, QStringLiteral("fee-global-panel"), 18, 14);
    static_cast<QVBoxLayout*>(panel->layout())
        ->addWidget(feeField(MaterialIcon::percent, t.globalFeeCardTitle(), m_global, t.serviceFeeGlobalDescription(), panel));
    return panel;
}

QWidget* ServiceFeeConfigScreen::buildPerType(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    auto* panel = settingsPanel(parent, QStringLiteral("fee-per-type-panel"), 18, 14);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconLabel(MaterialIcon::gridView, 20, kFeeAccent, panel));
    head->addWidget(feeLabel(t.perTypeFeeCardTitle(), 15, 800, kFeeInk, panel), 1);
    layout->addLayout(head);
    m_typeRow = new QBoxLayout(m_desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_typeRow->setSpacing(12);
    m_typeRow->addWidget(feeField(MaterialIcon::tableRestaurant, t.table(), m_mesa, {}, panel), 1);
    m_typeRow->addWidget(feeField(MaterialIcon::storefront, t.counter(), m_balcao, {}, panel), 1);
    m_typeRow->addWidget(feeField(MaterialIcon::deliveryDining, t.delivery(), m_delivery, {}, panel), 1);
    layout->addLayout(m_typeRow);
    layout->addWidget(feeLabel(t.serviceFeePerTypeDescription(), 12, 400, kFeeMuted, panel, true));
    return panel;
}

// Only the desktop layout reacts to the width; the other keeps the column it was built with. At
// 760 pixels the cards and the type fields stand side by side, at 759 they stack, the same limit
// modeCardsPerRow() uses. The width is that of the whole screen, not of the inner column, which
// stops at 980.
void ServiceFeeConfigScreen::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (!m_desktop)
        return;
    const bool row = event->size().width() >= 760;
    m_modeRow->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_modeRow->setSpacing(row ? 10 : 8);
    m_typeRow->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Changes the screen only: nothing is stored before save(), and the hidden fields keep their text.
void ServiceFeeConfigScreen::chooseMode(ServiceFeeMode mode)
{
    m_mode = mode;
    applyMode();
}

// Brings the page in line with m_mode and can be run again after each change. With the mode none
// both panels are hidden.
void ServiceFeeConfigScreen::applyMode()
{
    m_globalPanel->setVisible(m_mode == ServiceFeeMode::global);
    m_perTypePanel->setVisible(m_mode == ServiceFeeMode::porTipo);
    for (auto* card : std::as_const(m_modeOptions)) {
        const bool selected = card->property("feeMode").toInt() == static_cast<int>(m_mode);
        card->setProperty("selected", selected);
        // The selector carries the card's own object name, so background and border do not spread
        // to the labels inside. HexArgb keeps the tint's alpha, which the plain name() would drop.
        card->setStyleSheet(selected ? QStringLiteral("QFrame#%1 { background: %2; border: 1.4px solid %3; border-radius: 14px; }")
                                           .arg(card->objectName(), reportTint(kFeeAccent, 0.06).name(QColor::HexArgb), kFeeAccent.name())
                                     : QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                                           .arg(card->objectName(), theme::border.name()));
        if (auto* mark = card->findChild<IconLabel*>(QStringLiteral("fee-mode-mark")))
            mark->setVisible(selected);
    }
}

void ServiceFeeConfigScreen::setSaving(bool saving)
{
    m_saving = saving;
    for (auto* button : std::as_const(m_saveButtons))
        button->setEnabled(!saving);
}

// The fields are read and checked before the await, so edits made while the update runs do not
// change what is stored. The buttons are enabled again after success and failure alike, if the
// screen still exists.
QCoro::Task<> ServiceFeeConfigScreen::save()
{
    QPointer<ServiceFeeConfigScreen> self(this);
    const auto& t = m_scope.l10n;
    AppState* state = &m_scope.state;
    // An empty optional means the percentage is not part of the mode: global fills only the first,
    // porTipo only the second with all three types, and none leaves both empty. The check and the
    // update get them in that form.
    std::optional<double> global;
    std::optional<QHash<GenericOrderType, double>> byType;
    if (m_mode == ServiceFeeMode::global)
        global = settings::percentFromField(m_global->text());
    if (m_mode == ServiceFeeMode::porTipo)
        byType = QHash<GenericOrderType, double>{{GenericOrderType::mesa, settings::percentFromField(m_mesa->text())},
                                                 {GenericOrderType::balcao, settings::percentFromField(m_balcao->text())},
                                                 {GenericOrderType::delivery, settings::percentFromField(m_delivery->text())}};
    if (!settings::isServiceFeeConfig(global, byType)) {
        showSnackbar(this, SnackbarRequest(t.serviceFeePercentOutOfRange()).withTone(SnackbarTone::orange));
        co_return;
    }
    const QString saved = t.serviceFeeConfigSaved();
    setSaving(true);
    // The error is kept as text and shown after the try block, so success and failure share the
    // test for a destroyed screen and the one call that enables the buttons.
    std::optional<QString> failure;
    try {
        auto task = state->updateServiceFeeConfig(byType, global, m_mode);
        co_await std::move(task);
    } catch (...) {
        failure = currentErrorText(std::current_exception());
    }
    // The update may finish after the screen was destroyed. The result is then dropped without a
    // message, and no member may be touched.
    if (!self)
        co_return;
    self->setSaving(false);
    if (failure) {
        showSnackbar(self, SnackbarRequest(self->m_scope.l10n.uiErroSalvar(*failure)).withTone(SnackbarTone::red));
        co_return;
    }
    showSnackbar(self, SnackbarRequest(saved).withTone(SnackbarTone::green));
    // The desktop page stays open after a save. Elsewhere the pop happens only if the top page
    // contains this screen, so a page opened over it during the save is not closed in its place.
    if (!self->m_desktop) {
        // The page this screen was pushed on closes itself.
        if (auto* navigator = PageNavigator::find(self); navigator && navigator->topPage() && navigator->topPage()->isAncestorOf(self))
            navigator->pop();
    }
}

} // namespace mesavo::ui
