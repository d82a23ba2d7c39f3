#pragma once
// The plan lists the program ships, read from plans/definitions/ for tests that judge every
// built-in plan (the test target defines QIVRA_PLAN_DEFINITIONS_DIR).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plans/plan_definition.hpp"

namespace qivra::testing {

// One list: "free_plans.txt" or "named_plans.txt".
inline std::vector<PlanDefinition> ShippedPlanList(const char* file) {
    std::ifstream in(std::string(QIVRA_PLAN_DEFINITIONS_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    PlanListResult list = ParsePlanList(text.str());
    EXPECT_TRUE(list.error.empty()) << list.error;
    return std::move(list.plans);
}

// The free plans, then the named ones.
inline std::vector<PlanDefinition> ShippedPlans() {
    std::vector<PlanDefinition> plans = ShippedPlanList("free_plans.txt");
    const std::vector<PlanDefinition> named = ShippedPlanList("named_plans.txt");
    plans.insert(plans.end(), named.begin(), named.end());
    return plans;
}

}  // namespace qivra::testing
