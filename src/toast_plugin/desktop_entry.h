#pragma once

#include <QString>
#include <optional>

namespace mesavo::toast {

// The application identity as a desktop entry id: letters, digits, '.', '_' and '-' kept, anything else
// (slashes included) an underscore, and no leading dot, so the id is always a plain file name.
QString desktopEntryId(const QString& applicationId);

// A value escaped for a desktop entry line: backslash, line breaks and tabs written as escapes.
QString escapeDesktopValue(const QString& value);
// A program path as one quoted Exec argument.
QString quoteExecArgument(const QString& path);

struct DesktopEntry {
    QString applicationId;
    QString displayName;
    QString executablePath;
    std::optional<QString> iconPath;
    QString text() const;
};

// Writes <folder>/<desktopEntryId(id)>.desktop atomically (temporary file, then rename); creates the folder.
// Returns false with a reason when it cannot.
bool writeDesktopEntry(const QString& folder, const DesktopEntry& entry, QString* filePath, QString* error);

} // namespace mesavo::toast
