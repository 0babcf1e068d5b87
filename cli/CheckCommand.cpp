// kestrium check | validate | switch: the catalogue's answers about one setting, as a host shows
// them, a validation of one value, and the settings placed in one option switch. The commands use
// a Check of their own, as a host does: it shares the catalogue and the validation switch with the
// object model, and its style folder is "".
#include "Cli.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/Check.h"
#include "kestrium/Kestrium.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <iomanip>
#include <iostream>

namespace kestrium::cli {
namespace {

// With the two leading blanks, values start after 18 characters; continuation lines are indented
// by 20, two further in.
constexpr int kLabelWidth = 16;

void line(const std::string& label, const std::string& value) {
    // setw holds for the next output only, so the label is padded and the value is not. A label
    // longer than the width is not cut.
    out() << "  " << std::left << std::setw(kLabelWidth) << label << value << "\n";
}

// Further lines of a value, under the value column.
void continuation(const std::string& value) { out() << std::string(2 + kLabelWidth + 2, ' ') << value << "\n"; }

std::string orNone(const std::string& text) { return text.empty() ? "(none)" : text; }

bool isDigits(const std::string& position) {
    // An empty text does not count as digits, so digitsText can take the first character of what
    // passes. The lambda takes unsigned char because std::isdigit is undefined for negative
    // values.
    return !position.empty() &&
           std::all_of(position.begin(), position.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The digit positions of a position text: "4" gives 4, "456" gives 4 to 6, "135" gives 1, 3, 5;
// a text that is not made of digits is shown quoted, as it stands.
std::string digitsText(const std::string& position) {
    if (!isDigits(position)) return "\"" + position + "\"";
    bool consecutive = true;
    // Each digit must be one more than the digit before it: in "456" 5 follows 4 and 6 follows 5,
    // while in "135" the 3 already fails. A single digit leaves the flag true, hence the length
    // test on the next line.
    for (size_t i = 1; i < position.size(); ++i) consecutive = consecutive && position[i] == position[i - 1] + 1;
    if (position.size() > 1 && consecutive) return position.substr(0, 1) + " to " + position.substr(position.size() - 1);
    std::string digits;
    // The separator goes before every digit but the first, so "135" becomes "1, 3, 5".
    for (char digit : position) digits += (digits.empty() ? "" : ", ") + std::string(1, digit);
    return digits;
}

std::string describePosition(const std::string& position) {
    // "4" gives "digit 4", "456" gives "digits 4 to 6", and a text such as "x" gives position "x"
    // in quotes.
    if (!isDigits(position)) return "position " + digitsText(position);
    return (position.size() == 1 ? "digit " : "digits ") + digitsText(position);
}

std::string boundText(const Variant& bound) { return bound.isNull() ? "(empty)" : bound.toString(); }

std::string entryText(const std::string& entry) { return entry.empty() ? "\"\" (blank)" : entry; }

// What the kind of a value list means to someone entering a value.
std::string kindText(ValidValuesReturn kind) {
    switch (kind) {
    case CfgValidLayers: return "a layer of the style";
    case CfgExistingFile: return "the path of an existing file (\"$STYLE$\" stands for the style folder)";
    case CfgFile: return "a file path";
    case CfgExistingFolder: return "a path whose folder exists (\"$STYLE$\" stands for the style folder)";
    case CfgCellLibrary: return "a cell library: an existing .cel file, or a folder";
    case CfgRichText: return "rich text";
    case CfgXML: return "XML text";
    case CfgLoadFromPath: return "a file loaded from a path";
    // Both callers deal with unvalidated settings, bounds and option lists before they come here,
    // so those kinds need no text of their own.
    default: return "any value";
    }
}

// What the catalogue allows for a setting; `fault` holds the catalogue's error when its rule
// cannot be read.
struct ValidValueRule {
    // The fields are unpacked by position in showValidValues and validValuesHint. Swapping min and
    // max here would still compile and would exchange the bounds in the output.
    ValidValuesReturn kind = CfgNotValidatable;
    Variant min;
    Variant max;
    std::vector<std::string> list;
    std::string fault;
};

ValidValueRule validValueRule(const Check& check, const std::string& id) {
    ValidValueRule rule;
    try {
        // When the call raises, kind keeps its starting value, which reads like "not validated".
        // Callers therefore have to look at fault before they look at kind.
        rule.kind = check.ValidValues(id, rule.min, rule.max, rule.list);
    } catch (const ComError& error) {
        rule.fault = error.description();
    }
    return rule;
}

void showValidValues(const Check& check, const std::string& id) {
    const auto [kind, min, max, list, fault] = validValueRule(check, id);
    if (!fault.empty()) {
        line("Valid values", "the catalogue's rule cannot be read:");
        continuation(fault);
        return;
    }
    switch (kind) {
    case CfgNotValidatable: line("Valid values", "any value (not validated)"); return;
    case CfgMaxMinValues:
        line("Valid values", "from " + boundText(min) + " to " + boundText(max));
        // A bound that is Null is printed as "(empty)" above, and this line tells the reader what
        // that means for values.
        if (min.isNull() || max.isNull()) continuation("an empty bound: no value passes");
        return;
    case CfgOptionList:
        line("Valid values", "one of " + std::to_string(list.size()) + " options (a blank value also passes):");
        for (const auto& entry : list) continuation(entryText(entry));
        return;
    default:
        line("Valid values", kindText(kind));
        // Kinds other than an option list can carry entries as well; they are shown below the
        // description of the kind.
        if (list.empty()) return;
        continuation("listed with it:");
        for (const auto& entry : list) continuation("  " + entryText(entry));
    }
}

// Long value lists are cut in an error text; "check" lists them all.
constexpr size_t kHintedOptions = 12;

std::string quotedEntry(const std::string& entry) { return "\"" + entry + "\""; }

void showOptionSwitch(const Check& check, const std::string& id) {
    int32_t number = 0;
    std::string position;
    try {
        check.GetOptionSwitchForAttribute(id, number, position);
    } catch (const ComError&) {
        // The catalogue leaves a column empty; say what it does hold.
        const Variant recorded = check.CatalogueField(id, "OptionSwitch");
        // Null is ruled out before the number is asked for, so toLong is not called on a Null
        // column. Null and 0 both mean that the setting has no switch; another number is shown
        // with the remark that its digits are not recorded.
        if (recorded.isNull() || recorded.toLong() == 0)
            line("Option switch", "none");
        else
            line("Option switch", recorded.toString() + ", no digit position recorded");
        return;
    }
    // The lookup can also succeed with switch number 0, which stands for no switch; position is
    // not shown then.
    if (number == 0) {
        line("Option switch", "none");
        return;
    }
    line("Option switch", std::to_string(number) + ", " + describePosition(position));
}

void checkSetting(Host& host, const std::string& id) {
    // The three commands make this call before they create their Check, and use nothing it may
    // return.
    host.root()->IsometricDirs();
    Check check;
    // This test stands before the first output, so the error for an unknown ID is not preceded by
    // half a report.
    if (!check.InCatalogue(id)) {
        // Unknown settings are answered by the catalogue's own error.
        int32_t number = 0;
        std::string position;
        check.GetOptionSwitchForAttribute(id, number, position);
    }
    std::string description;
    std::string help;
    check.Description(id, description);
    check.HelpString(id, help);
    out() << id << "\n";
    line("Description", orNone(description));
    line("Help topic", orNone(help));
    line("Data type", orNone(check.DataType(id)));
    line("Factor", text::formatSingle(check.Factor(id)));
    line("Units", orNone(check.UnitsType(id)));
    line("Validated", check.CanValidate(id) ? "yes" : "no (every value is stored)");
    showOptionSwitch(check, id);
    showValidValues(check, id);
}

void validateValue(Host& host, const std::string& id, const std::string& value) {
    host.root()->IsometricDirs();
    // Validation is switched on before the value is tested, because the Check created below shares
    // this switch.
    host.root()->setValidateDBOnRead(true);
    Check check;
    // The data type is an argument and so is read before explainingRefusal enters its try block:
    // an error from DataType passes on without hints. Only errors raised inside the lambda are
    // explained.
    explainingRefusal(value, check.DataType(id), id, [&] { check.bValidate(id, Variant(value)); });
    // From here on bValidate has raised nothing; the remaining tests only tell the user whether
    // the value was really tested or passed because there was no rule for it.
    if (!check.InCatalogue(id)) {
        out() << "valid (" << id << " is not in the catalogue, so every value passes)\n";
        return;
    }
    if (!check.CanValidate(id)) {
        out() << "valid (the catalogue does not test " << id << ")\n";
        return;
    }
    out() << "valid\n";
}

void listSwitch(Host& host, int32_t number) {
    host.root()->IsometricDirs();
    Check check;
    std::string ids;
    check.GetAttributesForOptionSwitch(number, "", ids);
    if (ids.empty()) {
        out() << "No setting is placed in option switch " << number << ".\n";
        return;
    }
    // The position stays a text and is sorted as one: an empty position comes first, then for
    // example "1", "123", "2". Settings with equal positions keep the order in which the catalogue
    // listed them.
    struct Placement {
        std::string position;
        std::string id;
    };
    std::vector<Placement> placements;
    for (auto& id : text::split(ids, ",")) {
        int32_t ignored = 0;
        std::string position;
        try {
            check.GetOptionSwitchForAttribute(id, ignored, position);
        } catch (const ComError& error) {
            // Only the error for a missing position is absorbed, so one incomplete row does not
            // stop the list; every other error ends the command.
            if (error.number() != messageErrorNumber(22002)) throw;
            position.clear();  // a row without its position is listed without digits
        }
        // The ID is moved out last, after the lookup above has read it.
        placements.push_back({position, std::move(id)});
    }
    // Lowest digits first, as the switch is read from the right.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement& a, const Placement& b) { return a.position < b.position; });
    out() << "Option switch " << number << ": " << placements.size()
              << (placements.size() == 1 ? " setting" : " settings") << "\n";
    const size_t width = 12;
    out() << "  " << std::left << std::setw(width) << "Digits" << "Attribute ID\n";
    // digitsText puts anything but digits in quotes, so a row without a position shows a pair of
    // quotes in the first column.
    for (const auto& placement : placements)
        out() << "  " << std::left << std::setw(width) << digitsText(placement.position) << placement.id
                  << "\n";
}

}  // namespace

std::string validValuesHint(const std::string& attributeId) {
    const std::string more = "\"kestrium check " + attributeId + "\" tells more.";
    Check check;
    // An empty result means there is nothing to add; explainingRefusal then leaves this hint out.
    // A setting that is not validated gives the same answer further down.
    if (!check.InCatalogue(attributeId)) return "";
    const auto [kind, min, max, list, fault] = validValueRule(check, attributeId);
    // Without a readable rule there are no values to name, so the hint only points to the command
    // that shows the catalogue's error.
    if (!fault.empty()) return more;
    switch (kind) {
    case CfgNotValidatable: return "";
    case CfgMaxMinValues: return "Valid values: from " + boundText(min) + " to " + boundText(max) + "; " + more;
    case CfgOptionList: {
        std::vector<std::string> shown;
        // A list of 15 options shows the first twelve and then "... (15 in all)"; a list of
        // exactly twelve is shown whole, without that tail.
        for (size_t i = 0; i < list.size() && i < kHintedOptions; ++i) shown.push_back(quotedEntry(list[i]));
        if (list.size() > kHintedOptions) shown.push_back("... (" + std::to_string(list.size()) + " in all)");
        return "Valid values: " + text::join(shown, ", ") + ", or a blank value; " + more;
    }
    default: return "Valid values: " + kindText(kind) + "; " + more;
    }
}

void explainingRefusal(const std::string& value, const std::string& typeName, const std::string& attributeId,
                       const std::function<void()>& action) {
    // Runs the action and adds hints to two sorts of error: a value that cannot be read as the
    // setting's type, and message 22000. Any other error passes through unchanged.
    try {
        action();
    } catch (const ComError& error) {
        const auto number = static_cast<RuntimeError>(error.number());
        const bool unreadable = number == RuntimeError::TypeMismatch || number == RuntimeError::Overflow;
        if (!unreadable && error.number() != messageErrorNumber(22000)) throw;
        std::vector<std::string> hints;
        if (unreadable) hints.push_back("The value \"" + value + "\" cannot be read as " + typeName + ".");
        // The hint about allowed values comes after the one about the type, and is dropped when
        // validValuesHint has nothing to say.
        if (std::string allowed = validValuesHint(attributeId); !allowed.empty()) hints.push_back(std::move(allowed));
        // With no hint to add, the caught error goes on as it is.
        if (hints.empty()) throw;
        // Number and source are kept and only the description grows, so a caller that tells errors
        // apart by number sees no difference.
        raiseComError(error.number(), error.source(), error.description() + kCrLf + text::join(hints, kCrLf));
    }
}

void addCheckCommand(CLI::App& app, Host& host) {
    // What the parsed arguments are stored in; the callbacks run after parsing.
    struct Arguments {
        std::string id;
        std::string value;
        int32_t switchNumber = 0;
    };
    // The options store into this object and the callbacks read it after this function has
    // returned. Each callback therefore holds its own shared pointer; capturing the local variable
    // by reference would leave it dangling. The host is captured by reference and must outlive the
    // callbacks.
    auto arguments = std::make_shared<Arguments>();

    auto* check = app.add_subcommand("check", "Show what the catalogue says about one setting: description, help "
                                              "topic, data type, factor, units, option switch and valid values");
    check->add_option("ATTRIBUTE-ID", arguments->id, "The setting, e.g. Drawing.Controls.OutputFormat (any case)")
        ->required();
    check->callback(guarded([&host, arguments] { checkSetting(host, arguments->id); }));

    auto* validate = app.add_subcommand("validate", "Validate one value of a setting as the object model does "
                                                    "with validation on; exit 0 when valid, 1 with the reason");
    // A value that begins with a dash would be taken for an option, so the footer shows the "--"
    // that ends the options.
    validate->footer(endOfOptionsFooter("kestrium validate Drawing.Format.TextFont -- -Simplex"));
    validate->add_option("ATTRIBUTE-ID", arguments->id, "The setting, e.g. Drawing.Controls.IsoScale")->required();
    validate->add_option("VALUE", arguments->value, "The value as text (quote it when it has blanks)")->required();
    validate->callback(guarded([&host, arguments] { validateValue(host, arguments->id, arguments->value); }));

    auto* optionSwitch = app.add_subcommand("switch", "List the settings placed in one option switch, with their "
                                                      "digit positions");
    // A word that is no number is said to be one, before the range is looked at.
    const CLI::Validator wholeNumber(
        [](std::string& word) -> std::string {
            // One leading minus sign is skipped, then the first character that is no digit is
            // looked for. "12a" is refused here, as are an empty word and a lone "-". "-5" is a
            // number and passes, to be refused by the range check after it. An empty result means
            // accepted.
            const size_t digits = word.find_first_not_of("0123456789", word.rfind('-', 0) == 0 ? 1 : 0);
            if (!word.empty() && word != "-" && digits == std::string::npos) return {};
            return "\"" + word + "\" is not a number; the switch number is a whole number from 1 to " +
                   std::to_string(kLastSwitch);
        },
        "");
    optionSwitch->add_option("N", arguments->switchNumber, "The switch number (1 to 140)")
        ->required()
        ->check(wholeNumber)
        ->check(CLI::Range(1, kLastSwitch));
    optionSwitch->callback(guarded([&host, arguments] { listSwitch(host, arguments->switchNumber); }));
}

}  // namespace kestrium::cli
