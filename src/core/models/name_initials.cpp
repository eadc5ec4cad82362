/*
 * Splits a name at white space and takes whole grapheme clusters from its first word, or one each
 * from the first and the last.
 */
#include "models/name_initials.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace mesavo {

namespace {

// The first `count` grapheme clusters of the word.
QString leadingCharacters(const QString& word, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Past the end the finder gives -1, so a word shorter than `count` is returned whole.
        if (next < 0)
            break;
        end = next;
    }
    return word.left(end);
}

} // namespace

QString nameInitials(const QString& name, int letters)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty() || letters < 1)
        return QString();
    if (words.size() == 1 || letters == 1)
        return leadingCharacters(words.first(), letters).toUpper();
    // Middle words never count, even when `letters` is above 2: "one two three" gives "OT".
    return (leadingCharacters(words.first(), 1) + leadingCharacters(words.last(), 1)).toUpper();
}

} // namespace mesavo
