#include "kit/desktop_url_launcher.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace mesavo::ui {
namespace {

// Only what is never handed to the desktop is launched here: a test starts no program.
TEST(DesktopUrlLauncher, HandsOverOnlyWholeLinksWithAScheme)
{
    const struct {
        const char* url;
        const char* handedOver; // nullptr: nothing opened
    } cases[] = {
        {"", nullptr},
        {"   ", nullptr},
        {"exemplo.com.br/cardapio", nullptr}, // would be opened as a local file
        {"https://exemplo.com.br/a b", nullptr},
        {" https://exemplo.com.br/cardapio ", "https://exemplo.com.br/cardapio"},
        {"mailto:suporte@exemplo.com.br", "mailto:suporte@exemplo.com.br"},
    };
    for (const auto& c : cases) {
        const auto link = DesktopUrlLauncher::linkOf(QString::fromUtf8(c.url));
        if (!c.handedOver) {
            EXPECT_FALSE(link.has_value()) << c.url;
            continue;
        }
        ASSERT_TRUE(link.has_value()) << c.url;
        EXPECT_EQ(link->toString(), QString::fromUtf8(c.handedOver));
    }
    DesktopUrlLauncher launcher;
    EXPECT_FALSE(QCoro::waitFor(launcher.launch(QStringLiteral("  "))));
}

} // namespace
} // namespace mesavo::ui
