#include "toolkit/ui/snack_bar_host.h"

#include "toolkit/ui/navigator.h"
#include "toolkit/ui/text_wrap.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <climits>
#include <vector>

namespace vaylo {
namespace {

constexpr const char* kKeepClear = "vaylo.snackBarKeepClear";

bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget);
}

// The visible parts, in `host` coordinates, of the enabled controls that `route` shows and of
// what it marked to keep clear.
std::vector<QRect> controlsOf(const QWidget* route, const QWidget* host) {
    std::vector<QRect> rects;
    if (!route || !route->isVisible())
        return rects;
    for (const QWidget* widget : route->findChildren<QWidget*>()) {
        const bool marked = widget->property(kKeepClear).toBool();
        if (!(marked || isControl(widget)) || !widget->isVisible() || !widget->isEnabled())
            continue;
        // Clipped by the scroll areas and panels around it.
        const QRect shown = widget->visibleRegion().boundingRect();
        if (shown.isEmpty())
            continue;
        rects.push_back(QRect(widget->mapTo(host, shown.topLeft()), shown.size()));
    }
    return rects;
}

}  // namespace

SnackBarHost::SnackBarHost(QWidget* parent, Scheduler& scheduler)
    : QWidget(parent), m_label(new QLabel(this)), m_scheduler(scheduler) {
    setAccessibleName("Snack bar");
    setAttribute(Qt::WA_StyledBackground, false);
    // Nothing on the bar can be pressed: a click where it stands goes to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    m_label->setTextFormat(Qt::PlainText);  // messages may quote user text
    // Broken into lines here (breakMessage): a word-wrapping label would cut a word wider than
    // the bar at its edge.
    m_label->setWordWrap(false);
    setColors(m_background, m_border, m_text);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    hide();
}

SnackBarHost* SnackBarHost::of(const QWidget* widget) {
    Navigator* nav = Navigator::of(widget);
    return nav ? nav->snackBars() : nullptr;
}

void SnackBarHost::keepClear(QWidget* widget) {
    widget->setProperty(kKeepClear, true);
}

void SnackBarHost::showMessage(const QString& message) {
    m_message = message;
    m_label->setAccessibleName(message);
    reposition();
    show();
    raise();
    // The old message's timer goes with it: the new one gets its full time.
    if (m_timer)
        m_scheduler.cancel(m_timer);
    m_timer = m_scheduler.scheduleAfter(
        kDisplayDuration.count(),
        [this] {
            m_timer = 0;
            hideCurrent();
        },
        this);
}

SnackBarHost::~SnackBarHost() {
    if (m_timer)
        m_scheduler.cancel(m_timer);
}

void SnackBarHost::hideCurrent() {
    if (m_timer)
        m_scheduler.cancel(std::exchange(m_timer, 0));
    m_message.clear();
    m_label->clear();
    m_label->setAccessibleName(QString());
    hide();
}

QString SnackBarHost::currentMessage() const {
    return isVisibleTo(parentWidget()) ? m_message : QString();
}

void SnackBarHost::breakMessage(int width) {
    const QMargins margins = layout()->contentsMargins();
    const int room = width - margins.left() - margins.right();
    m_label->setText(wrapTextLines(m_message, m_label->font(), room).join(QLatin1Char('\n')));
}

void SnackBarHost::reposition() {
    QWidget* p = parentWidget();
    if (!p)
        return;
    const int margin = 12;
    const int width = std::min(p->width() - 2 * margin, 640);
    breakMessage(width);
    const int height = std::max(48, layout()->sizeHint().height());
    const QRect bottom((p->width() - width) / 2, p->height() - height - margin, width, height);

    const auto* navigator = qobject_cast<const Navigator*>(p);
    const std::vector<QRect> controls =
        controlsOf(navigator ? navigator->currentRoute() : nullptr, p);
    // Step up above whatever the bar would cover until it covers nothing, while it still fits.
    QRect place = bottom;
    for (std::size_t step = 0; step <= controls.size(); ++step) {
        int coveredTop = INT_MAX;
        for (const QRect& control : controls) {
            if (control.intersects(place))
                coveredTop = std::min(coveredTop, control.top());
        }
        if (coveredTop == INT_MAX) {
            setGeometry(place);
            return;
        }
        place.moveBottom(coveredTop - margin);
        if (place.top() < margin)
            break;
    }
    setGeometry(bottom);  // no free place: the bottom, where the message is expected
}

void SnackBarHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(path, m_background);
    painter.setPen(QPen(m_border, 1));
    painter.drawPath(path);
}

void SnackBarHost::setColors(const QColor& background, const QColor& border, const QColor& text) {
    m_background = background;
    m_border = border;
    m_text = text;
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, text);
    m_label->setPalette(pal);
    update();
}

}  // namespace vaylo
