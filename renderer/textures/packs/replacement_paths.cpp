// Resolving a pack's database against the files the pack holds: explicit
// paths, automatic names, and the defaults and filters behind Auto values.
#include <algorithm>
#include <array>
#include <cctype>

#include "prism/packs/file_system.h"
#include "prism/packs/replacement_database.h"

namespace Prism {
namespace {

// In order of preference.
constexpr std::array<std::string_view, 2> knownExtensions = {".dds", ".png"};

std::string lowerCase(std::string text) {
    // The cast to unsigned char matters for bytes above 127, as in UTF-8 names: passing a negative
    // value to tolower is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string forwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The extension of a file name cut at its first ":": from its last "." on;
// none for a name whose only "." is its first byte, or for "..".
std::string_view extensionOf(std::string_view fileName) {
    fileName = fileName.substr(0, fileName.find(':'));
    // "a.b.png" gives ".png", while a file named just ".png" gives nothing and is therefore not
    // taken as an image.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || fileName == "..") return {};
    return fileName.substr(dot);
}

// The text an automatic name carries, or "" when the file gives none.
std::string_view autoName(std::string_view fileName, ReplacementAutoPath autoPath) {
    switch (autoPath) {
        case ReplacementAutoPath::Prism:
            // Cut at the first dot, unlike the extension: "1a2b.old.png" carries the name "1a2b".
            return fileName.substr(0, fileName.find('.'));
        case ReplacementAutoPath::Rice: {
            // From the first "#" to the last "_": in "GAME#0123ABCD#0#2_all.png" they stand at 4
            // and 17, which leaves the 12 characters "0123ABCD#0#2".
            const size_t hash = fileName.find('#'), underscore = fileName.rfind('_');
            // With the "#" after the "_", the length computed below would wrap round to a huge
            // unsigned number.
            if (hash == std::string_view::npos || underscore == std::string_view::npos || hash > underscore) return {};
            return fileName.substr(hash + 1, underscore - hash - 1);
        }
    }
    return {};
}

template <typename Value, typename Filter, typename Member>
Value resolveThroughFilters(const std::string& relativePath, Value value, Value autoValue, Value defaultValue,
                            const std::vector<Filter>& filters, Member member) {
    // An explicit value ends the search; filters and default apply to Auto alone.
    if (value != autoValue) return value;
    Value result = defaultValue;
    for (const Filter& filter : filters) {
        if (matchWildcard(relativePath, filter.wildcard)) result = filter.*member;
    }
    return result;
}

} // namespace

bool matchWildcard(std::string_view text, std::string_view pattern) {
    size_t t = 0, p = 0;
    size_t starPattern = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            t++;
            p++;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Notes where the star stands and lets it match nothing at first. Only the latest star
            // is remembered, since a longer run for an earlier one could not help a match that
            // this one cannot complete.
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string_view::npos) {
            // On a mismatch the star takes one more character and matching restarts after it. For
            // "*.png" on "a.png", the star first tries nothing, fails on "a", then takes "a" and
            // matches the rest.
            t = ++starText;
            p = starPattern + 1;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') p++;
    // Text is used up here and trailing stars have been skipped; a leftover literal or "?" means
    // no match.
    return p == pattern.size();
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string& relativePath,
                                                           ReplacementOperation operation) const {
    return resolveThroughFilters(relativePath, operation, ReplacementOperation::Auto, configuration.defaultOperation,
                                 operationFilters, &ReplacementOperationFilter::operation);
}

ReplacementShift ReplacementDatabase::resolveShift(const std::string& relativePath, ReplacementShift shift) const {
    return resolveThroughFilters(relativePath, shift, ReplacementShift::Auto, configuration.defaultShift, shiftFilters,
                                 &ReplacementShiftFilter::shift);
}

void ReplacementDatabase::resolveOperations(ReplacementResolvedPathMap& resolvedPaths) const {
    for (auto& [hash, resolved] : resolvedPaths) {
        // Works from databaseOperation because the effective value no longer shows whether it came
        // from Auto. Fed back in, a former default would look explicit and stop following later
        // changes.
        resolved.operation = resolveOperation(resolved.relativePath, resolved.databaseOperation);
    }
}

void ReplacementDatabase::resolveShifts(ReplacementResolvedPathMap& resolvedPaths) const {
    for (auto& [hash, resolved] : resolvedPaths) {
        resolved.shift = resolveShift(resolved.relativePath, resolved.databaseShift);
    }
}

std::string ReplacementDatabase::removeKnownExtension(const std::string& path) {
    const std::string lower = lowerCase(path);
    for (std::string_view extension : knownExtensions) {
        // The lower-cased copy serves the comparison alone; the cut is made in the original, so
        // "Tex/A.PNG" becomes "Tex/A". One extension is removed at most: "a.png.dds" becomes
        // "a.png".
        if (lower.ends_with(extension)) return path.substr(0, path.size() - extension.size());
    }
    return path;
}

bool ReplacementDatabase::isExtensionKnown(const std::string& extension) {
    // Expects the dot and lower case; resolvePaths lowers the text before asking.
    return std::find(knownExtensions.begin(), knownExtensions.end(), extension) != knownExtensions.end();
}

// Adds a record for each entry that finds a file, in two passes: index the files by automatic
// name, then go through the entries. False means that the listing was incomplete; resolvedPaths
// and preload may be partly filled by then, and openSources clears both.
bool ReplacementDatabase::resolvePaths(const FileSystem& fileSystem, uint32_t databaseIndex,
                                       ReplacementResolvedPathMap& resolvedPaths, bool onlyFirstExtension,
                                       std::vector<uint64_t>* missing, std::unordered_set<std::string>* preload) const {
    // Every file with a known extension under its lower-cased automatic
    // name; a later file of the same name replaces an earlier one.
    std::unordered_map<std::string, std::string> autoNames;
    const auto end = fileSystem.end();
    for (auto it = fileSystem.begin(); !it->equals(*end); it->increment()) {
        const std::string& path = it->value();
        const size_t slash = path.find_last_of("/\\");
        const std::string_view fileName = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
        if (!isExtensionKnown(lowerCase(std::string(extensionOf(fileName))))) continue;
        const std::string_view name = autoName(fileName, configuration.autoPath);
        // An empty name would match every entry that has no name text.
        if (!name.empty()) autoNames[lowerCase(std::string(name))] = forwardSlashes(path);
    }

    for (const ReplacementTexture& texture : textures) {
        const uint64_t hash = stringToHash(texture.hashes.prism);
        std::string relativePath;
        if (!texture.path.empty()) {
            // The ".dds" file wins over a ".png" of the same name, whichever
            // extension the entry wrote.
            const std::string stem = removeKnownExtension(forwardSlashes(texture.path));
            bool found = false;
            for (std::string_view extension : knownExtensions) {
                const std::string candidate = stem + std::string(extension);
                const std::string canonical = fileSystem.canonicalPath(candidate);
                // Both tests must pass before an extension counts as found; otherwise the next one
                // is tried.
                if (canonical.empty() || !fileSystem.exists(candidate)) continue;
                found = true;
                // With onlyFirstExtension set, an entry that has just a ".png" gets no record, yet
                // it counts as found and is not reported as missing.
                if (!onlyFirstExtension || extension == knownExtensions.front()) relativePath = forwardSlashes(canonical);
                break;
            }
            // Only entries with an explicit path are reported; one that fails to match an
            // automatic name is passed over silently.
            if (!found && missing != nullptr) missing->push_back(hash);
        } else {
            const std::string* name = configuration.autoPath == ReplacementAutoPath::Rice    ? &texture.hashes.rice
                                      : configuration.autoPath == ReplacementAutoPath::Prism ? &texture.hashes.prism
                                                                                             : nullptr;
            // The keys are lower-cased but the entry's text is looked up as written.
            const auto found = name != nullptr ? autoNames.find(*name) : autoNames.end();
            if (found != autoNames.end()) relativePath = found->second;
        }
        // The first entry to resolve a hash keeps it, including one already in the map when the
        // call began.
        if (relativePath.empty() || resolvedPaths.contains(hash)) continue;

        ReplacementResolvedPath& resolved = resolvedPaths[hash];
        resolved.databaseIndex = databaseIndex;
        resolved.hash = hash;
        resolved.relativePath = relativePath;
        resolved.databaseOperation = texture.operation;
        resolved.operation = resolveOperation(relativePath, texture.operation);
        resolved.databaseShift = texture.shift;
        resolved.shift = resolveShift(relativePath, texture.shift);
        // Tests the effective operation, so a Preload that comes from a filter or the default
        // counts too. The set holds a file shared by several entries once, which gives it a single
        // request in readPacks.
        if (preload != nullptr && resolved.operation == ReplacementOperation::Preload) preload->insert(relativePath);
    }
    return !fileSystem.failed();
}

} // namespace Prism
