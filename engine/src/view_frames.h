// Frames of the engine's view and the next-frame callback.
#pragma once

#include "toolkit/base/lifetime_guard.h"  // header only: the engine links nothing of the toolkit
#include "vaylo/engine.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vaylo::engine {

// While the view is on screen, a frame is a paint pass in which the application's content (the
// widgets below the view) is drawn; Qt's own repaints are the frames. While it is hidden (the
// runner keeps its window hidden until the first frame) nothing is painted, since nobody would see
// the picture: a requested frame is then the view holding the application's content, and its
// first paint comes when the view is shown.
//
// Frames are requested by ForceRedraw (drawn at once), by the application through its host and
// whenever the application adds a widget to the view (drawn on the next turn of the event loop).
class ViewFrames : public QObject {
    Q_OBJECT
public:
    explicit ViewFrames(QWidget* view);
    ~ViewFrames() override;

    // Replaces a callback that has not fired yet; a null callback clears it.
    void setNextFrameCallback(VayloVoidCallback callback, void* userData);
    void requestFrame();
    void drawNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawQueued();
    void queueFrameNotice();
    void frameDrawn(const RunGuard::Token& callbackRun);
    bool hasContent() const;

    QPointer<QWidget> m_view;
    VayloVoidCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    bool m_watchingPaints = false;
    bool m_drawQueued = false;
    bool m_frameNoticeQueued = false;
    bool m_drawing = false;
    // One run per callback set, so a pass drawn before it was set does not fire it.
    RunGuard m_callbackRuns;
};

}  // namespace vaylo::engine
