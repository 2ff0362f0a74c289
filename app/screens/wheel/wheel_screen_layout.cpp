#include "app/screens/wheel/wheel_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/screens/wheel/wheel_screen_views.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pulse_glow.h"
#include "app/widgets/swap_transition.h"
#include "app/widgets/tactile_gesture_cue.h"
#include "app/widgets/transient_scroll_bar.h"
#include "toolkit/base/fire_and_forget.h"

// The screen's view: its widgets, what they show after each state change, and where they sit in
// the wide and narrow layouts.

namespace vaylo {
namespace {

constexpr int kNarrowPanelHeight = 270;
// On short windows the narrow panel gives up height (down to its counter, toolbar, switch and a
// row) so that the wheel keeps room for its rim, its pointer and the readout.
constexpr int kNarrowPanelMinHeight = 160;
constexpr int kNarrowWheelMinHeight = 260;
// While a winner shows, the narrow panel keeps at least its counter, toolbar and switch.
constexpr int kNarrowPanelHeaderHeight = 120;
// Below the wheel: the pointer readout (60 high, 14 from the bottom) and a gap of 4.
constexpr int kReadoutSlot = 14 + 60 + 4;
constexpr std::chrono::milliseconds kSwapDuration{420};
constexpr int kTopBarHeight = 56;

}  // namespace

void WheelScreen::buildUi() {
    const QColor colour = tertiary();
    m_back = wheelIconButton(this, MaterialIcon::arrowBack, QStringLiteral("Back"));
    connect(m_back, &QToolButton::clicked, this, [this] { goBack(); });
    m_title = new JuiceTitle(kScreenTitle, colour, this);

    m_content = new QWidget(this);
    m_wheelArea = new QWidget(m_content);
    m_glow = new PulseGlow(nullptr, colour, true, 0.97, 1.05, std::chrono::milliseconds(1150),
                           m_wheelArea);
    DecorativeOverlay::markDecorative(m_glow);
    m_stageBox = new QWidget(m_wheelArea);
    m_backdrop = new WheelWorkshopBackdrop(m_stageBox);
    TactileGestureCueOptions cue;
    cue.mode = TactileGestureCueMode::circularSpin;
    cue.idleDelay = std::chrono::seconds(2);
    cue.loopPeriod = std::chrono::seconds(3);
    cue.alignment = QPointF(0, -0.12);
    cue.color = QColor(0xFF00E5FF);  // a fixed bright cyan, whatever the theme
    m_cue = new TactileGestureCue(m_stageBox, cue, m_gestureCue, &m_scheduler);
    m_needsOptions = plainLabel(kNeedsOptionsText, m_wheelArea);
    m_needsOptions->setAlignment(Qt::AlignCenter);
    m_needsOptions->setFont(weightedFont(16, 800));
    setTextColor(m_needsOptions, withOpacity(Qt::white, 0.54));
    m_burst = new ImpactBurst(m_wheelArea, m_burstTrigger, colour);
    m_readout = new WheelPointerReadout(m_wheelArea);

    m_panel = new WheelPanelFrame(m_content);
    m_panelTop = new SwapTransition(kSwapDuration, 0.88, m_panel);
    m_areaBottom = new SwapTransition(kSwapDuration, 0.82, m_wheelArea);
    for (SwapTransition* swap : {m_panelTop, m_areaBottom})
        connect(swap, &SwapTransition::layoutChanged, this, [this] { layoutContent(); });
    m_counter = plainLabel(QString(), m_panel);
    m_counter->setFont(weightedFont(16, 600));
    setTextColor(m_counter, withOpacity(Qt::white, 0.70));
    struct Tool {
        char32_t icon;
        QString tooltip;
        QColor color;
        std::function<void()> action;
    };
    const std::vector<Tool> tools = {
        {MaterialIcon::shuffle, QStringLiteral("Shuffle"), Qt::white, [this] { shuffleOptions(); }},
        {MaterialIcon::sort, QStringLiteral("Sort A-Z"), Qt::white, [this] { sortOptions(); }},
        {MaterialIcon::contentPaste, QStringLiteral("Paste from Clipboard"), Qt::white,
         [this] { fireAndForget(pasteFromClipboard(), "WheelPaste"); }},
        {MaterialIcon::addCircle, QStringLiteral("Add Option"), Qt::white,
         [this] { fireAndForget(openOptionWorkshop(), "WheelWorkshop"); }},
        {MaterialIcon::deleteSweep, QStringLiteral("Clear All"), QColor(0xEF, 0x53, 0x50),
         [this] { clearAll(); }},
    };
    for (const Tool& tool : tools) {
        QToolButton* b = wheelIconButton(m_panel, tool.icon, tool.tooltip, tool.color);
        connect(b, &QToolButton::clicked, this, tool.action);
        m_tools.push_back(b);
    }
    m_switch = new QCheckBox(kRemoveWinnerText, m_panel);
    m_switch->setFont(weightedFont(14, 600));
    setTextColor(m_switch, withOpacity(Qt::white, 0.70));
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        setRemoveWinnerAfterSpin(on);
        if (m_switch->isChecked() != m_removeWinnerAfterSpin)
            m_switch->setChecked(m_removeWinnerAfterSpin);
    });
    m_list = new QScrollArea(m_panel);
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
    new TransientScrollBar(m_list, m_scheduler);
    m_listBody->setAutoFillBackground(false);

    m_vortex = new MatrixVortex(this);
    m_vortex->setSeed(7);
    m_vortex->setColor(colour);
    // The vortex follows every notification of the wheel, between the screen's own rebuilds.
    m_controller->addListener([this] { syncVortex(); });
    m_confetti = new JuiceConfetti(this, m_confettiTrigger, {}, QPointF(0, -0.35));
    rebuildOptionRows();
}

void WheelScreen::rebuildOptionRows() {
    // A row whose remove button has focus is replaced: focus moves to the row now in its place
    // (the list keeps its keyboard position), never off the screen, where Escape would be lost.
    QWidget* const focused = window()->focusWidget();
    const auto focusedRow = std::find(m_removeButtons.begin(), m_removeButtons.end(), focused);
    const std::optional<std::size_t> focusRow =
        focusedRow == m_removeButtons.end()
            ? std::nullopt
            : std::optional<std::size_t>(focusedRow - m_removeButtons.begin());
    // The focus waits on the screen while the rows go: a hidden focused button would pass it down
    // the old rows one by one, and the list would scroll after each of them.
    if (focusRow)
        setFocus(Qt::OtherFocusReason);
    for (QToolButton* b : m_removeButtons) {
        b->parentWidget()->hide();
        b->parentWidget()->deleteLater();
    }
    m_removeButtons.clear();
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    const AppTheme scheme = AppTheme::fromCosmetic(theme());
    for (int i = 0; i < m_options.size(); ++i) {
        auto* row = new WheelOptionRow(i, m_options[i], scheme.primary,
                                       QColor::fromRgba(theme().accent), m_listBody);
        connect(row->removeButton(), &QToolButton::clicked, this, [this, i] { removeOption(i); });
        m_listLayout->addWidget(row);
        row->show();  // at once, so it can take the focus now
        m_removeButtons.push_back(row->removeButton());
    }
    m_listLayout->addStretch(1);
    if (focusRow) {
        if (!m_removeButtons.empty()) {
            QToolButton* next = m_removeButtons[std::min(*focusRow, m_removeButtons.size() - 1)];
            next->setFocus(Qt::OtherFocusReason);
            m_listLayout->activate();
            m_list->ensureWidgetVisible(next, 0, 0);
        } else
            m_pendingFocusMove = true;
    }
}

QWidget* WheelScreen::nextActionFocus() const {
    // With a wheel the next natural action is a spin; without one, adding options.
    if (m_stage && !m_stage->isHidden())
        return m_stage;
    for (QToolButton* tool : {m_tools[3], m_tools[2]}) {
        if (tool->isEnabled() && !tool->isHidden())
            return tool;
    }
    return const_cast<WheelScreen*>(this);
}

void WheelScreen::applyTabOrder() {
    // Reading order: back, the wheel, the winner's actions, the toolbar, the switch, the list.
    std::vector<QWidget*> chain{m_back};
    if (m_stage)
        chain.push_back(m_stage);
    if (WheelWinnerBanner* banner = currentBanner()) {
        chain.push_back(banner->shareButton());
        if (banner->spinAgainButton())
            chain.push_back(banner->spinAgainButton());
        chain.push_back(banner->mainButton());
    }
    chain.insert(chain.end(), m_tools.begin(), m_tools.end());
    chain.push_back(m_switch);
    chain.insert(chain.end(), m_removeButtons.begin(), m_removeButtons.end());
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

Wheel3dStageParams WheelScreen::stageParams() {
    Wheel3dStageParams params;
    for (int i = 0; i < m_options.size(); ++i)
        params.slices.push_back({"option-" + std::to_string(i), m_options[i].toStdString(),
                                 theme().wheelColorValue(i)});
    if (!m_winner)
        params.outcome = m_nextOutcome;
    const std::vector<scene3d::MaterialPtr> materials = m_faceMaterials;
    params.sliceMaterialBuilder = [materials](const Wheel3dSliceMaterialContext& context) {
        const auto i = static_cast<std::size_t>(context.index);
        return i < materials.size() ? materials[i] : nullptr;
    };
    params.materialRevision = m_materialRevision;
    QPointer<WheelScreen> self(this);
    params.onDetent = [self](const Wheel3dDetentEvent& e) {
        if (self)
            self->onWheelDetent(e);
    };
    params.onSettled = [self](const Wheel3dSettleEvent& e) {
        if (self)
            self->onWheelSettled(e);
    };
    params.onMotionChanged = [self](Wheel3dMotionPhase phase) {
        if (self)
            self->onWheelMotionChanged(phase);
    };
    params.onReadyChanged = [self](bool ready) {
        if (self)
            self->onWheelReadyChanged(ready);
    };
    params.semanticLabel = QStringLiteral("Decision wheel");
    params.backgroundColor = Qt::transparent;
    return params;
}

void WheelScreen::refreshStage() {
    const bool showStage = m_options.size() >= kMinOptions && !m_workshopOpen && !m_disposing;
    if (!showStage) {
        if (m_stage)
            delete m_stage.data();
        return;
    }
    if (!m_stage) {
        Wheel3dStageParams params = stageParams();
        Wheel3dStageView* stage =
            m_settings.makeStage
                ? m_settings.makeStage(*m_controller, std::move(params), m_stageBox)
                : new Wheel3dStage(*m_controller, std::move(params), m_stageBox);
        m_stage = stage;
        stage->setGeometry(m_stageBox->rect());
        stage->show();
    } else {
        m_stage->setParams(stageParams());
    }
    const QColor page = QColor::fromRgba(theme().background);
    m_stage->setBackdrop(lerpColor(page, withOpacity(QColor::fromRgba(theme().accent), 1), 0.08),
                         lerpColor(page, QColor::fromRgba(theme().secondary), 0.05));
}

WheelWinnerBanner* WheelScreen::currentBanner() const {
    return qobject_cast<WheelWinnerBanner*>((m_wide ? m_panelTop : m_areaBottom)->current());
}

void WheelScreen::refreshWinnerSwaps(const QColor& colour, bool busy) {
    // Made inside their box, so that the banner's live-region announcement reaches assistive
    // technology from where it will show.
    auto makeBanner = [this, colour](QWidget* box) -> QWidget* {
        WheelWinnerBanner::Actions actions;
        QPointer<WheelScreen> self(this);
        actions.share = [self] {
            if (self)
                self->shareWinner();
        };
        if (m_settings.onAcceptWinner) {
            actions.main = [self] {
                if (self)
                    self->acceptWinner();
            };
            actions.spinAgain = [self] {
                if (self)
                    self->spinAgain();
            };
        } else {
            actions.main = [self] {
                if (self)
                    self->spinAgain();
            };
        }
        return new WheelWinnerBanner(*m_winner, colour,
                                     static_cast<bool>(m_settings.onAcceptWinner),
                                     std::move(actions), box);
    };
    // Winner keys carry a prefix so that no option text can pass for the empty keys.
    const QString winnerKey = m_winner ? QStringLiteral("winner:") + *m_winner : QString();
    // A change of layout fills the other box at once; only changes within one layout animate.
    const bool animate = m_swapsFilledWide == m_wide;
    m_swapsFilledWide = m_wide;
    SwapTransition* active = m_wide ? m_panelTop : m_areaBottom;
    SwapTransition* inactive = m_wide ? m_areaBottom : m_panelTop;
    inactive->setChild(nullptr, QString(), false);
    inactive->hide();
    if (m_wide) {
        const QString key = m_winner ? winnerKey : QStringLiteral("wheel-ready-card");
        if (key != active->currentKey())
            active->setChild(m_winner ? makeBanner(active) : new WheelReadyCard(active), key,
                             animate);
    } else {
        const QString key = m_winner ? winnerKey : QStringLiteral("no-wheel-winner");
        if (key != active->currentKey())
            active->setChild(m_winner ? makeBanner(active) : nullptr, key, animate);
    }
    active->show();
    if (auto* card = qobject_cast<WheelReadyCard*>(active->current()))
        card->setValues(colour, busy);
    if (WheelWinnerBanner* banner = currentBanner())
        banner->setActionsEnabled(!busy);
}

void WheelScreen::refresh() {
    if (m_disposing)
        return;
    // Where the keyboard focus was: an action that disables, hides or replaces its own control
    // hands the focus to the next natural action rather than to Qt's next control in the chain,
    // which may be "Clear All".
    QWidget* const focusBefore = window()->focusWidget();
    WheelWinnerBanner* const bannerBefore = currentBanner();
    const bool focusInBanner =
        focusBefore && bannerBefore && bannerBefore->isAncestorOf(focusBefore);
    const bool focusOnPanel = focusBefore && m_panel->isAncestorOf(focusBefore);
    const QColor colour = tertiary();
    const int n = static_cast<int>(m_options.size());
    const bool busy = isBusy();
    const bool hasWheel = n >= kMinOptions;

    refreshStage();
    m_cue->setVisible(hasWheel);
    m_cue->setCueEnabled(hasWheel && !m_winner && !busy);
    m_cue->raise();
    m_backdrop->setVisible(hasWheel && m_workshopOpen);
    static_cast<WheelWorkshopBackdrop*>(m_backdrop)->setColor(colour);
    m_needsOptions->setVisible(!hasWheel);
    // The glow pulses behind the wheel; the wheel's view paints its backdrop over its whole box,
    // which holds the glow, so while a view is up nothing of the glow shows and it does not run.
    const bool glowShows = m_winner.has_value() && !m_stage;
    m_glow->setVisible(glowShows);
    m_glow->setActive(glowShows);
    m_burst->setTrigger(m_burstTrigger);
    m_confetti->setTrigger(m_confettiTrigger);
    std::vector<QColor> confettiColours;
    for (std::size_t i = 0; i < std::min<std::size_t>(6, theme().wheelColors.size()); ++i)
        confettiColours.push_back(QColor::fromRgba(theme().wheelColors[i]));
    m_confetti->setColors(confettiColours);

    const bool showReadout = !m_winner && hasWheel;
    m_readout->setVisible(showReadout);
    if (showReadout) {
        const int v = std::clamp(m_pointerIndex, 0, n - 1);
        static_cast<WheelPointerReadout*>(m_readout)->setValues(v + 1, m_options[v], colour);
    }

    refreshWinnerSwaps(colour, busy);

    m_counter->setText(QStringLiteral("Options (%1/%2)").arg(n).arg(kMaxOptions));
    const bool enabledTools[] = {n >= 2, n >= 2, n < kMaxOptions,
                                 n < kMaxOptions && static_cast<bool>(m_settings.optionWorkshop),
                                 n >= 1};
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        m_tools[i]->setEnabled(!busy && enabledTools[i]);
    m_tools[3]->setVisible(static_cast<bool>(m_settings.optionWorkshop));
    {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_removeWinnerAfterSpin);
    }
    m_switch->setEnabled(!busy);
    for (QToolButton* b : m_removeButtons)
        b->setEnabled(!busy);
    syncVortex();
    static_cast<WheelPanelFrame*>(m_panel)->setLook(m_wide, colour);
    layoutContent();
    applyTabOrder();
    // A dismissed banner fades out before it goes: its buttons lose the focus now.
    const bool focusLost =
        (focusInBanner && currentBanner() != bannerBefore) ||
        (focusOnPanel && (!focusBefore->isEnabled() || !focusBefore->isVisibleTo(this)));
    if (m_pendingFocusMove || focusLost) {
        m_pendingFocusMove = false;
        nextActionFocus()->setFocus(Qt::OtherFocusReason);
    }
    update();
}

void WheelScreen::layoutContent() {
    const int W = width();
    const int H = std::max(0, height() - kTopBarHeight);
    m_back->move(8, (kTopBarHeight - m_back->height()) / 2);
    const QSize titleSize = m_title->sizeHint();
    m_title->setGeometry((W - titleSize.width()) / 2, (kTopBarHeight - titleSize.height()) / 2,
                         titleSize.width(), titleSize.height());
    m_content->setGeometry(0, kTopBarHeight, W, H);
    m_vortex->setGeometry(m_content->geometry());
    m_vortex->raise();
    m_confetti->raise();
    const bool wide = isWideLayout(W, H);
    if (wide != m_wide) {
        m_wide = wide;
        refresh();  // the banner moves between the panel and the wheel area
        return;
    }
    QRect area, panel;
    // The wheel keeps clear of what shows below it: the pointer readout, or (narrow) the winner
    // banner. The banner takes its extra height from the panel, so the wheel keeps its size
    // (and its view) when a winner shows.
    int stageBottom = 0;
    int bannerSlot = 0;
    if (m_wide) {
        const int panelWidth = std::clamp(static_cast<int>(0.4 * W), 320, 470);
        area = QRect(0, 0, W - panelWidth, H);
        panel = QRect(W - panelWidth, 0, panelWidth, H);
        stageBottom = area.height() - kReadoutSlot;
    } else {
        int panelHeight = std::min(
            H, std::clamp(H - kNarrowWheelMinHeight, kNarrowPanelMinHeight, kNarrowPanelHeight));
        stageBottom = std::max(0, H - panelHeight) - kReadoutSlot;
        if (WheelWinnerBanner* banner = m_winner ? currentBanner() : nullptr) {
            bannerSlot = 8 + banner->heightForWidth(std::max(0, W - 32));
            const int grow = std::clamp(bannerSlot + 4 - kReadoutSlot, 0,
                                        std::max(0, panelHeight - kNarrowPanelHeaderHeight));
            panelHeight -= grow;
        }
        area = QRect(0, 0, W, std::max(0, H - panelHeight));
        panel = QRect(0, area.height(), W, panelHeight);
        if (bannerSlot > 0)
            stageBottom = std::min(stageBottom, area.height() - bannerSlot - 4);
    }
    m_wheelArea->setGeometry(area);
    m_panel->setGeometry(panel);

    // Wheel area.
    const QRect inner = QRect(QPoint(0, 0), area.size()).adjusted(18, 8, -18, -12);
    m_stageBox->setGeometry(inner.adjusted(0, 0, 0, std::min(0, stageBottom - inner.bottom() - 1)));
    if (m_stage)
        m_stage->setGeometry(m_stageBox->rect());
    m_backdrop->setGeometry(m_stageBox->rect());
    m_needsOptions->setGeometry(m_stageBox->geometry());
    const QSize glowSize(static_cast<int>(area.width() * 0.7),
                         static_cast<int>(area.height() * 0.7));
    m_glow->setGeometry(QRect(
        QPoint((area.width() - glowSize.width()) / 2, (area.height() - glowSize.height()) / 2),
        glowSize));
    m_glow->lower();
    const int readoutWidth = std::min(430, area.width() - 40);
    m_readout->setGeometry((area.width() - readoutWidth) / 2, area.height() - 14 - 60, readoutWidth,
                           60);
    m_readout->raise();
    if (!m_wide) {
        const int w = std::max(0, area.width() - 32);
        const int h = m_areaBottom->contentHeightForWidth(w);
        m_areaBottom->placeContent(QRect(16, area.height() - 8 - h, w, h));
        m_areaBottom->raise();
    }
    m_burst->raise();

    // Panel.
    int y = 0;
    const int pw = panel.width();
    if (m_wide) {
        const int h = m_panelTop->contentHeightForWidth(pw - 24);
        m_panelTop->placeContent(QRect(12, 12, pw - 24, h));
        y = 12 + h + 4;
    }
    const bool stacked = pw < 600;
    const int side = stacked ? 16 : 24;
    const int toolWidth = m_tools.front()->width();
    int visibleTools = 0;
    for (QToolButton* b : m_tools)
        visibleTools += b->isVisibleTo(m_panel) || !b->isHidden() ? 1 : 0;
    if (stacked) {
        y += 6;
        m_counter->setGeometry(side, y, pw - 2 * side, 24);
        y += 26;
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
    m_list->setGeometry(0, y, pw, std::max(0, panel.height() - y));
}

void WheelScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void WheelScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    settleTextureSize();
}

void WheelScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CosmeticTheme& t = theme();
    QLinearGradient g(0, 0, 0, height());
    const QColor page = QColor::fromRgba(t.background);
    g.setColorAt(0, page);
    g.setColorAt(0.5, lerpColor(page, withOpacity(QColor::fromRgba(t.accent), 1), 0.14));
    g.setColorAt(1, lerpColor(page, QColor::fromRgba(t.secondary), 0.08));
    p.fillRect(rect(), g);
}

void WheelScreen::syncVortex() {
    if (m_disposing || !m_vortex)
        return;
    const double velocity = m_controller->snapshot().velocity;
    m_vortex->setIntensity(m_matrixActive ? std::clamp(std::abs(velocity) / 14, 0.0, 1.0) : 0.0);
    m_vortex->setDirection(velocity >= 0 ? 1 : -1);
    m_vortex->setColor(tertiary());
}

}  // namespace vaylo
