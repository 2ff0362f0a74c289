#include "app/screens/snap/snap_decide_screen.h"

#include "app/platform/snap_feature_policy.h"
#include "app/screens/snap/edit_items_view.h"
#include "app/services/cosmetic_service.h"

#include <QLineEdit>
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vaylo {

SnapDecideScreen::SnapDecideScreen(AppServices services, WheelFactory makeWheel, QWidget* parent)
    : QWidget(parent), m_makeWheel(std::move(makeWheel)), m_services(services) {
    setAccessibleName(QStringLiteral("Snap & Decide"));
    EditItemsView::Settings settings;
    settings.beforeStart = []() -> QCoro::Task<> { co_return; };
    settings.notice = kSnapNotice;
    settings.start = [this](const QStringList& items) { openWheel(items); };
    m_entry = new EditItemsView(std::move(settings), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_entry);
    setFocusProxy(m_entry->field());  // typing starts in the new-item field
    connect(m_entry, &EditItemsView::backRequested, this, [this] {
        if (Navigator* nav = Navigator::of(this); nav && nav->isCurrent(this))
            nav->close(this);
    });

    // Whatever the flag says, the manual entry stays as it is; the readiness is only followed.
    connect(&m_services.cosmetics, &ChangeNotifier::changed, this, [this] { update(); });
    m_readinessListener = SnapFeaturePolicy::readiness().addListener([this] { update(); });
    AppLifecycle::instance().addObserver(this);
    refreshPhotoReadiness();
}

SnapDecideScreen::~SnapDecideScreen() {
    AppLifecycle::instance().removeObserver(this);
    SnapFeaturePolicy::readiness().removeListener(m_readinessListener);
}

void SnapDecideScreen::didChangeAppLifecycleState(AppLifecycleState state) {
    if (state == AppLifecycleState::resumed)
        refreshPhotoReadiness();
}

void SnapDecideScreen::refreshPhotoReadiness() {
    // Photo reading has no source in this build: there is nothing to refresh.
}

void SnapDecideScreen::openWheel(const QStringList& items) {
    Navigator* nav = Navigator::of(this);
    if (!nav || !m_makeWheel)
        return;
    QWidget* wheel = m_makeWheel(items);
    if (!wheel)
        return;
    // Replaces this page: the wheel goes on top, then this page leaves the stack, so going back
    // from the wheel returns to the page below.
    fireAndForget(nav->push(wheel), "SnapWheel");
    nav->close(this);
}

void SnapDecideScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CosmeticTheme& theme = m_services.cosmetics.activeTheme();
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor::fromRgba(theme.background));
    fill.setColorAt(1, QColor::fromRgba(theme.deepBackground));
    p.fillRect(rect(), fill);
}

}  // namespace vaylo
