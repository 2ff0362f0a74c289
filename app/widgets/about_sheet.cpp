/*
 * Builds the about sheet's centred column of icon, name, tagline and optional legal links, paints
 * a drag handle in the space kept clear above that column, and opens the sheet modally from the
 * bottom.
 */
#include "app/widgets/about_sheet.h"

#include "app/shell/app_fonts.h"
#include "app/shell/app_texts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/legal_links.h"
#include "app/widgets/plain_label.h"
#include "toolkit/ui/bottom_sheet.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vaylo {
namespace {

constexpr int kHandleArea = 20;  // the drag handle sits above the padded content

QLabel* centredLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps the label from reading its text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

AboutSheet::AboutSheet(QWidget* legalLinks, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("About Vaylo"));
    auto* column = new QVBoxLayout(this);
    // The top margin leaves kHandleArea plus 8 px clear for the handle that paintEvent draws.
    column->setContentsMargins(24, kHandleArea + 8, 24, 28);
    column->setSpacing(0);

    auto* sparkle = centredLabel(iconText(MaterialIcon::autoAwesome), this);
    sparkle->setFont(iconFont(38));
    setTextColor(sparkle, Qt::white);
    column->addWidget(sparkle);
    column->addSpacing(12);

    auto* name = centredLabel(QStringLiteral("VAYLO"), this);
    // The name starts from the sheet's own font, so only its size, weight and letter spacing
    // differ.
    QFont nameFont = font();
    nameFont.setPixelSize(22);
    nameFont.setWeight(QFont::Black);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    name->setFont(nameFont);
    setTextColor(name, Qt::white);
    column->addWidget(name);
    column->addSpacing(8);

    auto* tagline = centredLabel(kAppTagline, this);
    setTextColor(tagline, withOpacity(Qt::white, 0.60));
    column->addWidget(tagline);
    column->addSpacing(12);

    // A null legalLinks leaves the row out; otherwise reparenting makes the sheet its owner.
    if (legalLinks) {
        legalLinks->setParent(this);
        column->addWidget(legalLinks, 0, Qt::AlignHCenter);
    }
}

void AboutSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(Qt::white, 0.40));
    // Draws a 32x4 pill centred horizontally; its top is (20 - 4) / 2 + 4 = 12, so it spans y
    // 12..16 inside the 20 px handle area.
    const QRectF handle((width() - 32) / 2.0, (kHandleArea - 4) / 2.0 + 4, 32, 4);
    p.drawRoundedRect(handle, 2, 2);
}

QCoro::Task<> showAboutVayloSheet(QWidget* context, ChannelClient& links) {
    // LegalLinks is handed to the new sheet, which reparents it; this coroutine finishes when the
    // awaited sheet task does.
    co_await showModalBottomSheet(context, new AboutSheet(new LegalLinks(links)));
}

}  // namespace vaylo
