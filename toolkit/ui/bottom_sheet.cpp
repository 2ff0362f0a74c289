/*
 * Builds the modal bottom sheet. SheetPanel paints the rounded panel and its optional handle, and
 * turns mouse drags into a drag offset on its parent BottomSheetRoute. The route places the panel
 * at the bottom edge from the entrance progress plus that offset. On release it either closes
 * through the navigator or springs back. showModalBottomSheet pushes the route onto the context's
 * navigator and awaits its result.
 */
#include "toolkit/ui/bottom_sheet.h"

#include "toolkit/ui/content_scroll.h"
#include "toolkit/ui/navigator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vaylo {
namespace {

// The band becomes the layout's top margin, so content starts below the handle, which is centred
// in it: (28 - 4) / 2 = 12 pixels from the top.
constexpr int kHandleBand = 28;  // the strip above the content that holds the drag handle
constexpr int kHandleWidth = 32;
constexpr int kHandleHeight = 4;

// The sheet's visible panel: paints the rounded background and turns unclaimed drags into the
// sheet's drag offset.
class SheetPanel : public QWidget {
public:
    SheetPanel(QWidget* content, const BottomSheetOptions& options) : m_options(options) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, options.showDragHandle ? kHandleBand : 0, 0, 0);
        // Content taller than the sheet may grow scrolls inside it.
        layout->addWidget(new ContentScroll(content, this));
        setFocusProxy(content);
        setAccessibleName("Bottom sheet");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal r = m_options.topRadius;
        QPainterPath path;
        const QRectF box(rect());
        path.moveTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top() + r);
        // Each arc sits in a 2r square at a top corner (56×56 for radius 28); the bottom corners
        // stay square because the sheet rests on the window's bottom edge.
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.right(), box.bottom());
        path.closeSubpath();
        painter.fillPath(path, m_options.background);
        if (m_options.showDragHandle) {
            const QRectF handle(box.center().x() - kHandleWidth / 2.0,
                                (kHandleBand - kHandleHeight) / 2.0, kHandleWidth, kHandleHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 100));
            painter.drawRoundedRect(handle, kHandleHeight / 2.0, kHandleHeight / 2.0);
        }
    }
    // A press the content does not claim starts a drag only when enableDrag is set; accepting it
    // keeps the press from reaching the parent widget.
    void mousePressEvent(QMouseEvent* event) override {
        m_pressY = event->globalPosition().y();
        m_dragging = m_options.enableDrag;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_dragging)
            return;
        // Upward movement clamps to 0, so the sheet never rises above its resting place: a press
        // at y 500 moved to y 620 gives an offset of 120.
        if (auto* route = qobject_cast<BottomSheetRoute*>(parentWidget()))
            route->setDragOffset(std::max(0, int(event->globalPosition().y() - m_pressY)));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (!m_dragging)
            return;
        m_dragging = false;
        if (auto* route = qobject_cast<BottomSheetRoute*>(parentWidget()))
            route->finishDrag();
    }

private:
    BottomSheetOptions m_options;
    qreal m_pressY = 0;
    bool m_dragging = false;
};

}  // namespace

BottomSheetRoute::BottomSheetRoute(QWidget* content, const BottomSheetOptions& options)
    : ModalOverlay(new SheetPanel(content, options), options.isDismissible,
                   std::chrono::milliseconds(250)),
      m_options(options) {}

void BottomSheetRoute::setDragOffset(int offset) {
    if (!m_options.enableDrag)
        return;
    m_dragOffset = std::max(0, offset);
    layoutPanel();
}

void BottomSheetRoute::finishDrag() {
    // For a 300-pixel panel an offset of 101 closes the sheet, while 100 springs back; without a
    // navigator it always springs back.
    if (m_dragOffset > panel()->height() / 3) {
        if (Navigator* nav = Navigator::of(this)) {
            nav->close(this);
            return;
        }
    }
    setDragOffset(0);
}

bool BottomSheetRoute::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        layoutPanel();
    return ModalOverlay::event(event);
}

void BottomSheetRoute::layoutPanel() {
    const int width = std::min(this->width(), m_options.maxWidth);
    // The lower bound min(maxHeight, 48) keeps clamp's bounds ordered in a tiny window. In an
    // 800-pixel window without fullHeight, maxHeight is 450, and content wanting 30 gets 48.
    const int maxHeight = m_options.fullHeight ? height() : height() * 9 / 16;
    const int wanted = panel()->hasHeightForWidth() ? panel()->heightForWidth(width)
                                                    : panel()->sizeHint().height();
    const int panelHeight = std::clamp(wanted, std::min(maxHeight, 48), maxHeight);
    // At entrance 0 the panel sits just below the bottom edge; at 1 it is fully risen, and the
    // drag offset then pushes it down again.
    const int rise = int(panelHeight * entrance());
    panel()->setGeometry((this->width() - width) / 2, height() - rise + m_dragOffset, width,
                         panelHeight);
}

QCoro::Task<QVariant> showModalBottomSheet(QWidget* context, QWidget* content,
                                           BottomSheetOptions options) {
    Navigator* nav = Navigator::of(context);
    if (!nav) {
        // Nothing else takes the content here, so it is deleted to keep the rule that ownership
        // passes on.
        content->deleteLater();
        co_return QVariant();
    }
    co_return co_await nav->pushModal(new BottomSheetRoute(content, options));
}

}  // namespace vaylo
