#pragma once
// What a page of the main window may ask of the program, and nothing more: what it shows (the
// history, the plan lists, the stored algorithms, the archive and its evidence), the user's
// choices, the draw clock, and a few requests. Every page is built with its view and this
// interface; the program implements it, page tests fake it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/user_choices.hpp"
#include "core/draw.hpp"
#include "custom/algorithm_store.hpp"
#include "plans/plan_definition.hpp"

class QWidget;

namespace qivra {

class ArchiveKeeper;
class MessageBoxes;
class SoundPlayer;
struct EvidenceFigures;

class PageHost {
public:
    // The history of the last successful feed load (replaced as a whole, never edited).
    virtual const DrawHistory& History() const = 0;
    // The number of periods the views judge (the value of 期数).
    virtual int HistoryDepth() const = 0;
    // Seconds until the next draw is due, as the draw clock counts them.
    virtual int32_t Countdown() const = 0;
    // The program's clock: when an algorithm is saved or first seen.
    virtual std::chrono::system_clock::time_point Now() const = 0;
    // True while a refresh pass runs: the grids are being rewritten under the pages.
    virtual bool RefreshInFlight() const = 0;
    virtual const UserChoices& Choices() const = 0;
    // The program changes a choice on the user's behalf (a loaded algorithm, a search result):
    // stored, then shown by the widgets.
    virtual void Choose(const std::function<void(UserChoices&)>& change) = 0;

    // The plan lists as the definitions gave them; empty until the main window is created.
    virtual const std::vector<PlanDefinition>& FreePlans() const = 0;
    virtual const std::vector<PlanDefinition>& NamedPlans() const = 0;
    // The rows 超级列表框2 lists: the custom page's, empty until it is switched on.
    virtual const std::vector<CustomAlgorithm>& ListedAlgorithms() const = 0;
    // Every stored algorithm: the listed ones once the custom page is switched on, the store
    // file as it stands before.
    virtual std::vector<CustomAlgorithm> StoredAlgorithms() const = 0;
    // The draw archive; null when it could not be opened.
    virtual ArchiveKeeper* Keeper() const = 0;
    // The evidence the program's worker last brought; null before the first. Check it is the
    // game's on screen (EvidenceFor) before reading it.
    virtual const EvidenceFigures* Evidence() const = 0;

    virtual MessageBoxes& Messages() = 0;
    virtual SoundPlayer& Sounds() = 0;
    // The window message boxes and file dialogs are shown over.
    virtual QWidget* DialogParent() const = 0;
    // False in tests: Qt's own file dialogs, which a test can reach as children and fill in.
    virtual bool NativeDialogs() const = 0;
    // Whether `page` (a page widget of 选择夹1) is the one shown: pages work only for the eye.
    virtual bool PageShown(const QWidget* page) const = 0;

    // The archive was changed on a page (an import): its counts and status follow.
    virtual void ArchiveChanged() = 0;
    // The named plans were marked and 标签13 shows its line: its figures follow.
    virtual void NamedPlansMarked() = 0;

protected:
    ~PageHost() = default;
};

}  // namespace qivra
