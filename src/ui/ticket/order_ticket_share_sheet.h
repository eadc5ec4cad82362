#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class BottomSheet;

// The choice of what an order is sent as: the short text (shown as the entry's subtitle), the full text and,
// for delivery orders, the courier's version; at the bottom, close and copy.
class OrderTicketShareSheet : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> sendShort;
        std::function<void()> sendFull;
        std::function<void()> sendCourier; // the sheet is closed first
        std::function<void()> copied;      // after the full text went to the clipboard and the sheet closed
        std::function<void(const QString&)> copy;
    };

    OrderTicketShareSheet(const AppLocalizations& l10n, QString fullText, QString shortText, bool isDelivery,
                          Actions actions, QWidget* parent = nullptr);

    static BottomSheet* show(QWidget* parent, const AppLocalizations& l10n, QString fullText, QString shortText,
                             bool isDelivery, Actions actions);

Q_SIGNALS:
    void closeRequested();
};

} // namespace mesavo::ui
