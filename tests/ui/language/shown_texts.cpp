/*
 * Gathers the texts of a window by two routes: it reads them from widget properties and item
 * models, and it renders widgets onto a paint device that keeps the drawn strings and no pixels.
 * shownTexts() walks the root and its visible child widgets and hands them one by one to a single
 * Collector. The Collector turns markup to plain text, strips icon glyphs, drops what is then
 * empty and keeps the first of each pair of text and place. A text found by both routes on the
 * same widget is therefore listed once, in the order of the walk.
 */
#include "shown_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <climits>

namespace mesavo::ui::test {
namespace {

// Keeps the text of every glyph run drawn on it and draws nothing.
class TextRecordingEngine final : public QPaintEngine {
public:
    // Claims every feature so that QPainter passes its calls on instead of emulating what an
    // engine lacks.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // A line with mixed fonts, or a wrapped text, arrives in pieces, one entry for each run.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

class TextRecordingDevice final : public QPaintDevice {
public:
    // A widget may have an empty size; raising it to at least 1 x 1 keeps the device paintable.
    explicit TextRecordingDevice(QSize size) : m_size(size.expandedTo(QSize(1, 1))) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres at the 96 dpi reported below: 25.4 / 96 written in whole numbers, so 960
        // pixels give 254 mm.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // The ratio of 1 in Qt's fixed-point form; it has to agree with PdmDevicePixelRatio.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const yet returns a writable engine. The texts pile up for
    // as long as the device lives, so each rendered widget needs its own device.
    mutable TextRecordingEngine m_engine;
};

// Icon glyphs are private-use characters of the icon font.
QString withoutGlyphs(QString text)
{
    // Trimming comes after the removal, so the space between an icon and its caption goes too. A
    // text made of icons alone ends up empty, and add() drops it.
    text.removeIf([](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
    return text.trimmed();
}

QString plain(const QString& text)
{
    // "<b>Save</b>" becomes "Save", the same form in which painting records it.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Climbs from the widget to the nearest object with a name, passing over Qt's internal "qt_"
// names, and adds the widget's class without its namespaces. With no name on the way up, the class
// stands alone.
QString whereOf(const QWidget* widget)
{
    QString named;
    for (const QObject* o = widget; o; o = o->parent())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) {
            named = o->objectName();
            break;
        }
    const QString cls = QString::fromLatin1(widget->metaObject()->className()).section(QStringLiteral("::"), -1);
    return named.isEmpty() ? cls : named + QStringLiteral(" > ") + cls;
}

class Collector {
public:
    void add(const QString& text, const QWidget* widget)
    {
        const QString shown = withoutGlyphs(plain(text));
        if (shown.isEmpty())
            return;
        const QString where = whereOf(widget);
        // The null character keeps text and place apart in the key; without it "ab" at "c" and "a"
        // at "bc" would count as the same entry.
        if (m_seen.contains(shown + QChar(0) + where))
            return;
        m_seen.insert(shown + QChar(0) + where);
        m_texts.append({shown, where});
    }
    // Reads a menu without opening it, so its texts are filed under the widget that owns it. A
    // null menu is the normal case for buttons and actions without one, and ends the recursion.
    // Depths 0 to 3 are read.
    void addMenu(const QMenu* menu, const QWidget* owner, int depth = 0)
    {
        if (!menu || depth > 3)
            return;
        for (const QAction* action : menu->actions()) {
            add(action->text().remove(QLatin1Char('&')), owner);
            // An action without a tooltip of its own returns one made from its text. For "&Open"
            // that is "Open", which differs from text() here but is then dropped by add() as a
            // repeat.
            add(action->toolTip() == action->text() ? QString() : action->toolTip(), owner);
            addMenu(action->menu(), owner, depth + 1);
        }
    }
    void addModel(const QAbstractItemView* view)
    {
        const QAbstractItemModel* model = view->model();
        if (!model)
            return;
        // The caps bound the work on big models. Only rows directly under the view's root index
        // are read.
        const int rows = std::min(model->rowCount(view->rootIndex()), 200);
        const int columns = std::min(model->columnCount(view->rootIndex()), 20);
        for (int c = 0; c < columns; ++c)
            add(model->headerData(c, Qt::Horizontal).toString(), view);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model->index(r, c, view->rootIndex());
                add(model->data(index, Qt::DisplayRole).toString(), view);
                add(model->data(index, Qt::ToolTipRole).toString(), view);
            }
    }
    // Reads first what shows only on hovering or opening, then what painting draws. The casts are
    // independent checks, so a widget passes through each branch that fits it.
    void addWidget(QWidget* widget)
    {
        add(widget->toolTip(), widget);
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label->text(), widget);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // The mnemonic mark is removed because it isn't painted: "&Save" has to match the
            // drawn "Save" to count as a repeat.
            add(QString(button->text()).remove(QLatin1Char('&')), widget);
            if (auto* tool = qobject_cast<QToolButton*>(widget))
                addMenu(tool->menu(), widget);
            if (auto* push = qobject_cast<QPushButton*>(widget))
                addMenu(push->menu(), widget);
        }
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            add(line->placeholderText(), widget);
        if (auto* edit = qobject_cast<QTextEdit*>(widget))
            add(edit->placeholderText(), widget);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
            add(edit->placeholderText(), widget);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i), widget);
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) {
                add(tabs->tabText(i), widget);
                add(tabs->tabToolTip(i), widget);
            }
        // A header is an item view as well, over the same model as its table; reading it here
        // would list the rows again under the header's name.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && !qobject_cast<QHeaderView*>(widget))
            addModel(view);
        for (const QAction* action : widget->actions())
            if (!qobject_cast<QMenu*>(widget)) // a shown menu paints its own actions
                add(QString(action->text()).remove(QLatin1Char('&')), widget);

        // The empty render flags leave out DrawChildren, so a text is filed under the widget that
        // draws it and not under its parents too. The device has the widget's full size, which is
        // why content scrolled out of view is recorded as well.
        TextRecordingDevice device(widget->size());
        widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        for (const QString& text : device.texts())
            add(text, widget);
    }

    QList<ShownText> m_texts;

private:
    QSet<QString> m_seen;
};

} // namespace

QList<ShownText> shownTexts(QWidget* window)
{
    Collector collector;
    // A null or hidden window gives an empty list.
    if (!window || !window->isVisible())
        return {};
    if (window->isWindow())
        collector.add(window->windowTitle(), window);
    collector.addWidget(window);
    // The search covers all levels below the root. Child windows such as dialogs are skipped; a
    // caller who wants their texts passes them as a root of their own.
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->isVisible() && !widget->isWindow())
            collector.addWidget(widget);
    return collector.m_texts;
}

} // namespace mesavo::ui::test
