#pragma once

// Pieces the online menu pages share: the action tile, the section card with its icon square, the
// information note and the two-line choice tile.

#include "kit/material_icon.h"

#include <QFrame>
#include <QPushButton>

class QLabel;
class QVBoxLayout;

namespace mesavo::ui {

class IconLabel;

// A full-width tile: icon, bold title over a small subtitle, a chevron. The primary one is filled with the
// accent colour; a disabled one shows at half strength.
class OnlineActionTile : public QPushButton {
    Q_OBJECT
public:
    OnlineActionTile(MaterialIcon icon, const QString& title, const QString& subtitle, bool primary, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintState();
    bool m_primary;
    IconLabel* m_icon;
    IconLabel* m_chevron;
    QLabel* m_title;
    QLabel* m_subtitle;
};

// A white card: a 36 px accent square with the icon, the title over the subtitle, then the content.
class OnlineSectionCard : public QFrame {
    Q_OBJECT
public:
    OnlineSectionCard(MaterialIcon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }

private:
    QVBoxLayout* m_content;
};

// An information icon and a text on a pale accent background.
QFrame* makeOnlineInfoNote(const QString& text, QWidget* parent);

// Two lines in a box that is tinted and outlined in the accent colour when selected.
class OnlineChoiceTile : public QPushButton {
    Q_OBJECT
public:
    OnlineChoiceTile(MaterialIcon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }

private:
    bool m_selected = false;
    IconLabel* m_check;
    QLabel* m_title;
};

// A label for texts from the service: plain text, wrapped.
QLabel* makeOnlinePlainLabel(const QString& text, const QString& objectName, QWidget* parent);

} // namespace mesavo::ui
