#include "shell/desktop_identity.h"

#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"

#include <QRandomGenerator>

namespace mesavo::ui {

namespace {
const QString kInstallIdKey = QStringLiteral("mesavo_desktop_install_id_v1");
}

QString getOrCreateDesktopInstallId(PreferenceStore& store)
{
    const QString stored = store.getString(kInstallIdKey).value_or(QString()).trimmed();
    if (!stored.isEmpty())
        return stored;
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString id = QStringLiteral("desktop_") + QString::fromLatin1(bytes.toHex());
    store.setString(kInstallIdKey, id);
    return id;
}

QString desktopStoreName(const PreferenceStore& store)
{
    QString name;
    try {
        name = store.getString(prefkeys::storeName).value_or(QString()).trimmed();
    } catch (const std::exception&) {
        // A value of another type counts as missing.
    }
    return name.isEmpty() ? QStringLiteral("Loja Mesavo") : name;
}

} // namespace mesavo::ui
