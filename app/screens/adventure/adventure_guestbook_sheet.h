// The guestbook sheet for one destination: a name, a memory and a 1-to-5 star vibe to save, and
// the destination's notes (newest first) with a share and a delete button each.
//
// Ownership: the service must outlive the sheet; a save or reload that completes after the sheet
// closed changes nothing. Threading: UI thread only.
#pragma once

#include "app/screens/adventure/adventure_guestbook_service.h"
#include "app/screens/adventure/adventure_views.h"
#include "toolkit/base/lifetime_guard.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vaylo {

class ShareCardService;

class AdventureGuestbookSheet : public QWidget {
    Q_OBJECT
public:
    // Shown when the store refuses a note outright, or cannot give the notes.
    static inline const QString kNoteNotSavedMessage =
        QStringLiteral("Your memory could not be saved. Try again.");
    static inline const QString kNotesNotReadMessage =
        QStringLiteral("Your memories could not be read. Try opening the guestbook again.");

    AdventureGuestbookSheet(AdventureGuestbookService& service, QString placeId, QString placeName,
                            const CosmeticTheme& theme, ShareCardService& shares,
                            QWidget* parent = nullptr);
    ~AdventureGuestbookSheet() override;

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* noteField() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    int rating() const { return m_rating; }
    void setRating(int rating);
    bool isLoading() const { return m_loading; }
    const std::vector<AdventureGuestbookEntry>& entries() const { return m_entries; }

    QCoro::Task<> save();
    QCoro::Task<> removeEntry(AdventureGuestbookEntry entry);
    QCoro::Task<> reload();

    // "7/4/2026" from the entry's UTC date.
    static QString memoryDate(const QDateTime& createdAt);

signals:
    void entriesShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showEntries();
    void refreshSaveButton();
    QWidget* buildCard(const AdventureGuestbookEntry& entry);

    AdventureGuestbookService& m_service;
    QString m_placeId;
    QString m_placeName;
    CosmeticTheme m_theme;
    ShareCardService& m_shares;
    std::vector<AdventureGuestbookEntry> m_entries;
    bool m_loading = true;
    bool m_readFailed = false;
    bool m_saving = false;
    int m_rating = 5;

    QLineEdit* m_name;
    QPlainTextEdit* m_note;
    QLabel* m_counter;
    std::vector<QToolButton*> m_stars;
    QPushButton* m_save;
    QVBoxLayout* m_list;
    QWidget* m_listHost;
    QScrollArea* m_listArea = nullptr;  // scrolls m_listHost
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
