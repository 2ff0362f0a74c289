#include "engine/src/view_frames.h"

#include <algorithm>

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

namespace vaylo::engine {

ViewFrames::ViewFrames(QWidget* view) : m_view(view) {
    if (view != nullptr) {
        view->installEventFilter(this);
    }
}

ViewFrames::~ViewFrames() {
    if (m_watchingPaints && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void ViewFrames::setNextFrameCallback(VayloVoidCallback callback, void* userData) {
    m_callback = callback;
    m_callbackData = userData;
    m_callbackRuns.beginRun();
    m_frameNoticeQueued = false;
    // Paints are only watched while somebody waits for a frame.
    const bool watch = callback != nullptr;
    if (watch != m_watchingPaints && QCoreApplication::instance() != nullptr) {
        if (watch) {
            QCoreApplication::instance()->installEventFilter(this);
        } else {
            QCoreApplication::instance()->removeEventFilter(this);
        }
        m_watchingPaints = watch;
    }
}

void ViewFrames::requestFrame() {
    if (m_view == nullptr) {
        return;
    }
    if (m_view->isVisible()) {
        m_view->update();
        return;
    }
    if (!m_drawQueued) {
        m_drawQueued = true;
        QMetaObject::invokeMethod(this, &ViewFrames::drawQueued, Qt::QueuedConnection);
    }
}

void ViewFrames::drawQueued() {
    // A pass drawn since the request already served it.
    if (m_drawQueued) {
        drawNow();
    }
}

void ViewFrames::drawNow() {
    if (m_view == nullptr || m_drawing) {
        return;
    }
    m_drawQueued = false;
    m_drawing = true;
    if (m_view->isVisible()) {
        m_view->repaint();
    } else if (m_callback != nullptr && !m_frameNoticeQueued && hasContent()) {
        // Nobody sees a hidden view: a picture painted now would be thrown away, and the paint
        // that counts comes with the show anyway. Having content is the frame.
        queueFrameNotice();
    }
    m_drawing = false;
}

void ViewFrames::queueFrameNotice() {
    // The callback runs on the next turn of the event loop: a paint pass is not over until every
    // widget has painted and the result is flushed.
    m_frameNoticeQueued = true;
    QMetaObject::invokeMethod(
        this, [this, run = m_callbackRuns.current()] { frameDrawn(run); }, Qt::QueuedConnection);
}

bool ViewFrames::hasContent() const {
    const auto children = m_view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(),
                       [](const QWidget* child) { return !child->isWindow(); });
}

bool ViewFrames::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            requestFrame();
        }
        return false;
    }
    if (event->type() == QEvent::Paint && m_callback != nullptr && !m_frameNoticeQueued &&
        m_view != nullptr && watched->isWidgetType() && watched != m_view) {
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() && m_view->isAncestorOf(widget))
            queueFrameNotice();
    }
    return false;
}

void ViewFrames::frameDrawn(const RunGuard::Token& callbackRun) {
    if (!callbackRun) {
        return;
    }
    m_frameNoticeQueued = false;
    const VayloVoidCallback callback = m_callback;
    void* const userData = m_callbackData;
    setNextFrameCallback(nullptr, nullptr);
    if (callback != nullptr) {
        callback(userData);
    }
}

}  // namespace vaylo::engine
