#pragma once

// Stub releases for the update helper: ZIPs with a mesavo_off script that writes which version started, a
// placeholder data/app.so, and whatever a test adds to make the archive hostile.

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace mesavo::test {

struct StubEntry {
    QString name;
    QByteArray content;
    quint32 mode = S_IFREG | 0644;
};

inline void writeStubZip(const QString& path, const QList<StubEntry>& entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("cannot create the stub release");
    for (const StubEntry& entry : entries) {
        QuaZipFile out(&zip);
        QuaZipNewInfo info(entry.name);
        info.externalAttr = entry.mode << 16;
        if (!out.open(QIODevice::WriteOnly, info))
            throw std::runtime_error("cannot add a stub entry");
        out.write(entry.content);
        out.close();
    }
    zip.close();
}

// The entries of a release whose program writes "<version>" into the marker file when it starts.
inline QList<StubEntry> stubRelease(const QString& version, const QString& marker, bool executable = true)
{
    const QByteArray script = "#!/bin/sh\necho " + version.toUtf8() + " >> '" + marker.toUtf8() + "'\n";
    return {
        {QStringLiteral("mesavo_off"), script, quint32(S_IFREG | (executable ? 0755 : 0644))},
        {QStringLiteral("data/"), {}, S_IFDIR | 0755},
        {QStringLiteral("data/app.so"), "placeholder"},
        {QStringLiteral("data/version.txt"), version.toUtf8()},
    };
}

inline QString fileSha256(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

inline QByteArray readWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lays out an installed version in the folder, the way the helper leaves one.
inline void installStub(const QString& folder, const QString& version, const QString& marker)
{
    QDir().mkpath(folder + QStringLiteral("/data"));
    for (const StubEntry& entry : stubRelease(version, marker)) {
        if (entry.name.endsWith(QLatin1Char('/')))
            continue;
        QFile file(folder + QLatin1Char('/') + entry.name);
        file.open(QIODevice::WriteOnly);
        file.write(entry.content);
        file.close();
        if (entry.mode & S_IXUSR)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
}

} // namespace mesavo::test
