#include "app/shell/app_fonts.h"

#include "toolkit/base/app_scope.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>

#include <unordered_map>

namespace vaylo {
namespace {

bool addFamilyFrom(const QString& family, const QStringList& files) {
    for (const QString& file : files) {
        if (!QFile::exists(file))
            continue;
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family))
            return true;
    }
    return false;
}

bool ensureFamily(const QString& family, const QStringList& files) {
    if (QFontDatabase::hasFamily(family))
        return true;
    return addFamilyFrom(family, files) || QFontDatabase::hasFamily(family);
}

}  // namespace

UiFontStatus loadUiFonts() {
    UiFontStatus status;
    status.emoji = ensureFamily(kEmojiFontFamily, kEmojiFontFiles);
    // Added from its TrueType file even when the system lists the family: the system also lists
    // the font's WOFF2 copy, which Qt may pick and must then unpack, which cost the home screen's
    // first icon about 15 ms; the TrueType file holds the same glyphs.
    static const bool iconFileAdded = addFamilyFrom(kIconFontFamily, kIconFontFiles);
    status.icons = iconFileAdded || QFontDatabase::hasFamily(kIconFontFamily);
    return status;
}

QFont iconFont(int pixelSize) {
    QFont font(kIconFontFamily);
    font.setPixelSize(std::max(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QFont weightedFont(int pixelSize, int weight, double letterSpacing) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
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
    // One icon per glyph, size and colour for the whole run. A button draws its icon through
    // QIcon::pixmap, which files the picture scaled to the button (and a copy per mode) in the
    // global pixmap cache under the source pixmap's key; a fresh pixmap per screen open would add
    // new entries on every open until that cache's 10 MB limit. The icon font's presence is part
    // of the key so that an icon drawn before the font was loaded is not kept.
    struct Key {
        char32_t codePoint;
        int pixelSize;
        QRgb color;
        bool iconFontLoaded;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return qHashMulti(0, k.codePoint, k.pixelSize, k.color, k.iconFontLoaded);
        }
    };
    static std::unordered_map<Key, QIcon, KeyHash> icons;
    static bool cleanupRegistered = false;
    // Asking the font database resolves the family through fontconfig each time, which cost the
    // home screen more than its icons; once the font is there it stays.
    static bool iconFontLoaded = false;
    if (!iconFontLoaded)
        iconFontLoaded = QFontDatabase::hasFamily(kIconFontFamily);
    const Key key{codePoint, pixelSize, color.rgba(), iconFontLoaded};
    if (const auto found = icons.find(key); found != icons.end())
        return found->second;
    if (!cleanupRegistered) {
        // Pixmaps must go before the application object does, and the routine with the
        // application library when that goes first.
        static const QtCleanUpFunction cleanUp = [] {
            icons.clear();
            cleanupRegistered = false;
        };
        qAddPostRoutine(cleanUp);
        atAppRelease([] {
            qRemovePostRoutine(cleanUp);
            cleanUp();
        });
        cleanupRegistered = true;
    }
    // The glyph is looked up in the font's character map and drawn as it stands, centred as
    // drawText centres it: shaping one code point through the icon font's large ligature tables
    // cost the home screen's first icon about a millisecond and changes nothing.
    const QRawFont font = QRawFont::fromFont(iconFont(pixelSize));
    const QList<quint32> glyphs = font.glyphIndexesForString(iconText(codePoint));
    const qreal advance = font.advancesForGlyphIndexes(glyphs).value(0).x();
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    const QPointF origin((pixelSize - advance) / 2,
                         (pixelSize - font.ascent() - font.descent()) / 2 + font.ascent());
    auto draw = [&](const QColor& pen) {
        QPixmap pixmap(pixelSize * 2, pixelSize * 2);
        pixmap.setDevicePixelRatio(2.0);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(pen);
        painter.drawGlyphRun(origin, run);
        return pixmap;
    };
    QIcon icon(draw(color));
    // A disabled control shows its glyph faded, in its own colour, whatever the style would make.
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * 0.35f);
    icon.addPixmap(draw(faded), QIcon::Disabled);
    return icons.emplace(key, icon).first->second;
}

}  // namespace vaylo
