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

inline std::string describeWidget(const QWidget* w) {
    if (!w)
        return "nothing";
    return (QString::fromLatin1(w->metaObject()->className()) + " '" +
            (w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName()) + "'")
        .toStdString();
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

// A stop the user can act on: a button, a field, a list, a slider, a page with more to scroll
// to, or a control of our own that tells assistive technology what kind it is.
inline bool isControl(QWidget* w) {
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractItemView*>(w))
        return true;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w); edit && !edit->isReadOnly())
        return true;
    if (auto* edit = qobject_cast<QTextEdit*>(w); edit && !edit->isReadOnly())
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
        EXPECT_EQ(ring->target(), now) << where << ": no focus ring around " << describeWidget(now);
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
