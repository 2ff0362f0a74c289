/*
 * Draws the 1080×1350 share card and works out where its panel texts land. placePanel lays the
 * result, detail and statistics capsules out as Paragraphs and stacks them below the picture with
 * stackBlocks. While they lack room it shrinks the detail, then the picture, then the result, and
 * finally drops capsules. placeCard returns only that placement, while renderCard paints the
 * background, header, title, panel and placed texts in back-to-front order. fittedTextSize
 * connects fitTextSize to real Paragraph measurements.
 */
#include "app/services/share_card_renderer.h"

#include "app/services/text_elide.h"

#include "toolkit/core/debug_log.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>

#include <cmath>
#include <stdexcept>

namespace vaylo::share_card {
namespace {

// Fitted text lines are spaced at 1.02 times the pixel size and limited to three lines.
constexpr double kLineHeight = 1.02;
constexpr int kMaxFittedLines = 3;
const QString kEllipsis = QStringLiteral("…");

QFont cardFont(double pixelSize, int weight, double letterSpacing = 0) {
    QFont font;
    // The pixel size is rounded and kept at least 1, so a tiny size still gives a usable font.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// A centred paragraph laid out to a width, with an optional line limit (the last kept line then
// ends in an ellipsis) and line height factor.
class Paragraph {
public:
    // QTextLayout only decides where lines break. Each line's text is then kept as its own string
    // and painted on its own, centred on its width. A lineHeightFactor of 0 uses the font's own
    // height, and a maxLines of 0 means no limit.
    Paragraph(const QString& text, const QFont& font, double maxWidth, int maxLines = 0,
              double lineHeightFactor = 0)
        : m_font(font) {
        const QFontMetricsF metrics(font);
        const double lineHeight =
            lineHeightFactor > 0 ? font.pixelSize() * lineHeightFactor : metrics.height();

        QTextLayout layout(text, font);
        QTextOption option(Qt::AlignHCenter);
        // A word wider than maxWidth is broken inside rather than overflowing.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<std::pair<int, int>> spans;  // start, length
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(maxWidth);
            spans.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();

        // When there are too many lines, only the first maxLines spans are kept, and the last of
        // them is rebuilt from all the remaining text.
        m_exceeded = maxLines > 0 && static_cast<int>(spans.size()) > maxLines;
        if (m_exceeded)
            spans.resize(maxLines);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            QString lineText = text.mid(spans[i].first, spans[i].second);
            if (m_exceeded && i + 1 == spans.size()) {
                // The rest of the text goes into the last line, cut with an ellipsis.
                lineText = text.mid(spans[i].first).simplified();
                lineText = elideCharacters(lineText, metrics, maxWidth);
                if (!lineText.endsWith(kEllipsis))
                    lineText += kEllipsis;
            }
            // Trailing spaces and newlines left on a line would widen m_width and shift the
            // centring, so they are dropped.
            while (lineText.endsWith(QLatin1Char(' ')) || lineText.endsWith(QLatin1Char('\n')))
                lineText.chop(1);
            m_lines.push_back(lineText);
            m_width = std::max(m_width, metrics.horizontalAdvance(lineText));
        }
        m_lineHeight = lineHeight;
        // The extra line spacing is split evenly above and below the font's own height. For
        // example, pixel size 76 × 1.02 = 77.52; with font height 90 and ascent 70, the offset is
        // -6.24 + 70 = 63.76.
        m_ascentOffset = (lineHeight - metrics.height()) / 2 + metrics.ascent();

        // The glyphs may reach past the lines (a line height under the font's own, or a taller
        // fallback font such as the emoji one): the drawn box covers both.
        m_above = m_below = height() / 2;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const double baseline =
                static_cast<double>(i) * m_lineHeight + m_ascentOffset - height() / 2;
            const auto [ascent, descent] = glyphReach(m_lines[i], font);
            m_above = std::max(m_above, ascent - baseline);
            m_below = std::max(m_below, baseline + descent);
        }
    }

    // Height counts only line pitch. The drawn extent, including overflowing glyphs, comes from
    // above and below.
    double height() const { return m_lineHeight * static_cast<double>(m_lines.size()); }
    double width() const { return m_width; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    int fontSize() const { return m_font.pixelSize(); }
    bool exceededMaxLines() const { return m_exceeded; }
    // How far the drawn box reaches above and below the point the paragraph is centred on.
    double above() const { return m_above; }
    double below() const { return m_below; }
    QRectF drawnBox(QPointF centre) const {
        return QRectF(centre.x() - m_width / 2, centre.y() - m_above, m_width, m_above + m_below);
    }

    // Draws the box centred on `centre`.
    void paint(QPainter& painter, QPointF centre, const QColor& colour) const {
        painter.setFont(m_font);
        painter.setPen(colour);
        const QFontMetricsF metrics(m_font);
        double top = centre.y() - height() / 2;
        for (const QString& line : m_lines) {
            const double x = centre.x() - metrics.horizontalAdvance(line) / 2;
            painter.drawText(QPointF(x, top + m_ascentOffset), line);
            top += m_lineHeight;
        }
    }

private:
    QFont m_font;
    std::vector<QString> m_lines;
    double m_width = 0;
    double m_lineHeight = 0;
    double m_ascentOffset = 0;
    double m_above = 0;
    double m_below = 0;
    bool m_exceeded = false;

    // The ascent and descent of one line as shaped, fallback fonts included.
    static std::pair<double, double> glyphReach(const QString& line, const QFont& font) {
        const QFontMetricsF metrics(font);
        double ascent = metrics.ascent();
        double descent = metrics.descent();
        if (line.isEmpty())
            return {ascent, descent};
        QTextLayout layout(line, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine shaped = layout.createLine(); shaped.isValid();
             shaped = layout.createLine()) {
            ascent = std::max(ascent, shaped.ascent());
            descent = std::max(descent, shaped.descent());
        }
        layout.endLayout();
        return {ascent, descent};
    }
};

void drawText(QPainter& painter, const QString& text, QPointF centre, const QColor& colour,
              double size, int weight, double letterSpacing = 0) {
    // Unfitted text gets the whole card width and no line limit.
    Paragraph(text, cardFont(size, weight, letterSpacing), kWidth).paint(painter, centre, colour);
}

Paragraph fittedParagraph(const QString& text, int weight, const FittedTextSpec& spec) {
    // The font size is chosen by fittedTextSize against the same width, line limit and spacing, so
    // this paragraph matches what was measured.
    return Paragraph(text, cardFont(fittedTextSize(text, weight, spec), weight), spec.width,
                     kMaxFittedLines, kLineHeight);
}

Paragraph pillParagraph(const QString& text) {
    return Paragraph(text, cardFont(20, 800, 1.2), 760);
}

// The capsule around a pill's text, centred on `centre`.
QRectF pillRect(const Paragraph& paragraph, QPointF centre) {
    // The capsule pads the text by 24 on each side and 12 above and below, so text 200 wide gives
    // a capsule 248 wide.
    const QSizeF size(paragraph.width() + 48, paragraph.height() + 24);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// What a pill covers as drawn: the capsule and the half of its 2 px outline that lies outside.
QRectF pillDrawnRect(const Paragraph& paragraph, QPointF centre) {
    return pillRect(paragraph, centre).adjusted(-1, -1, 1, 1);
}

void drawPill(QPainter& painter, const Paragraph& paragraph, QPointF centre, const QColor& outline,
              const QColor& fill) {
    const QRectF rect = pillRect(paragraph, centre);
    const QSizeF size = rect.size();
    // A radius of half the height gives the capsule fully round ends. The outline is drawn after
    // the fill so it lies on top.
    const double radius = size.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(outline, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
    paragraph.paint(painter, centre, withOpacity(Qt::white, 0.70));
}

void drawPill(QPainter& painter, const QString& text, QPointF centre, const QColor& outline,
              const QColor& fill) {
    drawPill(painter, pillParagraph(text), centre, outline, fill);
}

void drawGlow(QPainter& painter, QPointF centre, const QColor& colour, double radius) {
    QRadialGradient gradient(centre, radius);
    // The glow fades from 22 % opacity at its centre to transparent at its radius.
    gradient.setColorAt(0, withOpacity(colour, 0.22));
    gradient.setColorAt(1, withOpacity(colour, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

// The panel's texts as laid out for painting, with where they go.
struct PanelTexts {
    CardPlacement placement;
    std::optional<Paragraph> result;
    std::optional<Paragraph> detail;
    std::vector<Paragraph> pills;
};

bool hasPicture(const QImage& image) {
    // A null or zero-sized image counts as no picture, matching layoutCard's rule for empty sizes.
    return !image.isNull() && image.width() > 0 && image.height() > 0;
}

// Fits the text smaller so that it loses at least `by` of its height; false when it cannot get
// any smaller.
bool fitSmaller(std::optional<Paragraph>& paragraph, const QString& text, int weight,
                FittedTextSpec& spec, double by) {
    // A missing paragraph, or one already at or below the minimum, cannot give more.
    if (!paragraph || paragraph->fontSize() <= spec.minimumSize)
        return false;
    FittedTextSpec smaller = spec;
    // The height limit drops by at least 1 px, for example from height 150 with by 0.3 to 149.
    smaller.heightLimit = std::min(spec.heightLimit, paragraph->height() - std::max(by, 1.0));
    Paragraph refitted = fittedParagraph(text, weight, smaller);
    // The refit must come out at a strictly smaller font, so each success makes progress. The
    // stored spec keeps the lower limit for later passes.
    if (refitted.fontSize() >= paragraph->fontSize())
        return false;
    spec = smaller;
    paragraph = std::move(refitted);
    return true;
}

// The card's own positions hold wherever the panel's texts do not meet. Where they would, the
// result moves down clear of the picture, the detail and the capsules move down below the
// result, and what would then run past the panel's foot moves up. When even that leaves too
// little room, something gives, the least of it first: the detail fits smaller, the picture
// gives up height (to a third of its own limit), the result fits smaller, and last the capsules
// that find no room are left out.
PanelTexts placePanel(const CardContent& content) {
    // A blank label counts as no label and moves the title and panel up.
    const QString label = content.label ? content.label->trimmed() : QString();
    const QString detail = content.detail ? content.detail->trimmed() : QString();
    const QStringList stats = content.stats.value_or(QStringList());
    const bool hasFeature = hasPicture(content.featureImage);
    const int statCount = static_cast<int>(stats.size());
    const std::optional<QSizeF> featureSize =
        hasFeature ? std::optional<QSizeF>(content.featureImage.size()) : std::nullopt;

    PanelTexts texts;
    // This first layout only seeds the result and detail specs that fitSmaller later lowers.
    CardLayout layout = layoutCard(!label.isEmpty(), featureSize, statCount);
    FittedTextSpec resultSpec = layout.result;
    FittedTextSpec detailSpec = layout.detail;
    // The floor is 410/3 ≈ 136.7 with statistics and 470/3 ≈ 156.7 without.
    const double featureFloor = kFeatureShareKept * featureHeightLimit(statCount);
    double featureLimit = 0;

    // The weights 900 and 600 here must match those passed to fitSmaller, or refits would measure
    // a different font.
    texts.result = fittedParagraph(content.result, 900, resultSpec);
    if (!detail.isEmpty())
        texts.detail = fittedParagraph(detail, 600, detailSpec);
    for (const QString& stat : stats)
        texts.pills.push_back(pillParagraph(stat));

    // Each pass rebuilds the layout for the current picture limit and restores the lowered specs,
    // which layoutCard resets. Every continue strictly shrinks a font, shrinks the picture by at
    // least 1 down to its floor, or drops a capsule, so the loop ends.
    while (true) {
        layout = layoutCard(!label.isEmpty(), featureSize, statCount, featureLimit);
        layout.result = resultSpec;
        layout.detail = detailSpec;
        // Statistic positions are trimmed to the capsules still kept after any were dropped.
        layout.statYs.resize(texts.pills.size());

        // Each block keeps a gap to the one before it; capsules after the first their pitch.
        std::vector<StackBlock> blocks;
        const auto add = [&](double line, double above, double below, double gap,
                             double pitch = 0) {
            // The centre distance that keeps two drawn boxes gap apart is the previous box's below
            // plus gap plus this box's above. Capsules after the first also keep at least the 58
            // pitch.
            const double clear = blocks.empty() ? 0 : blocks.back().below + gap + above;
            blocks.push_back({line, above, below, std::max(pitch, clear)});
        };
        add(layout.resultY, texts.result->above(), texts.result->below(), kTextGap);
        if (texts.detail)
            add(layout.detailY, texts.detail->above(), texts.detail->below(), kTextGap);
        for (std::size_t i = 0; i < texts.pills.size(); ++i) {
            // The capsule is placed at the origin only to read its drawn height.
            const double half = pillDrawnRect(texts.pills[i], {}).height() / 2;
            if (i == 0)
                add(layout.statYs[i], half, half, kTextGap);
            else
                add(layout.statYs[i], half, half, kCapsuleGap, kCapsulePitch);
        }

        // The stack may start just below the picture or, without one, just inside the panel.
        const double top = layout.featureRect ? layout.featureRect->bottom() + kTextGap
                                              : layout.panel.top() + kPanelInset;
        const StackPlacement stack = stackBlocks(blocks, top, layout.panel.bottom() - kPanelInset);
        std::size_t next = 0;
        // The centres come back in the order the blocks were added: result, detail if any, then
        // capsules.
        layout.resultY = stack.centres[next++];
        if (texts.detail)
            layout.detailY = stack.centres[next++];
        for (double& y : layout.statYs)
            y = stack.centres[next++];
        if (stack.shortfall <= 0)
            break;

        // What gives way comes in order of least loss: the detail first, then the picture, then
        // the result, then capsules from the last.
        if (fitSmaller(texts.detail, detail, 600, detailSpec, stack.shortfall))
            continue;
        // The 0.5 margin stops endless sub-pixel shrinking once the picture is at its floor.
        if (layout.featureRect && layout.featureRect->height() > featureFloor + 0.5) {
            featureLimit = std::max(featureFloor,
                                    layout.featureRect->height() - std::max(stack.shortfall, 1.0));
            continue;
        }
        if (fitSmaller(texts.result, content.result, 900, resultSpec, stack.shortfall))
            continue;
        // With no capsules left, the stack keeps its downward positions and runs past the panel.
        if (texts.pills.empty())
            break;  // nothing left to give: the stack runs on below the panel, still apart
        texts.pills.pop_back();
    }

    const int shown = static_cast<int>(texts.pills.size());
    if (shown < statCount)
        debugPrint(QStringLiteral("Share card: %1 of %2 statistics left out, no room in the panel")
                       .arg(statCount - shown)
                       .arg(statCount)
                       .toStdString());

    CardPlacement& placement = texts.placement;
    placement.layout = layout;
    // The placement records the final sizes, line counts and drawn boxes, all centred on kCentreX.
    placement.resultSize = texts.result->fontSize();
    placement.resultLines = texts.result->lineCount();
    placement.resultBox = texts.result->drawnBox({kCentreX, layout.resultY});
    if (texts.detail) {
        placement.detailSize = texts.detail->fontSize();
        placement.detailLines = texts.detail->lineCount();
        placement.detailBox = texts.detail->drawnBox({kCentreX, layout.detailY});
    }
    for (std::size_t i = 0; i < texts.pills.size(); ++i) {
        placement.statBoxes.push_back(pillDrawnRect(texts.pills[i], {kCentreX, layout.statYs[i]}));
    }
    return texts;
}

}  // namespace

CardPlacement placeCard(const CardContent& content) {
    // This runs the same layout renderCard paints, without drawing anything.
    return placePanel(content).placement;
}

int fittedTextSize(const QString& text, int weight, const FittedTextSpec& spec) {
    // Candidate sizes are measured with the same Paragraph settings fittedParagraph uses.
    return fitTextSize(spec, [&](int size) {
        const Paragraph paragraph(text, cardFont(size, weight), spec.width, kMaxFittedLines,
                                  kLineHeight);
        return TextMeasure{paragraph.height(), paragraph.exceededMaxLines()};
    });
}

QImage renderCard(const CardContent& content) {
    QImage card(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A null image means the allocation failed.
    if (card.isNull())
        throw std::runtime_error("Failed to allocate the share card");
    card.fill(Qt::transparent);

    const CardColors colours = cardColors(content.colours);
    const QString label = content.label ? content.label->trimmed() : QString();
    // renderCard runs placePanel itself, so its positions equal what placeCard reports for the
    // same content.
    const PanelTexts texts = placePanel(content);
    const CardLayout& layout = texts.placement.layout;

    QPainter painter(&card);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);

    // 1. Background.
    const QColor dark = argb(0xFF07040D);
    // The background gradient runs diagonally from the top left to the bottom right.
    QLinearGradient background(0, 0, kWidth, kHeight);
    background.setColorAt(0, mix(colours.first, dark, 0.46));
    background.setColorAt(0.52, argb(0xFF090611));
    background.setColorAt(1, mix(colours.second, dark, 0.66));
    painter.fillRect(QRectF(0, 0, kWidth, kHeight), background);

    // 2. Glows.
    drawGlow(painter, {92, 200}, colours.first, 360);
    drawGlow(painter, {1010, 1060}, colours.second, 420);
    drawGlow(painter, {870, 80}, colours.third, 230);

    // 3. Rings.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Qt::white, 0.09), 2));
    // Both rings are centred at (540, 670), and the diameters are halved into radii.
    painter.drawEllipse(QPointF(540, 670), 1220 / 2.0, 720 / 2.0);
    painter.setPen(QPen(withOpacity(colours.third, 0.12), 2));
    painter.drawEllipse(QPointF(540, 670), 970 / 2.0, 560 / 2.0);

    // 4-6. Header capsule, logo and word mark.
    const QRectF header(QPointF(378, 64), QPointF(702, 158));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, 0.28));
    painter.drawRoundedRect(header, 47, 47);
    painter.setPen(QPen(withOpacity(Qt::white, 0.14), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(header, 47, 47);
    // Without a logo, the header shows only the word mark.
    if (!content.logo.isNull())
        painter.drawImage(QRectF(406, 87, 48, 48), content.logo);
    drawText(painter, QStringLiteral("VAYLO"), {574, 111}, withOpacity(Qt::white, 0.90), 25, 900,
             3.4);

    // 7-8. Label capsule and title.
    if (layout.hasLabel)
        drawPill(painter, label.toUpper(), {kCentreX, layout.labelY},
                 withOpacity(colours.third, 0.38), withOpacity(colours.first, 0.20));
    drawText(painter, content.title.toUpper(), {kCentreX, layout.titleY},
             withOpacity(Qt::white, 0.62), 30, 900, 4.0);

    // 9. Panel.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, 0.28));
    painter.drawRoundedRect(layout.panel, 54, 54);
    QLinearGradient rim(layout.panel.topLeft(), layout.panel.bottomRight());
    rim.setColorAt(0, withOpacity(colours.third, 0.64));
    rim.setColorAt(0.5, withOpacity(Qt::white, 0.10));
    rim.setColorAt(1, withOpacity(colours.second, 0.55));
    painter.setPen(QPen(QBrush(rim), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(layout.panel, 54, 54);

    // 10. Feature picture.
    if (layout.featureRect) {
        // The clip is saved and restored so the rounded corners cut only the picture and not the
        // texts drawn later.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(*layout.featureRect, 32, 32);
        painter.setClipPath(clip);
        painter.drawImage(*layout.featureRect, content.featureImage);
        painter.restore();
    }

    // 11-13. Result, detail, statistics.
    texts.result->paint(painter, {kCentreX, layout.resultY}, Qt::white);
    if (texts.detail)
        texts.detail->paint(painter, {kCentreX, layout.detailY}, withOpacity(Qt::white, 0.62));
    for (std::size_t i = 0; i < texts.pills.size(); ++i)
        drawPill(painter, texts.pills[i], {kCentreX, layout.statYs[i]},
                 withOpacity(Qt::white, 0.12), withOpacity(colours.first, 0.16));

    // 14-15. Motto and footer.
    drawText(painter, kMotto, {kCentreX, 1162}, withOpacity(Qt::white, 0.60), 23, 900, 2.1);
    drawText(painter, content.siteAddress + QStringLiteral("  ·  ") + kTagline, {kCentreX, 1225},
             withOpacity(Qt::white, 0.34), 21, 600);

    // Painting is ended before the image is returned.
    painter.end();
    return card;
}

}  // namespace vaylo::share_card
