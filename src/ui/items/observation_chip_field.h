#pragma once

#include <QFrame>
#include <QStringList>
#include <functional>

class QLabel;
class QPlainTextEdit;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class FlowLayout;

// The observation box of a line: the chosen quick notes as removable chips above a free-text field of at
// most two lines. The field's text belongs to the owner (read it through text()).
class ObservationChipField : public QFrame {
    Q_OBJECT
public:
    ObservationChipField(const AppLocalizations& l10n, std::function<void(const QString&)> onRemove,
                         QWidget* parent = nullptr);

    void setChosenNotes(const QStringList& notes);
    QString text() const;
    void setText(const QString& text);
    QPlainTextEdit* editor() const { return m_editor; }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    const AppLocalizations& m_l10n;
    std::function<void(const QString&)> m_onRemove;
    QWidget* m_chips;
    FlowLayout* m_chipsLayout;
    QPlainTextEdit* m_editor;
    QStringList m_notes;
};

} // namespace mesavo::ui
