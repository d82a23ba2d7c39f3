// The widgets that show the user's choices report every edit to the program, which holds the
// one copy the pages read. A change the program makes itself is shown without being reported.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/backtest_page.hpp"
#include "app/program.hpp"
#include "plans/play_types.hpp"
#include "program/event_map.hpp"
#include "ui/controls.hpp"
#include "ui/integer_edit.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_support.hpp"

namespace qivra {
namespace {

// field(c) names the choice a widget shows.
template <class Field>
void ReportTicked(Program* p, QAbstractButton* box, Field field) {
    // The accessor returns a reference into the UserChoices that ReportChoice passes in, so
    // assigning through it writes that copy.
    QObject::connect(box, &QAbstractButton::toggled, p,
                     [p, field](bool on) { p->ReportChoice([&](UserChoices& c) { field(c) = on; }); });
}

template <class Field>
void ReportText(Program* p, QLineEdit* edit, Field field) {
    // textChanged fires on every change of the text, whether typed or set by code, unlike the
    // textEdited used for the 【历史回测】 fields below.
    QObject::connect(edit, &QLineEdit::textChanged, p, [p, field](const QString& text) {
        p->ReportChoice([&](UserChoices& c) { field(c) = ToUtf8(text); });
    });
}

template <class Field>
void ReportIndex(Program* p, QComboBox* combo, Field field) {
    // The stored value is the index as given, which is -1 when the combo is left with no current
    // item.
    QObject::connect(combo, &QComboBox::currentIndexChanged, p,
                     [p, field](int index) { p->ReportChoice([&](UserChoices& c) { field(c) = index; }); });
}

template <class Field>
void ReportItem(Program* p, QComboBox* combo, Field field) {
    // Stores the item's text, not its position, so the choice still names the item if the list is
    // rebuilt in another order.
    QObject::connect(combo, &QComboBox::currentTextChanged, p, [p, field](const QString& text) {
        p->ReportChoice([&](UserChoices& c) { field(c) = ToUtf8(text); });
    });
}

}  // namespace

void ConnectChoiceReports(Program& program) {
    const MainWindowView& v = program.Window()->View();
    Program* p = &program;
    // 选择开奖 has one handler, Program::ChooseGame (event_map.cpp): it stores the game itself.
    ReportText(p, v.historyDepth, [](UserChoices& c) -> std::string& { return c.historyDepth; });
    ReportTicked(p, v.announceDraws, [](UserChoices& c) -> bool& { return c.announceDraws; });
    ReportTicked(p, v.promptSounds, [](UserChoices& c) -> bool& { return c.promptSounds; });

    ReportIndex(p, v.markMetric, [](UserChoices& c) -> int& { return c.markMetric; });
    ReportIndex(p, v.markComparison, [](UserChoices& c) -> int& { return c.markComparison; });
    ReportText(p, v.markThreshold, [](UserChoices& c) -> std::string& { return c.markThreshold; });
    QObject::connect(v.markColour, &ColourPicker::colourChanged, p, [p](QColor colour) {
        p->ReportChoice([&](UserChoices& c) { c.markColour = ToRgb(colour); });
    });
    ReportTicked(p, v.autoMark, [](UserChoices& c) -> bool& { return c.autoMark; });
    ReportItem(p, v.namedStatsWindow, [](UserChoices& c) -> std::string& { return c.namedStatsWindow; });

    ReportText(p, v.streakThreshold, [](UserChoices& c) -> std::string& { return c.streakThreshold; });
    ReportTicked(p, v.streakSound, [](UserChoices& c) -> bool& { return c.streakSound; });
    ReportTicked(p, v.streakBalloon, [](UserChoices& c) -> bool& { return c.streakBalloon; });
    ReportTicked(p, v.streakByFamily, [](UserChoices& c) -> bool& { return c.streakByFamily; });
    // Checkbox i writes streakFamilies[i], so the widgets and the stored flags must line up index
    // by index, and the stored array must be at least as long as the widget list.
    for (size_t i = 0; i < v.streakFamilies.size(); ++i)
        ReportTicked(p, v.streakFamilies[i], [i](UserChoices& c) -> bool& { return c.streakFamilies[i]; });
    ReportTicked(p, v.streakPairs, [](UserChoices& c) -> bool& { return c.streakPairs; });

    // 组合框5 has one handler, CustomPage::ChooseStatsWindow (event_map_custom.cpp): it stores the
    // window itself before the statistics follow it.
    ReportIndex(p, v.generatorMode, [](UserChoices& c) -> int& { return c.generatorMode; });
    ReportIndex(p, v.searchCriterion, [](UserChoices& c) -> int& { return c.searchCriterion; });
    ReportText(p, v.searchThreshold, [](UserChoices& c) -> std::string& { return c.searchThreshold; });
    // Formula edit i writes formulas[i], with the same index pairing as the family boxes above.
    for (size_t i = 0; i < v.formulas.size(); ++i)
        ReportText(p, v.formulas[i], [i](UserChoices& c) -> std::string& { return c.formulas[i]; });
    ReportText(p, v.algorithmName, [](UserChoices& c) -> std::string& { return c.algorithmName; });

    // 【历史回测】 reports the user's picks and typing only: what its page shows by itself (the
    // main window's game, a rebuilt subject list) is not a choice.
    const BacktestPageView& b = program.Backtest().View();
    // activated fires only when the user picks an item, so a game the page selects itself is not
    // reported. An index that GameAt rejects is dropped.
    QObject::connect(b.game, &QComboBox::activated, p, [p](int index) {
        if (const std::optional<GameIndex> game = GameAt(index))
            p->ReportChoice([&](UserChoices& c) { c.backtestGame = *game; });
    });
    QObject::connect(b.subject, &QComboBox::activated, p, [p](int index) {
        // The subject index is stored as given, with no range check here.
        p->ReportChoice([index](UserChoices& c) { c.backtestSubject = index; });
    });
    QObject::connect(b.kind, &QComboBox::activated, p, [p](int index) {
        // The combo index is read as a catalogue row, so this combo must list every kind in
        // catalogue order; an index outside the catalogue is dropped.
        if (const std::optional<PredictionKind> kind = PlayTypeAt(index))
            p->ReportChoice([&](UserChoices& c) { c.backtestKind = *kind; });
    });
    const std::array<std::pair<QRadioButton*, BacktestRangeMode>, 3> ranges{{
        {b.rangeLast, BacktestRangeMode::Last},
        {b.rangeBetween, BacktestRangeMode::Between},
        {b.rangeAll, BacktestRangeMode::All},
    }};
    for (const auto& [button, mode] : ranges)
        QObject::connect(button, &QRadioButton::toggled, p, [p, mode](bool on) {
            if (on) p->ReportChoice([mode](UserChoices& c) { c.backtestRange = mode; });
        });
    // textEdited is emitted only for user edits and not for setText, so text that the page fills
    // in itself is not reported as a choice.
    auto typed = [p](QLineEdit* edit, std::string UserChoices::*field) {
        QObject::connect(edit, &QLineEdit::textEdited, p, [p, field](const QString& text) {
            p->ReportChoice([&](UserChoices& c) { c.*field = ToUtf8(text); });
        });
    };
    typed(b.lastCount, &UserChoices::backtestLastCount);
    typed(b.from, &UserChoices::backtestFrom);
    typed(b.to, &UserChoices::backtestTo);
    typed(b.window, &UserChoices::backtestWindow);
}

}  // namespace qivra
