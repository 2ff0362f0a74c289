#include "toolkit/ui/navigator.h"

#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/modal_overlay.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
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

// Scrolls `bar` as little as it takes for the span from `start` to `end` (in the content's
// coordinates) to show within `page`, with a margin where there is room for one; a span longer
// than the page shows from its start.
void reveal(QScrollBar* bar, int start, int end, int page) {
    const int length = end - start + 1;
    int value = bar->value();
    if (length > page) {
        value = start;
    } else {
        const int margin = std::min(8, (page - length) / 2);
        if (start - margin < value)
            value = start - margin;
        else if (end + margin >= value + page)
            value = end + margin - page + 1;
    }
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

// Every scrolling page around `widget` brings the whole of it into view (Qt's own
// ensureWidgetVisible shows only a field's text cursor).
void scrollIntoView(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QRect box(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
        const QSize page = area->viewport()->size();
        reveal(area->verticalScrollBar(), box.top(), box.bottom(), page.height());
        reveal(area->horizontalScrollBar(), box.left(), box.right(), page.width());
    }
}

const char* const kStandInProperty = "vaylo.focusStandIn";

// Hands the navigator every click on a widget inside it, and every focus that comes to one other
// than by the pointer. The clicked control keeps no focus of its own (a tool button takes none on
// a click), but a sheet it opens gives the focus back to it.
class InputWatcher : public QObject {
public:
    InputWatcher(Navigator* nav, std::function<void(QWidget*)> clicked,
                 std::function<void()> focused)
        : QObject(nav), m_nav(nav), m_clicked(std::move(clicked)), m_focused(std::move(focused)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::MouseButtonRelease &&
            m_nav->isAncestorOf(static_cast<QWidget*>(watched)))
            m_clicked(static_cast<QWidget*>(watched));
        if (event->type() == QEvent::FocusIn &&
            m_nav->isAncestorOf(static_cast<QWidget*>(watched))) {
            // A click lands on what the user sees; a window that comes back, or a menu that
            // closes, returns the focus to where the user left it.
            switch (static_cast<QFocusEvent*>(event)->reason()) {
                case Qt::MouseFocusReason:
                case Qt::ActiveWindowFocusReason:
                case Qt::PopupFocusReason:
                    break;
                default:
                    m_focused();
                    break;
            }
        }
        return false;
    }

private:
    Navigator* m_nav;
    std::function<void(QWidget*)> m_clicked;
    std::function<void()> m_focused;
};

}  // namespace

Navigator::Navigator(Scheduler& scheduler, QWidget* parent) : QWidget(parent) {
    m_snackBars = new SnackBarHost(this, scheduler);
    m_focusRing = new FocusRing(this);
    new InputWatcher(
        this, [this](QWidget* widget) { noteClicked(widget); }, [this] { revealFocus(); });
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
    // A stand-in holds a folded control's focus only until the focus moves on inside the window
    // (its own menu opening takes it nowhere).
    if (m_heldFor && now && now != m_standIn && isAncestorOf(now))
        m_heldFor = nullptr;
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
    // The ring stays over the routes just raised: the focus may already be on the control it goes
    // around (handed there as the closing route hid), and then no focus change places it again.
    m_focusRing->raise();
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
    // Noted now: the layout's own hand-over down the chain would end it.
    const QPointer<QWidget> heldFor = before && before == m_standIn ? m_heldFor : nullptr;
    for (const Route& route : m_routes) {
        if (route.widget)
            route.widget->setGeometry(rect());
    }
    m_snackBars->reposition();
    if (top && (before || !identity.isEmpty()))
        keepFocus(top, before, heldFor, identity);
}

void Navigator::setFocusStandIn(QWidget* control, QWidget* standIn) {
    control->setProperty(kStandInProperty, QVariant::fromValue(QPointer<QWidget>(standIn)));
}

QWidget* Navigator::focusStandIn(const QWidget* control) {
    return control->property(kStandInProperty).value<QPointer<QWidget>>().data();
}

QWidget* Navigator::focusHeldFor(const QWidget* standIn) const {
    return standIn && standIn == m_standIn && standIn->hasFocus() ? m_heldFor.data() : nullptr;
}

void Navigator::keepFocus(QWidget* route, QWidget* before, QWidget* heldFor,
                          const QString& identity) {
    QWidget* target = nullptr;
    QWidget* folded = nullptr;  // the control whose focus the target holds from now on
    QWidget* standIn = before ? focusStandIn(before) : nullptr;
    if (before && route->isAncestorOf(before) && canTakeFocus(before)) {
        target = before;
    } else if (standIn && route->isAncestorOf(standIn) && canTakeFocus(standIn)) {
        // Folded away (History into the ⋮ menu): the control that now holds it.
        target = standIn;
        folded = before;
    } else if (before && heldFor && route->isAncestorOf(heldFor) && canTakeFocus(heldFor)) {
        // A stand-in folded away in turn gives the focus back to the control it held it for.
        target = heldFor;
    } else if (before && route->isAncestorOf(before)) {
        // A stand-in that held nothing: the first control it stands in for, in Tab order.
        for (QWidget* w = route->nextInFocusChain(); w && w != route; w = w->nextInFocusChain()) {
            if (route->isAncestorOf(w) && focusStandIn(w) == before && canTakeFocus(w)) {
                target = w;
                break;
            }
        }
    }
    if (!target && !identity.isEmpty()) {
        // Rebuilt (or moved into a new box): the control that says the same is the one the user
        // had; where several do, none of them surely is.
        int twins = 0;
        for (QWidget* w : route->findChildren<QWidget*>()) {
            if (w != before && canTakeFocus(w) && controlIdentity(w) == identity) {
                target = w;
                ++twins;
            }
        }
        if (twins > 1)
            target = nullptr;
    }
    if (target && QApplication::focusWidget() != target)
        target->setFocus(Qt::OtherFocusReason);
    if (folded) {
        m_heldFor = folded;
        m_standIn = target;
    }
    // A page that scrolls may have laid the control out of view: the user would lose sight of
    // the control that Space presses, or of the field that typing fills.
    revealFocus();
}

void Navigator::revealFocus() {
    if (m_revealPending)
        return;
    m_revealPending = true;
    QTimer::singleShot(0, this, [this] {
        m_revealPending = false;
        QWidget* focused = QApplication::focusWidget();
        QWidget* top = currentRoute();
        if (!focused || !top || !top->isAncestorOf(focused))
            return;
        // Layouts run in posted requests, each of which may post the next (a page's column,
        // then the content of a scrolling area inside it): where the control ends up is known
        // once none moves it any more.
        const QPointer<QWidget> target = focused;
        QPoint at = target->mapTo(this, QPoint(0, 0));
        for (int pass = 0; pass < 8 && target; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (!target)
                return;
            const QPoint now = target->mapTo(this, QPoint(0, 0));
            if (now == at && pass > 0)
                break;
            at = now;
        }
        if (target && target->hasFocus())
            scrollIntoView(target);
    });
}

}  // namespace vaylo
