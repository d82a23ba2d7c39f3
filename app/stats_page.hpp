#pragma once
// 【统计检验】: every free plan, named plan and stored algorithm of the chosen game judged against
// chance for one play type and window, in a table the user sorts; and the same figures in short
// form where the other pages show a plan or an algorithm: the tooltips of the plan links, of
// 标签13 and of the rows of the algorithm list.

#include <memory>
#include <vector>

#include "archive/game_evidence.hpp"
#include "stats/significance_rows.hpp"

namespace qivra {

class PageHost;
struct MainWindowView;

class StatsPage {
public:
    // The rows come from the host's plan lists and stored algorithms (the table lists every
    // stored one; the algorithm list's hints follow the listed ones), and the marks from the
    // evidence the host holds for the game on screen alone.
    StatsPage(const MainWindowView& view, PageHost& host);
    ~StatsPage();

    // Its tab is the one shown.
    bool Shown() const;
    // After every refresh pass and whenever new evidence arrives: the table, while its page is
    // shown (showing the page recomputes it), so a pass does not fill a table nobody sees.
    void Refresh();
    void RecomputeTable();
    // The tooltips are worked out when the user points at a link or a row (a refresh changes
    // every one of them, and setting 72 tooltips costs more than the pass itself), and are
    // also public for the program's own use.
    // The plan links': free plans for the free page's play type over the periods it shows,
    // named plans for the named page's play type over the marking window.
    void ShowLinkHints();
    // The algorithm list's rows: for the custom page's play type and window, adjusted across
    // the list, with the periods of the history past the window out of sample.
    void ShowAlgorithmHints();
    // 标签13's tooltip: the figures of the line the last marking wrote.
    void ShowMarkHint();
    void ChooseKind(int index);    // 组合框20, the catalogue's rows
    void ChooseWindow(int index);  // 组合框21

    // The rows the table shows now, in list order.
    const std::vector<StatsRow>& Rows() const { return rows_; }

private:
    class HoverWatch;

    // The figures when they are the game's on screen, of the plan lists shown; else null.
    const EvidenceFigures* CurrentEvidence() const;

    const MainWindowView& view_;
    PageHost& host_;
    std::vector<StatsRow> rows_;
    std::unique_ptr<HoverWatch> hover_;
};

}  // namespace qivra
