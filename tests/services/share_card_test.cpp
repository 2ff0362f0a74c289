/*
 * Tests the share card from the bottom up. They start with the pure text, colour, layout,
 * text-fitting and block-stacking functions of the share_card namespace, then check the pixels
 * renderCard paints and whether placeCard keeps the panel's texts apart, judged both on its boxes
 * and on the ink of the rendered image. The last group tests ShareCardService against FakeSheet:
 * the PNG it hands over, its fallback to a text share, its snack bar messages, widget capture and
 * the anchor rectangle. The ShareCardServiceTest fixture holds the state those tests share: the
 * fake sheet, a recording analytics sink, a logo-load counter and the collected snack bar
 * messages.
 */
#include "app/config/site_links.h"
#include "app/services/share_card_layout.h"
#include "app/services/share_card_renderer.h"
#include "app/services/share_card_service.h"
#include "tests/services/recording_analytics_sink.h"
#include "tests/toolkit_base/coro_harness.h"

#include "toolkit/core/debug_log.h"

#include <QGuiApplication>
#include <QScreen>

#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using namespace share_card;
using test::RecordingSink;
using test::runTask;

// The expectations show the card type as the title in lower case, with each run of characters
// other than a–z and 0–9 becoming one underscore and leading and trailing ones dropped. "Ünïcode
// café 2" becomes "n_code_caf_2": the leading Ü goes, ï and "é " each become a single underscore.
// A title with nothing left ("!!!" or empty) becomes "decision_result".
TEST(ShareCardLayoutTest, CardTypesAndTexts) {
    const std::vector<std::pair<QString, QString>> types = {
        {"Coin Flip", "coin_flip"},           {"Bracket Champion", "bracket_champion"},
        {"  --Dice!! Roll--  ", "dice_roll"}, {"Ünïcode café 2", "n_code_caf_2"},
        {"!!!", "decision_result"},           {"", "decision_result"},
    };
    // Streaming the title makes a failing row name its input.
    for (const auto& [title, type] : types)
        EXPECT_EQ(cardTypeFromTitle(title), type) << title.toStdString();
    EXPECT_EQ(shareFileName("decision_result"), "vaylo-decision_result.png");
    EXPECT_EQ(shareSubject("Coin Flip"), "Coin Flip · Vaylo");

    const QString site = "https://example.test";
    // shareText(title, result, detail, custom text, site) builds "title: result", adds " — detail"
    // when the trimmed detail is non-blank, then a blank line and the motto with the site. Blank
    // details ("   ") and blank custom texts are ignored.
    EXPECT_EQ(shareText("Coin Flip", "HEADS", std::nullopt, "", site),
              "Coin Flip: HEADS\n\nMade with Vaylo · https://example.test");
    EXPECT_EQ(shareText("Duel", "Ann", QString("  3 hits  "), "   ", site),
              "Duel: Ann — 3 hits\n\nMade with Vaylo · https://example.test");
    EXPECT_EQ(shareText("Duel", "Ann", QString("   "), "", site),
              "Duel: Ann\n\nMade with Vaylo · https://example.test");
    // A non-blank custom text replaces the whole message, trimmed, and drops the motto and site as
    // well.
    EXPECT_EQ(shareText("Duel", "Ann", std::nullopt, "  my own text \n", site), "my own text");
}

TEST(ShareCardLayoutTest, ColoursFromAShortList) {
    // With no colours, the default 0xFF7C4DFF is used. The second colour is the same colour with
    // alpha 0xB8 and the third is the first mixed toward white.
    const CardColors none = cardColors({});
    EXPECT_EQ(none.first.rgba(), 0xFF7C4DFFu);
    EXPECT_EQ(none.second.rgba(), 0xB87C4DFFu);  // 72 % of 255 is 184
    // 26 % toward white, truncated per channel: 0x7C + (0xFF-0x7C)*0.26 = 158.
    EXPECT_EQ(none.third.rgba(), QColor(158, 123, 255).rgba());

    // Given two colours, the second is used as given, while the third is still derived from the
    // first.
    const CardColors two = cardColors({argb(0xFF112233), argb(0xFF445566)});
    EXPECT_EQ(two.second.rgba(), 0xFF445566u);
    EXPECT_EQ(two.third.rgba(), mix(argb(0xFF112233), Qt::white, 0.26).rgba());
}

TEST(ShareCardLayoutTest, PositionsFollowLabelFeatureAndStatistics) {
    // layoutCard(has label, feature picture size, statistic count). Without a label or picture the
    // title sits at y 220 and the panel spans 952 × 800 from (64, 280), which is the rectangle the
    // ink checks further down rely on.
    const CardLayout plain = layoutCard(false, std::nullopt, 0);
    EXPECT_EQ(plain.titleY, 220);
    EXPECT_EQ(plain.panel, QRectF(QPointF(64, 280), QPointF(1016, 1080)));
    EXPECT_FALSE(plain.featureRect);
    EXPECT_EQ(plain.resultY, 550);
    EXPECT_EQ(plain.detailY, 688);
    EXPECT_EQ(plain.result.startSize, 92);
    EXPECT_EQ(plain.result.heightLimit, 230);

    // A label pushes the title down 44 px and the panel top to 320. A 1000 × 500 picture is scaled
    // by 0.824 to 824 × 412 and centred: (1080 − 824) / 2 = 128. Its top is 354, 34 below the
    // panel top. The result line follows 66 below the picture, at 832.
    const CardLayout labelled = layoutCard(true, QSizeF(1000, 500), 0);
    EXPECT_EQ(labelled.titleY, 264);
    EXPECT_EQ(labelled.panelTop, 320);
    ASSERT_TRUE(labelled.featureRect);
    EXPECT_EQ(*labelled.featureRect, QRectF(128, 354, 824, 412));  // scale 0.824
    EXPECT_EQ(labelled.resultY, 354 + 412 + 66);
    EXPECT_EQ(labelled.detailY, labelled.resultY + 92);
    // With a picture the result gets less room: it starts at 76 instead of 92 and may be at most
    // 150 high instead of 230.
    EXPECT_EQ(labelled.result.startSize, 76);
    EXPECT_EQ(labelled.result.heightLimit, 150);

    // A tall picture with statistics is limited by the 410 height; the statistics then start
    // below the detail line rather than at 960.
    const CardLayout tall = layoutCard(true, QSizeF(100, 1000), 2);
    // 100 × 1000 scaled to a 410 height gives a width of 41. The two statistic lines sit 58 px
    // apart.
    EXPECT_EQ(tall.featureRect->size(), QSizeF(41, 410));
    EXPECT_EQ(tall.statYs, (std::vector<double>{998, 1056}));

    const CardLayout five = layoutCard(false, std::nullopt, 5);
    // Without a picture, statistic lines start at 960 and step by 58, even past the panel bottom
    // of 1080; placeCard, tested below, is what moves them back inside.
    EXPECT_EQ(five.statYs, (std::vector<double>{960, 1018, 1076, 1134, 1192}));

    // A size with zero width or zero height counts as no picture at all.
    for (const QSizeF empty : {QSizeF(0, 0), QSizeF(0, 300), QSizeF(300, 0)})
        EXPECT_FALSE(layoutCard(false, empty, 0).featureRect) << "an empty picture is no picture";
}

TEST(ShareCardLayoutTest, FittedTextShrinksForHeightAndForLineOverflow) {
    // Start size 29, height limit 88, 850 as the third field, minimum 20.
    const FittedTextSpec detail{29, 88, 850, 20};
    std::vector<int> tried;
    // A measurement that is always 1000 high never fits, so every size is tried. The steps are 2
    // and go on while the size is still above the minimum: 21 > 20 leads to 19, which is returned
    // although it failed too.
    const auto tooHigh = [&](int size) {
        tried.push_back(size);
        return TextMeasure{1000, false};
    };
    EXPECT_EQ(fitTextSize(detail, tooHigh), 19);  // an odd gap ends one below the minimum
    EXPECT_EQ(tried, (std::vector<int>{29, 27, 25, 23, 21, 19}));

    // Three clipped lines that fit the height still shrink while lines overflow.
    const FittedTextSpec result{92, 230, 890, 38};
    EXPECT_EQ(fitTextSize(result,
                          [](int size) {
                              // TextMeasure holds a height and whether a line overflows. The
                              // height 3.06 × size fits 230 from size 75 down, yet sizes above 60
                              // still overflow, so the search continues in steps of 2 from 92 and
                              // stops at 60, since 92 − 60 is even.
                              return TextMeasure{3 * 1.02 * size, size > 60};
                          }),
              60);
    // A text that fits on the first try keeps the start size.
    EXPECT_EQ(fitTextSize(result, [](int) { return TextMeasure{100, false}; }), 92);
    // A text that always overflows goes down to the minimum 38, reached exactly because 92 − 38 =
    // 54 is even.
    EXPECT_EQ(fitTextSize(result, [](int size) { return TextMeasure{3 * 1.02 * size, true}; }), 38);

    // With real fonts: a long result reaches the minimum; a short one keeps its start size.
    EXPECT_EQ(fittedTextSize(QString("Lorem ipsum dolor sit amet ").repeated(30), 900, result), 38);
    EXPECT_EQ(fittedTextSize("HEADS", 900, result), 92);
}

TEST(ShareCardLayoutTest, StackedBlocksMoveOnlyWhereTheyWouldMeet) {
    // Blocks 40 high (20 above and below their line), 50 apart at the least.
    const auto blocks = [](std::vector<double> lines) {
        std::vector<StackBlock> out;
        for (double line : lines)
            out.push_back({line, 20, 20, 50});
        return out;
    };
    // Each row gives the starting lines, the centres expected after stacking and the shortfall
    // expected.
    struct Row {
        std::string name;
        std::vector<double> lines;
        std::vector<double> centres;
        double shortfall;
    };
    // Worked cases: 60 − 20 = 40 lies above the top 50, so the block moves to 70. 400 + 20 = 420
    // lies past 400, so the block moves up to 380. Eight blocks need 7 × 50 = 350 between the
    // first centre (at least 70) and the last, which puts the last at 420 with its foot at 440: 40
    // past the bottom.
    const std::vector<Row> rows = {
        {"apart: left where they are", {100, 200, 300}, {100, 200, 300}, 0},
        {"too close: the lower one moves down", {100, 130, 300}, {100, 150, 300}, 0},
        {"a move passes on down", {100, 130, 170}, {100, 150, 200}, 0},
        {"above the top: moved down", {60, 200}, {70, 200}, 0},
        {"past the bottom: the foot moves up", {100, 200, 400}, {100, 200, 380}, 0},
        {"moving up passes on up", {100, 350, 400}, {100, 330, 380}, 0},
        {"no room: moved down, short by 40", {100, 150, 200, 250, 300, 350, 400, 450}, {}, 40},
    };
    for (const Row& row : rows) {
        const StackPlacement placement = stackBlocks(blocks(row.lines), 50, 400);
        EXPECT_DOUBLE_EQ(placement.shortfall, row.shortfall) << row.name;
        // Exact centres are compared only when everything fits. With a shortfall, only the top
        // margin and the spacing are checked, because the bottom is allowed to overflow.
        if (row.shortfall == 0) {
            EXPECT_EQ(placement.centres, row.centres) << row.name;
        } else {
            // Still clear of the top and of each other; only the bottom is passed.
            ASSERT_EQ(placement.centres.size(), row.lines.size()) << row.name;
            EXPECT_GE(placement.centres.front() - 20, 50) << row.name;
            for (std::size_t i = 1; i < placement.centres.size(); ++i)
                EXPECT_GE(placement.centres[i] - placement.centres[i - 1], 50) << row.name;
        }
    }
}

// An ARGB32 image filled with one colour, used for logos and feature pictures.
QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Compares red, green and blue only. Alpha is ignored, so a pixel matches on its painted colour
// alone.
bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(ShareCardRenderTest, DrawsEveryLayerWhereItBelongs) {
    // An empty colour list gives the default palette checked in ColoursFromAShortList.
    CardContent content;
    content.colours = {};
    content.result = "HEADS";
    content.title = "Coin Flip";
    content.label = QString("Neon");
    content.featureImage = solid({1000, 500}, Qt::green);
    content.logo = solid({10, 10}, Qt::red);
    content.siteAddress = site_links::kProductSite;
    const QImage card = renderCard(content);
    ASSERT_EQ(card.size(), QSize(1080, 1350));

    // The 10 × 10 red logo is drawn scaled into its square, so (430, 111) lies inside it and (400,
    // 111) lies beside it.
    EXPECT_TRUE(near(card.pixelColor(430, 111), Qt::red)) << "logo in its 48 px square";
    EXPECT_FALSE(near(card.pixelColor(400, 111), Qt::red));
    // Feature picture: 824 x 412 at (128, 354), corners cut by the rounded clip.
    EXPECT_TRUE(near(card.pixelColor(540, 560), Qt::green));
    EXPECT_TRUE(near(card.pixelColor(130, 560), Qt::green));
    // (129, 355) is the corner cut off by the rounded clip, and y 780 is below the picture bottom
    // at 766. The wide tolerance of 60 makes sure no green at all shows there.
    EXPECT_FALSE(near(card.pixelColor(129, 355), Qt::green, 60));
    EXPECT_FALSE(near(card.pixelColor(540, 780), Qt::green, 60));
    // The result in white around y = 832; nothing that bright in the empty band below the panel.
    const auto brightest = [&](int y0, int y1) {
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 64; x < 1016; ++x)
                best = std::max(best, card.pixelColor(x, y).lightness());
        return best;
    };
    EXPECT_GT(brightest(800, 860), 240);
    // 1090–1140 lies below the panel bottom at 1080, where no white text may appear.
    EXPECT_LT(brightest(1090, 1140), 120);
    // Top-left corner, the gradient's start: the first colour mixed 46 % toward the dark base,
    // under a faint glow of the same colour.
    const QColor corner = card.pixelColor(0, 0);
    EXPECT_TRUE(near(corner, mix(argb(0xFF7C4DFF), argb(0xFF07040D), 0.46), 40))
        << corner.name().toStdString();

    // An empty feature picture draws nothing in its place.
    content.featureImage = QImage(0, 0, QImage::Format_ARGB32);
    content.logo = QImage();
    const QImage plain = renderCard(content);
    EXPECT_FALSE(near(plain.pixelColor(540, 560), Qt::green, 60));
    EXPECT_FALSE(near(plain.pixelColor(430, 111), Qt::red, 60));
}

// --- The panel's texts keep apart ---

// Text on the card is white at 60 % opacity or more; inside the panel nothing else is that
// bright (the panel is black at 28 %, the rings and glows are faint, the test picture is navy).
bool isInk(QRgb pixel) {
    // The grey threshold 120 separates ink from the dark panel. The navy test picture has grey
    // (20·11 + 30·16 + 110·5) / 32 ≈ 39, so it never counts as ink.
    return qGray(pixel) > 120;
}

// The rows inside the panel (its rim left out) that hold ink, and the rows between the panel and
// the motto line under it.
std::vector<int> inkRows(const QImage& card, int fromY, int toY) {
    // Converting first makes it valid to read each scan line as an array of QRgb, whatever format
    // the image came in.
    const QImage image = card.convertToFormat(QImage::Format_ARGB32);
    std::vector<int> rows;
    for (int y = fromY; y < toY; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // x 120..960 keeps clear of the panel's rim, which spans 64..1016.
        for (int x = 120; x < 960; ++x) {
            if (isInk(line[x])) {
                rows.push_back(y);
                // One inked pixel is enough to mark the row, so the scan moves on to the next row.
                break;
            }
        }
    }
    return rows;
}

struct NamedBox {
    std::string name;
    QRectF box;
};

// Boxes in drawing order: picture, result, detail, then statistics numbered from 1. These names
// appear in the fault messages.
std::vector<NamedBox> panelBoxes(const CardPlacement& placement) {
    std::vector<NamedBox> boxes;
    if (placement.layout.featureRect)
        boxes.push_back({"picture", *placement.layout.featureRect});
    boxes.push_back({"result", placement.resultBox});
    if (placement.detailBox)
        boxes.push_back({"detail", *placement.detailBox});
    for (std::size_t i = 0; i < placement.statBoxes.size(); ++i)
        boxes.push_back({"stat " + std::to_string(i + 1), placement.statBoxes[i]});
    return boxes;
}

// Formats the vertical extent with one decimal, for example "y 354.0..766.0".
std::string span(const QRectF& box) {
    return QStringLiteral("y %1..%2")
        .arg(box.top(), 0, 'f', 1)
        .arg(box.bottom(), 0, 'f', 1)
        .toStdString();
}

// Everything wrong with where the panel's texts went, measured on the renderer's own layout and
// on the ink of the card it painted; empty when nothing meets.
std::vector<std::string> panelFaults(const CardPlacement& placement, const QImage& card) {
    std::vector<std::string> faults;
    const std::vector<NamedBox> boxes = panelBoxes(placement);
    const QRectF panel = placement.layout.panel;
    // Every pair is checked once. A shared edge gives an overlap of zero height or width and is
    // not a fault.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const QRectF overlap = boxes[i].box & boxes[j].box;
            if (overlap.height() > 0 && overlap.width() > 0)
                faults.push_back(boxes[i].name + " (" + span(boxes[i].box) + ") meets " +
                                 boxes[j].name + " (" + span(boxes[j].box) + ")");
        }
        // Each box must also lie within the panel's top and bottom.
        if (boxes[i].box.top() < panel.top() || boxes[i].box.bottom() > panel.bottom())
            faults.push_back(boxes[i].name + " (" + span(boxes[i].box) + ") leaves the panel (" +
                             span(panel) + ")");
    }

    // The ink agrees: every inked row of the panel lies in one text's box, none beside the
    // picture, and nothing is drawn between the panel and the motto.
    const int inside = static_cast<int>(panel.top()) + 4;
    std::vector<int> strays;
    for (int y : inkRows(card, inside, static_cast<int>(panel.bottom()) - 4)) {
        bool inText = false;
        for (const NamedBox& named : boxes)
            inText = inText || (named.name != "picture" && y >= named.box.top() - 1 &&
                                y <= named.box.bottom() + 1);
        const auto& picture = placement.layout.featureRect;
        // Any ink within the picture's rows is a stray. The navy picture is not ink, so ink there
        // would be text drawn beside or over the picture.
        if (!inText || (picture && y >= picture->top() && y <= picture->bottom()))
            strays.push_back(y);
    }
    if (!strays.empty())
        faults.push_back(std::to_string(strays.size()) + " inked rows outside the texts' boxes " +
                         "or beside the picture, first at y " + std::to_string(strays.front()));
    // The 1084–1140 band lies between the panel's bottom at 1080 and the motto.
    const std::vector<int> below = inkRows(card, 1084, 1140);
    if (!below.empty())
        faults.push_back("ink under the panel at y " + std::to_string(below.front()));
    return faults;
}

// An empty result means no faults, so EXPECT_EQ against "" prints every fault, one per line, when
// it fails.
std::string joined(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& fault : faults)
        out += "\n  " + fault;
    return out;
}

// For 1, 2 and 3 lines, the prefix of `words` whose drawn box is the tallest (the longest of
// those when several are), and last one that overflows three lines (cut with the ellipsis).
std::vector<QString> tallestPerLineCount(
    const QStringList& words,
    const std::function<std::pair<int, double>(const QString&)>& measure) {
    // Slot k − 1 holds the tallest text measured at k lines.
    std::vector<QString> tallest(3);
    std::vector<double> heights(3, 0);
    for (qsizetype n = 1; n <= words.size(); ++n) {
        const QString text = words.mid(0, n).join(' ');
        const auto [lines, height] = measure(text);
        // The >= lets a longer prefix of equal height replace a shorter one. Line counts outside
        // 1–3 are skipped.
        if (lines >= 1 && lines <= 3 && height >= heights[lines - 1]) {
            tallest[lines - 1] = text;
            heights[lines - 1] = height;
        }
    }
    // The fourth entry, all the words repeated four times, is sure to overflow three lines.
    tallest.push_back(words.join(' ').repeated(4));
    return tallest;
}

QImage navyPicture(QSize size) {
    return solid(size, QColor(20, 30, 110));
}

TEST(ShareCardPanelTest, TextsNeverMeetEachOtherOrThePicture) {
    const QStringList words =
        QString(
            "Visit the observation deck of the skyscraper at sunset then take the slow "
            "ferry across the harbour for dumplings and a rooftop cinema double feature")
            .split(' ');
    const QStringList places =
        QString(
            "Llanfairpwllgwyngyll village green by the old railway station, Isle of "
            "Anglesey, North Wales, United Kingdom, and the long coastal path beyond it all")
            .split(' ');
    // This measuring helper always uses an 800 × 800 picture when a picture is asked for.
    const auto placed = [](const QString& result, const QString& detail, bool picture) {
        CardContent content;
        content.result = result;
        content.detail = detail;
        if (picture)
            content.featureImage = navyPicture({800, 800});
        return placeCard(content);
    };
    struct Picture {
        std::string name;
        QSize size;
    };
    const std::vector<Picture> pictures = {
        {"no picture", {}}, {"square picture", {800, 800}}, {"wide picture", {1000, 500}}};
    for (const Picture& picture : pictures) {
        const bool hasPicture = !picture.size.isEmpty();
        // results holds the tallest 1-, 2- and 3-line results plus the overflowing one.
        const std::vector<QString> results = tallestPerLineCount(words, [&](const QString& t) {
            const CardPlacement card = placed(t, "x", hasPicture);
            return std::pair(card.resultLines, card.resultBox.height());
        });
        // The first detail case is no detail at all.
        std::vector<std::optional<QString>> details = {std::nullopt};
        std::vector<QString> tallestDetails = tallestPerLineCount(places, [&](const QString& t) {
            const CardPlacement card = placed("x", t, hasPicture);
            return std::pair(card.detailLines, card.detailBox->height());
        });
        tallestDetails.pop_back();  // cut at the minimum size, it stays lower than three lines
        details.insert(details.end(), tallestDetails.begin(), tallestDetails.end());
        // An empty slot would mean no prefix wrapped to that many lines, so the grid below would
        // miss a case.
        for (const auto& text : results)
            ASSERT_FALSE(text.isEmpty()) << picture.name << ": a result for each line count";
        for (const auto& text : details)
            ASSERT_TRUE(!text || !text->isEmpty()) << picture.name << ": a detail for each count";
        for (std::size_t r = 0; r < results.size(); ++r) {
            for (std::size_t d = 0; d < details.size(); ++d) {
                // 4 results × 4 details × 3 statistic counts × 3 pictures gives 144 rendered
                // cards, each checked for faults.
                for (int stats : {0, 1, 3}) {
                    CardContent content;
                    content.result = results[r];
                    content.detail = details[d];
                    content.label = QString("Neon");  // the panel's lower top: the least room
                    content.title = "Adventure Pick";
                    if (hasPicture)
                        content.featureImage = navyPicture(picture.size);
                    if (stats > 0) {
                        content.stats = QStringList();
                        for (int i = 0; i < stats; ++i)
                            content.stats->append(QString("%1 hits · 4.%2s").arg(i + 3).arg(i));
                    }
                    const std::string row =
                        picture.name + ", result " +
                        (r < 3 ? std::to_string(r + 1) + " lines" : "overflowing") + ", detail " +
                        (d == 0 ? "none" : std::to_string(d) + " lines") + ", " +
                        std::to_string(stats) + " stats";
                    EXPECT_EQ(joined(panelFaults(placeCard(content), renderCard(content))), "")
                        << row;
                }
            }
        }
    }
}

// When nothing collides, placeCard must leave layoutCard's positions and the result's own fitted
// size unchanged, and the render must still be free of faults.
TEST(ShareCardPanelTest, TextsThatDoNotMeetKeepTheCardsPositions) {
    struct Row {
        std::string name;
        QString result;
        std::optional<QString> detail;
        QSize picture;
        int stats;
        bool label;
    };
    const std::vector<Row> rows = {
        {"coin face", "HEADS", QString("Pizza tonight"), {600, 600}, 1, true},
        {"wide picture", "Observation Deck", QString("Lisbon"), {1000, 500}, 0, true},
        {"wheel without picture", "Tacos", QString("6 options"), {}, 0, false},
        {"duel", "Ann wins!", QString("Ann vs Bob"), {}, 2, true},
        {"two lines, no picture",
         "Observation Deck/Skyscraper view",
         QString("Lisbon"),
         {},
         1,
         true},
    };
    for (const Row& row : rows) {
        CardContent content;
        content.result = row.result;
        content.detail = row.detail;
        content.label = row.label ? std::optional<QString>("Neon") : std::nullopt;
        if (!row.picture.isEmpty())
            content.featureImage = navyPicture(row.picture);
        if (row.stats > 0)
            content.stats = QStringList(row.stats, "12 hits · 4.2s");
        // The reference layout is built from the same label, picture size and statistic count as
        // the content.
        const CardLayout part = layoutCard(
            row.label, row.picture.isEmpty() ? std::nullopt : std::optional<QSizeF>(row.picture),
            row.stats);
        const CardPlacement placed = placeCard(content);
        EXPECT_EQ(placed.layout.featureRect, part.featureRect) << row.name;
        EXPECT_EQ(placed.layout.resultY, part.resultY) << row.name;
        EXPECT_EQ(placed.layout.detailY, part.detailY) << row.name;
        EXPECT_EQ(placed.layout.statYs, part.statYs) << row.name;
        // The result size must equal fitting the text alone at width 900 with the layout's result
        // spec.
        EXPECT_EQ(placed.resultSize, fittedTextSize(row.result, 900, part.result)) << row.name;
        EXPECT_EQ(joined(panelFaults(placed, renderCard(content))), "") << row.name;
    }
}

// Where the panel is too small for everything, the detail fits smaller first, then the picture
// gives up height, then the result fits smaller, and capsules with no room left are left out.
TEST(ShareCardPanelTest, ACrowdedPanelGivesWayLeastFirst) {
    // Every card here has a label and this long detail, so the panel starts out crowded.
    const QString place =
        "Llanfairpwllgwyngyll village green by the old railway station, Isle "
        "of Anglesey, North Wales, United Kingdom, and the coastal path";
    const QString longResult =
        "Visit the observation deck of the skyscraper at sunset then take the slow ferry";
    const auto card = [&](const QString& result, QSize picture, int stats) {
        CardContent content;
        content.result = result;
        content.detail = place;
        content.label = QString("Neon");
        content.featureImage = navyPicture(picture);
        if (stats > 0)
            content.stats = QStringList(stats, "12 hits · 4.2s");
        return content;
    };
    // The detail's size when fitted on its own, the reference point for a detail that has given
    // way.
    const FittedTextSpec detailSpec = layoutCard(true, std::nullopt, 0).detail;
    const int detailOwnSize = fittedTextSize(place, 600, detailSpec);

    // Two lines of result under a square picture: the detail fits smaller, nothing else gives.
    const CardContent adventure = card("Observation Deck/Skyscraper view", {800, 800}, 0);
    const CardPlacement a = placeCard(adventure);
    EXPECT_LT(a.detailSize, detailOwnSize);
    // Only the detail shrinks here: the picture keeps its 470 height and the result keeps its 72
    // size.
    EXPECT_EQ(a.layout.featureRect->height(), 470);
    EXPECT_EQ(a.resultSize, 72);
    EXPECT_EQ(joined(panelFaults(a, renderCard(adventure))), "");

    // Three lines of result and three capsules: the detail reaches its least size and the
    // picture gives up height, keeping its shape and its place.
    const CardContent crowded = card(longResult, {800, 800}, 3);
    const CardPlacement c = placeCard(crowded);
    EXPECT_LE(c.detailSize, detailSpec.minimumSize);
    ASSERT_TRUE(c.layout.featureRect);
    // The picture shrinks below 410 but not below a third of it. It stays square, keeps its top at
    // 354 and stays centred at x 540.
    EXPECT_LT(c.layout.featureRect->height(), 410);
    EXPECT_GE(c.layout.featureRect->height(), 410 / 3.0);
    EXPECT_DOUBLE_EQ(c.layout.featureRect->width(), c.layout.featureRect->height());
    EXPECT_EQ(c.layout.featureRect->top(), 354);
    EXPECT_DOUBLE_EQ(c.layout.featureRect->center().x(), 540);
    EXPECT_EQ(c.statBoxes.size(), 3u);
    EXPECT_EQ(joined(panelFaults(c, renderCard(crowded))), "");

    // Five capsules keep their 58 px pitch, moved up to end inside the panel.
    CardContent five;
    five.result = "HEADS";
    five.stats = QStringList(5, "12 hits · 4.2s");
    const CardPlacement f = placeCard(five);
    ASSERT_EQ(f.layout.statYs.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_DOUBLE_EQ(f.layout.statYs[i] - f.layout.statYs[i - 1], 58);
    EXPECT_EQ(joined(panelFaults(f, renderCard(five))), "");

    // Far more capsules than the panel holds: the picture and the result give what they can,
    // and the capsules that still find no room are left out.
    const CardContent many = card(longResult, {800, 800}, 14);
    // Captures the debug log so the message about statistics left out can be checked.
    ScopedDebugLogCapture log;
    const CardPlacement m = placeCard(many);
    EXPECT_TRUE(log.contains("statistics left out"));
    // The picture ends at its floor of 410 / 3 and the result at its minimum 38, yet some
    // statistics still find room.
    EXPECT_NEAR(m.layout.featureRect->height(), 410 / 3.0, 1e-6);
    EXPECT_EQ(m.resultSize, 38);
    EXPECT_GT(m.statBoxes.size(), 0u);
    EXPECT_LT(m.statBoxes.size(), 14u);
    EXPECT_EQ(joined(panelFaults(m, renderCard(many))), "");
}

// Records every call and answers each one with the next queued outcome. An empty queue answers
// success.
class FakeSheet : public ShareSheet {
public:
    enum class Outcome { success, dismissed, unavailable, error };

    struct Call {
        std::string kind;
        std::vector<ShareFile> files;
        QString subject, text;
        QRectF origin;
    };

    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile> files, QString subject,
                                         QString text, QRectF origin) override {
        // The call is recorded before the answer is given, so calls that fail still appear in
        // calls.
        calls.push_back({"files", std::move(files), subject, text, origin});
        // next() is taken at call time. The receipt is passed by value, so changing sheet.receipt
        // later does not alter an answer already under way.
        return answer(next(), receipt);
    }
    QCoro::Task<ShareReceipt> shareText(QString text, QString subject, QRectF origin) override {
        calls.push_back({"text", {}, subject, text, origin});
        return answer(next(), receipt);
    }

    std::deque<Outcome> outcomes;
    std::vector<Call> calls;
    ShareReceipt receipt;  // what a successful share reports having done

private:
    Outcome next() {
        // Outcomes are used up one per call, in order.
        const Outcome outcome = outcomes.empty() ? Outcome::success : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        return outcome;
    }
    static QCoro::Task<ShareReceipt> answer(Outcome outcome, ShareReceipt receipt) {
        // Error makes the share throw a ChannelError instead of returning a receipt.
        if (outcome == Outcome::error)
            throw ChannelError("share-failed", "boom");
        if (outcome != Outcome::success) {
            // A refusal keeps only what the receipt says the platform did anyway.
            ShareReceipt refused(outcome == Outcome::dismissed ? ShareStatus::dismissed
                                                               : ShareStatus::unavailable);
            if (outcome == Outcome::unavailable) {
                refused.savedTo = receipt.savedTo;
                refused.textCopied = receipt.textCopied;
            }
            receipt = refused;
        }
        co_return receipt;
    }
};

// The members are declared in the order the service needs: sheet and analytics exist before
// service takes their addresses, and snackBars exists before context captures it.
class ShareCardServiceTest : public ::testing::Test {
protected:
    // Shares "HEADS" with no detail and the label "Neon" through the fixture's context, awaiting
    // nothing until runTask.
    QCoro::Task<bool> share(ShareOptions options = {}, QString title = "Coin Flip") {
        return service.shareResult(context, {}, "HEADS", std::nullopt, QString("Neon"), title,
                                   std::move(options));
    }

    FakeSheet sheet;
    RecordingSink sink;
    AnalyticsService analytics{&sink};
    int logoLoads = 0;
    // The logo loader counts its calls and returns a null image the first time, so a failed load
    // can be told apart from a cached one.
    ShareCardService service{&sheet, &analytics,
                             [this] {
                                 ++logoLoads;
                                 return logoLoads == 1 ? QImage() : solid({48, 48}, Qt::red);
                             },
                             "https://example.test"};
    std::vector<QString> snackBars;
    // The context supplies a fixed anchor rectangle (10, 20, 30, 40) and collects every snack bar
    // message.
    ShareContext context{[] { return std::optional<QRectF>(QRectF(10, 20, 30, 40)); },
                         [this](const QString& message) { snackBars.push_back(message); }};
};

TEST_F(ShareCardServiceTest, SharesTheCardAsAPng) {
    EXPECT_TRUE(runTask(share()));
    ASSERT_EQ(sheet.calls.size(), 1u);
    const FakeSheet::Call& call = sheet.calls[0];
    EXPECT_EQ(call.kind, "files");
    ASSERT_EQ(call.files.size(), 1u);
    EXPECT_EQ(call.files[0].name, "vaylo-coin_flip.png");
    EXPECT_EQ(call.files[0].mimeType, "image/png");
    // The shared bytes decode as a PNG of the full 1080 × 1350 card.
    EXPECT_EQ(QImage::fromData(call.files[0].bytes, "PNG").size(), QSize(1080, 1350));
    EXPECT_EQ(call.subject, "Coin Flip · Vaylo");
    EXPECT_EQ(call.text, "Coin Flip: HEADS\n\nMade with Vaylo · https://example.test");
    EXPECT_EQ(call.origin, QRectF(10, 20, 30, 40));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].name, "share_card_generated");
    // The first parameter of the analytics event is the card type derived from the title.
    EXPECT_EQ(sink.events[0].params[0].second, AnalyticsEvent::Value(QString("coin_flip")));

    // The failed first logo load was not cached: the second card loads it, the third reuses it.
    runTask(share());
    runTask(share());
    EXPECT_EQ(logoLoads, 2);
}

TEST_F(ShareCardServiceTest, OutcomesOfTheSheet) {
    using O = FakeSheet::Outcome;
    struct Row {
        std::vector<O> outcomes;
        bool shared;
        std::vector<std::string> kinds;
        bool snackBar;
    };
    // Each row gives the outcomes queued, whether the share counts as done, the calls made and
    // whether a snack bar is shown. A dismissal ends the share with no fallback. An error or
    // unavailable file share falls back to a text share, and the snack bar appears only when that
    // fallback fails as well.
    const std::vector<Row> rows = {
        {{O::dismissed}, false, {"files"}, false},
        {{O::error, O::success}, true, {"files", "text"}, false},
        {{O::error, O::dismissed}, false, {"files", "text"}, false},
        // "unavailable" shared nothing: never reported as success.
        {{O::unavailable, O::success}, true, {"files", "text"}, false},
        {{O::unavailable, O::unavailable}, false, {"files", "text"}, true},
        {{O::error, O::error}, false, {"files", "text"}, true},
    };
    for (const Row& row : rows) {
        // The fixture is shared by all rows, so the calls and messages of the previous row are
        // cleared first.
        sheet.calls.clear();
        snackBars.clear();
        sheet.outcomes.assign(row.outcomes.begin(), row.outcomes.end());
        ScopedDebugLogCapture log;
        EXPECT_EQ(runTask(share()), row.shared);
        std::vector<std::string> kinds;
        for (const auto& call : sheet.calls)
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, row.kinds);
        EXPECT_EQ(snackBars.size(), row.snackBar ? 1u : 0u);
        if (row.snackBar) {
            EXPECT_EQ(snackBars[0], "Sharing is unavailable right now. Try again.");
        }
        if (kinds.size() == 2) {
            EXPECT_TRUE(log.contains("Share card failed, using text fallback: "));
            // The text fallback sends the same text and subject as the file share it replaces.
            EXPECT_EQ(sheet.calls[1].text, sheet.calls[0].text);
            EXPECT_EQ(sheet.calls[1].subject, "Coin Flip · Vaylo");
        }
        // The fallback failure is logged exactly when the snack bar is shown.
        EXPECT_EQ(log.contains("Text share fallback failed: "), row.snackBar);
    }
}

TEST_F(ShareCardServiceTest, WhatThePlatformDidIsToldInASnackBar) {
    using O = FakeSheet::Outcome;
    // A saved path used only as the text the snack bar repeats.
    const QString card = "/home/u/Pictures/Vaylo/vaylo-coin_flip.png";
    struct Row {
        O fileShare;  // how the file share answered (a text share after it succeeds)
        QString savedTo;
        bool textCopied;
        QString message;
        std::vector<std::string> kinds;
    };
    // Each row gives the file share's outcome, what the receipt says was saved or copied, the
    // snack bar expected and the calls made.
    const std::vector<Row> rows = {
        {O::success, card, true, "Saved " + card + "; text copied", {"files"}},
        {O::success, card, false, "Saved " + card, {"files"}},
        {O::success, "", true, "Text copied", {"files"}},
        {O::success, "", false, "", {"files"}},  // a share sheet that says nothing more
        // Saved and copied, but no program opened the picture: still said as it is, and the
        // text is not shared a second time.
        {O::unavailable, card, true, "Saved " + card + "; text copied", {"files"}},
        {O::unavailable, card, false, "Saved " + card, {"files"}},
        // Nothing saved: only the text went out.
        {O::unavailable, "", true, "Text copied", {"files", "text"}},
    };
    for (const Row& row : rows) {
        snackBars.clear();
        sheet.calls.clear();
        // Reset before each row, since the fake's answers copy whatever receipt is current.
        sheet.receipt = ShareReceipt(ShareStatus::success);
        sheet.receipt.savedTo = row.savedTo;
        sheet.receipt.textCopied = row.textCopied;
        // Only the file share's outcome is queued. A text share after it gets the default success.
        sheet.outcomes = {row.fileShare};
        ScopedDebugLogCapture log;
        EXPECT_TRUE(runTask(share())) << row.message.toStdString();
        EXPECT_EQ(snackBars, row.message.isEmpty() ? std::vector<QString>{}
                                                   : std::vector<QString>{row.message});
        std::vector<std::string> kinds;
        for (const auto& call : sheet.calls)
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, row.kinds) << row.message.toStdString();
    }
}

// The widget is captured only when the options carry no usable feature picture. A capture that
// throws still shares, as text.
TEST_F(ShareCardServiceTest, CaptureOnlyWithoutAFeaturePictureAndFailuresFallBack) {
    int captures = 0;
    ShareOptions capturing;
    capturing.captureWidget = [&captures]() -> QCoro::Task<QImage> {
        ++captures;
        co_return solid({200, 100}, Qt::blue);
    };
    runTask(share(capturing));
    EXPECT_EQ(captures, 1);
    capturing.featureImage = solid({10, 10}, Qt::green);
    runTask(share(capturing));
    EXPECT_EQ(captures, 1);
    // An image of zero size counts as no picture, so the widget is captured again.
    capturing.featureImage = QImage(0, 0, QImage::Format_ARGB32);  // empty: no picture
    runTask(share(capturing));
    EXPECT_EQ(captures, 2);

    sheet.calls.clear();
    ShareOptions failing;
    // The co_return after the throw makes the lambda a coroutine, so the exception surfaces when
    // the task is awaited.
    failing.captureWidget = []() -> QCoro::Task<QImage> {
        throw std::runtime_error("no scene");
        co_return QImage();
    };
    failing.fallbackText = "  just text ";
    // The failed capture ends in a single text share of the trimmed fallbackText, and the share
    // still counts as done.
    EXPECT_TRUE(runTask(share(failing, "!!")));
    ASSERT_EQ(sheet.calls.size(), 1u);
    EXPECT_EQ(sheet.calls[0].kind, "text");
    EXPECT_EQ(sheet.calls[0].text, "just text");
}

// The cards of the report: an Adventure pick from an 80-character destination with the wheel's
// picture, and an emoji destination; drawn by the service and checked on the PNG it shares.
TEST_F(ShareCardServiceTest, AdventureCardsKeepTheirTextsApartInTheSharedPng) {
    // The 80-character destination is asserted so the case keeps its length if the text is edited.
    const QString destination =
        "Llanfairpwllgwyngyll village green, by the old railway station, Isle of Anglesey";
    ASSERT_EQ(destination.size(), 80);
    struct Card {
        QString result;
        QString destination;
    };
    const std::vector<Card> cards = {
        {"Visit the observation deck of the skyscraper", destination},
        {"Observation Deck/Skyscraper view",
         QString::fromUtf8(
             "🌋🏝️🌺 Hawaiʻi Volcanoes National Park 🌊🐢🌈 Big Island "
             "🍍🌴☀️")},
    };
    for (const Card& card : cards) {
        sheet.calls.clear();
        ShareOptions options;
        // The picture comes from the capture, since the options carry no feature image.
        options.captureWidget = []() -> QCoro::Task<QImage> { co_return navyPicture({800, 800}); };
        EXPECT_TRUE(runTask(service.shareResult(context, {}, card.result, card.destination,
                                                QString("Neon"), "Adventure Pick", options)));
        ASSERT_EQ(sheet.calls.size(), 1u);
        ASSERT_EQ(sheet.calls[0].files.size(), 1u);
        const QImage png = QImage::fromData(sheet.calls[0].files[0].bytes, "PNG");

        // The same content is placed again here, and panelFaults checks those boxes against the
        // ink of the PNG the service shared.
        CardContent content;
        content.result = card.result;
        content.detail = card.destination;
        content.label = QString("Neon");
        content.title = "Adventure Pick";
        content.featureImage = navyPicture({800, 800});
        const CardPlacement placement = placeCard(content);
        // Both destinations, the long place name and the emoji one, must wrap to exactly two
        // detail lines.
        EXPECT_EQ(placement.detailLines, 2) << card.destination.toStdString();
        EXPECT_EQ(joined(panelFaults(placement, png)), "") << card.result.toStdString();
    }
}

// A default context, an anchor provider that returns nothing, and a zero-width rectangle all give
// a 1 × 1 anchor at the centre of the primary screen.
TEST(ShareCardAnchorTest, EmptyViewsAnchorAtTheScreenCentre) {
    const QPointF centre = QRectF(QGuiApplication::primaryScreen()->geometry()).center();
    for (const ShareContext& context :
         {ShareContext{}, ShareContext{[] { return std::optional<QRectF>(); }, {}},
          ShareContext{[] { return std::optional<QRectF>(QRectF(5, 5, 0, 10)); }, {}}}) {
        const QRectF anchor = ShareCardService::anchorRect(context);
        EXPECT_EQ(anchor.size(), QSizeF(1, 1));
        EXPECT_EQ(anchor.center(), centre);
    }
}

}  // namespace
}  // namespace vaylo
