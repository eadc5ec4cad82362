#pragma once

#include "../shell/shell_fixture.h"

#include "kit/animations.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>

namespace mesavo::ui::test {

// A shown window with its snackbar over a state on a scratch store; animations off.
class SettingsUiFixture : public ShellFixture {
protected:
    SettingsUiFixture()
    {
        animations::setEnabled(false);
        host.resize(1280, 800);
        SnackbarHost::install(&host);
        host.show();
    }
    ~SettingsUiFixture() override
    {
        for (auto* dialog : host.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
            delete dialog;
        animations::setEnabled(true);
    }

    // Places the screen over the whole window and shows it.
    template <typename T>
    T* place(T* screen, int width = 1280, int height = 800)
    {
        screen->setParent(&host);
        host.resize(width, height);
        screen->setGeometry(0, 0, width, height);
        screen->show();
        settle();
        return screen;
    }

    // Presses a button or clicks a card by its object name.
    bool press(const QString& name) const
    {
        auto* widget = host.findChild<QWidget*>(name);
        if (!widget)
            return false;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->click();
        else
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4));
        settle();
        return true;
    }

    QDialog* dialog(const QString& name) const
    {
        for (auto* d : host.findChildren<QDialog*>(name))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    QString snackText() const
    {
        auto* snack = SnackbarHost::install(const_cast<QWidget*>(&host));
        return snack->isShowing() ? snack->message() : QString();
    }
    SnackbarTone snackTone() const { return SnackbarHost::install(const_cast<QWidget*>(&host))->tone(); }

    QWidget host;
};

} // namespace mesavo::ui::test
