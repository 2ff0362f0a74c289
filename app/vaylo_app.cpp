#include "app/vaylo_app.h"

#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include "toolkit/ui/navigator.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaylo {

VayloApp::VayloApp(CosmeticService& cosmetics, Scheduler& scheduler, HomeActions actions,
                   QWidget* parent)
    : QWidget(parent),
      m_cosmetics(cosmetics),
      m_navigator(new Navigator(scheduler, this)),
      m_home(nullptr),
      m_blend(this, kThemeChangeDuration),
      m_to(AppTheme::fromCosmetic(cosmetics.activeTheme())) {
    setWindowTitle(QStringLiteral("Vaylo"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAccessibleName(QStringLiteral("Vaylo"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    // The theme's style sheet and palette before the hub exists: it is then built and polished
    // once, in them, rather than restyled whole afterwards. It takes the same theme itself.
    applyToWindow(m_to);
    QCoreApplication::instance()->installEventFilter(this);
    m_home = new HomeScreen(cosmetics, std::move(actions), m_navigator);
    m_navigator->setRoot(m_home);

    connect(&m_blend, &AnimationController::valueChanged, this,
            [this](double t) { apply(AppTheme::lerp(m_from, m_to, t)); });
    connect(&m_cosmetics, &ChangeNotifier::changed, this, [this] { onThemeChanged(); });
    // Ask the desktop now, so its answer is in before the first screen animates anything.
    watchDesktopReducedMotion();
}

bool VayloApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isAncestorOf(widget))
            applyElevation(widget);
    }
    return QWidget::eventFilter(watched, event);
}

void VayloApp::applyElevation(QWidget* widget) {
    if (widget->graphicsEffect())
        return;  // the screen chose its own effect
    const bool card = widget->property("vayloCard").toBool();
    auto* button = qobject_cast<QPushButton*>(widget);
    if (!card && !(button && !button->isFlat()))
        return;
    const int elevation = card ? AppTheme::kCardElevation : AppTheme::kButtonElevation;
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setObjectName(QStringLiteral("vayloElevation"));
    shadow->setBlurRadius(2.0 * elevation);
    shadow->setOffset(0, elevation / 2.0);
    shadow->setColor(card ? m_shown.cardShadowColor : QColor(0, 0, 0, 100));
    widget->setGraphicsEffect(shadow);
}

void VayloApp::onThemeChanged() {
    const AppTheme target = AppTheme::fromCosmetic(m_cosmetics.activeTheme());
    if (target == m_to && !m_blend.isAnimating())
        return;
    // A change during a blend starts from the colours on screen, so nothing jumps.
    m_from = m_shown;
    m_to = target;
    m_blend.forward(0.0);
    if (!m_blend.isAnimating())
        apply(m_to);
}

void VayloApp::apply(const AppTheme& theme) {
    applyToWindow(theme);
    m_home->setAppTheme(theme);
}

void VayloApp::applyToWindow(const AppTheme& theme) {
    m_shown = theme;
    // Style sheet first: restyling restores the palette the widget had when it was first polished.
    setStyleSheet(theme.styleSheet());
    setPalette(theme.palette());
    for (auto* shadow :
         findChildren<QGraphicsDropShadowEffect*>(QStringLiteral("vayloElevation"))) {
        if (auto* owner = qobject_cast<QWidget*>(shadow->parent());
            owner && owner->property("vayloCard").toBool())
            shadow->setColor(theme.cardShadowColor);
    }
    m_navigator->focusRing()->setColor(theme.primary);
    m_navigator->snackBars()->setColors(theme.surface, withOpacity(theme.primary, 0.45),
                                        theme.onSurface);
}

}  // namespace vaylo
