#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

namespace mesavo::ui {

enum class DesktopWorkspaceCommandType { createOrder, searchOrders, searchCatalog, printSelectedOrder, refresh, closeDetail };
// "DesktopWorkspaceCommandType." followed by the value's name.
QString toString(DesktopWorkspaceCommandType type);

struct DesktopWorkspaceCommand {
    DesktopWorkspaceCommand(DesktopWorkspaceCommandType commandType = DesktopWorkspaceCommandType::refresh,
                            std::optional<QString> searchText = std::nullopt, std::optional<QString> order = std::nullopt)
        : type(commandType), query(std::move(searchText)), orderId(std::move(order))
    {
    }

    DesktopWorkspaceCommandType type;
    std::optional<QString> query;   // with searchCatalog
    std::optional<QString> orderId; // with searchOrders
};

// The shell's one-way channel to the work areas it hosts. dispatch() returns at once; listeners receive
// the command in a later turn of the event loop, in the order sent, and only commands sent after they
// connected. Pages connect to commandReceived and ignore the types they do not handle.
class DesktopWorkspaceController : public QObject {
    Q_OBJECT
public:
    explicit DesktopWorkspaceController(QObject* parent = nullptr) : QObject(parent) {}

    void dispatch(DesktopWorkspaceCommand command);
    // Drops every later command; listeners get closed() once.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void commandReceived(const mesavo::ui::DesktopWorkspaceCommand& command);
    void closed();

private:
    bool m_disposed = false;
};

} // namespace mesavo::ui

Q_DECLARE_METATYPE(mesavo::ui::DesktopWorkspaceCommand)
