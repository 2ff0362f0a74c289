// The themes sheet: every catalogue theme in order, the active one marked, and "Use" to switch
// the whole app to another. It rebuilds whenever the theme service notifies, whoever changed
// the theme. It closes through its own close button (or the system's back action).
//
// A theme whose choice cannot be saved stays unselected: the old theme remains active and a
// short message says so.
//
// Ownership: the services must outlive the sheet. Threading: UI thread only.
#pragma once

#include "toolkit/base/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vaylo {

class AnalyticsService;
class CosmeticService;
struct CosmeticTheme;

class CosmeticSheet : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSaveFailedMessage =
        QStringLiteral("Couldn't save the theme. Try again.");
    // When trying again cannot help (the preferences file or its folder is read-only).
    static inline const QString kSaveImpossibleMessage =
        QStringLiteral("Couldn't save the theme: the preferences file can't be written.");

    CosmeticSheet(CosmeticService& cosmetics, AnalyticsService& analytics,
                  QWidget* parent = nullptr);
    ~CosmeticSheet() override;

    // The "Use" / "Active" button of the theme with this id, or null.
    QPushButton* actionButton(const QString& themeId) const;

    // Selects the theme, logs the choice and confirms it in a snack bar.
    QCoro::Task<> useTheme(QString themeId);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildTile(const CosmeticTheme& theme, bool active);
    void showSnackBar(const QString& message);

    CosmeticService& m_cosmetics;
    AnalyticsService& m_analytics;
    bool m_viewLogged = false;
    QVBoxLayout* m_list;
    std::map<QString, QPointer<QPushButton>> m_actions;  // of the current build, by theme id
    QWidget* m_listHost;
    QScrollArea* m_scroll = nullptr;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
