/*
 * Reads the store's name, contact data and image paths from the preferences, writes them back
 * through a batch, and manages the image files. Replacing an image depends on the order of calls:
 * copyPickedImage() makes the file, addStoreProfileToBatch() records its path, and
 * deleteRemovedImage() comes last, with the old and new values, so a file is not deleted while the
 * stored key still names it.
 */
#include "settings/store_profile.h"

#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "state/store/app_folders.h"
#include "state/store/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <unistd.h>

namespace mesavo::settings {

namespace {

// Gives the trimmed path, or none for a missing or blank one, so callers have a single case to
// test.
std::optional<QString> nonBlank(const std::optional<QString>& path)
{
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    return path->trimmed();
}

} // namespace

QString shownStoreName(const PreferenceStore& store, const AppLocalizations& l10n)
{
    QString name;
    try {
        name = store.getString(QString::fromLatin1(kStoreNameKey)).value_or(QString()).trimmed();
    } catch (const std::exception&) {
        // A value of another type counts as missing.
    }
    return name.isEmpty() ? l10n.unnamedStoreName() : name;
}

StoreProfile loadStoreProfile(const PreferenceStore& store, const AppLocalizations* l10n)
{
    StoreProfile profile;
    const auto name = store.getString(QString::fromLatin1(kStoreNameKey));
    // The form opens on the name the sidebar shows, never on another default.
    const bool named = name && !name->trimmed().isEmpty();
    // A stored name is kept as typed, outer spaces included. A blank or missing one becomes the
    // shown name when l10n is given; without it, blank text stays as stored and a missing name
    // becomes empty.
    profile.name = named ? *name : (l10n ? shownStoreName(store, *l10n) : name.value_or(QString()));
    profile.phone = store.getString(QString::fromLatin1(kStorePhoneKey)).value_or(QString());
    profile.address = store.getString(QString::fromLatin1(kStoreAddressKey)).value_or(QString());
    profile.logoPath = store.getString(QString::fromLatin1(kStoreLogoKey));
    profile.coverPath = store.getString(QString::fromLatin1(kStoreCoverKey));
    return profile;
}

void addStoreProfileToBatch(PreferenceBatch& batch, const StoreProfile& profile, bool defaultName)
{
    const QString name = profile.name.trimmed();
    batch.setString(QString::fromLatin1(kStoreNameKey), name.isEmpty() && defaultName ? QStringLiteral("MESAVO") : name);
    batch.setString(QString::fromLatin1(kStorePhoneKey), profile.phone.trimmed());
    batch.setString(QString::fromLatin1(kStoreAddressKey), profile.address.trimmed());
    const auto image = [&batch](const char* key, const std::optional<QString>& path) {
        // A blank path removes the key instead of storing an empty text, so no image has one form
        // in the store.
        if (const auto kept = nonBlank(path))
            batch.setString(QString::fromLatin1(key), *path);
        else
            batch.remove(QString::fromLatin1(key));
    };
    image(kStoreLogoKey, profile.logoPath);
    image(kStoreCoverKey, profile.coverPath);
}

QString pickedImageDestination(const QString& folder, const QString& prefix, const QString& pickedPath, qint64 epochMs)
{
    const QString fileName = QFileInfo(pickedPath).fileName();
    const auto dot = fileName.lastIndexOf(u'.');
    // The point must not come first: "photo.PNG" gives ".PNG", while "photo" and ".png" both give
    // ".jpg". The last point counts, so "a.b.png" gives ".png".
    const QString extension = dot > 0 ? fileName.mid(dot) : QStringLiteral(".jpg");
    return QDir(folder).filePath(prefix + QString::number(epochMs) + extension);
}

QString copyPickedImage(const QString& pickedPath, bool cover)
{
    QFileInfo picked(pickedPath);
    // Logos have no limit, and a cover of exactly 1500000 bytes passes. A file that does not exist
    // has size 0 here and is caught by the copy below.
    if (cover && picked.size() > kCoverMaxBytes)
        throw std::runtime_error("Bad state: Escolha uma imagem de capa de até 1,5 MB.");
    const QString folder = applicationDocumentsFolder();
    QDir().mkpath(folder);
    const QString destination = pickedImageDestination(folder, cover ? QStringLiteral("loja_cover_") : QStringLiteral("loja_logo_"),
                                                       pickedPath, Clock::currentEpochMilliseconds());
    // QFile::copy does not overwrite, so a destination that already exists also ends in the
    // exception.
    if (!QFile::copy(pickedPath, destination))
        throw std::runtime_error(QStringLiteral("não foi possível copiar %1").arg(picked.fileName()).toStdString());
    QFile copy(destination);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.flush();
        // Written through to the disk before the path is kept.
        ::fdatasync(copy.handle());
        copy.close();
    }
    return destination;
}

void deleteRemovedImage(const std::optional<QString>& storedBefore, bool removed, const std::optional<QString>& storedNow)
{
    const auto before = nonBlank(storedBefore);
    // The paths are compared trimmed. With no new path they differ and the old file may go; when
    // both name the same file it stays, because the key still uses it.
    if (!removed || !before || nonBlank(storedNow) == before)
        return;
    // Paths may come from a restored backup: only the program's own asset files are deleted.
    if (isAppAssetFile(*before))
        QFile::remove(*before);
}

} // namespace mesavo::settings
