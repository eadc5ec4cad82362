/*
 * Merges the quick notes picked for a line with its typed text, and toggles single quick notes.
 */
#include "items/line_note.h"

#include <QSet>

namespace mesavo {

QString buildFinalNote(const QStringList& chosenQuickNotes, const QString& typedText)
{
    QSet<QString> chosen;
    for (const auto& note : chosenQuickNotes)
        chosen.insert(note.toLower());
    QStringList parts = chosenQuickNotes;
    for (const auto& piece : typedText.split(QStringLiteral("; "))) {
        const QString trimmed = piece.trimmed();
        // Only chosen notes are in the set: "Sem gelo" drops a typed "sem gelo", but a typed piece
        // repeated twice stays twice.
        if (!trimmed.isEmpty() && !chosen.contains(trimmed.toLower()))
            parts.append(trimmed);
    }
    return parts.join(QStringLiteral("; "));
}

void toggleQuickNote(QStringList& chosenQuickNotes, const QString& note)
{
    const QString trimmed = note.trimmed();
    if (!chosenQuickNotes.removeOne(trimmed))
        chosenQuickNotes.append(trimmed);
}

} // namespace mesavo
