/*
 * Gives the whole application its look: a base font, a palette and a style sheet whose colour and
 * font tokens are filled in from the theme constants and DesktopFonts. Widgets pick their rules
 * through dynamic properties such as variant and textRole. An application-wide event filter then
 * repairs the one thing the sheet overrides, button heights fixed in code. The title family is
 * read while the sheet is built, so DesktopFonts::load() has to run before applyDesktopTheme().
 */
#include "kit/desktop_theme.h"

#include "kit/desktop_fonts.h"
#include "kit/fixed_button_heights.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPushButton>

namespace mesavo::ui {

namespace {

// Gives #rrggbb without alpha, so theme::primary becomes #b94c2d; translucent colours have to be
// written as rgba() in the sheet.
QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

// Installed on the application, so it sees the events of every widget, including those created
// later. It changes push buttons only.
class FixedButtonHeightKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first style pass runs inside the widget's own Polish handling, so it is over by the first Show;
        // StyleChange follows every later one (a new sheet on the widget).
        if (event->type() != QEvent::Show && event->type() != QEvent::StyleChange)
            return false;
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            // QWIDGETSIZE_MAX is Qt's value for no maximum, so unbounded buttons keep the sheet's
            // minimum. A button with maximum 64 and minimum 42 gets minimum 64; once both are
            // equal, later events change nothing.
            const int bound = button->maximumHeight();
            if (bound < QWIDGETSIZE_MAX && button->minimumHeight() < bound)
                button->setMinimumHeight(bound);
        }
        // False lets the event go on to the button; true would swallow its Show or StyleChange.
        return false;
    }
};

} // namespace

// Qt evaluates the property selectors when it polishes a widget, so a variant or textRole changed
// afterwards shows only once the widget is polished again.
QString desktopStyleSheet()
{
    // Some numbers belong together. A focused line edit has a 2px border with 10px padding instead
    // of 1px with 11px, 12px either way, so the text doesn't jump. Radius 17 is half the chip's
    // height of 34, and 20 half the icon button's 40, which makes the ends round. The rgba() tints
    // repeat theme::primary (185, 76, 45), theme::secondary (222, 122, 86) and theme::ink (32, 40,
    // 44) as literals, so a change to those constants has to be made here too.
    QString sheet = QStringLiteral(R"(
QWidget { color: @ON_SURFACE@; }
QToolTip { background: #20282C; color: #F3F5F5; border: none; padding: 6px 8px; border-radius: 4px; font-size: 12px; }

QLabel[textRole="headline"] { font-family: "@TITLE@"; font-size: 22px; font-weight: 700; }
QLabel[textRole="title"] { font-family: "@TITLE@"; font-size: 18px; font-weight: 600; }
QLabel[textRole="subtitle"] { font-family: "@TITLE@"; font-size: 14px; font-weight: 600; }
QLabel[textRole="body"] { font-size: 14px; }
QLabel[textRole="caption"] { font-size: 12px; color: @MUTED@; }
QLabel[textRole="sectionTitle"] { font-size: 13px; font-weight: 700; color: @MUTED@; }

QPushButton { min-height: 40px; min-width: 40px; border-radius: 8px; padding: 0 18px; font-size: 14px; font-weight: 600; }
QPushButton[variant="filled"] { background: @PRIMARY@; color: white; border: none; }
QPushButton[variant="filled"]:hover { background: #A8442A; }
QPushButton[variant="filled"]:pressed { background: @PRIMARY_DARK@; }
QPushButton[variant="filled"]:disabled { background: #E4E6E8; color: #9E9E9E; }
QPushButton[variant="outlined"] { background: white; color: @PRIMARY@; border: 1px solid @BORDER@; }
QPushButton[variant="outlined"]:hover { background: #FBF3EF; border-color: @SECONDARY@; }
QPushButton[variant="outlined"]:disabled { color: #9E9E9E; }
QPushButton[variant="text"] { background: transparent; color: @PRIMARY@; border: none; padding: 0 10px; }
QPushButton[variant="text"]:hover { background: rgba(185, 76, 45, 0.08); }
QPushButton[variant="chip"] { min-height: 34px; border-radius: 17px; padding: 0 14px 0 10px; border: none;
    background: rgba(222, 122, 86, 0.18); color: @ON_SURFACE@; font-size: 13px; font-weight: 500; }
QPushButton[variant="chip"]:hover { background: rgba(222, 122, 86, 0.30); }
QPushButton[variant="chip"]:checked { background: @PRIMARY@; color: white; }
QToolButton[variant="icon"] { border: none; border-radius: 20px; min-width: 40px; min-height: 40px; background: transparent; }
QToolButton[variant="icon"]:hover { background: rgba(32, 40, 44, 0.08); }
QToolButton[variant="icon"]:disabled { color: #C4C8CC; }

QLineEdit { background: white; border: 1px solid @BORDER@; border-radius: 8px; padding: 11px 13px; font-size: 14px;
    selection-background-color: @SECONDARY@; }
QLineEdit:focus { border: 2px solid @PRIMARY@; padding: 10px 12px; }

QFrame[card="true"] { background: white; border: 1px solid @BORDER@; border-radius: 8px; }
QFrame[divider="true"] { background: @BORDER@; border: none; min-height: 1px; max-height: 1px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { width: 7px; background: transparent; margin: 2px; }
QScrollBar:horizontal { height: 7px; background: transparent; margin: 2px; }
QScrollBar::handle { background: rgba(32, 40, 44, 0.28); border-radius: 3px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QMenu { background: white; border: 1px solid @BORDER@; padding: 6px 0; }
QMenu::item { padding: 8px 24px; }
QMenu::item:selected { background: #FBF3EF; color: @PRIMARY@; }
QMenu::separator { height: 1px; background: @BORDER@; margin: 6px 0; }
)");
    // Each token includes its closing @, so @PRIMARY@ doesn't match inside @PRIMARY_DARK@. A new
    // token in the sheet needs its own replace here, or it stays in the text as an invalid value.
    sheet.replace(QLatin1String("@TITLE@"), DesktopFonts::titleFamily())
        .replace(QLatin1String("@ON_SURFACE@"), hex(theme::onSurface))
        .replace(QLatin1String("@MUTED@"), hex(theme::mutedText))
        .replace(QLatin1String("@PRIMARY_DARK@"), hex(theme::primaryDark))
        .replace(QLatin1String("@PRIMARY@"), hex(theme::primary))
        .replace(QLatin1String("@SECONDARY@"), hex(theme::secondary))
        .replace(QLatin1String("@BORDER@"), hex(theme::border));
    return sheet;
}

// Not part of desktopStyleSheet(): a combo box with its own sheet appends these. They are full
// rules with selectors, so the sheet they join must use selectors as well, not bare declarations.
QString boxedComboBoxRules()
{
    return QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px;"
                          " border: none; background: transparent; }"
                          "QComboBox::down-arrow { image: url(:/mesavo/kit/combo_arrow.png); width: 12px; height: 12px; }");
}

void applyDesktopTheme(QApplication& app)
{
    app.setFont(DesktopFonts::body(14));
    // Starting from the current palette keeps the roles not set here. setColor() without a group
    // covers active, inactive and disabled alike.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, theme::pageBackground);
    palette.setColor(QPalette::WindowText, theme::onSurface);
    palette.setColor(QPalette::Base, theme::surface);
    palette.setColor(QPalette::Text, theme::onSurface);
    palette.setColor(QPalette::Button, theme::surface);
    palette.setColor(QPalette::ButtonText, theme::onSurface);
    palette.setColor(QPalette::Highlight, theme::primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, theme::mutedText);
    app.setPalette(palette);
    // Installed before the sheet, so the StyleChange events that setting it sends to existing
    // widgets already reach the filter.
    keepFixedButtonHeights(app);
    app.setStyleSheet(desktopStyleSheet());
}

void keepFixedButtonHeights(QApplication& app)
{
    const QString name = QStringLiteral("mesavo-fixed-button-heights");
    // The keeper class has no Q_OBJECT and can't be searched for by type, so its object name marks
    // it as installed.
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    // The application owns the filter as its child, which is also where the search above looks.
    auto* keeper = new FixedButtonHeightKeeper(&app);
    keeper->setObjectName(name);
    app.installEventFilter(keeper);
}

} // namespace mesavo::ui
