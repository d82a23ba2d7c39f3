#pragma once
// The program-wide state: what the service published and the draws it sent. The program writes
// it; the pages read it through PageHost. The user's choices are in user_choices.hpp, and what
// belongs to one page alone (the custom list, the alarm text) stays in that page.

#include <string>
#include <vector>

#include "core/draw.hpp"
#include "core/draw_clock.hpp"
#include "net/remote_config.hpp"
#include "plans/plan_definition.hpp"

namespace qivra {

struct ProgramState {
    DrawHistory history;  // replaced only as a whole, by a successful feed load
    DrawClock drawClock;
    std::string shownPeriod;  // the period the draw panel shows; empty before the first draw
    RemoteConfig config;
    std::vector<PlanDefinition> freePlans;
    std::vector<PlanDefinition> namedPlans;
};

}  // namespace qivra
