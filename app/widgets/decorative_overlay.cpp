/*
 * Makes widgets purely decorative and keeps an overlay covering its parent. markDecorative sets a
 * property that a process-wide accessibility factory looks for. For such widgets the factory
 * supplies an interface that reports no role, no text, no children and an invisible, unfocusable
 * state. The overlay watches its parent for resizes and re-parenting. Each time, it sets itself to
 * the parent's rect and raises itself above its siblings.
 */
#include "app/widgets/decorative_overlay.h"

#include "toolkit/base/app_scope.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

namespace vaylo {
namespace {

constexpr const char* kDecorativeProperty = "vayloDecorative";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Returning nullptr leaves any widget without the property to Qt's usual accessible interface.
QAccessibleInterface* decorativeFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kDecorativeProperty).toBool())
        return new HiddenAccessible(widget);
    return nullptr;
}

// Installed once per run of the application, and removed at its release.
void installFactoryOnce() {
    // The release callback clears this flag, so an application started again in the same process
    // installs the factory anew.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(decorativeFactory);
    atAppRelease([] {
        QAccessible::removeFactory(decorativeFactory);
        installed = false;
    });
}

}  // namespace

DecorativeOverlay::DecorativeOverlay(QWidget* parent) : QWidget(parent) {
    markDecorative(this);
    if (parent) {
        parent->installEventFilter(this);
        followParent();
    }
}

void DecorativeOverlay::markDecorative(QWidget* widget) {
    installFactoryOnce();
    widget->setProperty(kDecorativeProperty, true);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
}

bool DecorativeOverlay::isDecorative(const QWidget* widget) {
    return widget && widget->property(kDecorativeProperty).toBool();
}

// The event goes on to the base handler unchanged, so the parent still handles its own resize.
bool DecorativeOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        followParent();
    return QWidget::eventFilter(watched, event);
}

bool DecorativeOverlay::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        if (parentWidget()) {
            // A widget re-parented after construction gets the filter here, since the constructor
            // could only watch the parent it had then.
            parentWidget()->installEventFilter(this);
            followParent();
        }
    }
    return QWidget::event(event);
}

void DecorativeOverlay::followParent() {
    if (QWidget* p = parentWidget()) {
        // p->rect() starts at (0, 0), which in the parent's coordinates is exactly the parent's
        // area.
        setGeometry(p->rect());
        raise();
    }
}

}  // namespace vaylo
