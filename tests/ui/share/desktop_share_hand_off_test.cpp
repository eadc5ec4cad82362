/*
 * Tests handing exported files and chat texts over to the desktop. The fixture replaces the file
 * opener, the path chooser and the question about replacing a file with recorded answers, so a
 * save runs from request to written file without a dialog. A save asks for a place, asks again if
 * the file exists, writes and then opens the result; the tests stop it at each of these points.
 * The last test uses the real Qt dialog instead of the fake chooser.
 */
#include "share/desktop_share_hand_off.h"

#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace mesavo::ui {
namespace {

// A file that cannot be opened gives empty bytes, so comparing with the expected content also
// proves that the file exists, as long as that content is not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The answers are plain members that the callbacks read when they are called, so a test can change
// them between two saves. The lists record what was asked and opened.
class ShareHandOffTest : public ::testing::Test {
protected:
    mesavo::test::TempDataDir dir;
    DesktopShareHandOff handOff;
    QList<QUrl> opened;
    bool openerAnswer = true;
    std::optional<QString> chosenPath;
    QList<DesktopShareHandOff::SaveDialogSpec> asked;
    QList<QStringList> replaceAsked;
    bool replaceAnswer = false;

    void SetUp() override
    {
        // The URL is recorded before the answer is given, so a refused opening appears in the list
        // as well.
        handOff.setOpener([this](const QUrl& url) {
            opened.append(url);
            return openerAnswer;
        });
        handOff.setPathChooser([this](DesktopShareHandOff::SaveDialogSpec spec) -> QCoro::Task<std::optional<QString>> {
            asked.append(spec);
            // A copy: QCoro's co_return of a member that converts moves from it, and the test reads it after.
            std::optional<QString> answer = chosenPath;
            co_return answer;
        });
        handOff.setReplaceConfirm([this](QStringList existing) -> QCoro::Task<bool> {
            replaceAsked.append(existing);
            co_return replaceAnswer;
        });
    }
    // A request with one PDF, whose name is also the subject, and which is to be opened after
    // saving.
    ShareSaveRequest pdf(const QString& name, QByteArray bytes)
    {
        ShareSaveRequest r;
        r.files = {SharedFile{name, QStringLiteral("application/pdf"), std::move(bytes)}};
        r.subject = name;
        r.openAfterSave = true;
        return r;
    }
};

TEST_F(ShareHandOffTest, SavesWhereTheUserPicksAndOpensIt)
{
    chosenPath = dir.filePath(QStringLiteral("escolhido.pdf"));
    const auto result = mesavo::test::waitOrThrow(handOff.saveFiles(pdf(QStringLiteral("relatorio_1.pdf"), "%PDF-1.4")));
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.paths, QStringList{*chosenPath});
    EXPECT_EQ(readAll(*chosenPath), QByteArray("%PDF-1.4"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("relatorio_1.pdf"));
    // Only the end of the path is compared, because the proposed folder depends on the machine.
    EXPECT_TRUE(asked[0].proposedPath.endsWith(QStringLiteral("/relatorio_1.pdf")));
    EXPECT_TRUE(asked[0].nameFilter.contains(QStringLiteral("*.pdf")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(*chosenPath)});
}

TEST_F(ShareHandOffTest, DismissalWritesNothingAndNoOpenerStillLeavesTheFileSaved)
{
    // No path from the chooser stands for a dismissed dialog. Nothing may be written or opened
    // then, and the result reports that nothing was saved.
    chosenPath.reset();
    EXPECT_FALSE(mesavo::test::waitOrThrow(handOff.saveFiles(pdf(QStringLiteral("a.pdf"), "x"))).saved);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".pdf")).isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // The file is already written when opening it fails, so the result must still be saved.
    openerAnswer = false;
    chosenPath = dir.filePath(QStringLiteral("b.pdf"));
    EXPECT_TRUE(mesavo::test::waitOrThrow(handOff.saveFiles(pdf(QStringLiteral("b.pdf"), "y"))).saved);
    EXPECT_EQ(readAll(*chosenPath), QByteArray("y"));
}

TEST_F(ShareHandOffTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    chosenPath = dir.filePath(QStringLiteral("c.pdf"));
    {
        // The inner block closes the file, which puts "old" on the disk before the save looks at
        // it.
        QFile f(*chosenPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    replaceAnswer = false;
    EXPECT_FALSE(mesavo::test::waitOrThrow(handOff.saveFiles(pdf(QStringLiteral("c.pdf"), "new"))).saved);
    EXPECT_EQ(readAll(*chosenPath), QByteArray("old"));
    replaceAnswer = true;
    EXPECT_TRUE(mesavo::test::waitOrThrow(handOff.saveFiles(pdf(QStringLiteral("c.pdf"), "new"))).saved);
    EXPECT_EQ(readAll(*chosenPath), QByteArray("new"));
    // The question came once for each save: the earlier refusal is not remembered, and neither
    // answer is assumed.
    EXPECT_EQ(replaceAsked.size(), 2);
}

TEST_F(ShareHandOffTest, SeveralFilesGoIntoOneFolder)
{
    // With more than one file the chooser returns a folder, and each file is written into it under
    // its own name. "../b.csv" must end up as b.csv inside that folder and not one level above it.
    chosenPath = dir.path();
    ShareSaveRequest r;
    r.files = {SharedFile{QStringLiteral("a.csv"), QStringLiteral("text/csv"), "1"},
               SharedFile{QStringLiteral("../b.csv"), QStringLiteral("text/csv"), "2"}};
    const auto result = mesavo::test::waitOrThrow(handOff.saveFiles(r));
    ASSERT_TRUE(result.saved);
    EXPECT_TRUE(asked[0].pickFolder);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("a.csv"))), QByteArray("1"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("b.csv"))), QByteArray("2")); // the name only, never a path
}

TEST_F(ShareHandOffTest, AnUnwritablePlaceFails)
{
    // The parent folders do not exist. The save has to report this as a ShareError, which
    // waitOrThrow passes on from the task, instead of returning an unsaved result as a dismissal
    // does.
    chosenPath = dir.filePath(QStringLiteral("missing/folder/x.pdf"));
    EXPECT_THROW(mesavo::test::waitOrThrow(handOff.saveFiles(pdf(QStringLiteral("x.pdf"), "z"))), ShareError);
}

TEST_F(ShareHandOffTest, ChatLinkKeepsTheTextAndFallsBackToTheClipboard)
{
    // The characters &, # and + and the line break have a meaning in a URL. Unescaped, the text
    // would be cut off or changed on its way through the query.
    const QString text = QStringLiteral("Pedido #12 & total: R$ 10+5\nObrigado! (ção) ~*'");
    EXPECT_EQ(handOff.openChatLink(text), ChatLinkResult::opened);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[0].host(), QStringLiteral("wa.me"));
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
    // A space becomes %20 and a plus becomes %2B, since a bare plus in a query is often read as a
    // space. é becomes its two UTF-8 bytes, %C3%A9, while -_.!~*'() stay as they are.
    EXPECT_EQ(chatLinkFor(QStringLiteral("a b&c#d+e\n-_.!~*'()é"), QStringLiteral("wa.me")),
              QStringLiteral("https://wa.me/?text=a%20b%26c%23d%2Be%0A-_.!~*'()%C3%A9"));

    // When no program takes the link, the text goes to the clipboard and the result says so, which
    // lets the caller tell the user to paste it.
    openerAnswer = false;
    EXPECT_EQ(handOff.openChatLink(QStringLiteral("copie-me")), ChatLinkResult::copied);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copie-me"));
}

// The real Qt dialog, offscreen, opened with open() and awaited.
TEST(ShareHandOffDialog, TheQtDialogProposesTheNameAndReturnsTheChoice)
{
    mesavo::test::TempDataDir dir;
    QWidget window;
    window.show();
    DesktopShareHandOff::SaveDialogSpec spec;
    spec.title = QStringLiteral("Relatorio Mesavo - vendas");
    spec.proposedPath = dir.filePath(QStringLiteral("vendas_1.csv"));
    spec.nameFilter = QStringLiteral("CSV (*.csv)");
    // The outer optional tells whether the dialog has finished, the inner one whether a path was
    // chosen. A dismissed dialog would be a finished result without a path.
    std::optional<std::optional<QString>> result;
    // The lambda is a coroutine and captures nothing: the lambda object is gone after this
    // statement, while parameters live on in the coroutine's frame until it resumes.
    [](QWidget* parent, DesktopShareHandOff::SaveDialogSpec s, std::optional<std::optional<QString>>& out) -> QCoro::Task<> {
        out = co_await DesktopShareHandOff::chooseWithDialog(parent, s, QFileDialog::DontUseNativeDialog);
    }(&window, spec, result);
    QCoreApplication::processEvents();
    auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("shareSaveDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), spec.title);
    // The coroutine is waiting while the dialog is open, and control has come back to the test
    // without a nested event loop.
    EXPECT_FALSE(result.has_value());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("vendas_1.csv"));
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public base
    // The awaiting coroutine may need some turns of the loop to resume after accept(). The limit
    // of five keeps a result that never comes from hanging the test.
    for (int i = 0; i < 5 && !result; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, spec.proposedPath);
}

} // namespace
} // namespace mesavo::ui
