/*
 * Builds and lays out the option panel's widgets and forwards every click to the Actions
 * callbacks, keeping no option state of its own. The screen drives it through three calls:
 * setOptions() rebuilds the rows, refresh() updates the counter and the enabled states, and
 * placeContent() positions everything. refresh() and addingAction() index the five tool buttons by
 * the Tool enum, so the construction order here matters. setOptions() also carries keyboard focus
 * across a rebuild through the focus park and records when no row could take it.
 */
#include "app/screens/wheel/wheel_options_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "app/screens/wheel/wheel_options.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/transient_scroll_bar.h"

namespace vaylo {

WheelOptionsPanel::WheelOptionsPanel(Actions actions, Scheduler& scheduler, QWidget* focusPark,
                                     QWidget* parent)
    : WheelPanelFrame(parent), m_actions(std::move(actions)), m_focusPark(focusPark) {
    m_counter = plainLabel(QString(), this);
    m_counter->setFont(weightedFont(16, 600));
    setTextColor(m_counter, withOpacity(Qt::white, 0.70));
    struct ToolButton {
        char32_t icon;
        QString tooltip;
        QColor color;
        std::function<void()> action;
    };
    // The order must match the Tool enum and refresh()'s enabled table, which both index these
    // buttons by position.
    const ToolButton tools[] = {
        {MaterialIcon::shuffle, QStringLiteral("Shuffle"), Qt::white, m_actions.shuffle},
        {MaterialIcon::sort, QStringLiteral("Sort A-Z"), Qt::white, m_actions.sort},
        {MaterialIcon::contentPaste, QStringLiteral("Paste from Clipboard"), Qt::white,
         m_actions.paste},
        {MaterialIcon::addCircle, QStringLiteral("Add Option"), Qt::white, m_actions.add},
        {MaterialIcon::deleteSweep, QStringLiteral("Clear All"), QColor(0xEF, 0x53, 0x50),
         m_actions.clear},
    };
    for (const ToolButton& tool : tools) {
        QToolButton* b = wheelIconButton(this, tool.icon, tool.tooltip, tool.color);
        // The action is copied into the handler, and an empty callback makes the button do
        // nothing.
        connect(b, &QToolButton::clicked, this, [action = tool.action] {
            if (action)
                action();
        });
        m_tools.push_back(b);
    }
    m_switch = new QCheckBox(kRemoveWinnerText, this);
    m_switch->setFont(weightedFont(14, 600));
    setTextColor(m_switch, withOpacity(Qt::white, 0.70));
    // The screen may refuse the change. The switch is then reset to the value in force, and that
    // reset fires toggled once more with the same value.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        const bool inForce = m_actions.removeWinnerAfterSpin(on);
        if (m_switch->isChecked() != inForce)
            m_switch->setChecked(inForce);
    });
    m_list = new QScrollArea(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listBody = new WheelListWell(m_list);
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(16, 4, 16, 4);
    m_listLayout->setSpacing(8);
    m_list->setWidget(m_listBody);
    m_list->viewport()->setAutoFillBackground(false);
    // The list's thumb shows only while it scrolls.
    new TransientScrollBar(m_list, scheduler);
    m_listBody->setAutoFillBackground(false);
}

void WheelOptionsPanel::setOptions(const QStringList& options, const QColor& primary,
                                   const QColor& accent) {
    // A row whose remove button has focus is replaced: focus moves to the row now in its place
    // (the list keeps its keyboard position), never off the screen, where Escape would be lost.
    QWidget* const focused = window()->focusWidget();
    // Only focus on a remove button is tracked; focus on a toolbar button or elsewhere is left
    // alone.
    const auto focusedRow = std::find(m_removeButtons.begin(), m_removeButtons.end(), focused);
    const std::optional<std::size_t> focusRow =
        focusedRow == m_removeButtons.end()
            ? std::nullopt
            : std::optional<std::size_t>(focusedRow - m_removeButtons.begin());
    // The focus waits outside the list while the rows go: a hidden focused button would pass it
    // down the old rows one by one, and the list would scroll after each of them.
    if (focusRow)
        m_focusPark->setFocus(Qt::OtherFocusReason);
    for (QToolButton* b : m_removeButtons) {
        // The old rows are hidden now and freed by deleteLater once control returns to the event
        // loop.
        b->parentWidget()->hide();
        b->parentWidget()->deleteLater();
    }
    m_removeButtons.clear();
    // Empties the layout, including the old stretch; the row widgets are already scheduled for
    // deletion.
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    for (int i = 0; i < options.size(); ++i) {
        auto* row = new WheelOptionRow(i, options[i], primary, accent, m_listBody);
        // Each handler captures the row's index at build time, so the rows must be rebuilt after
        // any change that shifts indices.
        connect(row->removeButton(), &QToolButton::clicked, this, [this, i] {
            if (m_actions.remove)
                m_actions.remove(i);
        });
        m_listLayout->addWidget(row);
        row->show();  // at once, so it can take the focus now
        m_removeButtons.push_back(row->removeButton());
    }
    m_listLayout->addStretch(1);
    if (focusRow) {
        if (!m_removeButtons.empty()) {
            // The focused index is clamped to the new last row: if the fifth of 5 rows had focus
            // and is removed, focus moves to the new fourth row.
            QToolButton* next = m_removeButtons[std::min(*focusRow, m_removeButtons.size() - 1)];
            next->setFocus(Qt::OtherFocusReason);
            // The layout is activated first, so the new row has its geometry before the scroll
            // area scrolls to it.
            m_listLayout->activate();
            m_list->ensureWidgetVisible(next, 0, 0);
        } else
            m_lostFocus = true;
    }
}

void WheelOptionsPanel::refresh(const Look& look) {
    const int n = look.count;
    m_counter->setText(QStringLiteral("Options (%1/%2)").arg(n).arg(WheelOptions::kMaxOptions));
    // The enabled table is in Tool order. Shuffle and Sort need two options, Paste needs room
    // below the cap, Add also needs the workshop, and Clear needs one option. At 32 options, Paste
    // and Add are off.
    const bool enabled[] = {n >= WheelOptions::kMinOptions, n >= WheelOptions::kMinOptions,
                            n < WheelOptions::kMaxOptions,
                            n < WheelOptions::kMaxOptions && look.workshop, n >= 1};
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        m_tools[i]->setEnabled(!look.busy && enabled[i]);
    m_tools[addTool]->setVisible(look.workshop);
    {
        // Signals are blocked so that mirroring the state does not call removeWinnerAfterSpin
        // back.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(look.removeWinnerAfterSpin);
    }
    m_switch->setEnabled(!look.busy);
    for (QToolButton* b : m_removeButtons)
        b->setEnabled(!look.busy);
    setLook(look.wide, look.tertiary);
}

void WheelOptionsPanel::placeContent(int top) {
    int y = top;
    const int pw = width();
    // Below 600 px the counter sits above a row of tools; otherwise they share one line.
    const bool stacked = pw < 600;
    const int side = stacked ? 16 : 24;
    const int toolWidth = m_tools.front()->width();
    int visibleTools = 0;
    for (QToolButton* b : m_tools)
        visibleTools += b->isVisibleTo(this) || !b->isHidden() ? 1 : 0;
    if (stacked) {
        y += 6;
        m_counter->setGeometry(side, y, pw - 2 * side, 24);
        y += 26;
        // Spreads the visible tools evenly between the margins: 400 px wide with 40 px tools and 5
        // visible gives a step of (400 − 32 − 40) / 4 = 82 px.
        const double step =
            visibleTools > 1 ? double(pw - 2 * side - toolWidth) / (visibleTools - 1) : 0;
        int k = 0;
        for (QToolButton* b : m_tools) {
            if (b->isHidden())
                continue;
            b->move(side + static_cast<int>(k * step), y);
            ++k;
        }
        y += toolWidth + 2;
    } else {
        y += 12;
        m_counter->setGeometry(side, y, pw / 2, toolWidth);
        int x = pw - side;
        // Walking backwards from the right margin keeps the tools right-aligned in their original
        // order.
        for (auto it = m_tools.rbegin(); it != m_tools.rend(); ++it) {
            if ((*it)->isHidden())
                continue;
            x -= toolWidth;
            (*it)->move(x, y);
        }
        y += toolWidth + 12;
    }
    m_switch->setGeometry(20, y, pw - 40, 32);
    y += 36;
    // The list takes the remaining height, clamped to zero on a short panel.
    m_list->setGeometry(0, y, pw, std::max(0, height() - y));
}

std::vector<QWidget*> WheelOptionsPanel::tabChain() const {
    std::vector<QWidget*> chain(m_tools.begin(), m_tools.end());
    chain.push_back(m_switch);
    chain.insert(chain.end(), m_removeButtons.begin(), m_removeButtons.end());
    return chain;
}

QWidget* WheelOptionsPanel::addingAction() const {
    // Add Option is preferred; Paste from Clipboard is the fallback, for example outside the
    // workshop where Add is hidden.
    for (QToolButton* tool : {m_tools[addTool], m_tools[pasteTool]}) {
        if (tool->isEnabled() && !tool->isHidden())
            return tool;
    }
    return nullptr;
}

bool WheelOptionsPanel::takeLostFocus() {
    // Reading the flag resets it, so a lost focus is reported only once.
    return std::exchange(m_lostFocus, false);
}

}  // namespace vaylo
