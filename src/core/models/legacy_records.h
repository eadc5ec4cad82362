#pragma once

// Records of the first storage format: table orders. Only the legacy loader and backups read them; nothing
// in the current system creates them.

#include "models/change_notifier.h"
#include "models/local_date_time.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

struct DiningTable {
    QString id;
    int number = 0;
};

struct OrderItem {
    Product product;
    int quantity = 1;
    std::optional<QString> note;
};

enum class OrderStatus { open, closed };

// A table order of the first format (observable, as it was).
class Order : public ChangeNotifier {
public:
    QList<OrderItem> items;
    OrderStatus status = OrderStatus::open;
    LocalDateTime createdAt;

    Order() = default;
    Order(QList<OrderItem> items, OrderStatus status, LocalDateTime createdAt)
        : items(std::move(items)), status(status), createdAt(createdAt) {}
};

struct ItemPedido {
    QString name;
    int quantity = 0;
    double price = 0;
};

// A printable order of the first format.
struct Pedido {
    std::optional<int> id;
    QString customer; // the value printed in its heading
    LocalDateTime date;
    QList<ItemPedido> items;

    double total() const
    {
        double sum = 0;
        for (const ItemPedido& item : items)
            sum += item.quantity * item.price;
        return sum;
    }
};

} // namespace mesavo
