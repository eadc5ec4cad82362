/*
 * Lets the user type or tap a weight and hands it back through a coroutine. Typed text and quick
 * weights both end in accept(), which stores the kilograms and has refresh() redraw the label and
 * the Save button. refresh() also reads m_refusal, so that must be set or cleared before accept()
 * is called. Save emits the stored number without reading the field again, and open() keeps it in
 * a shared optional while the sheet closes.
 */
#include "ticket/item_weight_editor.h"

#include "items/weight_text.h"
#include "kit/bottom_sheet.h"
#include "ticket/editor_sheet.h"
#include "kit/chip.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "l10n/app_localizations.h"
#include "models/kilogram_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

ItemWeightEditor::ItemWeightEditor(const AppLocalizations& l10n, const QString& productName, double currentKg, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_current(currentKg), m_field(new QLineEdit(this)), m_currentLabel(new QLabel(this)),
      m_save(new QPushButton(l10n.save(), this))
{
    setObjectName(QStringLiteral("weight-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 20);
    column->setSpacing(12);
    auto* title = new QLabel(l10n.uiEditarPeso(), this);
    title->setProperty(textRole::property, textRole::title);
    column->addWidget(title);
    auto* name = new QLabel(productName, this);
    name->setObjectName(QStringLiteral("weight-editor-product"));
    name->setStyleSheet(QStringLiteral("color: #747B87;"));
    column->addWidget(name);

    auto* caption = new QLabel(l10n.uiPesoKg(), this);
    caption->setProperty(textRole::property, textRole::caption);
    column->addWidget(caption);
    m_field->setObjectName(QStringLiteral("weight-editor-field"));
    m_field->setPlaceholderText(l10n.uiEx0750());
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setText(weight_text::write(currentKg));
    column->addWidget(m_field);
    // textEdited fires for the user's own edits and not for setText(), so neither the first fill
    // above nor a quick weight's text runs this handler.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // 0, "abc" or a slip such as 999999 is no weight: saving waits, and the sheet says why.
        const auto kg = weight_text::read(text);
        if (!kg)
            m_refusal = m_l10n.uiInformePesoValidoKg();
        else if (*kg > weight_text::maxLineKilograms)
            m_refusal = m_l10n.weightAboveMaximum(kilogramLabel(weight_text::maxLineKilograms, m_l10n));
        else
            m_refusal.clear();
        // A refused text stores 0, which disables Save: typing 999999 sets the refusal, passes 0.0
        // here, and no weight accepted earlier can be saved beneath that text.
        accept(m_refusal.isEmpty() ? *kg : 0.0);
    });

    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    for (const double kg : {0.25, 0.5, 1.0}) {
        // The number is written as text once and read back on the press, so the name, the field
        // and the stored weight all come from the same string.
        const QString text = weight_text::write(kg);
        auto* chip = new Chip(l10n.uiPesoKgValue(text), std::nullopt, this);
        chip->setObjectName(QStringLiteral("weight-editor-chip-%1").arg(text));
        connect(chip, &QPushButton::clicked, this, [this, text] {
            if (const auto value = weight_text::read(text)) {
                // setText() below does not reach the typing handler, so an old refusal is cleared
                // and the weight accepted here by hand.
                m_refusal.clear();
                accept(*value);
            }
            m_field->setText(text);
            m_field->setCursorPosition(int(text.size()));
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);

    m_currentLabel->setObjectName(QStringLiteral("weight-editor-current"));
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(15);
    mono.setBold(true);
    m_currentLabel->setFont(mono);
    column->addWidget(m_currentLabel);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancel = new QPushButton(l10n.cancel(), this);
    cancel->setObjectName(QStringLiteral("weight-editor-cancel"));
    cancel->setProperty(variant::property, variant::outlined);
    m_save->setObjectName(QStringLiteral("weight-editor-save"));
    m_save->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &ItemWeightEditor::cancelled);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The same condition that enables the button in refresh(), so a weight of 0 is not
        // emitted.
        if (m_current > 0)
            Q_EMIT saved(m_current);
    });
    refresh();
}

void ItemWeightEditor::accept(double kilograms)
{
    m_current = kilograms;
    refresh();
}

void ItemWeightEditor::refresh()
{
    // One label serves both purposes: the weight Save would return, or the reason in red why the
    // typed text gives none.
    m_currentLabel->setText(m_refusal.isEmpty()
                                ? m_l10n.uiPesoAtualCurrentWeightToStringAsFixed3ReplaceAll(weight_text::write(m_current))
                                : m_refusal);
    m_currentLabel->setStyleSheet(m_refusal.isEmpty() ? QString() : QStringLiteral("color: #D32F2F;"));
    // A sheet opened with a current weight of 0 starts with Save disabled until a weight is typed
    // or tapped.
    m_save->setEnabled(m_current > 0);
}

QCoro::Task<std::optional<double>> ItemWeightEditorService::open(QWidget* parent, const AppLocalizations& l10n,
                                                                 QString productName, double currentKg)
{
    auto* editor = new ItemWeightEditor(l10n, productName, currentKg);
    QPointer<BottomSheet> sheet = editorSheet(editor, parent, QStringLiteral("weight-editor-sheet"));
    // Shared by the handler and this coroutine, so the number outlives the editor and the sheet,
    // which is deleted on closing.
    auto answer = std::make_shared<std::optional<double>>();
    QObject::connect(editor, &ItemWeightEditor::saved, sheet.data(), [s = sheet.data(), answer](double kg) {
        *answer = kg;
        // The answer is stored first, because accept() finishes the dialog this coroutine waits
        // for, and the answer is read after that.
        s->accept();
    });
    QObject::connect(editor, &ItemWeightEditor::cancelled, sheet.data(), &QDialog::reject);
    auto running = runEditorSheet(sheet, editor->field());
    const bool accepted = co_await std::move(running);
    if (!accepted)
        co_return std::nullopt;
    // An accepted sheet has passed through the saved handler, so the answer is filled here.
    co_return *answer;
}

} // namespace mesavo::ui
