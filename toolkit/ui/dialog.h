// Modal dialogs: a panel centred over the current route, opened and awaited. The dialog's
// content closes it with Navigator::of(this)->close(this, result); a barrier tap, where allowed,
// gives a null result.
#pragma once

#include "toolkit/ui/modal_overlay.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace vaylo {

struct DialogOptions {
    bool barrierDismissible = true;
    QColor background = QColor(0xFF2B2930);
    qreal radius = 28;
};

class DialogRoute : public ModalOverlay {
    Q_OBJECT
public:
    DialogRoute(QWidget* content, const DialogOptions& options);

protected:
    void layoutPanel() override;
};

// Opens `content` (ownership passes to the navigator) as a dialog over the navigator that holds
// `context`; completes with its result. Without a navigator it completes at once with null.
QCoro::Task<QVariant> showDialog(QWidget* context, QWidget* content, DialogOptions options = {});

// A ready-made dialog body: a title, a text and a row of actions; each action closes the dialog
// with its value. The last action that is not destructive is the default: it has the focus when
// the dialog opens, so Enter answers it. A destructive action (one that deletes or cannot be
// undone) is never the default; it is pressed only on purpose.
class AlertDialog : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString label;
        QVariant value;
        bool destructive = false;
    };

    // `title` may be null; ownership passes to the dialog. The text is plain text, broken into
    // lines as wrapTextLines breaks them (a WrappedLabel), and scrolls as a body does.
    AlertDialog(QWidget* title, const QString& content, std::vector<Action> actions,
                QWidget* parent = nullptr);
    // A body of the caller's own (ownership passes to the dialog) for content of any length:
    // title and body scroll up and down together when they are taller than the dialog can be,
    // so the actions always stay in view. Nothing scrolls sideways: the body wraps to the width.
    AlertDialog(QWidget* title, QWidget* body, std::vector<Action> actions,
                QWidget* parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addActions(QVBoxLayout* layout, std::vector<Action> actions);

    // The scrolling title and body, and the actions below them, placed by hand so that the
    // scrolling part gives up the height.
    QScrollArea* m_scroll = nullptr;
    QWidget* m_actionBar = nullptr;
};

}  // namespace vaylo
