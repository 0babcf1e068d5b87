// The importer's definition-file steps: the drawing definition (.ddf), the material list
// definition (.mld) and the welding definition (.wdf) named in the legacy style file are read line
// by line into compact records through their keyword maps (DefinitionRecords: the working
// document's element of the kind stays empty until it is saved, so that a long file is never held
// as an element per line), and what was read is set on the style through the MAP elements of the
// keyword map file: each section names an object by its path, each DATA attribute a piece of
// data, and the MAPs which property takes it, after which conversions.
#include "import/clsImport.h"

#include "catalogue/Globals.h"
#include "import/DefinitionKeywordMap.h"
#include "import/DefinitionLineParser.h"
#include "import/DefinitionRecords.h"
#include "import/DrawingDefinitionDerivation.h"
#include "import/MaterialListDerivation.h"
#include "import/ValueActions.h"
#include "import/WeldListDerivation.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

#include <new>

namespace kestrium {

struct clsImport::DefinitionKind {
    const char* kind;     // "DDF", "MLD", "WDF": the working document's element and the MAP attribute
    const char* heading;  // the log's heading line
    const char* file;     // the FILE element's Name
};

namespace {

constexpr clsImport::DefinitionKind kDrawingDefinition{"DDF", " +++ Reading Drawing Definition File +++",
                                                       "DRAWING-DEFINITION"};
constexpr clsImport::DefinitionKind kMaterialListDefinition{
    "MLD", " +++ Reading Material List Definition File +++", "MATERIAL-LIST-DEFINITION"};
constexpr clsImport::DefinitionKind kWeldingDefinition{"WDF", " +++ Reading Welding Definition File +++",
                                                       "WELDING-DEFINITION"};

}  // namespace

bool clsImport::ReadDDF() {
    return readDefinitionFile(kDrawingDefinition, [](DefinitionRecords& ddf) { DrawingDefinitionDerivation::derive(ddf); });
}

bool clsImport::ReadMLD() {
    return readDefinitionFile(kMaterialListDefinition, [](DefinitionRecords& mld) { MaterialListDerivation::derive(mld); });
}

bool clsImport::ReadWDF() {
    return readDefinitionFile(kWeldingDefinition, [](DefinitionRecords& wdf) { WeldListDerivation::derive(wdf); });
}

bool clsImport::readDefinitionFile(const DefinitionKind& kind, const std::function<void(DefinitionRecords&)>& derive) {
    log("");
    log(kind.heading);
    DefinitionCounts& counts = definitionCounts_[kind.kind];
    counts = {};
    const std::string path = namedFile(kind.file, kind.kind);
    if (path.empty()) return true;
    try {
        const std::unique_ptr<TextFileReader> opened = openNamedFile(path);
        TextFileReader& reader = *opened;
        work_.root().appendChild(kind.kind);
        const auto records = std::make_shared<DefinitionRecords>();
        definitions_[kind.kind] = records;
        deferChildren(kind.kind, [records](const Printer& out) { records->print(out); });
        const DefinitionKeywordMap map = DefinitionKeywordMap::load(settings_, kind.kind);
        DefinitionLineParser parser(kind.kind, map, *records);
        for (int32_t number = 1; !reader.atEnd(); ++number) {
            const std::string line = reader.readLine();
            const std::string shown = text::trim(text::replaceAll(line, "\t", " "));
            try {
                // A title line before the first section is no setting: passed over with its line
                // number, not refused. A line of keywords there is refused (below).
                if (!parser.ParseDefinitionLine(line))
                    log(std::string("\tLine ") + std::to_string(number) + " of " + kind.kind +
                        " skipped : it stands before the first section [" + shown + "]");
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                refuse(std::string("*** Error reading ") + kind.kind + " [Line " + std::to_string(number) + " : " + shown + "]");
                ++counts.errors;
            }
        }
        counts.sections = parser.sections();
        counts.lines = parser.dataLines();
        sectionLines_[kind.kind] = parser.sectionLines();
        if (derive) derive(*records);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        log(std::string("Error reading ") + kind.kind + " :" + describeError(error));
        ++counts.errors;
        return false;
    }
}

// ---- applying the data ----

// Every DATA attribute asks for its MAPs: the kind's MAPs are gathered once and grouped by the
// attribute they map, keeping document order within each group.
const std::vector<xml::Element>& clsImport::mapsFor(const std::string& kind, const std::string& attribute) const {
    static const std::vector<xml::Element> kNone;
    auto indexed = mapIndex_.find(kind);
    if (indexed == mapIndex_.end()) {
        indexed = mapIndex_.emplace(kind, std::unordered_map<std::string, std::vector<xml::Element>>()).first;
        const xml::Element root = settings_.root();
        if (root)
            for (const xml::Element& map : root.selectNodes(kind + "/MAP"))
                if (map.hasAttribute(kind)) indexed->second[map.attributeText(kind)].push_back(map);
    }
    const auto found = indexed->second.find(attribute);
    return found == indexed->second.end() ? kNone : found->second;
}

bool clsImport::SetFileProperties(const std::string& kind) {
    DefinitionCounts& counts = definitionCounts_[kind];
    try {
        const auto found = definitions_.find(kind);
        if (found == definitions_.end()) return true;
        DefinitionRecords& records = *found->second;
        // Each line is applied through its DATA element, made for it alone.
        xml::Document scratch;
        scratch.loadXml("<" + kind + "/>");
        xml::Element holder = scratch.root();
        // The sections read from the file come first, in file order; the derived ones follow.
        const std::vector<int32_t>& lines = sectionLines_[kind];
        for (size_t position = 0; position < records.sectionCount(); ++position) {
            const DefinitionRecords::Section section = records.section(position);
            // A "+" MAP joins values within one section only.
            appendFlag_ = false;
            lastAppendTarget_.clear();
            if (section.hasAttribute("SKIPPED")) {
                const std::string where =
                    position < lines.size() ? " at line " + std::to_string(lines[position]) : std::string();
                refuse("\t*** Section " + section.localName() + where + " not applied : " + section.attributeText("SKIPPED"));
                ++counts.errors;
                continue;
            }
            bool collection = false;
            const ObjectRef target = GetObjectByPath(section.attributeText("MAPTO"), collection);
            if (!target) {
                refuseLogged();
                ++counts.errors;
                continue;
            }
            for (size_t line = 0; line < section.lineCount(); ++line) {
                xml::Element data = section.line(line).appendTo(holder);
                applyData(target, collection, data, kind);
                holder.removeChild(data);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        log("Error in SetFileProperties ( " + kind + " ) : " + describeError(error));
        ++counts.errors;
        return false;
    }
}

// A line of a section that names a collection sets the collection itself when a MAP of its
// values names the collection's class, and otherwise makes a member and adds it.
void clsImport::applyData(const ObjectRef& target, bool collection, const xml::Element& data, const std::string& kind) {
    if (!collection || DataTargetsCollection(data, target, kind)) {
        SetDataProperties(target, data, kind);
        return;
    }
    DefinitionCounts& counts = definitionCounts_[kind];
    const ObjectRef member = target->invoke("GetMemberObject").toObject();
    SetDataProperties(member, data, kind);
    if (AddMember(target, member)) {
        ++counts.members;
    } else {
        refuseLogged();
        ++counts.errors;
    }
}

bool clsImport::DataTargetsCollection(const xml::Element& data, const ObjectRef& collection, const std::string& kind) {
    const std::string className = text::upper(collection->TypeName());
    for (const auto& [name, value] : data.attributes()) {
        for (const xml::Element& map : mapsFor(kind, name)) {
            if (!map.hasAttribute("KS")) raiseRuntime(RuntimeError::InvalidUseOfNull, "a MAP element without KS");
            const std::string ks = map.attributeText("KS");
            const size_t stop = ks.find('.');
            if (text::upper(text::trim(stop == std::string::npos ? ks : ks.substr(0, stop))) == className) return true;
        }
    }
    return false;
}

void clsImport::SetDataProperties(const ObjectRef& target, const xml::Element& data, const std::string& kind) {
    DefinitionCounts& counts = definitionCounts_[kind];
    const std::string className = target->TypeName();
    log("\tObject = " + className + " : Data = " + data.xml());
    std::string ks;
    std::string value;
    try {
        for (const auto& [name, given] : data.attributes()) {
            for (const xml::Element& map : mapsFor(kind, name)) {
                value = given;
                if (!map.hasAttribute("KS")) {
                    ks.clear();
                    raiseRuntime(RuntimeError::InvalidUseOfNull, "a MAP element without KS");
                }
                ks = map.attributeText("KS");
                bool startsTarget = false;
                if (text::trim(ks).starts_with("+")) {
                    startsTarget = ks != lastAppendTarget_ || !appendFlag_;
                    if (startsTarget) lastAppendTarget_ = ks;
                    appendFlag_ = true;
                    ks = text::trim(ks).substr(1);
                } else {
                    appendFlag_ = false;
                }
                if (text::trim(value).empty()) continue;
                if (const size_t stop = ks.find('.'); stop != std::string::npos)
                    ks = text::upper(className) == text::upper(text::trim(ks.substr(0, stop))) ? ks.substr(stop + 1) : "";
                if (ks.empty()) continue;
                if (appendFlag_ && !startsTarget) {
                    // Appended values stand on lines of their own, CR LF between them however the
                    // property gives its earlier lines back.
                    std::string before = target->getProperty(ks).toString();
                    before = text::replaceAll(text::replaceAll(before, "\r\n", "\n"), "\r", "\n");
                    before = text::replaceAll(before, "\n", "\r\n");
                    if (!before.empty()) value = before + "\r\n" + value;
                }
                value = ValueActions::Apply(value, GetAttribute(map, "VALUEACTIONS", ""));
                const std::string failure =
                    SetObjectProperty(target, ks, Variant(LocaliseDecimal(className + "." + ks, Variant(value))));
                if (!failure.empty()) raiseComError(0, "clsImport", failure);
                log("\t\t" + ks + " set to " + value);
                ++counts.set;
            }
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        refuse("\t\t*** Error setting " + className + "." + ks + " to " + value + " ( " + describeError(error) + " )");
        ++counts.errors;
    }
}

}  // namespace kestrium
