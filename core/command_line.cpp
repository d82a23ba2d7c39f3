/*
 * Builds a CLI11 parser from a CommandLineSpec and turns argv into the options given, in order.
 * ParseCommandLine first filters the words: with passOthers it drops single-dash words meant for
 * another parser, and it splits an empty --name= into a name and an empty value. CLI11 then parses
 * the words. The first leftover word is reported before any error CLI11 threw, in GNU wording with
 * status 2. Help and version are answered only after the whole line parses cleanly. GnuHelp lays
 * out the help text.
 */
#include "core/command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "core/version.hpp"

namespace qivra {

namespace {

// These two are appended after the spec's own options, so they come last both in help and in the
// parser.
const CommandLineOption kHelp{"help", 'h', "", "display this help and exit"};
const CommandLineOption kVersion{"version", 0, "", "output version information and exit"};

std::vector<CommandLineOption> AllOptions(const CommandLineSpec& form) {
    std::vector<CommandLineOption> all = form.options;
    all.push_back(kHelp);
    all.push_back(kVersion);
    return all;
}

// An option expecting no items is a switch and is shown without =VALUE.
bool IsSwitch(const CLI::Option& option) { return option.get_items_expected_max() == 0; }

// The GNU layout users of these programs know from every other tool: one aligned line per
// option, "--name=VALUE", the help and version lines last.
class GnuHelp final : public CLI::FormatterBase {
public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        const std::vector<const CLI::Option*> options = app->get_options();
        std::vector<std::string> lefts;
        size_t width = 0;
        for (const CLI::Option* o : options) {
            const std::vector<std::string>& shorts = o->get_snames();
            // Options without a short name are indented six spaces, the width of "  -x, ", so the
            // long names line up.
            std::string left = shorts.empty() ? std::string(6, ' ') : "  -" + shorts.front() + ", ";
            left += "--" + o->get_lnames().front();
            if (!IsSwitch(*o)) left += "=" + o->get_type_name();
            // The widest left part fixes where the descriptions start, two spaces past it.
            width = std::max(width, left.size());
            lefts.push_back(std::move(left));
        }
        std::ostringstream text;
        text << "Usage: " << app->get_name() << " [OPTION]...\n";
        if (!app->get_description().empty()) text << app->get_description() << "\n";
        text << "\n";
        for (size_t i = 0; i < options.size(); ++i) {
            text << lefts[i] << std::string(width - lefts[i].size() + 2, ' ') << options[i]->get_description()
                 << "\n";
        }
        if (!app->get_footer().empty()) text << "\n" << app->get_footer() << "\n";
        return text.str();
    }
};

struct Parser {
    std::unique_ptr<CLI::App> app;
    std::vector<std::pair<CLI::Option*, CommandLineOption>> options;  // in the form's order

    // Matches "--name" or "-x" exactly, so words with "=value" attached never match.
    const CommandLineOption* Named(std::string_view word) const {
        for (const auto& [option, form] : options) {
            if (word == "--" + form.name || (form.shortName != 0 && word == std::string{'-', form.shortName}))
                return &form;
        }
        return nullptr;
    }
    // Lets passOthers keep words like -pVALUE for CLI11 when p is a short option that takes a
    // value.
    const CommandLineOption* ValueShort(char name) const {
        for (const auto& [option, form] : options) {
            if (form.shortName == name && !form.valueName.empty()) return &form;
        }
        return nullptr;
    }
};

Parser MakeParser(const CommandLineSpec& form) {
    Parser parser;
    parser.app = std::make_unique<CLI::App>(form.summary, form.program);
    CLI::App& app = *parser.app;
    // Help and version are plain switches here, so that a mistake anywhere on the line is told
    // before either is answered.
    app.set_help_flag();
    // allow_extras keeps unknown words in remaining() instead of throwing, so that the messages
    // below can be worded here.
    app.allow_extras();
    app.formatter(std::make_shared<GnuHelp>());
    if (form.passOthers) app.footer(form.othersNote);
    for (const CommandLineOption& o : AllOptions(form)) {
        const std::string names =
            (o.shortName != 0 ? std::string{'-', o.shortName, ','} : std::string()) + "--" + o.name;
        CLI::Option* option = nullptr;
        if (o.valueName.empty()) {
            // disable_flag_override turns --switch=value into an ArgumentMismatch, which is
            // reworded below as "doesn't allow an argument".
            option = app.add_flag(names)->disable_flag_override();
        } else {
            option = app.add_option(names)->type_name(o.valueName);
        }
        // TakeAll keeps every occurrence, so results() holds one value for each time the option
        // was given.
        option->description(o.help)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        parser.options.emplace_back(option, o);
    }
    return parser;
}

}  // namespace

bool CommandLine::Has(std::string_view name) const {
    return std::any_of(given.begin(), given.end(), [&](const auto& g) { return g.first == name; });
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
    // Searching from the end makes the last occurrence win: --x=1 --x=2 gives "2".
    for (auto it = given.rbegin(); it != given.rend(); ++it) {
        if (it->first == name) return it->second;
    }
    return std::nullopt;
}

std::string CommandLineHelp(const CommandLineSpec& form) { return MakeParser(form).app->help(); }

std::string CommandLineVersion(std::string_view program) {
    return std::string(program) + " (Qivra28) " + std::string(kProgramVersion) + "\n";
}

CommandLine ParseCommandLine(const CommandLineSpec& form, int argc, const char* const* argv,
                             std::ostream& out, std::ostream& err) {
    Parser parser = MakeParser(form);
    CommandLine line;
    const auto fail = [&](const std::string& message) {
        err << form.program << ": " << message << "\n"
            << "Try '" << form.program << " --help' for more information.\n";
        line.exitStatus = 2;
        return line;
    };

    std::vector<std::string> words;
    bool optionsEnded = false;
    // The loop also stops at the first null entry, not only at argc.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string word = argv[i];
        // The "--" itself is kept; after it every word passes through unchanged.
        if (!optionsEnded && word == "--") optionsEnded = true;
        // For the program's spec, "-platform" is dropped here because no short option takes a
        // value, while a two-character word like "-x" still goes to CLI11.
        if (!optionsEnded && form.passOthers && word.size() > 2 && word[0] == '-' && word[1] != '-' &&
            parser.ValueShort(word[1]) == nullptr) {
            continue;  // Qt's -platform, -reverse, ...: QApplication reads them from argv itself
        }
        // CLI11 reads an empty "--name=" as no value at all and would take the next word.
        if (!optionsEnded && word.starts_with("--") && word.ends_with('=')) {
            // "--port=" becomes "--port" followed by "", which gives a value option an empty
            // value; switches and unknown names stay as written.
            const CommandLineOption* named = parser.Named(word.substr(0, word.size() - 1));
            if (named != nullptr && !named->valueName.empty()) {
                words.push_back(word.substr(0, word.size() - 1));
                words.emplace_back();
                continue;
            }
        }
        words.push_back(word);
    }

    std::optional<std::string> thrown;
    try {
        // CLI11's vector overload reads its words from the back, so they are handed over reversed.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        parser.app->parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // Only the last word can lack its value: every option takes the next word whatever it is.
        const std::string what = e.what();
        // The text before this phrase is taken as the option's name, and the message is rebuilt in
        // GNU wording.
        const size_t override = what.find(" was given a disallowed flag override");
        const CommandLineOption* last = words.empty() ? nullptr : parser.Named(words.back());
        if (override != std::string::npos) {
            thrown = "option '--" + what.substr(0, override) + "' doesn't allow an argument";
        } else if (last != nullptr && !last->valueName.empty()) {
            thrown = "option '" + words.back() + "' requires an argument";
        } else {
            thrown = what;
        }
    } catch (const CLI::ParseError& e) {
        thrown = e.what();
    }

    // What CLI11 left over precedes anything it threw at: the first mistake as written is told.
    bool operands = false;
    // remaining() holds the words that allow_extras kept, and the first of them is reported even
    // when CLI11 also threw.
    for (const std::string& word : parser.app->remaining()) {
        if (!operands && word == "--") {
            operands = true;
            continue;
        }
        const bool option = !operands && word.size() > 1 && word[0] == '-';
        const bool longOption = option && word[1] == '-';
        // With passOthers, short options and operands belong to the other parser; only unknown
        // long options are refused.
        if (form.passOthers && !longOption) continue;
        // The part after '=' is cut off, so "--colour=red" is reported as "--colour".
        if (longOption) return fail("unrecognized option '" + word.substr(0, word.find('=')) + "'");
        if (option) return fail("invalid option -- '" + word.substr(1) + "'");
        return fail("unexpected argument '" + word + "'");
    }
    if (thrown) return fail(*thrown);

    std::map<const CLI::Option*, size_t> taken;
    // parse_order lists each occurrence in command-line order, so help or version is answered at
    // whichever of them comes first.
    for (const CLI::Option* option : parser.app->parse_order()) {
        const auto entry = std::find_if(parser.options.begin(), parser.options.end(),
                                        [&](const auto& o) { return o.first == option; });
        const CommandLineOption& o = entry->second;
        if (o.name == kHelp.name) {
            out << parser.app->help();
            line.exitStatus = 0;
            return line;
        }
        if (o.name == kVersion.name) {
            out << CommandLineVersion(form.program);
            line.exitStatus = 0;
            return line;
        }
        // taken counts the occurrences seen so far: for --x=a --x=b, the first takes results()[0]
        // and the second results()[1].
        const size_t at = taken[option]++;
        // Switches are recorded with an empty value.
        line.given.emplace_back(o.name, o.valueName.empty() ? std::string() : option->results().at(at));
    }
    return line;
}

CommandLineSpec ProgramCommandLineSpec() {
    CommandLineSpec form;
    form.program = "qivra28";
    form.summary = "Follows two 28 games, classifies every draw and judges plans and formulas.";
    form.options = {{"verbose", 0, "", "also write every log line to standard error"}};
    // Only --verbose is added; the help ends with othersNote, and unknown long options are still
    // refused.
    form.passOthers = true;
    form.othersNote = "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.";
    return form;
}

CommandLine ProgramCommandLine(int argc, const char* const* argv) {
    return ParseCommandLine(ProgramCommandLineSpec(), argc, argv, std::cout, std::cerr);
}

}  // namespace qivra
