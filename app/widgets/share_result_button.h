// The share button of result panels, list rows and top bars: a gradient pill with a share icon and
// `buttonText`, or, compact, a 44 by 44 round icon button. A tap (ignored while sharing) shows a
// spinner, gives a selection haptic and shares the result as a card; the button returns to normal
// when the share ends, if it still exists. Tooltip and accessible name: `buttonText`, or
// "Preparing share card" while sharing.
//
// Threading: UI thread only.
#pragma once

#include "app/widgets/animated_value.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/share_request.h"
#include "toolkit/base/lifetime_guard.h"

#include <QAbstractButton>

namespace vaylo {

class ShareResultButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    // `request` carries no feature picture or capture for this button; any given are ignored.
    // `service` must outlive the button.
    ShareResultButton(ShareRequest request, QString buttonText, bool compact, QWidget* parent,
                      ShareCardService& service);
    ~ShareResultButton() override;

    void setRequest(ShareRequest request);

    bool isBusy() const { return m_busy; }
    bool isCompact() const { return m_compact; }
    QString buttonText() const { return m_buttonText; }
    // The two ends of the fill gradient before their opacities are applied.
    QColor firstColor() const;
    QColor secondColor() const;
    // The text and glyph colour: white where it reads on the fill over the page, else the
    // theme's dark label (the palette's Shadow role); where neither reads across the label's
    // stretch of gradient, a black scrim of `labelScrim()` opacity lies under it.
    QColor labelColor() const;
    double labelScrim() const;

    void share();

    static QFont labelFont(const QFont& base = QFont());
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> run(ShareResultButton* self, LifetimeGuard::Token alive,
                             ShareCardService& service, ShareRequest request);
    void setBusy(bool busy);
    void updateTexts();

    ShareRequest m_request;
    QString m_buttonText;
    bool m_compact;
    ShareCardService& m_service;
    bool m_busy = false;
    AnimatedValue* m_fade;       // content cross-fade: 0 idle content, 1 spinner
    AnimatedValue* m_highlight;  // tap highlight
    BusySpinner* m_spinner;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
