// A texture pack's database ("prism.json") comes with the pack: any text is
// read or refused without throwing; what is read resolves only to files the
// pack has, and what the writer accepts reads back to the same text.
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "prism/packs/file_system.h"
#include "prism/packs/replacement_database.h"

namespace {

using Files = std::set<std::string, std::less<>>;

class FixedPackIterator final : public Prism::FileSystemIteratorImplementation {
public:
    explicit FixedPackIterator(Files::const_iterator position) : position(position) {}
    const std::string& value() override { return *position; }
    void increment() override { ++position; }
    bool equals(const Prism::FileSystemIteratorImplementation& other) const override {
        return position == static_cast<const FixedPackIterator&>(other).position;
    }

private:
    Files::const_iterator position;
};

// A pack of a few files, held in memory; the seeds' textures name some.
class FixedPack final : public Prism::FileSystem {
public:
    std::shared_ptr<Prism::FileSystemIteratorImplementation> begin() const override {
        return std::make_shared<FixedPackIterator>(files.cbegin());
    }
    std::shared_ptr<Prism::FileSystemIteratorImplementation> end() const override {
        return std::make_shared<FixedPackIterator>(files.cend());
    }
    bool load(const std::string& path, uint8_t* buffer, size_t bufferSize) const override {
        if (!exists(path) || bufferSize == 0) return false;
        buffer[0] = 'x';
        return true;
    }
    uint64_t getSize(const std::string& path) const override { return exists(path) ? 1 : 0; }
    bool exists(const std::string& path) const override { return files.contains(path); }
    std::string canonicalPath(const std::string& path) const override { return exists(path) ? path : ""; }

private:
    const Files files = {"a/b.png", "a/b.dds", "G#n_x.png", "00000000000000ab.dds",
                                                      "ui/z.png", "c.PNG"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so a read past the end is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The reader that prints nothing: a refused input is the common case, and
    // a line for each would bury a failure's report.
    std::string error;
    const std::optional<Prism::ReplacementDatabase> db = Prism::readReplacementDatabase(text, error);
    // The mod list's look at the same bytes refuses exactly what the reader
    // refuses, and a refusal always has its reason.
    if (Prism::replacementDatabaseProblem(text).reason.empty() != db.has_value()) std::abort();
    if (!db) return 0;
    static const FixedPack pack;
    Prism::ReplacementResolvedPathMap paths;
    std::vector<uint64_t> missing;
    std::unordered_set<std::string> preload;
    if (!db->resolvePaths(pack, 0, paths, false, &missing, &preload)) std::abort();
    for (const auto& [hash, resolved] : paths) {
        if (!pack.exists(resolved.relativePath)) std::abort();
    }
    for (const std::string& path : preload) {
        if (!pack.exists(path)) std::abort();
    }
    std::ostringstream out;
    if (!db->writeJson(out)) return 0;
    const std::optional<Prism::ReplacementDatabase> reread = Prism::parseReplacementDatabase(out.str());
    std::ostringstream again;
    if (!reread || !reread->writeJson(again) || again.str() != out.str()) std::abort();
    return 0;
}
