/*
 * Lets the user put together a pizza configuration in four steps and gives it to an awaiting
 * caller, or nothing when cancelled. PizzaConfigSheet holds a draft; its handlers change the draft
 * and then have refresh() redraw the sheet and rebuild the current step's body. Sizes come first,
 * because flavors and borders carry one price for each size. Adding or editing an entry opens a
 * smaller sheet, awaits its result, applies that to the draft and refreshes. The finished
 * configuration leaves through the saved signal, which showPizzaProductConfigDialog() turns into
 * its own result.
 */
#include "catalog/pizza/pizza_config_sheet.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace pizza_sheet_detail {

using catalog::PizzaConfigStep;

// refresh() uses one index both for this table and for comparing with int(m_draft.step()), so the
// order must follow the enum's values, counted from 0.
constexpr PizzaConfigStep kPizzaSteps[] = {PizzaConfigStep::base, PizzaConfigStep::flavors, PizzaConfigStep::borders,
                                      PizzaConfigStep::extras};
// Sets the order in the rule list only. The current rule is found by its stored value, so
// reordering this table does not change which rule is selected.
constexpr PizzaPricingRule kPizzaRules[] = {PizzaPricingRule::highestFlavor, PizzaPricingRule::averageFlavor,
                                       PizzaPricingRule::fixedByVariation};

QLabel* pizzaPill(const QString& text, QWidget* parent, const QString& objectName = QString())
{
    auto* label = new QLabel(text, parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 4px 12px; font-weight: 600;")
                             .arg(theme::badgeBackground.name(), theme::primaryDark.name()));
    return label;
}

QLabel* pizzaCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty(textRole::property, textRole::caption);
    label->setWordWrap(true);
    return label;
}

// The editors' frame: title, line, fields, then cancel and save of equal width.
struct PizzaEditorFrame {
    QWidget* content;
    QVBoxLayout* fields;
    QPushButton* save;
    QPushButton* cancel;
};

// The content has no parent yet and owns the other widgets, so the caller must hand it to a sheet.
// The fields layout comes back empty, and save and cancel are not connected; each editor does both
// itself.
PizzaEditorFrame pizzaEditorFrame(const AppLocalizations& l10n, const QString& title, const QString& line)
{
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(20, 8, 20, 20);
    v->setSpacing(10);
    auto* heading = new QLabel(title, content);
    heading->setObjectName(QStringLiteral("pizza-config-editor-title"));
    heading->setProperty(textRole::property, textRole::title);
    v->addWidget(heading);
    v->addWidget(pizzaCaption(line, content));
    auto* fields = new QVBoxLayout;
    fields->setSpacing(8);
    v->addLayout(fields);
    // Takes up the spare height, so the fields stay together at the top and the buttons at the
    // bottom.
    v->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(l10n.cancel(), content);
    cancel->setObjectName(QStringLiteral("pizza-config-editor-cancel"));
    cancel->setProperty(variant::property, variant::outlined);
    auto* save = new QPushButton(l10n.save(), content);
    save->setObjectName(QStringLiteral("pizza-config-editor-save"));
    save->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(save, 1);
    v->addLayout(buttons);
    return {content, fields, save, cancel};
}

// The label takes its parent from the field, so create the field inside the frame's content before
// calling this.
void addPizzaLabelled(QVBoxLayout* fields, const QString& label, QWidget* field)
{
    auto* l = new QLabel(label, field->parentWidget());
    l->setProperty(textRole::property, textRole::subtitle);
    fields->addWidget(l);
    field->setMinimumHeight(38);
    fields->addWidget(field);
}

} // namespace pizza_sheet_detail

using namespace pizza_sheet_detail;

// Opens the size editor and suspends until it closes; the result is empty on cancel. state and
// l10n are read only before the wait, while the save handler works on its own copies of initial
// and newSortOrder.
QCoro::Task<std::optional<PizzaVariation>> showPizzaVariationEditor(QWidget* parent, AppState& state,
                                                                    const AppLocalizations& l10n, int newSortOrder,
                                                                    std::optional<PizzaVariation> initial)
{
    PizzaEditorFrame frame = pizzaEditorFrame(l10n, initial ? l10n.uiEditarTamanho() : l10n.uiNovoTamanho(),
                                    l10n.uiDefinaNomePrecoFixoLimiteSaboresEsteTamanho());
    auto* name = new QLineEdit(frame.content);
    name->setObjectName(QStringLiteral("pizza-config-size-name"));
    if (initial)
        name->setText(initial->name);
    addPizzaLabelled(frame.fields, l10n.name(), name);
    auto* price = new MoneyLineEdit(AppCurrency::localeName(state), AppCurrency::inputPrefixOf(state), frame.content);
    price->setObjectName(QStringLiteral("pizza-config-size-price"));
    if (initial)
        price->setAmount(initial->fixedPrice);
    addPizzaLabelled(frame.fields, l10n.uiPrecoFixo(), price);
    auto* limit = new QComboBox(frame.content);
    limit->setObjectName(QStringLiteral("pizza-config-size-max"));
    const QString limits[] = {l10n.uiValue1Sabor(), l10n.uiValue2Sabores(), l10n.uiValue3Sabores(), l10n.uiValue4Sabores()};
    // Each entry carries its flavor count as data, one more than its position, and the save
    // handler reads that data instead of the text.
    for (int i = 0; i < 4; ++i)
        limit->addItem(limits[i], i + 1);
    // A stored count outside 1 to 4 is pulled into range, then lowered by one to give the
    // position: 3 selects position 2, and 7 becomes 4 and selects position 3. A new size starts at
    // 4.
    limit->setCurrentIndex(std::clamp(initial ? initial->maxFlavorCount : 4, 1, 4) - 1);
    addPizzaLabelled(frame.fields, l10n.uiMaximoSabores(), limit);

    QPointer<BottomSheet> sheet = new BottomSheet(frame.content, parent, false, 520);
    sheet->setObjectName(QStringLiteral("pizza-config-size-editor"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by the save handler and this coroutine. It lies outside the sheet, which deletes
    // itself on closing and takes the input fields along.
    auto result = std::make_shared<std::optional<PizzaVariation>>();
    QObject::connect(frame.cancel, &QPushButton::clicked, sheet.data(), &QDialog::reject);
    // Everything is captured by value because the handler runs later, while the coroutine is
    // suspended. The sheet is the context object, so the connection ends with it.
    QObject::connect(frame.save, &QPushButton::clicked, sheet.data(), [=, s = sheet.data()] {
        *result = catalog::PizzaEditorResults::variation(initial, newSortOrder, name->text(), price->value(),
                                                         limit->currentData().toInt());
        // An empty result means the input did not make a valid size; the sheet then stays open
        // with what the user typed.
        if (*result)
            s->accept();
    });
    sheet->open();
    name->setFocus();
    DialogFinished finished{sheet.data()};
    co_await finished;
    co_return std::optional<PizzaVariation>(*result);
}

// Serves flavors and borders alike, which differ here only in label, title and starting values.
// The prices come back as a plain list in the order of sizes, without ids, so the caller must pair
// them with the very same list.
QCoro::Task<std::optional<PizzaPriceEntryInput>> showPizzaPriceEntryEditor(QWidget* parent, AppState& state,
                                                                           const AppLocalizations& l10n, QString entryLabel,
                                                                           QString title, QList<PizzaVariation> sizes,
                                                                           std::optional<PizzaPricedOption> initial)
{
    PizzaEditorFrame frame = pizzaEditorFrame(l10n, title, l10n.uiPreenchaNomePrecosDesteItemTamanho());
    auto* name = new QLineEdit(frame.content);
    name->setObjectName(QStringLiteral("pizza-config-entry-name"));
    if (initial)
        name->setText(initial->name);
    addPizzaLabelled(frame.fields, entryLabel, name);
    QList<MoneyLineEdit*> prices;
    for (const auto& size : sizes) {
        auto* field = new MoneyLineEdit(AppCurrency::localeName(state), AppCurrency::inputPrefixOf(state), frame.content);
        field->setObjectName(QStringLiteral("pizza-config-entry-price-") + size.id);
        // A new entry starts at 0.0 for every size; an existing one looks its price up by the
        // size's id, not by position.
        field->setAmount(initial ? initial->priceForVariation(size.id) : 0.0);
        addPizzaLabelled(frame.fields, l10n.uiPreco(size.name), field);
        prices.append(field);
    }
    QPointer<BottomSheet> sheet = new BottomSheet(frame.content, parent, false, 520);
    sheet->setObjectName(QStringLiteral("pizza-config-entry-editor"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto result = std::make_shared<std::optional<PizzaPriceEntryInput>>();
    QObject::connect(frame.cancel, &QPushButton::clicked, sheet.data(), &QDialog::reject);
    QObject::connect(frame.save, &QPushButton::clicked, sheet.data(), [=, s = sheet.data()] {
        // A name of nothing but spaces leaves the sheet open. The trimming is for this test only;
        // the name is passed on as typed.
        if (name->text().trimmed().isEmpty())
            return;
        PizzaPriceEntryInput input{name->text(), {}};
        // Follows the order in which the fields were made: with the sizes Small and Large and the
        // entries 30 and 42, the list is 30, 42.
        for (auto* field : prices)
            input.prices.append(field->value());
        *result = input;
        s->accept();
    });
    sheet->open();
    name->setFocus();
    DialogFinished finished{sheet.data()};
    co_await finished;
    co_return std::optional<PizzaPriceEntryInput>(*result);
}

// Creates the lasting frame once: header, step chips, card and footer. Widgets whose content
// depends on the draft are kept as members and start out empty; the refresh() at the end fills
// them, so it must come after all of them exist.
PizzaConfigSheet::PizzaConfigSheet(AppState& state, const AppLocalizations& l10n,
                                   const std::optional<PizzaCategoryConfig>& config, const QString& productName,
                                   QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_draft(config, productName)
{
    setObjectName(QStringLiteral("pizza-config-sheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 6, 24, 16);
    v->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("pizza-config-close"));
    close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    close->setToolTip(l10n.cancel());
    close->setAutoRaise(true);
    header->addWidget(close, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(l10n.uiConfigurarProdutoPizza(), this);
    title->setProperty(textRole::property, textRole::title);
    texts->addWidget(title);
    texts->addWidget(pizzaCaption(l10n.uiMonteConfiguracaoEtapasPadraoApp(), this));
    header->addLayout(texts, 1);
    m_price = pizzaPill(QString(), this, QStringLiteral("pizza-config-price"));
    header->addWidget(m_price, 0, Qt::AlignTop);
    v->addLayout(header);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(8);
    // One chip for each entry of kPizzaSteps; refresh() writes to all four by index, so the two
    // counts must stay equal.
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QLabel(this);
        chip->setObjectName(QStringLiteral("pizza-config-step-%1").arg(i));
        m_stepChips.append(chip);
        steps->addWidget(chip);
    }
    steps->addStretch(1);
    v->addLayout(steps);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("pizza-config-card"));
    // The selector names this one frame. A rule for QFrame alone would also draw the border around
    // the labels inside, since QLabel is a QFrame.
    card->setStyleSheet(QStringLiteral("QFrame#pizza-config-card { background: #FAFAFA; border: 1px solid %1; border-radius: 14px; }")
                            .arg(theme::border.name()));
    auto* c = new QVBoxLayout(card);
    c->setContentsMargins(16, 14, 16, 14);
    c->setSpacing(6);
    m_stepTitle = new QLabel(card);
    m_stepTitle->setObjectName(QStringLiteral("pizza-config-step-title"));
    m_stepTitle->setProperty(textRole::property, textRole::subtitle);
    m_stepDescription = pizzaCaption(QString(), card);
    c->addWidget(m_stepTitle);
    c->addWidget(m_stepDescription);
    auto* scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Covers the scroll area and the holder inside its viewport, so the card's own background
    // shows through behind the step.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* holder = new QWidget(scroll);
    // refresh() swaps the step's body inside this layout, while the scroll area and the holder
    // stay for the life of the sheet.
    m_bodyHolder = new QVBoxLayout(holder);
    m_bodyHolder->setContentsMargins(0, 8, 4, 0);
    scroll->setWidget(holder);
    c->addWidget(scroll, 1);
    v->addWidget(card, 1);

    m_hint = pizzaCaption(QString(), this);
    m_hint->setObjectName(QStringLiteral("pizza-config-hint"));
    v->addWidget(m_hint);
    auto* footer = new QHBoxLayout;
    m_back = new QPushButton(l10n.back(), this);
    m_back->setObjectName(QStringLiteral("pizza-config-back"));
    m_back->setProperty(variant::property, variant::outlined);
    m_next = new QPushButton(l10n.uiProximo(), this);
    m_next->setObjectName(QStringLiteral("pizza-config-next"));
    m_next->setProperty(variant::property, variant::filled);
    m_save = new QPushButton(l10n.uiSalvarConfiguracoes(), this);
    m_save->setObjectName(QStringLiteral("pizza-config-save"));
    m_save->setProperty(variant::property, variant::filled);
    footer->addWidget(m_back, 1);
    footer->addWidget(m_next, 1);
    footer->addWidget(m_save, 1);
    v->addLayout(footer);

    // The sheet does not close anything itself; it only reports the wish, and the dialog around it
    // reacts.
    connect(close, &QToolButton::clicked, this, &PizzaConfigSheet::dismissed);
    // goToPrevious() tells whether the step changed, so a call that changes nothing causes no
    // rebuild.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_draft.goToPrevious())
            refresh();
    });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    refresh();
}

void PizzaConfigSheet::next()
{
    // There is no step after the extras, so going on means saving.
    if (m_draft.step() == PizzaConfigStep::extras) {
        save();
        return;
    }
    if (m_draft.goToNext())
        refresh();
}

void PizzaConfigSheet::save()
{
    // Tested here although refresh() disables the save button for such a draft, because next()
    // leads here too. The message leaves the sheet and the draft as they are.
    if (!m_draft.canSave()) {
        showSnackbar(this, SnackbarRequest(m_l10n.uiPreenchaPeloMenosTamanhoSabor()).withTone(SnackbarTone::orange));
        return;
    }
    Q_EMIT saved(m_draft.draftConfig());
}

// Redraws everything that depends on the draft, so it has to follow each change to it. It also
// replaces the step's body: pointers to widgets inside the old body must not be kept across this
// call.
void PizzaConfigSheet::refresh()
{
    const CurrencyFormat money = AppCurrency::formatOf(m_state);
    const int current = int(m_draft.step());
    m_price->setText(money.format(m_draft.draftConfig().startingPrice()));
    for (int i = 0; i < 4; ++i) {
        // Steps before the current one get a tick, later ones a circle. With the second step
        // current (index 1), the prefixes are "✓ 1. ", "2. ", "○ 3. " and "○ 4. ".
        const QString mark = i < current ? QStringLiteral("✓ ") : (i == current ? QString() : QStringLiteral("○ "));
        m_stepChips[i]->setText(mark + QStringLiteral("%1. ").arg(i + 1) + catalog::PizzaConfigDraft::stepLabel(kPizzaSteps[i], m_l10n));
        m_stepChips[i]->setStyleSheet(
            i == current ? QStringLiteral("background: %1; color: white; border-radius: 14px; padding: 5px 14px; font-weight: 600;")
                               .arg(theme::primary.name())
                         : QStringLiteral("background: white; color: %1; border: 1px solid %2; border-radius: 14px; padding: 5px 14px;")
                               .arg(i < current ? theme::primary.name() : theme::mutedText.name(), theme::border.name()));
    }
    m_stepTitle->setText(catalog::PizzaConfigDraft::stepTitle(m_draft.step(), m_l10n));
    m_stepDescription->setText(catalog::PizzaConfigDraft::stepDescription(m_draft.step(), m_l10n));
    if (m_body) {
        // The old body leaves the layout now but is deleted later, from the event loop. refresh()
        // can run inside the click handler of a delete button in that body, and deleting it at
        // once would destroy the button while its signal is still being handled.
        m_bodyHolder->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = buildStepBody(m_bodyHolder->parentWidget());
    m_bodyHolder->addWidget(m_body);
    m_hint->setText(m_draft.footerHint(m_l10n, money));
    m_back->setEnabled(m_draft.step() != PizzaConfigStep::base);
    // The next and save buttons take turns: save appears only on the last step, next on the
    // others. Back stays visible and is merely disabled on the first step.
    const bool last = m_draft.step() == PizzaConfigStep::extras;
    m_next->setVisible(!last);
    m_save->setVisible(last);
    // Both answers depend on the draft's content as well as its step, so they are asked again on
    // each refresh.
    m_next->setEnabled(m_draft.canAdvance());
    m_save->setEnabled(m_draft.canSave());
}

// Builds the block shared by sizes, flavors and borders: a heading with an add button, then one
// row for each entry. rows holds name and subtitle, ids the matching keys; both lists must have
// the same length and order, because row i takes its id from ids[i]. The key only goes into the
// add button's object name.
QWidget* PizzaConfigSheet::buildEntitySection(const QString& key, const QString& title, const QString& subtitle,
                                              const QString& addLabel, bool canAdd, std::function<void()> onAdd,
                                              const QList<std::pair<QString, QString>>& rows, const QStringList& ids,
                                              std::function<void(QString)> onEdit, std::function<void(QString)> onDelete,
                                              QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* t = new QLabel(title, section);
    t->setProperty(textRole::property, textRole::subtitle);
    texts->addWidget(t);
    texts->addWidget(pizzaCaption(subtitle, section));
    head->addLayout(texts, 1);
    auto* add = new QPushButton(makeIcon(MaterialIcon::add, canAdd ? theme::primary : theme::outline, 18), addLabel, section);
    add->setObjectName(QStringLiteral("pizza-config-add-") + key);
    add->setProperty(variant::property, variant::outlined);
    add->setEnabled(canAdd);
    connect(add, &QPushButton::clicked, this, [onAdd] { onAdd(); });
    head->addWidget(add, 0, Qt::AlignTop);
    v->addLayout(head);
    if (rows.isEmpty())
        v->addWidget(pizzaCaption(m_l10n.uiNenhumItemCadastrado(), section));
    for (int i = 0; i < rows.size(); ++i) {
        auto* row = new QFrame(section);
        row->setObjectName(QStringLiteral("pizza-config-row-") + ids[i]);
        row->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 10px; }")
                               .arg(row->objectName(), theme::border.name()));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(12, 8, 6, 8);
        auto* rowTexts = new QVBoxLayout;
        rowTexts->setSpacing(1);
        auto* name = new QLabel(rows[i].first, row);
        // Names are typed by the user; plain text shows characters such as < as they were entered.
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        rowTexts->addWidget(name);
        auto* sub = new QLabel(rows[i].second, row);
        sub->setObjectName(QStringLiteral("pizza-config-row-subtitle-") + ids[i]);
        sub->setTextFormat(Qt::PlainText);
        sub->setProperty(textRole::property, textRole::caption);
        rowTexts->addWidget(sub);
        r->addLayout(rowTexts, 1);
        auto* edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("pizza-config-edit-") + ids[i]);
        edit->setIcon(makeIcon(MaterialIcon::edit, theme::mutedText, 20));
        edit->setToolTip(m_l10n.edit());
        edit->setAutoRaise(true);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("pizza-config-delete-") + ids[i]);
        remove->setIcon(makeIcon(MaterialIcon::deleteOutline, theme::error, 20));
        remove->setToolTip(m_l10n.delete_());
        remove->setAutoRaise(true);
        r->addWidget(edit);
        r->addWidget(remove);
        // The handlers keep their own copy of the id, since the lists passed in are local to
        // buildStepBody() and gone by the time of a click. They pass on the id and not the row
        // number, so the entry is found by its identity.
        connect(edit, &QToolButton::clicked, this, [onEdit, id = ids[i]] { onEdit(id); });
        connect(remove, &QToolButton::clicked, this, [onDelete, id = ids[i]] { onDelete(id); });
        v->addWidget(row);
    }
    return section;
}

// Makes a new body for the current step from the draft as it is now. The widgets do not follow
// later changes; the handlers alter the draft and have the body built again.
QWidget* PizzaConfigSheet::buildStepBody(QWidget* parent)
{
    const CurrencyFormat money = AppCurrency::formatOf(m_state);
    auto* body = new QWidget(parent);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    const auto sizes = m_draft.sortedVariations();
    const bool hasSizes = !sizes.isEmpty();
    // Adds the notice that a size is needed first, and nothing once one exists. It captures by
    // reference, so it may be called only while this method runs.
    const auto blocked = [&] {
        if (hasSizes)
            return;
        auto* notice = new QLabel(m_l10n.uiCadastreMenosTamanhoEtapaBaseLiberarEstePasso(), body);
        notice->setObjectName(QStringLiteral("pizza-config-blocked"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("background: #FFF3E0; color: #E65100; border-radius: 10px; padding: 10px 12px;"));
        v->addWidget(notice);
    };
    switch (m_draft.step()) {
    case PizzaConfigStep::base: {
        auto* ruleLabel = new QLabel(m_l10n.uiRegraCobranca(), body);
        ruleLabel->setProperty(textRole::property, textRole::subtitle);
        v->addWidget(ruleLabel);
        auto* rule = new QComboBox(body);
        rule->setObjectName(QStringLiteral("pizza-config-rule"));
        rule->setMinimumHeight(38);
        // The enum value is stored with each entry; both the preselection below and the handler go
        // by it and not by the position.
        for (auto r : kPizzaRules)
            rule->addItem(pizzaPricingRuleLabel(r, m_l10n), int(r));
        rule->setCurrentIndex(rule->findData(int(m_draft.pricingRule())));
        // activated is emitted for a choice made by the user, not for setCurrentIndex(), so
        // building the step does not change the draft.
        connect(rule, &QComboBox::activated, this, [this, rule](int index) {
            m_draft.setPricingRule(PizzaPricingRule(rule->itemData(index).toInt()));
            // Queued so that the combo box finishes handling its own signal before refresh()
            // replaces it.
            QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        });
        v->addWidget(rule);
        QList<std::pair<QString, QString>> rows;
        QStringList ids;
        for (const auto& s : sizes) {
            rows.append({s.name, m_draft.variationSummary(s, m_l10n, money)});
            ids.append(s.id);
        }
        // Adding a size is always allowed, as sizes depend on nothing else; the flavor and border
        // steps pass hasSizes instead.
        v->addWidget(buildEntitySection(
            QStringLiteral("size"), m_l10n.uiPizzaSizesTitle(), m_l10n.uiCadastreTamanhosAtivosPizza(),
            m_l10n.uiAdicionarTamanho(), true, [this] { startDetached(addOrEditSize(std::nullopt), "[PizzaConfig] size"); }, rows,
            ids,
            [this](const QString& id) {
                // The size is looked up at the time of the click, so the editor starts from the
                // draft's current values, and an id that is no longer there does nothing. The
                // return leaves the loop at the match, with s copied into the coroutine's
                // parameter before the temporary list goes.
                for (const auto& s : m_draft.sortedVariations())
                    if (s.id == id)
                        return startDetached(addOrEditSize(s), "[PizzaConfig] size");
            },
            [this](const QString& id) {
                m_draft.removeVariation(id);
                refresh();
            },
            body));
        break;
    }
    case PizzaConfigStep::flavors:
    case PizzaConfigStep::borders: {
        blocked();
        // Flavors and borders share this branch, and the flag picks texts and draft methods. The
        // handlers copy it, as they run after this method has returned.
        const bool flavors = m_draft.step() == PizzaConfigStep::flavors;
        QList<std::pair<QString, QString>> rows;
        QStringList ids;
        // Copies just the part common to both kinds, which is enough for the rows. The edit
        // handlers fetch the full flavor or border from the draft again.
        const QList<PizzaPricedOption> entries = [&] {
            QList<PizzaPricedOption> out;
            if (flavors)
                for (const auto& f : m_draft.sortedFlavors())
                    out.append(f);
            else
                for (const auto& b : m_draft.sortedBorders())
                    out.append(b);
            return out;
        }();
        for (const auto& e : entries) {
            rows.append({e.name, m_draft.priceEntrySummary(e.priceByVariationId, m_l10n, money)});
            ids.append(e.id);
        }
        // Adding is disabled without sizes, because a new entry would have no price fields.
        // Existing rows can still be edited and deleted.
        v->addWidget(buildEntitySection(
            flavors ? QStringLiteral("flavor") : QStringLiteral("border"),
            flavors ? m_l10n.uiPizzaStepFlavorsTitle() : m_l10n.uiPizzaStepBordersTitle(),
            flavors ? m_l10n.uiInformePrecoSaborPorTamanho() : m_l10n.uiOpcionalAdicioneBordasPrecoPorTamanho(),
            flavors ? m_l10n.uiAdicionarSabor() : m_l10n.uiAdicionarBorda(), hasSizes,
            [this, flavors] {
                if (flavors)
                    startDetached(addOrEditFlavor(std::nullopt), "[PizzaConfig] flavor");
                else
                    startDetached(addOrEditBorder(std::nullopt), "[PizzaConfig] border");
            },
            rows, ids,
            [this, flavors](const QString& id) {
                if (flavors) {
                    for (const auto& f : m_draft.sortedFlavors())
                        if (f.id == id)
                            return startDetached(addOrEditFlavor(f), "[PizzaConfig] flavor");
                } else {
                    for (const auto& b : m_draft.sortedBorders())
                        if (b.id == id)
                            return startDetached(addOrEditBorder(b), "[PizzaConfig] border");
                }
            },
            [this, flavors](const QString& id) {
                if (flavors)
                    m_draft.removeFlavor(id);
                else
                    m_draft.removeBorder(id);
                refresh();
            },
            body));
        break;
    }
    case PizzaConfigStep::extras: {
        auto* heading = new QLabel(m_l10n.uiCategoriasAdicionais(), body);
        heading->setProperty(textRole::property, textRole::subtitle);
        v->addWidget(heading);
        v->addWidget(pizzaCaption(m_l10n.uiSelecioneQuaisCategoriasExtrasPoderaoSerUsadasJuntoPizza(), body));
        // The categories on offer come from the app state, whereas the draft holds only the ids of
        // the chosen ones.
        const auto extras = catalog::PizzaConfigDraft::additionalCategories(m_state.categories());
        if (extras.isEmpty()) {
            auto* none = pizzaCaption(m_l10n.uiNenhumaCategoriaAdicionalCadastrada(), body);
            none->setObjectName(QStringLiteral("pizza-config-no-extras"));
            v->addWidget(none);
        } else {
            auto* chips = new QWidget(body);
            auto* flow = new FlowLayout(chips, 8);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const auto& category : extras) {
                auto* chip = new QPushButton(category.name, chips);
                chip->setObjectName(QStringLiteral("pizza-config-extra-") + category.id);
                chip->setProperty(variant::property, variant::chip);
                chip->setCheckable(true);
                // Set before toggled is connected; the other way round, restoring a chosen
                // category would count as a click and queue a refresh for it.
                chip->setChecked(m_draft.selectedAdditionalCategoryIds().contains(category.id));
                connect(chip, &QPushButton::toggled, this, [this, id = category.id](bool on) {
                    m_draft.toggleAdditionalCategory(id, on);
                    // Queued for the same reason as with the rule: the chip that sent the signal
                    // is part of the body being replaced. The refresh also brings the summary
                    // below up to date.
                    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
                });
                flow->addWidget(chip);
            }
            v->addWidget(chips);
        }
        auto* summary = new QFrame(body);
        summary->setObjectName(QStringLiteral("pizza-config-summary"));
        summary->setStyleSheet(QStringLiteral("QFrame#pizza-config-summary { background: white; border: 1px solid %1; border-radius: 12px; }")
                                   .arg(theme::border.name()));
        auto* s = new QVBoxLayout(summary);
        s->setContentsMargins(14, 12, 14, 12);
        s->setSpacing(8);
        auto* st = new QLabel(m_l10n.uiResumoConfiguracao(), summary);
        st->setProperty(textRole::property, textRole::subtitle);
        s->addWidget(st);
        auto* pills = new QWidget(summary);
        auto* flow = new FlowLayout(pills, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        // The summary reads the configuration that save() would emit, so its counts, rule and
        // starting price show what will be handed over.
        const auto config = m_draft.draftConfig();
        flow->addWidget(pizzaPill(m_l10n.uiTamanhosQuantidade(QString::number(config.variations.size())), pills,
                             QStringLiteral("pizza-config-count-sizes")));
        flow->addWidget(pizzaPill(m_l10n.uiSaboresQuantidade(QString::number(config.flavors.size())), pills,
                             QStringLiteral("pizza-config-count-flavors")));
        flow->addWidget(pizzaPill(m_l10n.uiBordasQuantidade(QString::number(config.borders.size())), pills,
                             QStringLiteral("pizza-config-count-borders")));
        flow->addWidget(pizzaPill(m_l10n.uiCategoriasExtrasQuantidade(QString::number(config.additionalCategoryIds.size())), pills,
                             QStringLiteral("pizza-config-count-extras")));
        s->addWidget(pills);
        auto* rule = new QLabel(m_l10n.uiRegra(pizzaPricingRuleLabel(config.pricingRule, m_l10n)), summary);
        rule->setObjectName(QStringLiteral("pizza-config-rule-line"));
        s->addWidget(rule);
        auto* start = new QLabel(catalog::PizzaConfigDraft::initialPriceLabel(config.startingPrice(), m_l10n, money), summary);
        start->setObjectName(QStringLiteral("pizza-config-start-line"));
        start->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(theme::primary.name()));
        s->addWidget(start);
        v->addWidget(summary);
        break;
    }
    }
    v->addStretch(1);
    return body;
}

// Adds a size when initial is empty, otherwise replaces that one. The draft changes only after the
// editor has returned a result.
QCoro::Task<> PizzaConfigSheet::addOrEditSize(std::optional<PizzaVariation> initial)
{
    QPointer<PizzaConfigSheet> self(this);
    // An edited size keeps its place. A new one gets the number of existing sizes: with three in
    // the draft its sort order is 3.
    const int sortOrder = initial ? initial->sortOrder : int(m_draft.sortedVariations().size());
    auto editing = showPizzaVariationEditor(window(), m_state, m_l10n, sortOrder, initial);
    const auto result = co_await std::move(editing);
    // The sheet can be destroyed while the editor is open. self is tested before m_draft is
    // touched, and a cancelled editor ends here as well.
    if (!self || !result)
        co_return;
    if (initial)
        m_draft.replaceVariation(*result);
    else
        m_draft.addVariation(*result);
    refresh();
}

QCoro::Task<> PizzaConfigSheet::addOrEditFlavor(std::optional<PizzaFlavor> initial)
{
    QPointer<PizzaConfigSheet> self(this);
    // Taken once and used on both sides of the wait: the editor builds its fields from this list,
    // and the returned prices are matched to the same list. Reading the draft again afterwards
    // could pair a price with another size.
    const auto sizes = m_draft.sortedVariations();
    // A new flavor needs at least one size to be priced for. An existing one may still be opened,
    // for example to change its name.
    if (!initial && sizes.isEmpty())
        co_return;
    // The editor takes the type common to flavors and borders; the full initial is kept for
    // building the result below.
    std::optional<PizzaPricedOption> base;
    if (initial)
        base = *initial;
    auto editing = showPizzaPriceEntryEditor(window(), m_state, m_l10n, m_l10n.uiSabor(),
                                             initial ? m_l10n.uiEditarSabor() : m_l10n.uiNovoSabor(), sizes, base);
    const auto input = co_await std::move(editing);
    if (!self || !input)
        co_return;
    const auto flavor = catalog::PizzaEditorResults::flavor(initial, input->name, sizes, input->prices);
    // No flavor could be made from the input, so the draft stays as it was and nothing needs
    // redrawing.
    if (!flavor)
        co_return;
    if (initial)
        m_draft.replaceFlavor(*flavor);
    else
        m_draft.addFlavor(*flavor);
    refresh();
}

// Runs the same course as addOrEditFlavor(), with border texts and draft methods. A change to how
// sizes, prices or the wait are handled there usually belongs here too.
QCoro::Task<> PizzaConfigSheet::addOrEditBorder(std::optional<PizzaBorderOption> initial)
{
    QPointer<PizzaConfigSheet> self(this);
    const auto sizes = m_draft.sortedVariations();
    if (!initial && sizes.isEmpty())
        co_return;
    std::optional<PizzaPricedOption> base;
    if (initial)
        base = *initial;
    auto editing = showPizzaPriceEntryEditor(window(), m_state, m_l10n, m_l10n.uiBorda(),
                                             initial ? m_l10n.uiEditarBorda() : m_l10n.uiNovaBorda(), sizes, base);
    const auto input = co_await std::move(editing);
    if (!self || !input)
        co_return;
    // input->prices follows the order of sizes, so the list from before the wait must be passed
    // and not a new one from the draft.
    const auto border = catalog::PizzaEditorResults::border(initial, input->name, sizes, input->prices);
    if (!border)
        co_return;
    if (initial)
        m_draft.replaceBorder(*border);
    else
        m_draft.addBorder(*border);
    refresh();
}

// Shows the configuration sheet over the parent and suspends until it closes. The result is the
// saved configuration, or empty when the user leaves without saving; the config passed in serves
// only as the starting point of the draft.
QCoro::Task<std::optional<PizzaCategoryConfig>> showPizzaProductConfigDialog(QWidget* parent, AppState& state,
                                                                           const AppLocalizations& l10n,
                                                                           std::optional<PizzaCategoryConfig> config,
                                                                           QString productName)
{
    auto* content = new PizzaConfigSheet(state, l10n, config, productName);
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent, false, 860);
    sheet->setObjectName(QStringLiteral("pizza-config-dialog"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{0.94, 0.5, 0.94});
    // Holds the configuration outside the dialog, which deletes itself and the content on closing,
    // before the caller may have read anything.
    auto result = std::make_shared<std::optional<PizzaCategoryConfig>>();
    // The content knows nothing of its dialog; these two connections turn its signals into
    // closing. Rejecting leaves the result empty, which the caller sees as a cancel.
    QObject::connect(content, &PizzaConfigSheet::dismissed, sheet.data(), &QDialog::reject);
    // The configuration is stored before accept(), because accept() finishes the dialog and so
    // lets the waiting coroutine go on to read it.
    QObject::connect(content, &PizzaConfigSheet::saved, sheet.data(), [result, s = sheet.data()](const PizzaCategoryConfig& saved) {
        *result = saved;
        s->accept();
    });
    sheet->open();
    DialogFinished finished{sheet.data()};
    co_await finished;
    co_return std::optional<PizzaCategoryConfig>(*result);
}

} // namespace mesavo::ui
