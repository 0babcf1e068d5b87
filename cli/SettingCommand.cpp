// kestrium get DIR/PROJECT/STYLE ATTRIBUTE-ID: prints one setting of a style (or every setting of
// a part of it); kestrium set DIR/PROJECT/STYLE ATTRIBUTE-ID VALUE: validates the value against
// the catalogue, stores it and saves the style.
//
// An attribute ID is walked the way the importer walks it: from the style, each component is a
// property by name (without regard to case), "Drawing.Controls.IsoScale" being the style's Drawing,
// its Controls and their IsoScale. The value given to set is text; the property's own type takes
// it by the runtime's conversions, so a Boolean takes "True", "False" or a number.
#include "cli/Cli.h"

#include "catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/Style.h"
#include "platform/ComError.h"
#include "platform/Dispatch.h"
#include "platform/Text.h"

#include <iostream>

namespace kestrium::cli {
namespace {

constexpr const char* kSource = "kestrium";

// The runtime's error for a missing member, with a hint for the person at the terminal.
[[noreturn]] void raiseNoSuchMember(const std::string& hint) {
    raiseComError(static_cast<int32_t>(RuntimeError::ObjectDoesNotSupport), kSource,
                  std::string(runtimeErrorText(RuntimeError::ObjectDoesNotSupport)) + kCrLf + hint);
}

// Where an attribute ID leads: the object that holds the last component, and that component.
struct Target {
    ObjectRef owner;
    const Member* member = nullptr;
    std::string id;  // with the names as the classes spell them
};

std::string listHint(const std::string& stylePath, const std::string& id) {
    return "\"kestrium get " + stylePath + (id.empty() ? "" : " " + id) + "\" lists what it holds.";
}

Target targetOf(const std::shared_ptr<Style>& style, const std::string& stylePath, const std::string& attributeId) {
    Target target{style, nullptr, {}};
    const auto components = text::split(attributeId, ".");
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) {
            const Variant value = target.owner->getProperty(target.member->name);
            if (!value.isObject() || !value.toObject())
                raiseNoSuchMember(target.id + " is a setting, not a part of the style with settings of its own.");
            target.owner = value.toObject();
        }
        const Member* member = target.owner->classInfo().find(components[i]);
        const std::string where = target.id.empty() ? "The style" : target.id;
        if (!member || member->isMethod() || !member->get)
            raiseNoSuchMember(where + " has no setting or part named \"" + components[i] + "\"; " +
                              listHint(stylePath, target.id));
        target.member = member;
        target.id += (target.id.empty() ? "" : ".") + member->name;
    }
    return target;
}

// Texts in quotes, so that an empty one shows; numbers and Booleans as they stand.
std::string shown(const Variant& value) {
    if (value.isString()) return "\"" + value.toString() + "\"";
    return value.toString();
}

// The settings of a part in its interface order, then the names of its own parts.
void listPart(Dispatch& part, const std::string& id) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> parts;
    for (const auto& member : part.classInfo().members()) {
        if (member.isMethod() || !member.get) continue;
        const Variant value = member.get(part);
        if (value.isObject())
            parts.push_back(member.name);
        else
            rows.push_back({"  " + member.name, shown(value), member.set ? "" : "(read-only)"});
    }
    std::cout << (id.empty() ? "Style" : id) << " (" << part.TypeName() << ")\n";
    if (!rows.empty()) printColumns(rows);
    if (!parts.empty()) std::cout << "Parts: " << text::join(parts, ", ") << "\n";
}

void getSetting(Host& host, const std::string& stylePath, const std::string& attributeId) {
    auto style = styleAt(host, stylePath);
    style->ReadStyle();
    if (attributeId.empty()) {
        listPart(*style, "");
        return;
    }
    const Target target = targetOf(style, stylePath, attributeId);
    const Variant value = target.owner->getProperty(target.member->name);
    if (value.isObject() && value.toObject()) {
        listPart(*value.toObject(), target.id);
        return;
    }
    std::cout << target.id << " = " << shown(value) << "\n";
}

void setSetting(Host& host, const std::string& stylePath, const std::string& attributeId, const std::string& text) {
    auto style = styleAt(host, stylePath);
    style->ReadStyle();
    const Target target = targetOf(style, stylePath, attributeId);
    const Variant before = target.owner->getProperty(target.member->name);
    if (before.isObject())
        raiseNoSuchMember(target.id + " is a part of the style, not a setting; " + listHint(stylePath, target.id));
    if (!target.member->set) raiseNoSuchMember(target.id + " can be read but not set.");

    Check check;
    check.setValidateDBOnRead(true);
    try {
        target.owner->setProperty(target.member->name, Variant(text));
    } catch (const ComError& error) {
        const auto number = static_cast<RuntimeError>(error.number());
        if (number == RuntimeError::TypeMismatch || number == RuntimeError::Overflow)
            std::cerr << "The value \"" << text << "\" cannot be read as " << before.typeName() << ":\n";
        throw;
    }
    const Variant after = target.owner->getProperty(target.member->name);
    // The new value is shown only once the style file holds it.
    std::string name;
    style->WriteStyle(name);
    std::cout << target.id << " = " << shown(after) << (after == before ? " (unchanged)" : " (was " + shown(before) + ")")
              << "\n";
    std::cout << "Saved style " << name << " to " << style->styleFilePath() << "\n";
}

struct Arguments {
    std::string style;
    std::string id;
    std::string value;
};

}  // namespace

void addSettingCommand(CLI::App& app, Host& host) {
    auto arguments = std::make_shared<Arguments>();
    auto* get = app.add_subcommand("get", "Print one setting of a style, or every setting of a part of it "
                                          "(for example Drawing.Controls)");
    get->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    get->add_option("ATTRIBUTE-ID", arguments->id,
                    "The setting, for example Drawing.Controls.IsoScale; a part such as Drawing.Controls, or "
                    "nothing, lists what it holds");
    get->callback(guarded([&host, arguments] { getSetting(host, arguments->style, arguments->id); }));

    auto* set = app.add_subcommand("set", "Validate a value against the catalogue, store it in a setting of a style "
                                          "and save the style");
    set->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    set->add_option("ATTRIBUTE-ID", arguments->id, "The setting, for example Drawing.Controls.IsoScale")->required();
    set->add_option("VALUE", arguments->value, "The new value (True/False for a yes-or-no setting)")->required();
    set->callback(
        guarded([&host, arguments] { setSetting(host, arguments->style, arguments->id, arguments->value); }));
}

}  // namespace kestrium::cli
