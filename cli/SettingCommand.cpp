// kestrium get DIR/PROJECT/STYLE ATTRIBUTE-ID: prints one setting of a style (or every setting of
// a part of it); kestrium set DIR/PROJECT/STYLE ATTRIBUTE-ID VALUE: validates the value against
// the catalogue, stores it and saves the style; kestrium call DIR/PROJECT/STYLE PATH.METHOD
// [ARGUMENT...]: calls a member of a part of the style (a collection's Add or Remove, say) and
// saves the style when the call changed it.
//
// Attribute IDs are walked by the library's ObjectWalker, as the importer walks them; a member of
// a collection is reached by position or key ("Supplementary.DataFiles(1).FilePath"). The value
// given to set is text; the property's own type takes it by the runtime's conversions, so a
// Boolean takes "True", "False" or a number.
#include "Cli.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/Kestrium.h"
#include "kestrium/settings/ObjectWalker.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/Style.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Text.h"

#include <CLI/CLI.hpp>

namespace kestrium::cli {
namespace {

// The runtime's error for a missing member, with a hint for the person at the terminal.
[[noreturn]] void raiseNoSuchMember(const std::string& hint) {
    raiseComError(static_cast<int32_t>(RuntimeError::ObjectDoesNotSupport), kHostSource,
                  std::string(runtimeErrorText(RuntimeError::ObjectDoesNotSupport)) + kCrLf + hint);
}

std::string listHint(const std::string& stylePath, const std::string& id) {
    return "\"kestrium get " + stylePath + (id.empty() ? "" : " " + id) + "\" lists what it holds.";
}

// The walker's own text; where it found no such name, with the hint of where to look.
template <class Walk>
auto walked(const std::string& stylePath, Walk&& walk) {
    try {
        return walk();
    } catch (const ObjectWalker::Stopped& stop) {
        if (stop.reason() != ObjectWalker::StopReason::UnknownName) raiseNoSuchMember(stop.detail() + ".");
        raiseNoSuchMember(stop.detail() + "; " + listHint(stylePath, stop.where()));
    }
}

// Texts in quotes, so that an empty one shows; numbers and Booleans as they stand.
std::string shown(const Variant& value) {
    if (value.isString()) return "\"" + value.toString() + "\"";
    if (value.isObject() && !value.toObject()) return "(nothing)";
    return value.toString();
}

// The settings of a part in its interface order, then the names of its own parts and, for a
// collection, its members by position.
void listPart(Dispatch& part, const std::string& id) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> parts;
    std::vector<std::string> methods;
    for (const auto& member : part.classInfo().members()) {
        if (member.internal) continue;
        if (member.isMethod()) {
            methods.push_back(member.signature());
            continue;
        }
        if (!member.get) continue;
        const Variant value = member.get(part);
        if (value.isObject())
            parts.push_back(member.name);
        else
            rows.push_back({"  " + member.name, shown(value), member.set ? "" : "(read-only)"});
    }
    out() << (id.empty() ? "Style" : id) << " (" << part.TypeName() << ")\n";
    if (!rows.empty()) out() << text::columns(rows);
    if (!parts.empty()) out() << "Parts: " << text::join(parts, ", ") << "\n";
    if (part.hasMember("Item") && part.hasMember("Count")) {
        const int32_t count = part.getProperty("Count").toLong();
        for (int32_t i = 1; i <= count; ++i) {
            const Variant member = part.invoke("Item", {Variant(i)});
            if (member.isObject() && member.toObject())
                out() << "  " << id << "(" << i << "): " << member.toObject()->TypeName() << "\n";
        }
    }
    if (!methods.empty()) out() << "Calls: " << text::join(methods, ", ") << "\n";
}

void print(const Variant& value, const std::string& id) {
    if (value.isObject() && value.toObject()) {
        listPart(*value.toObject(), id);
        return;
    }
    out() << id << " = " << shown(value) << "\n";
}

void save(Style& style) {
    std::string name;
    style.WriteStyle(name);
    out() << "Saved style " << name << " to " << style.styleFilePath() << "\n";
    for (const std::string& warning : style.SaveWarnings()) err() << "Warning: " << warning << "\n";
}

void getSetting(Host& host, const std::string& stylePath, const std::string& attributeId) {
    auto style = styleAt(host, stylePath);
    readStyle(*style);
    if (attributeId.empty()) {
        listPart(*style, "");
        return;
    }
    const auto found = walked(stylePath, [&] { return ObjectWalker::valueAt(style, attributeId); });
    print(found.value, found.id);
}

void setSettingOf(Host& host, const std::shared_ptr<Style>& style, const std::string& stylePath,
                  const std::string& attributeId, const std::string& text) {
    readStyle(*style);
    const auto target = walked(stylePath, [&] { return ObjectWalker::valueAt(style, attributeId); });
    if (target.value.isObject())
        raiseNoSuchMember(target.id + " is a part of the style, not a setting; " + listHint(stylePath, target.id));
    if (!target.member->set) raiseNoSuchMember(target.id + " can be read but not set.");

    host.root()->setValidateDBOnRead(true);
    // The catalogue knows the setting by its class's path, which for a member of a collection has
    // no position in it.
    const auto* settings = dynamic_cast<const SettingsObject*>(target.owner.get());
    const std::string catalogueId = settings ? settings->attributeId(target.member->name) : target.id;
    explainingRefusal(text, target.value.typeName(), catalogueId,
                      [&] { target.owner->setProperty(target.member->name, Variant(text)); });
    // The file is written before anything is said about the change, so nothing is reported as
    // done that is not.
    const Variant after = target.owner->getProperty(target.member->name);
    save(*style);
    out() << target.id << " = " << shown(after)
          << (after == target.value ? " (unchanged)" : " (was " + shown(target.value) + ")") << "\n";
}

// A change command reads the style, changes it and saves it as one change (Style::changeAsOne):
// beside others' commands it takes effect in some order, never refused for their changes.
void setSetting(Host& host, const std::string& stylePath, const std::string& attributeId, const std::string& text) {
    auto style = styleAt(host, stylePath);
    style->changeAsOne([&] { setSettingOf(host, style, stylePath, attributeId, text); });
}

// "Drawing.Layers.Add takes 2 or 3 arguments (Integer, String, [Integer]); 0 given": a call with
// too few or too many arguments is a command line that cannot be understood.
std::string wrongArgumentCount(const std::string& id, const Member& member, size_t given) {
    const size_t least = member.parameters.required;
    const size_t most = member.parameters.types.size();
    std::string takes = std::to_string(least);
    if (most == least + 1)
        takes += " or " + std::to_string(most);
    else if (most > least)
        takes += " to " + std::to_string(most);
    return id + " takes " + takes + (most == 1 ? " argument " : " arguments ") + member.argumentList() + "; " +
           std::to_string(given) + " given";
}

void callMemberOf(Host& host, const std::shared_ptr<Style>& style, const std::string& stylePath,
                  const std::string& attributeId, const std::vector<std::string>& texts) {
    readStyle(*style);
    const std::string path = ObjectWalker::ObjectPathOf(attributeId);
    const std::string name = ObjectWalker::PropertyNameOf(attributeId);
    const auto owner = walked(stylePath, [&] { return ObjectWalker::objectAt(style, path); });
    const Member* member = owner.object->classInfo().find(name);
    if (!member || !member->isMethod())
        raiseNoSuchMember((owner.path.empty() ? std::string("The style") : owner.path) + " has no call named \"" + name +
                          "\"; " + listHint(stylePath, owner.path));
    const std::string id = (owner.path.empty() ? "" : owner.path + ".") + member->name;
    if (!member->takesArguments(texts.size())) throw CLI::ArgumentMismatch(wrongArgumentCount(id, *member, texts.size()));
    std::vector<Variant> arguments;
    for (const auto& text : texts) arguments.push_back(ObjectWalker::argument(text));

    host.root()->setValidateDBOnRead(true);
    const Variant result = owner.object->invoke(member->name, arguments);
    if (style->SavePending()) save(*style);
    if (!result.isEmpty()) print(result, id);
}

// A call that changes the style is one change, as a set is; one that does not holds the lock a moment.
void callMember(Host& host, const std::string& stylePath, const std::string& attributeId,
                const std::vector<std::string>& texts) {
    auto style = styleAt(host, stylePath);
    style->changeAsOne([&] { callMemberOf(host, style, stylePath, attributeId, texts); });
}

struct SettingArguments {
    std::string style;
    std::string id;
    std::string value;
    std::vector<std::string> values;
};

}  // namespace

void addSettingCommand(CLI::App& app, Host& host) {
    auto arguments = std::make_shared<SettingArguments>();
    auto* get = app.add_subcommand("get", "Print one setting of a style, or every setting of a part of it "
                                          "(for example Drawing.Controls)");
    get->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    get->add_option("ATTRIBUTE-ID", arguments->id,
                    "The setting, for example Drawing.Controls.IsoScale or Supplementary.DataFiles(1).FilePath; a "
                    "part such as Drawing.Controls, or nothing, lists what it holds");
    get->callback(guarded([&host, arguments] { getSetting(host, arguments->style, arguments->id); }));

    auto* set = app.add_subcommand("set", "Validate a value against the catalogue, store it in a setting of a style "
                                          "and save the style");
    set->footer(endOfOptionsFooter("kestrium set Sample/Refinery/Standard Drawing.Format.TextFont -- -Simplex"));
    set->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    set->add_option("ATTRIBUTE-ID", arguments->id, "The setting, for example Drawing.Controls.IsoScale")->required();
    set->add_option("VALUE", arguments->value, "The new value (True/False for a yes-or-no setting)")->required();
    set->callback(
        guarded([&host, arguments] { setSetting(host, arguments->style, arguments->id, arguments->value); }));
}

void addCallCommand(CLI::App& app, Host& host) {
    auto arguments = std::make_shared<SettingArguments>();
    auto* call = app.add_subcommand("call", "Call a member of a part of a style, for example "
                                            "Supplementary.DataFiles.Add FONT-FILE /path/font.fif, and save the style "
                                            "when the call changed it");
    call->footer(endOfOptionsFooter(
        "kestrium call Sample/Refinery/Standard Supplementary.DataFiles.Add -- FONT-FILE -fonts.fif"));
    call->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    call->add_option("PATH.MEMBER", arguments->id, "The part and its member, for example Supplementary.DataFiles.Add")
        ->required();
    call->add_option("ARGUMENT", arguments->values,
                     "The member's arguments: a whole number is a number (a position), a text in double quotes a "
                     "text, anything else a text");
    call->callback(
        guarded([&host, arguments] { callMember(host, arguments->style, arguments->id, arguments->values); }));
}

}  // namespace kestrium::cli
