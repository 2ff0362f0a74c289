// The roller's share button: shown over the arena's corner while a result is shown and no throw
// is in flight, it shares the mode's title, the result and its faces in the theme's colours with
// a picture of the scene. It owns the button (a child of the body).
//
// Threading: UI thread only.
#pragma once

#include <QImage>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace vaylo {

struct CosmeticTheme;
class DiceRollSession;
class ShareCardService;
class ShareFab;

class DiceRollShare {
public:
    DiceRollShare(QWidget* body, ShareCardService& service);

    ShareFab* button() const { return m_button; }
    // The button holds the focus and hides in this state of the session.
    bool leavingWithFocus(const DiceRollSession& session) const;
    void showState(const DiceRollSession& session, const CosmeticTheme& theme,
                   std::function<QCoro::Task<QImage>()> capture);

private:
    static bool shownFor(const DiceRollSession& session);

    ShareFab* m_button = nullptr;
};

}  // namespace vaylo
