/*
 * Paints a dialog as a rounded card in a frameless window. The constructor decides once whether
 * the window can be see-through, and painting follows that attribute: a translucent window leaves
 * its corners untouched, an opaque one fills them first with the colour from behind.
 */
#include "kit/rounded_dialog.h"

#include "kit/desktop_theme.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

#include <xcb/xcb.h>

namespace mesavo::ui {

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> for every screen it composes.
bool x11CompositorRunning()
{
    // Null when the application does not run on X11, which then counts as no compositor.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screen);
        // The 1 asks only for an atom that already exists, so the lookup creates none on the
        // server.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        const xcb_atom_t selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        // xcb replies belong to the caller; free() accepts the null of a failed request.
        std::free(atom);
        if (selection == XCB_ATOM_NONE)
            continue; // nobody ever took it
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        if (owned)
            return true;
    }
    return false;
}

} // namespace

RoundedDialog::RoundedDialog(Frame frame, QWidget* parent) : QDialog(parent), m_frame(frame)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // A compositor that starts or stops later does not change a dialog already made.
    if (translucencyAvailable())
        setAttribute(Qt::WA_TranslucentBackground);
}

bool RoundedDialog::translucencyAvailable()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(u"wayland"))
        return true;
    if (platform == u"xcb")
        return x11CompositorRunning();
    return false;
}

QColor RoundedDialog::cornerColor() const
{
    const QWidget* behind = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent the dialog's own palette gives the colour.
    return (behind ? behind : this)->palette().color(QPalette::Window);
}

QPainterPath RoundedDialog::cardShape() const
{
    QRectF box(rect());
    if (m_frame.border)
        box.adjust(0.5, 0.5, -0.5, -0.5); // the pen's middle on the outer pixel row
    // With radius 14, no border and a height of 200, the box ends at 214 and its lower curves
    // begin at 200, just past the window. A border's bottom line falls outside in the same way.
    if (!m_frame.roundedBottom)
        box.adjust(0, 0, 0, m_frame.radius); // the bottom corners fall outside: square
    QPainterPath shape;
    shape.addRoundedRect(box, m_frame.radius, m_frame.radius);
    return shape;
}

void RoundedDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // This must come before the card, which then covers all but the corners.
    if (!isTranslucent())
        painter.fillRect(rect(), cornerColor());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = cardShape();
    painter.fillPath(shape, theme::surface);
    if (m_frame.border) {
        painter.setPen(QPen(theme::border, 1));
        painter.drawPath(shape);
    }
}

} // namespace mesavo::ui
