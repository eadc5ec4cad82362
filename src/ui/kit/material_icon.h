/*
 * Names the icon glyphs by code point and turns a name into the one-character string that text
 * drawing needs. The string shows the intended symbol only when drawn with the font from
 * DesktopFonts::icon().
 */
#pragma once

#include <QString>

namespace mesavo::ui {

// Glyphs of the bundled Material icon font, by code point (the font's ligature names in comments are how
// the glyphs are known elsewhere). Add a glyph here before using it.
enum class MaterialIcon : char16_t {
    // The values lie in Unicode's Private Use Area (U+E000 to U+F8FF), where each font defines its
    // own symbols, so another font has no matching glyph to offer. Each value is explicit, so
    // reordering or inserting entries changes no icon.
    add = 0xe145,
    addBusiness = 0xe729,
    arrowForward = 0xe5c8,
    chevronRight = 0xe5cc,
    close = 0xe5cd,
    construction = 0xea3c,
    deliveryDining = 0xea72,
    desktopWindows = 0xe30c,
    dns = 0xe875,
    errorOutline = 0xe001,
    insertChart = 0xe24b,
    info = 0xe88e,
    keyboardReturn = 0xe31b,
    menu = 0xe5d2,
    pointOfSale = 0xf17e,
    receiptLong = 0xef6e,
    restaurantMenu = 0xe561,
    restorePage = 0xe929,
    roomService = 0xeb49,
    router = 0xe328,
    search = 0xe8b6,
    settings = 0xe8b8,
    store = 0xe8d1,
    storefront = 0xea12,
    supportAgent = 0xf0e2,
    swapHoriz = 0xe8d4,
    systemUpdate = 0xe62a,
    tableRestaurant = 0xeac6,
    businessCenter = 0xeb3f,
    addCircle = 0xe147,
    attachMoney = 0xe227,
    cancel = 0xe5c9,
    check = 0xe5ca,
    checkCircle = 0xe86c,
    cropFree = 0xe3c2,
    creditCard = 0xe870,
    deleteOutline = 0xe872,
    dragHandle = 0xe25d,
    edit = 0xe3c9,
    flashOn = 0xe3e7,
    group = 0xe7ef,
    keyboardArrowDown = 0xe313,
    localAtm = 0xe53e,
    localOffer = 0xe54e,
    lock = 0xe897,
    lockOutline = 0xe899,
    monetizationOn = 0xe263,
    payment = 0xe8a1,
    receipt = 0xe8b0,
    restaurant = 0xe56c,
    tune = 0xe429,
    warning = 0xe002,
    checkBoxOutlineBlank = 0xe835,
    gridView = 0xe9b0,
    localPizza = 0xe552,
    moreVert = 0xe5d4,
    notes = 0xe26c,
    radioButtonChecked = 0xe837,
    shoppingCart = 0xe8cc,
    viewModule = 0xe8f0,
    arrowBack = 0xe5c4,
    checklist = 0xe6b1,
    remove = 0xe15b,
    searchOff = 0xea76,
};

// One QChar is enough because the enum's char16_t base limits a code point to 0xFFFF;
// MaterialIcon::add becomes the single character U+E145.
inline QString glyph(MaterialIcon icon)
{
    return QString(QChar(static_cast<char16_t>(icon)));
}

} // namespace mesavo::ui
