/*
 * Shows one message at a time at the bottom of a root widget and keeps the others in a queue. A
 * request goes to the nearest host up the parent chain, which presents it at once or after those
 * waiting. The timer, the close button and the action button all end in hideCurrent(), which
 * brings up the next in the queue. The request on show is kept, since placing, the action and the
 * hand-over to another host read it again.
 */
#include "kit/snackbar.h"

#include "kit/desktop_theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace mesavo::ui {

namespace {
constexpr int kFloatingMargin = 16;
constexpr int kSnackbarMaxWidth = 720;

QString styleFor(SnackbarTone tone)
{
    return QStringLiteral("#snackbar { background: %1; border-radius: 8px; }"
                          "#snackbar QLabel { color: white; font-size: 14px; }"
                          "#snackbar QPushButton { color: white; background: transparent; border: none;"
                          " font-weight: 700; min-height: 32px; padding: 0 10px; }"
                          "#snackbar QPushButton:hover { background: rgba(255,255,255,0.14); }")
        .arg(snackbarToneColor(tone).name());
}
} // namespace

QColor snackbarToneColor(SnackbarTone tone)
{
    switch (tone) {
    case SnackbarTone::orange:
        return QColor(0xE6, 0x7E, 0x00);
    case SnackbarTone::green:
        return QColor(0x2E, 0x7D, 0x32);
    case SnackbarTone::red:
        return theme::error;
    case SnackbarTone::plain:
        break;
    }
    return theme::primary;
}

SnackbarHost::SnackbarHost(QWidget* root)
    : QFrame(root), m_root(root), m_message(new QLabel(this)), m_action(new QPushButton(this)),
      m_dismiss(new QPushButton(QStringLiteral("\u2715"), this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackbar"));
    setStyleSheet(styleFor(SnackbarTone::plain));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 8, 8, 8);
    layout->setSpacing(12);
    m_message->setObjectName(QStringLiteral("snackbar-message"));
    m_message->setWordWrap(true);
    m_message->setMinimumHeight(32);
    m_action->setObjectName(QStringLiteral("snackbar-action"));
    m_action->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);
    m_dismiss->setObjectName(QStringLiteral("snackbar-dismiss"));
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->hide();
    layout->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QPushButton::clicked, this, &SnackbarHost::hideCurrent);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackbarHost::hideCurrent);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Copied first, because hideCurrent() may present a queued message and overwrite
        // m_request. Running it last also lets the action show a snackbar that is not closed
        // straight away.
        auto action = m_request.onAction;
        hideCurrent();
        if (action)
            action();
    });
    root->installEventFilter(this);
    hide();
}

SnackbarHost* SnackbarHost::install(QWidget* root)
{
    if (auto* existing = root->findChild<SnackbarHost*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SnackbarHost(root);
}

SnackbarHost* SnackbarHost::find(QWidget* from)
{
    // parentWidget() leads from a dialog to its parent, so a dialog without a host uses the one
    // behind it.
    for (QWidget* widget = from; widget; widget = widget->parentWidget()) {
        if (auto* host = widget->findChild<SnackbarHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    }
    return nullptr;
}

// Replaces the current message without running its action; the queue is left as it is.
void SnackbarHost::show(SnackbarRequest request) { present(std::move(request)); }

void SnackbarHost::enqueue(SnackbarRequest request)
{
    if (isVisible() || !m_queue.isEmpty())
        m_queue.append(std::move(request));
    else
        present(std::move(request));
}

void SnackbarHost::present(SnackbarRequest request)
{
    m_request = std::move(request);
    m_message->setText(m_request.message);
    m_action->setVisible(m_request.actionLabel.has_value());
    m_action->setText(m_request.actionLabel.value_or(QString()));
    m_dismiss->setVisible(m_request.lasting);
    setStyleSheet(styleFor(m_request.tone)); // also re-polishes for the floating/band radius below
    // Placed only after the texts, buttons and style are set, because the height depends on them.
    place();
    QFrame::show();
    raise();
    if (m_request.lasting)
        m_timer->stop();
    else
        m_timer->start(m_request.durationMs);
}

void SnackbarHost::hideCurrent()
{
    m_timer->stop();
    hide();
    if (!m_queue.isEmpty())
        present(m_queue.takeFirst());
}

QString SnackbarHost::message() const { return isVisible() ? m_message->text() : QString(); }

void SnackbarHost::place()
{
    // A floating bar on a root 1000 wide has 968 available, takes 720 and starts at x 140; a band
    // takes all 1000 from x 0.
    const int available = m_root->width() - (m_request.floating ? 2 * kFloatingMargin : 0);
    const int width = m_request.floating ? qMin(kSnackbarMaxWidth, available) : available;
    // The message wraps, so the height follows from the width; the size hint serves when the
    // layout gives no such height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    const int x = (m_root->width() - width) / 2;
    const int y = m_root->height() - height - (m_request.floating ? kFloatingMargin : 0);
    setGeometry(x, y, width, height);
}

bool SnackbarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_root && event->type() == QEvent::Resize && isVisible())
        place();
    // isHidden() tells whether the bar itself was hidden, whatever its root's state, so a message
    // already closed is not passed on.
    if (watched == m_root && event->type() == QEvent::Hide && m_passOnWhenHidden && !isHidden()) {
        SnackbarHost* behind = m_root->parentWidget() ? find(m_root->parentWidget()) : nullptr;
        if (behind && behind != this) {
            const SnackbarRequest current = m_request;
            // The queue is emptied and the bar hidden directly: hideCurrent() would present the
            // next message on the root that is going.
            const QList<SnackbarRequest> queued = std::exchange(m_queue, {});
            m_timer->stop();
            hide();
            // The moved message replaces the one behind and its time starts over; the queued ones
            // line up after those already waiting there.
            behind->show(current);
            for (const auto& request : queued)
                behind->enqueue(request);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void showSnackbar(QWidget* from, SnackbarRequest request)
{
    // Without a host up the chain the request is dropped.
    if (auto* host = SnackbarHost::find(from))
        host->show(std::move(request));
}

void queueSnackbar(QWidget* from, SnackbarRequest request)
{
    if (auto* host = SnackbarHost::find(from))
        host->enqueue(std::move(request));
}

} // namespace mesavo::ui
