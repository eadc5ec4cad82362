/*
 * Combines removable chips for chosen notes with a free-text editor inside one frame, so both look
 * like a single input. The two parts are kept apart: text() and setText() deal with the editor
 * alone, and setChosenNotes() with the chips. A click on a chip does not remove it here but calls
 * onRemove, and the chip goes when setChosenNotes() is given a list without that note.
 */
#include "items/observation_chip_field.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mesavo::ui {

ObservationChipField::ObservationChipField(const AppLocalizations& l10n, std::function<void(const QString&)> onRemove,
                                           QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_onRemove(std::move(onRemove))
{
    setObjectName(QStringLiteral("add-item-observation"));
    // The rule is tied to the object name because a plain border rule would also apply to the
    // child widgets.
    setStyleSheet(QStringLiteral("#add-item-observation { border: 1px solid %1; border-radius: 10px; background: white; }")
                      .arg(theme::border.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    auto* label = new QLabel(l10n.uiObservacao(), this);
    label->setProperty(textRole::property, textRole::caption);
    layout->addWidget(label);
    m_chips = new QWidget(this);
    m_chipsLayout = new FlowLayout(m_chips, 6);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chips->hide();
    layout->addWidget(m_chips);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("add-item-note"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: transparent; font-size: 14px; }"));
    const int line = m_editor->fontMetrics().lineSpacing();
    // Room for two lines of text plus 12 pixels: a line spacing of 17 gives 46. Longer text
    // scrolls inside the editor.
    m_editor->setFixedHeight(line * 2 + 12);
    // Tab moves on to the next widget instead of inserting a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setPlaceholderText(l10n.uiTextoLivre());
    layout->addWidget(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT textChanged(m_editor->toPlainText()); });
}

void ObservationChipField::setChosenNotes(const QStringList& notes)
{
    // Leaves the chips alone when neither the notes nor their presence in the layout has changed,
    // so a refresh does not rebuild them needlessly.
    if (notes == m_notes && (m_chipsLayout->count() > 0) == !notes.isEmpty())
        return;
    m_notes = notes;
    // A layout item does not own its widget, so the chip and the item have to be deleted
    // separately.
    while (auto* item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < notes.size(); ++i) {
        const QString note = notes[i];
        auto* chip = new QPushButton(note, m_chips);
        chip->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 14));
        // Reversing the direction places the close icon to the right of the text.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setObjectName(QStringLiteral("add-item-note-chip-%1").arg(i));
        chip->setStyleSheet(QStringLiteral("QPushButton { min-height: 26px; border-radius: 13px; padding: 0 10px; border: none;"
                                           " background: rgba(222,122,86,0.18); font-size: 12px; font-weight: 500; }"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, note] {
            if (m_onRemove)
                m_onRemove(note);
        });
        m_chipsLayout->addWidget(chip);
    }
    m_chips->setVisible(!notes.isEmpty());
    m_editor->setPlaceholderText(notes.isEmpty() ? m_l10n.uiTextoLivre() : m_l10n.uiAdicionarTexto());
}

QString ObservationChipField::text() const
{
    return m_editor->toPlainText();
}

// Equal text is skipped because setPlainText() would reset the cursor and the undo history. It
// also ends the cycle when a textChanged handler passes the same text back.
void ObservationChipField::setText(const QString& text)
{
    if (m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
}

} // namespace mesavo::ui
