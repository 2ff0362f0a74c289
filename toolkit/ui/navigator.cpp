#include "toolkit/ui/navigator.h"

#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/modal_overlay.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>

namespace vaylo {
namespace {

// A scrolling page is a Tab stop only while it has more to show (its arrow and page keys then
// scroll it); one that shows everything would take a Tab that draws nothing useful and does
// nothing on Enter. Text fields scroll too, but always take the focus.
bool scrollsNothing(const QWidget* widget) {
    const auto* area = qobject_cast<const QScrollArea*>(widget);
    return area && area->verticalScrollBar()->maximum() <= 0 &&
           area->horizontalScrollBar()->maximum() <= 0;
}

// Who a control is to the user: its kind and what it says (its accessible name, its text or its
// object name); empty when it says nothing.
QString controlIdentity(const QWidget* widget) {
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = button->text();
    if (name.isEmpty())
        name = widget->objectName();
    if (name.isEmpty())
        return {};
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('\n') + name;
}

bool canTakeFocus(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// Every scrolling page around `widget` brings it into view.
void scrollIntoView(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(widget, 8, 8);
    }
}

// Hands the navigator every click on a widget inside it. The clicked control keeps no focus of its
// own (a tool button takes none on a click), but a sheet it opens gives the focus back to it.
class ClickWatcher : public QObject {
public:
    explicit ClickWatcher(Navigator* nav, std::function<void(QWidget*)> clicked)
        : QObject(nav), m_nav(nav), m_clicked(std::move(clicked)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
            m_nav->isAncestorOf(static_cast<QWidget*>(watched)))
            m_clicked(static_cast<QWidget*>(watched));
        return false;
    }

private:
    Navigator* m_nav;
    std::function<void(QWidget*)> m_clicked;
};

}  // namespace

Navigator::Navigator(Scheduler& scheduler, QWidget* parent) : QWidget(parent) {
    m_snackBars = new SnackBarHost(this, scheduler);
    m_focusRing = new FocusRing(this);
    new ClickWatcher(this, [this](QWidget* widget) { noteClicked(widget); });
    connect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
    // A message that outlives its route keeps off the controls of the route now on top.
    connect(this, &Navigator::routesChanged, m_snackBars, [this] {
        if (m_snackBars->isVisible())
            m_snackBars->reposition();
    });
}

void Navigator::noteClicked(QWidget* widget) {
    // The release reaches the widget under the pointer first, then its parents: the first one
    // names the control. Its handling runs before the next turn of the event loop.
    if (m_clicked)
        return;
    while (widget && widget != this && !(widget->focusPolicy() & Qt::TabFocus))
        widget = widget->parentWidget();
    if (!widget || widget == this)
        return;
    m_clicked = widget;
    QTimer::singleShot(0, this, [this] { m_clicked = nullptr; });
}

void Navigator::onFocusChanged(QWidget* old, QWidget* now) {
    // Only a control that went away leaves the focus on nothing while the window stays active (a
    // window that lets go of it is inactive by then). Keys would then reach the window alone, and
    // neither Escape nor Tab would find the route.
    QWidget* top = currentRoute();
    if (now || !old || !top || !top->isAncestorOf(old) || !window()->isActiveWindow())
        return;
    // `old` may be half destroyed: read nothing more of it, and act once its deletion is over.
    QTimer::singleShot(0, this, [this, route = QPointer<QWidget>(top)] {
        if (route && route == currentRoute() && !QApplication::focusWidget() &&
            window()->isActiveWindow())
            route->setFocus(Qt::OtherFocusReason);
    });
}

bool Navigator::back() {
    QWidget* top = currentRoute();
    if (!top || !canPop())
        return false;
    if (qobject_cast<ModalOverlay*>(top))
        return pop();
    if (auto* handler = dynamic_cast<RouteBackHandler*>(top)) {
        handler->handleBack();
        return true;
    }
    return pop();
}

void Navigator::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (back()) {
            event->accept();
            return;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        // Buttons take Space; a desktop user presses Enter too.
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button && isAncestorOf(button) && button->isEnabled() && button->isVisible()) {
            button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    // A key press that a control left unaccepted travels up through its route to here. When
    // handling it took the focus out of that route (the route closed, or another covers it), what
    // is left of it is stale: passed on, Enter would press the control that has the focus now
    // (the button that opened a dialog, on the dialog's own Enter).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* route = static_cast<QWidget*>(watched);
        QWidget* focused = QApplication::focusWidget();
        if (route != currentRoute() && focused && focused != route &&
            !route->isAncestorOf(focused)) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Navigator::focusNextPrevChild(bool next) {
    QWidget* top = currentRoute();
    if (!top)
        return QWidget::focusNextPrevChild(next);
    QWidget* current = QApplication::focusWidget();
    QWidget* start = current && top->isAncestorOf(current) ? current : top;
    QWidget* candidate = start;
    // Walk the focus chain from where focus is, keeping to the top route, and wrap around.
    for (int guard = 0; guard < 100000; ++guard) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == start)
            break;
        if (top->isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy() &&
            !scrollsNothing(candidate)) {
            // Qt also lands here when the focused control is hidden or disabled (a removed row's
            // button, a full list's paste): that hand-over is no key press, so it must not show
            // the keyboard's focus ring.
            const bool handOver = current && (!current->isVisible() || !current->isEnabled());
            candidate->setFocus(handOver ? Qt::OtherFocusReason
                                : next   ? Qt::TabFocusReason
                                         : Qt::BacktabFocusReason);
            scrollIntoView(candidate);
            return true;
        }
    }
    // A route without a stop keeps the key: passed on, the window would hand the focus to a
    // control behind the route's barrier.
    if (!current || !top->isAncestorOf(current))
        top->setFocus(Qt::OtherFocusReason);
    return true;
}

Navigator::~Navigator() {
    // The routes' controls go after this body: their focus changes must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Whoever still waits learns that its route is gone.
    for (Route& route : m_routes) {
        if (route.widget)
            disconnect(route.widget, nullptr, this, nullptr);
        route.result.complete(QVariant());
    }
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return nav;
    }
    return nullptr;
}

void Navigator::setRoot(QWidget* page) {
    Q_ASSERT(m_routes.empty());
    (void)addRoute(page, true);
}

QCoro::Task<QVariant> Navigator::push(QWidget* page) {
    const RouteResult result = addRoute(page, true);
    co_return co_await result;
}

QCoro::Task<QVariant> Navigator::pushModal(QWidget* overlay) {
    const RouteResult result = addRoute(overlay, false);
    co_return co_await result;
}

RouteResult Navigator::addRoute(QWidget* widget, bool opaque) {
    Route route;
    route.widget = widget;
    route.opaque = opaque;
    widget->setParent(this);
    widget->setGeometry(rect());
    connect(widget, &QObject::destroyed, this, &Navigator::onRouteDestroyed);
    widget->installEventFilter(this);
    m_routes.push_back(route);
    // The route below lets go of the focus first: hidden, it would pass it down the Tab chain to
    // whatever stop comes next. Shown, the new route may put it on its first action (its
    // showEvent); only if it does not does the route itself (or its focus proxy) take it, so that
    // Enter and Space press what the route chose without a Tab first.
    Route* below = m_routes.size() > 1 && m_routes[m_routes.size() - 2].widget
                       ? &m_routes[m_routes.size() - 2]
                       : nullptr;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        // Noted on the route below, which gets it back when the new route closes.
        if (below && below->widget->isAncestorOf(focused))
            below->lastFocus = focused;
        focused->clearFocus();
    }
    // A sheet or dialog opened by a click gives the focus back to the control clicked.
    if (below && !opaque && m_clicked && below->widget->isAncestorOf(m_clicked))
        below->lastFocus = m_clicked;
    relayout();
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != widget && !widget->isAncestorOf(focused))) {
        // While the window is not active a route's choice is only noted (its focusWidget()),
        // and the window hands it out when it is activated: keep that choice too.
        QWidget* chosen = widget->focusWidget();
        if (chosen && chosen != widget && widget->isAncestorOf(chosen) && chosen->isVisible())
            chosen->setFocus();
        else
            widget->setFocus();
    }
    emit routesChanged();
    return route.result;
}

QWidget* Navigator::currentRoute() const {
    return m_routes.empty() ? nullptr : m_routes.back().widget.data();
}

int Navigator::indexOfRouteContaining(const QWidget* widget) const {
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        for (int i = 0; i < static_cast<int>(m_routes.size()); ++i) {
            if (m_routes[i].widget == w)
                return i;
        }
    }
    return -1;
}

bool Navigator::stillShown(const QWidget* widget) const {
    return widget && indexOfRouteContaining(widget) >= 0;
}

bool Navigator::isCurrent(const QWidget* widget) const {
    const int index = indexOfRouteContaining(widget);
    return index >= 0 && index == static_cast<int>(m_routes.size()) - 1;
}

bool Navigator::pop(const QVariant& result) {
    if (!canPop())
        return false;
    removeRouteAt(static_cast<int>(m_routes.size()) - 1, result);
    return true;
}

bool Navigator::close(const QWidget* widget, const QVariant& result) {
    const int index = indexOfRouteContaining(widget);
    if (index <= 0)
        return false;
    removeRouteAt(index, result);
    return true;
}

void Navigator::removeRouteAt(int index, const QVariant& result) {
    Route route = m_routes[index];
    m_routes.erase(m_routes.begin() + index);
    if (route.widget) {
        disconnect(route.widget, nullptr, this, nullptr);
        route.widget->hide();
        route.widget->deleteLater();
    }
    relayout();
    if (index == static_cast<int>(m_routes.size())) {
        // The route now on top takes the focus back where it was when it was covered (the hub's
        // card that opened a tool), or gives it to its own first choice.
        Route& top = m_routes.back();
        QWidget* last = top.lastFocus;
        top.lastFocus = nullptr;
        if (last && top.widget && top.widget->isAncestorOf(last) && last->isVisible() &&
            last->isEnabled() && last->focusPolicy() != Qt::NoFocus)
            last->setFocus(Qt::OtherFocusReason);
        else if (top.widget)
            top.widget->setFocus();
    } else if (QWidget* top = currentRoute()) {
        top->setFocus();
    }
    emit routesChanged();
    route.result.complete(result);
}

void Navigator::onRouteDestroyed(QObject* object) {
    for (int i = 0; i < static_cast<int>(m_routes.size()); ++i) {
        // The QPointer is already null here; match the raw address instead.
        if (m_routes[i].widget.isNull() || m_routes[i].widget.data() == object) {
            RouteResult result = m_routes[i].result;
            m_routes.erase(m_routes.begin() + i);
            relayout();
            emit routesChanged();
            result.complete(QVariant());
            return;
        }
    }
}

void Navigator::relayout() {
    // From the top down, routes are shown until the first page, which hides all below it.
    bool covered = false;
    for (int i = static_cast<int>(m_routes.size()) - 1; i >= 0; --i) {
        QWidget* w = m_routes[i].widget;
        if (!w)
            continue;
        w->setGeometry(rect());
        w->setVisible(!covered);
        if (m_routes[i].opaque)
            covered = true;
    }
    for (const Route& route : m_routes) {
        if (route.widget && route.widget->isVisibleTo(this))
            route.widget->raise();
    }
    m_snackBars->raise();
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A page's layout for the new size may hide, move or rebuild the control with the focus; Qt
    // then hands the focus down the chain (to Back, whose Space leaves the page).
    QWidget* const top = currentRoute();
    QWidget* const focused = QApplication::focusWidget();
    const QPointer<QWidget> before =
        top && focused && top->isAncestorOf(focused) ? focused : nullptr;
    const QString identity = before ? controlIdentity(before) : QString();
    for (const Route& route : m_routes) {
        if (route.widget)
            route.widget->setGeometry(rect());
    }
    m_snackBars->reposition();
    if (top && (before || !identity.isEmpty()))
        keepFocus(top, before, identity);
}

void Navigator::keepFocus(QWidget* route, QWidget* before, const QString& identity) {
    QWidget* target = nullptr;
    if (before && route->isAncestorOf(before) && canTakeFocus(before)) {
        target = before;
    } else if (!identity.isEmpty()) {
        // Rebuilt (or moved into a new box): the control that says the same is the one the user
        // had; where several do, none of them surely is.
        for (QWidget* w : route->findChildren<QWidget*>()) {
            if (w == before || !canTakeFocus(w) || controlIdentity(w) != identity)
                continue;
            if (target)
                return;
            target = w;
        }
    }
    if (!target)
        return;
    if (QApplication::focusWidget() != target)
        target->setFocus(Qt::OtherFocusReason);
    // A page that scrolls may have laid it out of view: the keyboard's user would lose sight of
    // the control that Space presses. Once the page's layouts have settled.
    if (m_focusRing->keyboardInUse()) {
        QTimer::singleShot(0, this, [target = QPointer<QWidget>(target)] {
            if (target && target->hasFocus())
                scrollIntoView(target);
        });
    }
}

}  // namespace vaylo
