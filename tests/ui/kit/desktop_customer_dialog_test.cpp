/*
 * Checks the frame of the customer dialog: its close button, and the size it takes in windows of
 * different sizes. The fixture shows a large window and holds the Portuguese texts, and each case
 * builds a fresh dialog over that window from a small set of options.
 */
#include "kit/desktop_customer_dialog.h"

#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace mesavo::ui {
namespace {

class DesktopCustomerDialogTest : public ::testing::Test {
protected:
    // The Portuguese texts loaded here are why the close button's tooltip is expected to read
    // "Fechar".
    DesktopCustomerDialogTest() : l10n(lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt"))))
    {
        window.resize(1440, 900);
        window.show();
    }

    DesktopCustomerDialog::Options options(int width, int height, bool canClose, QWidget* body = nullptr)
    {
        return {QStringLiteral("Cliente"), QStringLiteral("Dados do cliente"), MaterialIcon::info, body, nullptr, width, height, canClose};
    }

    std::unique_ptr<AppLocalizations> l10n;
    QWidget window;
};

TEST_F(DesktopCustomerDialogTest, CloseButtonRejectsWithoutResultOrIsDisabled)
{
    struct Case {
        bool canClose;
        bool enabled;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        DesktopCustomerDialog dialog(*l10n, options(760, 570, c.canClose), &window);
        auto* close = dialog.findChild<QToolButton*>(QStringLiteral("desktop-dialog-close"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->isEnabled(), c.enabled);
        EXPECT_EQ(close->toolTip(), QStringLiteral("Fechar"));
        if (c.canClose) {
            // exec() blocks in its own event loop, so the click is queued beforehand and delivered
            // once that loop runs.
            QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton); });
            EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        }
    }
}

TEST_F(DesktopCustomerDialogTest, KeepsItsSizeWhateverTheBodyAndStaysInsideTheWindow)
{
    // A body far taller than the dialog, which must not stretch it. It goes only to the case that
    // asks for a width of 760, so one label is never handed to two dialogs.
    auto* tall = new QLabel(QStringLiteral("corpo"));
    tall->setMinimumHeight(2000);
    struct Case {
        QSize window;
        QSize requested;
        // In the smaller window both sides are cut: 1024 - 2 * 24 = 976 and 720 - 2 * 24 = 672.
        QSize expected;
    } cases[] = {
        {{1440, 900}, {760, 570}, {760, 570}},
        {{1024, 720}, {1020, 740}, {976, 672}}, // 24 px kept from every edge
    };
    for (const auto& c : cases) {
        window.resize(c.window);
        DesktopCustomerDialog dialog(*l10n, options(c.requested.width(), c.requested.height(), true,
                                                    c.requested.width() == 760 ? tall : nullptr), &window);
        dialog.show();
        EXPECT_EQ(dialog.size(), c.expected);
        dialog.close();
    }
}

} // namespace
} // namespace mesavo::ui
