// The city scout's view pieces, for the screen and the sheets that show them: the look and layout
// rules, the busy spinner, the compass hero, the search notice, the tuning disclosure and the
// place cards. Each piece lives in its own header; this one gathers them.
#pragma once

#include "app/screens/adventure/adventure_hero.h"
#include "app/screens/adventure/adventure_place_cards.h"
#include "app/screens/adventure/adventure_scout_style.h"
#include "app/screens/adventure/adventure_search_notice.h"
#include "app/screens/adventure/adventure_spinner_dot.h"
#include "app/screens/adventure/adventure_tuning_disclosure.h"
