// Modal bottom sheets: a panel that rises from the bottom edge over the current route, opened
// and awaited. The sheet's content closes it with Navigator::of(this)->close(this, result); a
// dismissal (barrier tap or drag down, where allowed) gives a null result.
#pragma once

#include "toolkit/ui/modal_overlay.h"

#include <QColor>
#include <QVariant>

#include <qcoro/qcorotask.h>

namespace vaylo {

struct BottomSheetOptions {
    bool isDismissible = true;    // a tap on the barrier closes it
    bool enableDrag = true;       // dragging the sheet down closes it
    bool fullHeight = false;      // may take the whole height instead of at most 9/16 of it
    bool showDragHandle = false;  // a short bar at the top edge that invites dragging the sheet
    QColor background = QColor(0xFF1D1B20);
    qreal topRadius = 28;
    int maxWidth = 640;
};

class BottomSheetRoute : public ModalOverlay {
    Q_OBJECT
public:
    BottomSheetRoute(QWidget* content, const BottomSheetOptions& options);

    const BottomSheetOptions& options() const { return m_options; }
    // How far the user has dragged the sheet down, in pixels (always 0 when dragging is off).
    int dragOffset() const { return m_dragOffset; }
    void setDragOffset(int offset);
    // Ends a drag: closes the sheet when it went down far enough, springs back otherwise.
    void finishDrag();

protected:
    void layoutPanel() override;
    // The panel's size hint changed (its content was rebuilt): the sheet follows its height.
    bool event(QEvent* event) override;

private:
    BottomSheetOptions m_options;
    int m_dragOffset = 0;
};

// Opens `content` (ownership passes to the navigator) in a sheet over the navigator that holds
// `context`, and completes with the sheet's result. Without a navigator it completes at once
// with a null result.
QCoro::Task<QVariant> showModalBottomSheet(QWidget* context, QWidget* content,
                                           BottomSheetOptions options = {});

}  // namespace vaylo
