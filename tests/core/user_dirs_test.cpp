#include "core/user_dirs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qivra {
namespace {

// Sets an environment variable (or unsets it for nullopt) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(saved_); }

private:
    void Set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserDirs, FollowTheXdgRuleWithOnlyAbsolutePaths) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string data, state;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/Qivra28", "/x/data/Qivra28"},
        {std::nullopt, "/home/u", "/home/u/.local/share/Qivra28", "/home/u/.local/state/Qivra28"},
        {"", "/home/u", "/home/u/.local/share/Qivra28", "/home/u/.local/state/Qivra28"},
        // A relative XDG folder is to be ignored, and so is a relative home.
        {"rel/data", "/home/u", "/home/u/.local/share/Qivra28", "/home/u/.local/state/Qivra28"},
        {std::nullopt, "home/u", "", ""},
        {std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        ScopedEnv home("HOME", c.home);
        {
            ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
            EXPECT_EQ(UserDataFolder().string(), c.data)
                << c.xdg.value_or("-") << " " << c.home.value_or("-");
        }
        {
            ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
            EXPECT_EQ(UserStateFolder().string(), c.state)
                << c.xdg.value_or("-") << " " << c.home.value_or("-");
        }
    }
}

TEST(UserDirs, WithoutAHomeTheTemporaryFolderServes) {
    EXPECT_EQ(OrTemporaryFolder("/x/Qivra28"), "/x/Qivra28");
    const std::filesystem::path fallback = OrTemporaryFolder({});
    EXPECT_TRUE(fallback.is_absolute());
    EXPECT_EQ(fallback.filename(), "Qivra28");
}

}  // namespace
}  // namespace qivra
