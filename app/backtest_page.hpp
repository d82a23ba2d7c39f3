#pragma once
// The 【历史回测】 page: backtests of the user's choice of game, subject, play type and range (in
// UserChoices) on the worker the page owns; the archive's facts; CSV import and export.

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/archive_facts_worker.hpp"
#include "app/backtest_worker.hpp"
#include "archive/backtest_figures.hpp"
#include "custom/algorithm_store.hpp"
#include "plans/plan_definition.hpp"
#include "ui/backtest_page_view.hpp"

namespace qivra {

class PageHost;

class BacktestPage : public QObject {
    Q_OBJECT
public:
    BacktestPage(BacktestPageView view, PageHost& host);
    ~BacktestPage() override;

    const BacktestPageView& View() const { return view_; }
    // Its tab is the one shown.
    bool Shown() const;

    // The page came into sight (or the lists it offers may have changed): subjects, game and
    // the archive's facts are shown afresh.
    void ShowPage();
    // The archive's summary at once; its fairness lines when the facts worker has read them.
    void ShowArchiveInfo();

    void StartBacktest();
    void CancelBacktest();
    bool Running() const { return running_; }

    // 导入CSV / 导出CSV open a file dialog; the file chosen goes to ImportFile / ExportFile.
    void ChooseImportFile();
    void ChooseExportFile();
    void ImportFile(const std::string& path);
    void ExportFile(const std::string& path);
    QFileDialog* OpenDialog() const { return dialog_.data(); }

    // The subject at a row of 回测组合框2, read from the program's lists; nullopt when gone.
    std::optional<BacktestSubject> SubjectAt(int row, PredictionKind kind) const;
    int SubjectCount() const { return static_cast<int>(subjects_.size()); }
    const BacktestOutcome* LastOutcome() const { return last_ ? &*last_ : nullptr; }

Q_SIGNALS:
    void backtestFinished();

private:
    struct SubjectRef {
        enum class Source { Free, Named, Algorithm } source;
        size_t index;
        std::string name;
    };

    int Game() const;  // the game chosen here, else the main window's
    void ShowSubjects();
    void ShowProgress(int64_t done, int64_t total);
    void FinishBacktest(BacktestOutcome outcome, const std::string& subjectName);
    void SetRunning(bool running);
    void ShowArchiveText();
    void Tell(const std::string& text);
    QFileDialog* MakeDialog(bool save);

    BacktestPageView view_;
    PageHost& host_;
    std::vector<SubjectRef> subjects_;
    BacktestWorker worker_;
    ArchiveFactsWorker facts_;
    std::string archiveHeader_;               // 存档：path, or why there is no archive
    std::vector<std::string> gameSummaries_;  // by game number; empty without an archive
    std::vector<std::string> fairness_;       // by game number, as last read
    bool running_ = false;
    std::optional<BacktestOutcome> last_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace qivra
