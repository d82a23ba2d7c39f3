#include "app/kept_choices.hpp"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "app/log_categories.hpp"
#include "core/file_lock.hpp"
#include "plans/play_types.hpp"
#include "ui/qt_support.hpp"
#include "ui/qt_text.hpp"

namespace qivra {
namespace {

// Bumped only if a kept value changes meaning; a file of another format is not read.
const char kFormatKey[] = "format";
const char kFormat[] = "1";

// One kept choice: its key in the file, how a text read back is applied (false: refused, the
// choice keeps its value) and how the choice is written.
struct Entry {
    const char* key;
    std::function<bool(const QString&, UserChoices&)> read;
    std::function<QString(const UserChoices&)> write;
};

// Every kind, in the catalogue's order.
constexpr std::array<PredictionKind, kPlayTypeCount> kAllKinds = [] {
    std::array<PredictionKind, kPlayTypeCount> k{};
    for (size_t i = 0; i < k.size(); ++i) k[i] = kPlayTypes[i].kind;
    return k;
}();

std::optional<int> IntIn(const QString& text, int low, int high) {
    static const QRegularExpression form(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const int v = text.toInt();
    if (v < low || v > high) return std::nullopt;
    return v;
}

Entry Index(const char* key, int UserChoices::*field, int low, int high) {
    return {key,
            [field, low, high](const QString& t, UserChoices& c) {
                const auto v = IntIn(t, low, high);
                if (v) c.*field = *v;
                return v.has_value();
            },
            [field](const UserChoices& c) { return QString::number(c.*field); }};
}

Entry Flag(const char* key, std::function<bool&(UserChoices&)> field) {
    return {key,
            [field](const QString& t, UserChoices& c) {
                if (t != QLatin1String("true") && t != QLatin1String("false")) return false;
                field(c) = t == QLatin1String("true");
                return true;
            },
            [field](const UserChoices& c) {
                UserChoices copy = c;
                return field(copy) ? QStringLiteral("true") : QStringLiteral("false");
            }};
}

// A play type, kept as its 1-based place in the custom page's links (custom/kind) or its
// 0-based row in the catalogue (significance/kind), as the files before it hold them.
template <size_t N>
Entry Kind(const char* key, PredictionKind UserChoices::*field, const std::array<PredictionKind, N>& kinds,
           int base) {
    return {key,
            [field, &kinds, base](const QString& t, UserChoices& c) {
                const auto v = IntIn(t, base, base + static_cast<int>(N) - 1);
                if (v) c.*field = kinds[static_cast<size_t>(*v - base)];
                return v.has_value();
            },
            [field, &kinds, base](const UserChoices& c) {
                return QString::number(PositionOf(kinds, c.*field).value_or(0) + base);
            }};
}

// A number the user types: kept as typed, if it is a plain whole number the box could hold.
Entry Number(const char* key, std::string UserChoices::*field, int low, int high) {
    return {key,
            [field, low, high](const QString& t, UserChoices& c) {
                if (!IntIn(t, low, high)) return false;
                c.*field = ToUtf8(t);
                return true;
            },
            [field](const UserChoices& c) { return ToQString(c.*field); }};
}

// One of the period counts of 组合框4 and 组合框5.
Entry PeriodCount(const char* key, std::string UserChoices::*field) {
    return {key,
            [field](const QString& t, UserChoices& c) {
                const auto v = IntIn(t, 20, 100);
                if (!v || *v % 10 != 0 || t.startsWith(QLatin1Char('0'))) return false;
                c.*field = ToUtf8(t);
                return true;
            },
            [field](const UserChoices& c) { return ToQString(c.*field); }};
}

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e = {
            {"game",
             [](const QString& t, UserChoices& c) {
                 const std::optional<GameIndex> game =
                     GameAt(IntIn(t, 0, static_cast<int>(kGameCount) - 1).value_or(-1));
                 if (game) c.game = *game;
                 return game.has_value();
             },
             [](const UserChoices& c) { return QString::number(GameNumber(c.game)); }},
            Flag("prompts/announceDraws", [](UserChoices& c) -> bool& { return c.announceDraws; }),
            Flag("prompts/sound", [](UserChoices& c) -> bool& { return c.promptSounds; }),
            Index("marking/metric", &UserChoices::markMetric, 0, 4),
            Index("marking/comparison", &UserChoices::markComparison, 0, 3),
            Number("marking/threshold", &UserChoices::markThreshold, -999999, 999999),
            {"marking/colour",
             [](const QString& t, UserChoices& c) {
                 static const QRegularExpression form(QStringLiteral("^#[0-9a-fA-F]{6}$"));
                 if (!form.match(t).hasMatch()) return false;
                 c.markColour = ToRgb(QColor(t));
                 return true;
             },
             [](const UserChoices& c) { return ToQColor(c.markColour).name(); }},
            Flag("marking/auto", [](UserChoices& c) -> bool& { return c.autoMark; }),
            PeriodCount("marking/periods", &UserChoices::namedStatsWindow),
            Number("alarm/threshold", &UserChoices::streakThreshold, 0, 999999),
            Flag("alarm/sound", [](UserChoices& c) -> bool& { return c.streakSound; }),
            Flag("alarm/balloon", [](UserChoices& c) -> bool& { return c.streakBalloon; }),
            Flag("alarm/pairs", [](UserChoices& c) -> bool& { return c.streakPairs; }),
            Kind("custom/kind", &UserChoices::startCustomKind, kCustomPageKinds, 1),
            PeriodCount("custom/periods", &UserChoices::statsWindow),
            Index("custom/generator", &UserChoices::generatorMode, 0, 1),
            Index("custom/criterion", &UserChoices::searchCriterion, 0, 3),
            Number("custom/threshold", &UserChoices::searchThreshold, -999999, 999999),
            Kind("significance/kind", &UserChoices::significanceKind, kAllKinds, 0),
            PeriodCount("significance/periods", &UserChoices::significanceWindow),
        };
        static const char* const kFamilies[] = {"alarm/family1", "alarm/family2", "alarm/family3",
                                                "alarm/family4", "alarm/family5", "alarm/family6",
                                                "alarm/family7"};
        for (size_t i = 0; i < 7; ++i)
            e.push_back(Flag(kFamilies[i], [i](UserChoices& c) -> bool& { return c.streakFamilies[i]; }));
        return e;
    }();
    return entries;
}

}  // namespace

QString DefaultKeptChoicesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Qivra28/Qivra28.conf");
}

KeptChoices ReadKeptChoices(const QString& path, const UserChoices& initial) {
    KeptChoices kept;
    kept.choices = initial;
    const QFileInfo info(path);
    if (!info.exists()) return kept;
    {
        // QSettings reads an unreadable file as an empty one; ask first.
        QFile probe(path);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
            kept.state = KeptFileState::Unreadable;
            return kept;
        }
    }
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        kept.state =
            file.status() == QSettings::AccessError ? KeptFileState::Unreadable : KeptFileState::Damaged;
        return kept;
    }
    // Whatever parses as INI but was not written by this program (another format, a stray
    // file) is damaged as far as the program can tell.
    if (file.value(QLatin1String(kFormatKey)).toString() != QLatin1String(kFormat)) {
        kept.state = KeptFileState::Damaged;
        return kept;
    }
    kept.state = KeptFileState::Read;
    for (const Entry& entry : Entries()) {
        const QVariant value = file.value(QLatin1String(entry.key));
        if (!value.isValid()) continue;
        // A list or a group under the key is no value of ours.
        if (value.typeId() != QMetaType::QString || !entry.read(value.toString(), kept.choices))
            qCWarning(lcSettings) << "kept choice" << entry.key << "ignored: out of range";
    }
    const std::optional<int> x = IntIn(file.value(QStringLiteral("window/x")).toString(), -100000, 100000);
    const std::optional<int> y = IntIn(file.value(QStringLiteral("window/y")).toString(), -100000, 100000);
    if (x && y) kept.windowPosition = QPoint(*x, *y);
    return kept;
}

namespace {

constexpr std::chrono::milliseconds kLockWait{5000};

// QSettings keeps one process-wide copy of every file it has read and trusts it while the
// file's size and time stamp look unchanged; a file replaced twice within the same millisecond
// with the same size looks unchanged, and a merge over that stale copy would drop the change
// before. A copy under a name never used before is read afresh.
class FreshCopy {
public:
    explicit FreshCopy(const QString& path)
        : copy_(QFileInfo(path).absolutePath() + QStringLiteral("/.kept-XXXXXX")) {
        QFile original(path);
        ok_ = original.open(QIODevice::ReadOnly) && copy_.open();
        if (ok_) ok_ = copy_.write(original.readAll()) >= 0 && copy_.flush();
        copy_.close();
    }
    bool ok() const { return ok_; }
    QString path() const { return copy_.fileName(); }

private:
    QTemporaryFile copy_;
    bool ok_ = false;
};

// A file this program wrote and can read: merged into key by key rather than replaced.
bool Mergeable(const FreshCopy& copy) {
    if (!copy.ok()) return false;
    const QSettings file(copy.path(), QSettings::IniFormat);
    return file.status() == QSettings::NoError &&
           file.value(QLatin1String(kFormatKey)).toString() == QLatin1String(kFormat);
}

// Writes `now` over the file: all of it, or with `last` only what differs from it, the file's
// other keys kept as they are.
bool WriteKept(const QString& path, const KeptState& now, const KeptState* last) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    // Copies of the program share the file: each change is made to it as it is now.
    FileLock lock;
    if (lock.Acquire(QFile::encodeName(path + QStringLiteral(".lock")).toStdString(), kLockWait) != 0)
        return false;
    std::optional<FreshCopy> old;
    if (last && QFileInfo(path).isFile()) old.emplace(path);
    if (last && (!old || !Mergeable(*old))) last = nullptr;
    // Written beside the file under a new name and renamed over it: a kill mid-write leaves the
    // old file, and a damaged old file (which QSettings refuses to write over) is replaced whole.
    QString temporary;
    {
        QTemporaryFile name(path + QStringLiteral(".new-XXXXXX"));
        if (!name.open()) return false;
        name.setAutoRemove(false);
        temporary = name.fileName();
    }
    {
        QSettings file(temporary, QSettings::IniFormat);
        file.clear();
        if (last) {
            const QSettings before(old->path(), QSettings::IniFormat);
            for (const QString& key : before.allKeys()) file.setValue(key, before.value(key));
        }
        file.setValue(QLatin1String(kFormatKey), QLatin1String(kFormat));
        for (const Entry& entry : Entries()) {
            const QString value = entry.write(now.choices);
            if (!last || entry.write(last->choices) != value) file.setValue(QLatin1String(entry.key), value);
        }
        if (!last || last->windowPosition != now.windowPosition) {
            if (now.windowPosition) {
                file.setValue(QStringLiteral("window/x"), QString::number(now.windowPosition->x()));
                file.setValue(QStringLiteral("window/y"), QString::number(now.windowPosition->y()));
            } else {
                file.remove(QStringLiteral("window"));
            }
        }
        file.sync();
        if (file.status() != QSettings::NoError) {
            QFile::remove(temporary);
            return false;
        }
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

}  // namespace

bool WriteKeptChoices(const QString& path, const UserChoices& choices, std::optional<QPoint> windowPosition) {
    return WriteKept(path, {choices, windowPosition}, nullptr);
}

bool MergeKeptChoices(const QString& path, const KeptState& last, const KeptState& now) {
    return WriteKept(path, now, &last);
}

bool SameKeptChoices(const UserChoices& a, const UserChoices& b) {
    for (const Entry& entry : Entries())
        if (entry.write(a) != entry.write(b)) return false;
    return true;
}

}  // namespace qivra
