/*
 * Validates one throw of three dice, sorts a copy and classifies it into a CeeLoRollKind, setting
 * point or tripleValue only for the kinds that use them. The text methods switch on the kind and
 * read only faces and those two optionals, so a roll built by evaluate gets wording that fits its
 * own numbers.
 */
#include "app/game/cee_lo_roll.h"

#include "app/tactile/dice_roll_outcome.h"
#include "app/tactile/tactile_errors.h"

#include <algorithm>

namespace vaylo {

namespace {
// The spaced middle dot shared by the hero, eyebrow and share texts.
const std::string kMiddleDot = " \u00B7 ";
}  // namespace

std::string toString(CeeLoRollKind kind) {
    switch (kind) {
        case CeeLoRollKind::instantWin:
            return "CeeLoRollKind.instantWin";
        case CeeLoRollKind::triple:
            return "CeeLoRollKind.triple";
        case CeeLoRollKind::point:
            return "CeeLoRollKind.point";
        case CeeLoRollKind::instantLoss:
            return "CeeLoRollKind.instantLoss";
        case CeeLoRollKind::reroll:
            return "CeeLoRollKind.reroll";
    }
    return "CeeLoRollKind.?";
}

CeeLoRoll CeeLoRoll::evaluate(const std::vector<int>& rolledFaces) {
    const bool legal =
        rolledFaces.size() == 3 &&
        std::all_of(rolledFaces.begin(), rolledFaces.end(), [](int f) { return f >= 1 && f <= 6; });
    // Any other input, such as two faces or a 0, throws before a roll is built.
    if (!legal) {
        throw TactileArgumentError("rolledFaces", "Cee-lo requires exactly three legal d6 faces",
                                   listText(rolledFaces));
    }
    std::vector<int> faces = rolledFaces;
    // Sorting makes every check below positional: 4-5-6 and 1-2-3 compare whole vectors, and a
    // triple needs only its outer faces equal.
    std::sort(faces.begin(), faces.end());
    CeeLoRoll roll;
    roll.faces = faces;
    if (faces == std::vector<int>{4, 5, 6}) {
        roll.kind = CeeLoRollKind::instantWin;
    } else if (faces == std::vector<int>{1, 2, 3}) {
        roll.kind = CeeLoRollKind::instantLoss;
    } else if (faces[0] == faces[2]) {
        roll.kind = CeeLoRollKind::triple;
        roll.tripleValue = faces[0];
    } else if (faces[0] == faces[1]) {
        roll.kind = CeeLoRollKind::point;
        roll.point = faces[2];
    } else if (faces[1] == faces[2]) {
        roll.kind = CeeLoRollKind::point;
        roll.point = faces[0];
    } else {
        roll.kind = CeeLoRollKind::reroll;
    }
    return roll;
}

std::string CeeLoRoll::heroText() const {
    switch (kind) {
        case CeeLoRollKind::instantWin:
            return "4" + kMiddleDot + "5" + kMiddleDot + "6";
        case CeeLoRollKind::triple:
            // value_or(0) shows 0 only for a roll built by hand without tripleValue; evaluate
            // always sets it for this kind.
            return "TRIPLE " + std::to_string(tripleValue.value_or(0));
        case CeeLoRollKind::point:
            return "POINT " + std::to_string(point.value_or(0));
        case CeeLoRollKind::instantLoss:
            return "1" + kMiddleDot + "2" + kMiddleDot + "3";
        case CeeLoRollKind::reroll:
            return "ROLL AGAIN";
    }
    // Reached only for a kind value outside the enumerators.
    return {};
}

std::string CeeLoRoll::eyebrowText() const {
    switch (kind) {
        case CeeLoRollKind::instantWin:
            return "4-5-6" + kMiddleDot + "INSTANT WIN";
        case CeeLoRollKind::triple:
            return "TRIPS BEAT EVERY POINT";
        case CeeLoRollKind::point:
            return "POINT ESTABLISHED";
        case CeeLoRollKind::instantLoss:
            return "1-2-3" + kMiddleDot + "INSTANT LOSS";
        case CeeLoRollKind::reroll:
            return "NO SCORE" + kMiddleDot + "ROLL AGAIN";
    }
    return {};
}

std::string CeeLoRoll::description() const {
    switch (kind) {
        case CeeLoRollKind::instantWin:
            return "The highest Cee-lo hand. You win.";
        case CeeLoRollKind::triple: {
            const int v = tripleValue.value_or(0);
            // Adds the plural s for every face but one: "Three 1" and "Three 6s".
            return "Three " + std::to_string(v) + (v == 1 ? "" : "s") +
                   " \u2014 higher trips beat lower trips.";
        }
        case CeeLoRollKind::point:
            return "The unmatched die sets your point at " + std::to_string(point.value_or(0)) +
                   ".";
        case CeeLoRollKind::instantLoss:
            return "The lowest Cee-lo hand. House rules may vary.";
        case CeeLoRollKind::reroll:
            return "No pair, trips, 1-2-3, or 4-5-6. Throw all three again.";
    }
    return {};
}

std::string CeeLoRoll::shareText() const {
    std::string joined;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (i > 0)
            joined += kMiddleDot;
        joined += std::to_string(faces[i]);
    }
    // A point roll of {2, 5, 5} shares as "POINT 2 (2 · 5 · 5)".
    return heroText() + " (" + joined + ")";
}

}  // namespace vaylo
