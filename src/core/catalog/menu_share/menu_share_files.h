#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace mesavo::catalog {

// The shared menu's files: one private folder (0700) per run, made on first use, each file created new
// ("cardapio_<ms>.pdf", "cardapio_<ms>_<n>.png"; a taken name takes the next millisecond). The files stay until
// the program ends, since a viewer opened on them still reads them.
class MenuShareFiles {
public:
    explicit MenuShareFiles(QString parentFolder = QString());
    // The program's one folder.
    static std::shared_ptr<MenuShareFiles> forProgram();

    // Throws ShareError when the folder or the file cannot be written. suffix: ".pdf" or "_<n>.png".
    QString write(const QByteArray& bytes, const QString& suffix);
    QString folder() const;

private:
    QString m_parent;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace mesavo::catalog
