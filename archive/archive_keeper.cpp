/*
 * Keeps the program's one draw archive and the conflict counts shown for it. Open loads the file
 * through DrawArchive::Open and refreshes the per-game counts. MergeFeed dates a parsed feed with
 * the clock and merges it, adding that merge's new conflicts to the count. Recount rebuilds the
 * counts from the archive's summaries. Counts exist for games 0 and 1 only. OlderDraws supplies
 * the archived draws just below a history, so CheckOutOfSampleWithArchive can judge older periods
 * when the history alone judged none.
 */
#include "archive/archive_keeper.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/text.hpp"

namespace qivra {

ArchiveKeeper::ArchiveKeeper(std::filesystem::path path, Clock clock, FeedZone zone)
    : path_(std::move(path)), clock_(std::move(clock)), zone_(zone) {
    // An empty clock falls back to the system clock, so every later clock_() call has something to
    // call.
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

ArchiveKeeper::~ArchiveKeeper() = default;

std::string ArchiveKeeper::Open() {
    DrawArchive::Opening opening = DrawArchive::Open(path_, clock_, zone_);
    archive_ = std::move(opening.archive);
    // Recount runs after archive_ is replaced, so counts left from an earlier archive, or from
    // none, never survive an Open.
    Recount();
    return opening.report.Message();
}

std::optional<MergeResult> ArchiveKeeper::MergeFeed(int game, const DrawHistory& feed) {
    // An empty feed is not merged and reports nothing, the same as having no archive.
    if (!archive_ || feed.empty()) return std::nullopt;
    MergeResult result = archive_->Merge(game, feed, FeedDateTimeText(clock_(), zone_));
    CountMerged(game, result);
    return result;
}

void ArchiveKeeper::CountMerged(int game, const MergeResult& result) {
    // Games outside the two counted slots are ignored rather than indexed.
    if (game >= 0 && game < static_cast<int>(conflicts_.size()))
        conflicts_[static_cast<size_t>(game)] += result.newConflicts;
}

void ArchiveKeeper::Recount() {
    for (size_t g = 0; g < conflicts_.size(); ++g)
        conflicts_[g] = archive_ ? archive_->Summary(static_cast<int>(g)).conflicts : 0;
}

int64_t ArchiveKeeper::Conflicts(int game) const {
    return game >= 0 && game < static_cast<int>(conflicts_.size()) ? conflicts_[static_cast<size_t>(game)]
                                                                   : 0;
}

std::string ArchiveKeeper::ConflictText(int game) const {
    const int64_t n = Conflicts(game);
    return n > 0 ? "档案冲突：" + std::to_string(n) : std::string();
}

DrawRecord RecordFromArchived(const ArchivedDraw& draw) {
    // The first 11 characters of drawnAt are dropped to leave the time of day; a shorter text
    // gives an empty time.
    const std::string_view at(draw.drawnAt);
    return DrawRecord::Make(std::to_string(draw.period),
                            std::string(at.substr(std::min<size_t>(11, at.size()))), draw.digit1, draw.digit2,
                            draw.digit3);
}

std::vector<DrawRecord> ArchiveKeeper::OlderDraws(int game, const DrawHistory& history, int count) const {
    std::vector<DrawRecord> older;
    if (!archive_ || history.empty() || count <= 0) return older;
    // history.at is 1-based and newest first, so at(size()) is the oldest record, and its period
    // is where the archived draws must continue downward.
    const int64_t oldest = IntegerValue(history.at(history.size()).period);
    if (oldest <= 1) return older;
    // Reads at most count periods just below it, clamped at period 1: with oldest 500 and count
    // 2000, that is periods 1 to 499.
    const std::vector<ArchivedDraw> rows =
        archive_->ReadPeriods(game, std::max<int64_t>(1, oldest - count), oldest - 1);
    // Newest first, and only while the periods run on without a gap: a forecast must never
    // read a wrong neighbour.
    int64_t expected = oldest - 1;
    // The rows are walked from the end: if period 497 is missing, only 499 and 498 are returned.
    for (auto it = rows.rbegin(); it != rows.rend() && it->period == expected; ++it, --expected)
        older.push_back(RecordFromArchived(*it));
    return older;
}

std::optional<OutOfSampleCheck> CheckOutOfSampleWithArchive(const ArchiveKeeper* keeper, int game,
                                                            const DrawHistory& history,
                                                            const FormulaSet& formulas, PredictionKind kind,
                                                            int window, int depth) {
    std::optional<OutOfSampleCheck> check = CheckFoundOutOfSample(history, formulas, kind, window, depth);
    // The archive is consulted only when the history's own check exists but judged no older
    // period.
    if (!check || check->HasOutOfSample() || !keeper) return check;
    const std::vector<DrawRecord> older = keeper->OlderDraws(game, history, kOutOfSampleArchiveDraws);
    // With no archived continuation, the history-only check stands.
    if (older.empty()) return check;
    return CheckFoundOutOfSample(history, formulas, kind, window, depth, older);
}

}  // namespace qivra
