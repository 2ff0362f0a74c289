#include "app/shell/app_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace vaylo {
namespace {

bool ensureFamily(const QString& family, const QStringList& files) {
    if (QFontDatabase::hasFamily(family))
        return true;
    for (const QString& file : files) {
        if (!QFile::exists(file))
            continue;
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family))
            return true;
    }
    return QFontDatabase::hasFamily(family);
}

}  // namespace

UiFontStatus loadUiFonts() {
    UiFontStatus status;
    status.emoji = ensureFamily(kEmojiFontFamily, kEmojiFontFiles);
    status.icons = ensureFamily(kIconFontFamily, kIconFontFiles);
    return status;
}

QFont iconFont(int pixelSize) {
    QFont font(kIconFontFamily);
    font.setPixelSize(std::max(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QFont emojiFont(int pixelSize, const QFont& base) {
    QFont font = base;
    QStringList families = base.families();
    if (families.isEmpty())
        families << base.family();
    families << kEmojiFontFamily;
    font.setFamilies(families);
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

QString iconText(char32_t codePoint) {
    return QString::fromUcs4(&codePoint, 1);
}

QIcon glyphIcon(char32_t codePoint, int pixelSize, const QColor& color) {
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconText(codePoint));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace vaylo
