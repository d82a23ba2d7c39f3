#pragma once
// The custom-algorithm page: formulas, forecast grid, the stored list and the search.

#include <QObject>
#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "custom/algorithm_origin.hpp"
#include "custom/algorithm_search.hpp"
#include "custom/algorithm_store.hpp"
#include "stats/judged_runs.hpp"

class QFileSystemWatcher;
class QMenu;
class QTimer;

namespace qivra {

class PageHost;
struct MainWindowView;
struct PlanGrids;

class CustomPage : public QObject {
    Q_OBJECT
public:
    // What the page alone owns: where its algorithms are stored (empty: QivraData.ini beside the
    // program, or the user's data folder) and the seed of its searches (0: the system's entropy).
    CustomPage(const MainWindowView& view, QMenu* algorithmMenu, PageHost& host, PlanGrids& grids,
               std::string storePath, uint64_t searchSeed);
    ~CustomPage() override;

    void EnableCustomAlgorithms();
    void RefreshCustomPage();  // forecasts, then list statistics (refresh step 7, 刷新预测)
    void RefreshCustomForecasts();
    void RefreshAlgorithmStats();
    void SelectCustomKind(PredictionKind kind);  // one of kCustomPageKinds
    void SelectAlgorithm(int row);
    void SaveAlgorithm();
    void DeleteSelectedAlgorithm(bool confirm);
    void ClearAlgorithms();
    void ChooseStatsWindow(int index);
    // 超级链接框89 and the list's statistics follow the chosen window (also after kept choices).
    void ShowStatsWindow();
    void OpenStatsWindowList();  // 超级链接框89: drops down the hidden 组合框5
    void ShowHelp();
    void RandomizeFormulas();
    void StartSearch();
    void ShowContextMenu(QPoint globalPos);

    bool CustomAlgorithmsEnabled() const { return enabled_; }
    bool SearchRunning() const { return searching_; }
    // The row of 超级列表框2 the user chose last; -1 for none.
    int SelectedRow() const { return selectedRow_; }
    // The rows as the store holds them (the list shows the same, in the same order).
    const AlgorithmList& Algorithms() const { return rows_; }
    std::string StorePath() const;
    // The last found algorithm judged in and out of sample; nullopt before one is found.
    const std::optional<OutOfSampleCheck>& LastSearchCheck() const { return searchCheck_; }

    static QString HelpText();

Q_SIGNALS:
    void searchFinished();  // the caption is back at "开始搜索"

private:
    struct ProgressBox;

    void SetBoxFormulas(const std::array<std::string, 3>& formulas);
    void HighlightKind(PredictionKind kind);
    // Applies the change to the store as it is on disk; the store's rows after it, or nullopt
    // when it failed (said so; the old file stays).
    // A row the change adds takes `added` as its origin; the origins file follows every change.
    std::optional<std::vector<CustomAlgorithm>> ChangeStore(const StoreChange& change, bool replaceDamaged,
                                                            const std::optional<AlgorithmOrigin>& added = {});
    // Rows no program has recorded yet are first seen now.
    void RecordRowOrigins();
    void ShowRows();
    // Shows the store's rows, keeping the chosen row where it still is.
    void FollowStore(std::vector<CustomAlgorithm> rows);
    // Another program may change the store at any time: the list reloads when it does.
    void WatchStore();
    void ReloadStore();
    void ShowSearchProgress();
    void FinishSearch(const SearchOutcome& outcome);
    std::optional<OutOfSampleCheck> JudgeOutOfSample(const std::array<std::string, 3>& formulas) const;
    void WatchDrawDue();

    const MainWindowView& view_;
    QMenu* algorithmMenu_;
    PageHost& host_;
    PlanGrids& grids_;
    const std::string storePath_;
    AlgorithmList rows_;
    bool enabled_ = false;
    int selectedRow_ = -1;
    bool storeDamaged_ = false;  // the file did not load; it is only replaced by an explicit save
    std::mt19937_64 seeds_;      // one seed source per program for generations and searches
    std::unique_ptr<FormulaGenerator> generator_;
    std::unique_ptr<AlgorithmSearch> search_;
    std::shared_ptr<ProgressBox> progress_;
    QTimer* searchWatch_ = nullptr;
    QFileSystemWatcher* storeWatch_ = nullptr;
    QTimer* storeReload_ = nullptr;  // gathers the bursts of changes one save makes
    SearchSnapshot searched_;        // what the last search judged, for its result's figures
    int searchedGame_ = 0;
    // The formulas the last search found and where they came from: saved unchanged, they are
    // recorded as found; anything else the user saves was chosen by hand.
    struct Find {
        std::array<std::string, 3> formulas;
        SearchOrigin origin;
    };
    std::optional<Find> lastFind_;
    bool searching_ = false;
    std::optional<OutOfSampleCheck> searchCheck_;
};

}  // namespace qivra
