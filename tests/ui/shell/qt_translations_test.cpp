#include "shell/qt_translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mesavo::ui::test {
namespace {

// What Qt's own file dialog shows: its cancel button and its file-name label.
struct FileDialogTexts {
    QString cancel;
    QString fileName;
};

FileDialogTexts fileDialogTexts()
{
    QFileDialog dialog(nullptr, QStringLiteral("Selecionar backup Mesavo"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    return {buttons && buttons->button(QDialogButtonBox::Cancel) ? buttons->button(QDialogButtonBox::Cancel)->text() : QString(),
            label ? label->text() : QString()};
}

TEST(QtTranslations, EachLanguageTriesItsOwnFilesFirst)
{
    EXPECT_EQ(QtTranslations::candidates(QStringLiteral("pt_BR")), (QStringList{"qtbase_pt_BR", "qtbase_pt"}));
    EXPECT_EQ(QtTranslations::candidates(QStringLiteral("pt")),
              (QStringList{"qtbase_pt_PT", "qt_pt_PT", "qtbase_pt_BR", "qtbase_pt"}));
    EXPECT_EQ(QtTranslations::candidates(QStringLiteral("fr")), (QStringList{"qtbase_fr"}));
}

// Installed by the system's Qt translations package (scripts/bootstrap.sh installs it).
TEST(QtTranslations, FileDialogsSpeakTheChosenLanguageAndFollowASwitch)
{
    auto& translations = QtTranslations::instance();
    translations.clear(); // a screen tested before in this process may have chosen a language
    const auto restore = qScopeGuard([&] { translations.clear(); });
    const FileDialogTexts english = fileDialogTexts();
    ASSERT_EQ(english.cancel, QStringLiteral("Cancel"));

    ASSERT_TRUE(translations.apply(QStringLiteral("pt_BR"))) << "Qt's translations are not installed";
    EXPECT_TRUE(translations.loadedFile().endsWith(QStringLiteral("qtbase_pt_BR.qm"))) << translations.loadedFile().toStdString();
    const FileDialogTexts portuguese = fileDialogTexts();
    EXPECT_EQ(portuguese.cancel, QStringLiteral("Cancelar"));
    EXPECT_FALSE(portuguese.fileName.isEmpty());
    EXPECT_NE(portuguese.fileName, english.fileName);

    // A switch replaces the language; it does not stack on the one before.
    ASSERT_TRUE(translations.apply(QStringLiteral("fr")));
    EXPECT_EQ(fileDialogTexts().cancel, QStringLiteral("Annuler"));
    ASSERT_TRUE(translations.apply(QStringLiteral("en")) || translations.loadedFile().isEmpty());
    EXPECT_EQ(fileDialogTexts().cancel, QStringLiteral("Cancel"));

    // Where no file of the language is, Qt's English stays.
    QTemporaryDir empty;
    EXPECT_FALSE(translations.apply(QStringLiteral("es"), empty.path()));
    EXPECT_TRUE(translations.loadedFile().isEmpty());
    EXPECT_EQ(fileDialogTexts().cancel, QStringLiteral("Cancel"));
}

} // namespace
} // namespace mesavo::ui::test
