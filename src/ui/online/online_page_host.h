#pragma once

// What the online menu pages need of the screen that shows them: pushing a page, the company account and
// the business data. Each operation completes when the page it opened has closed.

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mesavo::ui {

struct OnlinePageHost {
    // Pushes content (taking it) under the title over the area that holds from.
    std::function<QCoro::Task<>(QWidget* from, QString title, QWidget* content)> pushPage;
    std::function<QCoro::Task<>(QWidget* from)> openCompanyAccount;
    std::function<QCoro::Task<>(QWidget* from)> openBusiness;
};

} // namespace mesavo::ui
