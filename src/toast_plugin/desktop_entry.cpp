/*
 * Turns an application's identity, name, program path and optional icon into a desktop entry file.
 * The identity gives the file its name, and the other values are escaped before they are joined
 * into lines.
 */
#include "toast_plugin/desktop_entry.h"

#include <QDir>
#include <QSaveFile>

namespace mesavo::toast {

QString desktopEntryId(const QString& applicationId)
{
    QString id;
    id.reserve(applicationId.size());
    for (const QChar c : applicationId) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'.' || c == u'_' || c == u'-';
        id += plain ? c : QChar(u'_');
    }
    // Replacing the first dot is enough to avoid a hidden file or a parent folder: "../x" is
    // ".._x" after the loop and "_._x" here.
    if (id.startsWith(u'.'))
        id[0] = u'_';
    return id;
}

QString escapeDesktopValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default: out += c; break;
        }
    }
    // One escaped space keeps a reader from skipping the others as padding after the equals sign.
    if (out.startsWith(u' '))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString quoteExecArgument(const QString& path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // A percent sign starts a field code in Exec, so a literal one is doubled.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString DesktopEntry::text() const
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.5\n");
    text += QStringLiteral("Name=") + escapeDesktopValue(displayName) + u'\n';
    // Quoting must come before escaping, as a reader undoes them in reverse. A dollar sign becomes
    // \$ and then \\$ in the file.
    text += QStringLiteral("Exec=") + escapeDesktopValue(quoteExecArgument(executablePath)) + u'\n';
    if (iconPath)
        text += QStringLiteral("Icon=") + escapeDesktopValue(*iconPath) + u'\n';
    text += QStringLiteral("Terminal=false\nCategories=Office;\nStartupNotify=true\nX-GNOME-UsesNotifications=true\n");
    return text;
}

bool writeDesktopEntry(const QString& folder, const DesktopEntry& entry, QString* filePath, QString* error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1.").arg(folder);
        return false;
    }
    const QString path = QDir(folder).filePath(desktopEntryId(entry.applicationId) + QStringLiteral(".desktop"));
    QSaveFile file(path);
    // Without a successful commit an existing entry stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.text().toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (filePath)
        *filePath = path;
    return true;
}

} // namespace mesavo::toast
