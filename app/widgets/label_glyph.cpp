/*
 * Keeps a button's glyph icon in the colour of its label. setLabelGlyph attaches one helper per
 * button, as a named child, and reuses it on later calls. The helper watches the button's palette,
 * polish, style and show events and rebuilds the icon from the active and disabled label colours.
 * The last colours used are kept so a rebuild is skipped while they stay the same.
 */
#include "app/widgets/label_glyph.h"

#include "app/shell/app_fonts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QPointer>

namespace vaylo {
namespace {

class LabelGlyph : public QObject {
public:
    // setLabelGlyph finds an existing helper by this object name among the button's direct
    // children.
    static inline const QString kName = QStringLiteral("vayloLabelGlyph");

    // Parenting to the button deletes the helper with it; the filter is installed before the first
    // apply.
    LabelGlyph(QAbstractButton* button, char32_t glyph, int pixelSize)
        : QObject(button), m_button(button), m_glyph(glyph), m_size(pixelSize) {
        setObjectName(kName);
        button->installEventFilter(this);
        apply();
    }

    void set(char32_t glyph, int pixelSize) {
        m_glyph = glyph;
        m_size = pixelSize;
        // Clearing the stored colours keeps apply from returning early when only the glyph or size
        // changed.
        m_color = QColor();
        m_disabledColor = QColor();
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_button &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish ||
             event->type() == QEvent::StyleChange || event->type() == QEvent::Show))
            apply();
        // Returning false lets the button handle every event as usual.
        return false;
    }

private:
    void apply() {
        const QPalette palette = m_button->palette();
        const QColor color = palette.color(QPalette::Active, QPalette::ButtonText);
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
        // Show and polish events arrive often with the colour unchanged, and this check skips
        // re-rendering for them.
        if (color == m_color && disabled == m_disabledColor)
            return;
        m_color = color;
        m_disabledColor = disabled;
        // A disabled button's label takes its own colour (a dimmed white on the greyed fill).
        QIcon icon = glyphIcon(m_glyph, m_size, color);
        const QIcon off = glyphIcon(m_glyph, m_size, disabled);
        // Giving the Disabled mode its own pixmaps, size by size, keeps QIcon from greying the
        // active one itself.
        for (const QSize& size : off.availableSizes())
            icon.addPixmap(off.pixmap(size), QIcon::Disabled);
        m_button->setIcon(icon);
    }

    QAbstractButton* m_button;
    char32_t m_glyph;
    int m_size;
    QColor m_color;
    QColor m_disabledColor;
};

}  // namespace

void setLabelGlyph(QAbstractButton* button, char32_t glyph, int pixelSize) {
    // A second call on the same button updates the helper instead of stacking another event
    // filter.
    if (QObject* existing =
            button->findChild<QObject*>(LabelGlyph::kName, Qt::FindDirectChildrenOnly)) {
        // This cast relies on the child carrying kName being a LabelGlyph.
        static_cast<LabelGlyph*>(existing)->set(glyph, pixelSize);
        return;
    }
    new LabelGlyph(button, glyph, pixelSize);
}

}  // namespace vaylo
