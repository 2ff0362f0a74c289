#include "app/widgets/saved_data_notice.h"

#include "app/widgets/clamped_text.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vaylo {
namespace {

// Title, text, the path (wrapped anywhere: a path has no spaces to break at) and "OK".
class SavedDataNotice : public QWidget {
public:
    explicit SavedDataNotice(const QString& keptAt) {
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
        auto* text = new QLabel(savedDataNoticeText(), this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
        layout->addWidget(text);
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

bool announceDamagedSavedData(QWidget* context, PreferencesStore& store) {
    if (!Navigator::of(context))
        return false;
    const std::optional<QString> keptAt = store.takeDamagedDataNotice();
    if (!keptAt)
        return false;
    // Nothing waits for the answer: the dialog only closes.
    fireAndForget(showDialog(context, new SavedDataNotice(*keptAt)), "SavedDataNotice");
    return true;
}

}  // namespace vaylo
