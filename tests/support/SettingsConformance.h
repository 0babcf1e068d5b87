// The rules every settings class meets, whatever it holds, checked on one object of it. The walk
// over a style's settings tree (tests/repository/ConformanceTest.cpp) applies them to every object
// it reaches, so a class added to the tree is checked because it is there; a class that nothing
// in the object model creates applies them to an object of its own (checkEveryRule).
//
// A class's own tests then cover only what the class adds: couplings, clamps, conditional switch
// steps, generator-file bytes.
#pragma once

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/settings/SettingsObject.h"
#include "kestrium/Check.h"
#include "support/TestSupport.h"
#include "support/WrittenAttributes.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrium::test {

// The rows of the object's class, with the class described first: a slip in its declaration (a
// position taken twice or missing, a name declared twice) fails the check and gives nullptr.
inline const SettingsClass* rowsOf(const SettingsObject& object, const std::string& where) {
    try {
        return &object.settingsClass();
    } catch (const std::logic_error& slip) {
        ADD_FAILURE() << where << ": " << slip.what();
        return nullptr;
    }
}

// A value of the setting's own type that differs for every row.
inline std::string distinctText(const Variant& current, size_t i) {
    switch (current.type()) {
    case Variant::Type::Boolean: return i % 2 ? "True" : "False";
    case Variant::Type::Integer: return std::to_string(i + 1);
    case Variant::Type::Long: return std::to_string(i + 100);
    case Variant::Type::Single: return std::to_string(i + 1) + ".5";
    default: return "T" + std::to_string(i);
    }
}

// The catalogue row under which the setting refuses the value it holds and refusedValue(): a
// number or Boolean must lie in 12345..12346, a text be one of two that no setting holds.
inline ValidationRow refusingRow(const std::string& attributeId, const Variant& current) {
    ValidationRow refusing{.AttributeName = attributeId};
    switch (current.type()) {
    case Variant::Type::Boolean: refusing.DataType = "Boolean"; break;
    case Variant::Type::Integer: refusing.DataType = "Integer"; break;
    case Variant::Type::Long: refusing.DataType = "Long"; break;
    case Variant::Type::Single: refusing.DataType = "Single"; break;
    default: refusing.ValidValues = "NOT-THIS-ONE\\NOR-THIS-ONE"; break;
    }
    if (!current.isString()) {
        refusing.MinValue = 12345;
        refusing.MaxValue = 12346;
    }
    return refusing;
}

// A number or Boolean other than the one held (outside the refusing range; some setters only ask
// about a value that differs), a text that is not in the refusing list.
inline Variant refusedValue(const Variant& current) {
    switch (current.type()) {
    case Variant::Type::Boolean: return Variant(!current.toBoolean());
    case Variant::Type::Integer: return Variant(static_cast<int16_t>(current.toInteger() + 1));
    case Variant::Type::Long: return Variant(current.toLong() + 1);
    case Variant::Type::Single: return Variant(current.toSingle() + 1.0f);
    default: return Variant("NOT-LISTED");
    }
}

// The refusing rows of every setting of the object (validated or not: one that is not must not
// ask).
inline std::vector<ValidationRow> refusingRows(SettingsObject& object, const SettingsClass& rows) {
    std::vector<ValidationRow> refusing;
    for (const auto& row : rows.settings())
        if (!row.older) refusing.push_back(refusingRow(object.attributeId(row.name), object.getProperty(row.name)));
    return refusing;
}

// With validation on and a catalogue of refusingRows: each validated setter raises 22000 under its
// own attribute ID, and no other setter asks under its own. The object keeps the values it held.
inline void checkSettersAskTheCatalogue(SettingsObject& object, const SettingsClass& rows, const std::string& where) {
    for (const auto& row : rows.settings()) {
        if (row.older) continue;
        const Variant current = object.getProperty(row.name);
        const Variant refused = refusedValue(current);
        const std::string setting = where + "." + row.name;
        try {
            object.setProperty(row.name, refused);
            if (row.validated) ADD_FAILURE() << setting << " stored a value the catalogue refuses";
            // Its own rules may let the value through: the object goes back to what it held.
            object.setProperty(row.name, current);
        } catch (const ComError& error) {
            if (!row.validated) {
                // Its own rules may still refuse (no map, no style), and a setting that forwards to
                // an object inside is checked there, under that object's ID; never under its own.
                EXPECT_FALSE(error.number() == messageErrorNumber(22000) &&
                             error.description().find(object.attributeId(row.name) + ": ") != std::string::npos)
                    << setting << " is validated: " << error.description();
                continue;
            }
            EXPECT_EQ(error.number(), messageErrorNumber(22000)) << setting << ": " << error.description();
            EXPECT_NE(error.description().find(object.attributeId(row.name) + ": "), std::string::npos)
                << setting << ": " << error.description();
        } catch (const std::exception& error) {
            ADD_FAILURE() << setting << " fails outside the object model's errors: " << error.what();
        }
    }
}

// Every row that writes its value without a variant writes the variant's bytes.
inline void checkWrittenAsVariants(SettingsObject& object, const std::string& where) {
    EXPECT_EQ(writtenAttributes(object), attributesThroughVariants(object)) << where;
}

// Reads into the object its own element with a distinct value in every attribute the class reads.
inline void readDistinctValues(SettingsObject& object, const SettingsClass& rows) {
    xml::Document source;
    xml::Element element = source.createRoot("SETTINGS");
    object.WriteXML(element);
    size_t i = 0;
    for (const SettingRow& row : rows.readOrder())
        if (!row.older) element.setAttribute(row.attribute, distinctText(object.getProperty(row.name), ++i));
    object.ReadXML(element);
}

// A written element reads back to the same settings: the element with a distinct value in every
// attribute the class reads is read, written, and the text written read again after the object
// went back to where it was; both writings, and every written setting, must be the same, and every
// written setting has its attribute. An attribute read under another name than it is written
// under, or not read at all, comes back as it was. The attributes are written as their variants
// would be both before and after. The object ends as it began.
inline void checkRoundTrip(SettingsObject& object, const SettingsClass& rows, const std::string& where) {
    auto written = [&] { return writtenElement("SETTINGS", [&](xml::Element& e) { object.WriteXML(e); }); };
    auto read = [&](const std::string& text) { readElement(text, [&](const xml::Element& e) { object.ReadXML(e); }); };
    const std::string original = written();
    checkWrittenAsVariants(object, where + " (" + rows.name() + ") as it is");

    readDistinctValues(object, rows);
    const std::string first = written();
    checkWrittenAsVariants(object, where + " (" + rows.name() + ") with a distinct value in every setting");
    std::vector<Variant> values;
    for (const SettingRow& row : rows.writeOrder()) values.push_back(object.getProperty(row.name));

    read(original);
    read(first);
    EXPECT_EQ(written(), first) << where << " (" << rows.name() << ") does not read back what it writes";
    for (size_t i = 0; i < values.size(); ++i) {
        const SettingRow& row = rows.writeOrder()[i];
        EXPECT_EQ(object.getProperty(row.name), values[i]) << where << "." << row.name << " does not read back";
        EXPECT_NE(first.find(" " + row.attribute + "=\""), std::string::npos) << where << "." << row.name;
    }
    read(original);
}

// Every switch step the class's code takes names a setting of the class.
inline void checkSwitchSteps(const SettingsObject& object, const std::string& where) {
    auto switches = makeSwitchArray();
    try {
        object.AddOptionSwitches(switches);
    } catch (const std::logic_error& slip) {
        ADD_FAILURE() << where << ": " << slip.what();
    } catch (const ComError& error) {
        ADD_FAILURE() << where << " fails to take its switch steps: " << error.description();
    }
}

// Every rule on one object that stands on its own, for a class that nothing in the object model
// creates: start the object model on a catalogue of its refusingRows first.
inline void checkEveryRule(SettingsObject& object, const std::string& where) {
    const SettingsClass* rows = rowsOf(object, where);
    if (!rows) return;
    globalCheck()->setValidationEnabled(false);
    checkRoundTrip(object, *rows, where);
    checkSwitchSteps(object, where);
    globalCheck()->setValidationEnabled(true);
    checkSettersAskTheCatalogue(object, *rows, where);
    globalCheck()->setValidationEnabled(false);
}

}  // namespace kestrium::test
