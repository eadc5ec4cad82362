/*
 * Builds a chat link around a percent-encoded text: "a&b c" ends it as "a%26b%20c", so the &
 * cannot start another parameter.
 */
#include "share/share_hand_off.h"

#include <QUrl>

#ifndef MESAVO_CHAT_LINK_HOST
#define MESAVO_CHAT_LINK_HOST "wa.me"
#endif

namespace mesavo {

QString chatLinkHost() { return QStringLiteral(MESAVO_CHAT_LINK_HOST); }

QString chatLinkFor(const QString& text, const QString& host)
{
    return QStringLiteral("https://") + host + QStringLiteral("/?text=")
        + QString::fromLatin1(QUrl::toPercentEncoding(text, "-_.!~*'()"));
}

} // namespace mesavo
