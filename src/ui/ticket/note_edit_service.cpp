/*
 * Edits the note of one order line through a model that holds the chosen quick notes and the typed
 * text. Each press or keystroke changes the model first and then calls rebuild(), which redraws
 * the chosen chips, the placeholder and the checked quick notes from it. The widgets therefore
 * follow the model and do not decide the result. On Save, open() asks the model for the final note
 * and puts it into its own copy of the line.
 */
#include "ticket/note_edit_service.h"

#include "kit/bottom_sheet.h"
#include "ticket/editor_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "ticket/editor_title_block.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

// The model splits the work between chips and field: it is seeded with the product and the line's
// present note, and the field below is filled with its typed text alone.
NoteEditor::NoteEditor(const AppLocalizations& l10n, const Product& product, const GenericOrderItem& line, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_model(product, line.note)
{
    setObjectName(QStringLiteral("note-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 18);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(new IconLabel(MaterialIcon::editNote, 22, theme::primary, this));
    header->addLayout(editorTitleBlock(l10n.note(), product.name, this), 1);
    column->addLayout(header);

    // Without quick notes both the hint and the shortcut section are left out; m_quickChips then
    // stays empty and the loop over it in rebuild() does nothing.
    const bool hasQuick = !product.quickNotes.isEmpty();
    if (hasQuick) {
        auto* info = new QLabel(l10n.uiToqueAtalhosAdicionarToqueRemoverOuEscrevaLivremente(), this);
        info->setObjectName(QStringLiteral("note-editor-info"));
        info->setWordWrap(true);
        info->setStyleSheet(QStringLiteral("background: #FFF4EF; color: #8B3921; border-radius: 8px; padding: 8px 10px;"
                                           " font-size: 12px;"));
        column->addWidget(info);
    }

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("note-editor-box"));
    // The selector names this frame, so the border and background do not spread to the label,
    // chips and field inside it.
    box->setStyleSheet(QStringLiteral("#note-editor-box { border: 1px solid %1; border-radius: 10px; background: white; }")
                           .arg(theme::border.name()));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 8, 12, 8);
    boxColumn->setSpacing(6);
    auto* caption = new QLabel(l10n.uiNotaItem(), box);
    caption->setProperty(textRole::property, textRole::caption);
    boxColumn->addWidget(caption);
    m_chosenBox = new QWidget(box);
    m_chosenLayout = new FlowLayout(m_chosenBox, 6);
    m_chosenLayout->setContentsMargins(0, 0, 0, 0);
    boxColumn->addWidget(m_chosenBox);
    m_field = new QPlainTextEdit(box);
    m_field->setObjectName(QStringLiteral("note-editor-field"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: transparent; font-size: 14px; }"));
    // Room for two lines of text plus 12 pixels: a line spacing of 17 gives 17 * 2 + 12 = 46.
    // Longer notes scroll inside the field.
    m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() * 2 + 12);
    // Tab moves on to the next control instead of putting a tab character into the note.
    m_field->setTabChangesFocus(true);
    // Filled before textChanged is connected, so the handler does not run for it; the rebuild()
    // that ends the constructor does the first drawing.
    m_field->setPlainText(m_model.typedText());
    boxColumn->addWidget(m_field);
    column->addWidget(box);
    // rebuild() changes the placeholder but not the field's text, so this handler does not trigger
    // itself and the cursor stays where the user is typing.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_model.setTypedText(m_field->toPlainText());
        rebuild();
    });

    if (hasQuick) {
        auto* heading = new QLabel(l10n.uiAtalhosRapidos2(), this);
        heading->setProperty(textRole::property, textRole::caption);
        column->addWidget(heading);
        auto* quick = new QWidget(this);
        auto* quickLayout = new FlowLayout(quick, 8);
        quickLayout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < product.quickNotes.size(); ++i) {
            const QString text = product.quickNotes[i];
            auto* chip = new QPushButton(text, quick);
            chip->setObjectName(QStringLiteral("note-editor-quick-%1").arg(i));
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral(
                "QPushButton { min-height: 30px; border-radius: 15px; padding: 0 12px; border: 1px solid #DDE2E4;"
                " background: white; font-size: 13px; }"
                "QPushButton:checked { background: rgba(185,76,45,0.12); border-color: #B94C2D; color: #B94C2D;"
                " font-weight: 600; }"));
            // The text is captured by value because the handler outlives the loop. A checkable
            // button flips itself on a press, and rebuild() then sets it to what the model says.
            // setChecked() does not emit clicked, so this causes no second toggle.
            connect(chip, &QPushButton::clicked, this, [this, text] {
                m_model.toggle(text);
                rebuild();
            });
            quickLayout->addWidget(chip);
            m_quickChips.append(chip);
        }
        column->addWidget(quick);
    }

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #DDE2E4;"));
    column->addWidget(divider);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(l10n.cancel(), this);
    cancel->setObjectName(QStringLiteral("note-editor-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* save = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18), l10n.save(), this);
    save->setObjectName(QStringLiteral("note-editor-save"));
    save->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &NoteEditor::cancelled);
    connect(save, &QPushButton::clicked, this, &NoteEditor::saved);
    rebuild();
}

void NoteEditor::rebuild()
{
    // takeAt() gives up the layout item without deleting its widget, so both are deleted. This
    // happens at once, which is why rebuild() must not run directly inside the press of a chosen
    // chip.
    while (auto* item = m_chosenLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList chosen = m_model.chosen();
    for (int i = 0; i < chosen.size(); ++i) {
        const QString note = chosen[i];
        auto* chip = new QPushButton(note, m_chosenBox);
        chip->setObjectName(QStringLiteral("note-editor-chosen-%1").arg(i));
        chip->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 14));
        // Right-to-left direction puts the closing icon after the text instead of before it.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { min-height: 26px; border-radius: 13px; padding: 0 10px; border: none;"
                                           " background: rgba(222,122,86,0.18); font-size: 12px; font-weight: 500; }"));
        // Queued: the chip goes with the rebuild its own press causes.
        connect(chip, &QPushButton::clicked, this, [this, note] {
            // The inner handler holds its own copy of the note, since the chip is gone once
            // rebuild() has run. With the editor as context, the queued call is dropped if the
            // editor is destroyed first.
            QMetaObject::invokeMethod(this, [this, note] {
                m_model.removeChosen(note);
                rebuild();
            }, Qt::QueuedConnection);
        });
        m_chosenLayout->addWidget(chip);
    }
    // With nothing chosen the row is hidden, so the box keeps no gap for it above the field.
    m_chosenBox->setVisible(!chosen.isEmpty());
    m_field->setPlaceholderText(chosen.isEmpty() ? m_l10n.orderNoteHintEmpty() : m_l10n.uiAdicionarTexto());
    // Quick chips are matched by their text, so a note removed through its chosen chip also
    // switches off its shortcut here.
    for (auto* chip : m_quickChips)
        chip->setChecked(m_model.isChosen(chip->text()));
}

QCoro::Task<std::optional<GenericOrderItem>> NoteEditService::open(QWidget* parent, const AppLocalizations& l10n,
                                                                   Product product, GenericOrderItem line)
{
    auto* editor = new NoteEditor(l10n, product, line);
    QPointer<BottomSheet> sheet = editorSheet(editor, parent, QStringLiteral("note-editor-sheet"));
    // Shared with the save handler, so the note can still be read after the sheet and its editor
    // are gone.
    auto note = std::make_shared<std::optional<QString>>();
    QObject::connect(editor, &NoteEditor::saved, sheet.data(), [s = sheet.data(), editor, note] {
        *note = editor->model().finalNote();
        // The note is taken from the model before accept() ends the wait, because the coroutine
        // reads it as soon as it resumes.
        s->accept();
    });
    QObject::connect(editor, &NoteEditor::cancelled, sheet.data(), &QDialog::reject);
    auto running = runEditorSheet(sheet, editor->field());
    const bool accepted = co_await std::move(running);
    if (!accepted)
        co_return std::nullopt;
    // The line was passed by value: the note is replaced in this copy, its other fields are kept,
    // and the caller has to put the result into the order.
    line.note = *note;
    co_return line;
}

} // namespace mesavo::ui
