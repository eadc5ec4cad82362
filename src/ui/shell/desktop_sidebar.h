#pragma once

#include "shell/desktop_navigation.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QVariantAnimation;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class ElidedLabel;

// The sidebar's own dark palette, shared by its full and compact forms.
namespace sidebarPalette {
inline const QColor panel{0x20, 0x28, 0x2C};
inline const QColor divider{0x36, 0x41, 0x46};
inline const QColor selected{0x3D, 0x38, 0x34};
inline const QColor hovered{0x2D, 0x38, 0x3E};
inline const QColor accent{0xFF, 0xAA, 0x82};
inline const QColor text{0xF3, 0xF5, 0xF5};
inline const QColor muted{0xA8, 0xB4, 0xB8};
inline const QColor footerCard{0x28, 0x32, 0x37};
} // namespace sidebarPalette

// One destination of the sidebar: a painted button whose selection bar and background animate (140 ms).
// Compact tiles are the 46 x 46 icon-only buttons of the rail.
class DesktopNavigationTile : public QAbstractButton {
    Q_OBJECT
public:
    DesktopNavigationTile(const DesktopNavigationDestination& destination, bool compact, QWidget* parent = nullptr);

    // animate false: jump to the state (a tile made for a new layout starts as it should look).
    void setSelected(bool selected, bool animate = true);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    DesktopNavigationDestination m_destination;
    bool m_compact;
    bool m_selected = false;
    bool m_hovered = false;
    qreal m_selectionProgress = 0; // 0 = not selected, 1 = selected
    qreal m_hoverProgress = 0;     // 0 = not hovered, 1 = hovered
    QVariantAnimation* m_selection;
    QVariantAnimation* m_hover;
};

// The navigation column: full (252 px, labelled sections, store footer) or compact (72 px rail). It keeps
// no state of its own beyond hover; the shell hands it everything and receives every action. Its own texts
// (section titles, the mode switch) come from the catalogue it is made with.
class DesktopSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFullWidth = 252;
    static constexpr int kCompactWidth = 72;

    explicit DesktopSidebar(const AppLocalizations& l10n, QWidget* parent = nullptr);

    void setDestinations(const QList<DesktopNavigationDestination>& destinations);
    void setSelectedIndex(int index, bool animate = true);
    void setStoreName(const QString& name);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

Q_SIGNALS:
    void destinationSelected(int index);
    void switchModeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* buildFull();
    QWidget* buildCompact();
    void addSection(QVBoxLayout* column, const QString& title, DesktopNavigationSection section, const char* key);

    const AppLocalizations& m_l10n;
    QList<DesktopNavigationDestination> m_destinations;
    QList<DesktopNavigationTile*> m_tiles;
    int m_selectedIndex = 0;
    QString m_storeName;
    bool m_compact = false;
    QWidget* m_content = nullptr;
    ElidedLabel* m_storeLabel = nullptr;
};

} // namespace mesavo::ui
