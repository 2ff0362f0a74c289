// The views the quest screen builds its phases from. Each one draws exactly what the screen
// hands it (a state value) and reports taps through the callback it was given; none keeps game
// state. Text is always drawn as plain text.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_battle_card.h"
#include "app/screens/games/rizoz_azaz/quest_cards.h"
#include "app/screens/games/rizoz_azaz/quest_dice_panel.h"
#include "app/screens/games/rizoz_azaz/quest_paint.h"
#include "app/screens/games/rizoz_azaz/quest_progress_views.h"
#include "app/screens/games/rizoz_azaz/quest_results.h"
