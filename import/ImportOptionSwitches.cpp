// The importer's option-switch step: the 140 switches of the legacy style read into the working
// document, every catalogued setting decoded from its digits and set by name, the two derived
// settings (a custom drawing size, the weld types), and a check of the work: the switches the
// style now gives are compared with the imported ones, switch by switch, in the log.
#include "import/clsImport.h"

#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/Check.h"
#include "kestrium/Controls.h"
#include "kestrium/Drawing.h"
#include "kestrium/Style.h"
#include "kestrium/platform/ComError.h"
#include "platform/Database.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrium {
namespace {

// The switch the format's additional enclosures fill themselves.
constexpr int kImportEnclosureSwitch = 73;

// A catalogue setting held in an option switch, with the columns the import decodes it by, as the
// catalogue gives them.
struct SwitchRow {
    Variant name;
    Variant optionSwitch;
    Variant position;
    Variant mapping;
    Variant validValues;
    Variant factor;
};

// The catalogue's settings held in option switches, by switch and position. Every import walks
// them all; the catalogue is asked once, since finding the few hundred among all its rows costs a
// walk over the whole table. The rows are kept for as long as the Validation rows they were read
// beside stand; while those have not been read, the catalogue is asked each time (the import does
// not read a whole table only to key its list).
const std::vector<SwitchRow>& switchRows() {
    struct Cache {
        std::weak_ptr<db::Recordset> source;
        std::vector<SwitchRow> rows;
    };
    thread_local Cache cache;
    Apartment& state = apartment();
    const std::shared_ptr<db::Recordset> validation =
        state.loaded(CatalogueTable::Validation) ? state.table(CatalogueTable::Validation) : nullptr;
    if (validation && cache.source.lock() == validation) return cache.rows;
    cache = Cache{};
    auto view = state.connection().execute("Select * from Validation Where OptionSwitch > 0 ");
    view->setSort("OptionSwitch,Position");
    for (; !view->isEOF(); view->MoveNext())
        cache.rows.push_back({view->field("AttributeName"), view->field("OptionSwitch"), view->field("Position"),
                              view->field("ValueMapping"), view->field("ValidValues"), view->field("Factor")});
    cache.source = validation;
    return cache.rows;
}

bool isNumber(const std::string& part) {
    if (part.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(part.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// A switch is a 32-bit number: a value beyond it in a legacy file ends the reading with the
// runtime's overflow error instead of wrapping into another value.
int32_t wholeNumber(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) raiseRuntime(RuntimeError::Overflow, text::formatDouble(value));
    return static_cast<int32_t>(rounded);
}

// The digit count of a position text: its first and last characters as digits.
int digitAt(const std::string& position, bool last) {
    if (position.empty()) return 0;
    const char c = last ? position.back() : position.front();
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0;
}

SwitchArray switchesOf(const xml::Element& os) {
    SwitchArray switches = makeSwitchArray();
    for (int n = 1; n <= kLastSwitch; ++n)
        switches[static_cast<size_t>(n)] = wholeNumber(text::valueOf(clsImport::GetAttribute(os, "OS" + std::to_string(n), "-1")));
    return switches;
}

}  // namespace

int clsImport::ReadOptionSwitchLines(const LineSource& lines, SwitchArray& switches) {
    int stored = 0;
    for (std::string line; lines(line);) {
        if (stored > kLastSwitch) break;
        if (line.empty()) continue;
        bool haveNumber = false;
        int32_t number = 0;
        for (const auto& part : text::split(line, " ")) {
            if (part == "!") break;
            if (!isNumber(part)) continue;
            const int32_t value = wholeNumber(std::strtod(part.c_str(), nullptr));
            if (!haveNumber) {
                number = value;
                haveNumber = true;
            } else if (number >= 1 && number <= kLastSwitch) {
                switches[static_cast<size_t>(number)] = value;
                ++stored;
            }
        }
    }
    return stored;
}

bool clsImport::ReadOS() {
    log("");
    log(" +++ Reading Option Switches +++");
    std::string switchFile = styleFileKind_ == 1 ? currentStyleFile_ : std::string();
    if (styleFileKind_ != 1) {
        xml::Element file = fileElement("OPTION-SWITCHES-LONG");
        if (!file) file = fileElement("OPTION-SWITCHES-SHORT");
        if (file) switchFile = file.attributeText("Path");
    }
    const auto invalid = [this](const std::string& file) {
        return readerFailed(file + " does not contain any option switch information. The Style is invalid");
    };
    if (switchFile.empty()) return invalid(styleFile_);
    // A file in which no line sets a switch is not a legacy style (a few words, a file of another
    // kind): every setting would be decoded from 0 and the style lose what it has.
    SwitchArray switches = makeSwitchArray();
    if (ReadOptionSwitchLines(linesOf(switchFile), switches) == 0)
        return invalid(styleFileKind_ == 1 ? styleFile_ : switchFile);
    xml::Element os = work_.root().appendChild("OS");
    for (int n = 1; n <= kLastSwitch; ++n) os.setAttribute("OS" + std::to_string(n), Variant(switches[static_cast<size_t>(n)]));
    return true;
}

int32_t clsImport::GetSwitchDigits(const std::string& value, int first, int last) {
    std::string digits = value;
    if (static_cast<int>(digits.size()) < last) digits = std::string(static_cast<size_t>(last) - digits.size(), '0') + digits;
    if (last >= first && first >= 1)
        digits = digits.substr(digits.size() - static_cast<size_t>(last), static_cast<size_t>(last - first + 1));
    return isNumber(text::trim(digits)) ? wholeNumber(std::strtod(digits.c_str(), nullptr)) : 0;
}

xml::Element clsImport::FindWhen(int32_t digits, const xml::Element& lookup) {
    for (const auto& when : lookup.children("WHEN")) {
        if (when.hasAttribute("VALUE")) {
            if (when.attributeText("VALUE") == std::to_string(digits)) return when;
            continue;
        }
        if (!when.hasAttribute("MINVALUE") && !when.hasAttribute("MAXVALUE")) continue;
        const double low = when.hasAttribute("MINVALUE") ? text::valueOf(when.attributeText("MINVALUE")) : 0;
        const double high = when.hasAttribute("MAXVALUE") ? text::valueOf(when.attributeText("MAXVALUE")) : 999999999;
        if (digits >= low && digits <= high) return when;
    }
    return lookup.child("OTHERWISE");
}

// Positions are compared whole: "1,10" serves positions 1 and 10, never 0 or 11.
int32_t clsImport::ReverseLookup(int32_t switchNumber, const std::string& position, int32_t digits,
                                 const std::string& attributeId) const {
    int32_t result = digits;
    const xml::Element lookups = settings_.root().child("SWITCH-REVERSE-LOOKUP");
    if (!lookups) return result;
    for (const auto& lookup : lookups.children("LOOKUP")) {
        if (lookup.attributeText("OS") != std::to_string(switchNumber)) continue;
        bool applies = false;
        for (const auto& listed : text::split(lookup.attributeText("POS"), ","))
            applies = applies || text::trim(listed) == text::trim(position);
        if (!applies) continue;
        result = digits;
        const xml::Element chosen = FindWhen(digits, lookup);
        if (!chosen) continue;
        for (const auto& use : chosen.children("USE")) {
            if (use.attributeText("FOR") != attributeId) continue;
            const std::string value = GetAttribute(use, "VALUE", "*");
            result = value == "*" ? digits : wholeNumber(text::valueOf(value));
            break;
        }
    }
    return result;
}

bool clsImport::SetOSProperties() {
    const xml::Element os = work_.root().child("OS");
    std::string attributeId;
    std::string valueText;
    int set = 0, failed = 0;
    try {
        for (const SwitchRow& row : switchRows()) {
            attributeId = textOrEmpty(row.name);
            valueText.clear();
            const int32_t switchNumber = row.optionSwitch.toLong();
            const std::string position = textOrEmpty(row.position);
            const std::string raw = GetAttribute(os, "OS" + std::to_string(switchNumber), "-1");
            const int32_t digits = GetSwitchDigits(raw, digitAt(position, false), digitAt(position, true));
            bool isCollection = false;
            const ObjectRef object = GetObjectByPath(ObjectWalker::ObjectPathOf(attributeId), isCollection);
            const int32_t code = ReverseLookup(switchNumber, position, digits, attributeId);
            const std::string mapping = textOrEmpty(row.mapping);
            const std::string validValues = textOrEmpty(row.validValues);
            Variant value;
            if (!mapping.empty() || !validValues.empty()) {
                value = text::icontains(validValues, "FONTLIST")
                            ? Variant(fontHandler()->FontDescription(static_cast<int16_t>(code)))
                            : Variant(OptionSwitch::DecodeValue(code, mapping, validValues));
                valueText = value.toString();
            } else {
                const double factor = row.factor.isNull() ? 1.0 : row.factor.toDouble();
                if (factor == 0) raiseComError(11, kRuntimeSource, "Division by zero: the Factor of " + attributeId + " is 0");
                value = Variant(code / factor);
                valueText = text::formatDouble(code / factor, Globals::DecimalSeparator());
            }
            const std::string error = SetObjectProperty(object, ObjectWalker::PropertyNameOf(attributeId), value);
            if (error.empty()) {
                ++set;
                log("\t[OS " + std::to_string(switchNumber) + (position == "0" ? "" : " pos " + position) + " = " +
                    std::to_string(digits) + " ] " + attributeId + " set to " + valueText);
            } else {
                ++failed;
                refuse("\t*** Error in SetOSProperties setting " + attributeId + " to " + valueText + "( " + error + " )");
            }
        }
    } catch (const ComError& error) {
        log("\t*** Error in SetOSProperties setting " + attributeId + " to " + valueText + "( " + error.description() + " )");
        return false;
    }
    progress("Option switches: " + std::to_string(set) + " settings set, " + std::to_string(failed) + " failed");
    // The settings are set; what the two checks after them cannot do costs only their own lines.
    const SwitchArray imported = switchesOf(os);
    if (!postProcessSwitches(imported)) refuseLogged();
    if (!compareSwitches(imported)) refuseLogged();
    return true;
}

bool clsImport::postProcessSwitches(const SwitchArray& imported) {
    log("");
    log("\t==== Post Processing Option Switch related values ====");
    try {
        keepExportableTemplate();
        const ObjectRef frame = ObjectWalker::objectAt(targetStyle_, "DrawingFrame").object;
        const auto number = [&](const char* name) {
            return frame->hasMember(name) ? frame->getProperty(name).toDouble() : 0.0;
        };
        const double height = number("CustomHeight");
        const double width = number("CustomWidth");
        if (height > 0 || width > 0) {
            ObjectWalker::objectAt(targetStyle_, "Drawing.Controls").object->setProperty("DrawingSize", Variant("Custom"));
            log("\tDrawingFrame.CustomHeight = " + text::formatDouble(height) +
                " and DrawingFrame.CustomWidth = " + text::formatDouble(width));
            log("\tDrawing.Controls.DrawingSize reset to Custom");
        }
        const xml::Element os = work_.root().child("OS");
        const std::string os53 = GetAttribute(os, "OS53", "");
        const std::string os54 = GetAttribute(os, "OS54", "");
        const int32_t weld53pos1 = GetSwitchDigits(os53, 1, 1);
        const int32_t weld53pos4 = GetSwitchDigits(os53, 4, 4);
        const int32_t weld54pos1 = GetSwitchDigits(os54, 1, 1);
        std::vector<std::string> list;
        // Through the catalogue's index: a filter over every row would cost each import the
        // catalogue's size.
        try {
            list = text::split(textOrEmpty(validationRow("Drawing.Welds.WeldTypes").field("ValidValues")), "\\");
        } catch (const ComError& error) {
            if (catalogueUnreadable(error)) throw;
            // A catalogue without the weld types' list leaves the style's weld types as they are
            // (unless switch 54 clears them); the log below gives the switch digits and the value
            // the style keeps.
        }
        // Switch 54 alone cannot tell erection from offshore welds (both are 2): the welds write
        // 1 into the thousands digit of switch 53 for offshore ones, so that digit decides.
        size_t item = 0;
        bool clear = false;
        switch (weld54pos1) {
        case 1: clear = true; break;
        case 3: item = 1; break;
        case 4: item = 4; break;
        case 2: item = weld53pos4 == 1 ? 3 : 2; break;
        default: item = 0; break;
        }
        const ObjectRef welds = ObjectWalker::objectAt(targetStyle_, "Drawing.Welds").object;
        if (!list.empty() || clear) {
            if (!clear && item >= list.size()) raiseRuntime(RuntimeError::SubscriptOutOfRange, "weld type list item " + std::to_string(item));
            if (welds->hasMember("WeldTypes")) welds->setProperty("WeldTypes", Variant(clear ? std::string() : list[item]));
        }
        log("\t[OS 53 pos 1 = " + std::to_string(weld53pos1) + " ]");
        log("\t[OS 53 pos 4 = " + std::to_string(weld53pos4) + " ]");
        log("\t[OS 54 pos 1 = " + std::to_string(weld54pos1) + " ]");
        log("\tDrawing.Welds.WeldTypes = " + (welds->hasMember("WeldTypes") ? welds->getProperty("WeldTypes").toString() : std::string()));
        setWeldFlags(*welds, weld53pos1, weld53pos4, weld54pos1);
        setAdditionalEnclosures(imported[static_cast<size_t>(kImportEnclosureSwitch)]);
        return true;
    } catch (const ComError& error) {
        log("\t*** Error in SetOSProperties post processing ( " + error.description() + " )");
        return false;
    }
}

// The switches' template format may differ from the template the file list names (a DWG frame
// while switch 71 says DXF), or the import may have brought no template at all (none named, a
// named one missing or not taken). Following the switches would leave the frame without a
// template, which fails the next export. The named template is kept instead, the drawing and
// template formats following it; without one, the style keeps the template, template format and
// output format it had before the import. The log says why. A drawing that needs no template
// keeps none.
void clsImport::keepExportableTemplate() {
    const ObjectRef frame = ObjectWalker::objectAt(targetStyle_, "DrawingFrame").object;
    const ObjectRef controls = ObjectWalker::objectAt(targetStyle_, "Drawing.Controls").object;
    const auto exists = [&](const std::string& file) {
        return !file.empty() && targetStyle_->FileThere(fs::nativeSeparators(targetStyle_->MacroSubstitution(file)));
    };
    const auto templateMissing = [&](const std::string& format, const std::string& file) {
        std::string outputFormat;
        std::string extension;
        globalCheck()->OutputFormatForTemplateFormat(format, outputFormat, extension);
        return !extension.empty() && !exists(file);
    };
    const std::string wanted = frame->getProperty("TemplateFormat").toString();
    if (!templateMissing(wanted, frame->getProperty("TemplateFile").toString())) return;
    const auto formats = [&] {
        return frame->getProperty("TemplateFormat").toString() + " and Drawing.Controls.OutputFormat to " +
               controls->getProperty("OutputFormat").toString();
    };
    if (exists(importedTemplate_)) {
        frame->setProperty("TemplateFile", Variant(importedTemplate_));
        log("\tDrawingFrame.TemplateFile ( " + importedTemplate_ + " ) kept : the option switches ask for the template format " +
            wanted + ", and no such template lies beside it");
        log("\tDrawingFrame.TemplateFormat reset to " + formats());
        return;
    }
    const TemplateState& before = templateBefore_;
    if (templateMissing(before.format, before.file)) {
        log("\t*** DrawingFrame.TemplateFormat is " + wanted +
            ", and the style has no such template : its export needs one to be set");
        return;
    }
    frame->setProperty("TemplateFormat", Variant(before.format));
    if (!before.file.empty()) frame->setProperty("TemplateFile", Variant(before.file));
    targetStyle_->Drawing()->Controls()->SetOutputFormat(before.outputFormat);
    log("\tDrawingFrame.TemplateFile ( " + before.file + " ) kept as it was : the option switches ask for the template format " +
        wanted + ", and the import brought no such template");
    log("\tDrawingFrame.TemplateFormat reset to " + formats());
}

// The welds write switch 54 as 1 only while welds are hidden; hidden welds with their numbers
// shown also clear digit 1 of switch 53 and put 2 into its digit 4. Shown welds without numbers
// leave both switches as they were and read back as numbered ones, which the export writes alike.
void clsImport::setWeldFlags(Dispatch& welds, int32_t weld53pos1, int32_t weld53pos4, int32_t weld54pos1) {
    const bool shown = weld54pos1 != 1;
    const bool numbered = shown || (weld53pos1 == 0 && weld53pos4 == 2);
    for (const auto& [name, value] : {std::pair{"ShowWelds", shown}, std::pair{"ShowWeldNumbers", numbered}}) {
        if (!welds.hasMember(name)) continue;
        welds.setProperty(name, Variant(value));
        log(std::string("\tDrawing.Welds.") + name + " = " + (value ? "True" : "False"));
    }
}

// The format fills switch 73 itself: the part-number spaces in digits 1-2 with a round (1) or
// diamond (2) shape in digit 5 for the first kind of additional enclosure, in digits 3-4 for the
// second, and the weld enclosure's spaces in digits 6-7. Digits that are all 0 say nothing.
void clsImport::setAdditionalEnclosures(int32_t value) {
    const std::string digits = std::to_string(value);
    const int32_t first = GetSwitchDigits(digits, 1, 2), second = GetSwitchDigits(digits, 3, 4);
    const int32_t shape = GetSwitchDigits(digits, 5, 5), welds = GetSwitchDigits(digits, 6, 7);
    if (value <= 0 || (first == 0 && second == 0 && shape == 0 && welds == 0)) return;
    const ObjectRef format = ObjectWalker::objectAt(targetStyle_, "Drawing.Format").object;
    const auto set = [&](const char* name, const Variant& v) {
        if (!format->hasMember(name)) return;
        format->setProperty(name, v);
        log(std::string("\tDrawing.Format.") + name + " = " + v.toString());
    };
    if (first != 0 || shape != 0) {
        set("PartNoVisible", Variant(true));
        set("AdditionalEnclosureStyle", Variant(std::string("TYPE1") + (shape == 2 ? " DIAMOND" : shape == 1 ? " ROUND" : "")));
        set("PartNoSpaces", Variant(static_cast<int16_t>(first)));
    } else if (second != 0) {
        set("PartNoVisible", Variant(true));
        set("AdditionalEnclosureStyle", Variant(std::string("TYPE2")));
        set("PartNoSpaces", Variant(static_cast<int16_t>(second)));
    }
    if (welds != 0) {
        set("AdditionalWeldEnclosure", Variant(true));
        set("AdditionalWeldEnclSpaces", Variant(static_cast<int16_t>(welds)));
    }
}

// The style's switches are computed again and compared. The option file is not written here: the
// style writes it once its file holds the imported settings (Style::WriteStyle), and only where an
// export would write it (not for a style that is never exported, nor into a folder that cannot be
// written), so that an import that fails or is not saved leaves the style folder as it was.
bool clsImport::compareSwitches(const SwitchArray& imported) {
    try {
        const SwitchArray exported = targetStyle_->OptionSwitches();
        log("");
        log("\t==== Option Switch comparison ====");
        const bool writable = !text::iequals(text::trim(targetStyle_->ExportBehaviour()), "NEVER EXPORT") &&
                              targetStyle_->CanExport();
        if (writable) {
            targetStyle_->writeOptionSwitchesOnSave();
            log("\t(Style settings are imported then exported to new options file)");
        } else {
            log("\t(Style settings are imported and compared; no options file written for this style)");
        }
        log("");
        bool same = true;
        for (int n = 1; n <= kLastSwitch; ++n) {
            const auto in = imported[static_cast<size_t>(n)];
            const auto out = exported[static_cast<size_t>(n)];
            if (in == out) continue;
            same = false;
            log("\t[OS " + std::to_string(n) + "] : In = " + std::to_string(in) + " Out = " + std::to_string(out));
        }
        if (same) log("\tAll Option Switch values match");
        return true;
    } catch (const ComError& error) {
        log("\t*** Error in SetOSProperties post processing ( " + error.description() + " )");
        return false;
    }
}

}  // namespace kestrium
