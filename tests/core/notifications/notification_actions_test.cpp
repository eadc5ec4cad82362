/*
 * Checks the XML built for a Windows toast, first without buttons and then with two, whose actions
 * element must stand between the visual and audio elements.
 */
#include "notifications/notification_message.h"

#include <gtest/gtest.h>

namespace mesavo::notifications {
namespace {

TEST(NotificationActionsTest, ButtonsAreWrittenOnlyWhenTheMessageHasThem)
{
    NotificationMessage message;
    message.title = QStringLiteral("Servidor");
    message.body = QStringLiteral("Ana quer conectar");
    // The count of line breaks pins the layout without buttons, so even a stray blank line would
    // be noticed.
    EXPECT_EQ(buildPluginTemplateXml(message).count(u'\n'), 10);
    EXPECT_FALSE(buildPluginTemplateXml(message).contains(QLatin1String("<actions>")));

    // The quotes in the second label must come out as &quot;, since a bare one would end the
    // content attribute early.
    message.actions = {{QStringLiteral("Aprovar"), QStringLiteral("approve_c1")},
                       {QStringLiteral("Recusar \"já\""), QStringLiteral("reject_c1")}};
    const QString xml = buildPluginTemplateXml(message);
    EXPECT_TRUE(xml.contains(QString::fromUtf8("  </visual>\n  <actions>\n"
                                           "    <action content=\"Aprovar\" arguments=\"approve_c1\" activationType=\"foreground\"/>\n"
                                           "    <action content=\"Recusar &quot;já&quot;\" arguments=\"reject_c1\" activationType=\"foreground\"/>\n"
                                           "  </actions>\n  <audio silent=\"true\"/>\n")))
        << xml.toStdString();
}

} // namespace
} // namespace mesavo::notifications
