/*
 * Reads version texts into lists of numbers and compares them group by group, so that 1.10.0 ranks
 * above 1.9.9, which a text comparison would get wrong.
 */
#include "updates/update_version.h"

#include "app_info/app_version.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace mesavo::updates {

UpdateVersion UpdateVersion::parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+(?:\\.\\d+){1,3}$"));
    // The build suffix goes before validation: "1.8.0+5" is read as 1, 8, 0.
    const QString kept = text.trimmed().section(QLatin1Char('+'), 0, 0);
    UpdateVersion version;
    // \d would also take other scripts' digits; the groups are ASCII only.
    for (const QChar c : kept)
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return version;
    if (!pattern.match(kept).hasMatch())
        return version;
    for (const QString& group : kept.split(QLatin1Char('.'))) {
        bool ok = false;
        const quint64 value = group.toULongLong(&ok);
        // A group too large for 64 bits makes the whole text invalid; a fresh object is returned
        // because this one may already hold earlier groups.
        if (!ok)
            return UpdateVersion{};
        version.m_parts << value;
    }
    version.m_valid = true;
    return version;
}

int UpdateVersion::compareTo(const UpdateVersion& other) const
{
    const qsizetype n = std::max(m_parts.size(), other.m_parts.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The shorter list is padded with zeros: 1.7 against 1.7.1 compares 0 with 1 in the third
        // place and gives -1.
        const quint64 mine = i < m_parts.size() ? m_parts[i] : 0;
        const quint64 theirs = i < other.m_parts.size() ? other.m_parts[i] : 0;
        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }
    return 0;
}

QString runningVersion()
{
    QString version = QCoreApplication::applicationVersion();
    // Without a version set on the application object, the built-in product version answers.
    if (version.trimmed().isEmpty())
        version = QString::fromLatin1(app_info::kProductVersion);
    return version.section(QLatin1Char('+'), 0, 0).trimmed();
}

} // namespace mesavo::updates
