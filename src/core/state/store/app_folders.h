#pragma once

#include <QString>

namespace mesavo {

// The folder where the program keeps the user's pictures (catalog photos, the store logo and cover) and the
// restored backup pictures: the application-data folder, which also holds the preference store and the PIN
// file, so only the named files in it count as the program's assets.
QString applicationDocumentsFolder();
// Overrides the folder (tests, a second data folder); an empty text puts the default back.
void setApplicationDocumentsFolder(const QString& folder);

inline constexpr const char* kRestoredBackupAssetsFolder = "restored_backup_assets";

// True only for a regular file whose canonical path (symlinks resolved) lies directly in that folder under
// "produto_cardapio_", "loja_logo_" or "loja_cover_", or anywhere inside its "restored_backup_assets" folder.
bool isAppAssetFile(const QString& path);

} // namespace mesavo
