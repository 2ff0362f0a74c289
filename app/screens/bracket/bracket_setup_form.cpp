/*
 * Keeps one choices field alive across bracket setup views and fills it from presets, the
 * clipboard or a reshuffle. The field is made once as a hidden child of the screen. buildView()
 * moves it into a new scroll-area view, and releaseField() hands it back, hidden. Every write the
 * form makes goes through setFieldText(), which raises m_settingText so that the textChanged
 * handler clears the active preset only on the user's own edits. While a preset is active, a size
 * change and Shuffle draw a fresh sample from its pool instead of reordering the lines already
 * there.
 */
#include "app/screens/bracket/bracket_setup_form.h"

#include "app/screens/bracket/bracket_model.h"
#include "app/services/text_cut.h"
#include "app/shell/app_fonts.h"
#include "app/shell/material_colors.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_limit.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vaylo {
namespace {

using namespace material;

// The selected variant has an orange fill, an orange border and weight 700. The other has a faint
// white fill, weight 600 and a hover highlight. setTargetSize swaps between them to mark the
// current size.
QString chipStyle(bool selected) {
    return selected ? QStringLiteral(
                          "QPushButton { background: rgba(255,110,64,70); color: white;"
                          " border: 1px solid #FF6E40; border-radius: 16px; padding: 6px 14px;"
                          " font-weight: 700; }")
                    : QStringLiteral(
                          "QPushButton { background: rgba(255,255,255,18); color: white;"
                          " border: 1px solid rgba(255,255,255,50); border-radius: 16px;"
                          " padding: 6px 14px; font-weight: 600; }"
                          "QPushButton:hover { background: rgba(255,255,255,34); }");
}

// The text doubles as the accessible name. An icon of 0 adds no glyph, which is how the size chips
// are built.
QPushButton* chip(const QString& text, char32_t icon, bool selected, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    if (icon != 0) {
        setLabelGlyph(b, icon, 18);
        b->setIconSize(QSize(18, 18));
    }
    b->setStyleSheet(chipStyle(selected));
    return b;
}

// What parts the field's text into choices (BracketModel::parseOptions).
const QRegularExpression& choiceSeparators() {
    // The function-local static is built once and shared by the field's piece limit and its
    // counter. Each newline, comma or U+2029 paragraph separator ends one choice.
    static const QRegularExpression separators(QStringLiteral("[\\n,\\x{2029}]"));
    return separators;
}

}  // namespace

// The field is created hidden and stays that way until a view takes it in. onStart and onMessage
// are kept for START and for the empty-paste notice.
BracketSetupForm::BracketSetupForm(SeededRandom& random, std::function<void()> onStart,
                                   std::function<void(const QString&)> onMessage, QWidget* screen)
    : QObject(screen),
      m_screen(screen),
      m_random(random),
      m_onStart(std::move(onStart)),
      m_onMessage(std::move(onMessage)),
      m_field(new QPlainTextEdit(screen)) {
    m_field->setPlaceholderText(QStringLiteral("One per line"));
    m_field->setAccessibleName(QStringLiteral("Choices"));
    m_field->setTabChangesFocus(true);
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,14); color: white;"
                       " border: 1px solid rgba(255,255,255,40); border-radius: 14px; padding: 8px;"
                       " font-size: 15px; }"
                       "QPlainTextEdit:focus { border: 2px solid #FF6E40; }"));
    m_field->hide();
    // The field's limit and the counter in buildView use the same separators, so both split the
    // text the same way.
    limitPieceCharacters(m_field, kChoiceTextLimit, choiceSeparators());
    // setPlainText emits textChanged synchronously, so writes made through setFieldText arrive
    // here with the flag still set. Any other change drops the preset, and later size changes or
    // shuffles then work on the user's own lines.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_activePreset.reset();  // the user's own edit
    });
}

// The flag must wrap the call: if it were cleared first, the form's own write would look like a
// user edit and clear m_activePreset.
void BracketSetupForm::setFieldText(const QString& text) {
    m_settingText = true;
    m_field->setPlainText(text);
    m_settingText = false;
}

QStringList BracketSetupForm::parseOptions() const {
    return BracketModel::parseOptions(m_field->toPlainText());
}

// Shuffles a copy of the pool and keeps its first m_targetSize entries. For example, size 8 from a
// 20-item pool gives 8 random lines. A pool smaller than the size is used whole, because mid
// clamps to the list's length.
QString BracketSetupForm::sampleFromPool(BracketPreset preset) {
    QStringList pool = bracketPresetPool(preset);
    shuffleStrings(pool, m_random);
    return pool.mid(0, m_targetSize).join(QLatin1Char('\n'));
}

// The preset is recorded before the text is written. The write goes through setFieldText, so it
// does not clear the preset again.
void BracketSetupForm::loadPreset(BracketPreset preset) {
    m_activePreset = preset;
    setFieldText(sampleFromPool(preset));
}

void BracketSetupForm::setTargetSize(int size) {
    // Only 4, 8 and 16 are accepted. Any other value leaves the size, the field and the chips as
    // they were.
    if (size != 4 && size != 8 && size != 16)
        return;
    m_targetSize = size;
    // Text the user typed or pasted stays as it is. Only a preset-filled field is redrawn at the
    // new size.
    if (m_activePreset)
        setFieldText(sampleFromPool(*m_activePreset));
    // sizes follows the order in which buildView creates the size chips, so m_sizeChips[i] stands
    // for sizes[i]. QPointer entries whose chip was destroyed with its view read as null and are
    // skipped.
    const int sizes[] = {4, 8, 16};
    for (std::size_t i = 0; i < m_sizeChips.size() && i < 3; ++i) {
        if (m_sizeChips[i])
            m_sizeChips[i]->setStyleSheet(chipStyle(sizes[i] == m_targetSize));
    }
}

void BracketSetupForm::pasteOptions() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard text is trimmed. A missing clipboard or blank text counts as nothing to paste:
    // it is reported through onMessage and the field is left untouched.
    const QString text = clipboard ? trimmedText(clipboard->text()) : QString();
    if (text.isEmpty()) {
        m_onMessage(kNothingToPasteMessage);
        return;
    }
    // Pasted text is not a preset. The preset is cleared here because setFieldText's write would
    // not clear it.
    m_activePreset.reset();
    setFieldText(text);
}

void BracketSetupForm::shuffleEntries() {
    // With a preset, Shuffle draws a new sample from the pool, which can bring in entries that
    // were not shown, instead of reordering the current lines.
    if (m_activePreset) {
        loadPreset(*m_activePreset);
        return;
    }
    // The parsed choices are shuffled and written back joined by newlines only, so text split by
    // commas comes back one choice per line.
    QStringList choices = parseOptions();
    shuffleStrings(choices, m_random);
    setFieldText(choices.join(QLatin1Char('\n')));
}

void BracketSetupForm::releaseField() {
    // The field is reparented before the view is torn down, so deleting the view does not delete
    // the field. The size chips die with the view, so their pointers are dropped.
    m_field->setParent(m_screen);  // the field outlives every view
    m_field->hide();
    m_sizeChips.clear();
}

// Each call builds a fresh scroll area around the shared field. The holder is created without a
// parent and is owned by the scroll area once setWidget takes it. The caller gets the view and
// START to place.
BracketSetupView BracketSetupForm::buildView(const QColor& startLabel) {
    BracketSetupView parts;
    auto* scroll = transparentScrollArea(m_screen);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget();
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(18, 8, 18, 18);
    auto* column = new QWidget(holder);
    // The content column is capped at 720 px wide and takes stretch 1 in the outer row.
    column->setMaximumWidth(720);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    auto* card = new QFrame(column);
    card->setObjectName(QStringLiteral("bracketIntro"));
    card->setStyleSheet(
        QStringLiteral("#bracketIntro { background: rgba(255,255,255,16);"
                       " border: 1px solid rgba(255,255,255,30);"
                       " border-radius: 20px; }"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(18, 16, 18, 16);
    cv->addWidget(
        plainLabel(QStringLiteral("Tournament chooser"), card, Qt::white, 20, QFont::ExtraBold));
    auto* line = plainLabel(QStringLiteral("Paste names, foods, games, errands, or anything "
                                           "else. Each matchup advances one winner."),
                            card, color(0xFFFFFFFF, 0.72), 14);
    line->setWordWrap(true);
    cv->addWidget(line);
    v->addWidget(card);

    v->addWidget(
        plainLabel(QStringLiteral("Choices"), column, color(0xFFFFFFFF, 0.8), 13, QFont::Bold));
    // The field's height follows its font: between 8 and 12 lines plus 24 px for padding and
    // border. For example, a line spacing of 20 gives 184 to 264 px.
    const int lineHeight = m_field->fontMetrics().lineSpacing();
    m_field->setMinimumHeight(8 * lineHeight + 24);
    m_field->setMaximumHeight(12 * lineHeight + 24);
    // The view takes in the shared field here; releaseField() gives it back to the screen.
    m_field->setParent(column);
    v->addWidget(m_field);
    m_field->show();
    // The counter uses the same limit and separators as the field's own limit.
    auto* counter = new TextLimitCounter(m_field, kChoiceTextLimit, choiceSeparators(), column);
    counter->setObjectName(QStringLiteral("bracketChoiceCounter"));
    v->addWidget(counter);

    auto* chipRow = new QWidget(column);
    auto* chips = new FlowLayout(chipRow, 8);
    // Size chips are appended in the order 4, 8, 16, which is the order setTargetSize assumes. The
    // chip matching the current size starts selected.
    for (int size : {4, 8, 16}) {
        QPushButton* b =
            chip(QStringLiteral("%1 choices").arg(size), 0, size == m_targetSize, column);
        connect(b, &QPushButton::clicked, this, [this, size] { setTargetSize(size); });
        m_sizeChips.emplace_back(b);
        chips->addWidget(b);
    }
    // Preset, Paste and Shuffle chips are never styled as selected. Each one only calls its form
    // method when clicked.
    const struct {
        const char* text;
        char32_t icon;
        std::function<void()> action;
    } entries[] = {
        {"Foods", MaterialIcon::restaurantMenu, [this] { loadPreset(BracketPreset::foods); }},
        {"Activities", MaterialIcon::confirmationNumber,
         [this] { loadPreset(BracketPreset::activities); }},
        {"Party", MaterialIcon::celebration, [this] { loadPreset(BracketPreset::party); }},
        {"Paste", MaterialIcon::contentPaste, [this] { pasteOptions(); }},
        {"Shuffle", MaterialIcon::shuffle, [this] { shuffleEntries(); }},
    };
    for (const auto& e : entries) {
        QPushButton* b = chip(QString::fromLatin1(e.text), e.icon, false, column);
        connect(b, &QPushButton::clicked, this, e.action);
        chips->addWidget(b);
    }
    v->addWidget(chipRow);
    auto* start = solidButton(QStringLiteral("START BRACKET"), color(deepOrange600), 56, column,
                              MaterialIcon::accountTree, startLabel);
    // START only calls onStart; reading and checking the choices is left to that callback.
    connect(start, &QPushButton::clicked, this, [this] { m_onStart(); });
    v->addWidget(start);
    parts.start = start;
    v->addStretch(1);
    outer->addWidget(column, 1);
    scroll->setWidget(holder);
    parts.view = scroll;
    return parts;
}

}  // namespace vaylo
