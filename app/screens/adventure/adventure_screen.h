// The city scout ("Adventure Mode"): the user names a destination, tunes the scout and presses
// FIND ADVENTURE; the wheel opens with local picks and the accepted winner opens a maps search.
// Beside that: suggestions while typing (offline in this build), recent destinations, the
// local-scout card, saved places and the guestbook.
//
// The flow lives in AdventureScoutController; this page shows it and turns its hooks into
// navigation, snack bars, sounds and browser links.
//
// Ownership: the services and the stores in the settings must outlive the screen. Threading: UI
// thread only.
#pragma once

#include "app/screens/adventure/adventure_scout_controller.h"
#include "app/screens/adventure/adventure_views.h"
#include "app/services/app_services.h"
#include "toolkit/base/lifetime_guard.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QBoxLayout;
class QVBoxLayout;

namespace vaylo {

class AudioService;
class ChannelClient;
class CosmeticService;
class ShareCardService;

// What the screen is built with beyond the shared services. Null stores: the scout's own, over
// the app's preferences.
struct AdventureScreenSettings {
    // Builds the wheel page for a scout's options (pushed over the scout).
    std::function<QWidget*(const AdventureWheelRequest&)> makeWheel;
    AdventurePlaceService* places = nullptr;
    AdventureLibraryService* library = nullptr;
    AdventureGuestbookService* guestbook = nullptr;
    const AdventurePreferenceService* preferences = nullptr;
};

class AdventureScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdventureScreen(AppServices services, AdventureScreenSettings settings = {},
                             QWidget* parent = nullptr);
    ~AdventureScreen() override;

    AdventureScoutController& controller() { return *m_controller; }
    QLineEdit* destinationField() const { return m_field; }
    QPushButton* findButton() const { return m_find; }
    AdventureHero* hero() const { return m_hero; }
    QLabel* heading() const { return m_heading; }
    ScoutLayoutMode layoutMode() const { return m_mode; }

    QCoro::Task<> showSavedPlaces();
    QCoro::Task<> showGuestbook();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderRecents();
    void renderSuggestions();
    void applyLayoutMode();
    void applyTheme();
    void goBack();

    AppServices m_services;
    AdventureScreenSettings m_settings;
    // The stores the settings give none of: the screen's own, over the app's preferences.
    std::unique_ptr<AdventurePlaceService> m_ownPlaces;
    std::unique_ptr<AdventureLibraryService> m_ownLibrary;
    std::unique_ptr<AdventureGuestbookService> m_ownGuestbook;
    std::unique_ptr<AdventurePreferenceService> m_ownPreferences;
    AdventureGuestbookService* m_guestbook;
    AdventureScoutController* m_controller;
    ScoutColors m_colors;
    ScoutLayoutMode m_mode;
    bool m_tuningExpanded = false;
    bool m_loadedOnce = false;

    QWidget* m_title;
    QToolButton* m_back;
    QToolButton* m_saved;
    QToolButton* m_book;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QBoxLayout* m_introLayout;
    AdventureHero* m_hero;
    QLabel* m_heading;
    QLabel* m_subline;
    QLineEdit* m_field;
    SpinnerDot* m_fieldSpinner;
    QWidget* m_recents;
    QVBoxLayout* m_recentsLayout;
    QWidget* m_suggestions;
    QVBoxLayout* m_suggestionsLayout;
    LocationSearchNotice* m_notice;
    TuningDisclosure* m_tuning;
    LocalScoutCard* m_localScout;
    QPushButton* m_find;
    SpinnerDot* m_findSpinner;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
