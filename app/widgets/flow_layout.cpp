/*
 * Places items in rows from left to right. arrange walks the items once and either applies their
 * positions (from setGeometry) or only measures the height (from heightForWidth). The layout owns
 * its items and deletes them on destruction. The size hint is the largest single minimum size, so
 * a parent may shrink the layout down to its widest item.
 */
#include "app/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace vaylo {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt hands over ownership, so each item is deleted here.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    // A zero-height rect with apply set to false only computes the height.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than a whole row gets the row (wrapping its own text when it can).
        QSize size = item->sizeHint();
        if (size.width() > area.width()) {
            // The item takes the row's width, but never less than its own minimum, so it can still
            // overflow a very narrow row.
            size.setWidth(std::max(area.width(), item->minimumSize().width()));
            if (item->hasHeightForWidth())
                size.setHeight(item->heightForWidth(size.width()));
        }
        // Wraps only when the row already holds an item. For example, in an area spanning 0–99, an
        // item of width 50 at x = 60 reaches 110 > 100 and so moves to the next row.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    const QMargins m = contentsMargins();
    // The height runs from the rect's top to the bottom of the last row, plus the bottom margin;
    // area.y() already includes the top margin.
    return y + rowHeight - rect.y() + m.bottom();
}

}  // namespace vaylo
