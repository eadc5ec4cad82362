#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QUrl>
#include <optional>

namespace mesavo::updates {

// A validated update manifest: only fromJson makes one, so every instance keeps the rules.
class DesktopUpdateManifest {
public:
    // Throws UpdateFormatError "Manifesto de atualizacao invalido." when a rule is broken.
    static DesktopUpdateManifest fromJson(const nlohmann::ordered_json& object);
    // The raw body of a response or of the cache: a JSON object that passes fromJson. Throws UpdateFormatError.
    static DesktopUpdateManifest fromBody(const QByteArray& body);

    // With its build suffix when the document has one (1.8.0+5).
    const QString& version() const { return m_version; }
    const QUrl& downloadUrl() const { return m_downloadUrl; }
    const QString& sha256() const { return m_sha256; }
    const QString& notes() const { return m_notes; }

private:
    DesktopUpdateManifest() = default;
    QString m_version;
    QUrl m_downloadUrl;
    QString m_sha256;
    QString m_notes;
};

// True for 64 lowercase hexadecimal digits.
bool isSha256Text(const QString& text);

// One check's outcome: the running version and the manifest it found, fresh or cached.
class DesktopUpdateCheckResult {
public:
    DesktopUpdateCheckResult(QString runningVersion, std::optional<DesktopUpdateManifest> manifest)
        : m_runningVersion(std::move(runningVersion)), m_manifest(std::move(manifest))
    {
    }
    const QString& runningVersion() const { return m_runningVersion; }
    const std::optional<DesktopUpdateManifest>& manifest() const { return m_manifest; }
    // A manifest whose version is strictly above the running one.
    bool hasUpdate() const;

private:
    QString m_runningVersion;
    std::optional<DesktopUpdateManifest> m_manifest;
};

} // namespace mesavo::updates
