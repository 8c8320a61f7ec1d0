// Keeps the README and docs/ true where a machine can tell: the environment
// variables the code reads and the ones the pages document are the same set;
// every program the pages name is a target of the build, in the folder its
// path says; every command-line flag a table gives a program is one its
// sources compare arguments with (and every flag the program's own parser
// knows is in the README); the benchmarks, scripts, links and the launcher
// picture the pages name exist; the README stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace docs_truth_test {

namespace fs = std::filesystem;

const fs::path root{FENNIK_SOURCE_DIR};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folders of the source tree that hold no code of ours.
bool skipped_folder(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 || path == root / "tests" / "docs";
}

std::vector<fs::path> files_under(const fs::path& folder, const std::set<std::string>& extensions) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && skipped_folder(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && extensions.contains(it->path().extension().string())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

const std::set<std::string> code_extensions{".cpp", ".h", ".hpp", ".inc", ".cc"};

std::vector<fs::path> source_folders() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory() && !skipped_folder(entry.path()) && entry.path().filename() != "docs") {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The text with `//` comments cut off (a quoted name in a comment is no read).
std::string without_line_comments(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        bool in_string = false;
        size_t cut = line.size();
        for (size_t i = 0; i + 1 < line.size(); i++) {
            if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) in_string = !in_string;
            if (!in_string && line[i] == '/' && line[i + 1] == '/') {
                cut = i;
                break;
            }
        }
        out += line.substr(0, cut);
        out += '\n';
    }
    return out;
}

std::vector<std::string> all_matches(const std::string& text, const std::regex& pattern, int group = 1) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[group].str());
    }
    return found;
}

// The pages: the README and every page of docs/.
struct Page {
    fs::path path;
    std::string text;
};

std::vector<Page> pages() {
    std::vector<Page> result{{root / "README.md", read_file(root / "README.md")}};
    for (const fs::path& page : files_under(root / "docs", {".md"})) result.push_back({page, read_file(page)});
    return result;
}

// Every `…` span of a page's text (code blocks' lines count as spans too).
std::vector<std::string> code_spans(const std::string& text) {
    std::vector<std::string> spans = all_matches(text, std::regex("`([^`\n]+)`"));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos) {
            spans.push_back(line.substr(line.find_first_not_of(' ')));
        }
    }
    return spans;
}

std::string first_word(const std::string& span) { return span.substr(0, span.find(' ')); }

std::string from_root(const fs::path& path) { return fs::relative(path, root).string(); }

// Executable targets by name, with the folder of the CMakeLists.txt that
// makes each.
std::map<std::string, fs::path> executable_targets() {
    std::map<std::string, fs::path> targets;
    const std::regex maker(R"((add_executable|fennik_test|fennik_bench|fennik_fuzz_target)\(\s*([A-Za-z0-9_.-]+))");
    std::vector<fs::path> lists{root / "CMakeLists.txt"};
    for (const fs::path& folder : source_folders()) {
        for (const fs::path& file : files_under(folder, {".txt"})) {
            if (file.filename() == "CMakeLists.txt") lists.push_back(file);
        }
    }
    for (const fs::path& list : lists) {
        const std::string text = read_file(list);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), maker); it != std::sregex_iterator(); ++it) {
            std::string name = (*it)[2].str();
            if (name.find('$') != std::string::npos) continue;
            if ((*it)[1].str() == "fennik_fuzz_target") name = "fuzz_" + name;
            targets.emplace(name, list.parent_path());
        }
    }
    return targets;
}

// Names the build and its scripts read: CMake options and cache entries,
// and the environment as ctest's files and the scripts read it. The pages
// document them beside the program's environment, but no code reads them.
std::set<std::string> cmake_variables() {
    std::set<std::string> names;
    const std::regex option(R"(option\(((?:FENNIK|PRISM)_[A-Z0-9_]+))");
    const std::regex cached(R"(set\(((?:FENNIK|PRISM)_[A-Z0-9_]+)[^)]*CACHE)");
    const std::regex environment(R"(ENV\{((?:FENNIK|PRISM)_[A-Z0-9_]+)\})");
    std::vector<fs::path> files = files_under(root / "cmake", {".cmake"});
    files.push_back(root / "CMakeLists.txt");
    for (const fs::path& file : files) {
        const std::string text = read_file(file);
        for (const std::regex* pattern : {&option, &cached, &environment}) {
            for (const std::string& name : all_matches(text, *pattern)) names.insert(name);
        }
    }
    const std::regex shell_variable(R"(\$\{?((?:FENNIK|PRISM)_[A-Z0-9_]+))");
    const std::regex python_variable(R"re(environ(?:\.get\(|\[)"((?:FENNIK|PRISM)_[A-Z0-9_]+))re");
    for (const fs::path& file : files_under(root / "scripts", {".sh", ".py"})) {
        const std::string text = read_file(file);
        for (const std::regex* pattern : {&shell_variable, &python_variable}) {
            for (const std::string& name : all_matches(text, *pattern)) names.insert(name);
        }
    }
    return names;
}

// Every quoted word of the text that starts with `prefix` and goes on in
// capitals, digits, '-' or '_' up to its closing quote. A plain scan: the
// tree is large and regular expressions are slow under the sanitizers.
std::vector<std::string> quoted_words(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    const std::string opening = "\"" + prefix;
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
                                     text[end] == '-')) {
            end++;
        }
        if (end < text.size() && text[end] == '"' && end > at + opening.size()) {
            found.push_back(text.substr(at + 1, end - at - 1));
        }
    }
    return found;
}

// Quoted variable names in the code, each with the first file it is in.
const std::map<std::string, std::string>& variables_in_code() {
    static const std::map<std::string, std::string> names = [] {
        std::map<std::string, std::string> found;
        for (const fs::path& folder : source_folders()) {
            for (const fs::path& file : files_under(folder, code_extensions)) {
                const std::string raw = read_file(file);
                if (raw.find("\"FENNIK_") == std::string::npos && raw.find("\"PRISM_") == std::string::npos) continue;
                const std::string text = without_line_comments(raw);
                for (const char* prefix : {"FENNIK_", "PRISM_"}) {
                    for (const std::string& name : quoted_words(text, prefix)) found.emplace(name, from_root(file));
                }
            }
        }
        return found;
    }();
    return names;
}

std::map<std::string, std::string> variables_in_pages() {
    std::map<std::string, std::string> names;
    const std::regex leading("^((?:FENNIK|PRISM)_[A-Z0-9_]+)");
    for (const Page& page : pages()) {
        for (const std::string& span : code_spans(page.text)) {
            std::smatch match;
            if (std::regex_search(span, match, leading)) names.emplace(match[1].str(), from_root(page.path));
        }
    }
    return names;
}

TEST(DocsTruth, EveryVariableTheCodeReadsIsDocumented) {
    const auto code = variables_in_code();
    const auto documented = variables_in_pages();
    ASSERT_GT(code.size(), 20u) << "the scan found almost no variables: is FENNIK_SOURCE_DIR the source tree?";
    for (const auto& [name, file] : code) {
        EXPECT_TRUE(documented.contains(name)) << name << " (read in " << file
                                               << ") is in no page: add it to docs/testing.md";
    }
}

TEST(DocsTruth, EveryDocumentedVariableIsRead) {
    const auto code = variables_in_code();
    const auto build = cmake_variables();
    for (const auto& [name, page] : variables_in_pages()) {
        EXPECT_TRUE(code.contains(name) || build.contains(name))
            << name << " (documented in " << page << ") is read by no code and is no CMake option";
    }
}

// Outside programs the pages may name; everything else program-shaped must be built.
const std::set<std::string> outside_programs{"xvfb-run", "xdg-open", "apt-get", "clang-14", "clang++-14",
                                             "mesa-vulkan-drivers", "xdg-utils"};

TEST(DocsTruth, EveryProgramThePagesNameIsBuilt) {
    const auto targets = executable_targets();
    ASSERT_TRUE(targets.contains("fennik"));
    const std::regex program_shaped(R"(^[a-z][a-z0-9]*(-[a-z0-9+]+)+$)");
    const std::regex build_path(R"(^(build|build-asan|build-tsan|build-fuzz)/(.+)/([A-Za-z0-9_.-]+)$)");
    size_t checked = 0;
    for (const Page& page : pages()) {
        for (const std::string& span : code_spans(page.text)) {
            const std::string word = first_word(span);
            const std::string where = from_root(page.path) + ": `" + span + "`";
            std::smatch match;
            if (word.rfind("./scripts/", 0) == 0 || word.rfind("scripts/", 0) == 0 || word.rfind(".ci/", 0) == 0) {
                EXPECT_TRUE(fs::is_regular_file(root / word)) << where << ": no such script";
                checked++;
            } else if (word.find('<') == std::string::npos && std::regex_match(word, match, build_path) &&
                       match[3].str().find('.') == std::string::npos) {
                // A program's path in a build folder: made by the CMakeLists of
                // the source folder the path mirrors.
                const auto target = targets.find(match[3].str());
                ASSERT_NE(target, targets.end()) << where << ": no target makes " << match[3].str();
                EXPECT_EQ(target->second, root / match[2].str()) << where << ": made in another folder";
                checked++;
            } else if (word == "fennik" || (std::regex_match(word, program_shaped) && !outside_programs.contains(word))) {
                EXPECT_TRUE(targets.contains(word)) << where << ": no target makes " << word;
                checked++;
            }
        }
    }
    EXPECT_GT(checked, 10u);
}

// Table rows that give a program's flags: rows whose first cell names the
// program, and rows of a table whose header names it ("| `fennik` option |").
std::map<std::string, std::set<std::string>> documented_flags() {
    const auto targets = executable_targets();
    std::map<std::string, std::set<std::string>> flags;
    const std::regex flag(R"((--[a-z][a-z0-9-]*))");
    for (const Page& page : pages()) {
        std::istringstream lines(page.text);
        std::string table_program;
        bool in_table = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("|", 0) != 0) {
                in_table = false;
                table_program.clear();
                continue;
            }
            const size_t cell_end = line.find('|', 1);
            const std::string first_cell = line.substr(1, cell_end == std::string::npos ? std::string::npos : cell_end - 1);
            std::string named;
            const std::vector<std::string> spans = code_spans(first_cell);
            if (!spans.empty() && targets.contains(first_word(spans.front()))) named = first_word(spans.front());
            if (!in_table) {
                in_table = true;
                table_program = named;
                continue;
            }
            const std::string program = !named.empty() ? named : table_program;
            if (program.empty()) continue;
            for (const std::string& span : code_spans(line)) {
                for (const std::string& name : all_matches(span, flag)) flags[program].insert(name);
            }
        }
    }
    return flags;
}

// The flags compared with in the sources of the folder that makes a program.
std::set<std::string> flags_in_sources(const fs::path& folder) {
    std::set<std::string> found;
    for (const fs::path& file : files_under(folder, code_extensions)) {
        const std::string raw = read_file(file);
        if (raw.find("\"--") == std::string::npos) continue;
        for (const std::string& name : quoted_words(without_line_comments(raw), "--")) found.insert(name);
    }
    return found;
}

TEST(DocsTruth, EveryDocumentedFlagIsParsed) {
    const auto targets = executable_targets();
    const auto flags = documented_flags();
    ASSERT_TRUE(flags.contains("fennik"));
    ASSERT_TRUE(flags.at("fennik").contains("--rom"));
    for (const auto& [program, names] : flags) {
        const std::set<std::string> parsed = flags_in_sources(targets.at(program));
        for (const std::string& name : names) {
            EXPECT_TRUE(parsed.contains(name)) << program << " " << name << " is documented, but no source under "
                                               << from_root(targets.at(program)) << " compares an argument with it";
        }
    }
}

TEST(DocsTruth, EveryFlagTheProgramParsesIsInTheReadme) {
    const std::string parser = read_file(root / "host" / "src" / "command_line.cpp");
    const std::vector<std::string> parsed = all_matches(parser, std::regex(R"re(argument == "(--[a-z-]+)")re"));
    ASSERT_GE(parsed.size(), 4u);
    const auto flags = documented_flags();
    for (const std::string& name : parsed) {
        EXPECT_TRUE(flags.at("fennik").contains(name)) << name << " is parsed but not in the README's option table";
    }
}

// A player reads the README in a few minutes: what the program is, the two
// commands, the first start, what they will see and do, files, keys, mods
// and packs in brief, troubleshooting and what it does not do. The rest
// (the exact behaviour under signals and failing helpers among it) goes to
// docs/.
TEST(DocsTruth, TheReadmeFitsAFirstReading) {
    const std::string readme = read_file(root / "README.md");
    const auto lines = std::count(readme.begin(), readme.end(), '\n');
    EXPECT_LE(lines, 250) << "README.md has " << lines << " lines: move detail to docs/ and link it";
}

TEST(DocsTruth, BenchmarksScriptsLinksAndPictureExist) {
    std::string bench_sources;
    for (const fs::path& file : files_under(root / "bench", code_extensions)) bench_sources += read_file(file);
    const std::regex benchmark(R"((BM_[A-Za-z0-9_]+))");
    const std::regex link(R"(\]\(([^)#:]+)\))");
    for (const Page& page : pages()) {
        for (const std::string& name : all_matches(page.text, benchmark)) {
            EXPECT_NE(bench_sources.find(name), std::string::npos) << from_root(page.path) << ": no benchmark " << name;
        }
        for (const std::string& target : all_matches(page.text, link)) {
            EXPECT_TRUE(fs::exists(page.path.parent_path() / target)) << from_root(page.path) << ": broken link " << target;
        }
    }
    const fs::path picture = root / "docs" / "launcher.png";
    ASSERT_TRUE(fs::is_regular_file(picture));
    EXPECT_EQ(read_file(picture).substr(1, 3), "PNG");
    EXPECT_LT(fs::file_size(picture), 200u * 1024) << "keep the picture small";
}

} // namespace docs_truth_test
