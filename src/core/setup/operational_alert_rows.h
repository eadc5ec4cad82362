#pragma once

#include "models/product.h"

#include <QString>
#include <optional>

namespace mesavo::setup {

// A support row's second line: the stored preview, unless it is absent or only white space.
QString supportReplySubtitle(const std::optional<QString>& preview, const QString& fallback);

// A stock row reads "low" while some stock is left, "out of stock" otherwise.
inline bool stockRowIsLow(const Product& product) { return product.stock > 0; }

} // namespace mesavo::setup
