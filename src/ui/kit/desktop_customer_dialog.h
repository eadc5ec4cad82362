#pragma once

#include "kit/material_icon.h"

#include "kit/rounded_dialog.h"

class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The frame of the desktop layout's large dialogs: a white card of a fixed size with a header (icon badge,
// title, subtitle, close button), the caller's body and a footer band for the actions. Closing it with the
// header button rejects it, so a caller waiting for a result gets none. Esc and outside clicks follow the
// QDialog defaults; a caller that must not be interrupted passes canClose = false and handles Esc itself.
class DesktopCustomerDialog : public RoundedDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subtitle;
        MaterialIcon icon = MaterialIcon::info;
        QWidget* body = nullptr;   // owned by the dialog
        QWidget* footer = nullptr; // owned by the dialog
        int width = 760;
        int height = 570;
        bool canClose = true;
    };

    DesktopCustomerDialog(const AppLocalizations& l10n, Options options, QWidget* parent);

    void setCanClose(bool canClose);
    QSize cardSize() const;
    // A new size for the card (a window that changed size), kept within the window as at opening.
    void setRequestedSize(QSize size);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitToWindow();

    QWidget* m_card;
    QToolButton* m_close;
    QSize m_requested;
};

} // namespace mesavo::ui
