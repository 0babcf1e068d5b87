#include "kestrium/Definitions.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/platform/Text.h"

#include <functional>

namespace kestrium {
namespace {

constexpr const char* kDefinitionsPath = "Drawing.Definitions";

// The clauses a section's lines carry after their start.
struct Clauses {
    bool bore = false;
    bool thickness = false;
    bool layer = false;
    bool scale = false;
    bool colour = false;
    bool category = false;
};

// One section of the block: its header, which definitions it takes, whether its lines are in
// ascending lower bore (with a units line), how a line starts and which clauses follow.
struct Section {
    const char* header;
    std::function<bool(const std::string& cls, const std::string& kind)> takes;
    bool byBore;
    std::function<std::string(const Definition&)> start;
    Clauses clauses;
};

// The key a dotted definition's line starts with, each exactly 21 characters.
std::string dottedKey(const Definition& definition) {
    const std::string cls = text::upper(definition.AppliesTo());
    if (cls == "CONTINUATION") return "PIPELINE-CONTINUATION";
    if (cls == "SPECIAL-STATUS") return "SPECIAL-STATUS       ";
    if (cls == "SPLIT-POINTS") return "DRAWING-SPLIT-POINTS ";
    raiseMessage(22082, "Definitions");
}

const std::vector<Section>& sections() {
    static const std::vector<Section> list = {
        {"PIPELINE-ATTRIBUTES",
         [](const std::string& cls, const std::string& kind) {
             return text::left(cls, 8) == "PIPELINE" && kind == "VARIABLEBORE";
         },
         true, nullptr, {.bore = true, .thickness = true, .layer = true, .colour = true, .category = true}},
        {"PIPELINE-ATTRIBUTES-SPECIAL",
         [](const std::string& cls, const std::string& kind) {
             return text::left(cls, 7) == "SPECIAL" && kind == "VARIABLEBORE";
         },
         true, nullptr, {.bore = true, .thickness = true, .layer = true, .colour = true, .category = true}},
        {"PIPELINE-ATTRIBUTES-DOTTED", [](const std::string&, const std::string& kind) { return kind == "DOTTED"; },
         false, dottedKey, {.thickness = true, .layer = true, .colour = true, .category = true}},
        {"FITTINGS-GENERAL", [](const std::string& cls, const std::string&) { return cls == "GENERAL FITTINGS"; },
         true, nullptr,
         {.bore = true, .thickness = true, .layer = true, .scale = true, .colour = true, .category = true}},
        {"FITTINGS-SPECIAL", [](const std::string&, const std::string& kind) { return kind == "FITTING"; }, false,
         [](const Definition& d) { return text::upper(d.AppliesTo()); },
         {.thickness = true, .layer = true, .scale = true, .colour = true, .category = true}},
        {"FITTINGS-UNDIMENSIONED-BRANCHES",
         [](const std::string& cls, const std::string&) { return cls == "UNDIMENSIONED-BRANCHES"; }, true, nullptr,
         {.bore = true, .thickness = true, .layer = true, .scale = true, .colour = true, .category = true}},
        {"MISC-ITEMS", [](const std::string&, const std::string& kind) { return kind == "MISC"; }, false,
         [](const Definition& d) { return d.AppliesTo(); }, {.thickness = true, .layer = true, .colour = true}},
    };
    return list;
}

// A number that the catalogue may scale (its factor under the definition's attribute ID), with
// two decimals and a full stop.
std::string factored(float value, const char* property) {
    const Variant result =
        Globals::ApplyFactor(Variant(value), std::string(kDefinitionsPath) + ".Definition." + property, 2);
    if (result.isString()) return result.toString();
    if (result.type() == Variant::Type::Single) return text::formatSingle(result.toSingle(), ".");
    return text::formatDouble(result.toDouble(), ".");
}

// The item word the generator groups fittings by: the first of these that the class names.
std::string itemWord(const std::string& appliesTo) {
    const std::string cls = text::upper(appliesTo);
    for (const char* word : {"BENDS", "ELBOWS", "FITTINGS", "TEES", "CROSSES"})
        if (cls.find(word) != std::string::npos) return std::string("  ") + word;
    return {};
}

std::string formatDefinitionLine(const Definition& d, std::string line, const Clauses& clauses) {
    if (clauses.bore) {
        line = "N.S.RANGE " + factored(d.LowerBore(), "LowerBore");
        line += d.UpperBore() == 0 ? " *" : " " + factored(d.UpperBore(), "UpperBore");
    }
    if (clauses.thickness && !(d.ThicknessActual() == 0 && d.ThicknessLogical() == 0))
        line += " THICKNESS " + text::formatSingle(d.ThicknessLogical(), ".") + " " +
                factored(d.ThicknessActual(), "ThicknessActual");
    if (clauses.layer && d.Layer() != 0) line += " LAYER " + text::formatInteger(d.Layer());
    if (clauses.scale && d.DScale() != 0) line += " SCALE " + text::formatSingle(d.DScale(), ".");
    if (clauses.colour && d.Colour() != 0) line += " COLOUR " + text::formatInteger(d.Colour());
    const std::string category = text::upper(d.Category());
    if (clauses.category && category != "ALL" && !category.empty()) line += "  " + d.Category();
    return line + itemWord(d.AppliesTo());
}

// Ascending lower bore; equal bores keep the order they were met in.
void insertByLowerBore(std::vector<const Definition*>& work, const Definition* member) {
    auto place = work.begin();
    while (place != work.end() && !((*place)->LowerBore() > member->LowerBore())) ++place;
    work.insert(place, member);
}

}  // namespace

Definitions::Definitions()
    : SettingsCollection(kDefinitionsPath, CollectionPolicy{.className = "Definitions", .removeMarksChanged = true}) {
    list_.setCopier([this](const std::shared_ptr<Definition>& d) {
        Add(d->DScale(), d->Layer(), d->ThicknessActual(), d->ThicknessLogical(), d->UpperBore(), d->LowerBore(),
            d->AppliesTo(), d->Colour(), d->Category());
    });
}

const ClassInfo& Definitions::classInfo() const {
    static const SettingsClass info = SettingsClass::build<Definitions>(
        "Definitions", [](auto& c) {
            // Each definition read is listed through Add, which checks its class and derives its
            // kind again; a bad one costs only itself.
            c.collection(&Definitions::list_,
                         {.element = "DEFINITION", .members = MemberReading::Whole, .listedAsAdded = true},
                         &Definitions::Add, {7});
        });
    return info;
}

std::shared_ptr<Definition> Definitions::Add(float nDScale, int16_t nLayer, float nThicknessActual,
                                             float nThicknessLogical, float nUpperBore, float nLowerBore,
                                             const std::string& nAppliesTo, int16_t nColour,
                                             const std::string& nCategory) {
    std::optional<std::string> kind = Definition::listedKind(nAppliesTo);
    if (!kind) raiseMessage(22081, TypeName());
    if (nAppliesTo == "SPECIAL-STATUS") kind = nLowerBore == 0 && nUpperBore == 0 ? "Dotted" : "VariableBore";

    auto definition = list_.GetMemberObject();
    definition->setAll(*kind, nDScale, nLayer, nLowerBore, nThicknessActual, nThicknessLogical, nUpperBore, nAppliesTo,
                       nColour, nCategory);
    return list_.append(definition);
}

// ---- Drawing definition file ----

void Definitions::ExportDDF(ExportLines& lines, const std::string& units) const {
    // Each section's definitions are gathered first, so a list the file cannot hold is refused
    // before any line of it is stored.
    std::vector<std::pair<const Section*, std::vector<const Definition*>>> used;
    int64_t definitions = 0;
    int64_t otherLines = 2;  // ISOMETRIC-DEFINITION and the empty line after it
    for (const Section& section : sections()) {
        const bool pipelines = &section == &sections().front();
        std::vector<const Definition*> work;
        for (const auto& entry : list_) {
            const Definition& d = *entry.value;
            if (!section.takes(text::upper(d.AppliesTo()), text::upper(d.DefinitionType()))) continue;
            if (section.byBore)
                insertByLowerBore(work, &d);
            else
                work.push_back(&d);
        }
        if (work.empty()) continue;
        // Every section but the pipelines' is set off by an empty line.
        otherLines += (pipelines ? 0 : 1) + 1 + (section.byBore ? 1 : 0);
        definitions += static_cast<int64_t>(work.size());
        used.emplace_back(&section, std::move(work));
    }
    lines.requireRoom({.members = definitions, .what = "definitions", .before = otherLines});

    lines.storeThenAdvance("ISOMETRIC-DEFINITION");
    lines.advance();
    for (const auto& [section, work] : used) {
        if (section != &sections().front()) lines.advance();
        lines.storeThenAdvance(section->header);
        if (section->byBore) lines.storeThenAdvance("N.S. " + units);
        for (const Definition* d : work)
            lines.storeThenAdvance(formatDefinitionLine(*d, section->start ? section->start(*d) : "", section->clauses));
    }
}

}  // namespace kestrium
