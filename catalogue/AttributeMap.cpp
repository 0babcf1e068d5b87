/*
 * Translates attribute names between two naming schemes, using one context element of an XML map
 * file. Initialise selects that element into map_, AddAttributeSet appends the children of further
 * contexts to it, and both name getters query it through lookUp. Until a context is held, lookups
 * find nothing and the getters give their fallback results. Validation takes another path: it
 * ignores map_ and asks the catalogue table AttMapValidation, and only while validation is
 * switched on.
 */
#include "kestrium/AttributeMap.h"

#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/Check.h"
#include "kestrium/platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrium {
namespace {

constexpr const char* kClass = "AttributeMap";

// Each domain is also the name of a Boolean column of AttMapValidation.
constexpr std::array<std::string_view, 13> kDomains{
    "DrawingFrame",   "MaterialListStyles", "MaterialListSummary",  "WeldListStyles", "WeldListSummary",
    "WeldEnclosures", "CutListStyles",      "CutListSummary",       "SiteWeldFile",   "TraceabilityFile",
    "SpoolInformationFile", "DwgInfoFile",  "SpoolAttEnclosure"};

// The comparison is exact, including case, and an empty name is no domain.
bool isDomain(std::string_view name) { return std::find(kDomains.begin(), kDomains.end(), name) != kDomains.end(); }

}  // namespace

const ClassInfo& AttributeMap::classInfo() const {
    static const ClassInfo info = ClassInfo::build<AttributeMap>(kClass, [](auto& c) {
        c.method("GetVortanAttribute", &AttributeMap::GetVortanAttribute);
        c.method("GetHostAttribute", &AttributeMap::GetHostAttribute);
        c.method("Initialise", &AttributeMap::Initialise);
        c.method("AddAttributeSet", &AttributeMap::AddAttributeSet);
    });
    return info;
}

xml::Document AttributeMap::loadDocument(const std::string& file) {
    if (!fs::fileExists(file)) raiseMessage(22011, kClass);
    xml::Document document;
    if (!document.load(file)) raiseMessage(22015, kClass);
    return document;
}

xml::Element AttributeMap::findContext(const xml::Document& document, const std::string& context) {
    // The context is a whole element name, bound as a value so that no name can change the query.
    return document.documentNode().selectSingleNode("//ATTRIBUTE-MAPS/*[name() = $context]",
                                                    {{"context", context}});
}

bool AttributeMap::Initialise(const std::string& strXMLFileName, const std::string& strContext) {
    xml::Document document = loadDocument(strXMLFileName);
    // A file that fails to load raises before map_ is touched, so the earlier map survives; an
    // unknown context has already replaced it with an empty element.
    map_ = findContext(document, strContext);
    if (!map_) raiseMessage(22012, kClass);
    return true;
}

bool AttributeMap::AddAttributeSet(const std::string& strXMLFileName, const std::string& strContext) {
    xml::Document document = loadDocument(strXMLFileName);
    xml::Element added = findContext(document, strContext);
    // Tested before anything is appended, so an unknown context leaves map_ as it was.
    if (!added) raiseMessage(22012, kClass);
    for (const xml::Element& node : added.childNodes()) map_.appendCopy(node);
    return true;
}

std::optional<std::string> AttributeMap::lookUp(const char* key, const std::string& value, const char* wanted) const {
    if (!map_) return std::nullopt;
    // key and wanted become part of the query text, so they must be fixed attribute names; only
    // value is bound. For "ExternalName" and "Name" the path is .//EXTERNAL-MAP[@ExternalName =
    // $value][@Name], which passes over entries lacking the wanted attribute.
    const std::string path = std::string(".//EXTERNAL-MAP[@") + key + " = $value][@" + wanted + "]";
    xml::Element entry = map_.selectSingleNode(path, {{"value", value}});
    if (!entry) return std::nullopt;
    return entry.attributeText(wanted);
}

std::string AttributeMap::GetVortanAttribute(const std::string& strHostAttr) const {
    return lookUp("ExternalName", strHostAttr, "Name").value_or("");
}

std::string AttributeMap::GetHostAttribute(const std::string& strVortanAttr) const {
    // An unmapped name comes back unchanged, whereas the opposite direction answers "".
    return lookUp("Name", strVortanAttr, "ExternalName").value_or(strVortanAttr);
}

bool AttributeMap::IsValidVortanAttribute(const std::string& attribute, const std::string& domain) const {
    // With validation off every attribute passes, and even an unknown domain raises nothing.
    if (!globalCheck()->ValidateDBOnRead()) return true;
    if (!domain.empty() && !isDomain(domain)) raiseMessage(22017, kClass);

    db::Recordset* row = apartment().attributeMapRow(attribute, "AttMapValidation");
    if (!row) return false;
    // Without a domain, having a row is enough.
    if (domain.empty()) return true;
    Variant allowed = row->field(domain);  // a column of the table: the domain was checked above
    // Null in the domain column counts as not allowed.
    return !allowed.isNull() && allowed.toBoolean();
}

}  // namespace kestrium
