/*
 * Builds the game page frame: a top bar holding the back button, the title and right-hand actions,
 * over a body layout the subclass fills, painted on a top-to-bottom gradient. Both the back button
 * and Escape go through goBack, which asks the page's Navigator to close it; Escape acts only
 * while this page is the navigator's current route. The file also holds helpers the games share: a
 * plain-text label maker, a wrap-and-elide line splitter, and a rules bottom sheet that puts
 * content in a scrollable frame under a drag handle.
 */
#include "app/screens/games/common/game_page.h"

#include "app/screens/games/common/game_colors.h"
#include "app/shell/app_fonts.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/main_action.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaylo {
namespace {

// The rules sheet's frame: a drag handle over the scrollable content.
class RulesSheetFrame : public QWidget {
public:
    explicit RulesSheetFrame(QWidget* content) {
        auto* layout = new QVBoxLayout(this);
        // The 22 px top margin leaves room for the drag handle painted between y 10 and 14.
        layout->setContentsMargins(0, 22, 0, 0);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(content);
        // Both the viewport and the content skip filling their backgrounds, so the sheet's own
        // background colour shows through.
        content->setAutoFillBackground(false);
        layout->addWidget(scroll);
        m_content = content;
    }

    QSize sizeHint() const override {
        const QSize inner = m_content->sizeHint();
        // The content's own hint plus 26 px (the 22 px top margin and 4 px more), so the sheet is
        // sized to its content rather than to the scroll area.
        return {inner.width(), inner.height() + 26};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 80));
        // A 40 x 4 px pill centred across the width, white at 80 of 255 alpha.
        p.drawRoundedRect(QRectF(width() / 2.0 - 20, 10, 40, 4), 2, 2);
    }

private:
    QWidget* m_content;
};

}  // namespace

QLabel* gameLabel(const QString& text, const QColor& color, int pixelSize, int weight,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text, so characters in a name that look like markup are shown as typed, not read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    // The weight is cast straight to QFont::Weight, so callers pass Qt's 100 to 900 scale, 700 for
    // bold, say.
    f.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(f);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

GamePage::GamePage(const QString& title, QColor titleColor, QWidget* parent)
    : QWidget(parent),
      m_back(barIconButton(game_icons::kArrowBack, QStringLiteral("Back"), this)),
      m_title(new JuiceTitle(title, titleColor, this)),
      m_actions(new QHBoxLayout()),
      m_body(new QVBoxLayout()) {
    setAccessibleName(title);
    // The page takes the focus when it opens or is clicked (its keys), but is no Tab stop: Tab
    // goes through its controls only.
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(0);
    bar->addWidget(m_back);
    bar->addSpacing(8);
    bar->addWidget(m_title, 1, Qt::AlignVCenter | Qt::AlignLeft);
    m_actions->setSpacing(2);
    bar->addLayout(m_actions);
    outer->addLayout(bar);
    outer->addLayout(m_body, 1);
    connect(m_back, &QToolButton::clicked, this, &GamePage::goBack);
    // Escape goes back wherever the focus is in the window, while this page is the top route
    // (a sheet over it takes the key itself); covered pages are hidden, so theirs are off.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Navigator::of may find no navigator; the key then does nothing.
        Navigator* nav = Navigator::of(this);
        if (nav && nav->isCurrent(this))
            goBack();
    });
}

void GamePage::goBack() {
    if (Navigator* nav = Navigator::of(this))
        nav->close(this);
}

void GamePage::setBackground(QColor top, QColor tint) {
    m_top = top;
    m_tint = tint;
    update();
}

void GamePage::addBarAction(QWidget* action) {
    m_actions->addWidget(action, 0, Qt::AlignVCenter);
}

void GamePage::setMainAction(QWidget* action) {
    // Passing the current control again is a no-op, so setPageMainAction runs only on a change;
    // m_mainAction is a QPointer, so once its control is deleted it reads null and any new control
    // counts as a change.
    if (action == m_mainAction)
        return;
    m_mainAction = action;
    setPageMainAction(this, action);
}

void GamePage::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}

void GamePage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // m_top sits at y 0 and m_tint at the widget's bottom edge, so the blend follows the page
    // height on every resize.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_top);
    gradient.setColorAt(1, m_tint);
    p.fillRect(rect(), gradient);
}

QStringList wrapElided(const QString& text, const QFontMetricsF& metrics, double width,
                       int maxLines) {
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty() && lines.size() < maxLines) {
        // The last allowed line, or a rest that already fits, is added whole (elided at the right
        // if still too wide) and ends the loop.
        if (lines.size() == maxLines - 1 || metrics.horizontalAdvance(rest) <= width) {
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // The cut shrinks from the full length until the prefix fits, but never below one
        // character, so a single over-wide glyph still moves the loop forward.
        int cut = int(rest.size());
        while (cut > 1 && metrics.horizontalAdvance(rest.left(cut)) > width)
            --cut;
        const int space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
        // With "red green blue", room for 11 characters and 2 lines: the cut shrinks to "red green
        // b", breaks at the space at 9 to give "red green", and "blue" becomes the last line. A
        // space at index 0, or none, leaves a hard cut inside the word.
        if (space > 0)
            cut = space;
        lines << rest.left(cut);
        // trimmed drops the space the line broke at, so the next line does not start with it.
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

QCoro::Task<> showGameRulesSheet(QWidget* context, QWidget* content, QColor background) {
    BottomSheetOptions options;
    options.background = background;
    // The frame wraps the caller's content; the coroutine resumes only once the sheet is
    // dismissed.
    co_await showModalBottomSheet(context, new RulesSheetFrame(content), options);
}

}  // namespace vaylo
