/*
 * Connects the main window's plan and kind links to the plans page. Each free-plan, named-plan,
 * free-kind and named-kind link selects its one-based plan, or the kind at its own index, through
 * the program's Plans(). The mark button marks the named plans. Links answer the left-button
 * release, except free plans from 15 on, which answer the press. The lambdas hold a raw Program
 * pointer, and each connection uses the program as its context, so Qt drops them when the program
 * is destroyed.
 */
#include <QPushButton>

#include "app/plan_views.hpp"
#include "app/program.hpp"
#include "plans/play_types.hpp"
#include "program/event_map.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/main_window.hpp"

namespace qivra {
namespace {

// Plans 15 and 16 of the free page answer the press itself, so a release elsewhere cannot undo
// their choice; every other link answers its release.
constexpr int kFirstFreePlanOnPress = 15;

// Picks the press or the release signal of the link and moves run into that one connection; a link
// gets no second connection here.
void OnClick(Program& program, HyperLinker* link, bool onPress, std::function<void()> run) {
    if (onPress)
        QObject::connect(link, &HyperLinker::leftPressed, &program, std::move(run));
    else
        QObject::connect(link, &HyperLinker::leftReleased, &program, std::move(run));
}

}  // namespace

void ConnectPlanEvents(Program& program) {
    const MainWindowView& v = program.Window()->View();
    Program* p = &program;
    for (size_t i = 0; i < v.freePlanLinks.size(); ++i) {
        // Plans are one-based: the link at index 0 selects plan 1, and the link at index 14
        // selects plan 15, the first to answer the press.
        const int plan = static_cast<int>(i) + 1;
        OnClick(program, v.freePlanLinks[i], plan >= kFirstFreePlanOnPress,
                [p, plan] { p->Plans().SelectFreePlan(plan); });
    }
    for (size_t i = 0; i < v.namedPlanLinks.size(); ++i) {
        const int plan = static_cast<int>(i) + 1;
        OnClick(program, v.namedPlanLinks[i], false, [p, plan] { p->Plans().SelectNamedPlan(plan); });
    }
    for (size_t i = 0; i < v.freeKindLinks.size(); ++i) {
        // Link i selects kFreePageKinds[i], so that table must have at least as many entries as
        // the view has free kind links.
        const PredictionKind kind = kFreePageKinds[i];
        OnClick(program, v.freeKindLinks[i], false, [p, kind] { p->Plans().SelectFreeKind(kind); });
    }
    for (size_t i = 0; i < v.namedKindLinks.size(); ++i) {
        // Link i selects the kind of kPlayTypes[i], so the named-page kind links follow that
        // table's order.
        const PredictionKind kind = kPlayTypes[i].kind;
        OnClick(program, v.namedKindLinks[i], false, [p, kind] { p->Plans().SelectNamedKind(kind); });
    }
    QObject::connect(v.mark, &QPushButton::clicked, p, [p] { p->Plans().MarkNamedPlans(); });
}

}  // namespace qivra
