/*
 * Defines the program's Qt logging categories and maps a pure layer's category name to one of
 * them.
 */
#include "app/log_categories.hpp"

#include "core/log.hpp"

namespace qivra {

Q_LOGGING_CATEGORY(lcApp, "qivra.app")
Q_LOGGING_CATEGORY(lcNet, "qivra.net")
Q_LOGGING_CATEGORY(lcFeed, "qivra.feed")
Q_LOGGING_CATEGORY(lcArchive, "qivra.archive")
Q_LOGGING_CATEGORY(lcStore, "qivra.store")
Q_LOGGING_CATEGORY(lcSettings, "qivra.settings")
Q_LOGGING_CATEGORY(lcWorker, "qivra.worker")

const QLoggingCategory& LogCategoryNamed(std::string_view name) {
    // Only four names are mapped. lcFeed and lcSettings are reached directly, never through this
    // lookup.
    if (name == kLogNet) return lcNet();
    if (name == kLogArchive) return lcArchive();
    if (name == kLogStore) return lcStore();
    if (name == kLogWorker) return lcWorker();
    return lcApp();
}

}  // namespace qivra
