#include "toolkit/ui/snack_bar_host.h"

#include "toolkit/ui/navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vaylo {

SnackBarHost::SnackBarHost(QWidget* parent, Scheduler* scheduler)
    : QWidget(parent),
      m_label(new QLabel(this)),
      m_scheduler(scheduler ? *scheduler : Scheduler::system()) {
    setAccessibleName("Snack bar");
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    m_label->setTextFormat(Qt::PlainText);  // messages may quote user text
    m_label->setWordWrap(true);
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

void SnackBarHost::showMessage(const QString& message) {
    m_label->setText(message);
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
    m_label->clear();
    hide();
}

QString SnackBarHost::currentMessage() const {
    return isVisibleTo(parentWidget()) ? m_label->text() : QString();
}

void SnackBarHost::reposition() {
    QWidget* p = parentWidget();
    if (!p)
        return;
    const int margin = 12;
    const int width = std::min(p->width() - 2 * margin, 640);
    const int height =
        std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry((p->width() - width) / 2, p->height() - height - margin, width, height);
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
