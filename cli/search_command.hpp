#pragma once
// `search`: the custom page's search from a script, on the archive's newest draws, on as many
// workers as asked; prints each find with its in-sample figures and how likely a search of that
// length is to find one by luck.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "archive/draw_archive.hpp"
#include "cli/output.hpp"
#include "custom/algorithm_origin.hpp"
#include "plans/prediction.hpp"

namespace qivra::cli {

struct SearchRequest {
    int game = 1;
    PredictionKind kind = PredictionKind::Size;
    int window = 20;
    int mode = 1;       // GeneratorMode: 0 混合算法, 1 简易算法
    int criterion = 0;  // 0 正确≥, 1 错误≥, 2 当前连中, 3 当前连挂
    int threshold = 15;
    int jobs = 1;
    uint64_t seed = 0;      // 0: from the system's entropy
    bool progress = false;  // a line on err while it runs
};

struct SearchFind {
    Form form;             // the find, one row
    std::string formulas;  // f1|f2|f3
    SearchOrigin origin;   // what was searched, on which periods, after how many tries
};

// The kind whose caption (组合, 大小, …) or number (0..8) this is.
std::optional<PredictionKind> KindNamed(const std::string& name);

// Runs the search until it finds a formula or stop is set (nullopt then). Throws the message of
// a failure (too few archived draws) as std::runtime_error.
std::optional<SearchFind> SearchArchive(const DrawArchive& archive, const SearchRequest& request,
                                        const std::atomic<bool>* stop, std::ostream& err);

}  // namespace qivra::cli
