// What an open sheet or dialog owes the keyboard's user and a small window: Tab goes from stop to
// stop inside it, every stop is a control that does something and is brought wholly into view,
// its focus ring is drawn only around the part of it that can be seen, and every label shows its
// whole text (wrapped where it is long), none cut at the sheet's edge.
#pragma once

#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>

namespace vaylo::test {

// A widget as a failure message names it: its class and what it says (its accessible name, a
// button's text, or its object name).
inline std::string describeWidget(const QWidget* w) {
    if (!w)
        return "nothing";
    QString text = w->accessibleName();
    if (text.isEmpty())
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text();
    if (text.isEmpty())
        text = w->objectName();
    return (QString::fromLatin1(w->metaObject()->className()) + " '" + text + "'").toStdString();
}

// The part of `w` that its parents leave visible, in `window`'s coordinates.
inline QRect visiblePart(const QWidget* w, const QWidget* window) {
    QRect visible(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        visible &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    return visible;
}

// The first parent of `w` that cuts it, or null.
inline const QWidget* cutBy(const QWidget* w, const QWidget* window) {
    const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!QRect(p->mapTo(window, QPoint(0, 0)), p->size()).contains(rect))
            return p;
        if (p == window)
            break;
    }
    return nullptr;
}

// One of Qt's own controls: a button, a slider, a spin box, a combo box or a text field (read-only
// text too, which takes room a control must not share).
inline bool isQtControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// A stop the user can act on: a button, a field, a list, a slider, a page with more to scroll
// to, or a control of our own that tells assistive technology what kind it is.
inline bool isControl(QWidget* w) {
    // Read-only text is a stop only while it has more to scroll to (below).
    const auto* plain = qobject_cast<QPlainTextEdit*>(w);
    const auto* rich = qobject_cast<QTextEdit*>(w);
    const bool readOnly = (plain && plain->isReadOnly()) || (rich && rich->isReadOnly());
    if ((isQtControl(w) && !readOnly) || qobject_cast<QAbstractItemView*>(w))
        return true;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        return area->verticalScrollBar()->maximum() > 0 ||
               area->horizontalScrollBar()->maximum() > 0;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return false;
    switch (face->role()) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::EditableText:
        case QAccessible::List:
        case QAccessible::ListItem:
        case QAccessible::Link:
        case QAccessible::PageTab:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
            return true;
        default:
            return false;
    }
}

// The focus ring of `nav` is drawn around `control` where the user sees it: over every route, not
// hidden behind the page it goes around. Empty when it is; otherwise what is wrong.
inline std::string ringTrouble(Navigator& nav, const QWidget* control) {
    const FocusRing* ring = nav.focusRing();
    if (ring->target() != control)
        return "no focus ring around " + describeWidget(control) + " (the ring is around " +
               describeWidget(ring->target()) + ")";
    // Siblings are painted in the order of their list: the last one lies on top.
    const QObjectList& order = nav.children();
    const qsizetype at = order.indexOf(ring);
    for (qsizetype i = at + 1; i < order.size(); ++i) {
        const auto* above = qobject_cast<const QWidget*>(order[i]);
        if (above && nav.stillShown(above) && above->isVisible() &&
            above->geometry().intersects(ring->geometry()))
            return "the focus ring around " + describeWidget(control) + " lies under " +
                   describeWidget(above);
    }
    return {};
}

// The focus ring of `nav` is drawn around `control` (as ringTrouble) and only inside what `area`
// (a sheet's panel, a page) shows of itself. Empty when it is; otherwise what is wrong.
inline std::string ringInsideTrouble(Navigator& nav, const QWidget* control, const QWidget* area) {
    if (std::string trouble = ringTrouble(nav, control); !trouble.empty())
        return trouble;
    const FocusRing* ring = nav.focusRing();
    QRegion drawn(ring->geometry());
    if (!ring->mask().isEmpty())
        drawn &= ring->mask().translated(ring->pos());
    const QRegion outside = drawn - QRegion(visiblePart(area, &nav));
    if (outside.isEmpty())
        return {};
    const QRect out = outside.boundingRect();
    return "the focus ring around " + describeWidget(control) + " is drawn outside " +
           describeWidget(area) + ", over " + std::to_string(out.x()) + ".." +
           std::to_string(out.right()) + ", " + std::to_string(out.y()) + ".." +
           std::to_string(out.bottom());
}

// Tabs from stop to stop through the open `sheet` of `nav` in `window`: Tab stays inside it, each
// stop is a control, is brought wholly into the window, and has its ring drawn around the part of
// it that can be seen and nowhere else.
inline void expectEveryStopInView(Navigator& nav, QWidget* window, QWidget* sheet,
                                  const std::string& where) {
    FocusRing* ring = nav.focusRing();
    QWidget* first = nullptr;
    for (int stop = 0; stop < 60; ++stop) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : window, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        // Tab stays inside the sheet, even when it has no stop at all.
        EXPECT_TRUE(now && (now == sheet || sheet->isAncestorOf(now)))
            << where << ": Tab leaves the sheet for " << describeWidget(now);
        if (!now || now == before || now == first || !sheet->isAncestorOf(now))
            break;
        if (!first)
            first = now;
        EXPECT_TRUE(isControl(now))
            << where << ": Tab stops at " << describeWidget(now) << ", which does nothing";
        const QRect rect(now->mapTo(window, QPoint(0, 0)), now->size());
        const QRect visible = visiblePart(now, window);
        // A scrolling page that has the focus shows what it can; its own bar stands for it.
        if (!qobject_cast<QAbstractScrollArea*>(now)) {
            EXPECT_EQ(visible, rect)
                << where << ": " << describeWidget(now) << " at " << rect.y() << ".."
                << rect.bottom() << " shows only " << visible.y() << ".." << visible.bottom()
                << ", cut by " << describeWidget(cutBy(now, window));
        }
        const std::string trouble = ringTrouble(nav, now);
        EXPECT_EQ(trouble, "") << where;
        if (!ring->target())
            continue;
        QRegion drawn(ring->geometry());
        if (!ring->mask().isEmpty())
            drawn &= ring->mask().translated(ring->pos());
        drawn = drawn.translated(nav.mapTo(window, QPoint(0, 0)));
        constexpr int kOutset = 6;  // the ring's gap and stroke
        const QRegion outside =
            drawn - QRegion(visible.adjusted(-kOutset, -kOutset, kOutset, kOutset));
        EXPECT_TRUE(outside.isEmpty())
            << where << ": the ring around " << describeWidget(now) << " is drawn outside it, over "
            << outside.boundingRect().y() << ".." << outside.boundingRect().bottom();
    }
}

// Every label in `sheet` shows its whole text: a long one wraps inside its box, and none runs past
// what holds it sideways (a sheet scrolls up and down only).
inline void expectLabelsWhole(QWidget* sheet, QWidget* window, const std::string& where) {
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (!label->isVisibleTo(sheet) || text.trimmed().isEmpty() || !label->pixmap().isNull() ||
            label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        label->ensurePolished();
        const QRect box = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QSize needed =
            label->fontMetrics().boundingRect(QRect(0, 0, box.width(), 100000), flags, text).size();
        // The metrics' box counts a pixel or two of leading that a label may leave out.
        constexpr int kLeading = 2;
        EXPECT_TRUE(needed.width() <= box.width() && needed.height() <= box.height() + kLeading)
            << where << ": '" << text.toStdString() << "' needs " << needed.width() << "x"
            << needed.height() << " and has " << box.width() << "x" << box.height();
        const QRect rect(label->mapTo(window, QPoint(0, 0)), label->size());
        const QRect visible = visiblePart(label, window);
        if (visible.isEmpty())
            continue;  // scrolled out of view: the sheet brings it back
        EXPECT_TRUE(visible.left() == rect.left() && visible.right() == rect.right())
            << where << ": '" << text.toStdString() << "' at " << rect.x() << ".." << rect.right()
            << " is cut to " << visible.x() << ".." << visible.right();
    }
}

}  // namespace vaylo::test
