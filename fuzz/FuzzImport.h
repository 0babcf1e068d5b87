// The set-up that the importer's fuzz targets share: a whole installation in a temporary folder
// (a catalogue of a few switched settings on the shipped schema, the shipped keyword map, one
// isometric directory with the project "Plant" and its style "Std"), started once per process.
// Each input is written as a legacy file in a folder of its own and imported into the style,
// which is read afresh from its unchanged file before every import, so no input sees what an
// earlier one left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class Kestrium;
class Style;

class FuzzImport {
public:
    static FuzzImport& instance();
    ~FuzzImport();
    FuzzImport(const FuzzImport&) = delete;
    FuzzImport& operator=(const FuzzImport&) = delete;

    // Imports a legacy style into the style, read afresh; any result is fine, a fault is not.
    // The input holds the style file and the files it names: the style file first, then each
    // further file after a line "=== name" (a single-level name that the folder can take; others
    // are dropped). When the input itself begins with such a line whose extension is one of
    // `extensions`, that names the style file; otherwise it is "Fuzz." and the first extension.
    void import(std::string_view input, const std::vector<std::string>& extensions);
    // Merges the input as a style fragment into the style read afresh, as the host's merge and
    // as the template merge that nobody asked for.
    void merge(std::string_view input);

private:
    FuzzImport();
    std::shared_ptr<Style> freshStyle();
    // An empty legacy folder for the next input.
    void clearLegacy() const;

    std::string root_;
    std::string legacy_;
    std::shared_ptr<Kestrium> model_;
    std::shared_ptr<Style> style_;
};

// The input as text.
inline std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kestrium
