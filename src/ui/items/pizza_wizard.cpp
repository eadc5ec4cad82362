/*
 * Builds and redraws a step-by-step pizza order panel: a header and footer that stay in place and
 * a scrolling body between them. The constructor makes the lasting widgets once, and refresh fills
 * them from the model and the view and replaces the whole body, with stepContent and sectionCard
 * building the part for the current step. Clicks and typing do not change the order here: they go
 * out through the callbacks in m_actions, and the owner has to call refresh for the result to
 * show. The step shown last is remembered, so refresh can tell a step change from an update within
 * a step.
 */
#include "items/pizza_wizard.h"

#include "items/observation_chip_field.h"
#include "items/qty_button.h"
#include "kit/animations.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// The chips of later steps and the badges on the section cards share this mapping, so a step has
// the same icon in both places. The switch has no default: finalize leaves it by break and gets
// the checklist icon below, as would a value outside the listed cases.
MaterialIcon wizardStepIcon(PizzaWizardStep step)
{
    switch (step) {
    case PizzaWizardStep::size:
        return MaterialIcon::checkBoxOutlineBlank;
    case PizzaWizardStep::flavors:
        return MaterialIcon::localPizza;
    case PizzaWizardStep::border:
        return MaterialIcon::radioButtonChecked;
    case PizzaWizardStep::finalize:
        break;
    }
    return MaterialIcon::checklist;
}

// The chosen state is fixed when the chip is built. A click also flips the button's own checked
// state, since it is checkable, but the selection lives with the owner, and the next refresh
// builds new chips from it.
QPushButton* wizardChip(const QString& name, const QString& label, bool selected, QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setProperty(variant::property, variant::chip);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    // No branch is needed to remove the icon, because a chip that is no longer chosen is replaced
    // by a new one and not updated.
    if (selected)
        chip->setIcon(makeIcon(MaterialIcon::check, Qt::white, 16));
    return chip;
}

// The icon is a character of the icon font set as the button's text, so font and text belong
// together: in an ordinary font the glyph would not come out as the icon.
QToolButton* wizardIconButton(MaterialIcon icon, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty(variant::property, variant::icon);
    button->setFont(DesktopFonts::icon(20));
    button->setText(glyph(icon));
    return button;
}

// The glyph is drawn at half the side length, and the radius decides the shape: side 38 with
// radius 19 gives a circle in the header, while side 34 with radius 8 gives a rounded square on a
// section card.
QLabel* wizardBadge(MaterialIcon icon, int side, int radius, QWidget* parent)
{
    auto* badge = new QLabel(glyph(icon), parent);
    badge->setFixedSize(side, side);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(DesktopFonts::icon(side / 2));
    // The first arg call fills %1 and %2 with the two colours, which leaves %3 as the lowest free
    // place marker for the radius.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; }")
                             .arg(theme::badgeBackground.name(), theme::badgeIcon.name())
                             .arg(radius));
    return badge;
}

} // namespace

// Sets up the parts that outlive a refresh. Name, step pill, total, hint and action button are
// still without their texts and the scroll area has no body, so refresh must run once before the
// panel is of use.
PizzaWizard::PizzaWizard(const AppLocalizations& l10n, const CurrencyFormat& money, Actions actions, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_money(money), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("pizza-wizard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 16, 10);
    header->setSpacing(10);
    auto* back = wizardIconButton(MaterialIcon::arrowBack, QStringLiteral("pizza-back"), this);
    back->setToolTip(l10n.back());
    // The callback is tested at click time, because calling an empty std::function throws. An
    // action the owner left unset therefore makes the button do nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_actions.back)
            m_actions.back();
    });
    header->addWidget(back);
    header->addWidget(wizardBadge(MaterialIcon::localPizza, 38, 19, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_name = new ElidedLabel(QString(), this);
    m_name->setObjectName(QStringLiteral("pizza-name"));
    m_name->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: 700; }"));
    auto* subtitle = new QLabel(l10n.uiMontePizzaEtapasAcompanheTotal(), this);
    subtitle->setProperty(textRole::property, textRole::caption);
    titles->addWidget(m_name);
    titles->addWidget(subtitle);
    // The stretch gives the titles all the spare width, so the pill keeps to the width it needs at
    // the right edge.
    header->addLayout(titles, 1);
    m_pill = new QLabel(this);
    m_pill->setObjectName(QStringLiteral("pizza-step-pill"));
    m_pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 4px 10px;"
                                         " font-size: 12px; font-weight: 700; }")
                              .arg(theme::badgeBackground.name(), theme::primary.name()));
    header->addWidget(m_pill);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);
    m_scroll = new QScrollArea(this);
    // The body follows the width of the viewport. Together with the hidden horizontal bar this
    // makes long texts and chip rows fit the width and scroll only downwards.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the scroll area has a stretch factor in this column, so extra height goes to the body
    // while header and footer keep theirs.
    layout->addWidget(m_scroll, 1);
    auto* footerLine = new QFrame(this);
    footerLine->setProperty("divider", true);
    layout->addWidget(footerLine);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 10, 20, 12);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("pizza-total"));
    m_total->setStyleSheet(QStringLiteral("QLabel { font-size: 20px; font-weight: 700; font-family: \"Liberation Mono\", monospace; }"));
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("pizza-footer-hint"));
    m_hint->setWordWrap(true);
    m_hint->setProperty(textRole::property, textRole::caption);
    // Room for two wrapped lines plus 4 pixels: a line spacing of 16 gives 36. A longer hint is
    // cut off there and cannot push the footer higher.
    m_hint->setMaximumHeight(m_hint->fontMetrics().lineSpacing() * 2 + 4);
    totals->addWidget(m_total);
    totals->addWidget(m_hint);
    footer->addLayout(totals, 1);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("pizza-next"));
    m_action->setProperty(variant::property, variant::filled);
    m_action->setMinimumSize(154, 48);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // One connection serves both roles of the button. The \"last\" property is read at each
        // click, so refresh can change the role without reconnecting; before the first refresh the
        // property is unset, which reads as false and selects next.
        const auto& run = m_action->property("last").toBool() ? m_actions.confirm : m_actions.next;
        if (run)
            run();
    });
    footer->addWidget(m_action);
    layout->addLayout(footer);
}

// Returns a card whose layout is a QVBoxLayout with only the heading row in it. Callers append
// their content to that layout and cast it back to QVBoxLayout, so the layout type must not change
// without them. The card belongs to the given parent.
QWidget* PizzaWizard::sectionCard(const PizzaWizardModel& model, const QString& title, const QString& subtitle,
                                  bool compact, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    // Compact cards, used for the flavour and border steps, are tighter all round: 12, 10, 12, 12
    // pixels against 16, 14, 16, 16.
    layout->setContentsMargins(compact ? 12 : 16, compact ? 10 : 14, compact ? 12 : 16, compact ? 12 : 16);
    layout->setSpacing(compact ? 8 : 10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // Icon and step number come from the current step and not from the title, so the quantity,
    // additions and note cards of the final step all carry the same badge and number.
    header->addWidget(wizardBadge(wizardStepIcon(model.currentStep()), compact ? 30 : 34, 8, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleLabel = new QLabel(title, card);
    titleLabel->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: 700; border: none; }").arg(compact ? 14 : 15));
    auto* subtitleLabel = new QLabel(subtitle, card);
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; color: %2; border: none; }")
                                     .arg(compact ? 11 : 12)
                                     .arg(theme::mutedText.name()));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    header->addLayout(texts, 1);
    // stepIndex counts from zero and people count from one: index 0 is shown as step 1.
    auto* pill = new QLabel(m_l10n.uiPasso(QString::number(model.stepIndex() + 1)), card);
    pill->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; padding: 2px 8px; font-size: 11px; }")
                            .arg(theme::border.name()));
    header->addWidget(pill, 0, Qt::AlignTop);
    layout->addLayout(header);
    return card;
}

// Builds only the current step's cards, from scratch on each call, and connects their buttons to
// the callbacks. It keeps no pointer to what it builds: the returned widget is owned by the
// parent, which refresh deletes as a whole the next time.
QWidget* PizzaWizard::stepContent(const PizzaWizardModel& model, const PizzaWizardView& view, QWidget* parent)
{
    auto* content = new QWidget(parent);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adds a wrapping chip row at the end of a card and returns its layout for the caller to fill.
    // The card must come from sectionCard, because the cast to QVBoxLayout is not checked. The row
    // lands below whatever the card already holds, so the order of calls is the order on screen.
    const auto chipGroup = [](QWidget* card) {
        auto* group = new QWidget(card);
        auto* flow = new FlowLayout(group, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        static_cast<QVBoxLayout*>(card->layout())->addWidget(group);
        return flow;
    };
    switch (model.currentStep()) {
    case PizzaWizardStep::size: {
        auto* card = sectionCard(model, PizzaWizardModel::stepLabel(PizzaWizardStep::size, m_l10n), model.stepSubtitle(m_l10n), false, content);
        auto* flow = chipGroup(card);
        // No size may be chosen yet, so chosenSize is tested before its id is compared; in that
        // case no chip is marked.
        for (const auto& size : model.sizes()) {
            auto* chip = wizardChip(QStringLiteral("pizza-size-") + size.id, model.sizeChipLabel(size, m_l10n, m_money),
                                    model.chosenSize() && model.chosenSize()->id == size.id, content);
            // The handler runs long after the loop has ended, so it captures its own copy of the
            // id and not a reference to the loop variable.
            const QString id = size.id;
            connect(chip, &QPushButton::clicked, this, [this, id] {
                if (m_actions.chooseSize)
                    m_actions.chooseSize(id);
            });
            flow->addWidget(chip);
        }
        layout->addWidget(card);
        break;
    }
    case PizzaWizardStep::flavors: {
        auto* card = sectionCard(model, PizzaWizardModel::stepLabel(PizzaWizardStep::flavors, m_l10n), model.stepSubtitle(m_l10n), true, content);
        // Flavours are offered only once a size is known. Without one the card holds the warning
        // in place of the chips, so no flavour can be toggled from here.
        if (!model.chosenSize()) {
            auto* warning = new QLabel(m_l10n.uiEscolhaTamanhoAntesSelecionarSabores(), card);
            warning->setObjectName(QStringLiteral("pizza-flavors-warning"));
            warning->setWordWrap(true);
            warning->setStyleSheet(QStringLiteral("QLabel { color: #B4530B; border: none; }"));
            card->layout()->addWidget(warning);
        } else {
            auto* flow = chipGroup(card);
            for (const auto& flavor : model.flavors()) {
                auto* chip = wizardChip(QStringLiteral("pizza-flavor-") + flavor.id, model.flavorChipLabel(flavor, m_l10n, m_money),
                                        model.isFlavorChosen(flavor.id), content);
                const QString id = flavor.id;
                connect(chip, &QPushButton::clicked, this, [this, id] {
                    if (m_actions.toggleFlavor)
                        m_actions.toggleFlavor(id);
                });
                flow->addWidget(chip);
            }
            // The box with the chosen flavours is left out while there are none, which avoids an
            // empty grey strip under the chips.
            if (!model.chosenFlavors().isEmpty()) {
                auto* box = new QLabel(model.chosenFlavorsText(m_l10n), card);
                box->setObjectName(QStringLiteral("pizza-chosen-flavors"));
                box->setWordWrap(true);
                box->setStyleSheet(QStringLiteral("QLabel { background: #F7F8F9; border: none; border-radius: 8px; padding: 8px 10px; }"));
                card->layout()->addWidget(box);
            }
        }
        layout->addWidget(card);
        break;
    }
    case PizzaWizardStep::border: {
        auto* card = sectionCard(model, PizzaWizardModel::stepLabel(PizzaWizardStep::border, m_l10n), model.stepSubtitle(m_l10n), true, content);
        auto* flow = chipGroup(card);
        // A missing selection and a selection without a border both count as no border, so this
        // chip is marked in either case.
        const bool none = !model.selection() || !model.selection()->border;
        auto* noBorder = wizardChip(QStringLiteral("pizza-border-none"), m_l10n.uiSemBorda(), none, content);
        connect(noBorder, &QPushButton::clicked, this, [this] {
            // An empty optional tells the owner to take the border off, while the chips below send
            // an id through the same callback.
            if (m_actions.chooseBorder)
                m_actions.chooseBorder(std::nullopt);
        });
        flow->addWidget(noBorder);
        for (const auto& border : model.borders()) {
            // Each part is tested before the next one is read, since both the selection and its
            // border may be absent. Then the borderId kept in the selection is matched with the id
            // of the offered border.
            const bool selected = model.selection() && model.selection()->border && model.selection()->border->borderId == border.id;
            auto* chip = wizardChip(QStringLiteral("pizza-border-") + border.id, model.borderChipLabel(border, m_l10n, m_money), selected, content);
            const QString id = border.id;
            connect(chip, &QPushButton::clicked, this, [this, id] {
                if (m_actions.chooseBorder)
                    m_actions.chooseBorder(id);
            });
            flow->addWidget(chip);
        }
        layout->addWidget(card);
        break;
    }
    case PizzaWizardStep::finalize: {
        // The summary needs both a selection and at least one flavour. Without them the final step
        // starts directly with the quantity card.
        if (model.selection() && !model.chosenFlavors().isEmpty()) {
            // The label shows these lines as rich text because of the bold tag and the line
            // breaks. Every text put in is therefore escaped first, or a name such as \"A < B\"
            // could be read as markup.
            QStringList lines{QStringLiteral("<b>") + m_l10n.uiResumoPizza().toHtmlEscaped() + QStringLiteral("</b>"),
                              model.selection()->summary(m_l10n).toHtmlEscaped(),
                              m_l10n.uiBaseR(m_money.format(model.basePrice())).toHtmlEscaped()};
            if (model.selection()->border)
                lines.append(m_l10n.uiBordaR(m_money.format(model.selection()->border->price)).toHtmlEscaped());
            // Extras get a line only when they cost something, so additions that sum to zero are
            // not listed in the summary.
            if (model.unitAdds() > 0)
                lines.append(m_l10n.uiAdicionaisR(m_money.format(model.unitAdds())).toHtmlEscaped());
            auto* summary = new QLabel(lines.join(QStringLiteral("<br>")), content);
            summary->setObjectName(QStringLiteral("pizza-summary"));
            summary->setWordWrap(true);
            summary->setStyleSheet(QStringLiteral("QLabel { background: #FFF6F1; border-radius: 10px; padding: 12px; }"));
            layout->addWidget(summary);
            layout->addSpacing(12);
        }
        auto* quantityCard = sectionCard(model, m_l10n.quantity(), m_l10n.uiDefinaQuantasPizzasIguaisAdicionar(), false, content);
        auto* quantityRow = new QHBoxLayout;
        // The flag is false at quantity 1 and true from 2 upwards, in step with a lowest order of
        // one pizza. The plus button below always gets true, so this panel sets no upper limit.
        auto* minus = new QtyButton(MaterialIcon::remove, m_actions.minus, view.quantity > 1, quantityCard);
        minus->setObjectName(QStringLiteral("pizza-qty-minus"));
        auto* quantity = new QLabel(QString::number(view.quantity), quantityCard);
        quantity->setObjectName(QStringLiteral("pizza-qty"));
        quantity->setMinimumWidth(36);
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setStyleSheet(QStringLiteral("QLabel { font-size: 20px; font-weight: 700; border: none; }"));
        auto* plus = new QtyButton(MaterialIcon::add, m_actions.plus, true, quantityCard);
        plus->setObjectName(QStringLiteral("pizza-qty-plus"));
        quantityRow->addWidget(minus);
        quantityRow->addWidget(quantity);
        quantityRow->addWidget(plus);
        quantityRow->addStretch(1);
        static_cast<QVBoxLayout*>(quantityCard->layout())->addLayout(quantityRow);
        layout->addWidget(quantityCard);
        // A product with no additions to offer gets no card at all, and the gap above it is
        // dropped too.
        if (!view.offeredAdditions.isEmpty()) {
            layout->addSpacing(12);
            auto* card = sectionCard(model, m_l10n.additionsTitle(), m_l10n.uiCombineExtrasEtapaFinal(), false, content);
            for (int i = 0; i < view.offeredAdditions.size(); ++i) {
                const auto& addition = view.offeredAdditions[i];
                // The line goes in front of every row but the first, so three additions get two
                // dividers and none at the edges.
                if (i > 0) {
                    auto* divider = new QFrame(card);
                    divider->setProperty("divider", true);
                    card->layout()->addWidget(divider);
                }
                auto* row = new QHBoxLayout;
                auto* label = new QLabel(addition.name + QLatin1Char(' ') + m_money.format(addition.price), card);
                label->setStyleSheet(QStringLiteral("QLabel { border: none; }"));
                row->addWidget(label, 1);
                const QString id = addition.id;
                // An addition that was never picked has no entry and counts as 0. That shows \"0\"
                // and disables the minus button below, so a count cannot be taken under zero from
                // here; with 1 the button is enabled.
                const int count = view.additions.value(id, 0);
                auto* less = wizardIconButton(MaterialIcon::remove, QStringLiteral("add-item-addition-minus-") + id, card);
                less->setEnabled(count >= 1);
                auto* countLabel = new QLabel(QString::number(count), card);
                countLabel->setObjectName(QStringLiteral("add-item-addition-count-") + id);
                countLabel->setStyleSheet(QStringLiteral("QLabel { border: none; }"));
                auto* more = wizardIconButton(MaterialIcon::add, QStringLiteral("add-item-addition-plus-") + id, card);
                connect(less, &QToolButton::clicked, this, [this, id] {
                    if (m_actions.additionMinus)
                        m_actions.additionMinus(id);
                });
                connect(more, &QToolButton::clicked, this, [this, id] {
                    if (m_actions.additionPlus)
                        m_actions.additionPlus(id);
                });
                row->addWidget(less);
                row->addWidget(countLabel);
                row->addWidget(more);
                static_cast<QVBoxLayout*>(card->layout())->addLayout(row);
            }
            layout->addWidget(card);
        }
        layout->addSpacing(12);
        auto* noteCard = sectionCard(model, m_l10n.uiObservacao(), m_l10n.uiUseTextoLivreAtalhosOrientarCozinha(), false, content);
        auto* field = new ObservationChipField(m_l10n, m_actions.removeQuickNote, noteCard);
        // Notes and text are filled in before textChanged is connected, so setting the stored text
        // is not reported back to the owner as if the user had typed it.
        field->setChosenNotes(view.chosenQuickNotes);
        field->setText(view.noteText);
        connect(field, &ObservationChipField::textChanged, this, [this](const QString& text) {
            if (m_actions.noteChanged)
                m_actions.noteChanged(text);
        });
        noteCard->layout()->addWidget(field);
        const QStringList& quickNotes = model.product().quickNotes;
        // The shortcuts come from the product itself, and heading and chips appear only if it has
        // some; the free-text field is there either way.
        if (!quickNotes.isEmpty()) {
            auto* label = new QLabel(m_l10n.uiAtalhosRapidos2(), noteCard);
            label->setStyleSheet(QStringLiteral("QLabel { border: none; color: %1; font-size: 12px; }").arg(theme::mutedText.name()));
            noteCard->layout()->addWidget(label);
            auto* flow = chipGroup(noteCard);
            for (int i = 0; i < quickNotes.size(); ++i) {
                const QString note = quickNotes[i];
                // Chips are named by position, as note texts make poor names. The lookup trims the
                // note, so chosenQuickNotes has to hold trimmed texts: \" well done \" is marked
                // if the list has \"well done\". The callback gets the note as the product stores
                // it, with its spaces.
                auto* chip = wizardChip(QStringLiteral("add-item-quick-note-%1").arg(i), note,
                                        view.chosenQuickNotes.contains(note.trimmed()), noteCard);
                connect(chip, &QPushButton::clicked, this, [this, note] {
                    if (m_actions.toggleQuickNote)
                        m_actions.toggleQuickNote(note);
                });
                flow->addWidget(chip);
            }
        }
        layout->addWidget(noteCard);
        break;
    }
    }
    return content;
}

// Call this after every change to the order or the step. The header and footer widgets are
// updated, but the body is thrown away and built anew, so widget state that is in neither the
// model nor the view, such as keyboard focus or a cursor position, is lost. Only the scroll
// position is carried over, and only within a step.
void PizzaWizard::refresh(const PizzaWizardModel& model, const PizzaWizardView& view)
{
    // The member is declared as a plain QLabel, but the constructor always puts an ElidedLabel
    // there, which makes this cast valid. The full text goes through setFullText so that the label
    // can shorten it.
    static_cast<ElidedLabel*>(m_name)->setFullText(model.product().name);
    // The number of steps is taken from the model and not fixed here. The second of three steps
    // has index 1 and gives \"2\" and \"3\".
    m_pill->setText(m_l10n.uiEtapa(QString::number(model.stepIndex() + 1), QString::number(model.steps().size())));
    m_total->setText(m_l10n.total() + QLatin1Char(' ') + m_money.format(model.total()));
    m_hint->setText(model.footerHint(m_l10n));
    const bool last = model.lastStep();
    // The click handler set up in the constructor reads this property to choose between confirm
    // and next, so it must be kept in step with the caption and icon set below.
    m_action->setProperty("last", last);
    // The object name changes with the role, so a lookup by name finds this button as pizza-next
    // on the earlier steps and as pizza-confirm on the last one.
    m_action->setObjectName(last ? QStringLiteral("pizza-confirm") : QStringLiteral("pizza-next"));
    m_action->setText(last ? m_l10n.uiAdicionarPizza() : m_l10n.uiProximo());
    m_action->setIcon(makeIcon(last ? MaterialIcon::localPizza : MaterialIcon::arrowForward, Qt::white, 20));
    // A button draws its icon on the leading side. Right-to-left direction puts the forward arrow
    // after the text, and the last step has to set the direction back, as the button is reused.
    if (!last)
        m_action->setLayoutDirection(Qt::RightToLeft);
    else
        m_action->setLayoutDirection(Qt::LeftToRight);
    // The user cannot go on or confirm until the model accepts the current step. This is the only
    // place that enables or disables the button.
    m_action->setEnabled(model.stepValid());

    // On the first call m_shownStep is empty, and an empty optional differs from any step, so that
    // call counts as a change and starts at the top.
    const bool stepChanged = m_shownStep != model.currentStep();
    // The position has to be read while the old body is still in place. A new step starts at 0,
    // while picking a chip further down the same step should not throw the user back to the top.
    const int scroll = stepChanged ? 0 : m_scroll->verticalScrollBar()->value();
    // Created without a parent, because setWidget below takes it over. Until then nothing else
    // owns it.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(0);
    auto* current = new QLabel(m_l10n.uiPassoAtual(), body);
    current->setProperty(textRole::property, textRole::caption);
    layout->addWidget(current);
    auto* stepTitle = new QLabel(PizzaWizardModel::stepLabel(model.currentStep(), m_l10n), body);
    stepTitle->setObjectName(QStringLiteral("pizza-step-title"));
    stepTitle->setStyleSheet(QStringLiteral("QLabel { font-size: 22px; font-weight: 700; }"));
    layout->addWidget(stepTitle);
    auto* meta = new QLabel(model.selectionMeta(m_l10n), body);
    meta->setObjectName(QStringLiteral("pizza-selection-meta"));
    meta->setWordWrap(true);
    // Two lines at most, as for the footer hint, so a long selection text cannot push the steps
    // and cards far down.
    meta->setMaximumHeight(meta->fontMetrics().lineSpacing() * 2 + 4);
    meta->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(theme::mutedText.name()));
    layout->addWidget(meta);
    layout->addSpacing(12);
    auto* steps = new QWidget(body);
    auto* stepsFlow = new FlowLayout(steps, 8);
    stepsFlow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < model.steps().size(); ++i) {
        const PizzaWizardStep step = model.steps()[i];
        auto* chip = new QLabel(steps);
        chip->setObjectName(QStringLiteral("pizza-step-chip-%1").arg(i));
        const QString label = QString::number(i + 1) + QStringLiteral(". ") + PizzaWizardModel::stepLabel(step, m_l10n);
        const QString iconFamily = DesktopFonts::iconFamily();
        // Sets one icon glyph in the icon font in front of text in the normal font, which a single
        // label can do only with rich text. That is why the step label is escaped before it is
        // joined on.
        const auto iconSpan = [&](MaterialIcon icon) {
            return QStringLiteral("<span style=\"font-family:'%1'; font-size:14px;\">%2</span> ").arg(iconFamily, glyph(icon));
        };
        // Steps before the current one get a check mark, the current one is filled with the
        // primary colour and has no icon, and later ones show their own icon in an outlined chip.
        // With index 1, chip 0 is done, chip 1 is current and the rest are still to come.
        if (i < model.stepIndex()) {
            chip->setText(iconSpan(MaterialIcon::check) + label.toHtmlEscaped());
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 14px; padding: 5px 12px; }")
                                    .arg(theme::badgeBackground.name(), theme::primary.name()));
        } else if (i == model.stepIndex()) {
            chip->setText(label.toHtmlEscaped());
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: 700; border-radius: 14px; padding: 5px 12px; }")
                                    .arg(theme::primary.name()));
        } else {
            chip->setText(iconSpan(wizardStepIcon(step)) + label.toHtmlEscaped());
            // The padding is one pixel smaller than in the other two styles to make up for the
            // border: 4 + 1 is 5 and 11 + 1 is 12, so all chips have the same outer size.
            chip->setStyleSheet(QStringLiteral("QLabel { background: white; color: %1; border: 1px solid %2; border-radius: 14px; padding: 4px 11px; }")
                                    .arg(theme::mutedText.name(), theme::outline.name()));
        }
        stepsFlow->addWidget(chip);
    }
    layout->addWidget(steps);
    layout->addSpacing(16);
    // The step's cards sit in a widget of their own, so the animation below can move and fade them
    // while the title and the step chips stay still.
    auto* content = stepContent(model, view, body);
    layout->addWidget(content);
    layout->addStretch(1);
    // takeWidget hands the old body to the caller, so it has to be deleted here. On the first call
    // it returns null, which delete accepts. The old step's widgets and their connections end at
    // this point.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(body);
    m_scroll->verticalScrollBar()->setValue(scroll);
    // Nothing moves on the first showing or on an update within the same step; only a real change
    // from one step to another is animated.
    if (stepChanged && m_shownStep) {
        // The new step slides in from the side it comes from while it fades in.
        auto* effect = new QGraphicsOpacityEffect(content);
        content->setGraphicsEffect(effect);
        // The shift is 8 percent of the panel width, signed by the order of the enum values. At a
        // width of 1000, going forward starts 80 pixels to the right and going back 80 pixels to
        // the left.
        const int shift = (m_shownStep && int(*m_shownStep) > int(model.currentStep()) ? -1 : 1) * width() * 8 / 100;
        // The two side margins are opposite, so the content moves without changing its width: with
        // a shift of 80 they go from 80 and -80 through 40 and -40 at t = 0.5 to 0 and 0. The last
        // function removes the effect, which also deletes it, so the finished step is painted
        // directly again.
        animations::run(content, 240, QEasingCurve::OutCubic, 0.0, 1.0, [content, effect, shift](double t) {
            effect->setOpacity(t);
            content->setContentsMargins(int(shift * (1 - t)), 0, int(-shift * (1 - t)), 0);
        }, [content] { content->setGraphicsEffect(nullptr); });
    }
    // Stored last, because the scroll position, the decision to animate and the direction above
    // all need the step shown before.
    m_shownStep = model.currentStep();
}

// Stands in for the wizard when the product cannot be ordered yet. It is static and needs no
// model, only the product's name, and the caller or the given parent owns the returned widget.
QWidget* PizzaWizard::notConfigured(const Product& product, const AppLocalizations& l10n, std::function<void()> back,
                                    QWidget* parent)
{
    auto* sheet = new QWidget(parent);
    sheet->setObjectName(QStringLiteral("pizza-not-configured"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(12, 10, 20, 20);
    auto* header = new QHBoxLayout;
    auto* backButton = wizardIconButton(MaterialIcon::arrowBack, QStringLiteral("pizza-back"), sheet);
    backButton->setToolTip(l10n.back());
    // There is no wizard object here, so the callback is moved into the handler and the sheet is
    // the connection's context: both go away with the sheet. An empty callback is skipped.
    QObject::connect(backButton, &QToolButton::clicked, sheet, [back = std::move(back)] {
        if (back)
            back();
    });
    header->addWidget(backButton);
    auto* name = new ElidedLabel(product.name, sheet);
    name->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: 700; }"));
    header->addWidget(name, 1);
    layout->addLayout(header);
    // One part of stretch above and two below place the message a little above the middle: of 300
    // spare pixels, 100 go above it and 200 below.
    layout->addStretch(1);
    auto* icon = new IconLabel(MaterialIcon::localPizza, 64, theme::secondary, sheet);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto* title = new QLabel(l10n.uiEsteProdutoPizzaAindaNaoFoiConfigurado(), sheet);
    title->setObjectName(QStringLiteral("pizza-not-configured-title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: 700; }"));
    layout->addWidget(title);
    auto* text = new QLabel(l10n.uiCadastreMenosTamanhoSaborNesteProdutoLiberarPedido(), sheet);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setProperty(textRole::property, textRole::caption);
    layout->addWidget(text);
    layout->addStretch(2);
    return sheet;
}

} // namespace mesavo::ui
