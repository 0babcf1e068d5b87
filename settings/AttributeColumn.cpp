/*
 * Keeps the attribute of one column under its Vortan name and translates at the boundary: the
 * getter gives the host name where the map knows one, the setter looks up the Vortan name and
 * stores that. Both go through map(), so SetAttributeMap has to supply a map first; without one
 * they raise ObjectNotSet.
 */
#include "kestrium/settings/AttributeColumn.h"

#include "kestrium/catalogue/Messages.h"
#include "kestrium/AttributeMap.h"

namespace kestrium {

const AttributeMap& AttributeColumn::map() const {
    if (!map_) raiseRuntime(RuntimeError::ObjectNotSet, "AttributeMap");
    return *map_;
}

std::string AttributeColumn::AttributeName() const {
    std::string host = map().GetHostAttribute(attributeName_);
    return host.empty() ? attributeName_ : host;
}

void AttributeColumn::setAttributeName(const std::string& value) {
    std::string vortan = map().GetVortanAttribute(value);
    // A value the map has no translation for is taken as a Vortan name already; the domain check
    // below decides whether it stands.
    if (vortan.empty()) vortan = value;
    if (!map().IsValidVortanAttribute(vortan, domain_)) raiseMessageWithSource(22102, invalidAttributeSource());
    storeUnvalidated(attributeName_, vortan);
}

std::string AttributeColumn::invalidAttributeSource() const { return messageSource(TypeName()); }

void AttributeColumn::setObjectPath(const std::string& ownerPath) {
    const std::string& type = classInfo().name();
    std::string path;
    path.reserve(ownerPath.size() + 1 + type.size());
    path += ownerPath;
    path += '.';
    path += type;
    takeObjectPath(std::move(path));
}

bool AttributeColumn::SetAttributeMap(std::shared_ptr<AttributeMap> map, std::string domain) {
    map_ = std::move(map);
    domain_ = std::move(domain);
    return true;
}

}  // namespace kestrium
