#pragma once

#include <QString>
#include <QStringList>

namespace mesavo {

// The note of a line: the chosen quick notes in their order, then the pieces of the typed text (split at
// "; ") that are not empty and do not repeat a chosen note in any letter case, joined with "; ".
QString buildFinalNote(const QStringList& chosenQuickNotes, const QString& typedText);

// Adds the trimmed note to the chosen ones, or removes it when it is there.
void toggleQuickNote(QStringList& chosenQuickNotes, const QString& note);

} // namespace mesavo
