#pragma once

#include "../shell/shell_fixture.h"

#include "kit/animations.h"
#include "kit/snackbar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace mesavo::ui::test {

// A shown window with its snackbar over a state on a scratch store; animations off.
class OrdersUiFixture : public ShellFixture {
protected:
    OrdersUiFixture()
    {
        animations::setEnabled(false);
        host.resize(1280, 800);
        SnackbarHost::install(&host);
        host.show();
    }
    // The dialogs still open go while the whole test exists: the code awaiting them resumes now and writes
    // into the test's members, not into a gone test during the next one of this process.
    void TearDown() override
    {
        for (auto* dialog : host.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
            delete dialog;
        settle();
    }
    ~OrdersUiFixture() override { animations::setEnabled(true); }

    static QString prefix() { return QStringLiteral("R$") + QChar(0x00A0); }

    QDialog* dialog(const QString& name) const { return host.findChild<QDialog*>(name); }
    template <typename T = QWidget>
    T* in(const QString& dialogName, const QString& name) const
    {
        auto* d = dialog(dialogName);
        return d ? d->findChild<T*>(name) : nullptr;
    }
    void press(QWidget* root, const QString& name)
    {
        ASSERT_NE(root, nullptr) << name.toStdString();
        auto* button = root->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        settle();
    }
    void type(QWidget* root, const QString& name, const QString& keys)
    {
        ASSERT_NE(root, nullptr) << name.toStdString();
        auto* field = root->findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, keys);
        settle();
    }
    static QString labelText(QWidget* root, const QString& name)
    {
        auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    }
    QString snackbarOf(QWidget* root) const
    {
        auto* sheetHost = root ? root->findChild<SnackbarHost*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return sheetHost ? sheetHost->message() : QString();
    }

    QWidget host;
};

} // namespace mesavo::ui::test
