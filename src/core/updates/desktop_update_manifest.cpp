/*
 * Turns the update server's JSON into a checked manifest and compares it with the running version.
 * fromBody() parses and passes the result to fromJson(), which reads the members as text and then
 * validates them together. Syntax errors and bad members end in the same UpdateFormatError.
 */
#include "updates/desktop_update_manifest.h"

#include "updates/update_errors.h"
#include "updates/update_version.h"

#include <QRegularExpression>

namespace mesavo::updates {

namespace {

using Json = nlohmann::ordered_json;

// Any value as text, the way a loosely typed document is read: numbers and flags by their JSON form.
QString manifestMemberText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    // Missing and null both read as empty text, which fails validation for the required members
    // but is accepted for the notes.
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // The number 2 becomes "2" and true becomes "true".
    return QString::fromStdString(it->dump());
}

[[noreturn]] void invalidManifest()
{
    throw UpdateFormatError(QStringLiteral("Manifesto de atualizacao invalido."));
}

} // namespace

bool isSha256Text(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return pattern.match(text).hasMatch();
}

DesktopUpdateManifest DesktopUpdateManifest::fromJson(const Json& object)
{
    if (!object.is_object())
        invalidManifest();
    DesktopUpdateManifest manifest;
    manifest.m_version = manifestMemberText(object, "version").trimmed();
    // Strict mode makes a malformed address invalid instead of repairing it.
    manifest.m_downloadUrl = QUrl(manifestMemberText(object, "downloadUrl"), QUrl::StrictMode);
    // Lowercased because the downloaded file's digest is later compared as exact lowercase text.
    manifest.m_sha256 = manifestMemberText(object, "sha256").trimmed().toLower();
    manifest.m_notes = manifestMemberText(object, "notes").trimmed();
    const QUrl& url = manifest.m_downloadUrl;
    if (!UpdateVersion::parse(manifest.m_version).isValid() || !url.isValid() || url.isRelative()
        || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !isSha256Text(manifest.m_sha256))
        invalidManifest();
    return manifest;
}

DesktopUpdateManifest DesktopUpdateManifest::fromBody(const QByteArray& body)
{
    Json json;
    try {
        json = Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::exception&) {
        invalidManifest();
    }
    return fromJson(json);
}

bool DesktopUpdateCheckResult::hasUpdate() const
{
    if (!m_manifest)
        return false;
    // Only a higher version counts; an equal one compares as 0 and is no update.
    return UpdateVersion::parse(m_manifest->version()).compareTo(UpdateVersion::parse(m_runningVersion)) > 0;
}

} // namespace mesavo::updates
