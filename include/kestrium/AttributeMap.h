// Translates between the host's attribute names and the drawing generator's, from an
// attribute-map XML file that the host names, and tells whether a generator attribute may be used
// in an attribute domain (a kind of list or report), from the catalogue table AttMapValidation.
// One map per project, created empty; the host loads it with Initialise and may extend it with
// AddAttributeSet.
//
// The file: below an ATTRIBUTE-MAPS element (anywhere in the document) one element per context,
// named after the context; below it, at any depth, EXTERNAL-MAP elements whose Name is the
// generator's attribute name and whose ExternalName is the host's. Names are compared exactly
// (with case) and always as plain values, never as part of a query.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/platform/Dispatch.h"
#include "kestrium/platform/Xml.h"

#include <optional>
#include <string>

namespace kestrium {

class KESTRIUM_API AttributeMap : public Dispatch {
public:
    AttributeMap() = default;

    const ClassInfo& classInfo() const override;

    // The generator name of a host attribute, "" when the map has none (or no map is loaded).
    std::string GetVortanAttribute(const std::string& strHostAttr) const;
    // The host name of a generator attribute, the argument itself when the map has none.
    std::string GetHostAttribute(const std::string& strVortanAttr) const;
    // Loads the context of the file as the map. Raises 22011 (no such file) or 22015 (not
    // loadable), both leaving the previous map, or 22012 (no such context), leaving no map.
    bool Initialise(const std::string& strXMLFileName, const std::string& strContext);
    // Appends the entries of another file's context after the map's own (earlier entries win),
    // with the errors of Initialise; without a loaded map, 91 once there is something to append.
    bool AddAttributeSet(const std::string& strXMLFileName, const std::string& strContext);

    // Internal: whether the catalogue lists the generator attribute in the domain (any domain
    // when "" is given). While validation is off every attribute is valid; while it is on, a
    // domain that is not one of the thirteen raises 22017.
    bool IsValidVortanAttribute(const std::string& attribute, const std::string& domain) const;

private:
    // The file as a document (22011 when missing, 22015 when not loadable).
    static xml::Document loadDocument(const std::string& file);
    // The first element in document order that is named `context` and whose parent is an
    // ATTRIBUTE-MAPS element; no node when there is none.
    static xml::Element findContext(const xml::Document& document, const std::string& context);
    // The first EXTERNAL-MAP below the context whose `key` attribute is `value` and that has a
    // `wanted` attribute: that attribute's text, or nothing.
    std::optional<std::string> lookUp(const char* key, const std::string& value, const char* wanted) const;

    xml::Element map_;  // the context element; keeps its document alive
};

}  // namespace kestrium
