#include "toolkit/ui/dialog.h"

#include "toolkit/ui/content_scroll.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/scroll_focus.h"
#include "toolkit/ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vaylo {
namespace {

class DialogPanel : public QWidget {
public:
    DialogPanel(QWidget* content, const DialogOptions& options) : m_options(options) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        setAccessibleName("Dialog");
        setFocusProxy(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_options.radius, m_options.radius);
        painter.fillPath(path, m_options.background);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    DialogOptions m_options;
};

// Margins of a dialog with a body of the caller's: above the title, between the body and the
// actions, and below the actions (as the plain dialog's layout has them).
constexpr int kTopMargin = 24;
constexpr int kActionGap = 16;
constexpr int kBottomMargin = 16;

// The panel is always dark, so its texts get light colours of their own rather than whatever the
// page behind them uses (a caller's title keeps a palette it set itself).
void tintLabel(QWidget* label, QColor colour) {
    if (label->testAttribute(Qt::WA_SetPalette))
        return;
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// The body of a dialog with a text: plain text (it may hold stored or user text), broken into
// lines as every text that may quote the user's is.
QLabel* contentLabel(const QString& content) {
    auto* text = new WrappedLabel(content);
    tintLabel(text, QColor(0xFFCAC4D0));
    return text;
}

}  // namespace

DialogRoute::DialogRoute(QWidget* content, const DialogOptions& options)
    : ModalOverlay(new DialogPanel(content, options), options.barrierDismissible,
                   std::chrono::milliseconds(150)) {}

void DialogRoute::layoutPanel() {
    const int available = std::max(0, width() - 80);
    const int w =
        std::min({std::max(280, panel()->sizeHint().width()), 560, std::max(available, 1)});
    const int wanted =
        panel()->hasHeightForWidth() ? panel()->heightForWidth(w) : panel()->sizeHint().height();
    const int h = std::clamp(wanted, 1, std::max(1, height() - 48));
    // A short scale-free rise keeps the entrance visible without transforms.
    const int lift = int((1.0 - entrance()) * 16);
    panel()->setGeometry((width() - w) / 2, (height() - h) / 2 + lift, w, h);
}

QCoro::Task<QVariant> showDialog(QWidget* context, QWidget* content, DialogOptions options) {
    Navigator* nav = Navigator::of(context);
    if (!nav) {
        content->deleteLater();
        co_return QVariant();
    }
    co_return co_await nav->pushModal(new DialogRoute(content, options));
}

AlertDialog::AlertDialog(QWidget* title, const QString& content, std::vector<Action> actions,
                         QWidget* parent)
    : AlertDialog(title, contentLabel(content), std::move(actions), parent) {}

AlertDialog::AlertDialog(QWidget* title, QWidget* body, std::vector<Action> actions,
                         QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* content = new QWidget();
    content->setObjectName("dialogScrollContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(16);
    if (title) {
        // A title may be a row of labels (an emoji beside the text): each label of it is tinted.
        if (qobject_cast<QLabel*>(title))
            tintLabel(title, QColor(0xFFE6E1E5));
        for (QLabel* label : title->findChildren<QLabel*>())
            tintLabel(label, QColor(0xFFE6E1E5));
        column->addWidget(title);
    }
    body->setObjectName("dialogContent");
    column->addWidget(body);
    column->addStretch(1);
    m_scroll = new ContentScroll(content, this);
    m_scroll->setObjectName("dialogScroll");
    m_actionBar = new QWidget(this);
    auto* bar = new QVBoxLayout(m_actionBar);
    bar->setContentsMargins(24, 0, 24, 0);
    addActions(bar, std::move(actions));
}

bool AlertDialog::hasHeightForWidth() const {
    return true;
}

int AlertDialog::heightForWidth(int width) const {
    return kTopMargin + m_scroll->heightForWidth(width) + kActionGap +
           m_actionBar->sizeHint().height() + kBottomMargin;
}

QSize AlertDialog::sizeHint() const {
    const int width = std::max(m_scroll->sizeHint().width(), m_actionBar->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize AlertDialog::minimumSizeHint() const {
    const QSize bar = m_actionBar->minimumSizeHint();
    return {bar.width(), kTopMargin + kActionGap + bar.height() + kBottomMargin};
}

void AlertDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The actions keep their height at the bottom; the scrolling part takes what is left.
    const int barHeight = m_actionBar->sizeHint().height();
    const int barTop = std::max(0, height() - kBottomMargin - barHeight);
    m_actionBar->setGeometry(0, barTop, width(), barHeight);
    m_scroll->setGeometry(0, kTopMargin, width(), std::max(0, barTop - kActionGap - kTopMargin));
}

void AlertDialog::addActions(QVBoxLayout* layout, std::vector<Action> actions) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* preferred = nullptr;
    for (const Action& action : actions) {
        auto* button = new QPushButton(action.label, this);
        button->setFlat(true);
        button->setObjectName("dialogAction");
        button->setAccessibleName(action.label);
        button->setProperty("destructive", action.destructive);
        if (!action.destructive)
            preferred = button;
        const QVariant value = action.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            if (Navigator* nav = Navigator::of(this))
                nav->close(this, value);
        });
        row->addWidget(button);
    }
    // Enter answers the default; a dialog of destructive actions only has none, and focus rests
    // on the dialog itself until the user picks one.
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("dialogAction"))) {
        button->setAutoDefault(false);
        button->setDefault(button == preferred);
    }
    if (preferred)
        setFocusProxy(preferred);
    else
        setFocusPolicy(Qt::StrongFocus);
    layout->addLayout(row);
}

}  // namespace vaylo
