// The views the Dazod Avuzod screen places: the racer cards, the guide strip, the snaking board
// with its two gliding markers, the status panel with the reward, the turn and launch badges and
// the rules sheet's content. Each shows values of the race and keeps no game state; each lives
// in its own header, and this one gathers them.
#pragma once

#include "app/screens/games/dazod_avuzod/race_board.h"
#include "app/screens/games/dazod_avuzod/race_header.h"
#include "app/screens/games/dazod_avuzod/race_rules_sheet.h"
#include "app/screens/games/dazod_avuzod/race_status_views.h"
#include "app/screens/games/dazod_avuzod/race_view_style.h"
