// The command tree as a whole: 'tessary help [COMMAND...]', the nearest name
// for a mistyped command or kind, and 'tessary completion bash', all read
// from the registered subcommands and options, so they never go stale.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "common.h"
#include "files.h"

namespace {

// Edit distance with adjacent transpositions ("nrom" is one step from "norm").
size_t distance(const std::string &a, const std::string &b) {
    // Cell d[i][j] is the cost of turning the first i letters of a into the first j letters of b.
    // The extra row and column stand for an empty prefix, so empty words need no special case: the
    // distance from "" to "abc" is 3.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); i++)
        for (size_t j = 1; j <= b.size(); j++) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The swap reads two rows and two columns back, hence the guards on i and j. For
            // "nrom" against "norm" at i = j = 3, "ro" against "or" costs d[1][1] + 1 = 1, where
            // two substitutions would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// CLI11 hides a subcommand whose group name is empty, so the filter keeps hidden ones out of both
// the suggestions and the completion script.
std::vector<CLI::App *> visible_subcommands(CLI::App *app) {
    std::vector<CLI::App *> out;
    for (CLI::App *sub : app->get_subcommands([](CLI::App *s) { return !s->get_group().empty(); }))
        out.push_back(sub);
    return out;
}

// Walks up from app and puts each name in front, stopping before the root, which has no parent.
// The result starts with a blank (" draw norm") and is empty for the root, so callers append it
// straight after "tessary".
std::string path_of(const CLI::App *app) {
    std::string path;
    for (const CLI::App *a = app; a && a->get_parent(); a = a->get_parent())
        path = " " + a->get_name() + path;
    return path;
}


// Other tools' names of the laws (numpy's, and R's where ours differ),
// suggested for a kind of 'draw' that is unknown.
const char *const law_aliases[][2] = {
    {"poisson", "pois"},       {"uniform", "unif"},
    {"random", "unif"},        {"binomial", "binom"},
    {"normal", "norm"},        {"standard_normal", "norm"},
    {"gaussian", "norm"},      {"exponential", "exp"},
    {"standard_exponential", "exp"}, {"lnorm", "lognormal"},
    {"log_normal", "lognormal"}, {"standard_gamma", "gamma"},
    {"chisquare", "chi2"},     {"chisq", "chi2"},
    {"standard_t", "t"},       {"standard_cauchy", "cauchy"},
    {"logistic", "logis"},     {"geometric", "geom"},
    {"negative_binomial", "nbinom"}, {"hypergeometric", "hyper"},
    {"multinomial", "multinom"}, {"multivariate_normal", "mvn"},
    {"integers", "long"},      {"permutation", "perm"},
    {"permuted", "perm"},      {"skewnorm", "skew-normal"},
    {"skew_normal", "skew-normal"}, {"snorm", "skew-normal"},
};

}  // namespace

// The strict comparison lets the first of equally near names win. A match counts only within 2
// steps, or a third of the word's length if that is more: 4 letters allow 2 steps, 12 letters
// allow 4. An empty result means there is nothing to suggest, also when names is empty.
std::string nearest_name(const std::string &word, const std::vector<std::string> &names) {
    std::string best;
    size_t best_d = SIZE_MAX;
    for (const std::string &n : names) {
        size_t d = distance(word, n);
        if (d < best_d) best_d = d, best = n;
    }
    return !best.empty() && best_d <= std::max<size_t>(2, word.size() / 3) ? best : std::string();
}

namespace {

// The known subcommand nearest to word: another tool's name of a law, or
// a near spelling.
std::string nearest_subcommand(CLI::App *cur, const std::string &word) {
    std::vector<std::string> names;
    for (CLI::App *s : visible_subcommands(cur)) names.push_back(s->get_name());
    // Aliases come before spelling, since "gaussian" is nowhere near "norm" in letters. Case is
    // ignored here, and a leading "r" as in R's function names is accepted: "rpois" gives "pois".
    // The alias is returned without a look at the registered kinds, so renaming a kind means
    // changing the table too.
    if (cur->get_name() == "draw") {
        std::string lower = word;
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto &alias : law_aliases)
            if (lower == alias[0] || lower == std::string("r") + alias[1]) return alias[1];
    }
    return nearest_name(word, names);
}

// The word is called a command at the top level and a kind below it, where the path is added as
// well: "unknown kind 'nrom' of 'tessary draw'". Both the command-line walk and 'tessary help' use
// this wording.
std::string unknown_subcommand(CLI::App &app, CLI::App *cur, const std::string &word) {
    const char *what = cur == &app ? "command" : "kind";
    std::string msg = std::string("unknown ") + what + " '" + word + "'";
    if (cur != &app) msg += " of 'tessary" + path_of(cur) + "'";
    std::string best = nearest_subcommand(cur, word);
    if (!best.empty()) return msg + ": did you mean '" + best + "'?";
    return msg + "; see 'tessary" + path_of(cur) + " --help'";
}

// A word that is an option rather than a value: a dash and a letter, or
// two dashes; "-5", "-1e3" and "-inf" are numbers, "-" standard output.
bool option_word(const std::string &w) {
    if (w.size() < 2 || w[0] != '-') return false;
    if (w[1] == '-') return true;
    char *end = nullptr;
    // strtod stops at the first character that is not part of a number. It reads "-1e3" to the
    // end, so that is a value, while "-5x" leaves "x" and "-s1" is not read at all, so both are
    // options.
    std::strtod(w.c_str(), &end);
    return *end != '\0';
}

// Expects the name with its dashes and without an attached value. A long name is compared after
// its two dashes, a short one by the single letter after its dash. Only the options of cur itself
// are searched, not those of its parents.
const CLI::Option *find_option(CLI::App *cur, const std::string &name) {
    for (const CLI::Option *o : cur->get_options()) {
        if (name.size() > 2 && name[1] == '-') {
            if (o->check_lname(name.substr(2))) return o;
        } else if (o->check_sname(name.substr(1, 1))) {
            return o;
        }
    }
    return nullptr;
}

}  // namespace

// Follows the words down the command tree, with cur as the level reached so far, and returns a
// message for the first one it can explain. An empty string means the walk found nothing to
// report, not that the values themselves are valid.
std::string diagnose_command_line(CLI::App &app, int argc, char **argv) {
    CLI::App *cur = &app;
    bool positional = false;  // a word that is not a subcommand was seen
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        // Words after "--" are plain values, so neither options nor subcommands can be mistyped
        // there.
        if (word == "--") break;
        // "-inf" and "-nan" are numbers to the tool, options to the parser.
        if (word.size() > 1 && word[0] == '-' && !option_word(word) &&
            word.find_first_of("iInN") != std::string::npos)
            return "'" + word + "' is taken for an option: write the values after '--' (tessary" + path_of(cur) +
                   " ... -- " + word + " ...)";
        if (option_word(word)) {
            const bool is_long = word[1] == '-';
            // Cuts off an attached value before the lookup: "--seed=1" becomes "--seed" and "-s1"
            // becomes "-s".
            const std::string name = is_long ? word.substr(0, word.find('=')) : word.substr(0, 2);
            const CLI::Option *o = find_option(cur, name);
            if (!o) {
                std::string msg = "unknown option '" + name + "'";
                if (cur != &app) msg += " of 'tessary" + path_of(cur) + "'";
                // The candidates carry their dashes because name does too. Otherwise the dashes
                // would count as edits and use up the small distance nearest_name allows.
                std::vector<std::string> names;
                for (const CLI::Option *k : cur->get_options()) {
                    for (const std::string &l : k->get_lnames()) names.push_back("--" + l);
                    for (const std::string &n : k->get_snames()) names.push_back("-" + n);
                }
                // One letter is near every other: long options only.
                std::string best = is_long ? nearest_name(name, names) : std::string();
                if (!best.empty()) return msg + ": did you mean '" + best + "'?";
                return msg + "; see 'tessary" + path_of(cur) + " --help'";
            }
            // Its value is the next word unless attached ("--seed=1", "-s1").
            const bool attached = is_long ? word.find('=') != std::string::npos : word.size() > 2;
            // Steps over the option's value, which could otherwise be taken for a mistyped
            // subcommand. A flag takes no value, so the word after it is still examined.
            if (o->get_type_size_max() > 0 && !attached) i++;
            continue;
        }
        CLI::App *sub = nullptr;
        if (!positional) {
            // get_subcommand throws for a name it does not know. Here that is an ordinary outcome,
            // as the word may be a positional value.
            try {
                sub = cur->get_subcommand(word);
            } catch (const CLI::OptionNotFound &) {
                sub = nullptr;
            }
        }
        if (sub) {
            cur = sub;
            continue;
        }
        // Where a subcommand is required, an unknown word must be a mistyped one. Elsewhere it is
        // a positional value, and from then on later words are no longer looked up as subcommands.
        if (!positional && cur->get_require_subcommand_min() > 0) return unknown_subcommand(app, cur, word);
        positional = true;
    }
    return "";
}

void register_help(CLI::App &app) {
    // Static because the option and the callback use it when the command line is parsed, after
    // this function has returned.
    static std::vector<std::string> words;
    auto *cmd = app.add_subcommand("help", "show the help of the tool or of one command: tessary help draw norm");
    cmd->add_option("COMMAND", words, "command and kind")->type_name("NAME");
    cmd->callback([&app]() {
        CLI::App *cur = &app;
        // Each word goes one level deeper; with no words cur stays at the root and the help of the
        // whole tool is printed.
        for (const std::string &w : words) {
            CLI::App *sub = nullptr;
            try {
                sub = cur->get_subcommand(w);
            } catch (const CLI::OptionNotFound &) {
                throw cli_error(unknown_subcommand(app, cur, w));
            }
            cur = sub;
        }
        std::string text = cur->get_formatter()->make_help(cur, "tessary" + path_of(cur), CLI::AppFormatMode::Normal);
        if (std::fputs(text.c_str(), stdout) < 0) write_stdout_failed();
    });
}

void register_completion(CLI::App &app) {
    static std::string shell;
    auto *cmd = app.add_subcommand("completion", "print a shell completion script: tessary completion bash");
    cmd->add_option("SHELL", shell, "bash")->required()->type_name("NAME");
    cmd->callback([&app]() {
        if (shell != "bash") throw cli_error("completion: only bash is supported, not '" + shell + "'");
        // One case per command path: its subcommands and its options; the
        // options that take a file complete file names (bash's default).
        std::string cases, file_opts;
        // An explicit stack visits the root and every visible subcommand below it. The visiting
        // order only changes the order of the cases, as each path has a case of its own.
        std::vector<CLI::App *> todo{&app};
        while (!todo.empty()) {
            CLI::App *a = todo.back();
            todo.pop_back();
            std::string subs, opts;
            for (CLI::App *s : visible_subcommands(a)) {
                subs += (subs.empty() ? "" : " ") + s->get_name();
                todo.push_back(s);
            }
            for (const CLI::Option *o : a->get_options()) {
                for (const std::string &l : o->get_lnames()) opts += (opts.empty() ? "--" : " --") + l;
                for (const std::string &s : o->get_snames()) opts += (opts.empty() ? "-" : " -") + s;
                // File options are recognised by the type name shown in the help, so a new option
                // that takes a file needs "FILE" in its type_name to complete file names.
                if (o->get_type_name().find("FILE") != std::string::npos) {
                    std::vector<std::string> names;
                    for (const std::string &l : o->get_lnames()) names.push_back("--" + l);
                    for (const std::string &n : o->get_snames()) names.push_back("-" + n);
                    // file_opts becomes a bash case pattern such as "--load|--save-state". Many
                    // commands share these options, so a name is added once; the bars around both
                    // sides make the search match whole names, not the start of a longer one.
                    for (const std::string &n : names)
                        if (("|" + file_opts + "|").find("|" + n + "|") == std::string::npos)
                            file_opts += (file_opts.empty() ? "" : "|") + n;
                }
            }
            // The key has the form the script builds while it walks the words: empty for the root,
            // then " draw", then " draw norm". Both sides must keep the leading blank or no case
            // would match.
            cases += "        \"" + path_of(a) + "\") subs=\"" + subs + "\"; opts=\"" + opts + "\";;\n";
        }
        std::string engines;
        for (const std::string &e : engine_names()) engines += (engines.empty() ? "" : " ") + e;
        // In the script, _tessary_level loads subs and opts for a path, and a typed word extends
        // the path only if it is in subs, so values are passed over. The option before the cursor
        // is examined first. File options return an empty reply, which lets "-o default" offer
        // file names; _tessary_words turns that default off for fixed word lists.
        std::string script =
            "# bash completion for tessary, generated by 'tessary completion bash'\n"
            "_tessary() {\n"
            "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} path=\"\" subs opts w i help=\"\"\n"
            "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
            "        w=${COMP_WORDS[i]}\n"
            "        [[ $w == -* ]] && continue\n"
            "        # 'tessary help COMMAND...' walks the commands as they do\n"
            "        if [[ -z $path && -z $help && $w == help ]]; then help=1; continue; fi\n"
            "        _tessary_level \"$path\"\n"
            "        [[ \" $subs \" == *\" $w \"* ]] && path=\"$path $w\"\n"
            "    done\n"
            "    case $prev in\n"
            "        " + file_opts + ") COMPREPLY=(); return;;\n"
            "        --engine|-e) _tessary_words \"" + engines + "\"; return;;\n"
            "        --format|-f) if [[ $path == \" bench\" ]]; then _tessary_words \"text csv\";\n"
            "                     else _tessary_words \"text csv binary\"; fi; return;;\n"
            "        --layout) _tessary_words \"N T\"; return;;\n"
            "    esac\n"
            "    _tessary_level \"$path\"\n"
            "    if [[ -n $help ]]; then _tessary_words \"$subs\"; return; fi\n"
            "    if [[ $path == \" completion\" ]]; then _tessary_words bash; return; fi\n"
            "    if [[ $cur == -* ]]; then\n"
            "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
            "    elif [[ -n $subs ]]; then\n"
            "        _tessary_words \"$subs\"\n"
            "    fi\n"
            "}\n"
            "# Only these words, never file names in their place.\n"
            "_tessary_words() {\n"
            "    COMPREPLY=($(compgen -W \"$1\" -- \"$cur\"))\n"
            "    compopt +o default 2>/dev/null || true\n"
            "}\n"
            "_tessary_level() {\n"
            "    subs=\"\"; opts=\"\"\n"
            "    case $1 in\n" +
            cases +
            "    esac\n"
            "}\n"
            "complete -o default -F _tessary tessary\n";
        if (std::fputs(script.c_str(), stdout) < 0) write_stdout_failed();
    });
}
