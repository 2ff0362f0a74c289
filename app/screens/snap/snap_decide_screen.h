// The snap entry: photo reading of a list is off in this build, so the screen says so and offers
// manual entry; starting replaces this page with the wheel (decision type "snap") holding the
// items, so going back from the wheel returns to the page below.
//
// Ownership: the wheel factory must outlive the screen. Threading: UI thread only.
#pragma once

#include "app/services/app_services.h"
#include "toolkit/base/change_notifier.h"
#include "toolkit/ui/app_lifecycle.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace vaylo {

class CosmeticService;
class EditItemsView;

inline const QString kSnapNotice = QStringLiteral(
    "Photo reading is unavailable right now. Enter choices manually and we will load them onto "
    "the wheel.");

class SnapDecideScreen : public QWidget, private AppLifecycleListener {
    Q_OBJECT
public:
    // Builds the wheel page for the items with the decision type "snap".
    using WheelFactory = std::function<QWidget*(const QStringList& options)>;

    // The page is painted in the active colour theme's background.
    SnapDecideScreen(AppServices services, WheelFactory makeWheel, QWidget* parent = nullptr);
    ~SnapDecideScreen() override;

    EditItemsView* entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void didChangeAppLifecycleState(AppLifecycleState state) override;
    void refreshPhotoReadiness();
    void openWheel(const QStringList& items);

    WheelFactory m_makeWheel;
    AppServices m_services;
    EditItemsView* m_entry;
    ChangeNotifier::ListenerId m_readinessListener = 0;
};

}  // namespace vaylo
