// The navigator: a stack of routes filling the root view. A page covers everything below it
// (covered pages are hidden, which mutes their tickers); a modal route (sheet, dialog) lies over
// the route below, which stays shown behind its barrier.
//
// push() hands back a task that completes with the route's result when the route is closed, or
// with a null QVariant when it is removed another way (its widget deleted, the navigator gone).
// The task resumes from the event loop after the close; the awaiting code must check that its
// own widget still exists (QPointer) before touching it.
//
// Keyboard, as desktop users expect it: Escape closes the top sheet or dialog, and on a pushed
// page does what its back button does (back(), below); Enter and Return press the focused button
// as Space does; Tab and Backtab stay inside the top route (nothing behind a sheet's barrier is
// reached); the control with keyboard focus shows the focus ring in the theme's accent. Closing
// a route gives the focus back to the control that had it on the route below (the card that
// opened a tool gets it back on Escape); a sheet or dialog opened by a click gives it to the
// control clicked, as one opened from the keyboard does. A resize leaves the focus where it was: a
// control that a page's layout for the new size moves keeps it, and one it rebuilds hands it to
// its twin (the one control of the same kind that says the same); one that it folds away (into an
// overflow menu) hands it to its stand-in, which gives it back when the control shows again. The
// control with the focus is in view: after a resize, and whenever the focus comes to it other than
// by a click (a sheet or dialog opens on a field, a route closes, Tab), every scrolling area around
// it scrolls to it once the layouts have settled. A key press acts once: when handling it closes,
// covers or replaces its route (Enter in a dialog's field saves and closes the dialog), the rest of
// it goes nowhere, so it never presses the control that has the focus now. While the window is
// active the focus never drops out of the top route: when the control that has it is deleted (a
// sheet rebuilds its list), the route takes it back (its own first choice), so that Escape and Tab
// keep working there.
//
// Ownership: the navigator owns every route's widget and deletes it when the route is closed.
// Threading: UI thread only.
#pragma once

#include "toolkit/base/scheduler.h"
#include "toolkit/ui/route_result.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

namespace vaylo {

class FocusRing;
class SnackBarHost;

// A page whose way back is more than closing it (asking first, logging an abandoned decision):
// Escape then calls handleBack() instead of closing the page. Pages implement it beside QWidget.
class RouteBackHandler {
public:
    virtual ~RouteBackHandler() = default;
    virtual void handleBack() = 0;
};

class Navigator : public QWidget {
    Q_OBJECT
public:
    // `scheduler` times the snack bars; it must outlive the navigator.
    explicit Navigator(Scheduler& scheduler, QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget` (searching up its parents), or null.
    static Navigator* of(const QWidget* widget);

    // The first page; it cannot be popped.
    void setRoot(QWidget* page);

    // Shows `page` over the current route and completes with its result when it closes.
    QCoro::Task<QVariant> push(QWidget* page);
    // The same for a route that does not cover what lies below (sheets and dialogs use it).
    QCoro::Task<QVariant> pushModal(QWidget* overlay);

    // Closes the top route with `result`. False (and nothing happens) when only the root is left.
    bool pop(const QVariant& result = {});
    // Closes the route that contains `widget` (wherever it is on the stack). False when
    // `widget` is in no route, or in the root.
    bool close(const QWidget* widget, const QVariant& result = {});

    bool canPop() const { return m_routes.size() > 1; }
    int depth() const { return static_cast<int>(m_routes.size()); }
    QWidget* currentRoute() const;

    // True while `widget` belongs to a route that is still on the stack ("still shown" after an
    // await: the page may be covered, but it has not been closed).
    bool stillShown(const QWidget* widget) const;
    // True when `widget` belongs to the top route.
    bool isCurrent(const QWidget* widget) const;

    SnackBarHost* snackBars() const { return m_snackBars; }
    FocusRing* focusRing() const { return m_focusRing; }

    // The way back from the top route, as Escape takes it: a sheet or dialog closes with a null
    // result; a page hands it to its RouteBackHandler, or closes. False on the root alone.
    bool back();

    // While a layout for the window's size hides `control` (folds it into an overflow menu),
    // `standIn` holds its keyboard focus; null undoes it. Either may be deleted at any time.
    static void setFocusStandIn(QWidget* control, QWidget* standIn);
    static QWidget* focusStandIn(const QWidget* control);
    // The control whose focus `standIn` took over in the last resize, while it still has the
    // focus from then (the ⋮ button holding History's); null otherwise.
    QWidget* focusHeldFor(const QWidget* standIn) const;

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Route {
        QPointer<QWidget> widget;
        bool opaque = true;
        RouteResult result;
        // The control that had the focus when a route was pushed over this one.
        QPointer<QWidget> lastFocus;
    };

    RouteResult addRoute(QWidget* widget, bool opaque);
    int indexOfRouteContaining(const QWidget* widget) const;
    void removeRouteAt(int index, const QVariant& result);
    void onRouteDestroyed(QObject* object);
    void relayout();
    // Gives the focus back after a resize to `before` (null when it was deleted), to its stand-in
    // when it was folded away (or, for a stand-in folded away, to `heldFor` or the first control
    // it stands in for), or to the one control of `route` with its `identity` that replaced it.
    void keepFocus(QWidget* route, QWidget* before, QWidget* heldFor, const QString& identity);
    // Brings the control with the focus into view in every scrolling area around it, once the
    // layouts that are still pending have run (coalesced into one deferred call).
    void revealFocus();
    void noteClicked(QWidget* widget);
    // A stand-in lets go of the control it held the focus for once the focus moves on. The focus
    // left `old` in the top route for no control at all (`old` was deleted with the list it stood
    // in): the route takes it back before the next key arrives.
    void onFocusChanged(QWidget* old, QWidget* now);

    std::vector<Route> m_routes;
    // The control whose click is being handled (null between clicks).
    QPointer<QWidget> m_clicked;
    // The control whose focus m_standIn holds since a resize folded it away.
    QPointer<QWidget> m_heldFor;
    QPointer<QWidget> m_standIn;
    bool m_revealPending = false;
    SnackBarHost* m_snackBars = nullptr;
    FocusRing* m_focusRing = nullptr;
};

}  // namespace vaylo
