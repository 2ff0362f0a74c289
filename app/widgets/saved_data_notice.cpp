#include "app/widgets/saved_data_notice.h"

#include "app/widgets/clamped_text.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/core/debug_log.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vaylo {
namespace {

// Title, text, the path (wrapped anywhere: a path has no spaces to break at) and "OK".
class SavedDataNotice : public QWidget {
public:
    SavedDataNotice(const QString& text, const QString& keptAt) {
        setAccessibleName(kSavedDataNoticeTitle);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(12);
        auto* title = new QLabel(kSavedDataNoticeTitle, this);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont titleFont = title->font();
        titleFont.setPixelSize(22);
        title->setFont(titleFont);
        title->setStyleSheet(QStringLiteral("color: #E6E1E5;"));
        layout->addWidget(title);
        auto* body = new QLabel(text, this);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
        layout->addWidget(body);
        auto* path = new ClampedText(QDir::toNativeSeparators(keptAt), 8, QColor(0xFFE6E1E5), this);
        path->setObjectName(QStringLiteral("savedDataKeptAt"));
        layout->addWidget(path);
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setFlat(true);
        ok->setObjectName(QStringLiteral("dialogAction"));
        ok->setAccessibleName(QStringLiteral("OK"));
        connect(ok, &QPushButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->close(this);
        });
        row->addWidget(ok);
        layout->addLayout(row);
        setFocusProxy(ok);
    }
};

}  // namespace

QString savedDataNoticeText() {
    return QStringLiteral(
        "The file with your history, notes and theme was damaged, so Vaylo started with empty "
        "saved data. The damaged file was kept here:");
}

QString unreadableSavedDataNoticeText() {
    return QStringLiteral(
        "Vaylo could not open the file with your history, notes and theme, so it started with "
        "empty saved data. What you do now is kept until Vaylo closes, and saved as soon as the "
        "file can be read. Check that this is a file Vaylo can read and write:");
}

bool announceDamagedSavedData(QWidget* context, PreferencesStore& store) {
    if (!Navigator::of(context))
        return false;
    QString text = savedDataNoticeText();
    std::optional<QString> path = store.takeDamagedDataNotice();
    if (!path) {
        path = store.takeUnreadableDataNotice();
        text = unreadableSavedDataNoticeText();
    }
    if (!path)
        return false;
    debugPrint(("[Preferences] " + store.lastFailure() +
                (text == savedDataNoticeText()
                     ? QStringLiteral("; set aside as ") + QDir::toNativeSeparators(*path) +
                           QStringLiteral(", starting afresh.")
                     : QStringLiteral("; running on empty preferences until it can be read.")))
                   .toStdString());
    // Nothing waits for the answer: the dialog only closes.
    fireAndForget(showDialog(context, new SavedDataNotice(text, *path)), "SavedDataNotice");
    return true;
}

QString unsavedDataMessage(const UnsavedPreferencesNotice& notice) {
    QStringList what;
    for (const QString& key : notice.keys) {
        QString name;
        if (key == QLatin1String("history_entries"))
            name = QStringLiteral("your history");
        else if (key == QLatin1String("adventure_guestbook_entries_v1"))
            name = QStringLiteral("your guestbook notes");
        else if (key == QLatin1String("cosmetic_selected_theme"))
            name = QStringLiteral("your theme");
        else if (key == QLatin1String("adventure_recent_destinations_v1") ||
                 key == QLatin1String("adventure_favorite_places_v1"))
            name = QStringLiteral("your places");
        else
            name = QStringLiteral("your settings");
        if (!what.contains(name))
            what.append(name);
    }
    QString subject = what.size() == 1   ? what.front()
                      : what.size() == 2 ? what.front() + QStringLiteral(" and ") + what.back()
                                         : QStringLiteral("your changes");
    subject[0] = subject[0].toUpper();
    switch (notice.cause) {
        case UnsavedCause::NotWritable:
            return subject + QStringLiteral(
                                 " could not be saved: Vaylo's data folder can't be written. Check "
                                 "its permissions; Vaylo tries again with your next change.");
        case UnsavedCause::FolderInTheWay:
            return subject + QStringLiteral(
                                 " could not be saved: a folder stands where Vaylo's data file "
                                 "belongs. Move it away; Vaylo tries again with your next change.");
        case UnsavedCause::Unreadable:
            return subject + QStringLiteral(
                                 " could not be saved: Vaylo's data file can't be read, so it was "
                                 "left as it is. Vaylo tries again with your next change.");
        case UnsavedCause::Busy:
            return subject + QStringLiteral(
                                 " could not be saved yet: another copy of Vaylo is busy with the "
                                 "data file. Vaylo tries again with your next change.");
        case UnsavedCause::DiskError:
            return subject +
                   QStringLiteral(
                       " could not be saved: the disk reported an error. Vaylo tries again "
                       "with your next change.");
        case UnsavedCause::DiskFull:
            break;
    }
    return subject + QStringLiteral(
                         " could not be saved. Check that the disk has room; Vaylo "
                         "tries again with your next change.");
}

void watchUnsavedSavedData(QWidget* context, PreferencesStore& store) {
    QPointer<QWidget> target(context);
    PreferencesStore* watched = &store;
    auto tell = [target, watched] {
        if (!target)
            return;
        // Taken only when it can be shown, so a notice is never dropped unseen.
        SnackBarHost* bar = SnackBarHost::of(target);
        if (!bar)
            return;
        if (const std::optional<UnsavedPreferencesNotice> notice = watched->takeUnsavedDataNotice())
            bar->showMessage(unsavedDataMessage(*notice));
    };
    // The listener runs inside the failing write; the message waits for the event loop.
    store.setUnsavedDataListener([target, tell, watched] {
        debugPrint(("[Preferences] " + watched->lastFailure() +
                    QStringLiteral("; the change is kept until a write succeeds."))
                       .toStdString());
        if (target)
            QTimer::singleShot(0, target.data(), tell);
    });
    QTimer::singleShot(0, context, tell);
}

}  // namespace vaylo
