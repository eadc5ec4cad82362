/*
 * Lays full pages over a work area, inside a child widget kept at the area's size. A push climbs
 * from the given widget to its area, makes the navigator there on first use and wraps the content
 * under a title bar; a pop drops the top page and hides the navigator with the last one. The
 * stacked widget's count is the only record of depth, so the pages need no list of their own. The
 * coroutine at the end waits on the page's destruction, which a pop brings about.
 */
#include "kit/page_navigator.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations_lookup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {
// Set by markWorkArea() and read by workAreaOf(); a widget without it reads as false.
constexpr const char* kWorkAreaProperty = "mesavoWorkArea";

// The search starts at the widget itself, so a marked area finds itself. It ends at the first
// window, so pages pushed from a dialog stay in that dialog.
QWidget* workAreaOf(QWidget* from)
{
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (w->property(kWorkAreaProperty).toBool())
            return w;
        if (w->isWindow())
            return w;
    }
    return nullptr;
}
} // namespace

void PageNavigator::markWorkArea(QWidget* area) { area->setProperty(kWorkAreaProperty, true); }

PageNavigator* PageNavigator::find(QWidget* from)
{
    QWidget* area = workAreaOf(from);
    if (!area)
        return nullptr;
    // Direct children only: a marked area deeper in the same window may have a navigator of its
    // own, which must not be taken for this one.
    return area->findChild<PageNavigator*>(QString(), Qt::FindDirectChildrenOnly);
}

PageNavigator* PageNavigator::of(QWidget* from)
{
    if (auto* existing = find(from))
        return existing;
    QWidget* area = workAreaOf(from);
    return area ? new PageNavigator(area) : nullptr;
}

PageNavigator::PageNavigator(QWidget* area) : QWidget(area), m_area(area), m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("page-navigator"));
    // A child widget paints no background by default; without this the area would show through the
    // page.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::pageBackground);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // No layout of the area is asked to size the navigator, so it watches the area and follows its
    // size itself.
    area->installEventFilter(this);
    hide();
    fit();
}

bool PageNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fit();
    return QWidget::eventFilter(watched, event);
}

// Esc reaches here from the page's widgets before the dialog or window beneath would take it.
void PageNavigator::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && depth() > 0) {
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The area's rect(), not its geometry(): a child is placed in its parent's coordinates, which
// start at 0,0.
void PageNavigator::fit() { setGeometry(m_area->rect()); }

QWidget* PageNavigator::push(const QString& title, QWidget* content)
{
    auto* page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("page-navigator-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QFrame(page);
    bar->setObjectName(QStringLiteral("page-navigator-bar"));
    bar->setStyleSheet(QStringLiteral("#page-navigator-bar { background: white; border-bottom: 1px solid %1; }")
                           .arg(theme::border.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 16, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("page-navigator-back"));
    back->setProperty(variant::property, variant::icon);
    back->setIcon(makeIcon(MaterialIcon::arrowBack, theme::ink, 22));
    back->setIconSize(QSize(22, 22));
    back->setToolTip(lookupInterfaceAppLocalizations()->back());
    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("page-navigator-title"));
    label->setProperty(textRole::property, textRole::title);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(back);
    row->addWidget(label, 1);
    column->addWidget(bar);
    // The page becomes the parent, so deleting the page deletes the content too.
    content->setParent(page);
    column->addWidget(content, 1);

    connect(back, &QToolButton::clicked, this, &PageNavigator::pop);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    fit();
    show();
    raise();
    // Focus inside the page lets an unhandled Esc climb the parents to keyPressEvent().
    page->setFocus();
    Q_EMIT depthChanged(depth());
    return page;
}

void PageNavigator::pop()
{
    QWidget* page = topPage();
    if (!page)
        return;
    m_stack->removeWidget(page);
    // Removal from the stack leaves the page its child, so it is hidden until the deletion runs.
    page->hide();
    // Later: the back button that asked is the page's own.
    page->deleteLater();
    if (m_stack->count() == 0)
        hide();
    else
        m_stack->currentWidget()->setFocus();
    // The page has already left the stack: closing the second of two reports 1.
    Q_EMIT depthChanged(depth());
}

int PageNavigator::depth() const { return m_stack->count(); }

QWidget* PageNavigator::topPage() const { return m_stack->count() ? m_stack->widget(m_stack->count() - 1) : nullptr; }

QCoro::Task<> pushPage(QWidget* from, QString title, QWidget* content)
{
    PageNavigator* navigator = PageNavigator::of(from);
    if (!navigator) {
        // push() would have taken the content over; with no area to push on, it is deleted here
        // and the caller's wait ends at once.
        delete content;
        co_return;
    }
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    PageClosed closed{navigator->push(title, content)};
    co_await closed;
}

} // namespace mesavo::ui
