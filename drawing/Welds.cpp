/*
 * Holds the weld numbering options of a style and turns them into three outputs: option switches,
 * the welding definition file and, through the enclosure list, a block of the drawing definition
 * file. Six weld categories (fabrication, erection and offshore, each for pipe and for supports)
 * repeat the same fields, and addCategory treats them alike. Each category's enclosure has a
 * companion, the LS field, which follows the enclosure whenever that changes but can also be set
 * apart. The settings table ties the parts together, since the switch code picks its settings by
 * the names listed there.
 */
#include "kestrium/Welds.h"

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/platform/Text.h"

namespace kestrium {
namespace {

constexpr const char* kWeldsPath = "Drawing.Welds";

// The enclosure styles that have a size the generator reads.
bool isRound(const std::string& enclosure) {
    // Spaces at the ends and letter case are ignored, so " Double Circle " counts as round. The
    // single space inside "DOUBLE CIRCLE" must be there.
    const std::string style = text::upper(text::trim(enclosure));
    return style == "CIRCLE" || style == "DOUBLE CIRCLE" || style == "ELLIPSE";
}

// The line of one prefix or first number: the keyword padded to its width, then the value.
std::string keywordLine(const char* keyword, size_t width, const std::string& value) {
    return text::padRight(keyword, width) + value;
}

}  // namespace

// The enclosure list is made here, so a new object can export it at once; an empty list writes
// nothing.
Welds::Welds() : SettingsObject(kWeldsPath), enclosures_(std::make_shared<kestrium::WeldEnclosures>()) {}

// The rows in the interface order, each with its place in the element's write and read orders;
// the enclosure list stands between the weld-type identifiers and the first numbers.
const ClassInfo& Welds::classInfo() const {
    // The table is built on the first call and then shared by all Welds objects, so its accessors
    // take the object as a parameter and must not capture one.
    static const SettingsClass info = SettingsClass::build<Welds>("Welds", [](auto& c) {
        // Makes the row of an enclosure whose setter must also update the companion. A plain field
        // row would store the enclosure alone and leave the companion behind.
        auto enclosure = [&c](const char* name, std::string Welds::*field, std::string Welds::*companion,
                              RowOptions options) {
            // The accessors outlive this builder call, so they capture the name and the member
            // pointers by value; the reference to c is used only while the table is built.
            c.setting(
                name, [field](const Welds& self) { return self.*field; },
                [name, field, companion](Welds& self, const std::string& value) {
                    self.setEnclosure(name, self.*field, self.*companion, value);
                },
                options);
        };
        // The write places run from 1 to 51 without a gap or a duplicate. The rows that name a
        // read place fill 13 to 44 in both orders; the rest hold 1 to 12 and 45 to 51. A new row
        // needs a free place in each order, or the rows after it must be renumbered.
        c.setting("ShowWelds", &Welds::showWelds_, {.write = 37, .read = 43});
        c.setting("ShowWeldNumbers", &Welds::showWeldNumbers_, {.write = 38, .read = 44});
        c.setting("GeneralPrefix", &Welds::generalPrefix_, {.write = 45});
        c.setting("ShowFabWeldNos", &Welds::showFabWeldNos_, {.write = 22, .read = 28});
        c.setting("ShowFabWeldPrefix", &Welds::showFabWeldPrefix_, {.write = 23, .read = 29});
        c.setting("FabPrefix", &Welds::fabPrefix_, {.write = 46});
        enclosure("FabWeldEnclosure", &Welds::fabWeldEnclosure_, &Welds::fabWeldEnclosureLS_, {.write = 25, .read = 31});
        // The six enclosure sizes move furthest between the orders: they are written at 39 to 44,
        // behind the weld options, but read at 13 to 18, ahead of the pipe categories' flags.
        c.setting("FabWeldEnclSize", &Welds::fabWeldEnclSize_, {.write = 39, .read = 16});
        c.setting("ShowErectWeldNos", &Welds::showErectWeldNos_, {.write = 17, .read = 23});
        c.setting("ShowErectWeldPrefix", &Welds::showErectWeldPrefix_, {.write = 18, .read = 24});
        c.setting("ErectPrefix", &Welds::erectPrefix_, {.write = 47});
        enclosure("ErectWeldEnclosure", &Welds::erectWeldEnclosure_, &Welds::erectWeldEnclosureLS_,
                  {.write = 20, .read = 26});
        c.setting("ErectWeldEnclSize", &Welds::erectWeldEnclSize_, {.write = 40, .read = 17});
        c.setting("ShowOffshoreWeldNos", &Welds::showOffshoreWeldNos_, {.write = 14, .read = 20});
        c.setting("ShowOffshoreWeldPrefix", &Welds::showOffshoreWeldPrefix_, {.write = 13, .read = 19});
        c.setting("OffShorePrefix", &Welds::offShorePrefix_, {.write = 48});
        enclosure("OffshoreWeldEnclosure", &Welds::offshoreWeldEnclosure_, &Welds::offshoreWeldEnclosureLS_,
                  {.write = 16, .read = 22});
        c.setting("OffshoreWeldEnclSize", &Welds::offshoreWeldEnclSize_, {.write = 41, .read = 18});
        c.setting("ShowFabSupportWeldNos", &Welds::showFabSupportWeldNos_, {.write = 9});
        c.setting("ShowFabSupportWeldPrefix", &Welds::showFabSupportWeldPrefix_, {.write = 10});
        c.setting("FabSupportPrefix", &Welds::fabSupportPrefix_, {.write = 49});
        enclosure("FabSupportWeldEnclosure", &Welds::fabSupportWeldEnclosure_, &Welds::fabSupportWeldEnclosureLS_,
                  {.write = 12});
        c.setting("FabSuppWeldEnclSize", &Welds::fabSuppWeldEnclSize_, {.write = 42, .read = 13});
        c.setting("ShowErectSupportWeldNos", &Welds::showErectSupportWeldNos_, {.write = 5});
        c.setting("ShowErectSupportWeldPrefix", &Welds::showErectSupportWeldPrefix_, {.write = 6});
        c.setting("ErectSupportPrefix", &Welds::erectSupportPrefix_, {.write = 50});
        enclosure("ErectSupportWeldEnclosure", &Welds::erectSupportWeldEnclosure_,
                  &Welds::erectSupportWeldEnclosureLS_, {.write = 8});
        c.setting("ErectSuppWeldEnclSize", &Welds::erectSuppWeldEnclSize_, {.write = 43, .read = 14});
        c.setting("ShowOffshoreSupportWeldNos", &Welds::showOffshoreSupportWeldNos_, {.write = 2});
        c.setting("ShowOffshoreSupportWeldPrefix", &Welds::showOffshoreSupportWeldPrefix_, {.write = 1});
        c.setting("OffShoreSupportPrefix", &Welds::offShoreSupportPrefix_, {.write = 51});
        enclosure("OffshoreSupportWeldEnclosure", &Welds::offshoreSupportWeldEnclosure_,
                  &Welds::offshoreSupportWeldEnclosureLS_, {.write = 4});
        c.setting("OffshoreSuppWeldEnclSize", &Welds::offshoreSuppWeldEnclSize_, {.write = 44, .read = 15});
        c.setting("SpoolMatchesPipe", &Welds::spoolMatchesPipe_, {.write = 30, .read = 36});
        c.setting("SupportWeldNumbers", &Welds::supportWeldNumbers_, {.write = 28, .read = 34});
        c.setting("SupportWeldSeq", &Welds::supportWeldSeq_, {.write = 27, .read = 33});
        c.setting("SupportWeldTypeNos", &Welds::supportWeldTypeNos_, {.write = 26, .read = 32});
        c.setting("TypeSequenceNumbers", &Welds::typeSequenceNumbers_, {.write = 29, .read = 35});
        c.setting("WeldNumberSequence", &Welds::weldNumberSequence_, {.write = 31, .read = 37});
        c.setting("WeldNumberSize", &Welds::weldNumberSize_, {.write = 32, .read = 40});
        c.setting("WeldNumberLength", &Welds::weldNumberLength_, {.write = 33, .read = 39});
        c.setting("WeldNumberType", &Welds::weldNumberType_, {.write = 34, .read = 38});
        c.setting("WeldTypes", &Welds::weldTypes_, {.write = 35, .read = 41});
        c.setting("WeldTypeIdentifiers", &Welds::weldTypeIdentifiers_, {.write = 36, .read = 42});
        // A WELDS element without the enclosure element leaves no enclosures, as a new style has none.
        c.child("WeldEnclosures", &Welds::enclosures_,
                {.element = "WELD-ATTRIBUTE-ENCLOSURES", .position = 1, .whenMissing = WhenMissing::ReadNone});
        c.setting("GeneralWeldStartNo", &Welds::generalWeldStartNo_, {.write = 21, .read = 27});
        c.setting("FabWeldStartNo", &Welds::fabWeldStartNo_, {.write = 24, .read = 30});
        c.setting("ErectWeldStartNo", &Welds::erectWeldStartNo_, {.write = 19, .read = 25});
        c.setting("OffShoreWeldStartNo", &Welds::offShoreWeldStartNo_, {.write = 15, .read = 21});
        c.setting("FabSupportWeldStartNo", &Welds::fabSupportWeldStartNo_, {.write = 11});
        c.setting("ErectSupportWeldStartNo", &Welds::erectSupportWeldStartNo_, {.write = 7});
        c.setting("OffShoreSupportWeldStartNo", &Welds::offShoreSupportWeldStartNo_, {.write = 3});
        // The companions are no attributes of the element, so a saved style doesn't carry them
        // there. They still need rows, because addCategory offers each one to the switches by its
        // setting name. These rows store straight into the field, which lets a companion differ
        // from its enclosure.
        c.setting("FabWeldEnclosureLS", &Welds::fabWeldEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.setting("ErectWeldEnclosureLS", &Welds::erectWeldEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.setting("OffshoreWeldEnclosureLS", &Welds::offshoreWeldEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.setting("FabSupportWeldEnclosureLS", &Welds::fabSupportWeldEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.setting("ErectSupportWeldEnclosureLS", &Welds::erectSupportWeldEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.setting("OffshoreSupportWeldEnclosureLS", &Welds::offshoreSupportWeldEnclosureLS_, {.inElement = InElement::NoAttribute, .internal = true});
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Contained);
    });
    return info;
}

// The companion follows only a stored change: setting the value the enclosure already holds keeps
// a companion that the importer set apart.
void Welds::setEnclosure(const char* name, std::string& enclosure, std::string& companion, const std::string& value) {
    // Validation comes before the comparison and both assignments, so a value it raises on leaves
    // enclosure and companion as they were.
    validate(name, Variant(value));
    // With enclosure "Circle" and companion "Ellipse", setting "Circle" again changes nothing,
    // while setting "Square" makes both "Square". An unchanged value also doesn't mark the style
    // as changed.
    if (!differs(enclosure, value)) return;
    enclosure = value;
    companion = value;
    markChanged();
}

// ---- Option switches ----

// Switch 54 and the thousands digit of switch 53 together tell the generator which weld types it
// numbers; the importer reads WeldTypes back from the same two values. Switch 53 is held in 32
// bits like every switch, so a value above 32767 that an earlier contributor placed there passes.
void Welds::AddOptionSwitches(SwitchArray& switches) const {
    // The value is taken before any digit is set, because it is put back further down when weld
    // numbers are off.
    const int32_t entry53 = switches.at(53);
    // Hidden welds take precedence: switch 54 becomes 1 and the weld types, number size, type and
    // length are not offered at all. With welds shown but their numbers off, neither branch runs
    // and switch 54 keeps the value it came with.
    if (!showWelds_) {
        OptionSwitch::SetDigits(switches, 0, 53, 1, 0);
        OptionSwitch::SetDigits(switches, 2, 53, 4, 0);
        switches[54] = 1;
    } else if (showWeldNumbers_) {
        // These four are offered before the types are examined, so the digit set below for a
        // limited type has the last word on the thousands of switch 53.
        addSwitches<"WeldTypes", "WeldNumberSize", "WeldNumberType", "WeldNumberLength">(*this, switches);
        // Types are compared in upper case but not trimmed. A text that matches none of the five
        // leaves switch 54 as it was.
        const std::string types = text::upper(weldTypes_);
        if (types == "ALL") {
            switches[54] = 0;
        } else if (types == "FABRICATION ONLY") {
            OptionSwitch::SetDigits(switches, 2, 53, 4, 0);
            switches[54] = 3;
        } else if (types == "ERECTION ONLY") {
            OptionSwitch::SetDigits(switches, 2, 53, 4, 0);
            // Erection and offshore share the value 2 in switch 54 and differ only in the
            // thousands digit: 2 for erection, 1 for offshore. Changing one without the other
            // would make the two types look the same to the importer.
            switches[54] = 2;
        } else if (types == "OFFSHORE ONLY") {
            OptionSwitch::SetDigits(switches, 1, 53, 4, 0);
            switches[54] = 2;
        } else if (types == "ALL - IMPLIED ERECT AS FAB") {
            switches[54] = 4;
        }
    }
    // Without weld numbers switch 53 leaves as it came, whatever was done to it above.
    if (!showWeldNumbers_) switches[53] = entry53;

    // From here on the switches are offered whether or not welds and their numbers are shown,
    // since the restore above concerns switch 53 alone. Adding a setting that uses switch 53 below
    // this point would escape that restore.
    addSwitches<"WeldNumberSequence", "SpoolMatchesPipe", "TypeSequenceNumbers", "SupportWeldNumbers">(*this, switches);
    // The support sequence and type numbers mean something only while supports are numbered, so
    // they stay out otherwise.
    if (supportWeldNumbers_) addSwitches<"SupportWeldSeq", "SupportWeldTypeNos">(*this, switches);
    // The template arguments go by position: show flag, enclosure, companion, size, prefix flag.
    // All five are setting names, so two swapped names of the same kind would still compile and
    // feed the wrong switch.
    addCategory<"ShowFabWeldNos", "FabWeldEnclosure", "FabWeldEnclosureLS", "FabWeldEnclSize", "ShowFabWeldPrefix">(
        switches);
    addCategory<"ShowErectWeldNos", "ErectWeldEnclosure", "ErectWeldEnclosureLS", "ErectWeldEnclSize",
                "ShowErectWeldPrefix">(switches);
    addCategory<"ShowOffshoreWeldNos", "OffshoreWeldEnclosure", "OffshoreWeldEnclosureLS", "OffshoreWeldEnclSize",
                "ShowOffshoreWeldPrefix">(switches);
    addCategory<"ShowFabSupportWeldNos", "FabSupportWeldEnclosure", "FabSupportWeldEnclosureLS", "FabSuppWeldEnclSize",
                "ShowFabSupportWeldPrefix">(switches);
    addCategory<"ShowErectSupportWeldNos", "ErectSupportWeldEnclosure", "ErectSupportWeldEnclosureLS",
                "ErectSuppWeldEnclSize", "ShowErectSupportWeldPrefix">(switches);
    addCategory<"ShowOffshoreSupportWeldNos", "OffshoreSupportWeldEnclosure", "OffshoreSupportWeldEnclosureLS",
                "OffshoreSuppWeldEnclSize", "ShowOffshoreSupportWeldPrefix">(switches);
}

// A category whose numbers are shown offers its enclosure twice (the second time under the
// companion's ID) and, for the round styles, the enclosure size; one whose numbers are hidden
// offers only that flag. The prefix flag counts either way.
template <SettingName ShowNumbers, SettingName Enclosure, SettingName Companion, SettingName Size,
          SettingName ShowPrefix>
void Welds::addCategory(SwitchArray& switches) const {
    // A shown category with a round enclosure offers four settings: enclosure, companion, size and
    // prefix flag. With any other style it offers three, and a hidden category two.
    if (get<bool>(switchStep<Welds, ShowNumbers>())) {
        addSwitches<Enclosure, Companion>(*this, switches);
        // The enclosure itself decides about the size, not the companion: if the importer set only
        // the companion to a round style, no size is offered.
        if (isRound(get<std::string>(switchStep<Welds, Enclosure>()))) addSwitches<Size>(*this, switches);
    } else {
        // Reached only with the flag false, so it is the hidden state that gets reported; a shown
        // category is recognised by its enclosure instead.
        addSwitches<ShowNumbers>(*this, switches);
    }
    addSwitches<ShowPrefix>(*this, switches);
}

// ---- Welding definition file ----

void Welds::ExportWDF(ExportLines& lines) const {
    Globals::SetContext("+.", *this);

    // The general keyword is padded to 13 characters, every other one to 20.
    struct Prefix {
        const char* keyword;
        size_t width;
        // A reference, so the table copies no prefix text; it is valid because the table lives no
        // longer than this call on the object.
        const std::string& text;
    };
    // The order here is the order in the file. "SUPPORT-FABRICATION" has 19 characters, so a width
    // of 20 still leaves one space before the value; a longer keyword would need a wider column.
    // "GENERAL" at width 13 is followed by six spaces.
    const Prefix prefixes[] = {{"GENERAL", 13, generalPrefix_},
                               {"FABRICATION", 20, fabPrefix_},
                               {"ERECTION", 20, erectPrefix_},
                               {"OFFSHORE", 20, offShorePrefix_},
                               {"SUPPORT-FABRICATION", 20, fabSupportPrefix_},
                               {"SUPPORT-ERECTION", 20, erectSupportPrefix_},
                               {"SUPPORT-OFFSHORE", 20, offShoreSupportPrefix_}};
    bool header = false;
    for (const Prefix& prefix : prefixes) {
        if (prefix.text.empty()) continue;
        // The heading waits for the first prefix that has text, so a style without prefixes writes
        // neither a heading nor the closing advance.
        if (!header) lines.append("WELD-PREFIXES");
        header = true;
        lines.append(keywordLine(prefix.keyword, prefix.width, prefix.text));
    }
    if (header) lines.advance();

    // First numbers of 0 or below leave the generator's own start.
    auto numbers = [&](const char* title, std::initializer_list<std::pair<const char*, int16_t>> starts) {
        bool any = false;
        // The whole list is looked at before the title is appended, since a title must not stand
        // without a number under it.
        for (const auto& start : starts) any = any || start.second > 0;
        if (!any) return;
        lines.append(title);
        for (const auto& [keyword, number] : starts)
            if (number > 0) lines.append(std::string(keyword) + " " + text::formatInteger(number));
    };
    numbers("WELD-NUMBERS-START", {{"GENERAL", generalWeldStartNo_},
                                   {"FABRICATION", fabWeldStartNo_},
                                   {"ERECTION", erectWeldStartNo_},
                                   {"OFFSHORE", offShoreWeldStartNo_}});
    // The support list has no general entry, because the object holds only one general first
    // number and that belongs to the list above.
    numbers("SUPPORT-WELD-NUMBERS-START", {{"FABRICATION", fabSupportWeldStartNo_},
                                           {"ERECTION", erectSupportWeldStartNo_},
                                           {"OFFSHORE", offShoreSupportWeldStartNo_}});

    // The identifiers are written as one line exactly as stored; nothing here splits, trims or
    // changes their case.
    if (!weldTypeIdentifiers_.empty()) {
        lines.append("WELD-TYPE-IDENTIFIERS");
        lines.append(weldTypeIdentifiers_);
        lines.advance();
    }
}

// Only the enclosures go to the drawing definition file; prefixes, first numbers and identifiers
// belong to the welding definition file written by ExportWDF.
void Welds::ExportDDF(ExportLines& lines) const { enclosures_->ExportDDF(lines); }

}  // namespace kestrium
